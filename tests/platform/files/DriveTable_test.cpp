#include "platform/base/MachineDirectory.h"
#include "platform/files/DriveTable.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using platform::DriveTable;

namespace {

TEST(DriveTableFile, AHashStartsACommentOnlyAtTheStartOfALineOrAfterABlank) {
    TempMachine machine;
    const fs::path root = machine.Root();
    struct Case {
        const char* line;
        std::optional<fs::path> driveM; // the folder M: maps, or none
    } cases[] = {
        {"M: cdrom {}/disc#2", root / "disc#2"},
        {"M: cdrom {}/#1", root / "#1"},
        {"M: cdrom {}/disc # a comment", root / "disc"},
        {"M: cdrom {}/disc\t# after a tab", root / "disc"},
        {"M: cdrom {}/disc#2 # both", root / "disc#2"},
        {"# M: cdrom {}/disc", std::nullopt},
        {"   # M: cdrom {}/disc", std::nullopt},
        {"M: cdrom #{}/disc", std::nullopt}, // the folder itself is commented out
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        line.replace(line.find("{}"), 2, root.string());
        SCOPED_TRACE(line);
        fs::remove(platform::DriveTableFile());
        machine.AddDriveTableLine(line);
        std::optional<platform::Drive> found;
        for (const auto& drive : DriveTable::Drives()) {
            if (drive.letter == 'M')
                found = drive;
        }
        ASSERT_EQ(found.has_value(), c.driveM.has_value());
        if (found) {
            EXPECT_EQ(found->root, *c.driveM);
            EXPECT_EQ(found->type, UINT(win::DRIVE_CDROM));
        }
    }
}

} // namespace
