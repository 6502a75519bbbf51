#include "platform/base/LastError.h"
#include "platform/files/WindowsPath.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A path looked up again after the disk changed finds what is there now:
// the new letter case, a link put in a folder's place (checked as any link
// is), a disc taken away.
TEST(PathsAfterChanges, EachLookUpSeesTheDiskAsItIsNow) {
    TempMachine machine;
    fs::path c = machine.DriveC();
    WriteFile(c / "Demo" / "Release" / "a.exe", 1);
    auto first = platform::ResolvePath("C:\\Demo\\Release\\a.exe");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->host, c / "Demo" / "Release" / "a.exe");

    // The same name in another letter case, after the first was removed.
    fs::remove_all(c / "Demo");
    WriteFile(c / "demo" / "RELEASE" / "a.exe", 1);
    auto again = platform::ResolvePath("C:\\Demo\\Release\\a.exe");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->host, c / "demo" / "RELEASE" / "a.exe");

    // A link put in the place of a remembered directory is checked as any link is.
    fs::path outside = machine.Root() / "outside";
    fs::create_directories(outside);
    ASSERT_TRUE(platform::ResolvePath("C:\\demo\\RELEASE\\a.exe"));
    fs::remove_all(c / "demo" / "RELEASE");
    fs::create_directory_symlink(outside, c / "demo" / "RELEASE");
    EXPECT_FALSE(platform::ResolvePath("C:\\demo\\RELEASE\\a.exe"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);

    // A missing drive folder is "not ready".
    fs::path disc = machine.MapDrive('E', "cdrom", "disc");
    WriteFile(disc / "bin" / "x.exe", 1);
    ASSERT_TRUE(platform::ResolvePath("E:\\bin\\x.exe"));
    fs::remove_all(disc);
    EXPECT_FALSE(platform::ResolvePath("E:\\bin\\x.exe"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_READY);
}

} // namespace
