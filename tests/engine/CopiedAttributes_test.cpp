// Files copied from the disc arrive with the archive attribute alone,
// whatever the disc's file carried.
#include "engine/CCopying.h"
#include "platform/files/FileSystem.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The attributes come with the sample disc and are not set here, so the test first makes sure they
// are present.
TEST(CopiedAttributes, ReadOnlyHiddenAndSystemAreCleared) {
    TempMachine machine;
    machine.AddDriveTableLine(std::string("D: cdrom ") + VELMORA_CD_DIR);
    platform::OverrideModuleFileName(fs::path(VELMORA_CD_DIR) / "setup");
    struct Row {
        const char* file; // beneath the disc and the installation alike
        DWORD onDisc;
    } rows[] = {
        {"src\\Tunnel\\tunnel.h", win::FILE_ATTRIBUTE_READONLY},
        {"bin\\Bounce\\Release\\bounce.dat",
         win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM},
    };
    // Limits the look at the disc to these three attributes; others that a file there may carry,
    // such as archive, do not matter.
    const DWORD kept =
        win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM;
    for (const Row& row : rows)
        ASSERT_EQ(win::GetFileAttributes(std::string("D:\\") + row.file) & kept, row.onDisc)
            << row.file << ": the sample disc lacks its attributes";

    InstallJournal journal;
    CCopying dialog(journal);
    dialog.m_strDestination = "C:\\Velmora";
    EXPECT_EQ(dialog.DoModal(), win::IDOK);
    // Here the whole value is compared without the mask, so tunnel.h must lose read-only and
    // bounce.dat both hidden and system, and each must have gained archive and nothing else.
    for (const Row& row : rows)
        EXPECT_EQ(win::GetFileAttributes(std::string("C:\\Velmora\\") + row.file),
                  win::FILE_ATTRIBUTE_ARCHIVE)
            << row.file;
}

} // namespace
