/*
 * Mounts a tmpfs of the asked size in the test's folder and maps it as a fixed drive; a SmallDrive
 * must end before its TempMachine removes that folder.
 */
#include "tests/support/SmallDrive.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

SmallDrive::SmallDrive(TempMachine& machine, char letter, const std::string& size)
    : m_root(machine.Root() / (std::string("small-") + letter)) {
    std::filesystem::create_directories(m_root);
    if (::geteuid() != 0) {
        m_error = "mounting a small file system as a drive needs root";
        return;
    }
    const std::string options = "size=" + size;
    if (::mount("tmpfs", m_root.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        m_error = std::strerror(errno);
        return;
    }
    m_mounted = true;
    // Added only after the mount worked, so a failed one maps no drive.
    machine.AddDriveTableLine(std::string(1, letter) + ": fixed " + m_root.string());
}

SmallDrive::~SmallDrive() {
    // A lazy unmount works even while files there are open.
    if (m_mounted)
        ::umount2(m_root.c_str(), MNT_DETACH);
}

bool SmallDrive::Resize(const std::string& size) {
    const std::string options = "size=" + size;
    return m_mounted && ::mount("tmpfs", m_root.c_str(), "tmpfs", MS_REMOUNT, options.c_str()) == 0;
}
