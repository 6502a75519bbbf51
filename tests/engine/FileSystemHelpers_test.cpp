#include "engine/DirectoryWalk.h"
#include "engine/ErrorMessages.h"
#include "engine/FileSystemHelpers.h"
#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempMachine.h"

#include <QMessageBox>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, so files, drive mappings and permissions of one
// test do not reach the next.
class FileSystemHelpersTest : public ::testing::Test {
protected:
    // MapDrive gives back the host directory behind D:, which the tests fill with WriteFile.
    void SetUp() override { cd = machine.MapDrive('D', "cdrom", "cd"); }
    TempMachine machine;
    fs::path cd;
};

TEST_F(FileSystemHelpersTest, TheWalkSkipsDotNamesGoesDepthFirstAndTreatsUnlistableAsEmpty) {
    WriteFile(cd / "t" / "a" / "deep" / "x.txt", 10);
    WriteFile(cd / "t" / "a" / "y.txt", 20);
    WriteFile(cd / "t" / "b" / "z.txt", 40);
    // The files to be skipped weigh 1000, 2000, 4000 and 8000 against 10 + 20 + 40 = 70 for the
    // others, so each wrong sum points at its cause: 4070 would mean that a\.cache was walked.
    WriteFile(cd / "t" / ".hidden.txt", 1000);
    WriteFile(cd / "t" / ".svn" / "entries", 2000);
    WriteFile(cd / "t" / "a" / ".cache" / "blob", 4000);
    WriteFile(cd / "t" / "locked" / "secret.txt", 8000);
    // With no permissions left the directory cannot be listed. The walk has to go on past it and
    // still succeed, as the checks on GetDirectorySize and CountFiles expect.
    fs::permissions(cd / "t" / "locked", fs::perms::none);

    std::vector<std::string> order;
    WalkTree("D:\\t", platform::Directory::Below::Follow,
             [&](const platform::Directory& dir, const platform::DirectoryEntry& f) {
                 order.push_back(dir.ChildPath(f.name));
                 // True asks for the next file; the second walk below returns false to stop.
                 return true;
             });
    // Depth first: everything under a directory comes before its next sibling.
    auto pos = [&](const std::string& s) {
        // A path that was never visited gets the index order.size(), not an error, so the number
        // of entries is asserted before positions are compared.
        return std::find(order.begin(), order.end(), s) - order.begin();
    };
    ASSERT_EQ(order.size(), 3u) << ::testing::PrintToString(order);
    const auto a1 = pos("D:\\t\\a\\y.txt"), a2 = pos("D:\\t\\a\\deep\\x.txt"),
               b = pos("D:\\t\\b\\z.txt");
    // The listing order within a directory is not fixed, so only neighbourhood is checked: y.txt
    // may come before or after deep\x.txt, but b's file may not stand between them.
    EXPECT_EQ(std::abs(a1 - a2), 1)
        << "a's subtree is walked whole: " << ::testing::PrintToString(order);
    EXPECT_TRUE(b < std::min(a1, a2) || b > std::max(a1, a2));

    std::int64_t size = 0;
    EXPECT_TRUE(GetDirectorySize("D:\\t", size));
    EXPECT_EQ(size, 70);
    std::int64_t count = 0;
    // An empty ending matches each file the walk visits, hence 3.
    EXPECT_TRUE(CountFiles("D:\\t", "", count));
    EXPECT_EQ(count, 3);

    // The first failure ends the walk of every enclosing directory.
    int filesSeen = 0;
    bool ok = WalkTree("D:\\t", platform::Directory::Below::Follow,
                       [&](const platform::Directory&, const platform::DirectoryEntry&) {
                           ++filesSeen;
                           return false;
                       });
    EXPECT_FALSE(ok);
    EXPECT_EQ(filesSeen, 1);
}

TEST_F(FileSystemHelpersTest, CountFilesMatchesTheLastThreeCharactersInAnyCase) {
    // The ending needs no dot, so "abcexe" and "exe" count, while "xe" is too short to match.
    // ".dot.exe" has the right ending but is a dot name, which the walk skips.
    struct {
        const char* name;
        bool counted;
    } files[] = {{"demo.exe", true},      {"DEMO2.EXE", true},  {"Demo3.Exe", true},
                 {"abcexe", true},        {"demo.ex", false},   {"demo.exe.txt", false},
                 {"xe", false},           {"exe", true},        {".dot.exe", false},
                 {"sub/inner.eXe", true}, {"sub/readme", false}};
    std::int64_t expected = 0;
    for (auto& f : files) {
        WriteFile(cd / "progs" / f.name, 1);
        // A bool adds 0 or 1, which makes 6 for this table.
        expected += f.counted;
    }
    std::int64_t count = 0;
    CountFiles("D:\\progs", "exe", count);
    EXPECT_EQ(count, expected);
    // CountFiles adds to what it is given: 5 + 6 = 11, not 6.
    count = 5; // a running count
    CountFiles("D:\\progs", "EXE", count);
    EXPECT_EQ(count, 5 + expected);
    count = 0;
    // A directory that does not exist adds nothing and leaves the count as it was.
    CountFiles("D:\\nowhere", "exe", count);
    EXPECT_EQ(count, 0);
}

TEST_F(FileSystemHelpersTest, InstallSizeAddsBinSrcAndAwxOfTheProgramDirectory) {
    // The 5000 bytes beside the three directories and the 10000 in "other" must stay out: 100 + 20
    // + 3 = 123.
    WriteFile(cd / "setup", 5000);
    WriteFile(cd / "bin" / "a.exe", 100);
    WriteFile(cd / "src" / "deep" / "a.cpp", 20);
    WriteFile(cd / "Awx" / "DDrawAppWiz.awx", 3);
    WriteFile(cd / "other" / "big", 10000);
    // The override takes a host path, while GetModulePath answers with the Windows path of the
    // same file.
    platform::OverrideModuleFileName(cd / "setup");
    EXPECT_EQ(GetModulePath(), "D:\\setup");
    // The program directory carries no trailing backslash, even at the root of a drive.
    EXPECT_EQ(GetProgramDirectory(), "D:");
    EXPECT_EQ(GetInstallSize(), 123);
    // A missing directory counts as 0, which leaves 100 + 20.
    fs::remove_all(cd / "Awx");
    EXPECT_EQ(GetInstallSize(), 120);
}

TEST_F(FileSystemHelpersTest, SizesBeyondThirtyTwoBitsDoNotWrap) {
    // A sparse file of 5 GB costs no disk space.
    WriteFile(cd / "big" / "a.bin", 0);
    fs::resize_file(cd / "big" / "a.bin", 5ull << 30);
    WriteFile(cd / "big" / "b.bin", 0);
    fs::resize_file(cd / "big" / "b.bin", 3ull << 30);
    std::int64_t size = 0;
    GetDirectorySize("D:\\big", size);
    // 5 GiB + 3 GiB is 2 to the power 33, whose low 32 bits are all zero: a sum kept in 32 bits
    // would come out as 0.
    EXPECT_EQ(size, std::int64_t(8) << 30);
}

TEST_F(FileSystemHelpersTest, FreeSpaceAndExistence) {
    EXPECT_GT(GetDriveFreeSpace('c'), 0);
    // The lower-case letter names the same drive. Other programs write to
    // the disk meanwhile, so the value is read between two equal readings
    // of the upper-case letter.
    bool compared = false;
    for (int attempt = 0; attempt < 100 && !compared; ++attempt) {
        const auto before = GetDriveFreeSpace('C');
        const auto lower = GetDriveFreeSpace('c');
        if (GetDriveFreeSpace('C') == before) {
            EXPECT_EQ(lower, before);
            compared = true;
        }
    }
    // Without this check, a run in which no attempt saw two equal readings would pass with nothing
    // compared.
    EXPECT_TRUE(compared) << "the free space never held still";
    EXPECT_EQ(GetDriveFreeSpace('Q'), 0);
    WriteFile(cd / "dir" / "file.txt", 1);
    EXPECT_TRUE(FileExists("D:\\dir"));
    EXPECT_TRUE(FileExists("D:\\DIR\\FILE.TXT"));
    // A pattern in the last component is true when at least one entry matches it.
    EXPECT_TRUE(FileExists("D:\\dir\\*.txt"));
    EXPECT_FALSE(FileExists("D:\\dir\\*.exe"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists("D:\\nothing"));
    EXPECT_FALSE(FileExists("Q:\\dir"));
}

TEST_F(FileSystemHelpersTest, ShowLastErrorShowsTheSystemTextWithTheInformationIcon) {
    // Has to exist before ShowLastError opens its box, or the box would not be among those it
    // collects.
    MessageBoxAnswerer answerer;
    // The failed deletion sets the last error that ShowLastError reads, so no other call may come
    // between the two.
    win::DeleteFile("D:\\missing.txt");
    ShowLastError();
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].title, "Error");
    EXPECT_EQ(answerer.Boxes()[0].text, "The system cannot find the file specified.");
    EXPECT_EQ(answerer.Boxes()[0].icon, QMessageBox::Information);
}

} // namespace
