#include "engine/InstallRecord.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

namespace {

InstallRecord Sample() {
    InstallRecord r;
    r.installDir = "C:\\Velmora";
    r.shortcutsFolder = "C:\\Windows\\Start Menu\\Programs\\Velmora";
    r.createdShortcutsFolder = true;
    r.directories = {"C:\\Velmora", "C:\\Velmora\\bin", "C:\\Velmora\\bin\\My Demo"};
    r.files = {{"C:\\Velmora\\bin\\My Demo\\demo.exe", 24576, 883612800123456789}};
    r.shortcuts = {{"C:\\Windows\\Start Menu\\Programs\\Velmora\\demo.lnk", 300, 1}};
    return r;
}

TEST(InstallRecordTest, SavedRecordReadsBackAndReplacesTheEarlierOne) {
    TempMachine machine;
    EXPECT_FALSE(InstallRecord::Load());
    InstallRecord first = Sample();
    ASSERT_TRUE(first.Save());
    EXPECT_EQ(InstallRecord::Load(), first);

    InstallRecord second = Sample();
    second.installDir = "D:\\Elsewhere";
    second.files.clear();
    ASSERT_TRUE(second.Save());
    EXPECT_EQ(InstallRecord::Load(), second);

    EXPECT_TRUE(InstallRecord::Remove());
    EXPECT_FALSE(InstallRecord::Load());
    EXPECT_TRUE(InstallRecord::Remove());
}

TEST(InstallRecordTest, ARecordCutShortOrDamagedIsNotTrusted) {
    const std::string whole = Sample().Serialize();
    ASSERT_TRUE(InstallRecord::Parse(whole));
    // Every prefix that stops before the end mark (a write that stopped
    // part-way) is refused.
    for (size_t n = 0; n + 1 < whole.size(); ++n)
        EXPECT_FALSE(InstallRecord::Parse(whole.substr(0, n))) << n;
    EXPECT_FALSE(InstallRecord::Parse(whole + "dir\tC:\\extra\n"));
    std::string badNumber = whole;
    badNumber.replace(badNumber.find("24576"), 5, "24x76");
    EXPECT_FALSE(InstallRecord::Parse(badNumber));
}

TEST(InstallRecordTest, PathsWithControlCharactersAreNeverWritten) {
    TempMachine machine;
    InstallRecord r = Sample();
    r.directories.push_back("C:\\bad\nname");
    EXPECT_FALSE(r.Save());
    EXPECT_FALSE(InstallRecord::Load());
}

} // namespace
