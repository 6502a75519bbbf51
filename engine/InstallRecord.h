#pragma once

#include "platform/files/FileStamp.h"

#include <QHash>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct RecordLine;

// What the installations into this machine created, kept in the machine
// directory beside the registry hive, so that Uninstall removes exactly that
// and never a file the user made or changed. Paths are Windows paths, as
// the file system made them; two spellings of one path are one entry.
//
// The record is a journal of lines (RecordLine): an installation appends
// each directory it makes and each file it writes as it goes, so a copy
// that fails or a program that is killed still leaves a record of what it
// put on the disk. Every run merges into what the earlier runs recorded: a
// directory made by any run stays "made by the installation", a file
// written again takes its newest stamp and keeps the one before until the
// new copy has taken its name.
struct InstallRecord {
    struct File {
        File() = default;
        File(std::string path, std::uint64_t size, std::int64_t mtimeNs,
             std::optional<win::FileStamp> replaced = std::nullopt)
            : path(std::move(path)), size(size), mtimeNs(mtimeNs), replaced(replaced) {}

        std::string path;
        std::uint64_t size = 0;
        std::int64_t mtimeNs = 0; // modification time, nanoseconds since the epoch
        // The stamp of the copy that was on disk before this one took its
        // name, while the record does not know yet that it has: a program
        // killed in between leaves that copy, which is the installation's
        // all the same.
        std::optional<win::FileStamp> replaced;
        win::FileStamp Stamp() const { return {size, mtimeNs}; }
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

    // The kinds of line the record is made of, each declared once (its tag,
    // fields, merge rule and removal) in InstallRecord.cpp.
    enum class Kind : std::uint8_t { Install, Folder, Directory, Unmade, File, Link, Named };
    // How Uninstall deals with what a line of each kind names.
    enum class Removal : std::uint8_t {
        Root,        // install: only what the record names beneath it may go
        Folder,      // folder: its links go; it itself only when made, and then empty
        IfEmpty,     // dir: made by an installation; removed once empty, deepest first
        IfUnchanged, // file, link: deleted only while it has its stamp (or the replaced one)
        Nothing,     // unmade, named: amends another line's entry, names nothing itself
    };
    static Removal RemovalOf(Kind kind);
    static std::string_view TagOf(Kind kind);
    // Whether a line of the kind amends an entry of another kind rather
    // than adding one of its own: what it says of the disk holds whether or
    // not the line could be written.
    static bool Amends(Kind kind);

    bool operator==(const InstallRecord& other) const;

    // The merge rules.
    void AddInstallDir(const std::string& path);
    void AddFolder(const std::string& path, bool made);
    void AddDirectory(const std::string& path);
    // A file or link written again with another stamp keeps the stamp of
    // the copy on disk as `replaced` until TookItsName.
    void AddFile(File file);
    void AddShortcut(File file);
    // A directory (or Start Menu folder) recorded before it was made, whose
    // making then failed: it is not the installation's.
    void RemoveMade(const std::string& path);
    // The file or link recorded for `path` has taken its name: the copy it
    // replaced is gone.
    void TookItsName(const std::string& path);
    // Whether a file or link of `path` waits for TookItsName.
    bool ReplacementPending(const std::string& path) const;
    // Applies one line as its kind's merge rule says.
    void Apply(RecordLine line);
    // Whether applying the line would leave the record as it is, for the
    // kinds whose lines are written only when they change something (an
    // installation root named already, a `named` line with nothing pending).
    bool Redundant(const RecordLine& line) const;

    bool Empty() const;
    // Hands the files and the shortcuts over, leaving the record its
    // directories and folders.
    std::pair<std::vector<File>, std::vector<File>> TakeFiles();
    bool NamesInstallDir(const std::string& path) const;
    const Folder* FindFolder(const std::string& path) const;
    // Whether every path can be written: Windows refuses control
    // characters in names, and a line break would split a line in two.
    bool Writable() const;

    static constexpr const char* kHeader = "VELMORA-INSTALL-RECORD 2";
    std::string Serialize() const;
    // Nothing when the text is not a record or a line before the last is
    // damaged; a last line cut short (a crash while it was appended) is left
    // out.
    static std::optional<InstallRecord> Parse(const std::string& text);

private:
    // Where each entry of a long list stands (plus one: 0 is none), by the
    // hash of its path, so merging many entries one by one stays linear
    // without a second copy of every path. Qt's table finds a slot by a mask
    // where the standard one divides, which a long list feels. Paths that
    // share a hash are told apart by WinPath's ==: the later of two waits
    // in `shared`, looked through one by one (with 64-bit hashes, as good
    // as never). `seen` is how much of its list the index has taken in, so
    // entries pushed onto the list directly are indexed before the next
    // look-up.
    struct Index {
        QHash<std::size_t, std::size_t> at;
        std::vector<std::size_t> shared;
        std::size_t seen = 0;
    };
    Index m_dirIndex, m_fileIndex, m_linkIndex;
    void AddStamped(std::vector<File>& list, Index& index, File file);
};

// One line of the record: what the journal appends as an entry is made, and
// what Parse reads back. A field its kind does not have is not written.
struct RecordLine {
    InstallRecord::Kind kind = InstallRecord::Kind::Install;
    std::string path;
    win::FileStamp stamp; // file, link
    bool made = false;    // folder

    static RecordLine Install(std::string path);
    static RecordLine Folder(std::string path, bool made);
    static RecordLine Directory(std::string path);
    static RecordLine Unmade(std::string path);
    static RecordLine File(std::string path, const win::FileStamp& stamp);
    static RecordLine Link(std::string path, const win::FileStamp& stamp);
    static RecordLine Named(std::string path);

    // The line as the record file holds it, its line break included.
    std::string Text() const;
    // Whether it can be written: as Writable of the record.
    bool Writable() const;
    bool operator==(const RecordLine&) const = default;
};
