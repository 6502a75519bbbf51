/*
 * Checks how Start Menu links are made for the programs below a directory and what the
 * installation record learns of them. A test writes programs on the host side of drive C:, opens
 * the link folder with OpenShortcutFolder, and hands the opened directory to CreateShortcuts,
 * which walks the programs, calls a step for each and reports each link it wrote to the journal.
 * The links are then read back from the host with ReadLnkInfo and compared with the journal's
 * record. A link that cannot be written is passed over without ending the walk.
 */
#include "engine/RecordFile.h"
#include "engine/Shortcuts.h"
#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "tests/support/LnkInfo.h"

#include "tests/support/TempMachine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Holds what the calls share: the machine, the journal they report to, and the step that counts
// programs. The machine is declared before the journal, so it is built first and destroyed last.
class ShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override { d = machine.DriveC() / "Velmora"; }
    // The links in the folder, by file name, as lnkinfo reads them.
    std::map<std::string, LnkInfo> Links(const fs::path& folder) {
        std::map<std::string, LnkInfo> out;
        for (auto& e : fs::directory_iterator(folder))
            out[e.path().filename().string()] = ReadLnkInfo(e.path());
        return out;
    }
    TempMachine machine;
    fs::path d;
    // Never opened in these tests; the one that needs the record on disk makes and opens a journal
    // of its own.
    InstallJournal record; // in memory: what the calls report
    int steps = 0;
    std::function<void()> step = [this] { ++steps; };
};

TEST_F(ShortcutsTest, OneLinkPerProgramDirectlyInTheFolderWithItsFields) {
    // Six names end in "exe" in some case and count as programs. notes.txt and viewer.ex do not
    // end so, and .hidden is not entered.
    for (const char* file : {"bin/Fire/Release/fire.exe", "bin/DEMO.EXE", "bin/Tunnel/Tunnel.Exe",
                             "bin/Viewer/setupexe", "bin/Viewer/notes.txt", "bin/Viewer/viewer.ex",
                             "bin/.hidden/secret.exe", "bin/exe", "bin/aexe"})
        WriteFile(d / file, 10);
    const std::string folder = "C:\\Windows\\Start Menu\\Programs\\Velmora";
    platform::Directory opened;
    // Has to come before CreateShortcuts, which writes into the directory opened here. It also
    // enters the folder in the record, as made by this run because it did not exist.
    ASSERT_TRUE(OpenShortcutFolder(folder, record, opened));
    EXPECT_EQ(CountPrograms("C:\\Velmora\\bin"), 6);

    EXPECT_TRUE(CreateShortcuts("C:\\Velmora\\bin", opened, step, record));
    EXPECT_EQ(steps, 6) << "every program counts, whether or not it got a link";

    auto links = Links(machine.DriveC() / "Windows" / "Start Menu" / "Programs" / "Velmora");
    // The link takes the file name less its last four characters, dot or not: "setupexe" becomes
    // "setu". "exe" and "aexe" have nothing left after that and get no link, so six programs give
    // four links.
    struct Expected {
        const char* file;
        const char* target;
        const char* description;
        const char* workingDirectory;
    } expected[] = {
        {"fire.lnk", "C:\\Velmora\\bin\\Fire\\Release\\fire.exe", "fire",
         "C:\\Velmora\\bin\\Fire\\Release"},
        {"DEMO.lnk", "C:\\Velmora\\bin\\DEMO.EXE", "DEMO", "C:\\Velmora\\bin"},
        {"Tunnel.lnk", "C:\\Velmora\\bin\\Tunnel\\Tunnel.Exe", "Tunnel",
         "C:\\Velmora\\bin\\Tunnel"},
        {"setu.lnk", "C:\\Velmora\\bin\\Viewer\\setupexe", "setu", "C:\\Velmora\\bin\\Viewer"},
    };
    // On a mismatch the names that were found are printed, which shows the link that is missing or
    // too many.
    ASSERT_EQ(links.size(), std::size(expected)) << ::testing::PrintToString([&] {
        std::vector<std::string> n;
        for (auto& [k, v] : links)
            n.push_back(k);
        return n;
    }());
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.file);
        // Stops here if the link is missing, since the subscript below would otherwise insert an
        // empty entry.
        ASSERT_TRUE(links.count(e.file));
        const LnkInfo& info = links[e.file];
        EXPECT_TRUE(info.ok) << info.output;
        EXPECT_EQ(info.localPath, e.target);
        EXPECT_EQ(info.description, e.description);
        EXPECT_EQ(info.workingDirectory, e.workingDirectory);
    }
    EXPECT_EQ(record.Record().shortcutFolders,
              (std::vector<InstallRecord::Folder>{{folder, true}}));
    EXPECT_EQ(record.Record().shortcuts.size(), std::size(expected));
}

TEST_F(ShortcutsTest, ALaterProgramOfTheSameNameReplacesTheLinkAndInstallingTwiceReplacesEach) {
    // Both programs lead to the same link name, demo.lnk, so the second one written replaces the
    // first.
    WriteFile(d / "bin" / "A" / "demo.exe", 10);
    WriteFile(d / "bin" / "B" / "demo.exe", 10);
    const std::string folder = "C:\\Links";
    platform::Directory links;
    ASSERT_TRUE(OpenShortcutFolder(folder, record, links));
    ASSERT_TRUE(CreateShortcuts("C:\\Velmora\\bin", links, step, record));
    // The one walked later is the one the file system lists later.
    std::string last;
    for (auto& e : fs::directory_iterator(d / "bin"))
        last = e.path().filename().string();
    EXPECT_EQ(ReadLnkInfo(machine.DriveC() / "Links" / "demo.lnk").localPath,
              "C:\\Velmora\\bin\\" + last + "\\demo.exe");
    // The two writes went to one path, and the record keeps one entry for a path.
    EXPECT_EQ(record.Record().shortcuts.size(), 1u);

    // Again, over the links of the first time: each is written anew.
    fs::path link = machine.DriveC() / "Links" / "demo.lnk";
    // Cut to 3 bytes, the old link is no longer readable, so the check on ReadLnkInfo passes only
    // if it was written anew.
    fs::resize_file(link, 3);
    WriteFile(machine.DriveC() / "Links" / "mine.txt", 1);
    ASSERT_TRUE(CreateShortcuts("C:\\Velmora\\bin", links, step, record));
    EXPECT_TRUE(ReadLnkInfo(link).ok);
    EXPECT_TRUE(fs::exists(machine.DriveC() / "Links" / "mine.txt"))
        << "the folder's other content stays";
}

// A link written over the one an earlier installation made is named in the
// record once it has taken its place: from then on its own stamp alone is
// the installation's.
TEST_F(ShortcutsTest, ALinkWrittenOverAnEarlierOneIsNamedOnceItTookItsPlace) {
    WriteFile(d / "bin" / "Tunnel" / "Tunnel.exe", 10);
    const fs::path host = machine.DriveC() / "Links" / "Tunnel.lnk";
    WriteFile(host, 5);
    // The record must be on disk before Open, which takes it over. Its link line makes the coming
    // write a replacement: without an earlier entry there would be no old stamp to drop and
    // nothing to name.
    std::ofstream(RecordFile().Location(), std::ios::binary)
        << InstallRecord::kHeader << "\nfolder\t1\tC:\\Links\nlink\t5\t6\tC:\\Links\\Tunnel.lnk\n";
    InstallJournal journal;
    ASSERT_TRUE(journal.Open());
    platform::Directory links;
    ASSERT_TRUE(OpenShortcutFolder("C:\\Links", journal, links));
    ASSERT_TRUE(CreateShortcuts("C:\\Velmora\\bin", links, step, journal));

    auto onDisk = RecordFile().Read();
    ASSERT_TRUE(onDisk);
    ASSERT_EQ(onDisk->shortcuts.size(), 1u);
    struct stat st {};
    // The expected stamp is taken from the file itself, so the record must describe the link that
    // now bears the name, not the 5 and 6 written above.
    ASSERT_EQ(::stat(host.c_str(), &st), 0);
    EXPECT_EQ(onDisk->shortcuts[0].Stamp(), win::FileStamp::Of(st));
    EXPECT_EQ(onDisk->shortcuts[0].replaced, std::nullopt) << "named once it took its place";
    EXPECT_EQ(*onDisk, journal.Record());
}

TEST_F(ShortcutsTest, ALinkThatCannotBeWrittenIsSkippedAndTheRestAreMade) {
    WriteFile(d / "bin" / "a.exe", 1);
    WriteFile(d / "bin" / "b.exe", 1);
    fs::path folder = machine.DriveC() / "Links";
    WriteFile(folder / "a.lnk", 1);
    // A read-only file in the way makes the write of a.lnk fail, while b.lnk has a free name.
    ASSERT_TRUE(win::SetFileAttributes("C:\\Links\\a.lnk", win::FILE_ATTRIBUTE_READONLY));
    platform::Directory links;
    ASSERT_TRUE(OpenShortcutFolder("C:\\Links", record, links));
    // Still true, because one link that cannot be written does not end the walk; the step is
    // called for both programs.
    EXPECT_TRUE(CreateShortcuts("C:\\Velmora\\bin", links, step, record));
    EXPECT_EQ(steps, 2);
    // The old file keeps its single byte: the refused write neither emptied nor removed it.
    EXPECT_EQ(fs::file_size(folder / "a.lnk"), 1u);
    EXPECT_TRUE(ReadLnkInfo(folder / "b.lnk").ok);
    // Only b.lnk is recorded, so the record does not claim a file the installation did not write.
    EXPECT_EQ(record.Record().shortcuts.size(), 1u);
}

// One shortcut's own result says whether its file was written; the
// record's says whether the walk may go on. A read-only link in the way is
// the first, not the second.
TEST_F(ShortcutsTest, OneShortcutGivesTheWritesResultAndTheRecordsApart) {
    fs::path folder = machine.DriveC() / "Links";
    WriteFile(folder / "a.lnk", 1);
    ASSERT_TRUE(win::SetFileAttributes("C:\\Links\\a.lnk", win::FILE_ATTRIBUTE_READONLY));
    platform::Directory links;
    ASSERT_TRUE(OpenShortcutFolder("C:\\Links", record, links));
    // Starts as a failure, so that the check for success below proves the call has set it.
    platform::Result recorded = platform::Result::Failure(win::ERROR_CANCELLED);
    EXPECT_EQ(CreateShortcut("C:\\Velmora\\bin\\a.exe", links, "a.lnk", "a", record, recorded),
              win::HResultFromWin32(win::ERROR_ACCESS_DENIED));
    EXPECT_TRUE(recorded) << "nothing needed recording";
    EXPECT_EQ(CreateShortcut("C:\\Velmora\\bin\\b.exe", links, "b.lnk", "b", record, recorded),
              win::S_OK);
    EXPECT_TRUE(recorded);
    const LnkInfo b = ReadLnkInfo(folder / "b.lnk");
    ASSERT_TRUE(b.ok);
    // The working directory is the target's path without its last component.
    EXPECT_EQ(b.workingDirectory, "C:\\Velmora\\bin");
    ASSERT_EQ(record.Record().shortcuts.size(), 1u);
    EXPECT_EQ(record.Record().shortcuts[0].path, "C:\\Links\\b.lnk");
}

// Windows refuses a path over 259 characters: such a link is one that
// cannot be written, and the rest are made.
TEST_F(ShortcutsTest, ALinkPathOver259CharactersIsRefusedAndOneOf259IsWritten) {
    WriteFile(d / "bin" / "a.exe", 1);
    WriteFile(d / "bin" / "ab.exe", 1);
    // The folder has 3 + 250 = 253 characters. "\a.lnk" adds 6 and reaches 259, which is still
    // accepted; "\ab.lnk" adds 7 and makes 260, one too many.
    const std::string folder = "C:\\" + std::string(250, 'L');
    ASSERT_EQ((folder + "\\a.lnk").size(), 259u);
    platform::Directory links;
    ASSERT_TRUE(OpenShortcutFolder(folder, record, links));
    EXPECT_TRUE(CreateShortcuts("C:\\Velmora\\bin", links, step, record));
    EXPECT_EQ(steps, 2) << "the refused one counts too";
    const fs::path host = machine.DriveC() / std::string(250, 'L');
    EXPECT_TRUE(ReadLnkInfo(host / "a.lnk").ok);
    EXPECT_FALSE(fs::exists(host / "ab.lnk"));
    // The refused link leaves no entry, just as it leaves no file.
    ASSERT_EQ(record.Record().shortcuts.size(), 1u);
    EXPECT_EQ(record.Record().shortcuts[0].path, folder + "\\a.lnk");
}

TEST_F(ShortcutsTest, TheFolderIsCreatedOneLevelDeepAndAnEmptyBinGivesNoLinks) {
    fs::create_directories(d / "bin");
    platform::Directory links;
    ASSERT_TRUE(OpenShortcutFolder("C:\\Links", record, links));
    EXPECT_TRUE(CreateShortcuts("C:\\Velmora\\bin", links, step, record));
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(fs::is_empty(machine.DriveC() / "Links"));
    EXPECT_TRUE(OpenShortcutFolder("C:\\Links", record, links))
        << "an existing folder is used as it is";

    // Only the last level is created: C:\Two does not exist, so the call fails and does not make
    // both.
    EXPECT_EQ(OpenShortcutFolder("C:\\Two\\Levels", record, links).Error(),
              win::ERROR_PATH_NOT_FOUND);
    // The character < is not allowed in a Windows name, which gives an error other than that of a
    // missing parent.
    EXPECT_EQ(OpenShortcutFolder("C:\\Bad<Name", record, links).Error(), win::ERROR_INVALID_NAME);
    ASSERT_FALSE(record.Record().shortcutFolders.empty());
    // The second call found the folder in place, yet the entry stays "made": a later run does not
    // take back that an earlier one created it.
    EXPECT_TRUE(record.Record().shortcutFolders[0].made) << "the first call made it";
}

} // namespace
