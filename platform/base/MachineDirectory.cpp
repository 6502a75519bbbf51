#include "platform/base/MachineDirectory.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/HiveLock.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr const char* kHiveName = "user.reg";

fs::path DataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".local" / "share";
}

// A program killed while saving the hive leaves its temporary file beside
// it. They are removed only while no program of ours can be saving: with the
// hive's lock, and not at all this time when another program holds it.
void RemoveLeftovers(const fs::path& dir) {
    const fs::path hive = dir / kHiveName;
    HiveLock lock(hive, HiveLock::Mode::ExclusiveIfFree);
    if (lock.Held())
        RemoveLeftoverTemporaries(hive);
}

void EnsureCreated(const fs::path& dir) {
    static std::mutex mutex;
    static std::set<fs::path> created;
    std::lock_guard lock(mutex);
    // Asked for on every path look-up, so it is made once per directory.
    if (created.count(dir))
        return;
    std::error_code ec;
    fs::create_directories(dir / "drive_c" / "Windows" / "System", ec);
    fs::create_directories(dir / "drive_c" / "Windows" / "Start Menu" / "Programs", ec);
    if (!ec) {
        RemoveLeftovers(dir);
        created.insert(dir);
    }
}

} // namespace

fs::path MachineDirectory() {
    fs::path dir = DataHome() / "velmora-install";
    EnsureCreated(dir);
    return dir;
}

fs::path DriveCFolder() {
    return MachineDirectory() / "drive_c";
}
fs::path HiveFile() {
    return MachineDirectory() / kHiveName;
}
fs::path DriveTableFile() {
    return MachineDirectory() / "drives";
}

} // namespace platform
