// Installing onto a FAT stick as people have them where the kernel has no
// FAT driver: mounted through FUSE (fusefat), which keeps no permissions,
// refuses every change of mode, rounds times to two seconds and finds a
// name in any letter case.
#include "engine/CopyInstallation.h"
#include "engine/Shortcuts.h"
#include "platform/base/LastError.h"
#include "platform/files/Directory.h"
#include "tests/support/FatStick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class FatStickTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!stick.Mounted())
            GTEST_SKIP() << stick.Error();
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
        return stick.Root() / relative;
    }

    TempMachine machine;
    FatStick stick{machine, 'E'};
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
    // Pressed long ago, at an odd second that FAT cannot keep.
    const auto pressed = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20) +
                         std::chrono::milliseconds(1500);
    for (auto& entry : fs::recursive_directory_iterator(cd))
        if (entry.is_regular_file())
            fs::last_write_time(entry.path(), pressed);
    for (auto& entry : fs::recursive_directory_iterator(cd))
        if (entry.is_regular_file())
            fs::permissions(entry.path(),
                            fs::perms::owner_write | fs::perms::group_write |
                                fs::perms::others_write,
                            fs::perm_options::remove);
    fs::create_directories(stick.Root() / "Velmora" / "Bin");
    fs::create_directories(stick.Root() / "Links");
    WriteFile(stick.Root() / "Links" / "TUNNEL.LNK", 1);

    CopyProgress progress;
    const platform::Result copied = CopyInstallation("D:", "e:\\VELMORA", progress, record);
    ASSERT_TRUE(copied) << "error " << copied.Error();
    platform::Directory links;
    const platform::Result opened = OpenShortcutFolder("E:\\links", record, links);
    ASSERT_TRUE(opened) << opened.Error();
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
    EXPECT_EQ(r.shortcuts[0].Stamp(), OnDisk(stick.Root() / "Links" / "TUNNEL.LNK"));
}

} // namespace
