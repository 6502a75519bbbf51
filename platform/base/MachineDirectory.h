#pragma once

#include <filesystem>

namespace platform {

// The per-user folder that holds the emulated machine: the registry hive
// (user.reg), the drive table (drives) and the folder of drive C: (drive_c).
// It lives at ${XDG_DATA_HOME:-$HOME/.local/share}/velmora-install and is
// created, with C:\Windows\System and C:\Windows\Start Menu\Programs, the
// first time it is asked for. The environment is read on every call so that
// tests can point HOME at a temporary folder.
std::filesystem::path MachineDirectory();

// The host folder that stands for drive C:.
std::filesystem::path DriveCFolder();

// The files inside the machine directory.
std::filesystem::path HiveFile();
std::filesystem::path DriveTableFile();

} // namespace platform
