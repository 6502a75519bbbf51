#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "platform/formats/ShellLink.h"
#include "tests/support/LnkInfo.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

class ShellLinkTest : public ::testing::Test {
protected:
    // Writes the link's bytes as the file `name` of drive C:.
    void Write(const win::ShellLink& link, const std::string& name) {
        const std::vector<std::uint8_t> bytes = link.Serialize();
        std::ofstream(machine.DriveC() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    TempMachine machine;
};

// Every link is read back by an independent parser, which must take it
// without a complaint and show the fields as they were set.
TEST_F(ShellLinkTest, AnIndependentParserReadsTheFieldsBack) {
    WriteFile(machine.DriveC() / "Velmora" / "bin" / "Fire" / "Release" / "fire.exe", 3000);
    struct Case {
        const char* target;
        const char* description;
        const char* workingDirectory;
    } cases[] = {
        {"C:\\Velmora\\bin\\Fire\\Release\\fire.exe", "fire", "C:\\Velmora\\bin\\Fire\\Release"},
        // A target that does not exist (yet) is still linked by its path.
        {"C:\\Velmora\\bin\\DEMO.EXE", "DEMO", "C:\\Velmora\\bin"},
        // Names outside plain ASCII keep their letters in the Unicode copy.
        {"C:\\Spiele\\Gr\xC3\xBC\xC3\x9F"
         "e\\m\xC3\xA4nnchen.exe",
         "m\xC3\xA4nnchen",
         "C:\\Spiele\\Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"C:\\a.exe", "a long description with spaces", "C:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        win::ShellLink link;
        ASSERT_EQ(link.SetPath(c.target), win::S_OK);
        ASSERT_EQ(link.SetDescription(c.description), win::S_OK);
        ASSERT_EQ(link.SetWorkingDirectory(c.workingDirectory), win::S_OK);
        Write(link, "link.lnk");
        LnkInfo info = ReadLnkInfo(machine.DriveC() / "link.lnk");
        ASSERT_TRUE(info.ok) << info.output;
        EXPECT_EQ(info.localPath, c.target) << info.output;
        EXPECT_EQ(info.description, c.description) << info.output;
        EXPECT_EQ(info.workingDirectory, c.workingDirectory) << info.output;
    }
}

// A field that cannot be set is left out, and the link is written all the
// same with the fields that could be.
TEST_F(ShellLinkTest, AFieldThatCannotBeSetLeavesTheRestOfTheLinkWhole) {
    const std::string longDirectory = "C:\\" + std::string(300, 'a');
    struct Row {
        const char* what;
        std::string target;
        std::string description;
        std::string workingDirectory;
        std::string path;            // what the link records, "" for none
        std::string recordedFolder;  // likewise
        std::string recordedSummary; // likewise
    } rows[] = {
        {"a target too long for a path", longDirectory + "\\demo.exe", "Demo", longDirectory, "",
         "", "Demo"},
        {"a target without a drive", "demo.exe", "Demo", "", "", "", "Demo"},
        {"a description too long", "C:\\Velmora\\demo.exe", std::string(1100, 'd'), "C:\\Velmora",
         "C:\\Velmora\\demo.exe", "C:\\Velmora", ""},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        win::ShellLink link;
        link.SetPath(row.target);
        link.SetDescription(row.description);
        link.SetWorkingDirectory(row.workingDirectory);
        const std::string name = "link" + std::to_string(++n) + ".lnk";
        Write(link, name);
        const LnkInfo info = ReadLnkInfo(machine.DriveC() / name);
        EXPECT_TRUE(info.ok) << info.output;
        EXPECT_EQ(info.localPath, row.path) << info.output;
        EXPECT_EQ(info.workingDirectory, row.recordedFolder) << info.output;
        EXPECT_EQ(info.description, row.recordedSummary) << info.output;
    }
}

TEST_F(ShellLinkTest, TheHeaderCarriesTheTargetsStampAndTheDefaults) {
    fs::path target = machine.DriveC() / "fire.exe";
    WriteFile(target, 3000);
    win::ShellLink link;
    link.SetPath("C:\\fire.exe");
    std::vector<std::uint8_t> bytes = link.Serialize();
    ASSERT_GE(bytes.size(), 0x4Cu);
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
               std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(u32(0), 0x4Cu);
    EXPECT_EQ(u32(0x14), 0x82u) << "location and Unicode strings only";
    EXPECT_EQ(u32(0x18), win::GetFileAttributes("C:\\fire.exe"));
    EXPECT_EQ(u32(0x34), 3000u) << "the target's size";
    EXPECT_EQ(u32(0x38), 0u) << "no icon";
    EXPECT_EQ(u32(0x3C), 1u) << "shown normally";
    EXPECT_EQ(bytes[0x40] | bytes[0x41], 0) << "no hot key";
    EXPECT_EQ(u32(bytes.size() - 4), 0u) << "ends with the terminal block";
}

// A target path must be absolute and fit in MAX_PATH.
TEST_F(ShellLinkTest, ARelativeOrOverlongTargetIsRefused) {
    win::ShellLink relative;
    EXPECT_EQ(relative.SetPath("bin\\demo.exe"), win::E_INVALIDARG);
    EXPECT_EQ(relative.SetPath(std::string(300, 'a').insert(0, "C:\\")), win::E_INVALIDARG);
}

// The path limit counts characters as the link stores them (UTF-16), not
// the bytes of an accented name here: 259 are taken, 260 are not.
TEST_F(ShellLinkTest, PathsAreMeasuredInCharactersAsWindowsMeasuresThem) {
    std::string accented = "C:";
    for (int name = 0; name < 16; ++name) {
        accented += "\\";
        for (int c = 0; c < 15; ++c)
            accented += "\xC3\xA9";
    }
    accented += "\\abc"; // 2 + 16 * 16 + 4 = 262 characters
    const std::string longest = accented.substr(0, accented.size() - 3);
    const std::string over = accented.substr(0, accented.size() - 2);
    win::ShellLink link;
    EXPECT_EQ(link.SetPath(longest), win::S_OK);
    EXPECT_EQ(link.SetPath(over), win::E_INVALIDARG);
    EXPECT_EQ(link.SetWorkingDirectory(longest), win::S_OK);
    EXPECT_EQ(link.SetWorkingDirectory(over), win::E_INVALIDARG);
}

} // namespace
