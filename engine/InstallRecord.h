#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// What the installations into this machine created, kept in the machine
// directory beside the registry hive, so that Uninstall removes exactly that
// and never a file the user made or changed. Paths are Windows paths, as
// the file system made them; two spellings of one path are one entry.
//
// The record is a journal: an installation appends each directory it makes
// and each file it writes as it goes, so a copy that fails or a program that
// is killed still leaves a record of what it put on the disk. Every run
// merges into what the earlier runs recorded: a directory made by any run
// stays "made by the installation", a file written again takes its newest
// stamp.
struct InstallRecord {
    struct File {
        std::string path;
        std::uint64_t size = 0;
        std::int64_t mtimeNs = 0; // modification time, nanoseconds since the epoch
        bool operator==(const File&) const = default;
    };
    struct Folder {
        std::string path;  // a Start Menu folder that received shortcuts
        bool made = false; // whether an installation created it
        bool operator==(const Folder&) const = default;
    };

    std::vector<std::string> installDirs; // every destination, first to last
    std::vector<Folder> shortcutFolders;  // every Start Menu folder used
    std::vector<std::string> directories; // made by an installation, parents first
    std::vector<File> files;              // written by the copy
    std::vector<File> shortcuts;          // written by the shortcut dialog

    bool operator==(const InstallRecord& other) const {
        return installDirs == other.installDirs && shortcutFolders == other.shortcutFolders &&
               directories == other.directories && files == other.files &&
               shortcuts == other.shortcuts;
    }

    // The merge rules; each returns the entry as the journal should hold it.
    void AddInstallDir(const std::string& path);
    void AddFolder(const std::string& path, bool made);
    void AddDirectory(const std::string& path);
    void AddFile(File file);
    void AddShortcut(File file);
    // A directory (or Start Menu folder) recorded before it was made, whose
    // making then failed: it is not the installation's.
    void RemoveMade(const std::string& path);
    bool Empty() const;
    // Hands the files and the shortcuts over, index and all, leaving the
    // record its directories and folders.
    std::pair<std::vector<File>, std::vector<File>> TakeFiles();
    bool NamesInstallDir(const std::string& path) const;
    const Folder* FindFolder(const std::string& path) const;

    // The record file in the machine directory.
    static std::filesystem::path Location();

    // Reads the record; nothing when there is none or it cannot be trusted.
    // A last line cut short (a crash while it was appended) is left out; a
    // damaged line before it makes the whole record untrusted.
    static std::optional<InstallRecord> Load();
    // Replaces the record with this one, compacted: temporary file, sync,
    // rename. False (errno set) when it cannot be written or a path holds a
    // control character.
    bool Save() const;
    // Removes the record file; true when none is left.
    static bool Remove();
    // Moves a record that cannot be trusted aside, beside it, for a person
    // to read: where it went, or nothing when it could not be moved.
    static std::optional<std::filesystem::path> SetAside();
    // Every record set aside so far.
    static std::vector<std::filesystem::path> DamagedCopies();

    std::string Serialize() const;
    static std::optional<InstallRecord> Parse(const std::string& text);

    static constexpr const char* kHeader = "VELMORA-INSTALL-RECORD 2";
    // One journal line of each kind.
    static std::string InstallLine(const std::string& path);
    static std::string FolderLine(const std::string& path, bool made);
    static std::string DirectoryLine(const std::string& path);
    static std::string UnmadeLine(const std::string& path);
    static std::string FileLine(const File& file);
    static std::string ShortcutLine(const File& file);

private:
    // The hash of a path's case-folded key -> its position, so merging many
    // entries stays linear without a folded copy of every path; the rare
    // paths that share a hash are told apart by their keys.
    using Index = std::unordered_multimap<std::uint64_t, size_t>;
    Index m_dirIndex, m_fileIndex, m_linkIndex;
    void Reindex();
};
