/*
 * Takes an exclusive, non-blocking flock on a file in the machine directory when constructed, and
 * keeps the descriptor open as the sign of holding it until the destructor closes it.
 */
#include "engine/InstallationLock.h"

#include "platform/base/LastError.h"
#include "platform/base/MachineDirectory.h"
#include "platform/files/WindowsPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

std::filesystem::path InstallationLock::Location() {
    return platform::MachineDirectory() / "install.lock";
}

InstallationLock::InstallationLock() {
    m_fd = ::open(Location().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may change errno.
        m_error = errno;
        m_heldElsewhere = m_error == EWOULDBLOCK;
        ::close(m_fd);
        m_fd = -1;
    }
}

InstallationLock::~InstallationLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}
