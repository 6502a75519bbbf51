#pragma once

#include "tests/support/TempMachine.h"

#include <filesystem>
#include <string>

// A small RAM file system mounted in the test's folder and mapped as a
// fixed drive, for disks that fill up. Mounting needs root: without it,
// Mounted() is false and the test should skip. Unmounted by the destructor.
class SmallDrive {
public:
    SmallDrive(TempMachine& machine, char letter, const std::string& size);
    ~SmallDrive();
    SmallDrive(const SmallDrive&) = delete;
    SmallDrive& operator=(const SmallDrive&) = delete;

    bool Mounted() const { return m_mounted; }
    // Why it is not mounted, for the test's message.
    const std::string& Error() const { return m_error; }
    const std::filesystem::path& Root() const { return m_root; }
    // Gives it another size, keeping what it holds (room made, say).
    bool Resize(const std::string& size);

private:
    std::filesystem::path m_root;
    bool m_mounted = false;
    std::string m_error;
};
