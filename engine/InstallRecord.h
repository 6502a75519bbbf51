#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What an installation created, kept in the machine directory beside the
// registry hive, so that Uninstall removes exactly that and never a file the
// user made or changed. Paths are Windows paths.
struct InstallRecord {
    struct File {
        std::string path;
        std::uint64_t size = 0;
        std::int64_t mtimeNs = 0; // modification time, nanoseconds since the epoch
        bool operator==(const File&) const = default;
    };

    std::string installDir;      // the destination the user chose
    std::string shortcutsFolder; // the Start Menu folder that received the shortcuts
    bool createdShortcutsFolder = false;
    std::vector<std::string> directories; // created by the installation, parents first
    std::vector<File> files;              // written by the copy
    std::vector<File> shortcuts;          // written by the shortcut dialog

    bool operator==(const InstallRecord&) const = default;

    // The record file in the machine directory.
    static std::filesystem::path Location();

    // Reads the record; nothing when there is none or it cannot be read.
    static std::optional<InstallRecord> Load();
    // Replaces the record: temporary file, sync, rename, so a crash leaves
    // either the old record or the new one.
    bool Save() const;
    // Removes the record file; true when none is left.
    static bool Remove();

    std::string Serialize() const;
    static std::optional<InstallRecord> Parse(const std::string& text);
};
