/*
 * Runs the Win32-style file calls against real files in a temporary machine. A test prepares its
 * files through host paths, acts through Windows paths such as C:\locked.txt, then checks the
 * call's result and error code and often the host's own view of the disk. The error is read
 * straight after the failing call, since a later call may replace it. Drives other than C: come
 * from MapDrive or from a line added to the drive table.
 */
#include "platform/base/LastError.h"
#include "platform/files/Directory.h"
#include "platform/files/FileCopy.h"
#include "platform/files/FileSystem.h"
#include "tests/support/TempMachine.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using namespace win;

namespace {

// Holds the temporary machine for one test. gtest builds a new fixture object for each TEST_F, so
// the machine is not shared between tests.
class FileSystemTest : public ::testing::Test {
protected:
    TempMachine machine;
    fs::path C() const { return machine.DriveC(); }
};

TEST_F(FileSystemTest, ReadOnlyFilesCannotBeReplacedOrDeletedEvenByRoot) {
    WriteFile(C() / "src.txt", 10, 'n');
    WriteFile(C() / "locked.txt", 3, 'o');
    // Host permission bits do not stop root from writing to a file, so the refusals below have to
    // come from the calls looking at the attribute themselves.
    ASSERT_TRUE(SetFileAttributes("C:\\locked.txt", FILE_ATTRIBUTE_READONLY));

    EXPECT_FALSE(CopyFile("C:\\src.txt", "C:\\locked.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The old three bytes must still be there: a copy that emptied the file before refusing would
    // pass the two checks above.
    EXPECT_EQ(ReadFile(C() / "locked.txt"), "ooo");

    EXPECT_FALSE(DeleteFile("C:\\locked.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(C() / "locked.txt"));

    // With the attribute cleared, the same copy and delete go through, which shows that it alone
    // stood in their way.
    ASSERT_TRUE(SetFileAttributes("C:\\locked.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(CopyFile("C:\\src.txt", "C:\\locked.txt", FALSE));
    EXPECT_EQ(ReadFile(C() / "locked.txt"), std::string(10, 'n'));
    // The delete uses another letter case than the host file and must still reach it.
    EXPECT_TRUE(DeleteFile("C:\\LOCKED.TXT"));
    EXPECT_FALSE(fs::exists(C() / "locked.txt"));
}

TEST_F(FileSystemTest, CopyKeepsContentsTimeAndAttributesAndLeavesNoTemporaryFile) {
    WriteFile(C() / "from" / "data.bin", 200000, 'd');
    // Access time and modification time, in seconds and nanoseconds since the epoch. The time is
    // long past, so a copy stamped with the moment it was made cannot match it.
    struct timespec times[2] = {{883612800, 0}, {883612800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (C() / "from" / "data.bin").c_str(), times, 0), 0);
    // The read-only attribute has to arrive on the copy without hindering the writing of its
    // contents or its time.
    ASSERT_TRUE(
        SetFileAttributes("C:\\from\\data.bin", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    fs::create_directories(C() / "to");

    ASSERT_TRUE(CopyFile("C:\\from\\DATA.BIN", "C:\\to\\data.bin", FALSE)) << GetLastError();
    EXPECT_EQ(ReadFile(C() / "to" / "data.bin"), std::string(200000, 'd'));
    EXPECT_EQ(fs::last_write_time(C() / "to" / "data.bin"),
              fs::last_write_time(C() / "from" / "data.bin"));
    EXPECT_EQ(GetFileAttributes("C:\\to\\data.bin"),
              FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    // The folder is listed through the host and compared as a whole set, so a helper file left
    // beside the copy shows up as an extra name.
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(C() / "to"))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"data.bin"});

    // Copying onto itself must not truncate the file.
    ASSERT_TRUE(SetFileAttributes("C:\\from\\data.bin", FILE_ATTRIBUTE_NORMAL));
    // FALSE allows replacing and the read-only attribute has just been cleared, so neither can be
    // the reason for this refusal; it has to come from source and destination being one file.
    EXPECT_FALSE(CopyFile("C:\\from\\data.bin", "C:\\from\\data.bin", FALSE));
    EXPECT_EQ(fs::file_size(C() / "from" / "data.bin"), 200000u);
}

TEST_F(FileSystemTest, FailuresCarryTheErrorWindowsGives) {
    WriteFile(C() / "dir" / "file.txt", 1);
    struct {
        const char* what;
        // Wrapped in a function so that the call runs inside the loop, after the last error has
        // been cleared.
        std::function<BOOL()> call;
        DWORD error;
    } cases[] = {
        {"copy missing source", [] { return CopyFile("C:\\nope.txt", "C:\\x.txt", FALSE); },
         ERROR_FILE_NOT_FOUND},
        {"copy into missing folder",
         [] { return CopyFile("C:\\dir\\file.txt", "C:\\nope\\x.txt", FALSE); },
         ERROR_PATH_NOT_FOUND},
        {"copy refused when it exists",
         [] { return CopyFile("C:\\dir\\file.txt", "C:\\dir\\FILE.txt", TRUE); },
         ERROR_FILE_EXISTS},
        {"copy a directory", [] { return CopyFile("C:\\dir", "C:\\x", FALSE); },
         ERROR_ACCESS_DENIED},
        {"delete an invalid name", [] { return DeleteFile("C:\\a*b"); }, ERROR_INVALID_NAME},
        {"delete a directory", [] { return DeleteFile("C:\\dir"); }, ERROR_ACCESS_DENIED},
        {"delete missing", [] { return DeleteFile("C:\\dir\\nope"); }, ERROR_FILE_NOT_FOUND},
        {"delete in missing folder", [] { return DeleteFile("C:\\nope\\nope"); },
         ERROR_PATH_NOT_FOUND},
        {"unknown drive", [] { return DeleteFile("Q:\\x"); }, ERROR_PATH_NOT_FOUND},
        {"attributes of missing",
         [] { return BOOL(GetFileAttributes("C:\\nope") != INVALID_FILE_ATTRIBUTES); },
         ERROR_FILE_NOT_FOUND},
    };
    for (auto& c : cases) {
        // Neighbouring rows may expect the same code, as the missing folder and the unknown drive
        // do. Without the reset, a call that fails without setting an error would pass on the code
        // left by the row before.
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // This file was the source of one copy, the destination of a refused one and lay in a folder
    // that was to be deleted; it must outlive them all.
    EXPECT_TRUE(fs::exists(C() / "dir" / "file.txt"));
    // The invalid name C:\a*b must not have been cut at the star and used as far as that.
    EXPECT_FALSE(fs::exists(C() / "a"));
}

// A source that cannot be read to its end fails a copy with the read
// fault, not the write fault, through the Win32 call and through the
// opened folders the installation copies with; nothing takes the name. The
// source is a sysfs attribute: its size says a page, its reads end after a
// line, which a copy takes for an I/O error reading it.
TEST_F(FileSystemTest, ACopyOfASourceThatCannotBeReadIsAReadFault) {
    // Takes the first candidate that gives fewer bytes than its size promises. Hosts differ in
    // which of these they have, so the test is skipped when none will do.
    std::optional<fs::path> shortFile;
    for (const char* candidate :
         {"/sys/kernel/uevent_seqnum", "/sys/kernel/mm/transparent_hugepage/enabled",
          "/sys/power/state"}) {
        std::error_code ec;
        // On an error file_size returns the largest value of its type, which would pass for a size
        // greater than what was read; the check of ec at the end rules that out.
        if (fs::is_regular_file(candidate, ec) &&
            fs::file_size(candidate, ec) > ReadFile(candidate).size() && !ec) {
            shortFile = candidate;
            break;
        }
    }
    if (!shortFile)
        GTEST_SKIP() << "no sysfs attribute that reads short of its size";
    // A drive maps a folder, so S: gets the attribute's parent: for /sys/power/state, S: is
    // /sys/power and the source is S:\state.
    machine.AddDriveTableLine("S: cdrom " + shortFile->parent_path().string());
    const std::string source = "S:\\" + shortFile->filename().string();

    struct Row {
        const char* what;
        std::function<bool()> copy;
    } rows[] = {
        {"CopyFile", [&] { return CopyFile(source, "C:\\copied", FALSE) != FALSE; }},
        {"an opened folder's copy",
         [&] {
             // The copy takes an entry from the source folder's own listing, so the folder is
             // listed and searched by host name first. Where the copy cannot even be tried, the
             // function returns true, which the loop counts as a failure and not as the expected
             // refusal.
             platform::Directory from, to;
             std::vector<platform::DirectoryEntry> entries;
             if (from.Open("S:\\", platform::Directory::Below::Follow) !=
                     platform::Directory::Opened::Yes ||
                 to.Open("C:\\", platform::Directory::Below::Confine) !=
                     platform::Directory::Opened::Yes ||
                 !from.List(entries)) {
                 ADD_FAILURE() << "the folders could not be opened: " << GetLastError();
                 return true;
             }
             for (const auto& entry : entries)
                 if (entry.name == shortFile->filename().string())
                     return to.WriteCopyIn(from, entry, to.PrepareCopyIn("copied"),
                                           FILE_ATTRIBUTE_ARCHIVE, {})
                                .SetLastError() != FALSE;
             ADD_FAILURE() << "the folder does not list " << *shortFile;
             return true;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetLastError(0);
        EXPECT_FALSE(row.copy());
        EXPECT_EQ(GetLastError(), ERROR_READ_FAULT) << FormatMessage(GetLastError());
        EXPECT_EQ(FormatMessage(GetLastError()),
                  "The system cannot read from the specified device.\r\n");
        // Checked after each row, so that when the first one passes the second also starts without
        // a file called "copied".
        for (const auto& entry : fs::directory_iterator(C())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name != "copied" && !platform::IsCopyLeftoverName(name)) << name;
        }
    }
}

TEST_F(FileSystemTest, FindFileListsWithKindsAndPatterns) {
    WriteFile(C() / "d" / "one.exe", 5);
    WriteFile(C() / "d" / "two.txt", 7);
    fs::create_directory(C() / "d" / "sub");
    std::map<std::string, bool> seen; // name: whether a directory
    FindFile find;
    ASSERT_TRUE(find.First("C:\\d\\*.*"));
    // First already holds an entry when it succeeds, so the body must run before Next is called; a
    // plain while loop on Next would lose that entry.
    do
        seen[find.Data().Name()] = find.Data().IsDirectory();
    while (find.Next());
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    // The count of three also means that "." and ".." are not reported.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen,
              (std::map<std::string, bool>{{"one.exe", false}, {"two.txt", false}, {"sub", true}}));

    // Folder and pattern match without regard to case, while the name comes back as it is spelled
    // on disk.
    FindFile exe;
    ASSERT_TRUE(exe.First("C:\\D\\*.EXE"));
    EXPECT_EQ(exe.Data().Name(), "one.exe");
    EXPECT_FALSE(exe.Next());

    FindFile none;
    // A missing folder and a folder without a match are told apart by their codes. The same object
    // can be searched with again after First has failed.
    EXPECT_FALSE(none.First("C:\\nowhere\\*.*"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(none.First("C:\\d\\*.zip"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // A directory its owner may not read cannot be listed, even by root.
    fs::permissions(C() / "d" / "sub", fs::perms::none);
    EXPECT_FALSE(none.First("C:\\d\\sub\\*.*"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FileSystemTest, DrivesHaveTypesFreeSpaceAndSerials) {
    // The host folder is kept so that the disc can be swapped and removed below while E: stays
    // mapped.
    fs::path cd = machine.MapDrive('E', "cdrom", "disc-one");
    machine.MapDrive('F', "removable");
    // Z: exists without being mapped, as the module name test below shows, and a "none" line takes
    // it away.
    machine.AddDriveTableLine("Z: none");
    EXPECT_EQ(GetDriveType("C:\\"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveType("e:\\"), DRIVE_CDROM);
    EXPECT_EQ(GetDriveType("F:"), DRIVE_REMOVABLE);
    EXPECT_EQ(GetDriveType("Z:\\"), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(GetDriveType("Q:\\"), DRIVE_NO_ROOT_DIR);
    DWORD drives = GetLogicalDrives();
    // Bit 0 stands for A:, so C: is bit 2 (value 4), E: is bit 4 (value 16) and Z: is bit 25.
    EXPECT_TRUE(drives & (1u << ('C' - 'A')));
    EXPECT_TRUE(drives & (1u << ('E' - 'A')));
    EXPECT_FALSE(drives & (1u << ('Z' - 'A')));

    auto free = GetDiskFreeBytes("C:\\");
    ASSERT_TRUE(free);
    EXPECT_GT(*free, 0u);
    EXPECT_EQ(GetDiskFreeBytes("c:\\").has_value(), true);

    DWORD first = 0, again = 0, swapped = 0;
    ASSERT_TRUE(GetVolumeSerialNumber("E:\\", first));
    ASSERT_TRUE(GetVolumeSerialNumber("E:\\", again));
    EXPECT_EQ(first, again);
    // Another disc in the drive: the same folder name, another directory.
    fs::rename(cd, machine.Root() / "disc-old");
    // The first folder was renamed and not removed, so it still exists and the new one cannot be
    // given its inode number.
    fs::create_directories(cd);
    ASSERT_TRUE(GetVolumeSerialNumber("E:\\", swapped));
    EXPECT_NE(first, swapped);
    fs::remove_all(cd);
    // E: is still in the drive table and only its folder is gone, hence "not ready" and not a path
    // error.
    EXPECT_FALSE(GetVolumeSerialNumber("E:\\", swapped));
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
}

TEST_F(FileSystemTest, TheMachineHasItsSystemAndProgramsFolders) {
    EXPECT_TRUE(fs::is_directory(machine.DriveC() / "Windows" / "System"));
    EXPECT_TRUE(fs::is_directory(machine.DriveC() / "Windows" / "Start Menu" / "Programs"));
    EXPECT_EQ(GetSystemDirectory(), "C:\\Windows\\System");
    // The name handed out must itself be usable as a path, not just have the expected text.
    EXPECT_NE(GetFileAttributes(GetSystemDirectory()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileSystemTest, ModuleAndCurrentDirectoryAreWindowsPaths) {
    fs::path cd = machine.MapDrive('D', "cdrom", "cd");
    WriteFile(cd / "setup", 1);
    // The override takes a host path and the name comes back as a Windows path on the drive that
    // holds it: setup in the folder of D: is D:\setup.
    platform::OverrideModuleFileName(cd / "setup");
    EXPECT_EQ(GetModuleFileName(), "D:\\setup");
    // An empty path ends the override, and the running test program is reported again, found on Z:
    // as no other drive here holds it.
    platform::OverrideModuleFileName({});
    EXPECT_EQ(GetModuleFileName().substr(0, 3), "Z:\\");

    ASSERT_TRUE(SetCurrentDirectory("D:\\"));
    // The host reports its current directory with links resolved, so the expected folder has to be
    // made canonical before comparing.
    EXPECT_EQ(fs::current_path(), fs::canonical(cd));
}

} // namespace
