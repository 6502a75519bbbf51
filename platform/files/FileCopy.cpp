#include "platform/files/FileCopy.h"

#include "platform/files/LongWork.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::atomic<bool> g_unnamedAllowed{true};

// File systems (by device) found to refuse unnamed files or shared extents:
// each is asked once, not once per file.
struct RefusingDevices {
    std::vector<dev_t> devices;
    bool Refuses(dev_t d) const {
        return std::find(devices.begin(), devices.end(), d) != devices.end();
    }
    void Add(dev_t d) {
        if (!Refuses(d))
            devices.push_back(d);
    }
};
thread_local RefusingDevices t_noUnnamedFiles;
thread_local std::vector<std::pair<dev_t, dev_t>> t_noReflink;

// Copies all of `in` to `out`: a shared extent where the file system can
// (reflink), else the kernel's own copy, else plain reads and writes.
constexpr std::uint64_t kCopySlice = 16u << 20;

CopyError CopyContents(int in, dev_t inDevice, int out, dev_t outDevice, std::uint64_t size) {
    if (size == 0)
        return {};
    const std::pair<dev_t, dev_t> devices{inDevice, outDevice};
    if (std::find(t_noReflink.begin(), t_noReflink.end(), devices) == t_noReflink.end()) {
        if (::ioctl(out, FICLONE, in) == 0)
            return {};
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EXDEV || errno == EINVAL)
            t_noReflink.push_back(devices);
    }
    std::uint64_t done = 0;
    bool kernelCopy = true;
    while (done < size) {
        ssize_t n = -1;
        if (kernelCopy) {
            // In slices, so a long copy lets the user interface move between them.
            n = ::copy_file_range(in, nullptr, out, nullptr,
                                  std::min<std::uint64_t>(size - done, kCopySlice), 0);
            // An I/O error does not say whether the source or the copy
            // failed: the same bytes read and written one by one tell.
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EINVAL || errno == EIO)) {
                kernelCopy = false;
                continue;
            }
            if (n < 0)
                return {errno, win::Transfer::Writing};
        } else {
            static thread_local std::vector<char> buffer(1 << 20);
            n = ::read(in, buffer.data(), buffer.size());
            if (n < 0)
                return {errno, win::Transfer::Reading};
            for (ssize_t written = 0; written < n;) {
                ssize_t w = ::write(out, buffer.data() + written, static_cast<size_t>(n - written));
                if (w < 0)
                    return {errno, win::Transfer::Writing};
                written += w;
            }
        }
        if (n == 0)
            return {EIO, win::Transfer::Reading}; // the source shrank while we copied it
        done += static_cast<std::uint64_t>(n);
        KeepResponsive();
    }
    return {};
}

// A random temporary name. It begins with a dot, so no directory walk ever
// sees it; six random characters follow.
std::string TemporaryName() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string name = kCopyTemporaryPrefix;
    for (int i = 0; i < 6; ++i)
        name += kLetters[pick(random)];
    return name;
}

// Opens a new file of a temporary name in the directory, readable by its
// owner only until the copy is complete and given its mode.
int OpenTemporary(int dirFd, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName();
        const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// An unnamed file in the directory, or -1 where its file system has none
// (or the process cannot link one in: /proc is needed for that).
int OpenUnnamed(int dirFd, dev_t device, mode_t mode) {
    if (!g_unnamedAllowed.load(std::memory_order_relaxed) || t_noUnnamedFiles.Refuses(device))
        return -1;
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    if (!linkable)
        return -1;
    const int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        t_noUnnamedFiles.Add(device);
    return fd;
}

// Whether linkat may name an open file directly (it takes a capability
// most users lack); until refused once, tried first, as it skips the
// look-up of the file's entry under /proc.
std::atomic<bool> g_linkByDescriptor{true};

int LinkUnnamed(int fd, int dirFd, const std::string& name) {
    if (g_linkByDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return errno;
        g_linkByDescriptor.store(false, std::memory_order_relaxed);
    }
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// A file system that keeps no modes or times (FAT through FUSE, some
// network shares) refuses to change them: the file is written all the
// same, keeping what that file system gives it, as Windows does on such
// media.
bool KeepsNoModesOrTimes(int err) {
    return err == ENOSYS || err == EPERM || err == EOPNOTSUPP;
}

// Some file systems (FAT through FUSE) give a file the time of its
// renaming: it gets back the time it was announced with, which is what the
// record holds. Where the time cannot be set, it stays as it is.
void KeepAnnouncedTime(int dirFd, const std::string& name, const win::FileStamp& stamp) {
    struct stat named {};
    if (stamp.mtimeNs < 0 || ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        win::FileStamp::Of(named).mtimeNs == stamp.mtimeNs)
        return;
    // Both times given: a FUSE file system may take a time left out as now.
    const struct timespec times[2] = {named.st_atim,
                                      {static_cast<time_t>(stamp.mtimeNs / 1'000'000'000),
                                       static_cast<long>(stamp.mtimeNs % 1'000'000'000)}};
    ::utimensat(dirFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void CopyAttributes(int in, int out, std::optional<DWORD> attributes) {
    constexpr DWORD kStored =
        win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM | win::FILE_ATTRIBUTE_ARCHIVE;
    if (attributes && (*attributes & kStored) == win::FILE_ATTRIBUTE_ARCHIVE) {
        // A new file without the stored attributes reads as archived alone:
        // nothing to write.
    } else if (attributes) {
        char value[32];
        int n = std::snprintf(value, sizeof value, "0x%x", *attributes & kStored);
        ::fsetxattr(out, kAttributeStore, value, static_cast<size_t>(n), 0);
    } else {
        char value[32];
        ssize_t n = ::fgetxattr(in, kAttributeStore, value, sizeof value);
        if (n > 0)
            ::fsetxattr(out, kAttributeStore, value, static_cast<size_t>(n), 0);
    }
}

} // namespace

void UseUnnamedFiles(bool use) {
    g_unnamedAllowed.store(use, std::memory_order_relaxed);
}

int WriteUnnamed(int dirFd, dev_t dirDevice, bool replacing, mode_t mode,
                 const std::function<int(int out)>& write, UnnamedFile& file) {
    file = UnnamedFile{};
    int out = replacing ? -1 : OpenUnnamed(dirFd, dirDevice, mode);
    const bool unnamed = out >= 0;
    if (!unnamed)
        out = OpenTemporary(dirFd, file.temporary);
    if (out < 0)
        return errno;

    int err = write(out);
    // Made with its final mode, which the process's umask may narrow: set
    // again unless the file's own description shows it is as it should be.
    // A change of mode leaves the modification time as it is.
    struct stat written {};
    if (!err && ::fstat(out, &written) != 0)
        err = errno;
    if (!err && (written.st_mode & 07777) != mode && ::fchmod(out, mode) != 0 &&
        !KeepsNoModesOrTimes(errno))
        err = errno;
    file.stamp = win::FileStamp::Of(written);
    if (unnamed) {
        // Kept open until it is linked into place: a write-back failure then
        // takes the name away again.
        if (err)
            ::close(out);
        else
            file.fd = out;
        return err;
    }
    if (::close(out) != 0 && !err)
        err = errno;
    if (err)
        ::unlinkat(dirFd, file.temporary.c_str(), 0);
    return err;
}

int NameFile(int dirFd, const std::string& name, UnnamedFile& file) {
    int err = 0;
    if (file.fd >= 0) {
        err = LinkUnnamed(file.fd, dirFd, name);
        if (err == EEXIST) {
            // Somebody made the name since it was looked up: replaced as any file is.
            std::string temporary;
            for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
                temporary = TemporaryName();
                err = LinkUnnamed(file.fd, dirFd, temporary);
            }
            if (!err && ::renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) != 0) {
                err = errno;
                ::unlinkat(dirFd, temporary.c_str(), 0);
            }
        }
        if (::close(std::exchange(file.fd, -1)) != 0 && !err) {
            err = errno;
            ::unlinkat(dirFd, name.c_str(), 0);
        }
        return err;
    }
    if (::renameat(dirFd, file.temporary.c_str(), dirFd, name.c_str()) != 0) {
        err = errno;
        ::unlinkat(dirFd, file.temporary.c_str(), 0);
    } else {
        KeepAnnouncedTime(dirFd, name, file.stamp);
    }
    file.temporary.clear();
    return err;
}

void DropFile(int dirFd, UnnamedFile& file) {
    if (file.fd >= 0)
        ::close(std::exchange(file.fd, -1));
    else if (!file.temporary.empty())
        ::unlinkat(dirFd, file.temporary.c_str(), 0);
    file.temporary.clear();
}

int PublishFile(int dirFd, dev_t dirDevice, const std::string& name, bool replacing, mode_t mode,
                const std::function<int(int out)>& write, const StampHook& aboutToTakeItsName) {
    UnnamedFile file;
    if (const int err = WriteUnnamed(dirFd, dirDevice, replacing, mode, write, file))
        return err;
    if (aboutToTakeItsName && !aboutToTakeItsName(file.stamp)) {
        DropFile(dirFd, file);
        return ECANCELED;
    }
    return NameFile(dirFd, name, file);
}

CopyError WriteCopyUnnamed(int in, const struct stat& source, int dirFd, dev_t dirDevice,
                           bool replacing, std::optional<DWORD> attributes, UnnamedFile& file) {
    mode_t mode = source.st_mode & 07777;
    if (attributes)
        mode = (*attributes & win::FILE_ATTRIBUTE_READONLY) ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
    // Everything but the contents' reads writes the copy.
    win::Transfer transfer = win::Transfer::Writing;
    const int err = WriteUnnamed(
        dirFd, dirDevice, replacing, mode,
        [&](int out) {
            const CopyError copied = CopyContents(in, source.st_dev, out, dirDevice,
                                                  static_cast<std::uint64_t>(source.st_size));
            transfer = copied.transfer;
            int err = copied.err;
            struct timespec times[2] = {source.st_atim, source.st_mtim};
            if (!err && ::futimens(out, times) != 0 && !KeepsNoModesOrTimes(errno))
                err = errno;
            if (!err)
                CopyAttributes(in, out, attributes);
            return err;
        },
        file);
    return {err, err ? transfer : win::Transfer::Writing};
}

CopyError WriteCopy(int in, const struct stat& source, int dirFd, dev_t dirDevice,
                    const std::string& name, bool replacing, std::optional<DWORD> attributes,
                    const StampHook& aboutToTakeItsName) {
    UnnamedFile file;
    const CopyError written =
        WriteCopyUnnamed(in, source, dirFd, dirDevice, replacing, attributes, file);
    if (written.err)
        return written;
    if (aboutToTakeItsName && !aboutToTakeItsName(file.stamp)) {
        DropFile(dirFd, file);
        return {ECANCELED, win::Transfer::Writing};
    }
    return {NameFile(dirFd, name, file), win::Transfer::Writing};
}

} // namespace platform
