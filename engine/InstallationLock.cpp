#include "engine/InstallationLock.h"

#include "platform/base/MachineDirectory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstallationLock::InstallationLock() {
    const auto path = platform::MachineDirectory() / "install.lock";
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

InstallationLock::~InstallationLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}
