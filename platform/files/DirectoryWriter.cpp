/*
 * Fills a directory tree through open descriptors, making subdirectories and copying files in by
 * name. Adopt reads the existing names into a case-folded map once, and Find answers from that map
 * alone, so whatever is added must be recorded with Note. OpenSubdirectory passes a child
 * directory to another writer, and CopyFrom takes its input from a DirectoryReader and leaves the
 * writing to WriteCopy. Existing links go through the path look-up before they are followed or
 * replaced.
 */
#include "platform/files/DirectoryWriter.h"

#include "platform/base/LastError.h"
#include "platform/files/FileCopy.h"
#include "platform/files/WindowsPath.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// O_NOFOLLOW makes a link fail to open, which gives OpenSubdirectory the chance to look it up by
// path.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

DirectoryWriter::~DirectoryWriter() {
    Close();
}

void DirectoryWriter::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_names.clear();
}

// Takes over fd. If fstat fails it is closed here; if only the listing fails it stays in m_fd
// until the next Close.
bool DirectoryWriter::Adopt(int fd, bool readNames) {
    Close();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return win::FailWithErrno(err, true);
    }
    m_fd = fd;
    // Handed to WriteCopy with each file, so it is asked for once per directory.
    m_device = st.st_dev;
    if (!readNames) // just made: nothing in it but what is written through this object
        return true;
    // A separate descriptor for the listing, because closedir closes the one it reads from and
    // m_fd must stay open.
    const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        const int err = errno;
        if (listing >= 0)
            ::close(listing);
        return win::FailWithErrno(err, true);
    }
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // Only a regular file that was really removed is left out of the map; a leftover that
        // stays on disk keeps its name there.
        if (IsCopyLeftoverName(e->d_name)) {
            struct stat entry {};
            if (::fstatat(fd, e->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(entry.st_mode) && ::unlinkat(fd, e->d_name, 0) == 0)
                continue;
        }
        // The first in the directory's own order, when several differ only in case.
        m_names.emplace(FoldCase(e->d_name), e->d_name);
    }
    ::closedir(dir);
    return true;
}

bool DirectoryWriter::Open(std::string_view windowsPath) {
    Close();
    const int fd = OpenDirectoryByPath(windowsPath);
    return fd >= 0 && Adopt(fd, true);
}

std::optional<std::string> DirectoryWriter::Find(const std::string& name) const {
    auto it = m_names.find(FoldCase(name));
    if (it == m_names.end())
        return std::nullopt;
    return it->second;
}

// An existing entry under the same folded name is kept, so the first spelling recorded stays the
// valid one.
void DirectoryWriter::Note(const std::string& name) {
    m_names.emplace(FoldCase(name), name);
}

bool DirectoryWriter::OpenSubdirectory(const std::string& name, const std::string& windowsPath,
                                       const std::function<void()>& aboutToMake,
                                       DirectoryWriter& child) {
    std::optional<std::string> real = Find(name);
    if (!real) {
        // Called before mkdirat, so it has also run when making the directory then fails or
        // another program was quicker.
        if (aboutToMake)
            aboutToMake();
        if (::mkdirat(m_fd, name.c_str(), 0777) == 0) {
            Note(name);
            const int fd = ::openat(m_fd, name.c_str(), kDirectoryFlags);
            if (fd < 0)
                return win::FailWithErrno(errno, true);
            // No listing is needed for a directory made a moment ago, so its map starts empty.
            return child.Adopt(fd, false);
        }
        if (errno != EEXIST)
            return win::FailWithErrno(errno, true);
        // Another program made it first: no failure, if it is a directory.
        Note(name);
        // From here the directory is treated as one that was there all along, and its names are
        // read.
        real = name;
    }
    int fd = ::openat(m_fd, real->c_str(), kDirectoryFlags);
    // Either error can mean a link or a plain file, so the entry itself is examined to tell them
    // apart.
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
        struct stat st {};
        if (::fstatat(m_fd, real->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            return win::Fail(win::ERROR_PATH_NOT_FOUND); // a file in its place
        // A link is followed only as far as a path would be.
        auto resolved = ResolvePath(windowsPath);
        if (!resolved)
            return false;
        fd = ::open(resolved->host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0)
        return win::FailWithErrno(errno == ENOTDIR ? ENOENT : errno, true);
    return child.Adopt(fd, true);
}

bool DirectoryWriter::CopyFrom(
    const DirectoryReader& source, const DirectoryReader::Entry& entry,
    const std::string& sourcePath, const std::string& name, const std::string& windowsPath,
    std::optional<DWORD> attributes,
    const std::function<void(const win::FileStamp&)>& aboutToTakeItsName) {
    struct stat src {};
    // The source is opened before the destination is looked at, so an unreadable source changes
    // nothing there.
    const int in = source.OpenFile(entry, sourcePath, src);
    if (in < 0)
        return false;
    // Closes the source on the way out; every return before WriteCopy has to do so.
    auto refuse = [&](DWORD error) {
        ::close(in);
        return win::Fail(error);
    };

    std::optional<std::string> real = Find(name);
    bool exists = false;
    if (real) {
        struct stat dst {};
        if (::fstatat(m_fd, real->c_str(), &dst, AT_SYMLINK_NOFOLLOW) == 0) {
            exists = true;
            // Becomes false only for a link whose target cannot be examined. The checks below then
            // have nothing to compare, and the link is simply replaced.
            bool known = true;
            if (S_ISLNK(dst.st_mode)) {
                // Replaced, not followed; but never where the path would leave the drive.
                if (!ResolvePath(windowsPath)) {
                    ::close(in);
                    return false;
                }
                // From here dst describes what the link leads to, so a link to a read-only file, a
                // directory or the source itself is refused as well.
                known = ::fstatat(m_fd, real->c_str(), &dst, 0) == 0;
            }
            if (known && (S_ISDIR(dst.st_mode) || !(dst.st_mode & S_IWUSR)))
                return refuse(win::ERROR_ACCESS_DENIED); // a directory, or read-only
            if (known && src.st_dev == dst.st_dev && src.st_ino == dst.st_ino)
                return refuse(win::ERROR_SHARING_VIOLATION); // never truncate the source
        } else {
            // The map is corrected, and the copy then goes ahead as for a new name.
            m_names.erase(FoldCase(*real)); // gone since the directory was read
            real.reset();
        }
    }
    // An existing entry keeps its spelling: copying README.TXT over readme.txt leaves the name
    // readme.txt.
    const std::string target = real ? *real : name;
    // The result is an errno value, with 0 for success.
    const int err =
        WriteCopy(in, src, m_fd, m_device, target, exists, attributes, aboutToTakeItsName);
    ::close(in);
    if (err)
        return win::FailWithErrno(err, true);
    // Recorded only after success, so a failed copy leaves no name in the map that is not on disk.
    if (!real)
        Note(target);
    win::SetLastError(win::ERROR_SUCCESS);
    return true;
}

} // namespace platform
