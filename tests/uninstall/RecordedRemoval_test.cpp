#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "tests/support/TempMachine.h"
#include "uninstall/RecordedRemoval.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Result = RemovalOutcome::Result;

namespace {

// Lays out files as an installation would and records them.
class RecordedRemovalTest : public ::testing::Test {
protected:
    InstallRecord::File Install(const std::string& windowsPath, const fs::path& host,
                                size_t bytes) {
        WriteFile(host, bytes);
        auto stamp = win::GetFileStamp(windowsPath);
        EXPECT_TRUE(stamp) << windowsPath;
        return {windowsPath, stamp->size, stamp->mtimeNs};
    }
    RemovalOutcome Remove(const std::string& root, const std::vector<InstallRecord::File>& files,
                          const std::vector<std::string>& dirs) {
        steps = 0;
        return RemoveRecordedTree(root, files, dirs, [&] { ++steps; });
    }
    TempMachine machine;
    fs::path C() const { return machine.DriveC(); }
    int steps = 0;
};

TEST_F(RecordedRemovalTest, RemovesEverythingItInstalledAndCountsEachStep) {
    std::vector<InstallRecord::File> files = {
        Install("C:\\Velmora\\bin\\Demo\\demo.exe", C() / "Velmora/bin/Demo/demo.exe", 10),
        Install("C:\\Velmora\\src\\Demo\\demo.cpp", C() / "Velmora/src/Demo/demo.cpp", 20)};
    std::vector<std::string> dirs = {"C:\\Velmora", "C:\\Velmora\\bin", "C:\\Velmora\\src",
                                     "C:\\Velmora\\bin\\Demo", "C:\\Velmora\\src\\Demo"};
    auto outcome = Remove("C:\\Velmora", files, dirs);
    EXPECT_EQ(outcome.result, Result::Removed);
    EXPECT_FALSE(fs::exists(C() / "Velmora"));
    EXPECT_EQ(steps, 7);
}

TEST_F(RecordedRemovalTest, KeepsWhatTheUserAddedOrChangedAndSaysWhere) {
    WriteFile(C() / "Work" / "thesis.doc", 100); // was there before the installation
    std::vector<InstallRecord::File> files = {
        Install("C:\\Work\\bin\\demo.exe", C() / "Work/bin/demo.exe", 10),
        Install("C:\\Work\\src\\demo.cpp", C() / "Work/src/demo.cpp", 20),
        Install("C:\\Work\\src\\demo.h", C() / "Work/src/demo.h", 5)};
    std::vector<std::string> dirs = {"C:\\Work\\bin", "C:\\Work\\src"};
    WriteFile(C() / "Work" / "src" / "demo.cpp", 21, 'e'); // the user edited an installed source
    WriteFile(C() / "Work" / "bin" / ".notes", 3);         // and left a note of their own

    auto outcome = Remove("C:\\Work", files, dirs);
    EXPECT_EQ(outcome.result, Result::KeptUserFiles);
    // Named exactly: the changed file and the user's own note, and the two
    // folders the installation made that hold them; not the thesis, which
    // was never in a folder of the installation's.
    EXPECT_THAT(outcome.keptFiles, ::testing::UnorderedElementsAre("C:\\Work\\src\\demo.cpp",
                                                                   "C:\\Work\\bin\\.notes"));
    EXPECT_THAT(outcome.keptDirectories,
                ::testing::UnorderedElementsAre("C:\\Work\\bin", "C:\\Work\\src"));
    EXPECT_TRUE(fs::exists(C() / "Work" / "thesis.doc"));
    EXPECT_EQ(ReadFile(C() / "Work" / "src" / "demo.cpp"), std::string(21, 'e'));
    EXPECT_TRUE(fs::exists(C() / "Work" / "bin" / ".notes"));
    EXPECT_FALSE(fs::exists(C() / "Work" / "bin" / "demo.exe"));
    EXPECT_FALSE(fs::exists(C() / "Work" / "src" / "demo.h"));
}

TEST_F(RecordedRemovalTest, AnInstallationToADriveRootRemovesOnlyWhatItInstalled) {
    fs::path d = machine.MapDrive('D', "fixed");
    WriteFile(d / "photos" / "cat.jpg", 50);
    std::vector<InstallRecord::File> files = {Install("D:\\bin\\demo.exe", d / "bin/demo.exe", 10)};
    auto outcome = Remove("D:\\", files, {"D:\\bin", "D:\\"});
    EXPECT_EQ(outcome.result, Result::Removed) << "the photos were never the installation's";
    EXPECT_TRUE(outcome.keptFiles.empty());
    EXPECT_FALSE(fs::exists(d / "bin"));
    EXPECT_TRUE(fs::exists(d / "photos" / "cat.jpg"));
    EXPECT_TRUE(fs::exists(d));
}

TEST_F(RecordedRemovalTest, NeverRemovesTheProgramsFolderOrWhatTheRecordDoesNotName) {
    fs::path programs = C() / "Windows" / "Start Menu" / "Programs";
    std::vector<InstallRecord::File> links = {
        Install("C:\\Windows\\Start Menu\\Programs\\demo.lnk", programs / "demo.lnk", 10)};
    WriteFile(C() / "Velmora" / "stray.txt", 1);
    auto outcome = Remove("C:\\Windows\\Start Menu\\Programs", links,
                          {"C:\\Windows\\Start Menu\\Programs", "C:\\Velmora"});
    EXPECT_EQ(outcome.result, Result::Removed);
    EXPECT_TRUE(fs::is_directory(programs));
    EXPECT_FALSE(fs::exists(programs / "demo.lnk"));
    EXPECT_TRUE(fs::exists(C() / "Velmora" / "stray.txt"));
    // A record naming a file outside the directory being removed does not reach it.
    auto outside = Install("C:\\Velmora\\stray.txt", C() / "Velmora" / "stray.txt", 1);
    Remove("C:\\Windows\\Start Menu\\Programs", {outside}, {});
    EXPECT_TRUE(fs::exists(C() / "Velmora" / "stray.txt"));
}

TEST_F(RecordedRemovalTest, AReadOnlyInstalledFileFailsWithTheSystemError) {
    std::vector<InstallRecord::File> files = {Install("C:\\V\\a.txt", C() / "V/a.txt", 1),
                                              Install("C:\\V\\b.txt", C() / "V/b.txt", 1)};
    ASSERT_TRUE(win::SetFileAttributes("C:\\V\\a.txt", win::FILE_ATTRIBUTE_READONLY));
    auto outcome = Remove("C:\\V", files, {"C:\\V"});
    EXPECT_EQ(outcome.result, Result::Failed);
    EXPECT_TRUE(outcome.systemTextShown);
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(C() / "V" / "a.txt"));
}

TEST_F(RecordedRemovalTest, WhatIsAlreadyGoneIsPassedOver) {
    std::vector<InstallRecord::File> files = {Install("C:\\V\\a.txt", C() / "V/a.txt", 1)};
    fs::remove_all(C() / "V");
    auto outcome = Remove("C:\\V", files, {"C:\\V"});
    EXPECT_EQ(outcome.result, Result::Removed);
    EXPECT_EQ(steps, 2); // the bar still moves past them
}

} // namespace

namespace {

TEST(DescribeKeptTest, NamesTheFirstTenThenHowManyMore) {
    std::vector<std::string> paths;
    for (int i = 0; i < 13; ++i)
        paths.push_back("C:\\V\\f" + std::to_string(i));
    const std::string text = DescribeKept(paths);
    EXPECT_EQ(text.substr(0, 13), "C:\\V\\f0\nC:\\V\\");
    EXPECT_NE(text.find("C:\\V\\f9\nand 3 more"), std::string::npos) << text;
    EXPECT_EQ(text.find("f10"), std::string::npos) << text;
    EXPECT_EQ(DescribeKept({"C:\\V\\only"}), "C:\\V\\only");
}

} // namespace
