#include "engine/InstallJournal.h"
#include "engine/InstallRecord.h"
#include "engine/RecordFile.h"
#include "tests/engine/SampleRecord.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>

namespace {

// A record file of these lines, its header first (written out: the format
// is what earlier versions wrote).
std::string RecordText(std::initializer_list<std::string> lines) {
    std::string text = "VELMORA-INSTALL-RECORD 2\n";
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Runs merge: a directory made by any run stays made, a file written again
// takes its newest stamp (keeping the one it replaces until it is named),
// a folder is "made" if either run made it, and names that differ only in
// case are one entry.
TEST(InstallRecordTest, EntriesOfLaterRunsMergeIntoEarlierOnes) {
    InstallRecord r = SampleRecord();
    r.AddInstallDir("c:\\velmora");
    r.AddDirectory("C:\\VELMORA\\bin");
    r.AddFile({"C:\\Velmora\\BIN\\My Demo\\demo.exe", 1, 2});
    r.AddFolder(kSampleFolder, false);
    r.AddShortcut({kSampleFolder + "\\demo.lnk", 301, 5});
    r.AddInstallDir("D:\\Elsewhere");

    EXPECT_EQ(r.installDirs, (std::vector<std::string>{"C:\\Velmora", "D:\\Elsewhere"}));
    EXPECT_EQ(r.directories.size(), 3u);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].size, 1u);
    EXPECT_EQ(r.files[0].mtimeNs, 2);
    EXPECT_EQ(r.shortcutFolders, (std::vector<InstallRecord::Folder>{{kSampleFolder, true}}));
    EXPECT_EQ(r.shortcuts, (std::vector<InstallRecord::File>{
                               {kSampleFolder + "\\demo.lnk", 301, 5, win::FileStamp{300, 1}}}));
    EXPECT_TRUE(r.NamesInstallDir("C:\\VELMORA"));
    EXPECT_TRUE(r.FindFolder(kSampleFolder));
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
    const std::string whole = SampleRecord().Serialize();
    ASSERT_EQ(InstallRecord::Parse(whole), SampleRecord());
    const size_t lastLine = whole.rfind('\n', whole.size() - 2) + 1;
    for (size_t n = lastLine; n + 1 < whole.size(); ++n) {
        auto cut = InstallRecord::Parse(whole.substr(0, n));
        ASSERT_TRUE(cut) << n;
        EXPECT_TRUE(cut->shortcuts.empty()) << n;
        EXPECT_EQ(cut->files, SampleRecord().files) << n;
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
                                 kSampleFolder +
                                 "\n"
                                 "created-shortcuts-folder\t1\n"
                                 "dir\tC:\\Velmora\n"
                                 "file\t10\t20\tC:\\Velmora\\a.txt\n"
                                 "link\t30\t40\t" +
                                 kSampleFolder +
                                 "\\a.lnk\n"
                                 "end\n";
    auto r = InstallRecord::Parse(snapshot);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->installDirs, std::vector<std::string>{"C:\\Velmora"});
    EXPECT_EQ(r->shortcutFolders, (std::vector<InstallRecord::Folder>{{kSampleFolder, true}}));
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
        "folder\t1\t" + kSampleFolder,
        "dir\tC:\\Velmora",
        "dir\tC:\\Velmora\\bin",
        "dir\tC:\\Velmora\\src",
        "unmade\tC:\\Velmora\\src",
        "file\t10\t20\tC:\\Velmora\\bin\\a.exe",
        "link\t30\t40\t" + kSampleFolder + "\\a.lnk",
        "install\tc:\\velmora\\",
        "folder\t0\t" + kSampleFolder,
        "link\t31\t41\t" + kSampleFolder + "\\a.lnk",
        "named\t" + kSampleFolder + "\\A.LNK",
        "file\t11\t21\tC:\\Velmora\\bin\\a.exe",
    });
    const std::string compacted = RecordText({
        "install\tC:\\Velmora",
        "folder\t1\t" + kSampleFolder,
        "dir\tC:\\Velmora",
        "dir\tC:\\Velmora\\bin",
        "file\t10\t20\tC:\\Velmora\\bin\\a.exe",
        "file\t11\t21\tC:\\Velmora\\bin\\a.exe",
        "link\t31\t41\t" + kSampleFolder + "\\a.lnk",
    });
    auto r = InstallRecord::Parse(journal);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->files, (std::vector<InstallRecord::File>{
                            {"C:\\Velmora\\bin\\a.exe", 11, 21, win::FileStamp{10, 20}}}));
    EXPECT_EQ(r->shortcuts,
              (std::vector<InstallRecord::File>{{kSampleFolder + "\\a.lnk", 31, 41}}));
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

            // Read back from the journal those lines make, each other one
            // spelt otherwise, it is what they made applied one by one.
            std::string journal = RecordText({});
            InstallRecord applied;
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                const std::string spelt = i % 2 ? "c:\\velmora\\BIN\\tunnel.EXE" : path;
                const RecordLine line = !c.steps[i] ? RecordLine::Named(spelt)
                                        : link      ? RecordLine::Link(spelt, *c.steps[i])
                                                    : RecordLine::File(spelt, *c.steps[i]);
                journal += line.Text();
                applied.Apply(line);
            }
            EXPECT_EQ(InstallRecord::Parse(journal), applied) << journal;
        }
    }
}

// A journal of many paths, written again in any order and spelling, with
// or without `named` lines among them, reads as its lines applied one by
// one: the same entries, stamps and spellings, in the same order.
TEST(InstallRecordTest, AJournalReadsAsItsLinesAppliedOneByOne) {
    std::mt19937 random(1998);
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "with named lines" : "without named lines");
        std::string journal = RecordText({});
        InstallRecord applied;
        for (int i = 0; i < 400; ++i) {
            const int n = static_cast<int>(random() % 40);
            std::string path = "C:\\Velmora\\bin\\Demo" + std::to_string(n % 20) + ".exe";
            if (random() % 3 == 0)
                path = "c:\\VELMORA\\Bin\\demo" + std::to_string(n % 20) + ".EXE";
            const win::FileStamp stamp{random() % 3, static_cast<std::int64_t>(random() % 3)};
            const RecordLine line = named && random() % 4 == 0 ? RecordLine::Named(path)
                                    : n < 20                   ? RecordLine::File(path, stamp)
                                                               : RecordLine::Link(path, stamp);
            journal += line.Text();
            applied.Apply(line);
        }
        EXPECT_EQ(InstallRecord::Parse(journal), applied) << journal;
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
    InstallRecord r = SampleRecord();
    r.directories.push_back("C:\\bad\nname");
    EXPECT_FALSE(RecordFile().Save(r));
    EXPECT_FALSE(RecordFile().Read());

    InstallJournal journal;
    ASSERT_TRUE(journal.Open());
    EXPECT_FALSE(journal.Write(RecordLine::Directory("C:\\bad\nname")));
    EXPECT_FALSE(journal.Sync());
    auto loaded = RecordFile().Read();
    ASSERT_TRUE(loaded) << "the journal was not split by the line break";
    EXPECT_TRUE(loaded->directories.empty());
}

} // namespace
