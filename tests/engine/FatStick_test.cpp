// Installing onto a FAT stick as people have them where the kernel has no
// FAT driver: mounted through FUSE (fusefat), which keeps no permissions,
// refuses every change of mode, rounds times to two seconds and finds a
// name in any letter case.
#include "engine/CopyInstallation.h"
#include "engine/Shortcuts.h"
#include "platform/base/LastError.h"
#include "platform/files/Directory.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr long kFuseSuperMagic = 0x65735546;

// Runs a program by name with its arguments, its output left out; true when
// it ends with 0.
bool RunTool(std::vector<std::string> args) {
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
    return spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool Found(const char* program) {
    return RunTool({"sh", "-c", std::string("command -v ") + program});
}

// A FAT image of its own, mounted through fusefat as drive E:. Skips the
// test where that cannot be done (no root, no /dev/fuse, no tools).
class FatStickTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "a FUSE mount needs root and /dev/fuse";
        for (const char* tool : {"mkfs.vfat", "fusefat", "fusermount"})
            if (!Found(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/packages.txt lists it)";
        const fs::path image = machine.Root() / "stick.img";
        stick = machine.Root() / "stick";
        fs::create_directories(stick);
        ASSERT_TRUE(RunTool({"mkfs.vfat", "-C", image.string(), "16384"}));
        ASSERT_TRUE(RunTool({"fusefat", "-o", "rw+", image.string(), stick.string()}));
        struct statfs info {};
        ASSERT_EQ(::statfs(stick.c_str(), &info), 0);
        ASSERT_EQ(info.f_type, kFuseSuperMagic) << "fusefat returned before its mount was there";
        mounted = true;
        machine.AddDriveTableLine("E: removable " + stick.string());
    }
    void TearDown() override {
        if (mounted)
            RunTool({"fusermount", "-u", stick.string()});
    }
    // The stamp a recorded file has now, as the removal will look at it.
    static win::FileStamp OnDisk(const fs::path& file) {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
        return win::FileStamp::Of(st);
    }
    fs::path HostOf(const std::string& windowsPath) {
        std::string relative = windowsPath.substr(3);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return stick / relative;
    }

    TempMachine machine;
    fs::path stick;
    bool mounted = false;
    InstallJournal record;
};

// The copy goes on where the stick refuses the copies' modes, the record
// keeps each file's time as the stick holds it (so Uninstall finds it
// unchanged), and every name is as the stick spells it, whatever was typed.
TEST_F(FatStickTest, TheCopyAndTheLinksGoOnAndTheRecordNamesWhatTheStickHolds) {
    // A disc whose files are read-only, as pressed discs' are.
    const fs::path cd = machine.MapDrive('D', "cdrom", "cd");
    WriteFile(cd / "bin" / "Tunnel" / "Tunnel.Exe", 3000, 't');
    WriteFile(cd / "bin" / "Tunnel" / "tunnel.txt", 10, 'x');
    WriteFile(cd / "src" / "Tunnel" / "tunnel.cpp", 20, 'c');
    for (auto& entry : fs::recursive_directory_iterator(cd))
        if (entry.is_regular_file())
            fs::permissions(entry.path(),
                            fs::perms::owner_write | fs::perms::group_write |
                                fs::perms::others_write,
                            fs::perm_options::remove);
    fs::create_directories(stick / "Velmora" / "Bin");
    fs::create_directories(stick / "Links");
    WriteFile(stick / "Links" / "TUNNEL.LNK", 1);

    CopyProgress progress;
    ASSERT_TRUE(CopyInstallation("D:", "e:\\VELMORA", progress, record))
        << "error " << win::GetLastError();
    platform::Directory links;
    ASSERT_TRUE(OpenShortcutFolder("E:\\links", record, links)) << win::GetLastError();
    ASSERT_TRUE(CreateShortcuts("E:\\VELMORA\\BIN", links, {}, record));

    const InstallRecord& r = record.Record();
    EXPECT_EQ(r.installDirs, std::vector<std::string>{"E:\\Velmora"});
    EXPECT_EQ(r.shortcutFolders, (std::vector<InstallRecord::Folder>{{"E:\\Links", false}}));
    // Each recorded file by the disc's file it copies.
    const std::map<std::string, fs::path> expected = {
        {"E:\\Velmora\\Bin\\Tunnel\\Tunnel.Exe", cd / "bin" / "Tunnel" / "Tunnel.Exe"},
        {"E:\\Velmora\\Bin\\Tunnel\\tunnel.txt", cd / "bin" / "Tunnel" / "tunnel.txt"},
        {"E:\\Velmora\\src\\Tunnel\\tunnel.cpp", cd / "src" / "Tunnel" / "tunnel.cpp"},
    };
    ASSERT_EQ(r.files.size(), expected.size());
    for (const auto& f : r.files) {
        SCOPED_TRACE(f.path);
        ASSERT_TRUE(expected.count(f.path));
        EXPECT_EQ(f.Stamp(), OnDisk(HostOf(f.path))) << "as the stick keeps it";
        EXPECT_EQ(ReadFile(HostOf(f.path)), ReadFile(expected.at(f.path)));
    }
    ASSERT_EQ(r.shortcuts.size(), 1u);
    EXPECT_EQ(r.shortcuts[0].path, "E:\\Links\\TUNNEL.LNK");
    EXPECT_EQ(r.shortcuts[0].Stamp(), OnDisk(stick / "Links" / "TUNNEL.LNK"));
}

} // namespace
