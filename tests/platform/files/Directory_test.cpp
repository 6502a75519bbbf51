// The opened directory all file work goes through: removal relative to a
// directory opened without following links, mounts never crossed below an
// installation, what a listing says an entry is, and files that take their
// names only when complete.
#include "platform/base/LastError.h"
#include "platform/files/Directory.h"
#include "platform/files/FileSystem.h"
#include "platform/files/WindowsPath.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::Directory;
using Opened = Directory::Opened;
using Removal = Directory::Removal;
using Below = Directory::Below;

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

TEST(DirectoryTest, AFolderSwappedForALinkIsRefusedByTheNextLookUp) {
    TempMachine machine;
    WriteFile(machine.DriveC() / "V" / "sub" / "a.txt", 3);
    ASSERT_TRUE(platform::ResolvePath("C:\\V\\sub\\a.txt"));
    SwapForALinkToItsMovedSelf(machine.DriveC() / "V", machine.Root() / "outside");
    win::SetLastError(0);
    EXPECT_FALSE(platform::ResolvePath("C:\\V\\sub\\a.txt"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
}

// On every drive, Z: (the host's own root) included: a link on the way, or
// in the directory's place, is reported and nothing behind it is touched.
TEST(DirectoryTest, NoLinkIsFollowedOnAnyDrive) {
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
        Directory handle;
        ASSERT_EQ(handle.Open(c.windows + "\\bin", Below::Confine), Opened::Yes) << c.drive;
        SwapForALinkToItsMovedSelf(c.folder / "bin",
                                   machine.Root() / ("moved" + c.drive.substr(0, 1)));

        Directory again;
        EXPECT_EQ(again.Open(c.windows + "\\bin", Below::Confine), Opened::Link) << c.drive;
        EXPECT_EQ(handle.DeleteFileIfUnchanged("demo.exe", stamp), Removal::Deleted)
            << "the directory opened before the swap is the directory itself";
        Directory parent;
        ASSERT_EQ(parent.Open(c.windows, Below::Confine), Opened::Yes) << c.drive;
        EXPECT_EQ(parent.RemoveSubdirectory("bin"), Removal::Link) << c.drive;
        EXPECT_TRUE(fs::is_symlink(c.folder / "bin")) << c.drive;
    }
}

TEST(DirectoryTest, ALinkInAFilesPlaceStaysWithWhatItPointsTo) {
    TempMachine machine;
    WriteFile(machine.Root() / "precious.txt", 10);
    const win::FileStamp stamp = StampOf(machine.Root() / "precious.txt");
    fs::create_directories(machine.DriveC() / "Inst");
    fs::create_symlink(machine.Root() / "precious.txt", machine.DriveC() / "Inst" / "demo.exe");
    Directory handle;
    ASSERT_EQ(handle.Open("C:\\Inst", Below::Confine), Opened::Yes);
    EXPECT_EQ(handle.DeleteFileIfUnchanged("demo.exe", stamp), Removal::Link);
    EXPECT_TRUE(fs::exists(machine.Root() / "precious.txt"));
}

// A drive whose file system keeps times to 2 s (FAT) rounds what it is
// given: a file nobody touched still counts as unchanged there, and as
// changed where times are exact.
TEST(DirectoryTest, TimesAreComparedToTheDrivesPrecision) {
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
        Directory handle;
        ASSERT_EQ(handle.Open("c:\\inst", Below::Confine), Opened::Yes);
        EXPECT_EQ(handle.DeleteFileIfUnchanged("A.TXT", recorded), c.expected)
            << "granularity " << c.granularity.value_or(0) << ", offset " << c.offsetNs;
    }
}

TEST(DirectoryTest, OnlyTheCopysOwnTemporaryFilesAreLeftoversToRemove) {
    TempMachine machine;
    const fs::path dir = machine.DriveC() / "Inst";
    for (const char* name :
         {".~copy-a1B2c3", ".~copy-short", ".~copy-toolong1", "keep.txt", ".hidden"})
        WriteFile(dir / name, 1);
    Directory handle;
    ASSERT_EQ(handle.Open("C:\\Inst", Below::Confine), Opened::Yes);
    handle.RemoveCopyLeftovers();
    std::set<std::string> left;
    for (auto& e : fs::directory_iterator(dir))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left,
              (std::set<std::string>{".~copy-short", ".~copy-toolong1", "keep.txt", ".hidden"}));
}

// A file goes only while it is exactly as written: whatever else is in its
// place stays, a read-only one fails as DeleteFile does.
TEST(DirectoryTest, DeleteFileIfUnchangedDeletesOnlyWhatIsAsItWas) {
    TempMachine machine;
    const fs::path c = machine.DriveC();
    WriteFile(c / "kept" / "target.txt", 7);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change; // after the stamp was taken
        Removal expected;
        DWORD error;
        bool remains;
    } cases[] = {
        {"untouched", [](const fs::path&) {}, Removal::Deleted, win::ERROR_SUCCESS, false},
        {"other size", [](const fs::path& f) { WriteFile(f, 8); }, Removal::Changed,
         win::ERROR_SUCCESS, true},
        {"same size, later time",
         [](const fs::path& f) {
             WriteFile(f, 4, 'e');
             fs::last_write_time(f, fs::last_write_time(f) + std::chrono::seconds(5));
         },
         Removal::Changed, win::ERROR_SUCCESS, true},
        {"read-only",
         [](const fs::path&) { win::SetFileAttributes("C:\\f.txt", win::FILE_ATTRIBUTE_READONLY); },
         Removal::Failed, win::ERROR_ACCESS_DENIED, true},
        {"gone", [](const fs::path& f) { fs::remove(f); }, Removal::Missing,
         win::ERROR_FILE_NOT_FOUND, false},
        {"a link in its place",
         [&](const fs::path& f) {
             fs::remove(f);
             fs::create_symlink(c / "kept" / "target.txt", f);
         },
         Removal::Link, win::ERROR_SUCCESS, true},
        {"a directory in its place",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         Removal::Changed, win::ERROR_SUCCESS, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        const fs::path f = c / "f.txt";
        fs::remove_all(f);
        WriteFile(f, 4);
        auto stamp = win::GetFileStamp("C:\\f.txt");
        ASSERT_TRUE(stamp);
        t.change(f);
        Directory root;
        ASSERT_EQ(root.Open("C:", Below::Confine), Opened::Yes);
        const auto removal = root.DeleteFileIfUnchanged("F.TXT", *stamp);
        EXPECT_EQ(removal.kind, t.expected);
        EXPECT_EQ(removal.error, t.error);
        EXPECT_EQ(fs::exists(fs::symlink_status(f)), t.remains);
        if (fs::exists(f))
            win::SetFileAttributes("C:\\f.txt", win::FILE_ATTRIBUTE_NORMAL);
    }
    EXPECT_EQ(ReadFile(c / "kept" / "target.txt"), std::string(7, 'x'));
}

// Either way a new file is written (an unnamed file linked in, or a
// temporary name renamed), its real name holds the old file or nothing
// until it is complete, when the stamp handed over is already the file's
// own; afterwards nothing but the file is left. A hook that says no keeps
// the name from it altogether.
TEST(DirectoryTest, AFileTakesItsNameOnlyWhenCompleteAndOnlyIfTheHookAgrees) {
    TempMachine machine;
    const fs::path c = machine.DriveC();
    WriteFile(c / "from" / "data.bin", 70000, 'd');
    struct timespec times[2] = {{883612800, 0}, {883612800, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (c / "from" / "data.bin").c_str(), times, 0), 0);
    for (bool copy : {true, false})
        for (bool unnamed : {true, false})
            for (bool replacing : {false, true})
                for (bool agree : {true, false}) {
                    SCOPED_TRACE(std::string(copy ? "copy" : "write") +
                                 (unnamed ? ", unnamed" : ", temporary name") +
                                 (replacing ? ", replacing" : ", new") +
                                 (agree ? "" : ", refused"));
                    platform::UseUnnamedFiles(unnamed);
                    fs::remove_all(c / "to");
                    if (replacing)
                        WriteFile(c / "to" / "Data.BIN", 3, 'o');
                    else
                        fs::create_directories(c / "to");
                    Directory from, to;
                    ASSERT_EQ(from.Open("C:\\from", Below::Follow), Opened::Yes);
                    ASSERT_EQ(to.Open("C:\\to", Below::Confine), Opened::Yes);
                    std::optional<win::FileStamp> handedOver;
                    std::string seenThen;
                    auto hook = [&](const win::FileStamp& stamp) {
                        handedOver = stamp;
                        seenThen = fs::exists(c / "to" / "Data.BIN")
                                       ? ReadFile(c / "to" / "Data.BIN")
                                       : "(none)";
                        return agree ? platform::Result()
                                     : platform::Result::Failure(win::ERROR_DISK_FULL);
                    };
                    const platform::Result done =
                        copy ? to.WriteCopyIn(from, {"data.bin", platform::EntryKind::File},
                                              to.PrepareCopyIn("DATA.bin"),
                                              win::FILE_ATTRIBUTE_ARCHIVE, hook)
                             : to.WriteFile("DATA.bin", std::string(70000, 'd'), hook);
                    EXPECT_EQ(static_cast<bool>(done), agree);
                    EXPECT_EQ(seenThen, replacing ? "ooo" : "(none)");
                    std::set<std::string> names;
                    for (auto& e : fs::directory_iterator(c / "to"))
                        names.insert(e.path().filename().string());
                    const std::string name = replacing ? "Data.BIN" : "DATA.bin";
                    ASSERT_TRUE(handedOver);
                    if (!agree) {
                        EXPECT_EQ(done.Error(), win::ERROR_DISK_FULL);
                        EXPECT_EQ(names, replacing ? std::set<std::string>{name}
                                                   : std::set<std::string>{});
                        continue;
                    }
                    EXPECT_EQ(names, std::set<std::string>{name});
                    EXPECT_EQ(ReadFile(c / "to" / name), std::string(70000, 'd'));
                    EXPECT_EQ(handedOver, win::GetFileStamp("C:\\to\\" + name));
                    if (copy) {
                        EXPECT_EQ(handedOver->mtimeNs, 883612800123456789);
                    }
                }
}

// What a listing says each entry is, the same for every walk: a link is a
// link where none is followed, and where links are followed it counts as
// what it leads to only while it stays on its drive. A pipe or a socket is
// neither a file nor a directory, and opening it as a file is refused at
// once, never waiting for a writer.
TEST(DirectoryTest, ListingSaysWhatEachEntryIsAndNothingBlocks) {
    TempMachine machine;
    const fs::path c = machine.DriveC();
    const fs::path dir = c / "cd";
    WriteFile(dir / "file.txt", 5);
    fs::create_directories(dir / "sub");
    WriteFile(machine.Root() / "outside.bin", 1 << 20);
    fs::create_symlink(dir / "file.txt", dir / "inside-link");
    fs::create_symlink(dir / "sub", dir / "dir-link");
    fs::create_symlink(machine.Root() / "outside.bin", dir / "outside-link");
    fs::create_symlink(dir / "nowhere", dir / "broken-link");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sockPath = (dir / "socket").string();
    ASSERT_LT(sockPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, sockPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    using K = platform::EntryKind;
    struct Row {
        K follow, confine;
        DWORD openError; // when opened as a file where links are followed
        std::uint64_t size;
    };
    const std::map<std::string, Row> expected = {
        {"file.txt", {K::File, K::File, win::ERROR_SUCCESS, 5}},
        {"sub", {K::Directory, K::Directory, win::ERROR_ACCESS_DENIED, 0}},
        {"inside-link", {K::File, K::Link, win::ERROR_SUCCESS, 5}},
        {"dir-link", {K::Directory, K::Link, win::ERROR_ACCESS_DENIED, 0}},
        {"outside-link", {K::Link, K::Link, win::ERROR_ACCESS_DENIED, 0}},
        {"broken-link", {K::Link, K::Link, win::ERROR_FILE_NOT_FOUND, 0}},
        {"pipe", {K::Other, K::Other, win::ERROR_NOT_SUPPORTED, 0}},
        {"socket", {K::Other, K::Other, win::ERROR_NOT_SUPPORTED, 0}},
    };
    for (Below below : {Below::Follow, Below::Confine}) {
        Directory d;
        ASSERT_EQ(d.Open("C:\\cd", below), Opened::Yes);
        std::vector<platform::DirectoryEntry> entries;
        ASSERT_TRUE(d.List(entries));
        std::map<std::string, K> kinds;
        for (const auto& e : entries)
            kinds[e.name] = e.kind;
        ASSERT_EQ(kinds.size(), expected.size());
        for (const auto& [name, row] : expected) {
            SCOPED_TRACE(name + (below == Below::Follow ? " (links followed)" : " (confined)"));
            EXPECT_EQ(kinds[name], below == Below::Follow ? row.follow : row.confine);
            if (below != Below::Follow)
                continue;
            const auto entry =
                std::find_if(entries.begin(), entries.end(),
                             [&name = name](const auto& e) { return e.name == name; });
            EXPECT_EQ(d.FileSize(*entry), row.size);
            struct stat st {};
            int fd = -1;
            const platform::Result opened = d.OpenFile(*entry, st, fd);
            EXPECT_EQ(fd >= 0, row.openError == win::ERROR_SUCCESS);
            EXPECT_EQ(opened.Error(), row.openError);
            if (fd >= 0)
                ::close(fd);
        }
    }
    ::close(sock);
}

// Below a directory opened for an installation no mount point is crossed
// and no link followed: a bind mount planted inside reads as a mount, and
// is neither entered nor removed. Above it, a mount is crossed as any
// folder is, so an installation made on a mounted disk is reached.
TEST(DirectoryTest, NoMountBelowAConfinedDirectoryIsCrossed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    TempMachine machine;
    const fs::path inst = machine.DriveC() / "Inst";
    WriteFile(inst / "planted" / "x.txt", 3);
    WriteFile(machine.Root() / "theirs" / "precious.txt", 3);
    ASSERT_EQ(::mount((machine.Root() / "theirs").c_str(), (inst / "planted").c_str(), nullptr,
                      MS_BIND, nullptr),
              0)
        << std::strerror(errno);
    {
        Directory installation;
        ASSERT_EQ(installation.Open("C:\\Inst", Below::Confine), Opened::Yes);
        Directory child;
        EXPECT_EQ(installation.OpenSubdirectory("planted", child), Opened::Mount);
        EXPECT_EQ(installation.RemoveSubdirectory("planted"), Removal::Mount);
        bool made = true;
        EXPECT_EQ(installation.OpenOrMakeSubdirectory("PLANTED", {}, child, made).Error(),
                  win::ERROR_ACCESS_DENIED);

        // The mounted folder itself, opened by its path, is an installation's
        // folder like any other.
        Directory onTheMount;
        EXPECT_EQ(onTheMount.Open("C:\\Inst\\planted", Below::Confine), Opened::Yes);
        EXPECT_EQ(onTheMount.DeleteFileIfUnchanged("precious.txt", {3, 0}), Removal::Changed);
    }
    // Nothing is held open once the objects are gone: the mount can go.
    ASSERT_EQ(::umount2((inst / "planted").c_str(), 0), 0) << std::strerror(errno);
    EXPECT_TRUE(fs::exists(machine.Root() / "theirs" / "precious.txt"));
}

// The path a directory reports is the one the file system holds: its
// names in their own letter case, trailing dots and blanks gone, never a
// trailing backslash; a directory made gets the name as Windows makes it.
TEST(DirectoryTest, APathIsAsTheFileSystemMadeIt) {
    TempMachine machine;
    fs::create_directories(machine.DriveC() / "Games" / "Old");
    struct Case {
        const char* typed;
        const char* path;
        bool made;
    } cases[] = {
        {"c:\\GAMES\\old", "C:\\Games\\Old", false},
        {"C:\\games\\Velmora ", "C:\\Games\\Velmora", true},
        {"C:\\games\\Velmora.", "C:\\Games\\Velmora", false},
        {"C:\\GAMES\\VELMORA\\", "C:\\Games\\Velmora", false},
        {"C:\\Games\\Velmora\\.", "C:\\Games\\Velmora", false},
        {"C:", "C:\\", false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.typed);
        Directory d;
        std::string announced;
        bool made = false;
        ASSERT_TRUE(d.OpenOrMake(
            t.typed, Below::Confine,
            [&](const std::string& path) {
                announced = path;
                return platform::Result();
            },
            made));
        EXPECT_EQ(d.Path(), t.path);
        EXPECT_EQ(made, t.made);
        EXPECT_EQ(announced, t.made ? t.path : "");
    }
    Directory d;
    bool made = false;
    EXPECT_EQ(d.OpenOrMake("C:\\Projects\\Velmora", Below::Confine, {}, made).Error(),
              win::ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(fs::exists(machine.DriveC() / "Projects"));
}

} // namespace
