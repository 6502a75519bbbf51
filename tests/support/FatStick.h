#pragma once

#include "tests/support/TempMachine.h"

#include <filesystem>
#include <string>
#include <vector>

// A FAT stick as people have one where the kernel has no FAT driver: an
// image of the test's own, mounted through FUSE (fusefat) in the test's
// folder and mapped as a removable drive. That file system keeps no
// permissions (every change of mode is refused), rounds times to two
// seconds and finds a name in any letter case. Mounting needs root,
// /dev/fuse, mkfs.vfat and fusefat: without them, Mounted() is false and
// the test should skip. Unmounted by the destructor.
class FatStick {
public:
    FatStick(TempMachine& machine, char letter);
    ~FatStick();
    FatStick(const FatStick&) = delete;
    FatStick& operator=(const FatStick&) = delete;

    bool Mounted() const { return m_mounted; }
    // Why it is not mounted, for the test's message.
    const std::string& Error() const { return m_error; }
    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
    bool m_mounted = false;
    std::string m_error;
};

// Runs a program found on PATH with its arguments, its output left out;
// true when it ends with 0.
bool RunQuietly(std::vector<std::string> args);
