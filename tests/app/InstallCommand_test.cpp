// The Install command from the wizard to the record, over the real sample
// CD, answered as a person would.
#include "app/InstallCommand.h"
#include "engine/InstallRecord.h"
#include "engine/RecordFile.h"
#include "platform/files/FileSystem.h"
#include "platform/registry/Registry.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/WinApp.h"
#include "tests/app/InstallCommandFixture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempMachine.h"
#include "wizard/CChooseDirectory.h"
#include "wizard/CDirect3D.h"
#include "wizard/CProgramGroup.h"

#include <QCheckBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace {
using install_test::NamesIn;
using InstallCommandTest = install_test::InstallCommandFixture;

// The wizard is modal, so each window's answer is queued on the driver before RunInstallCommand
// starts; Done() afterwards shows that the queued windows were all met. A DirectX the demos accept
// is put in place first, which keeps the wizard to two pages.
TEST_F(InstallCommandTest, FinishWithTheDefaultsInstallsThenTellsThenRecords) {
    InstallCurrentDirectX();
    // An earlier value is planted so that the check made while the message is up can tell "not yet
    // written" from "written": without it, Install would be empty at that point.
    app.WriteProfileString("Locations", "Install", "C:\\Earlier");
    ModalDriver driver;
    SeenWindow done;
    std::string installWhileShown, shortcutsWhileShown;
    driver.Expect("Destination Directory").Press(ID_WIZNEXT);
    driver.Expect("Start Menu Folder")
        .Do([](QWidget* w) { EXPECT_EQ(FindButtonByText(w, "Next >"), nullptr); })
        .Press(ID_WIZFINISH);
    // The settings have to be read inside the callback, while the message is still open. Once
    // RunInstallCommand returns they already hold the new values, and the order of the two steps
    // could no longer be seen.
    driver.Expect("Message")
        .Read(&done)
        .Do([&](QWidget*) {
            installWhileShown = Setting("Install");
            shortcutsWhileShown = Setting("Shortcuts");
        })
        .Press("OK");
    RunInstallCommand(nullptr);
    ASSERT_TRUE(driver.Done()) << driver.Pending();

    EXPECT_EQ(done.text, "Velmora is now installed.");
    EXPECT_EQ(done.icon, QMessageBox::Information);
    EXPECT_EQ(installWhileShown, "C:\\Earlier") << "the settings come after the message";
    EXPECT_EQ(shortcutsWhileShown, "");

    // Layout pairs each name with its contents, so a file that arrived under the right name but
    // damaged fails here as well as a missing one.
    EXPECT_EQ(Layout(C() / "Velmora" / "bin"), Layout(cd / "bin"));
    EXPECT_EQ(Layout(C() / "Velmora" / "src"), Layout(cd / "src"));
    // The whole set is compared, so a surplus shortcut fails as surely as a missing one, and the
    // letter case of each name counts.
    const std::set<std::string> links = {"BOUNCE.lnk", "terrain.lnk", "Tunnel.lnk", "viewe.lnk"};
    EXPECT_EQ(NamesIn(Programs() / "Velmora"), links);

    EXPECT_EQ(Setting("Install"), "C:\\Velmora");
    EXPECT_EQ(Setting("Shortcuts"), "C:\\Windows\\Start Menu\\Programs\\Velmora");

    auto record = RecordFile().Read();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->installDirs, std::vector<std::string>{"C:\\Velmora"});
    EXPECT_EQ(record->shortcutFolders, (std::vector<InstallRecord::Folder>{
                                           {"C:\\Windows\\Start Menu\\Programs\\Velmora", true}}));
    EXPECT_EQ(record->directories.front(), "C:\\Velmora");
    // The record lists directories apart from files, so only regular files are counted here: a
    // folder such as bin adds 0, a file adds 1.
    size_t installedFiles = 0;
    for (const auto& name : NamesIn(C() / "Velmora"))
        installedFiles += fs::is_regular_file(C() / "Velmora" / name);
    EXPECT_EQ(record->files.size(), installedFiles);
    EXPECT_EQ(record->shortcuts.size(), links.size());
}

// Both passes use the same machine, so the second also relies on the first having left nothing.
// Its Next on the directory page shows that choosing a destination creates no folder and writes no
// setting by itself.
TEST_F(InstallCommandTest, CancelOnEitherPageLeavesNothingBehind) {
    InstallCurrentDirectX();
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        ModalDriver driver;
        if (page == 0) {
            driver.Expect("Destination Directory").Press("Cancel");
        } else {
            driver.Expect("Destination Directory").Press(ID_WIZNEXT);
            driver.Expect("Start Menu Folder").Press("Cancel");
        }
        RunInstallCommand(nullptr);
        ASSERT_TRUE(driver.Done()) << driver.Pending();
        EXPECT_FALSE(fs::exists(C() / "Velmora"));
        EXPECT_FALSE(fs::exists(Programs() / "Velmora"));
        EXPECT_EQ(Setting("Install"), "");
        EXPECT_EQ(Setting("Shortcuts"), "");
        EXPECT_FALSE(RecordFile().Read());
    }
}

// The settings stay unwritten, but the record names what the copy wrote
// before it failed, so a later installation and its Uninstall remove it.
TEST_F(InstallCommandTest, AFailingCopySaysSoAndRecordsWhatItWrote) {
    InstallCurrentDirectX();
    // A file already stands where the copy wants to put its own terrain.exe, and being read-only
    // it cannot be replaced. It must be written before the attribute is set.
    WriteFile(C() / "Velmora" / "bin" / "Terrain" / "terrain.exe", 3);
    ASSERT_TRUE(win::SetFileAttributes("C:\\Velmora\\bin\\Terrain\\terrain.exe",
                                       win::FILE_ATTRIBUTE_READONLY));
    ModalDriver driver;
    SeenWindow system, failed;
    driver.Expect("Destination Directory").Press(ID_WIZNEXT);
    driver.Expect("Start Menu Folder").Press(ID_WIZFINISH);
    // Both windows are titled "Error", so only their order tells them apart: the system's reason
    // comes first, then the command's own message.
    driver.Expect("Error").Read(&system).Press("OK");
    driver.Expect("Error").Read(&failed).Press("OK");
    RunInstallCommand(nullptr);
    ASSERT_TRUE(driver.Done()) << driver.Pending();
    EXPECT_EQ(system.text, "Access is denied.");
    EXPECT_EQ(failed.text, "Failed to install Velmora!");
    EXPECT_EQ(failed.icon, QMessageBox::Critical);
    EXPECT_FALSE(fs::exists(Programs() / "Velmora"));
    EXPECT_EQ(Setting("Install"), "");
    auto record = RecordFile().Read();
    ASSERT_TRUE(record);
    // The two sets must match in both directions: a file on the disk that the record lacks fails,
    // and so does a recorded file that is not there. The walk takes in hidden names too, so a
    // temporary file left by the copy would also show up.
    std::set<std::string> recorded, written;
    for (const auto& f : record->files)
        recorded.insert(f.path);
    for (auto& e : fs::recursive_directory_iterator(C() / "Velmora")) {
        // terrain.exe was there before the copy and was not written by it, so the record must not
        // claim it.
        if (!e.is_regular_file() || e.path().filename() == "terrain.exe")
            continue;
        // The host path is turned into the form the record uses: Velmora/bin/x under the drive's
        // folder becomes C:\Velmora\bin\x.
        std::string path = "C:\\" + fs::relative(e.path(), C()).string();
        std::replace(path.begin(), path.end(), '/', '\\');
        written.insert(path);
    }
    EXPECT_EQ(recorded, written);
}

// The record keeps both: an Uninstall removes both installations. Either
// time, the settings (keys made on the first, values replaced on the second)
// are saved in one rewrite of the hive.
TEST_F(InstallCommandTest, ASecondInstallationElsewhereTakesOverTheSettingsAndJoinsTheRecord) {
    InstallCurrentDirectX();
    for (const char* where : {"C:\\Velmora", "C:\\Velmora Two"}) {
        SCOPED_TRACE(where);
        ModalDriver driver;
        // The rewrite count only ever serves as a difference. It is taken while the success
        // message is up, after the copy and before the settings, so that only the settings' own
        // rewrites are measured.
        std::uint64_t rewritesBeforeSettings = 0;
        driver.Expect("Destination Directory").Press("Change Directory...");
        driver.Expect("Choose Directory")
            .Type(CChooseDirectory::IDC_DIRECTORY, where)
            .Press(win::IDOK);
        driver.Expect("Destination Directory").Press(ID_WIZNEXT);
        // Skipping three characters drops the drive and backslash: "C:\Velmora Two" gives the
        // folder name "Velmora Two". Each installation thus gets a shortcut folder of its own.
        driver.Expect("Start Menu Folder")
            .Type(CProgramGroup::IDC_FOLDER_NAME, where + 3)
            .Press(ID_WIZFINISH);
        driver.Expect("Message")
            .Do([&](QWidget*) { rewritesBeforeSettings = platform::HiveRewriteCount(); })
            .Press("OK");
        RunInstallCommand(nullptr);
        ASSERT_TRUE(driver.Done()) << driver.Pending();
        // Two entries, Install and Shortcuts, are saved, yet the difference must be 1.
        EXPECT_EQ(platform::HiveRewriteCount() - rewritesBeforeSettings, 1u);
    }
    EXPECT_EQ(Setting("Install"), "C:\\Velmora Two");
    EXPECT_EQ(Setting("Shortcuts"), "C:\\Windows\\Start Menu\\Programs\\Velmora Two");
    EXPECT_EQ(RecordFile().Read()->installDirs,
              (std::vector<std::string>{"C:\\Velmora", "C:\\Velmora Two"}));
    EXPECT_TRUE(fs::exists(C() / "Velmora" / "bin" / "Terrain" / "terrain.exe"))
        << "the first files stay";
    EXPECT_TRUE(fs::exists(C() / "Velmora Two" / "bin" / "Terrain" / "terrain.exe"));
    EXPECT_TRUE(fs::exists(Programs() / "Velmora" / "BOUNCE.lnk"));
}

TEST_F(InstallCommandTest, AnOlderDirectXAddsAPageThatInstallsIt) {
    struct Case {
        const char* what;
        bool ticked;
    } cases[] = {{"left ticked", true}, {"unticked", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ticked pass installs this file, and with it in place the next pass would not be
        // offered the Direct3D page. On the first pass there is nothing to remove, which is no
        // error.
        fs::remove(System() / "d3drm.dll");
        ModalDriver driver;
        SeenWindow directX, done;
        bool enabled = false, tickedAtFirst = false;
        std::string message;
        driver.Expect("Destination Directory").Press(ID_WIZNEXT);
        driver.Expect("Start Menu Folder")
            .Do([](QWidget* w) { EXPECT_EQ(FindButtonByText(w, "Finish"), nullptr); })
            .Press(ID_WIZNEXT);
        // The box is read before Check changes it, so tickedAtFirst holds the page's own default.
        // Were there no check box, both flags would stay false and the test would fail.
        driver.Expect("Direct3D")
            .Do([&](QWidget* w) {
                for (auto* box : w->findChildren<QCheckBox*>()) {
                    enabled = box->isEnabled();
                    tickedAtFirst = box->isChecked();
                }
            })
            .Check(CDirect3D::IDC_INSTALL_DIRECTX, c.ticked)
            .Press(ID_WIZFINISH);
        // Ticked, two messages appear, the DirectX one before the final one; unticked, only the
        // final one is expected.
        if (c.ticked)
            driver.Expect("Message").Read(&directX).Press("OK");
        driver.Expect("Message").Read(&done).Press("OK");
        RunInstallCommand(nullptr);
        ASSERT_TRUE(driver.Done()) << driver.Pending();
        EXPECT_TRUE(enabled);
        EXPECT_TRUE(tickedAtFirst);
        EXPECT_EQ(done.text, "Velmora is now installed.");
        if (c.ticked) {
            EXPECT_EQ(directX.text, "DirectX has been installed.");
            EXPECT_TRUE(fs::exists(System() / "d3drm.dll"));
        } else {
            EXPECT_FALSE(fs::exists(System() / "d3drm.dll"));
        }
    }
}

} // namespace

#include "uninstall/UninstallCommand.h"

namespace {

// The destination here is a drive's root, which also holds files that are not the installation's.
// Uninstall must therefore take away bin and src and leave the neighbouring folder alone.
TEST_F(InstallCommandTest, AnInstallationToADriveRootIsRemovedWithoutTouchingTheRestOfTheDrive) {
    InstallCurrentDirectX();
    const fs::path e = machine.MapDrive('E', "fixed");
    WriteFile(e / "photos" / "cat.jpg", 50, 'c');
    {
        // The block ends the installation's driver before the one for Uninstall is made.
        ModalDriver driver;
        driver.Expect("Destination Directory").Press("Change Directory...");
        driver.Expect("Choose Directory")
            .Type(CChooseDirectory::IDC_DIRECTORY, "E:\\")
            .Press(win::IDOK);
        driver.Expect("Destination Directory").Press(ID_WIZNEXT);
        driver.Expect("Start Menu Folder").Press(ID_WIZFINISH);
        driver.Expect("Message").Press("OK");
        RunInstallCommand(nullptr);
        ASSERT_TRUE(driver.Done()) << driver.Pending();
    }
    // The root typed as "E:\" is stored without its trailing backslash.
    EXPECT_EQ(Setting("Install"), "E:");
    EXPECT_EQ(Layout(e / "bin"), Layout(cd / "bin"));

    ModalDriver driver;
    SeenWindow done;
    driver.Expect("Uninstall?").Press("Yes");
    driver.Expect("Message").Read(&done).Press("OK");
    OnUninstallCommand(nullptr);
    ASSERT_TRUE(driver.Done()) << driver.Pending();
    EXPECT_EQ(done.text, "Velmora is now Uninstalled!");
    EXPECT_FALSE(fs::exists(e / "bin"));
    EXPECT_FALSE(fs::exists(e / "src"));
    // The contents are compared, not just the presence of the file, so a picture emptied or
    // overwritten would be noticed.
    EXPECT_EQ(ReadFile(e / "photos" / "cat.jpg"), std::string(50, 'c'));
    EXPECT_FALSE(fs::exists(Programs() / "Velmora"));
    EXPECT_EQ(Setting("Install"), "");
}

} // namespace
