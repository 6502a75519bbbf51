#include "engine/InstallJournal.h"
#include "engine/InstallRecord.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

const std::string kFolder = "C:\\Windows\\Start Menu\\Programs\\Velmora";

InstallRecord Sample() {
    InstallRecord r;
    r.AddInstallDir("C:\\Velmora");
    r.AddFolder(kFolder, true);
    for (const char* d : {"C:\\Velmora", "C:\\Velmora\\bin", "C:\\Velmora\\bin\\My Demo"})
        r.AddDirectory(d);
    r.AddFile({"C:\\Velmora\\bin\\My Demo\\demo.exe", 24576, 883612800123456789});
    r.AddShortcut({kFolder + "\\demo.lnk", 300, 1});
    return r;
}

std::string ReadRecordFile() {
    std::ifstream in(InstallRecord::Location(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteRecordFile(const std::string& text) {
    std::ofstream(InstallRecord::Location(), std::ios::binary) << text;
}

TEST(InstallRecordTest, SavedRecordReadsBackAndRemoveLeavesNone) {
    TempMachine machine;
    EXPECT_FALSE(InstallRecord::Load());
    ASSERT_TRUE(Sample().Save());
    EXPECT_EQ(InstallRecord::Load(), Sample());
    EXPECT_TRUE(InstallRecord::Remove());
    EXPECT_FALSE(InstallRecord::Load());
    EXPECT_TRUE(InstallRecord::Remove());
}

// Runs merge: a directory made by any run stays made, a file written again
// takes its newest stamp, a folder is "made" if either run made it, and
// names that differ only in case are one entry.
TEST(InstallRecordTest, EntriesOfLaterRunsMergeIntoEarlierOnes) {
    InstallRecord r = Sample();
    r.AddInstallDir("c:\\velmora");
    r.AddDirectory("C:\\VELMORA\\bin");
    r.AddFile({"C:\\Velmora\\BIN\\My Demo\\demo.exe", 1, 2});
    r.AddFolder(kFolder, false);
    r.AddShortcut({kFolder + "\\demo.lnk", 301, 5});
    r.AddInstallDir("D:\\Elsewhere");

    EXPECT_EQ(r.installDirs, (std::vector<std::string>{"C:\\Velmora", "D:\\Elsewhere"}));
    EXPECT_EQ(r.directories.size(), 3u);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].size, 1u);
    EXPECT_EQ(r.files[0].mtimeNs, 2);
    EXPECT_EQ(r.shortcutFolders, (std::vector<InstallRecord::Folder>{{kFolder, true}}));
    EXPECT_EQ(r.shortcuts, (std::vector<InstallRecord::File>{{kFolder + "\\demo.lnk", 301, 5}}));
    EXPECT_TRUE(r.NamesInstallDir("C:\\VELMORA"));
    EXPECT_TRUE(r.FindFolder(kFolder));
}

// Every spelling Windows takes for one path finds the entry, whether it is
// in normal form, plain ASCII, or neither.
TEST(InstallRecordTest, EverySpellingOfAPathIsOneEntry) {
    const std::vector<std::pair<std::string, std::string>> spellings{
        {"C:\\Velmora\\bin\\demo.exe", "c:\\velmora\\BIN\\Demo.EXE"},
        {"C:\\Velmora\\bin\\demo.exe", "C:\\Velmora\\bin.\\demo.exe "},
        {"C:\\Velmora\\bin\\demo.exe", "c:/velmora/src/../bin/demo.exe"},
        {"C:\\Velmora\\Über\\Straße.txt", "c:\\VELMORA\\über\\STRAßE.TXT"},
        {"C:\\Velmora\\Über\\é.txt", "C:\\Velmora\\ÜBER.\\É.txt"},
    };
    for (const auto& [first, again] : spellings) {
        SCOPED_TRACE(again);
        InstallRecord r;
        r.AddFile({first, 1, 2});
        r.AddFile({again, 3, 4});
        r.AddDirectory(first);
        r.AddDirectory(again);
        ASSERT_EQ(r.files.size(), 1u);
        EXPECT_EQ(r.files[0].mtimeNs, 4) << "written again: the newest stamp counts";
        EXPECT_EQ(r.directories.size(), 1u);
    }
}

// A crash while a line was appended leaves it without its line break: the
// whole lines before it are trusted, the cut one is not. A damaged line
// before the last one makes the record untrusted altogether.
TEST(InstallRecordTest, ACutLastLineIsLeftOutAndADamagedMiddleIsNotTrusted) {
    const std::string whole = Sample().Serialize();
    ASSERT_EQ(InstallRecord::Parse(whole), Sample());
    const size_t lastLine = whole.rfind('\n', whole.size() - 2) + 1;
    for (size_t n = lastLine; n + 1 < whole.size(); ++n) {
        auto cut = InstallRecord::Parse(whole.substr(0, n));
        ASSERT_TRUE(cut) << n;
        EXPECT_TRUE(cut->shortcuts.empty()) << n;
        EXPECT_EQ(cut->files, Sample().files) << n;
    }
    EXPECT_FALSE(InstallRecord::Parse(whole.substr(0, 10))) << "the header itself cut short";

    std::string badNumber = whole;
    badNumber.replace(badNumber.find("24576"), 5, "24x76");
    EXPECT_FALSE(InstallRecord::Parse(badNumber));
    EXPECT_FALSE(InstallRecord::Parse(whole + "nonsense\n" + "dir\tC:\\x\n"));
}

TEST(InstallRecordTest, TheEarlierSnapshotFormatStillReads) {
    const std::string snapshot = "VELMORA-INSTALL-RECORD 1\n"
                                 "install\tC:\\Velmora\n"
                                 "shortcuts\t" +
                                 kFolder +
                                 "\n"
                                 "created-shortcuts-folder\t1\n"
                                 "dir\tC:\\Velmora\n"
                                 "file\t10\t20\tC:\\Velmora\\a.txt\n"
                                 "link\t30\t40\t" +
                                 kFolder +
                                 "\\a.lnk\n"
                                 "end\n";
    auto r = InstallRecord::Parse(snapshot);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->installDirs, std::vector<std::string>{"C:\\Velmora"});
    EXPECT_EQ(r->shortcutFolders, (std::vector<InstallRecord::Folder>{{kFolder, true}}));
    EXPECT_EQ(r->files.size(), 1u);
    EXPECT_EQ(r->shortcuts.size(), 1u);
    EXPECT_FALSE(InstallRecord::Parse(snapshot.substr(0, snapshot.size() - 4)))
        << "a snapshot without its end mark";
}

TEST(InstallRecordTest, PathsWithControlCharactersAreNeverWritten) {
    TempMachine machine;
    InstallRecord r = Sample();
    r.directories.push_back("C:\\bad\nname");
    EXPECT_FALSE(r.Save());
    EXPECT_FALSE(InstallRecord::Load());

    InstallJournal journal;
    ASSERT_TRUE(journal.Open());
    journal.DirectoryMade("C:\\bad\nname");
    EXPECT_FALSE(journal.Sync());
    auto loaded = InstallRecord::Load();
    ASSERT_TRUE(loaded) << "the journal was not split by the line break";
    EXPECT_TRUE(loaded->directories.empty());
}

// The journal takes over the record on disk: earlier runs merged, a cut
// last line dropped before anything is appended after it, and every entry
// on disk the moment it is made.
TEST(InstallJournalTest, OpenMergesTheEarlierRecordAndAppendsAsItGoes) {
    TempMachine machine;
    const std::string earlier = Sample().Serialize();
    WriteRecordFile(earlier + "file\t5\t6\tC:\\Velmora\\cut"); // killed mid-append

    InstallJournal journal;
    ASSERT_TRUE(journal.Open());
    journal.BeginInstallation("C:\\Velmora");
    journal.DirectoryMade("C:\\Velmora\\src");
    journal.FileWritten("C:\\Velmora\\src\\a.cpp", {7, 8});
    // On disk before any sync, as a killed program would leave it.
    auto onDisk = InstallRecord::Load();
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->installDirs, std::vector<std::string>{"C:\\Velmora"});
    EXPECT_EQ(onDisk->directories.size(), 4u);
    EXPECT_EQ(onDisk->files.size(), 2u) << "the cut line is gone, the new file is there";
    EXPECT_EQ(ReadRecordFile().find("cut"), std::string::npos);
    EXPECT_EQ(*onDisk, journal.Record());
    EXPECT_TRUE(journal.Sync());
}

TEST(InstallJournalTest, ADamagedRecordIsSetAsideNotOverwritten) {
    TempMachine machine;
    const std::string damaged = "VELMORA-INSTALL-RECORD 2\nwhat is this\ndir\tC:\\x\n";
    WriteRecordFile(damaged);
    InstallJournal journal;
    ASSERT_TRUE(journal.Open());
    std::ifstream aside(InstallRecord::Location().string() + ".damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), damaged);
    EXPECT_TRUE(journal.Record().Empty());
}

} // namespace
