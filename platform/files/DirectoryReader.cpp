/*
 * Reads a directory entry by entry and opens what it lists relative to the same descriptor. Open
 * finds the first directory by its path and OpenSubdirectory goes down from a parent reader; both
 * pass the descriptor to Adopt, which checks it and makes the stream that Next reads. Links are
 * opened through the path look-up instead, also when an entry turned into one after it was listed.
 * Failures are reported through the last error.
 */
#include "platform/files/DirectoryReader.h"

#include "platform/base/LastError.h"
#include "platform/files/WindowsPath.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

DirectoryReader::~DirectoryReader() {
    Close();
}

// closedir also closes m_fd, which belongs to the stream, so the number is only reset.
void DirectoryReader::Close() {
    if (m_dir)
        ::closedir(static_cast<DIR*>(m_dir));
    m_dir = nullptr;
    m_fd = -1;
}

// Owns fd from the call on: it ends up in m_dir or is closed. The reader must already be closed,
// as both callers see to, or the old stream would leak.
bool DirectoryReader::Adopt(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        ::close(fd);
        return win::Fail(win::ERROR_PATH_NOT_FOUND);
    }
    // A directory the owner may not read or enter cannot be listed, whoever asks.
    if (!(st.st_mode & S_IRUSR) || !(st.st_mode & S_IXUSR)) {
        ::close(fd);
        return win::Fail(win::ERROR_ACCESS_DENIED);
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        // Saved because close may overwrite it.
        const int err = errno;
        ::close(fd);
        return win::FailWithErrno(err, true);
    }
    m_dir = dir;
    m_fd = fd;
    return true;
}

int OpenDirectoryByPath(std::string_view windowsPath) {
    auto resolved = ResolvePath(windowsPath);
    if (!resolved)
        return -1;
    const int fd = ::open(resolved->host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A file where a directory should be is reported as a missing path.
    if (fd < 0)
        win::FailWithErrno(errno == ENOTDIR ? ENOENT : errno, true);
    return fd;
}

bool DirectoryReader::Open(std::string_view windowsPath) {
    Close();
    const int fd = OpenDirectoryByPath(windowsPath);
    return fd >= 0 && Adopt(fd);
}

// This reader is closed before parent is used, so parent must be another, open reader.
bool DirectoryReader::OpenSubdirectory(const DirectoryReader& parent, const Entry& entry,
                                       const std::string& windowsPath) {
    Close();
    int fd = -1;
    if (!entry.link)
        fd = ::openat(parent.m_fd, entry.name.c_str(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // O_NOFOLLOW with O_DIRECTORY may report a link as ENOTDIR. A plain file gives the same error
    // and then fails in Open.
    if (entry.link || (fd < 0 && (errno == ELOOP || errno == ENOTDIR))) {
        // A link, or the entry became one since it was listed.
        return Open(windowsPath);
    }
    if (fd < 0)
        return win::FailWithErrno(errno, true);
    return Adopt(fd);
}

bool DirectoryReader::Next(Entry& entry) {
    if (!m_dir)
        return win::Fail(win::ERROR_NO_MORE_FILES);
    while (true) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end;
        // clearing it first tells the two apart.
        errno = 0;
        dirent* e = ::readdir(static_cast<DIR*>(m_dir));
        if (!e) {
            // A directory that fails part-way (a disc read error, a folder
            // taken away) is no end of the listing.
            return errno != 0 ? win::FailWithErrno(errno, true)
                              : win::Fail(win::ERROR_NO_MORE_FILES);
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        entry.name = e->d_name;
        entry.directory = e->d_type == DT_DIR;
        entry.link = e->d_type == DT_LNK;
        // A link needs a second look to learn what it leads to, and DT_UNKNOWN means the file
        // system gave no type. The zeroed st makes an entry that cannot be examined count as no
        // directory.
        if (e->d_type == DT_UNKNOWN || entry.link) {
            struct stat st {};
            if (::fstatat(m_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                entry.link = true;
                // What it leads to decides; a broken link is a file that cannot be read.
                entry.directory = ::fstatat(m_fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            } else {
                entry.directory = S_ISDIR(st.st_mode);
            }
        }
        return true;
    }
}

// The caller owns the returned descriptor. st is read from the open file, so it describes the very
// file whose bytes will be read, even if the name is replaced meanwhile.
int DirectoryReader::OpenFile(const Entry& entry, const std::string& windowsPath,
                              struct stat& st) const {
    int fd = -1;
    if (!entry.link)
        fd = ::openat(m_fd, entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (entry.link || (fd < 0 && errno == ELOOP)) {
        auto resolved = ResolvePath(windowsPath);
        if (!resolved)
            return -1;
        fd = ::open(resolved->host.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        win::FailWithErrno(errno);
        return -1;
    }
    // Opening a directory for reading succeeds on Linux, so it has to be turned away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        win::Fail(win::ERROR_ACCESS_DENIED);
        return -1;
    }
    return fd;
}

} // namespace platform
