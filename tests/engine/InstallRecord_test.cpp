#include "engine/InstallJournal.h"
#include "engine/InstallRecord.h"
#include "engine/RecordFile.h"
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
    std::ifstream in(RecordFile().Location(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A record file of these lines, its header first (written out: the format
// is what earlier versions wrote).
std::string RecordText(std::initializer_list<std::string> lines) {
    std::string text = "VELMORA-INSTALL-RECORD 2\n";
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

void WriteRecordFile(const std::string& text) {
    std::ofstream(RecordFile().Location(), std::ios::binary) << text;
}

// Runs merge: a directory made by any run stays made, a file written again
// takes its newest stamp (keeping the one it replaces until it is named),
// a folder is "made" if either run made it, and names that differ only in
// case are one entry.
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
    EXPECT_EQ(r.shortcuts, (std::vector<InstallRecord::File>{
                               {kFolder + "\\demo.lnk", 301, 5, win::FileStamp{300, 1}}}));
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

// The file format as the program has always written it, every kind of
// line in it: a journal of several runs reads as one record, which writes
// back compacted, a file whose replacement has not been named yet as its
// two stamps.
TEST(InstallRecordTest, AJournalOfEveryKindReadsAndWritesBackCompacted) {
    const std::string journal = RecordText({
        "install\tC:\\Velmora",
        "folder\t1\t" + kFolder,
        "dir\tC:\\Velmora",
        "dir\tC:\\Velmora\\bin",
        "dir\tC:\\Velmora\\src",
        "unmade\tC:\\Velmora\\src",
        "file\t10\t20\tC:\\Velmora\\bin\\a.exe",
        "link\t30\t40\t" + kFolder + "\\a.lnk",
        "install\tc:\\velmora\\",
        "folder\t0\t" + kFolder,
        "link\t31\t41\t" + kFolder + "\\a.lnk",
        "named\t" + kFolder + "\\A.LNK",
        "file\t11\t21\tC:\\Velmora\\bin\\a.exe",
    });
    const std::string compacted = RecordText({
        "install\tC:\\Velmora",
        "folder\t1\t" + kFolder,
        "dir\tC:\\Velmora",
        "dir\tC:\\Velmora\\bin",
        "file\t10\t20\tC:\\Velmora\\bin\\a.exe",
        "file\t11\t21\tC:\\Velmora\\bin\\a.exe",
        "link\t31\t41\t" + kFolder + "\\a.lnk",
    });
    auto r = InstallRecord::Parse(journal);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->files, (std::vector<InstallRecord::File>{
                            {"C:\\Velmora\\bin\\a.exe", 11, 21, win::FileStamp{10, 20}}}));
    EXPECT_EQ(r->shortcuts, (std::vector<InstallRecord::File>{{kFolder + "\\a.lnk", 31, 41}}));
    EXPECT_EQ(r->Serialize(), compacted);
    EXPECT_EQ(InstallRecord::Parse(compacted), r);
}

// A file or link written again keeps the stamp of the copy on disk until
// the new copy is named as having taken its place; a second replacement
// before that keeps the first one's, which is still what the disk holds.
TEST(InstallRecordTest, AReplacedEntryKeepsTheStampOnDiskUntilItsReplacementIsNamed) {
    using Stamp = win::FileStamp;
    const Stamp a{1, 10}, b{2, 20}, c{3, 30};
    const std::optional<Stamp> none;
    struct Case {
        const char* what;
        std::vector<std::optional<Stamp>> steps; // a stamp written, or nothing: named
        Stamp stamp;
        std::optional<Stamp> replaced;
    } cases[] = {
        {"written once", {a}, a, none},
        {"replaced, not yet named", {a, b}, b, a},
        {"replaced and named", {a, b, none}, b, none},
        {"replaced twice before naming", {a, b, c}, c, a},
        {"named between two replacements", {a, b, none, c}, c, b},
        {"written back to the copy on disk", {a, b, a}, a, none},
        {"the same line again", {a, b, b}, b, a},
        {"named with nothing pending", {a, none}, a, none},
    };
    const std::string path = "C:\\Velmora\\bin\\Tunnel.exe";
    for (const Case& c : cases) {
        for (bool link : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (link ? " (link)" : " (file)"));
            InstallRecord r;
            for (const auto& step : c.steps)
                r.Apply(!step  ? RecordLine::Named(path)
                        : link ? RecordLine::Link(path, *step)
                               : RecordLine::File(path, *step));
            const auto& list = link ? r.shortcuts : r.files;
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].Stamp(), c.stamp);
            EXPECT_EQ(list[0].replaced, c.replaced);
            EXPECT_EQ(r.ReplacementPending(path), c.replaced.has_value());
            EXPECT_EQ(InstallRecord::Parse(r.Serialize()), r) << r.Serialize();
        }
    }
}

// Each kind of line, whatever it is, is read, written, compared, checked
// and counted: one left out of any of these fails here.
TEST(InstallRecordTest, EveryKindOfLineGoesThroughEveryOperation) {
    using Kind = InstallRecord::Kind;
    for (int k = 0; k <= static_cast<int>(Kind::Named); ++k) {
        const Kind kind = static_cast<Kind>(k);
        SCOPED_TRACE(std::string(InstallRecord::TagOf(kind)));
        RecordLine line{kind, "C:\\Velmora\\bin", {4, 5}, true};
        EXPECT_EQ(line.Text().rfind(std::string(InstallRecord::TagOf(kind)) + "\t", 0), 0u);

        InstallRecord r;
        r.Apply(line);
        if (InstallRecord::Amends(kind)) {
            EXPECT_EQ(InstallRecord::RemovalOf(kind), InstallRecord::Removal::Nothing);
            EXPECT_TRUE(r.Empty()) << "an amending line adds nothing of its own";
            continue;
        }
        EXPECT_NE(InstallRecord::RemovalOf(kind), InstallRecord::Removal::Nothing);
        EXPECT_FALSE(r.Empty());
        EXPECT_FALSE(r == InstallRecord());
        EXPECT_EQ(r.Serialize(), InstallRecord::kHeader + std::string("\n") + line.Text());
        EXPECT_EQ(InstallRecord::Parse(InstallRecord::kHeader + std::string("\n") + line.Text()),
                  r);
        EXPECT_TRUE(r.Writable());

        line.path += "\nfile\t1\t2\tC:\\planted";
        EXPECT_FALSE(line.Writable());
        InstallRecord bad;
        bad.Apply(line);
        EXPECT_FALSE(bad.Writable());
    }
}

TEST(InstallRecordTest, PathsWithControlCharactersAreNeverWritten) {
    TempMachine machine;
    InstallRecord r = Sample();
    r.directories.push_back("C:\\bad\nname");
    EXPECT_FALSE(RecordFile().Save(r));
    EXPECT_FALSE(RecordFile().Read());

    InstallJournal journal;
    ASSERT_TRUE(journal.Open());
    journal.Write(RecordLine::Directory("C:\\bad\nname"));
    EXPECT_FALSE(journal.Sync());
    auto loaded = RecordFile().Read();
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
    journal.Write(RecordLine::Install("C:\\Velmora"));
    journal.Write(RecordLine::Directory("C:\\Velmora\\src"));
    journal.Write(RecordLine::File("C:\\Velmora\\src\\a.cpp", {7, 8}));
    // On disk before any sync, as a killed program would leave it.
    auto onDisk = RecordFile().Read();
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
    std::ifstream aside(RecordFile().Location().string() + ".damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), damaged);
    EXPECT_TRUE(journal.Record().Empty());
}

// A reinstallation killed after a line of a replaced file or link and
// before the new copy took its name leaves the old copy, which the record
// still owns; once the new one is named, only its stamp counts. The line
// that names it is written only when there was something to name.
TEST(InstallJournalTest, AReplacementKilledBeforeItTookItsNameKeepsBothStamps) {
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "link" : "file");
        TempMachine machine;
        const std::string path = link ? kFolder + "\\Tunnel.lnk" : "C:\\Velmora\\Tunnel.exe";
        auto written = [&](const win::FileStamp& stamp) {
            return link ? RecordLine::Link(path, stamp) : RecordLine::File(path, stamp);
        };
        const win::FileStamp first{300, 1}, second{300, 2}, third{301, 3};
        {
            InstallJournal journal;
            ASSERT_TRUE(journal.Open());
            ASSERT_TRUE(journal.Write(written(first)));
            ASSERT_TRUE(journal.Write(RecordLine::Named(path)));
            EXPECT_EQ(ReadRecordFile().find("named"), std::string::npos)
                << "nothing was replaced: nothing to name";
        }
        {
            InstallJournal journal;
            ASSERT_TRUE(journal.Open());
            ASSERT_TRUE(journal.Write(written(second)));
            // Killed here: the lines are on disk, the new copy never took its name.
        }
        auto killed = RecordFile().Read();
        ASSERT_TRUE(killed);
        const InstallRecord::File both(path, 300, 2, first);
        EXPECT_EQ(link ? killed->shortcuts : killed->files, std::vector<InstallRecord::File>{both});

        InstallJournal journal;
        ASSERT_TRUE(journal.Open());
        EXPECT_EQ(ReadRecordFile().find("named"), std::string::npos);
        ASSERT_TRUE(journal.Write(written(third)));
        ASSERT_TRUE(journal.Write(RecordLine::Named(path)));
        EXPECT_NE(ReadRecordFile().find("named\t" + path + "\n"), std::string::npos);
        auto named = RecordFile().Read();
        ASSERT_TRUE(named);
        const InstallRecord::File only(path, 301, 3);
        EXPECT_EQ(link ? named->shortcuts : named->files, std::vector<InstallRecord::File>{only});
        EXPECT_EQ(*named, journal.Record());
    }
}

} // namespace
