// Install and Uninstall onto a FAT stick through FUSE (see FatStick): a
// file system that refuses every change of mode, rounds times and finds a
// name in any letter case.
#include "engine/RecordFile.h"
#include "tests/app/RecordedCommandsFixture.h"
#include "tests/support/FatStick.h"

#include <gmock/gmock.h>

#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class FatStickInstallTest : public install_test::RecordedCommandsFixture {
protected:
    void SetUp() override {
        RecordedCommandsFixture::SetUp();
        stick = std::make_unique<FatStick>(machine, 'E');
        if (!stick->Mounted())
            GTEST_SKIP() << stick->Error();
    }
    void TearDown() override {
        stick.reset();
        RecordedCommandsFixture::TearDown();
    }
    std::unique_ptr<FatStick> stick;
};

// Typed in capitals onto a stick that holds the folder in other case: the
// record and the messages give the stick's spelling, every file arrives
// whole, and Uninstall takes away all it made, however the stick keeps
// times: it keeps no file as changed.
TEST_F(FatStickInstallTest, TypedInOtherCaseInstallsAndUninstallsToTheUsersOwnFiles) {
    fs::create_directories(stick->Root() / "Velmora");
    WriteFile(stick->Root() / "Velmora" / "mine.txt", 4);

    ASSERT_THAT(Install("e:\\VELMORA"), ElementsAre("Velmora is now installed."));
    for (const char* tree : {"bin", "src"})
        EXPECT_EQ(Layout(stick->Root() / "Velmora" / tree), Layout(cd / tree)) << tree;
    std::ifstream record(RecordFile().Location());
    std::string line;
    std::getline(record, line); // the header
    while (std::getline(record, line))
        EXPECT_THAT(line, Not(HasSubstr("VELMORA"))) << "the typed spelling";

    const std::vector<std::string> said = Uninstall();
    ASSERT_FALSE(said.empty());
    for (const std::string& text : said)
        EXPECT_THAT(text, Not(HasSubstr("VELMORA")));
    EXPECT_EQ(install_test::NamesIn(stick->Root() / "Velmora"), std::set<std::string>{"mine.txt"})
        << ::testing::PrintToString(said);
    EXPECT_FALSE(fs::exists(Programs() / "Velmora"));
}

} // namespace
