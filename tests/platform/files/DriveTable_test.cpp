/*
 * Checks how a line of drive table text becomes a drive, and which drive kind a mounted file
 * system gets. The first test writes one line at a time into a temporary machine's table and reads
 * the outcome back through DriveTable::Drives(). The second hands mount descriptions straight to
 * DriveTable::TypeOfMount and needs no table line. Both trace the row at hand, so a failure names
 * its case.
 */
#include "platform/base/MachineDirectory.h"
#include "platform/files/DriveTable.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using platform::DriveTable;

namespace {

TEST(DriveTable, AHashStartsACommentOnlyAtTheStartOfALineOrAfterABlank) {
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
        // The braces stand for the machine's root, known only at run time. A new row must hold
        // them too: without them find gives npos and replace throws.
        line.replace(line.find("{}"), 2, root.string());
        SCOPED_TRACE(line);
        // Without a fresh table, an M: line left by the row before could answer for a row that
        // expects no drive.
        fs::remove(platform::DriveTableFile());
        machine.AddDriveTableLine(line);
        std::optional<platform::Drive> found;
        for (const auto& drive : DriveTable::Drives()) {
            if (drive.letter == 'M')
                found = drive;
        }
        // A mismatch stops the test here, so below c.driveM is dereferenced only when it holds a
        // folder.
        ASSERT_EQ(found.has_value(), c.driveM.has_value());
        if (found) {
            EXPECT_EQ(found->root, *c.driveM);
            EXPECT_EQ(found->type, UINT(win::DRIVE_CDROM));
        }
    }
}

// What a mount gets a letter as, by its file system, its source and its
// folder. FUSE programs name themselves in the type and choose their
// source: a device, an image file, or only their own name.
TEST(DriveTable, FuseDiscsAndMediaGetTheirKindAndOtherFuseMountsNone) {
    TempMachine machine;
    const fs::path image = machine.Root() / "stick.img";
    const fs::path program = machine.Root() / "Tool.AppImage";
    // Both files must exist, as the kind can depend on it: fuse.exfat from the bare name "exfat"
    // is removable, but from this image file it is fixed.
    std::ofstream(image) << "x";
    std::ofstream(program) << "x";
    constexpr std::optional<UINT> none;
    struct Row {
        std::string source, dir, type;
        std::optional<UINT> kind;
    } rows[] = {
        {"fuseiso", "/media/me/cd", "fuse.fuseiso", win::DRIVE_CDROM},
        {"/home/me/Velmora.ISO", "/media/me/cd", "fuse.archivemount", win::DRIVE_CDROM},
        {"/dev/sr0", "/media/me/cd", "iso9660", win::DRIVE_CDROM},
        {"fusefat", "/media/me/STICK", "fuse.fusefat", win::DRIVE_REMOVABLE},
        {"exfat", "/media/me/CARD", "fuse.exfat", win::DRIVE_REMOVABLE},
        {image.string(), "/media/me/disk", "fuse", win::DRIVE_FIXED}, // ntfs-3g on an image
        {image.string(), "/media/me/disk", "fuse.exfat", win::DRIVE_FIXED},
        {"/dev/no-such-device", "/media/me/STICK", "fuseblk", win::DRIVE_REMOVABLE},
        {"me@host:", "/home/me/host", "fuse.sshfs", win::DRIVE_REMOTE},
        {program.string(), "/tmp/.mount_Tool", "fuse.Tool.AppImage", none},
        {"lxcfs", "/var/lib/lxcfs", "fuse.lxcfs", none},
        {"fuse-overlayfs", "/var/lib/containers/x", "fuse.fuse-overlayfs", none},
        {"gvfsd-fuse", "/run/user/1000/gvfs", "fuse.gvfsd-fuse", none},
        {"portal", "/run/user/1000/doc", "fuse.portal", none},
        {"fusectl", "/sys/fs/fuse/connections", "fusectl", none},
        {"/dev/vda1", "/home", "ext4", none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type + " from " + row.source + " on " + row.dir);
        EXPECT_EQ(DriveTable::TypeOfMount(row.source, row.dir, row.type), row.kind);
    }
    // A block device says itself whether it is removable.
    for (const char* device : {"/dev/loop0", "/dev/vda", "/dev/sda"}) {
        // Adding 5 skips "/dev/", so /dev/sda reads /sys/class/block/sda/removable.
        std::ifstream flag(std::string("/sys/class/block/") + (device + 5) + "/removable");
        int removable = 0;
        // Devices differ between hosts; one that is absent or has no readable flag is passed over.
        if (!fs::exists(device) || !(flag >> removable))
            continue;
        SCOPED_TRACE(device);
        // The folder and type are those of the /dev/no-such-device row, which expects removable;
        // here a flag of 0 must give fixed instead.
        EXPECT_EQ(DriveTable::TypeOfMount(device, "/media/me/STICK", "fuseblk"),
                  removable ? win::DRIVE_REMOVABLE : win::DRIVE_FIXED);
    }
}

} // namespace
