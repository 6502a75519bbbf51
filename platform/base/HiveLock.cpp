/*
 * Holds a file lock next to the hive file for as long as the object lives; m_fd is set only once
 * the lock is taken.
 */
#include "platform/base/HiveLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

HiveLock::HiveLock(const std::filesystem::path& hiveFile, Mode mode) {
    std::filesystem::path lockFile = hiveFile;
    lockFile += ".lock";
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    int operation = mode == Mode::Shared ? LOCK_SH : LOCK_EX;
    if (mode == Mode::ExclusiveIfFree)
        operation |= LOCK_NB;
    int result;
    // Only a signal leads to another try; a lock held elsewhere ends ExclusiveIfFree at once.
    while ((result = ::flock(fd, operation)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

HiveLock::~HiveLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace platform
