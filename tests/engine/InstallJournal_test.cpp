// The journal: the record on disk as an installation writes it.
#include "engine/CopyInstallation.h"
#include "engine/InstallJournal.h"
#include "engine/InstallRecord.h"
#include "engine/RecordFile.h"
#include "platform/base/AtomicReplacement.h"
#include "tests/engine/SampleRecord.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

namespace {

std::string ReadRecordFile() {
    std::ifstream in(RecordFile().Location(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteRecordFile(const std::string& text) {
    std::ofstream(RecordFile().Location(), std::ios::binary) << text;
}

// The journal takes over the record on disk: earlier runs merged, a cut
// last line dropped before anything is appended after it, and every entry
// on disk the moment it is made.
TEST(InstallJournalTest, OpenMergesTheEarlierRecordAndAppendsAsItGoes) {
    TempMachine machine;
    const std::string earlier = SampleRecord().Serialize();
    WriteRecordFile(earlier + "file\t5\t6\tC:\\Velmora\\cut"); // killed mid-append

    InstallJournal journal;
    ASSERT_TRUE(journal.Open());
    EXPECT_TRUE(journal.Write(RecordLine::Install("C:\\Velmora")));
    EXPECT_TRUE(journal.Write(RecordLine::Directory("C:\\Velmora\\src")));
    EXPECT_TRUE(journal.Write(RecordLine::File("C:\\Velmora\\src\\a.cpp", {7, 8})));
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
        const std::string path = link ? kSampleFolder + "\\Tunnel.lnk" : "C:\\Velmora\\Tunnel.exe";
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

// The record Open writes is synced while the Copying dialog comes up; a
// disk that fails that sync is found by the first entry, before the copy
// makes anything, and the earlier record stays as it was. The sync is held
// until the first entry is on its way, so an entry that did not wait for it
// would be appended to a record that is then lost.
TEST(InstallJournalTest, ARecordThatCannotBeSyncedStopsTheCopyBeforeItMakesAnything) {
    TempMachine machine;
    machine.AddDriveTableLine(std::string("D: cdrom ") + VELMORA_CD_DIR);
    const std::string earlier = SampleRecord().Serialize();
    WriteRecordFile(earlier);

    std::mutex mutex;
    std::condition_variable changed;
    bool copyBegins = false;
    platform::OverrideReplacementSync([&](int) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return copyBegins; });
        errno = EIO;
        return -1;
    });
    {
        InstallJournal journal;
        ASSERT_TRUE(journal.Open()) << "the record was written: only its sync is to come";
        {
            std::lock_guard lock(mutex);
            copyBegins = true;
        }
        changed.notify_all();
        const DWORD failed = platform::Result::FromErrno(EIO).Error();
        EXPECT_EQ(journal.Write(RecordLine::Install("C:\\Velmora")).Error(), failed);
        EXPECT_EQ(CopyInstallation("D:", "C:\\Velmora", {}, journal).Error(), failed);
        EXPECT_FALSE(std::filesystem::exists(machine.DriveC() / "Velmora"));
        EXPECT_FALSE(journal.Sync()) << "nothing is ever reported recorded";
    }
    EXPECT_EQ(ReadRecordFile(), earlier);
    for (const auto& entry : std::filesystem::directory_iterator(machine.MachineDir()))
        EXPECT_EQ(entry.path().filename().string().rfind(".install-record", 0), std::string::npos)
            << "a temporary file is left: " << entry.path();
}

} // namespace
