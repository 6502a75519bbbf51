/*
 * Makes a FAT image, mounts it through FUSE and enters it in the test machine's drive table. The
 * constructor goes through its conditions in order and stops at the first that fails, leaving a
 * reason in m_error and m_mounted false. Only a confirmed mount reaches the drive table and is
 * unmounted by the destructor. The outside tools all run through RunQuietly.
 */
#include "tests/support/FatStick.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The f_type that statfs reports for a FUSE mount.
constexpr long kFuseSuperMagic = 0x65735546;

// Goes through sh because "command" is built into the shell. The name is put into the command line
// as it is, so it must be a plain word.
bool Installed(const std::string& program) {
    return RunQuietly({"sh", "-c", "command -v " + program});
}

} // namespace

bool RunQuietly(std::vector<std::string> args) {
    // The pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    // posix_spawnp returns an error number, 0 for success, and only then is there a child to wait
    // for. A program ended by a signal counts as failed.
    return spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

FatStick::FatStick(TempMachine& machine, char letter)
    : m_root(machine.Root() / (std::string("stick-") + letter)) {
    std::filesystem::create_directories(m_root);
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_error = "a FUSE mount needs root and /dev/fuse";
        return;
    }
    for (const char* tool : {"mkfs.vfat", "fusefat", "fusermount"}) {
        if (!Installed(tool)) {
            m_error = std::string(tool) + " is not installed (scripts/packages.txt lists it)";
            return;
        }
    }
    const std::filesystem::path image = machine.Root() / (std::string("stick-") + letter + ".img");
    // mkfs.vfat counts in blocks of 1024 bytes, so 16384 makes an image of 16 MiB.
    if (!RunQuietly({"mkfs.vfat", "-C", image.string(), "16384"}) ||
        !RunQuietly({"fusefat", "-o", "rw+", image.string(), m_root.string()})) {
        m_error = "the FAT image could not be made or mounted";
        return;
    }
    // fusefat returns once its mount is there.
    struct statfs info {};
    if (::statfs(m_root.c_str(), &info) != 0 || info.f_type != kFuseSuperMagic) {
        RunQuietly({"fusermount", "-u", m_root.string()});
        m_error = "fusefat returned before its mount was there";
        return;
    }
    m_mounted = true;
    machine.AddDriveTableLine(std::string(1, letter) + ": removable " + m_root.string());
}

FatStick::~FatStick() {
    if (m_mounted)
        RunQuietly({"fusermount", "-u", m_root.string()});
}
