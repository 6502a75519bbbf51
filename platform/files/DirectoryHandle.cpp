/*
 * Keeps a directory open by descriptor and lists or removes its entries relative to that
 * descriptor. Open turns a Windows path into a drive root and a path below it, then walks down
 * refusing links. Both removal methods look the name up through Find, which falls back on a map of
 * case-folded names, and check the entry's type and permissions before unlinking it. The time
 * precision set by Open decides how far two modification times may differ and still match.
 * Overrides of that precision are shared between handles under a mutex.
 */
#include "platform/files/DirectoryHandle.h"
#include "platform/files/FileCopy.h"

#include "platform/base/LastError.h"
#include "platform/files/WindowsPath.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr long kExfatSuperMagic = 0x2011BAB0;

std::mutex g_granularityMutex;
std::map<char, std::int64_t> g_granularityOverrides;

std::optional<std::int64_t> GranularityOverride(char letter) {
    std::lock_guard lock(g_granularityMutex);
    auto it = g_granularityOverrides.find(letter);
    if (it == g_granularityOverrides.end())
        return std::nullopt;
    return it->second;
}

// The result is in nanoseconds and is the smallest difference that counts as a change. 1 therefore
// demands equal times, and it is also the answer when the file system cannot be queried.
std::int64_t FileSystemGranularity(int fd) {
    struct statfs fsInfo {};
    if (::fstatfs(fd, &fsInfo) != 0)
        return 1;
    switch (fsInfo.f_type) {
    case MSDOS_SUPER_MAGIC:
        return 2'000'000'000; // FAT keeps modification times to 2 s
    case kExfatSuperMagic:
        return 10'000'000;
    default:
        return 1;
    }
}

// Opens `relative` beneath `rootFd` refusing every symbolic link on the way.
int OpenBeneathWithoutLinks(int rootFd, const fs::path& relative) {
    // Zeroed first because openat2 rejects a structure with unknown bits set.
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // A link on the way fails with ELOOP and a step above rootFd with EXDEV; Open reports both as
    // Link.
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    long fd = ::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how);
    // EPERM is treated like ENOSYS because a system call filter may answer that way. Any other
    // error is final and stays in errno for the caller.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
        return static_cast<int>(fd);
    // A kernel without openat2: one component at a time, none followed.
    int current = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    for (const auto& part : relative) {
        if (current < 0)
            return -1;
        // With O_DIRECTORY and O_NOFOLLOW together, a link here can fail with ENOTDIR instead of
        // ELOOP, which is why Open asks LinkOnTheWay afterwards.
        int next = ::openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        ::close(current);
        // close may overwrite errno, and Open needs the reason openat failed. The parent is closed
        // on success and on failure, so one descriptor at most is held between steps.
        errno = err;
        current = next;
    }
    return current;
}

// Why a path did not open as a directory: a link somewhere on the way (the
// kernel may say "not a directory" for one in the last place), or not there.
bool LinkOnTheWay(int rootFd, const fs::path& relative) {
    // Grows by one component a turn: for a/b/c it checks a, then a/b, then a/b/c. Stopping at the
    // first link means no later check passes through one.
    fs::path walked;
    for (const auto& part : relative) {
        walked /= part;
        struct stat st {};
        if (::fstatat(rootFd, walked.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (S_ISLNK(st.st_mode))
            return true;
    }
    return false;
}

} // namespace

void OverrideTimeGranularity(char letter, std::optional<std::int64_t> nanoseconds) {
    std::lock_guard lock(g_granularityMutex);
    // Stored under the upper-case letter, so 'd' and 'D' set the same entry. GranularityOverride
    // looks up the letter exactly as it is given.
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (nanoseconds)
        g_granularityOverrides[letter] = *nanoseconds;
    else
        g_granularityOverrides.erase(letter);
}

DirectoryHandle::~DirectoryHandle() {
    Close();
}

// The member defaults (m_fd is -1) are in place before the assignment runs, so its Close has
// nothing to release.
DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept {
    *this = std::move(other);
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
    if (this != &other) {
        Close();
        // The source is left with -1, so its destructor does not close the descriptor that now
        // belongs here.
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_granularityNs = other.m_granularityNs;
        m_namesRead = std::exchange(other.m_namesRead, false);
        m_names = std::move(other.m_names);
    }
    return *this;
}

void DirectoryHandle::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // The names describe the directory just closed; kept, they would answer for the next one
    // opened.
    m_namesRead = false;
    m_names.clear();
}

// The handle is closed first, so after any result but Yes it is not open, though Path still gives
// the directory last asked for.
DirectoryHandle::Opened DirectoryHandle::Open(std::string_view windowsDirectory) {
    Close();
    m_path = std::string(windowsDirectory);
    auto resolved = ResolvePath(windowsDirectory);
    if (!resolved) {
        // The look-up refuses a path that leads outside its drive through a link.
        return win::GetLastError() == win::ERROR_ACCESS_DENIED ? Opened::Link : Opened::Failed;
    }
    // O_PATH is enough for a starting point of openat and needs no read permission on the root.
    // O_NOFOLLOW is absent, so the drive's root may itself be a link; only what lies below it is
    // held to the rule.
    int root = ::open(resolved->driveRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        win::FailWithErrno(errno, true);
        return Opened::Failed;
    }
    fs::path relative = resolved->host.lexically_relative(resolved->driveRoot);
    if (relative.empty() || relative == ".")
        m_fd = ::openat(root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    else
        m_fd = OpenBeneathWithoutLinks(root, relative);
    // Taken before LinkOnTheWay and close can change errno. It has meaning only when m_fd is
    // negative.
    const int err = errno;
    const bool link = m_fd < 0 && (err == ENOENT || err == ENOTDIR) && LinkOnTheWay(root, relative);
    ::close(root);
    if (m_fd < 0) {
        switch (err) {
        case ELOOP:
        case EXDEV:
            return Opened::Link;
        case ENOENT:
        case ENOTDIR:
            if (link)
                return Opened::Link;
            win::FailWithErrno(ENOENT, true);
            return Opened::Missing;
        default:
            win::FailWithErrno(err, true);
            return Opened::Failed;
        }
    }
    m_granularityNs = GranularityOverride(resolved->drive).value_or(FileSystemGranularity(m_fd));
    return Opened::Yes;
}

// The exact spelling is tried first and costs one system call. Only when that is missing is the
// directory read, once per Open, and the name compared case-folded; of several names differing
// only in case, the first listed wins.
std::optional<std::string> DirectoryHandle::Find(std::string_view name, struct stat& st) {
    std::string exact(name);
    if (::fstatat(m_fd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return exact;
    if (errno != ENOENT)
        return std::nullopt;
    if (!m_namesRead) {
        for (const Entry& e : List())
            m_names.emplace(FoldCase(e.name), e.name);
        m_namesRead = true;
    }
    auto it = m_names.find(FoldCase(name));
    // The map may be older than the directory, so the name it gives is checked on disk, which also
    // fills st.
    if (it == m_names.end() || ::fstatat(m_fd, it->second.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return it->second;
}

DirectoryHandle::Removal DirectoryHandle::DeleteFileIfUnchanged(std::string_view name,
                                                                const win::FileStamp& stamp) {
    // Looked at once: the stamp checked is that of the entry then removed.
    struct stat st {};
    auto real = Find(name, st);
    if (!real) {
        win::Fail(win::ERROR_FILE_NOT_FOUND);
        return Removal::Missing;
    }
    if (S_ISLNK(st.st_mode))
        return Removal::Link;
    // Signed, since the file may be older or newer than the stamp. With a precision of 2 s, a
    // difference of 1,999,999,999 ns either way passes and 2,000,000,000 ns is Changed; with a
    // precision of 1 the times must be equal.
    const std::int64_t difference = win::FileStamp::Of(st).mtimeNs - stamp.mtimeNs;
    if (S_ISDIR(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != stamp.size ||
        difference >= m_granularityNs || -difference >= m_granularityNs)
        return Removal::Changed;
    if (!(st.st_mode & S_IWUSR)) { // read-only, as Windows refuses it
        win::Fail(win::ERROR_ACCESS_DENIED);
        return Removal::Failed;
    }
    if (::unlinkat(m_fd, real->c_str(), 0) != 0) {
        const int err = errno;
        win::FailWithErrno(err);
        // The entry can vanish between the check and the removal; that is Missing, not Failed.
        return err == ENOENT ? Removal::Missing : Removal::Failed;
    }
    // Keeps the map in step with the directory after the removal.
    m_names.erase(FoldCase(*real));
    win::SetLastError(win::ERROR_SUCCESS);
    return Removal::Deleted;
}

DirectoryHandle::Removal DirectoryHandle::RemoveSubdirectory(std::string_view name) {
    struct stat st {};
    auto real = Find(name, st);
    if (!real) {
        win::Fail(win::ERROR_PATH_NOT_FOUND);
        return Removal::Missing;
    }
    if (S_ISLNK(st.st_mode))
        return Removal::Link;
    if (!S_ISDIR(st.st_mode))
        return Removal::Changed;
    if (!(st.st_mode & S_IWUSR)) { // read-only, as Windows refuses it
        win::Fail(win::ERROR_ACCESS_DENIED);
        return Removal::Failed;
    }
    // AT_REMOVEDIR makes this an rmdir, so the kernel itself refuses a directory that holds
    // anything.
    if (::unlinkat(m_fd, real->c_str(), AT_REMOVEDIR) != 0) {
        const int err = errno;
        // POSIX allows either error for a directory that is not empty. Changed, like Link, is
        // returned without setting the last error.
        if (err == ENOTEMPTY || err == EEXIST)
            return Removal::Changed;
        win::FailWithErrno(err, true);
        return err == ENOENT ? Removal::Missing : Removal::Failed;
    }
    m_names.erase(FoldCase(*real));
    win::SetLastError(win::ERROR_SUCCESS);
    return Removal::Deleted;
}

std::vector<DirectoryHandle::Entry> DirectoryHandle::List() const {
    std::vector<Entry> entries;
    if (m_fd < 0)
        return entries;
    // A new open of "." has its own read position, so each listing starts at the beginning and
    // closedir leaves m_fd open. A duplicate of m_fd would share its position.
    int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        // fdopendir takes the descriptor over only when it succeeds.
        if (fd >= 0)
            ::close(fd);
        return entries;
    }
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        Entry entry{e->d_name, e->d_type == DT_DIR, e->d_type == DT_LNK};
        // Some file systems do not give the type in the listing, so it is asked for here. If that
        // fails, the entry counts as neither directory nor link.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(m_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.directory = S_ISDIR(st.st_mode);
                entry.link = S_ISLNK(st.st_mode);
            }
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}

// List has finished reading before the first unlink, so the removals cannot disturb it. A file
// that cannot be removed is passed over.
void DirectoryHandle::RemoveCopyLeftovers() const {
    for (const Entry& e : List())
        if (!e.directory && !e.link && IsCopyLeftoverName(e.name))
            ::unlinkat(m_fd, e.name.c_str(), 0);
}

} // namespace platform
