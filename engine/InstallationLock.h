#pragma once

#include <filesystem>

// Keeps two programs from installing or uninstalling into the same machine
// at once: each would merge into, or remove by, a record the other is
// changing, and the settings and the record could end up naming different
// installations. Held from construction for the whole command; released by
// the destructor (or by the system when the program ends, however it ends).
class InstallationLock {
public:
    InstallationLock();
    ~InstallationLock();
    InstallationLock(const InstallationLock&) = delete;
    InstallationLock& operator=(const InstallationLock&) = delete;

    bool Held() const { return m_fd >= 0; }
    // Not held because another program holds it; otherwise Error() tells
    // why it could not be taken (an errno).
    bool HeldElsewhere() const { return m_heldElsewhere; }
    int Error() const { return m_error; }

    // The lock file.
    static std::filesystem::path Location();

private:
    int m_fd = -1;
    bool m_heldElsewhere = false;
    int m_error = 0;
};

// What the user is told when the lock is held elsewhere.
inline constexpr const char* kInstallationBusy =
    "Velmora Install is already installing or uninstalling Velmora in another window.\n\n"
    "Try again when it has finished.";
