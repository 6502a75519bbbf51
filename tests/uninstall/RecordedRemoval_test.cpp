#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/WorkerThreads.h"
#include "tests/support/TempMachine.h"
#include "uninstall/RecordedRemoval.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace fs = std::filesystem;
using Result = RemovalOutcome::Result;

namespace {

// Lays out files as an installation would and records them.
// Most tests take no parameter; the threads' scenarios do.
class RecordedRemovalTest : public ::testing::TestWithParam<const char*> {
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
        InstallRecord remaining;
        const RecordedTree tree = RecordedTree::Beneath({root}, files, dirs);
        return RecordedRemoval(
                   tree, [&] { ++steps; }, remaining)
            .Run();
    }
    TempMachine machine;
    fs::path C() const { return machine.DriveC(); }
    int steps = 0;

    // For the threads' scenarios: many folders of files, so that two
    // threads share them out; what the removal reports and what it leaves
    // recorded must be what one thread's removal would give. Root A's files
    // are written last, so they are removed first.
    void Lay() {
        files.clear();
        for (const char* root : {"B", "A"})
            for (int d = 0; d < 12; ++d)
                for (int f = 0; f < 40; ++f) {
                    const std::string name = "d" + std::to_string(d) + "\\f" + std::to_string(f);
                    files.push_back(Install(
                        std::string("C:\\") + root + "\\" + name,
                        C() / root / ("d" + std::to_string(d)) / ("f" + std::to_string(f)), 1 + f));
                }
    }
    fs::path Host(const InstallRecord::File& file) const {
        std::string relative = file.path.substr(3);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return C() / relative;
    }
    std::vector<InstallRecord::File> files;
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
    ASSERT_EQ(outcome.roots.size(), 1u);
    EXPECT_EQ(outcome.roots[0].state, RemovalOutcome::Root::State::Failed);
    EXPECT_EQ(outcome.roots[0].error, DWORD{win::ERROR_ACCESS_DENIED});
    EXPECT_TRUE(fs::exists(C() / "V" / "a.txt"));
}

TEST_F(RecordedRemovalTest, WhatIsAlreadyGoneIsPassedOver) {
    std::vector<InstallRecord::File> files = {Install("C:\\V\\a.txt", C() / "V/a.txt", 1)};
    fs::remove_all(C() / "V");
    auto outcome = Remove("C:\\V", files, {"C:\\V"});
    EXPECT_EQ(outcome.result, Result::Removed);
    EXPECT_EQ(steps, 2); // the bar still moves past them
}

TEST_P(RecordedRemovalTest, TwoThreadsEndAsOneThreadWould) {
    const std::string scenario = GetParam();
    struct Ended {
        Result result;
        std::vector<std::string> kept;
        std::string failures; // each failed root, with its error
    };
    std::vector<Ended> ended;
    for (int threads : {0, 2}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        fs::remove_all(C() / "A");
        fs::remove_all(C() / "B");
        Lay();
        if (scenario == "changed") {
            WriteFile(C() / "A/d3/f7", 2, 'u');
            WriteFile(C() / "B/d11/f0", 3, 'u');
        } else if (scenario == "failed") {
            // The first failure in the removal's order is the first file
            // written in A; B's comes later in that order, but another
            // thread may well meet it first, after deleting B's first
            // folders.
            EXPECT_TRUE(win::SetFileAttributes("C:\\A\\d0\\f0", win::FILE_ATTRIBUTE_READONLY));
            EXPECT_TRUE(win::SetFileAttributes("C:\\B\\d9\\f20", win::FILE_ATTRIBUTE_READONLY));
            WriteFile(C() / "B/d5/f5", 2, 'u');
        }
        platform::OverrideWorkerThreads(threads);
        InstallRecord remaining;
        steps = 0;
        const RecordedTree tree = RecordedTree::Beneath({"C:\\A", "C:\\B"}, files, {});
        auto outcome = RecordedRemoval(
                           tree, [&] { ++steps; }, remaining)
                           .Run();
        std::string failures;
        for (const auto& root : outcome.roots)
            if (root.state == RemovalOutcome::Root::State::Failed)
                failures += root.path.Text() + " " + std::to_string(root.error) + ";";
        ended.push_back({outcome.result, outcome.keptFiles, failures});

        std::set<std::string> recorded;
        for (const auto& f : remaining.files)
            recorded.insert(f.path);
        for (const auto& f : files) {
            auto now = win::GetFileStamp(f.path);
            const bool ours = now && now->size == f.size && now->mtimeNs == f.mtimeNs;
            // Whatever of the installation's is still there stays recorded,
            // and nothing gone is.
            if (ours) {
                EXPECT_TRUE(recorded.count(f.path)) << f.path << " stays but is not recorded";
            }
            if (!now) {
                EXPECT_FALSE(recorded.count(f.path)) << f.path << " is gone but still recorded";
            }
        }
        if (scenario == "failed") {
            // Every file before the failing one went.
            for (int d = 11; d >= 0; --d)
                for (int f = 39; f >= (d == 0 ? 1 : 0); --f)
                    EXPECT_FALSE(fs::exists(C() / "A" / ("d" + std::to_string(d)) /
                                            ("f" + std::to_string(f))));
            EXPECT_TRUE(fs::exists(C() / "A/d0/f0"));
            EXPECT_LT(steps, static_cast<int>(files.size()));
        } else {
            EXPECT_EQ(steps, static_cast<int>(files.size()));
        }
    }
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[1].result, ended[0].result);
    EXPECT_EQ(ended[1].kept, ended[0].kept);
    EXPECT_EQ(ended[1].failures, ended[0].failures);
    if (scenario == "failed") {
        // The failing file's root with its error; the other still holds
        // what the failure left untried, and is named too.
        EXPECT_EQ(ended[0].failures, "C:\\A 5;C:\\B 0;");
    }
    if (scenario == "changed") {
        EXPECT_THAT(ended[0].kept, ::testing::ElementsAre("C:\\A\\d3\\f7", "C:\\B\\d11\\f0"));
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RecordedRemovalTest,
                         ::testing::Values("plain", "changed", "failed"));

} // namespace

namespace {

TEST_F(RecordedRemovalTest, NamesTheFirstTenThenHowManyMore) {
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
