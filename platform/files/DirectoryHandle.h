#pragma once

#include "platform/files/FileSystem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace platform {

// A directory opened by its Windows path without following a symbolic link
// anywhere on the way from its drive's root, on every drive, Z: included.
// Whatever is then checked or removed is named relative to it, so a folder
// swapped for a link after it was looked up can never lead the removal
// elsewhere. Names are found without regard to case, as paths are.
class DirectoryHandle {
public:
    enum class Opened { Yes, Missing, Link, Failed };

    DirectoryHandle() = default;
    ~DirectoryHandle();
    DirectoryHandle(DirectoryHandle&& other) noexcept;
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;

    // Link: a link stands on the way or in the directory's place. Missing
    // and Failed set the last error.
    Opened Open(std::string_view windowsDirectory);
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    enum class Removal { Deleted, Changed, Missing, Link, Failed };

    // Deletes the file `name` only while it still has this size and
    // modification time, compared to the precision its file system keeps
    // (a FAT drive keeps times to 2 s). A link in its place is left alone
    // (Link); a read-only file fails as DeleteFile does. Failed sets the
    // last error.
    Removal DeleteFileIfUnchanged(std::string_view name, const win::FileStamp& stamp);
    // Removes the empty subdirectory `name`; one that holds anything, or is
    // a link, stays. A read-only one fails as RemoveDirectory does. Failed
    // sets the last error.
    Removal RemoveSubdirectory(std::string_view name);

    struct Entry {
        std::string name;
        bool directory = false;
        bool link = false;
    };
    // Every entry, dot-names included (they are somebody's files too).
    std::vector<Entry> List() const;
    // Removes the temporary files a killed copy left here.
    void RemoveCopyLeftovers() const;

private:
    // The entry's real name, with its own description in `st` (a link is not followed).
    std::optional<std::string> Find(std::string_view name, struct stat& st);
    void Close();

    int m_fd = -1;
    std::string m_path;
    std::int64_t m_granularityNs = 1;
    bool m_namesRead = false;
    std::unordered_map<std::string, std::string> m_names; // case-folded -> real
};

// For tests: the precision of modification times on a drive (nothing: what
// its file system keeps).
void OverrideTimeGranularity(char letter, std::optional<std::int64_t> nanoseconds);

} // namespace platform
