// Removal relative to a directory opened without following links, and the
// path look-up's memory of directories that were swapped for links since.
#include "platform/base/LastError.h"
#include "platform/files/DirectoryHandle.h"
#include "platform/files/WindowsPath.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::DirectoryHandle;
using Opened = DirectoryHandle::Opened;
using Removal = DirectoryHandle::Removal;

namespace {

win::FileStamp StampOf(const fs::path& host) {
    struct stat st {};
    EXPECT_EQ(::lstat(host.c_str(), &st), 0) << host;
    return {static_cast<std::uint64_t>(st.st_size),
            std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// A folder moved out of the drive and a link left in its place leads to the
// very same directory (device and inode), only now from outside the drive.
void SwapForALinkToItsMovedSelf(const fs::path& folder, const fs::path& outside) {
    fs::rename(folder, outside);
    fs::create_directory_symlink(outside, folder);
}

TEST(DirectoryHandleTest, AFolderSwappedForALinkIsNeverLookedUpThroughTheMemory) {
    TempMachine machine;
    WriteFile(machine.DriveC() / "V" / "sub" / "a.txt", 3);
    ASSERT_TRUE(platform::ResolvePath("C:\\V\\sub\\a.txt")); // remembered
    SwapForALinkToItsMovedSelf(machine.DriveC() / "V", machine.Root() / "outside");
    win::SetLastError(0);
    EXPECT_FALSE(platform::ResolvePath("C:\\V\\sub\\a.txt"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
}

// On every drive, Z: (the host's own root) included: a link on the way, or
// in the directory's place, is reported and nothing behind it is touched.
TEST(DirectoryHandleTest, NoLinkIsFollowedOnAnyDrive) {
    TempMachine machine;
    const fs::path z = machine.Root() / "zdir";
    auto onZ = [&](const fs::path& host) { return *platform::ToWindowsPath(host); };
    struct Case {
        std::string drive;
        fs::path folder;
        std::string windows;
    };
    for (const Case& c : {Case{"C:", machine.DriveC() / "Inst", "C:\\Inst"},
                          Case{"Z:", z / "Inst", onZ(z) + "\\Inst"}}) {
        WriteFile(c.folder / "bin" / "demo.exe", 10);
        const win::FileStamp stamp = StampOf(c.folder / "bin" / "demo.exe");
        DirectoryHandle handle;
        ASSERT_EQ(handle.Open(c.windows + "\\bin"), Opened::Yes) << c.drive;
        SwapForALinkToItsMovedSelf(c.folder / "bin",
                                   machine.Root() / ("moved" + c.drive.substr(0, 1)));

        DirectoryHandle again;
        EXPECT_EQ(again.Open(c.windows + "\\bin"), Opened::Link) << c.drive;
        EXPECT_EQ(handle.DeleteFileIfUnchanged("demo.exe", stamp), Removal::Deleted)
            << "the directory opened before the swap is the directory itself";
        DirectoryHandle parent;
        ASSERT_EQ(parent.Open(c.windows), Opened::Yes) << c.drive;
        EXPECT_EQ(parent.RemoveSubdirectory("bin"), Removal::Link) << c.drive;
        EXPECT_TRUE(fs::is_symlink(c.folder / "bin")) << c.drive;
    }
}

TEST(DirectoryHandleTest, ALinkInAFilesPlaceStaysWithWhatItPointsTo) {
    TempMachine machine;
    WriteFile(machine.Root() / "precious.txt", 10);
    const win::FileStamp stamp = StampOf(machine.Root() / "precious.txt");
    fs::create_directories(machine.DriveC() / "Inst");
    fs::create_symlink(machine.Root() / "precious.txt", machine.DriveC() / "Inst" / "demo.exe");
    DirectoryHandle handle;
    ASSERT_EQ(handle.Open("C:\\Inst"), Opened::Yes);
    EXPECT_EQ(handle.DeleteFileIfUnchanged("demo.exe", stamp), Removal::Link);
    EXPECT_TRUE(fs::exists(machine.Root() / "precious.txt"));
}

// A drive whose file system keeps times to 2 s (FAT) rounds what it is
// given: a file nobody touched still counts as unchanged there, and as
// changed where times are exact.
TEST(DirectoryHandleTest, TimesAreComparedToTheDrivesPrecision) {
    TempMachine machine;
    struct Case {
        std::optional<std::int64_t> granularity;
        std::int64_t offsetNs;
        Removal expected;
    };
    const Case cases[] = {
        {2'000'000'000, 1'999'999'999, Removal::Deleted},
        {2'000'000'000, -1'000'000'000, Removal::Deleted},
        {2'000'000'000, 2'000'000'000, Removal::Changed},
        {std::nullopt, 1, Removal::Changed},
        {std::nullopt, 0, Removal::Deleted},
    };
    for (const Case& c : cases) {
        WriteFile(machine.DriveC() / "Inst" / "a.txt", 4);
        win::FileStamp recorded = StampOf(machine.DriveC() / "Inst" / "a.txt");
        recorded.mtimeNs += c.offsetNs;
        platform::OverrideTimeGranularity('C', c.granularity);
        DirectoryHandle handle;
        ASSERT_EQ(handle.Open("c:\\inst"), Opened::Yes);
        EXPECT_EQ(handle.DeleteFileIfUnchanged("A.TXT", recorded), c.expected)
            << "granularity " << c.granularity.value_or(0) << ", offset " << c.offsetNs;
    }
    platform::OverrideTimeGranularity('C', std::nullopt);
}

TEST(DirectoryHandleTest, OnlyTheCopysOwnTemporaryFilesAreLeftoversToRemove) {
    TempMachine machine;
    const fs::path dir = machine.DriveC() / "Inst";
    for (const char* name :
         {".~copy-a1B2c3", ".~copy-short", ".~copy-toolong1", "keep.txt", ".hidden"})
        WriteFile(dir / name, 1);
    DirectoryHandle handle;
    ASSERT_EQ(handle.Open("C:\\Inst"), Opened::Yes);
    handle.RemoveCopyLeftovers();
    std::set<std::string> left;
    for (auto& e : fs::directory_iterator(dir))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left,
              (std::set<std::string>{".~copy-short", ".~copy-toolong1", "keep.txt", ".hidden"}));
}

} // namespace
