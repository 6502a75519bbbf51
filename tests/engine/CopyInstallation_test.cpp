#include "engine/CopyInstallation.h"
#include "engine/FileSystemHelpers.h"
#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/WindowsPath.h"
#include "tests/support/SmallDrive.h"
#include "tests/support/TempMachine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;

namespace {

// The status lines a copy of `tree` must show, in the order the file system
// lists the entries: every directory as its copy begins, except the three
// names that are parts of a demo.
void ExpectedStatus(const fs::path& dir, const std::string& format, std::vector<std::string>& out) {
    for (auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name[0] == '.' || !entry.is_directory())
            continue;
        if (name != "res" && name != "Template" && name != "Direct3DAppWiz")
            out.push_back(FormatStatus(format, name));
        ExpectedStatus(entry.path(), format, out);
    }
}

class CopyInstallationTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine.AddDriveTableLine(std::string("D: cdrom ") + VELMORA_CD_DIR);
        progress.showStatus = [this](const std::string& s) { status.push_back(s); };
        progress.step = [this] { ++steps; };
    }
    TempMachine machine;
    fs::path cd = VELMORA_CD_DIR;
    CopyProgress progress;
    std::vector<std::string> status;
    int steps = 0;
    InstallJournal record; // in memory: what the copy reports
};

TEST_F(CopyInstallationTest, CopiesBinAndSrcAsTheCdListsThemAndKeepsOtherFiles) {
    // An earlier installation with a file of the user's own.
    WriteFile(machine.DriveC() / "Velmora" / "bin" / "notes.txt", 5, 'n');
    WriteFile(machine.DriveC() / "Velmora" / "bin" / "Terrain" / "terrain.exe", 3, 'o');

    const std::uint64_t lookUps = platform::PathLookUpCount();
    const platform::Result copied = CopyInstallation("D:", "C:\\Velmora", progress, record);
    ASSERT_TRUE(copied) << copied.Error();
    // One descent from the destination and one from the CD: nothing below
    // them is looked up by its path again.
    EXPECT_EQ(platform::PathLookUpCount() - lookUps, 2u);

    fs::path d = machine.DriveC() / "Velmora";
    auto installed = Layout(d / "bin");
    EXPECT_EQ(installed.erase("notes.txt"), 1u) << "a file the CD lacks stays";
    EXPECT_EQ(installed, Layout(cd / "bin"));
    EXPECT_EQ(Layout(d / "src"), Layout(cd / "src"));
    std::set<std::string> top;
    for (auto& e : fs::directory_iterator(d))
        top.insert(e.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"bin", "src"}));

    // Every copy is writable, with the archive attribute alone, whatever the CD's file carried.
    ASSERT_EQ(fs::status(cd / "src" / "Tunnel" / "tunnel.h").permissions() & fs::perms::owner_write,
              fs::perms::none);
    for (const char* file :
         {"C:\\Velmora\\src\\Tunnel\\tunnel.h", "C:\\Velmora\\bin\\Terrain\\terrain.exe"})
        EXPECT_EQ(win::GetFileAttributes(file), win::FILE_ATTRIBUTE_ARCHIVE) << file;

    // The status lines, in the order of the walk, bin wholly before src.
    std::vector<std::string> expected{kInstallingExecutables};
    ExpectedStatus(cd / "bin", kExecutableFormat, expected);
    ExpectedStatus(cd / "src", kSourceFormat, expected);
    EXPECT_THAT(status, ElementsAreArray(expected));
    EXPECT_THAT(status, ::testing::Contains("Installing RES source..."));
    EXPECT_THAT(status, ::testing::Not(::testing::Contains("Installing res source...")));

    // The bar's range is exactly the steps taken.
    EXPECT_EQ(steps, CountCopySteps("D:"));

    // The record names what was written, not what was there before.
    EXPECT_EQ(record.Record().directories.size(),
              static_cast<std::size_t>(CountCopySteps("D:")) - 2)
        << "src and every directory beneath the roots but Terrain, which existed";
    std::int64_t files = 0;
    CountFiles("D:\\bin", "", files);
    CountFiles("D:\\src", "", files);
    ASSERT_EQ(record.Record().files.size(), static_cast<std::size_t>(files));
    for (const auto& f : record.Record().files) {
        auto stamp = win::GetFileStamp(f.path);
        ASSERT_TRUE(stamp) << f.path;
        EXPECT_EQ(f.size, stamp->size);
        EXPECT_EQ(f.mtimeNs, stamp->mtimeNs);
    }
}

TEST_F(CopyInstallationTest, AMissingTreeOnTheCdIsEmpty) {
    fs::path other = machine.MapDrive('E', "cdrom", "empty-cd");
    WriteFile(other / "bin" / "only.exe", 4);
    ASSERT_TRUE(CopyInstallation("E:", "C:\\Velmora", progress, record));
    EXPECT_TRUE(fs::is_directory(machine.DriveC() / "Velmora" / "src"));
    EXPECT_EQ(status, std::vector<std::string>{kInstallingExecutables});
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(CountCopySteps("E:"), 2);
}

// Each failure stops the copy at once, with the system's reason left for the
// message box, and changes nothing beyond what was done before it.
TEST_F(CopyInstallationTest, FailuresStopTheCopyWithTheSystemsReason) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& cd, const fs::path& c)> arrange;
        const char* destination;
        DWORD error;
    } cases[] = {
        {"the destination's parent is missing", [](auto&, auto&) {}, "C:\\Velmora\\New",
         win::ERROR_PATH_NOT_FOUND},
        {"a read-only file of the same name in the destination",
         [](auto&, const fs::path& c) {
             WriteFile(c / "Velmora" / "bin" / "Demo" / "demo.exe", 1);
             fs::permissions(c / "Velmora" / "bin" / "Demo" / "demo.exe", fs::perms::owner_write,
                             fs::perm_options::remove);
         },
         "C:\\Velmora", win::ERROR_ACCESS_DENIED},
        {"a source that cannot be read",
         [](const fs::path& cd, auto&) {
             fs::create_symlink(cd / "bin" / "Demo" / "gone", cd / "bin" / "Demo" / "broken.dat");
         },
         "C:\\Velmora", win::ERROR_FILE_NOT_FOUND},
        {"a source folder that cannot be listed: a partial copy is no copy",
         [](const fs::path& cd, auto&) {
             fs::permissions(cd / "bin" / "Demo", fs::perms::owner_read, fs::perm_options::remove);
         },
         "C:\\Velmora", win::ERROR_ACCESS_DENIED},
        {"a folder name Windows refuses",
         [](const fs::path& cd, auto&) { fs::create_directories(cd / "bin" / "Demo" / "a:b"); },
         "C:\\Velmora", win::ERROR_INVALID_NAME},
        {"a file name Windows would cut short, so no path names it",
         [](const fs::path& cd, auto&) { WriteFile(cd / "bin" / "Demo" / "notes.", 1); },
         "C:\\Velmora", win::ERROR_INVALID_NAME},
        {"a path longer than Windows allows",
         [](const fs::path& cd, auto&) {
             fs::path deep = cd / "bin" / "Demo";
             for (int i = 0; i < 5; ++i)
                 deep /= std::string(50, char('a' + i));
             WriteFile(deep / "x.dat", 1);
         },
         "C:\\Velmora", win::ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempMachine local;
        fs::path source = local.MapDrive('E', "cdrom", "cd");
        WriteFile(source / "bin" / "Demo" / "demo.exe", 100);
        WriteFile(source / "src" / "Demo" / "demo.cpp", 100);
        c.arrange(source, local.DriveC());
        status.clear();
        InstallJournal localRecord;
        const platform::Result copied =
            CopyInstallation("E:", c.destination, progress, localRecord);
        EXPECT_FALSE(copied);
        EXPECT_EQ(copied.Error(), c.error) << win::FormatMessage(copied.Error());
        EXPECT_FALSE(fs::exists(local.DriveC() / "Velmora" / "src" / "Demo"))
            << "nothing after the failure";
        if (std::string(c.what).find("read-only") != std::string::npos) {
            EXPECT_EQ(fs::file_size(local.DriveC() / "Velmora" / "bin" / "Demo" / "demo.exe"), 1u);
        }
    }
}

// A disk that fills up mid-copy: the system's reason, and no file under its
// real name holds less than its source.
TEST_F(CopyInstallationTest, ADiskFullInTheMiddleLeavesNoShortFile) {
    fs::path source = machine.MapDrive('E', "cdrom", "cd");
    for (int i = 0; i < 6; ++i)
        WriteFile(source / "bin" / ("Demo" + std::to_string(i)) / "demo.exe", 300 * 1024,
                  char('a' + i));
    SmallDrive drive(machine, 'F', "1m");
    if (!drive.Mounted())
        GTEST_SKIP() << drive.Error();
    const fs::path small = drive.Root();

    const platform::Result copied = CopyInstallation("E:", "F:\\Velmora", progress, record);
    EXPECT_FALSE(copied);
    EXPECT_EQ(copied.Error(), win::ERROR_DISK_FULL);
    EXPECT_EQ(win::FormatMessage(copied.Error()), "There is not enough space on the disk.\r\n");
    int complete = 0;
    for (auto& e : fs::recursive_directory_iterator(small)) {
        if (e.is_regular_file()) {
            EXPECT_NE(e.path().filename().string()[0], '.')
                << "a temporary file was left: " << e.path();
            EXPECT_EQ(e.file_size(), 300u * 1024) << e.path();
            ++complete;
        }
    }
    EXPECT_GE(complete, 1);
    EXPECT_EQ(record.Record().files.size(), static_cast<std::size_t>(complete));
}

} // namespace

namespace {

// A copy killed part-way leaves its temporary files (hidden names, which no
// walk lists) in the folders it was writing; the next copy into those
// folders clears them, and nothing else there.
TEST_F(CopyInstallationTest, TheNextCopyIntoAFolderClearsAKilledCopysTemporaryFiles) {
    const fs::path cd = machine.MapDrive('E', "cdrom", "cd");
    WriteFile(cd / "bin" / "Demo" / "demo.exe", 10);
    const fs::path demo = machine.DriveC() / "Velmora" / "bin" / "Demo";
    WriteFile(demo / ".~copy-Xy12Ab", 5);
    WriteFile(demo / ".mine", 1);
    InstallJournal journal;
    ASSERT_TRUE(CopyInstallation("E:", "C:\\Velmora", {}, journal));
    EXPECT_FALSE(fs::exists(demo / ".~copy-Xy12Ab"));
    EXPECT_TRUE(fs::exists(demo / ".mine"));
    EXPECT_TRUE(fs::exists(demo / "demo.exe"));
}

} // namespace

namespace {

// The CD's names are found in the destination without regard to case, at
// any depth, as a path would find them: an existing folder or file is
// written through under its own name, and two CD names that differ only in
// case make one file, as they would on Windows.
TEST_F(CopyInstallationTest, AnExistingNameInAnotherCaseIsWrittenUnderItsOwnName) {
    const fs::path cd = machine.MapDrive('E', "cdrom", "cd");
    WriteFile(cd / "bin" / "DEMO" / "Release" / "README.txt", 3, 'n');
    WriteFile(cd / "bin" / "DEMO" / "Release" / "Same.txt", 1, 'a');
    WriteFile(cd / "bin" / "DEMO" / "Release" / "SAME.TXT", 1, 'b');
    const fs::path demo = machine.DriveC() / "Velmora" / "bin" / "demo";
    WriteFile(demo / "release" / "Readme.TXT", 5, 'o');
    WriteFile(demo / "mine.txt", 2, 'm');

    InstallJournal journal;
    const platform::Result copied = CopyInstallation("E:", "C:\\Velmora", {}, journal);
    ASSERT_TRUE(copied) << copied.Error();
    auto layout = Layout(machine.DriveC() / "Velmora" / "bin");
    // Whichever of the two the CD lists first gives the name, the later its contents.
    const std::string same = layout.count("demo/release/Same.txt") ? "Same.txt" : "SAME.TXT";
    const std::string contents = layout["demo/release/" + same];
    EXPECT_TRUE(contents == "a" || contents == "b") << contents;
    EXPECT_EQ(layout, (std::map<std::string, std::string>{{"demo", "<dir>"},
                                                          {"demo/mine.txt", "mm"},
                                                          {"demo/release", "<dir>"},
                                                          {"demo/release/Readme.TXT", "nnn"},
                                                          {"demo/release/" + same, contents}}));
    EXPECT_EQ(journal.Record().directories, std::vector<std::string>{"C:\\Velmora\\src"})
        << "the two folders were there already";
}

// A tree is copied as deep as Windows paths reach, counted in characters
// (UTF-16 units) as Windows counts them: accented names, two bytes a
// letter here, reach as far as plain ones, and the first entry over the
// limit fails the copy.
TEST_F(CopyInstallationTest, PathsOfAccentedNamesReachAsFarAsWindowsPathsDo) {
    // Below "C:\Velmora\bin\" (15 characters): five folders of 40 accented
    // letters and a file of `fileLetters`, so the file's path is 15 + 5 * 41
    // + `fileLetters` characters long, 1.9 times as many bytes.
    auto accented = [](int letters) {
        std::string name;
        for (int i = 0; i < letters; ++i)
            name += "\xC3\xA9";
        return name;
    };
    struct Row {
        int fileLetters;
        bool copied;
    } rows[] = {{39, true}, {40, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(15 + 5 * 41 + row.fileLetters) + " characters");
        TempMachine machine;
        const fs::path cd = machine.MapDrive('E', "cdrom", "cd");
        fs::path relative = "bin";
        for (int folder = 0; folder < 5; ++folder)
            relative /= accented(39) + char('a' + folder);
        relative /= accented(row.fileLetters);
        WriteFile(cd / relative, 3, 'f');

        InstallJournal journal;
        const platform::Result copied = CopyInstallation("E:", "C:\\Velmora", {}, journal);
        EXPECT_EQ(static_cast<bool>(copied), row.copied);
        const fs::path copy = machine.DriveC() / "Velmora" / relative;
        if (row.copied) {
            EXPECT_EQ(ReadFile(copy), "fff");
            EXPECT_EQ(journal.Record().files.size(), 1u);
        } else {
            EXPECT_EQ(copied.Error(), win::ERROR_FILENAME_EXCED_RANGE);
            EXPECT_FALSE(fs::exists(copy));
            EXPECT_TRUE(fs::is_directory(copy.parent_path())) << "the folders are within reach";
        }
    }
}

// On the CD a link is followed only as a path would follow it: within its
// drive's folder, and never out of it. Below the destination no link is
// followed at all, wherever it leads: what is written is where the record
// says.
TEST_F(CopyInstallationTest, ALinkLeadsNowhereAPathCouldNotGo) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& cd, const fs::path& c, const fs::path& outside)> arrange;
        DWORD error;           // ERROR_SUCCESS: the copy goes through the link
        const char* arrivesAt; // beneath C:, when it succeeds
    } cases[] = {
        {"a destination folder linked out of the drive",
         [](auto&, const fs::path& c, const fs::path& outside) {
             fs::create_directories(c / "Velmora" / "bin");
             fs::create_directory_symlink(outside, c / "Velmora" / "bin" / "Demo");
         },
         win::ERROR_ACCESS_DENIED, nullptr},
        {"a destination file linked out of the drive",
         [](auto&, const fs::path& c, const fs::path& outside) {
             fs::create_directories(c / "Velmora" / "bin" / "Demo");
             fs::create_symlink(outside / "theirs.dat",
                                c / "Velmora" / "bin" / "Demo" / "demo.exe");
         },
         win::ERROR_ACCESS_DENIED, nullptr},
        {"a CD file linked out of its drive",
         [](const fs::path& cd, auto&, const fs::path& outside) {
             fs::create_symlink(outside / "theirs.dat", cd / "bin" / "Demo" / "leak.dat");
         },
         win::ERROR_ACCESS_DENIED, nullptr},
        {"a destination folder linked within the drive",
         [](auto&, const fs::path& c, auto&) {
             fs::create_directories(c / "Velmora" / "bin");
             fs::create_directories(c / "Elsewhere");
             fs::create_directory_symlink(c / "Elsewhere", c / "Velmora" / "bin" / "Demo");
         },
         win::ERROR_ACCESS_DENIED, nullptr},
        {"a CD folder linked within its drive",
         [](const fs::path& cd, auto&, auto&) {
             WriteFile(cd / "extra" / "more.dat", 4);
             fs::create_directory_symlink(cd / "extra", cd / "bin" / "Demo" / "More");
         },
         win::ERROR_SUCCESS, "Velmora/bin/Demo/More/more.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempMachine machine;
        const fs::path cd = machine.MapDrive('E', "cdrom", "cd");
        WriteFile(cd / "bin" / "Demo" / "demo.exe", 10, 'n');
        const fs::path outside = machine.Root() / "outside";
        WriteFile(outside / "theirs.dat", 6, 't');
        c.arrange(cd, machine.DriveC(), outside);
        InstallJournal journal;
        win::SetLastError(0);
        const platform::Result copied = CopyInstallation("E:", "C:\\Velmora", {}, journal);
        EXPECT_EQ(static_cast<bool>(copied), c.error == win::ERROR_SUCCESS);
        if (!copied) {
            EXPECT_EQ(copied.Error(), c.error) << win::FormatMessage(copied.Error());
        }
        if (c.arrivesAt) {
            EXPECT_TRUE(fs::is_regular_file(machine.DriveC() / c.arrivesAt));
        }
        EXPECT_EQ(Layout(outside), (std::map<std::string, std::string>{{"theirs.dat", "tttttt"}}))
            << "nothing outside the drives is read into the copy or written";
        EXPECT_FALSE(fs::exists(machine.DriveC() / "Velmora" / "bin" / "Demo" / "leak.dat"));
    }
}

} // namespace

namespace {

// A folder recorded before it is made, whose making then fails (here a
// read-only disk), is taken out of the record again: the record never
// names as made a folder the installation did not make.
TEST_F(CopyInstallationTest, AFolderWhoseMakingFailedIsTakenBack) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    const fs::path disk = machine.MapDrive('F', "fixed", "read-only");
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", MS_RDONLY, "size=64k"), 0)
        << std::strerror(errno);
    struct Unmount {
        fs::path dir;
        ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
    } unmount{disk};
    InstallJournal journal;
    const platform::Result copied = CopyInstallation("D:", "F:\\Velmora", {}, journal);
    EXPECT_FALSE(copied);
    EXPECT_EQ(copied.Error(), win::ERROR_WRITE_PROTECT) << win::FormatMessage(copied.Error());
    EXPECT_TRUE(journal.Record().directories.empty());
}

} // namespace
