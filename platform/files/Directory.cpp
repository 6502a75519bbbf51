#include "platform/files/Directory.h"

#include "platform/base/LastError.h"
#include "platform/files/WindowsPath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <map>
#include <mutex>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr long kExfatSuperMagic = 0x2011BAB0;
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::mutex g_granularityMutex;
std::map<char, std::int64_t> g_granularityOverrides;

std::optional<std::int64_t> GranularityOverride(char letter) {
    std::lock_guard lock(g_granularityMutex);
    auto it = g_granularityOverrides.find(letter);
    if (it == g_granularityOverrides.end())
        return std::nullopt;
    return it->second;
}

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

long OpenAt2(int dirFd, const char* path, std::uint64_t flags, std::uint64_t resolve) {
    struct open_how how {};
    how.flags = flags;
    how.resolve = resolve;
    return ::syscall(SYS_openat2, dirFd, path, &how, sizeof how);
}

// Opens `relative` beneath `rootFd` refusing every symbolic link on the way.
int OpenBeneathWithoutLinks(int rootFd, const fs::path& relative) {
    const long fd =
        OpenAt2(rootFd, relative.c_str(), kDirectoryFlags, RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
        return static_cast<int>(fd);
    // A kernel without openat2: one component at a time, none followed.
    int current = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    for (const auto& part : relative) {
        if (current < 0)
            return -1;
        const int next = ::openat(current, part.c_str(), kDirectoryFlags);
        const int err = errno;
        ::close(current);
        errno = err;
        current = next;
    }
    return current;
}

// Why a path did not open as a directory: a link somewhere on the way (the
// kernel may say "not a directory" for one in the last place), or not there.
bool LinkOnTheWay(int rootFd, const fs::path& relative) {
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

// A directory the owner may not read or enter cannot be listed, whoever asks.
bool Listable(const struct stat& st) {
    return (st.st_mode & S_IRUSR) && (st.st_mode & S_IXUSR);
}

EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISDIR(mode))
        return EntryKind::Directory;
    if (S_ISLNK(mode))
        return EntryKind::Link;
    return EntryKind::Other;
}

// The mode a new file gets from the process's umask, as open() would give it.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

void OverrideTimeGranularity(char letter, std::optional<std::int64_t> nanoseconds) {
    std::lock_guard lock(g_granularityMutex);
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (nanoseconds)
        g_granularityOverrides[letter] = *nanoseconds;
    else
        g_granularityOverrides.erase(letter);
}

Directory::~Directory() {
    Close();
}

Directory::Directory(Directory&& other) noexcept {
    *this = std::move(other);
}

Directory& Directory::operator=(Directory&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_device = other.m_device;
        m_path = std::move(other.m_path);
        m_below = other.m_below;
        m_drive = other.m_drive;
        m_granularityNs = other.m_granularityNs;
        m_foldsCase = other.m_foldsCase;
        m_namesRead = std::exchange(other.m_namesRead, false);
        m_names = std::move(other.m_names);
    }
    return *this;
}

void Directory::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_granularityNs = 0;
    m_foldsCase = -1;
    m_namesRead = false;
    m_names.clear();
}

Result Directory::Adopt(int fd, std::string path, Below below, char drive) {
    Close();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return Result::FromErrno(err, true);
    }
    if (below == Below::Follow && !Listable(st)) {
        ::close(fd);
        return Result::Failure(win::ERROR_ACCESS_DENIED);
    }
    m_fd = fd;
    m_device = st.st_dev;
    m_path = std::move(path);
    m_below = below;
    m_drive = drive;
    return {};
}

Result Directory::Duplicate(Directory& copy) const {
    copy.Close();
    if (m_fd < 0)
        return Result::Failure(win::ERROR_INVALID_HANDLE);
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return Result::FromErrno(errno, true);
    copy.m_fd = fd;
    copy.m_device = m_device;
    copy.m_path = m_path;
    copy.m_below = m_below;
    copy.m_drive = m_drive;
    copy.m_granularityNs = Granularity();
    copy.m_foldsCase = m_foldsCase;
    return {};
}

std::int64_t Directory::Granularity() const {
    if (m_granularityNs <= 0)
        m_granularityNs = GranularityOverride(m_drive).value_or(FileSystemGranularity(m_fd));
    return m_granularityNs;
}

std::string Directory::NameAsHeld(std::string_view name) const {
    struct stat st {};
    std::optional<std::string> real = Find(name, st);
    return real ? *real : std::string(name);
}

std::string Directory::ChildPath(std::string_view name) const {
    std::string path = m_path;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += name;
    return path;
}

namespace {

// The open part of Directory::Open, for a path already looked up: the
// descriptor in `fd`, or why there is none.
Outcome<Directory::Opened> OpenResolved(const HostPath& resolved, Directory::Below below, int& fd) {
    using Opened = Directory::Opened;
    if (below == Directory::Below::Follow) {
        // The look-up let no link lead out of the drive.
        fd = ::open(resolved.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            return {Opened::Yes};
        const int err = errno;
        const DWORD error = win::ErrorFromErrno(err == ENOTDIR ? ENOENT : err, true);
        return {err == ENOENT    ? Opened::Missing
                : err == ENOTDIR ? Opened::NotDirectory
                                 : Opened::Failed,
                error};
    }
    fd = -1;
    const int root = ::open(resolved.driveRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return {Opened::Failed, win::ErrorFromErrno(errno, true)};
    const fs::path relative = resolved.host.lexically_relative(resolved.driveRoot);
    fd = relative.empty() || relative == "."
             ? ::openat(root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
             : OpenBeneathWithoutLinks(root, relative);
    const int err = errno;
    Outcome<Opened> outcome{Opened::Yes};
    if (fd < 0) {
        if (err == ELOOP || err == EXDEV ||
            ((err == ENOENT || err == ENOTDIR) && LinkOnTheWay(root, relative))) {
            outcome = {Opened::Link, win::ERROR_ACCESS_DENIED};
        } else if (err == ENOENT || err == ENOTDIR) {
            struct stat st {};
            const bool there = ::fstatat(root, relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            outcome = {there ? Opened::NotDirectory : Opened::Missing,
                       win::ErrorFromErrno(ENOENT, true)};
        } else {
            outcome = {Opened::Failed, win::ErrorFromErrno(err, true)};
        }
    }
    ::close(root);
    return outcome;
}

} // namespace

Outcome<Directory::Opened> Directory::Open(std::string_view windowsPath, Below below) {
    Close();
    HostPath resolved;
    if (const Result lookUp = LookUpPath(windowsPath, resolved); !lookUp) {
        // The look-up refuses a path that leads outside its drive through a link.
        return {lookUp.Error() == win::ERROR_ACCESS_DENIED ? Opened::Link : Opened::Failed,
                lookUp.Error()};
    }
    int fd = -1;
    const Outcome<Opened> opened = OpenResolved(resolved, below, fd);
    if (fd < 0)
        return opened;
    if (const Result adopted = Adopt(fd, resolved.onDisk, below, resolved.drive); !adopted)
        return {Opened::Failed, adopted.Error()};
    return {Opened::Yes};
}

Result Directory::OpenOrMake(std::string_view windowsPath, Below below, const MakeHook& aboutToMake,
                             bool& made) {
    made = false;
    Close();
    HostPath resolved;
    if (Result lookUp = LookUpPath(windowsPath, resolved); !lookUp)
        return lookUp;
    int fd = -1;
    Outcome<Opened> opened = OpenResolved(resolved, below, fd);
    if (fd >= 0) {
        if (Result adopted = Adopt(fd, resolved.onDisk, below, resolved.drive); !adopted)
            return adopted;
        // A copy or save killed part-way may have left its temporary files.
        RemoveCopyLeftovers();
        return {};
    }
    if (opened == Opened::NotDirectory)
        return Result::Failure(win::ERROR_PATH_NOT_FOUND); // a file in its place
    if (opened != Opened::Missing)
        return Result::Failure(opened.error);
    // Only the last level is made: its parent must be there.
    HostPath parentPath = resolved;
    parentPath.host = resolved.host.parent_path();
    const auto slash = resolved.onDisk.rfind('\\');
    parentPath.onDisk = resolved.onDisk.substr(0, slash == 2 ? 3 : slash);
    opened = OpenResolved(parentPath, below, fd);
    if (fd < 0)
        return Result::Failure(opened == Opened::Missing || opened == Opened::NotDirectory
                                   ? win::ERROR_PATH_NOT_FOUND
                                   : opened.error);
    Directory parent;
    if (Result adopted = parent.Adopt(fd, parentPath.onDisk, below, resolved.drive); !adopted)
        return adopted;
    return parent.OpenOrMakeSubdirectory(resolved.host.filename().string(), aboutToMake, *this,
                                         made);
}

Result Directory::List(std::vector<DirectoryEntry>& entries) const {
    entries.clear();
    if (m_fd < 0)
        return Result::Failure(win::ERROR_INVALID_HANDLE);
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        return Result::FromErrno(err, true, win::Transfer::Reading);
    }
    const bool indexing = !m_namesRead;
    while (true) {
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e)
            break;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        DirectoryEntry entry{e->d_name, EntryKind::File};
        switch (e->d_type) {
        case DT_REG:
            break;
        case DT_DIR:
            entry.kind = EntryKind::Directory;
            break;
        case DT_LNK:
            entry.kind = EntryKind::Link;
            break;
        case DT_UNKNOWN: {
            struct stat st {};
            if (::fstatat(m_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                entry.kind = KindOf(st.st_mode);
            break;
        }
        default:
            entry.kind = EntryKind::Other;
            break;
        }
        entry.link = entry.kind == EntryKind::Link;
        if (entry.link && m_below == Below::Follow) {
            // Counted as what it leads to, where a path may follow it.
            HostPath resolved;
            if (LookUpPath(ChildPath(entry.name), resolved)) {
                struct stat st {};
                if (::stat(resolved.host.c_str(), &st) == 0)
                    entry.kind = KindOf(st.st_mode);
            }
        }
        if (indexing)
            m_names.emplace(FoldCase(entry.name), entry.name);
        entries.push_back(std::move(entry));
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0) {
        // A directory that fails part-way (a disc read error, a folder taken
        // away) is no end of the listing.
        if (indexing)
            m_names.clear();
        return Result::FromErrno(err, true, win::Transfer::Reading);
    }
    m_namesRead = true;
    return {};
}

std::optional<std::string> Directory::Find(std::string_view name, struct stat& st) const {
    // A directory still to be made (see PrepareSubdirectory) has its index
    // from the start, and gets its descriptor on another thread: it is
    // read only for a name found there.
    if (!m_namesRead && m_fd < 0)
        return std::nullopt;
    if (!m_namesRead) {
        std::string exact(name);
        if (::fstatat(m_fd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // Where the directory folds case (exFAT, FAT, a case-folding
            // folder) the name is found however it is spelt, and the
            // spelling it holds is read from the listing. Told once per
            // directory: a name found in other case too is either folded or
            // held in both spellings, and the listing says which.
            if (m_foldsCase < 0 && OtherCase(exact) != exact) {
                m_foldsCase = 0;
                if (FoundInOtherCase(m_fd, exact)) {
                    std::vector<DirectoryEntry> entries;
                    (void)List(entries); // no listing: the exact name is taken
                    m_foldsCase =
                        std::none_of(entries.begin(), entries.end(),
                                     [&](const DirectoryEntry& e) { return e.name == exact; })
                            ? 1
                            : 0;
                }
            }
            if (m_foldsCase <= 0)
                return exact;
        } else if (errno != ENOENT) {
            return std::nullopt;
        }
        if (!m_namesRead) {
            std::vector<DirectoryEntry> unused;
            (void)List(unused); // no listing: no name found
        }
    }
    auto it = m_names.find(FoldCase(name));
    if (it == m_names.end())
        return std::nullopt;
    if (::fstatat(m_fd, it->second.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        m_names.erase(it); // gone since the directory was read
        return std::nullopt;
    }
    return it->second;
}

void Directory::Note(const std::string& name) {
    if (m_namesRead)
        m_names.emplace(FoldCase(name), name);
}

void Directory::Forget(const std::string& name) {
    if (m_names.empty()) // nothing read: nothing to fold the name for
        return;
    auto it = m_names.find(FoldCase(name));
    if (it != m_names.end() && it->second == name)
        m_names.erase(it);
}

Outcome<Directory::Opened> Directory::OpenChild(const std::string& real, const struct stat& st,
                                                Directory& child) const {
    if (S_ISLNK(st.st_mode)) {
        if (m_below == Below::Confine)
            return {Opened::Link, win::ERROR_ACCESS_DENIED};
        // Followed only as far as a path would be.
        return child.Open(ChildPath(real), Below::Follow);
    }
    if (!S_ISDIR(st.st_mode))
        return {Opened::NotDirectory, win::ERROR_PATH_NOT_FOUND};
    int fd = -1;
    if (m_below == Below::Confine) {
        fd = static_cast<int>(OpenAt2(m_fd, real.c_str(), kDirectoryFlags,
                                      RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV));
        if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
            // A kernel without openat2 tells a mount by its device alone.
            fd = ::openat(m_fd, real.c_str(), kDirectoryFlags);
            struct stat opened {};
            if (fd >= 0 && ::fstat(fd, &opened) == 0 && opened.st_dev != m_device) {
                ::close(fd);
                fd = -1;
                errno = EXDEV;
            }
        }
    } else {
        fd = ::openat(m_fd, real.c_str(), kDirectoryFlags);
        if (fd < 0 && errno == ELOOP) // it became a link since it was looked at
            return child.Open(ChildPath(real), Below::Follow);
    }
    if (fd < 0) {
        const int err = errno;
        switch (err) {
        case ELOOP:
            return {Opened::Link, win::ERROR_ACCESS_DENIED};
        case EXDEV:
            return {Opened::Mount, win::ERROR_ACCESS_DENIED};
        case ENOENT:
            return {Opened::Missing, win::ErrorFromErrno(err, true)};
        case ENOTDIR:
            return {Opened::NotDirectory, win::ERROR_PATH_NOT_FOUND};
        default:
            return {Opened::Failed, win::ErrorFromErrno(err, true)};
        }
    }
    if (const Result adopted = child.Adopt(fd, ChildPath(real), m_below, m_drive); !adopted)
        return {Opened::Failed, adopted.Error()};
    // The same file system keeps times as precisely as here: asked once for
    // a whole tree, not again in every folder.
    if (child.m_device == m_device)
        child.m_granularityNs = Granularity();
    return {Opened::Yes};
}

Outcome<Directory::Opened> Directory::OpenSubdirectory(std::string_view name,
                                                       Directory& child) const {
    struct stat st {};
    auto real = Find(name, st);
    if (!real)
        return {Opened::Missing, win::ERROR_PATH_NOT_FOUND};
    return OpenChild(*real, st, child);
}

Result Directory::OpenOrMakeSubdirectory(std::string_view name, const MakeHook& aboutToMake,
                                         Directory& child, bool& made) {
    made = false;
    struct stat st {};
    std::optional<std::string> real = Find(name, st);
    if (!real) {
        const std::string wanted(name);
        if (aboutToMake)
            if (Result allowed = aboutToMake(ChildPath(wanted)); !allowed)
                return allowed;
        if (::mkdirat(m_fd, wanted.c_str(), 0777) == 0) {
            made = true;
            // Nothing in it yet but what is written through the new object.
            Note(wanted);
            const int fd = ::openat(m_fd, wanted.c_str(), kDirectoryFlags);
            if (fd < 0)
                return Result::FromErrno(errno, true);
            if (Result adopted = child.Adopt(fd, ChildPath(wanted), m_below, m_drive); !adopted)
                return adopted;
            child.m_namesRead = true;
            return {};
        }
        if (errno != EEXIST)
            return Result::FromErrno(errno, true);
        // Another program made it first: no failure, if it is a directory.
        if (::fstatat(m_fd, wanted.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Result::FromErrno(errno, true);
        Note(wanted);
        real = wanted;
    }
    return OpenForWriting(*real, st, child);
}

Result Directory::OpenForWriting(const std::string& real, const struct stat& st,
                                 Directory& child) const {
    const Outcome<Opened> opened = OpenChild(real, st, child);
    switch (opened.kind) {
    case Opened::Yes:
        // A copy or save killed part-way may have left its temporary files.
        child.RemoveCopyLeftovers();
        return {};
    case Opened::Link:
    case Opened::Mount:
        // Nothing is written through a link or onto another file system
        // below an installation.
        return Result::Failure(win::ERROR_ACCESS_DENIED);
    default:
        return Result::Failure(opened.error);
    }
}

bool Directory::PrepareSubdirectory(std::string_view name, Directory& child) {
    struct stat st {};
    if (!m_namesRead && m_fd < 0)
        return false;
    if (Find(name, st))
        return false;
    const std::string wanted(name);
    child.Close();
    child.m_path = ChildPath(wanted);
    child.m_below = m_below;
    child.m_drive = m_drive;
    child.m_namesRead = true;
    Note(wanted);
    return true;
}

Result Directory::MakePreparedSubdirectory(const MakeHook& aboutToMake, Directory& child,
                                           bool& made) const {
    made = false;
    const std::string_view path = child.m_path;
    const std::string name(path.substr(path.rfind('\\') + 1));
    if (aboutToMake)
        if (Result allowed = aboutToMake(child.m_path); !allowed)
            return allowed;
    int fd = -1;
    if (::mkdirat(m_fd, name.c_str(), 0777) == 0) {
        made = true;
        fd = ::openat(m_fd, name.c_str(), kDirectoryFlags);
        if (fd < 0)
            return Result::FromErrno(errno, true);
        // Made here, so on this file system: nothing to ask.
        child.m_device = m_device;
        child.m_fd = fd;
        return {};
    }
    if (errno != EEXIST)
        return Result::FromErrno(errno, true);
    // Another program made it first: no failure, if it is a directory.
    struct stat st {};
    if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Result::FromErrno(errno, true);
    Directory opened;
    if (Result forWriting = OpenForWriting(name, st, opened); !forWriting)
        return forWriting;
    child.m_device = opened.m_device;
    child.m_fd = std::exchange(opened.m_fd, -1);
    return {};
}

std::uint64_t Directory::FileSize(const DirectoryEntry& entry) const {
    if (entry.kind != EntryKind::File)
        return 0;
    struct stat st {};
    if (!entry.link) {
        if (::fstatat(m_fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return 0;
    } else {
        HostPath resolved;
        if (m_below != Below::Follow || !LookUpPath(ChildPath(entry.name), resolved) ||
            ::stat(resolved.host.c_str(), &st) != 0)
            return 0;
    }
    return S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

Result Directory::OpenFile(const DirectoryEntry& entry, struct stat& st, int& fd) const {
    fd = -1;
    if (entry.kind == EntryKind::Other || entry.kind == EntryKind::Directory) {
        // A pipe, a socket or a device is never opened: it could wait for ever.
        return Result::Failure(entry.kind == EntryKind::Directory ? win::ERROR_ACCESS_DENIED
                                                                  : win::ERROR_NOT_SUPPORTED);
    }
    if (!entry.link)
        fd = ::openat(m_fd, entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (entry.link || (fd < 0 && errno == ELOOP)) {
        if (m_below == Below::Confine)
            return Result::Failure(win::ERROR_ACCESS_DENIED);
        // Followed only as far as a path would be.
        HostPath resolved;
        if (Result lookUp = LookUpPath(ChildPath(entry.name), resolved); !lookUp)
            return lookUp;
        fd = ::open(resolved.host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0)
        return Result::FromErrno(errno, false, win::Transfer::Reading);
    // It may have changed since it was listed; only a regular file is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool directory = S_ISDIR(st.st_mode);
        ::close(fd);
        fd = -1;
        return Result::Failure(directory ? win::ERROR_ACCESS_DENIED : win::ERROR_NOT_SUPPORTED);
    }
    return {};
}

Directory::CopyTarget Directory::PrepareCopyIn(std::string_view as) {
    CopyTarget target;
    struct stat dst {};
    const std::optional<std::string> real = Find(as, dst);
    if (!real) {
        target.name = std::string(as);
        Note(target.name);
        return target;
    }
    target.name = *real;
    target.replacing = true;
    // A link is somebody's: neither followed nor replaced.
    if (S_ISLNK(dst.st_mode) || S_ISDIR(dst.st_mode) || !(dst.st_mode & S_IWUSR))
        target.refusal = win::ERROR_ACCESS_DENIED; // a directory, or read-only
    target.device = dst.st_dev;
    target.inode = dst.st_ino;
    return target;
}

Result Directory::WriteCopyIn(const Directory& source, const DirectoryEntry& entry,
                              const CopyTarget& target, std::optional<DWORD> attributes,
                              const NamingHook& aboutToTakeItsName) const {
    UnnamedFile file;
    if (Result written = WriteCopyUnnamed(source, entry, target, attributes, file); !written)
        return written;
    if (aboutToTakeItsName)
        if (Result allowed = aboutToTakeItsName(file.stamp); !allowed) {
            DropCopy(file);
            return allowed;
        }
    return NameCopy(target, file);
}

Result Directory::WriteCopyUnnamed(const Directory& source, const DirectoryEntry& entry,
                                   const CopyTarget& target, std::optional<DWORD> attributes,
                                   UnnamedFile& file) const {
    struct stat src {};
    int in = -1;
    if (Result opened = source.OpenFile(entry, src, in); !opened)
        return opened;
    DWORD refusal = target.refusal;
    if (refusal == win::ERROR_SUCCESS && target.replacing && src.st_dev == target.device &&
        src.st_ino == target.inode)
        refusal = win::ERROR_SHARING_VIOLATION; // never truncate the source
    if (refusal != win::ERROR_SUCCESS) {
        ::close(in);
        return Result::Failure(refusal);
    }
    const CopyError failure =
        platform::WriteCopyUnnamed(in, src, m_fd, m_device, target.replacing, attributes, file);
    ::close(in);
    if (failure.err)
        return Result::FromErrno(failure.err, true, failure.transfer);
    return {};
}

Result Directory::NameCopy(const CopyTarget& target, UnnamedFile& file) const {
    if (const int err = NameFile(m_fd, target.name, file))
        return Result::FromErrno(err, true);
    return {};
}

void Directory::DropCopy(UnnamedFile& file) const {
    DropFile(m_fd, file);
}

namespace {

// The naming hook as the file writers take it: its failure is kept for the
// caller, and the writer drops the file.
struct HookCall {
    const Directory::NamingHook& hook;
    Result failure;

    StampHook AsStampHook() {
        if (!hook)
            return {};
        return [this](const win::FileStamp& stamp) {
            failure = hook(stamp);
            return static_cast<bool>(failure);
        };
    }
};

} // namespace

Result Directory::WriteFile(std::string_view name, std::string_view contents,
                            const NamingHook& aboutToTakeItsName) {
    struct stat dst {};
    const std::optional<std::string> real = Find(name, dst);
    // A link is somebody's: neither followed nor replaced.
    if (real && (S_ISLNK(dst.st_mode) || S_ISDIR(dst.st_mode) || !(dst.st_mode & S_IWUSR)))
        return Result::Failure(win::ERROR_ACCESS_DENIED);
    const std::string target = real ? *real : std::string(name);
    static const mode_t mode = NewFileMode();
    HookCall naming{aboutToTakeItsName, {}};
    const int err = PublishFile(
        m_fd, m_device, target, real.has_value(), mode,
        [&](int out) {
            for (size_t done = 0; done < contents.size();) {
                const ssize_t n = ::write(out, contents.data() + done, contents.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return errno;
                done += static_cast<size_t>(n);
            }
            return 0;
        },
        naming.AsStampHook());
    if (err == ECANCELED && !naming.failure)
        return naming.failure;
    if (err)
        return Result::FromErrno(err, true);
    if (!real)
        Note(target);
    return {};
}

Outcome<Directory::Removal>
Directory::DeleteFileIfUnchanged(std::string_view name, const win::FileStamp& stamp,
                                 const std::optional<win::FileStamp>& other) {
    // Looked at once: the stamp checked is that of the entry then removed.
    struct stat st {};
    auto real = Find(name, st);
    if (!real)
        return {Removal::Missing, win::ERROR_FILE_NOT_FOUND};
    if (S_ISLNK(st.st_mode))
        return {Removal::Link};
    const std::int64_t granularity = Granularity();
    auto matches = [&](const win::FileStamp& s) {
        const std::int64_t difference = win::FileStamp::Of(st).mtimeNs - s.mtimeNs;
        return static_cast<std::uint64_t>(st.st_size) == s.size && difference < granularity &&
               -difference < granularity;
    };
    if (S_ISDIR(st.st_mode) || (!matches(stamp) && !(other && matches(*other))))
        return {Removal::Changed};
    if (!(st.st_mode & S_IWUSR)) // read-only, as Windows refuses it
        return {Removal::Failed, win::ERROR_ACCESS_DENIED};
    if (::unlinkat(m_fd, real->c_str(), 0) != 0) {
        const int err = errno;
        if (err == EBUSY)
            return {Removal::Mount}; // a file mounted over this one
        return {err == ENOENT ? Removal::Missing : Removal::Failed, win::ErrorFromErrno(err)};
    }
    Forget(*real);
    return {Removal::Deleted};
}

Outcome<Directory::Removal> Directory::RemoveSubdirectory(std::string_view name) {
    struct stat st {};
    auto real = Find(name, st);
    if (!real)
        return {Removal::Missing, win::ERROR_PATH_NOT_FOUND};
    if (S_ISLNK(st.st_mode))
        return {Removal::Link};
    if (!S_ISDIR(st.st_mode))
        return {Removal::Changed};
    if (st.st_dev != m_device)
        return {Removal::Mount};
    if (!(st.st_mode & S_IWUSR)) // read-only, as Windows refuses it
        return {Removal::Failed, win::ERROR_ACCESS_DENIED};
    if (::unlinkat(m_fd, real->c_str(), AT_REMOVEDIR) != 0) {
        const int err = errno;
        if (err == ENOTEMPTY || err == EEXIST)
            return {Removal::Changed};
        if (err == EBUSY)
            return {Removal::Mount}; // a mount point of the same file system
        return {err == ENOENT ? Removal::Missing : Removal::Failed, win::ErrorFromErrno(err, true)};
    }
    Forget(*real);
    return {Removal::Deleted};
}

void Directory::RemoveCopyLeftovers() {
    std::vector<DirectoryEntry> entries;
    if (!List(entries))
        return;
    for (const DirectoryEntry& e : entries)
        if (e.kind == EntryKind::File && IsCopyLeftoverName(e.name) &&
            ::unlinkat(m_fd, e.name.c_str(), 0) == 0)
            Forget(e.name);
}

} // namespace platform
