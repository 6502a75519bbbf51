/*
 * Takes the record file through its life on disk: absent, saved and read back, found damaged and
 * moved aside, refused on saving, and removed. Each test works in the directory of its own
 * temporary machine. Loading tells an absent record from a damaged one, and a damaged one is
 * renamed, which frees the place for the next record.
 */
#include "engine/RecordFile.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// The file entry also carries the stamp of a copy it replaces, so a round trip covers an
// unfinished replacement too. Its time has more digits than a double can hold and comes back equal
// only if it stays an integer.
InstallRecord OneInstallation() {
    InstallRecord r;
    r.AddInstallDir("C:\\Velmora");
    r.AddDirectory("C:\\Velmora");
    r.AddFile({"C:\\Velmora\\bin\\demo.exe", 24576, 883612800123456789, win::FileStamp{1, 2}});
    return r;
}

// Read in binary so that the bytes compare exactly; a file that cannot be opened gives an empty
// string.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The three things a load can find, and a damaged record kept for a person
// to read: each under a name of its own, never over an earlier one.
TEST(RecordFileTest, ARecordIsLoadedAndADamagedOneSetAsideUnderANameOfItsOwn) {
    TempMachine machine;
    const RecordFile file;
    EXPECT_EQ(file.Location(), machine.MachineDir() / "install-record.txt");
    EXPECT_EQ(file.LoadOrSetAside().state, RecordFile::Loaded::State::None);

    ASSERT_TRUE(file.Save(OneInstallation()));
    RecordFile::Loaded loaded = file.LoadOrSetAside();
    EXPECT_EQ(loaded.state, RecordFile::Loaded::State::Record);
    EXPECT_EQ(loaded.record, OneInstallation());
    EXPECT_EQ(file.Read(), OneInstallation());

    std::vector<fs::path> asides;
    // One text has a good header and a bad line, the other has no header at all; both count as
    // damaged.
    for (const char* damaged : {"VELMORA-INSTALL-RECORD 2\nwhat is this\n", "not a record\n"}) {
        std::ofstream(file.Location(), std::ios::binary) << damaged;
        loaded = file.LoadOrSetAside();
        EXPECT_EQ(loaded.state, RecordFile::Loaded::State::Damaged);
        ASSERT_TRUE(loaded.setAsideAs);
        EXPECT_EQ(Contents(*loaded.setAsideAs), damaged);
        // The record was moved, not copied, so the next round writes a new file here.
        EXPECT_FALSE(fs::exists(file.Location()));
        asides.push_back(*loaded.setAsideAs);
    }
    EXPECT_EQ(asides, (std::vector<fs::path>{file.Location().string() + ".damaged",
                                             file.Location().string() + ".damaged-2"}));
    // The copies are listed in the order they were set aside, the unnumbered name first.
    EXPECT_EQ(file.DamagedCopies(), asides);
}

TEST(RecordFileTest, ARecordWithAControlCharacterIsNeverWrittenAndRemoveLeavesNone) {
    TempMachine machine;
    const RecordFile file;
    // A good record goes to disk first, so that the refused save below has something it could
    // spoil.
    ASSERT_TRUE(file.Save(OneInstallation()));
    InstallRecord bad = OneInstallation();
    bad.directories.push_back("C:\\bad\nname");
    EXPECT_FALSE(file.Save(bad));
    // errno is checked straight after the failed save, before a later call can change it.
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(file.Read(), OneInstallation()) << "the record on disk is as it was";

    EXPECT_TRUE(file.Remove());
    EXPECT_FALSE(file.Read());
    EXPECT_TRUE(file.Remove()) << "none to remove is none left";
}

} // namespace
