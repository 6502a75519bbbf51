/*
 * Carries out Windows-style file, directory and drive calls on a POSIX host. Most calls turn the
 * Windows path into a host path with ResolvePath, check the Windows rules against the file's mode
 * bits, and only then make the system call; failures go out through Fail or FailWithErrno.
 * Attributes are split between two places: read-only is the owner's write bit, while hidden,
 * system and archive sit in an extended attribute. A search begins with First, which opens the
 * directory, and moves on with Next; both use Advance to refill one FindData that borrows the
 * directory's descriptor. The test overrides are shared by all threads, each under its own mutex.
 */
#include "platform/files/FileSystem.h"

#include "platform/base/LastError.h"
#include "platform/base/MachineDirectory.h"
#include "platform/files/DriveTable.h"
#include "platform/files/FileCopy.h"
#include "platform/files/WindowsPath.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {
std::mutex g_moduleMutex;
fs::path g_moduleOverride;
// Relaxed order is enough here: the count stands alone and no other data is published through it.
std::atomic<std::uint64_t> g_searchCount{0};
std::mutex g_freeMutex;
std::optional<std::uint64_t> g_freeOverride[26];
} // namespace

std::uint64_t DirectorySearchCount() {
    return g_searchCount.load(std::memory_order_relaxed);
}

// Either case of a letter picks the same slot, so 'c' and 'C' both give 2. Anything outside A to Z
// is ignored.
void OverrideDiskFreeBytes(char letter, std::optional<std::uint64_t> bytes) {
    const int i = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    if (i < 0 || i >= 26)
        return;
    std::lock_guard lock(g_freeMutex);
    g_freeOverride[i] = bytes;
}

namespace {
std::optional<std::uint64_t> FreeBytesOverride(char letter) {
    const int i = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    if (i < 0 || i >= 26)
        return std::nullopt;
    std::lock_guard lock(g_freeMutex);
    return g_freeOverride[i];
}
} // namespace

void OverrideModuleFileName(const fs::path& hostPath) {
    std::lock_guard lock(g_moduleMutex);
    g_moduleOverride = hostPath;
}
} // namespace platform

namespace win {

namespace {

using platform::HostPath;
using platform::ResolvePath;

using platform::kAttributeStore;
constexpr DWORD kStoredAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Reads the archive, hidden and system bits kept in the extended attribute
// (as Samba keeps them, "0x20"). Without the attribute a file counts as
// archived, as a newly written file on Windows is.
DWORD StoredAttributes(const char* hostPath, bool isDirectory) {
    // getxattr adds no terminator, so one byte is held back for it. A value too long for the
    // buffer makes the call fail and is treated like a missing attribute.
    char buffer[32] = {};
    ssize_t n = ::getxattr(hostPath, kAttributeStore, buffer, sizeof buffer - 1);
    if (n <= 0)
        return isDirectory ? DWORD{0} : DWORD{FILE_ATTRIBUTE_ARCHIVE};
    buffer[n] = '\0';
    // Base 0 lets the "0x" prefix choose hexadecimal. The mask then drops bits kept elsewhere:
    // "0x23" gives 0x22, because read-only comes from the file mode alone.
    unsigned long value = std::strtoul(buffer, nullptr, 0);
    return static_cast<DWORD>(value) & kStoredAttributes;
}

void StoreAttributes(const char* hostPath, DWORD attributes) {
    char buffer[32];
    int n = std::snprintf(buffer, sizeof buffer, "0x%x", attributes & kStoredAttributes);
    // File systems without user attributes keep only the read-only bit.
    ::setxattr(hostPath, kAttributeStore, buffer, static_cast<size_t>(n), 0);
}

// Joins the stored bits with those the mode gives. A file of mode 0444 without the extended
// attribute gets archive and read-only, 0x21. FILE_ATTRIBUTE_NORMAL stands only for "no other
// bit", so it is returned just when the result would be zero.
DWORD AttributesFrom(const char* hostPath, mode_t mode) {
    bool dir = S_ISDIR(mode);
    DWORD a = StoredAttributes(hostPath, dir);
    if (dir)
        a |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(mode & S_IWUSR))
        a |= FILE_ATTRIBUTE_READONLY;
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// Looks at the mode bit instead of asking access(), which would call the file writable for root.
bool IsReadOnly(const struct stat& st) {
    return !(st.st_mode & S_IWUSR);
}

// A directory the owner may not read or enter cannot be listed, whoever asks.
bool IsListable(const struct stat& st) {
    return (st.st_mode & S_IRUSR) && (st.st_mode & S_IXUSR);
}

// Sets ERROR_PATH_NOT_FOUND or ERROR_FILE_NOT_FOUND for a missing path,
// depending on whether its parent exists.
BOOL FailMissing(const fs::path& host) {
    struct stat st {};
    bool parentThere = ::stat(host.parent_path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return Fail(parentThere ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
}

// A root in Windows form is exactly three characters, such as "C:\".
bool IsDriveRoot(const HostPath& p) {
    return p.windows.size() == 3;
}

// The drive root of any path given to the drive functions.
std::optional<HostPath> ResolveRoot(std::string_view path) {
    // Only the first two characters count: "D:\Games\x" and "D:" both resolve as "D:\". The length
    // is tested first, so path[1] is never read past the end.
    if (path.size() < 2 || path[1] != ':') {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    return ResolvePath(std::string(path.substr(0, 2)) + "\\");
}

} // namespace

// ---- FindData ----

bool FindData::Stat() const {
    // The answer is kept, failure included, so repeated questions about an entry cost one system
    // call. Advance clears the flag when it moves to another entry. With flags 0 a link is
    // followed, and the mode is its target's.
    if (!m_statDone) {
        m_statDone = true;
        struct stat st {};
        m_statOk = ::fstatat(m_dirFd, m_name.c_str(), &st, 0) == 0;
        if (m_statOk)
            m_mode = st.st_mode;
    }
    return m_statOk;
}

// The type from readdir usually settles this without a stat. Only a link, which may lead to a
// directory, and a file system that gives no type need the extra call; if that fails, the entry
// counts as no directory.
bool FindData::IsDirectory() const {
    if (m_type == DT_DIR)
        return true;
    if (m_type != DT_UNKNOWN && m_type != DT_LNK)
        return false;
    return Stat() && S_ISDIR(m_mode);
}

// ---- FindFile ----

FindFile::~FindFile() {
    Close();
}

void FindFile::Close() {
    if (m_dir) {
        ::closedir(static_cast<DIR*>(m_dir));
        m_dir = nullptr;
    }
    // The descriptor went with the directory stream and its number may be reused. With -1, a late
    // Stat on the entry fails instead of looking in some other directory.
    m_data.m_dirFd = -1;
}

// Starts afresh on each call, so one FindFile can serve several searches in turn. The search is
// counted before the pattern is resolved, so failed ones count too.
BOOL FindFile::First(std::string_view pattern) {
    Close();
    platform::g_searchCount.fetch_add(1, std::memory_order_relaxed);
    auto resolved = ResolvePath(pattern, platform::Wildcards::AllowInLastComponent);
    if (!resolved)
        return FALSE;
    std::string last = resolved->host.filename().string();
    bool wild = last.find_first_of("*?") != std::string::npos;
    if (IsDriveRoot(*resolved) && !wild)
        return Fail(ERROR_FILE_NOT_FOUND); // a root is not an entry of anything
    // The search is split into a folder and a pattern: for "C:\Games\*.sav" the folder is the host
    // path of C:\Games and the pattern is "*.sav".
    m_dirHost = resolved->host.parent_path();
    m_pattern = last;
    struct stat st {};
    if (::stat(m_dirHost.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Fail(ERROR_PATH_NOT_FOUND);
    // Must be checked by hand before opendir, which would succeed for root whatever the mode says.
    if (!IsListable(st))
        return Fail(ERROR_ACCESS_DENIED);
    DIR* dir = ::opendir(m_dirHost.c_str());
    if (!dir)
        return FailWithErrno(errno, true, Transfer::Reading);
    m_dir = dir;
    // A missing name is found out here without reading the whole directory. The link itself is
    // examined, so a link whose target is gone still counts as an entry.
    if (!wild) {
        // Resolution already found the entry's real name, whatever its case.
        if (::fstatat(::dirfd(dir), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            Close();
            return Fail(ERROR_FILE_NOT_FOUND);
        }
    }
    if (!Advance()) {
        // Saved before Close, since closedir may change errno.
        const int err = errno;
        Close();
        return err != 0 ? FailWithErrno(err, true, Transfer::Reading) : Fail(ERROR_FILE_NOT_FOUND);
    }
    return TRUE;
}

BOOL FindFile::Next() {
    if (!m_dir)
        return Fail(ERROR_NO_MORE_FILES);
    if (!Advance()) {
        // A directory that fails part-way (a disc read error, a folder taken
        // away) is no end of the listing: the caller must be able to tell.
        return errno != 0 ? FailWithErrno(errno, true, Transfer::Reading)
                          : Fail(ERROR_NO_MORE_FILES);
    }
    return TRUE;
}

// Moves to the next matching entry and fills m_data, or returns false with errno telling why.
// Callers must read errno before making any other call.
bool FindFile::Advance() {
    DIR* dir = static_cast<DIR*>(m_dir);
    bool wild = m_pattern.find_first_of("*?") != std::string::npos;
    while (true) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end.
        // Without this reset an old error would make a normal end look like a failure.
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e)
            return false; // errno tells an error from the end
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (wild ? !platform::MatchesPattern(name, m_pattern) : m_pattern != name)
            continue;
        // The name is copied because the next readdir may overwrite the dirent.
        m_data.m_name = name;
        m_data.m_dirFd = ::dirfd(dir);
        m_data.m_type = e->d_type;
        m_data.m_statDone = false;
        return true;
    }
}

// ---- Files and directories ----

BOOL DeleteFile(std::string_view path) {
    auto p = ResolvePath(path);
    if (!p)
        return FALSE;
    struct stat st {};
    if (::lstat(p->host.c_str(), &st) != 0)
        return FailMissing(p->host);
    // unlink asks for write permission on the folder, not on the file, so the read-only rule has
    // to be applied here. A link is exempt: its own mode says nothing useful, and only the link is
    // removed, not its target.
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st)))
        return Fail(ERROR_ACCESS_DENIED);
    if (::unlink(p->host.c_str()) != 0)
        return FailWithErrno(errno, true);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CopyFile(std::string_view source, std::string_view target, BOOL failIfExists,
              std::optional<DWORD> attributes) {
    auto from = ResolvePath(source);
    if (!from)
        return FALSE;
    auto to = ResolvePath(target);
    if (!to)
        return FALSE;

    // Opened without waiting: a pipe or a device in the file's place would
    // otherwise hold the program for good. Only a regular file is copied.
    int in = ::open(from->host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return errno == ENOENT ? FailMissing(from->host)
                               : FailWithErrno(errno, false, Transfer::Reading);
    // Asks about the open descriptor, not the path, so the file checked is the one that gets
    // copied. If fstat fails, the zeroed mode is no directory and the result is
    // ERROR_NOT_SUPPORTED.
    struct stat src {};
    if (::fstat(in, &src) != 0 || !S_ISREG(src.st_mode)) {
        const bool directory = S_ISDIR(src.st_mode);
        ::close(in);
        return Fail(directory ? ERROR_ACCESS_DENIED : ERROR_NOT_SUPPORTED);
    }

    struct stat dst {};
    // lstat notices a link even when its target is gone; the second stat then replaces dst with
    // the target's data, so the checks below judge what the link leads to.
    const bool exists = ::lstat(to->host.c_str(), &dst) == 0;
    if (exists && (!S_ISLNK(dst.st_mode) || ::stat(to->host.c_str(), &dst) == 0)) {
        // The order decides the error: an existing directory gives ERROR_ACCESS_DENIED even with
        // failIfExists, and a read-only file gives ERROR_FILE_EXISTS when failIfExists is set.
        // Device and inode together reveal the same file under two names, such as hard links.
        DWORD refusal = ERROR_SUCCESS;
        if (failIfExists && !S_ISDIR(dst.st_mode))
            refusal = ERROR_FILE_EXISTS;
        else if (S_ISDIR(dst.st_mode) || IsReadOnly(dst))
            refusal = ERROR_ACCESS_DENIED;
        else if (src.st_dev == dst.st_dev && src.st_ino == dst.st_ino)
            refusal = ERROR_SHARING_VIOLATION; // onto itself: never truncate the source
        if (refusal != ERROR_SUCCESS) {
            ::close(in);
            return Fail(refusal);
        }
    }
    const fs::path dir = to->host.parent_path();
    // A missing folder (or a file in its place) fails here.
    const int dirFd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat dirSt {};
    if (dirFd < 0 || ::fstat(dirFd, &dirSt) != 0) {
        // Kept before the close calls, which may overwrite errno.
        const int err = errno;
        ::close(in);
        if (dirFd >= 0)
            ::close(dirFd);
        return err == ENOENT || err == ENOTDIR ? Fail(ERROR_PATH_NOT_FOUND)
                                               : FailWithErrno(err, true);
    }
    const std::string name = to->host.filename().string();
    // Both descriptors stay owned by this function and are closed right after the call, whether or
    // not it succeeded.
    const platform::CopyError failure =
        platform::WriteCopy(in, src, dirFd, dirSt.st_dev, name, exists, attributes, {});
    ::close(in);
    ::close(dirFd);
    if (failure.err)
        return FailWithErrno(failure.err, true, failure.transfer);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetFileAttributes(std::string_view path) {
    auto p = ResolvePath(path);
    if (!p)
        return INVALID_FILE_ATTRIBUTES;
    struct stat st {};
    if (::stat(p->host.c_str(), &st) != 0) {
        FailMissing(p->host);
        return INVALID_FILE_ATTRIBUTES;
    }
    SetLastError(ERROR_SUCCESS);
    return AttributesFrom(p->host.c_str(), st.st_mode);
}

BOOL SetFileAttributes(std::string_view path, DWORD attributes) {
    auto p = ResolvePath(path);
    if (!p)
        return FALSE;
    struct stat st {};
    if (::stat(p->host.c_str(), &st) != 0)
        return FailMissing(p->host);
    // The mask leaves out the file type bits. Only the owner's write bit changes: 0664 becomes
    // 0464 when read-only is set, and clearing it gives 0664 again. chmod is skipped when nothing
    // would change.
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
    if (mode != (st.st_mode & 07777) && ::chmod(p->host.c_str(), mode) != 0)
        return FailWithErrno(errno);
    StoreAttributes(p->host.c_str(), attributes);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

std::optional<FileStamp> GetFileStamp(std::string_view path) {
    auto p = ResolvePath(path);
    if (!p)
        return std::nullopt;
    struct stat st {};
    if (::stat(p->host.c_str(), &st) != 0) {
        FailMissing(p->host);
        return std::nullopt;
    }
    SetLastError(ERROR_SUCCESS);
    return FileStamp::Of(st);
}

// ---- Drives ----

UINT GetDriveType(std::string_view root) {
    // The length is tested before root[1] is read, so a lone "C" is turned down without reading
    // past its end.
    if (root.empty() || !std::isalpha((unsigned char)root[0]) || root.size() < 2 || root[1] != ':')
        return DRIVE_NO_ROOT_DIR;
    auto drive = platform::DriveTable::Find(root[0]);
    return drive ? drive->type : DRIVE_NO_ROOT_DIR;
}

std::optional<std::uint64_t> GetDiskFreeBytes(std::string_view root) {
    auto p = ResolveRoot(root);
    if (!p)
        return std::nullopt;
    // Consulted only after the root has resolved, so an override cannot make a missing drive
    // appear to exist.
    if (auto given = platform::FreeBytesOverride(root[0])) {
        SetLastError(ERROR_SUCCESS);
        return given;
    }
    struct statvfs vfs {};
    if (::statvfs(p->host.c_str(), &vfs) != 0) {
        FailWithErrno(errno, true);
        return std::nullopt;
    }
    SetLastError(ERROR_SUCCESS);
    // f_bavail counts in fragments, with the block size as fallback where no fragment size is
    // given. 1000 free units of 4096 bytes make 4096000. Widening before the multiplication keeps
    // the product in 64 bits.
    std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    return static_cast<std::uint64_t>(vfs.f_bavail) * unit;
}

BOOL GetVolumeSerialNumber(std::string_view root, DWORD& serial) {
    auto p = ResolveRoot(root);
    if (!p)
        return FALSE;
    struct stat st {};
    if (::stat(p->host.c_str(), &st) != 0)
        return Fail(ERROR_NOT_READY);
    // FNV-1a over the device and inode of the root directory.
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint64_t v :
         {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}) {
        // Feeds in each value byte by byte from the lowest, so the result doesn't depend on the
        // machine's byte order.
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    // Folds the upper half into the lower, so all 64 bits affect the 32-bit serial.
    serial = static_cast<DWORD>(h ^ (h >> 32));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetLogicalDrives() {
    DWORD mask = 0;
    // Drives C and D alone give bits 2 and 3, a mask of 0xC. The shift relies on the table holding
    // capital letters.
    for (const auto& d : platform::DriveTable::Drives())
        mask |= 1u << (d.letter - 'A');
    return mask;
}

std::string GetModuleFileName() {
    fs::path host;
    {
        // The lock covers just the copy; the link is read and the path converted without it.
        std::lock_guard lock(platform::g_moduleMutex);
        host = platform::g_moduleOverride;
    }
    std::error_code ec;
    // With the error code passed in, a failed read leaves the path empty instead of throwing.
    if (host.empty())
        host = fs::read_symlink("/proc/self/exe", ec);
    auto windows = platform::ToWindowsPath(host);
    SetLastError(windows ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    return windows.value_or("");
}

BOOL SetCurrentDirectory(std::string_view path) {
    auto p = ResolvePath(path);
    if (!p)
        return FALSE;
    // The working directory belongs to the whole process, so this changes it for every thread.
    if (::chdir(p->host.c_str()) != 0)
        return FailWithErrno(errno, true);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

std::string GetSystemDirectory() {
    platform::MachineDirectory(); // makes sure it exists
    return "C:\\Windows\\System";
}

std::string GetProgramsFolderPath() {
    platform::MachineDirectory();
    return "C:\\Windows\\Start Menu\\Programs";
}

} // namespace win
