#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace platform {

// A directory held open for a walk: its entries are read from its
// descriptor, and its files and subdirectories are opened relative to it,
// so each costs the same whatever the depth. The first directory is looked
// up by its Windows path; below it, a subdirectory or file that is a
// symbolic link is looked up by its whole Windows path instead, so a link
// is followed only where a path look-up would follow it (never out of the
// drive's folder).
class DirectoryReader {
public:
    struct Entry {
        std::string name;
        bool directory = false; // what a link leads to counts
        bool link = false;
    };

    DirectoryReader() = default;
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // Opens a directory as a listing of it does: a missing one fails with
    // ERROR_PATH_NOT_FOUND, one its owner may not read or enter with
    // ERROR_ACCESS_DENIED, whoever asks.
    bool Open(std::string_view windowsPath);
    // Opens the subdirectory `entry` of `parent`; `windowsPath` is its path.
    bool OpenSubdirectory(const DirectoryReader& parent, const Entry& entry,
                          const std::string& windowsPath);

    // The next entry, "." and ".." left out, in the file system's own order.
    // False at the end (ERROR_NO_MORE_FILES) or when reading the directory
    // failed (the last error tells why).
    bool Next(Entry& entry);

    // Opens the file `entry` for reading, with its description in `st`: a
    // descriptor, or -1 with the last error set.
    int OpenFile(const Entry& entry, const std::string& windowsPath, struct stat& st) const;

private:
    bool Adopt(int fd);
    void Close();

    void* m_dir = nullptr; // DIR*
    int m_fd = -1;         // the DIR's own descriptor
};

// Opens a directory by its Windows path, as the path look-up finds it, for
// reading what it holds: its descriptor, or -1 with the last error set.
int OpenDirectoryByPath(std::string_view windowsPath);

} // namespace platform
