// What the uninstallation tells about what it kept: the user's files, and the
// folders the user made, each named in the order a person reads them.
#include "engine/CopyInstallation.h"
#include "engine/InstallJournal.h"
#include "engine/Shortcuts.h"
#include "platform/base/LastError.h"
#include "platform/ui/WinApp.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempMachine.h"
#include "uninstall/UninstallCommand.h"

#include <gtest/gtest.h>

namespace {

// Uninstalls over files and folders the user added and checks the whole message: kept files, the
// user's own folders and the folders that still hold them are three separate lists.
TEST(KeptMessage, TheUsersFoldersAreListedAsFoldersAndNumbersGoByValue) {
    TempMachine machine;
    CWinApp app{"Velmora Install"};
    app.SetRegistryKey("Drevik");
    const auto cd = machine.MapDrive('D', "cdrom");
    WriteFile(cd / "bin" / "Demo" / "demo.exe", 30);
    WriteFile(cd / "src" / "Demo" / "demo.cpp", 20);
    {
        // The block ends the journal's life before the uninstallation reads the record.
        InstallJournal record;
        ASSERT_TRUE(record.Open());
        const platform::Result copied = CopyInstallation("D:", "C:\\Velmora", {}, record);
        ASSERT_TRUE(copied) << win::FormatMessage(copied.Error());
        platform::Directory folder;
        // No shortcuts are made, but the recorded folder must exist, or the shortcut stage would
        // show an error box the driver does not expect.
        ASSERT_TRUE(
            OpenShortcutFolder("C:\\Windows\\Start Menu\\Programs\\Velmora", record, folder));
        ASSERT_TRUE(record.Sync());
    }
    app.WriteProfileString("Locations", "Install", "C:\\Velmora");
    app.WriteProfileString("Locations", "Shortcuts", "C:\\Windows\\Start Menu\\Programs\\Velmora");
    // The user's own notes beside an installed source, and two folders of
    // theirs with something in each.
    const auto demo = machine.DriveC() / "Velmora" / "src" / "Demo";
    // Twelve notes are two more than the message names, which gives "and 2 more".
    for (int i = 1; i <= 12; ++i)
        WriteFile(demo / ("note" + std::to_string(i) + ".txt"), 1);
    // Compared as text, "Drafts 10" would come before "Drafts 9"; compared by value, 9 comes
    // first. Neither a.txt nor b.txt is named, as their folder stands for them.
    WriteFile(demo / "Drafts 10" / "a.txt", 1);
    WriteFile(demo / "Drafts 9" / "b.txt", 1);

    SeenWindow kept;
    ModalDriver driver;
    driver.Expect("Uninstall?").Press("Yes");
    driver.Expect("Message").Read(&kept).Press("OK");
    // This second box is the closing one; only the first is read.
    driver.Expect("Message").Press("OK");
    OnUninstallCommand(nullptr);
    EXPECT_TRUE(driver.Done()) << driver.Pending();

    const std::string d = "C:\\Velmora\\src\\Demo\\";
    std::string notes;
    // note10 follows note9 here, whereas text order would put it right after note1.
    for (int i = 1; i <= 10; ++i)
        notes += d + "note" + std::to_string(i) + ".txt\n";
    EXPECT_EQ(kept.text,
              "Velmora did not delete these files, because it did not install them or they were "
              "changed after the installation:\n\n" +
                  notes +
                  "and 2 more\n\n"
                  "These folders were not made by Velmora, so they were kept with everything in "
                  "them:\n\n" +
                  d + "Drafts 9\n" + d + "Drafts 10\n\n" +
                  "These folders were kept because they still hold them:\n\n"
                  "C:\\Velmora\nC:\\Velmora\\src\nC:\\Velmora\\src\\Demo\n\n"
                  "Everything else Velmora installed was removed.");
}

} // namespace
