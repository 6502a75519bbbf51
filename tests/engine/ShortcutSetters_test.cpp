// A shortcut whose fields cannot all be set is still written, with the
// fields that could.
#include "engine/Shortcuts.h"
#include "tests/support/LnkInfo.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(ShortcutSetters, AFailingSetterDoesNotStopTheSave) {
    TempMachine machine;
    // 303 characters, beyond the 259 that Windows takes for a path, so neither the target nor the
    // working directory taken from it can be set.
    const std::string longDirectory = "C:\\" + std::string(300, 'a');
    struct Row {
        const char* what;
        std::string target;
        std::string description;
        std::string path;             // what the link records, "" for none
        std::string workingDirectory; // likewise
    } rows[] = {
        {"a target too long for a path", longDirectory + "\\demo.exe", "Demo", "", ""},
        {"a target without a drive", "demo.exe", "Demo", "", ""},
        {"a description too long", "C:\\Velmora\\demo.exe", std::string(1100, 'd'),
         "C:\\Velmora\\demo.exe", "C:\\Velmora"},
    };
    fs::create_directories(machine.DriveC() / "Links");
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A number for each row keeps a later link from replacing an earlier one.
        const std::string name = "link" + std::to_string(++n) + ".lnk";
        // The call reports success although a field was refused: its result stands for the written
        // file. The targets are never created, so a link does not need its program to exist.
        EXPECT_TRUE(
            win::Succeeded(CreateShortcut(row.target, "C:\\Links\\" + name, row.description)));
        const fs::path file = machine.DriveC() / "Links" / name;
        ASSERT_TRUE(fs::exists(file));
        const LnkInfo info = ReadLnkInfo(file);
        EXPECT_TRUE(info.ok) << info.output;
        EXPECT_EQ(info.localPath, row.path) << info.output;
        EXPECT_EQ(info.workingDirectory, row.workingDirectory) << info.output;
        // A description over 1023 characters is left out whole, not cut: the row with 1100 ends up
        // with none.
        EXPECT_EQ(info.description, row.description.size() > 1023 ? "" : row.description);
    }
}

} // namespace
