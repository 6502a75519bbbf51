/*
 * Runs the uninstall command against a fresh emulated machine and checks the files, settings,
 * record and message boxes it leaves. The fixture maps a small CD as D:, and Install() lays down
 * the trees, shortcuts, record and settings through the engine's own functions. A test then
 * changes something, scripts the boxes it expects on a ModalDriver in the order they appear, and
 * calls OnUninstallCommand. Where the status lines and the bar matter, it passes in a
 * WatchedDeleting as the removal dialog and reads what that collected.
 */
#include "engine/AppWizard.h"
#include "engine/CopyInstallation.h"
#include "engine/InstallJournal.h"
#include "engine/InstallRecord.h"
#include "engine/RecordFile.h"
#include "engine/Shortcuts.h"
#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Animation.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/Shell.h"
#include "platform/ui/WinApp.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempMachine.h"
#include "uninstall/CDeleting.h"
#include "uninstall/CUninstall.h"
#include "uninstall/UninstallCommand.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

constexpr const char* kInstallDir = "C:\\Velmora";
constexpr const char* kFolder = "C:\\Windows\\Start Menu\\Programs\\Velmora";
// The path is written out, so this text fits only an installation to kInstallDir.
const std::string kDeleteFailure =
    "Failed to delete installation directory!\n\nC:\\Velmora\n\nYou will have to delete it "
    "manually.";

// The removal dialog watched from outside: every status line that reaches
// its control, the bar as each one shows, and the bar and the animation
// when the work ends.
class WatchedDeleting : public CDeleting {
public:
    std::vector<std::string> shown;
    // Entry i is the bar's position when shown[i] first reached the control.
    std::vector<int> barAtStatus;
    int barPos = -1, barLower = -1, barUpper = -1;
    QSize animationSize;
    bool animationPlaying = false;

protected:
    // Runs for each exchange in either direction. The base call comes first, so the status is
    // already in its control. Only the direction from members to controls counts, and a repeat of
    // the last text is dropped, so two exchanges in a row with "Deleting files..." give one entry.
    void DoDataExchange(CDataExchange* pDX) override {
        CDeleting::DoDataExchange(pDX);
        if (!pDX->m_bSaveAndValidate && !m_strStatus.empty() &&
            (shown.empty() || shown.back() != m_strStatus)) {
            shown.push_back(m_strStatus);
            barAtStatus.push_back(m_ctlProgress.GetPos());
        }
    }
    // Reads the controls after the base handler has done its part. Each tick overwrites the last,
    // so what remains after the run is the state at the final tick. Without a player the
    // animation's fields keep their first values.
    void OnTimer(UINT_PTR id) override {
        CDeleting::OnTimer(id);
        barPos = m_ctlProgress.GetPos();
        m_ctlProgress.GetRange(barLower, barUpper);
        if (auto* player = m_ctlAnimate.Player()) {
            animationSize = player->size();
            animationPlaying = player->IsPlaying();
        }
    }
};

// A fresh machine with a small CD on D: and the application object, as the
// program has it after start-up.
class UninstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        cd = machine.MapDrive('D', "cdrom");
        // Two program folders under bin lead to two shortcuts, demo.lnk and TOOL.lnk. The files
        // lie at different depths, so that nested folders are copied and removed too.
        WriteFile(cd / "bin" / "Demo" / "Release" / "demo.exe", 300);
        WriteFile(cd / "bin" / "Demo" / "readme.txt", 40);
        WriteFile(cd / "bin" / "Tool" / "TOOL.EXE", 200);
        WriteFile(cd / "src" / "Demo" / "demo.cpp", 120);
        WriteFile(cd / "src" / "Demo" / "demo.h", 30);
        WriteFile(cd / "src" / "Demo" / "res" / "demo.ico", 70);
        WriteFile(cd / "Awx" / "DDrawAppWiz.awx", 50);
        // Settings then live under Software\Drevik\Velmora Install, the path the tests open
        // directly.
        app.SetRegistryKey("Drevik");
    }

    // What the Install command leaves behind: the trees, the shortcuts, the
    // record of both and the two settings.
    void Install(const std::string& destination = kInstallDir,
                 const std::string& folder = kFolder) {
        // One journal goes through all three steps, so that the trees, the folder and the
        // shortcuts end up in the same record. A failed ASSERT returns from Install only; the
        // calling test goes on.
        InstallJournal record;
        ASSERT_TRUE(record.Open());
        // A drive root is there already: only the two trees are made.
        const platform::Result copied = CopyInstallation("D:", destination, {}, record);
        ASSERT_TRUE(copied) << win::FormatMessage(copied.Error());
        platform::Directory links;
        ASSERT_TRUE(OpenShortcutFolder(folder, record, links));
        const std::string root = destination.back() == '\\' ? destination : destination + "\\";
        ASSERT_TRUE(CreateShortcuts(root + "bin", links, {}, record));
        ASSERT_EQ(record.Record().shortcuts.size(), 2u);
        ASSERT_TRUE(record.Sync());
        // The command finds the installation through these two values and compares them with the
        // record, so a test can change one to make them disagree.
        app.WriteProfileString("Locations", "Install", destination);
        app.WriteProfileString("Locations", "Shortcuts", folder);
    }

    // Creates the key by whose presence Developer Studio is recognised. An empty installDirs
    // leaves the value out, which gives a Developer Studio whose location is not known.
    static void GiveDevStudio(const std::string& installDirs) {
        win::HKEY key;
        ASSERT_EQ(win::RegCreateKey(win::HKEY_CURRENT_USER, kDevStudioDirectoriesKey, key),
                  win::ERROR_SUCCESS);
        if (!installDirs.empty())
            win::RegSetString(key, kDevStudioInstallDirsValue, installDirs);
    }

    static bool KeyExists(const std::string& path) {
        win::HKEY key;
        return win::RegOpenKey(win::HKEY_CURRENT_USER, path, key) == win::ERROR_SUCCESS;
    }

    // The path must not start with a slash: operator/ would then drop DriveC() and point at the
    // host's own folders.
    fs::path C(const std::string& relative = {}) const { return machine.DriveC() / relative; }

    // Declared before app, so the environment already points into the test's folder when app is
    // made and still does when it is destroyed.
    TempMachine machine;
    CWinApp app{"Velmora Install"};
    fs::path cd;
};

TEST_F(UninstallTest, NoRemovesNothingAndShowsNothing) {
    Install();
    ModalDriver driver;
    UnexpectedBoxes boxes(driver);
    // The driver must know the boxes in advance, because OnUninstallCommand returns only after its
    // modal dialogs have closed.
    driver.Expect("Uninstall?").Press("No");
    OnUninstallCommand(nullptr);

    EXPECT_TRUE(driver.Done()) << driver.Pending();
    EXPECT_THAT(boxes.texts, ::testing::IsEmpty());
    EXPECT_TRUE(fs::exists(C("Velmora/src/Demo/demo.cpp")));
    EXPECT_TRUE(fs::exists(C("Windows/Start Menu/Programs/Velmora/demo.lnk")));
    EXPECT_EQ(app.GetProfileString("Locations", "Install"), kInstallDir);
    EXPECT_TRUE(RecordFile().Read());
}

TEST_F(UninstallTest, WithoutAnInstallationSaysSoAndLeavesAnEmptySettingsKey) {
    SeenWindow seen;
    {
        ModalDriver driver;
        driver.Expect("Error").Read(&seen).Press("OK");
        OnUninstallCommand(nullptr);
    }
    EXPECT_EQ(seen.text, "No installation detected!");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    // Looking up the settings creates their section key but writes no value in it, hence an open
    // that succeeds and two queries that find nothing.
    win::HKEY section;
    ASSERT_EQ(win::RegOpenKey(win::HKEY_CURRENT_USER,
                              "Software\\Drevik\\Velmora Install\\Locations", section),
              win::ERROR_SUCCESS);
    std::string value;
    EXPECT_EQ(win::RegQueryString(section, "Install", value), win::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(win::RegQueryString(section, "Shortcuts", value), win::ERROR_FILE_NOT_FOUND);

    // The removal dialog looks again for itself: the settings may have gone
    // since the command looked.
    SeenWindow again;
    ModalDriver driver;
    driver.Expect("Error").Read(&again).Press("OK");
    CDeleting deleting;
    EXPECT_EQ(deleting.DoModal(), win::IDCANCEL);
    EXPECT_EQ(again.text, "No installation detected!");
}

// A whole uninstallation as a person runs it, with and without the
// AppWizard ticked.
TEST_F(UninstallTest, AFullRunRemovesEverythingInStagesAndSaysSo) {
    // The second round installs again on the same machine, so it also depends on the first having
    // cleared everything away.
    for (bool appWizard : {false, true}) {
        SCOPED_TRACE(appWizard ? "AppWizard ticked" : "AppWizard left");
        GiveDevStudio("C:\\DevStudio\\SharedIDE\\BIN");
        // The AppWizard is looked for in Template beside the last folder of the value:
        // C:\DevStudio\SharedIDE\BIN gives C:\DevStudio\SharedIDE\Template.
        WriteFile(C("DevStudio/SharedIDE/Template/DDrawAppWiz.awx"), 50);
        Install();
        ASSERT_TRUE(fs::exists(C("Velmora/bin/Demo/Release/demo.exe")));

        SeenWindow done;
        WatchedDeleting deleting;
        ModalDriver driver;
        UnexpectedBoxes boxes(driver);
        driver.Expect("Uninstall?").Check(CUninstall::IDC_APPWIZARD, appWizard).Press("Yes");
        driver.Expect("Message").Read(&done).Press("OK");
        // Taken after Install, whose own registry writes would otherwise be counted.
        const std::uint64_t rewrites = platform::HiveRewriteCount();
        OnUninstallCommand(nullptr, deleting);
        // The three keys (section, application, company) go in one rewrite.
        EXPECT_EQ(platform::HiveRewriteCount() - rewrites, 1u);

        EXPECT_TRUE(driver.Done()) << driver.Pending();
        EXPECT_THAT(boxes.texts, ::testing::IsEmpty());
        EXPECT_EQ(done.text, "Velmora is now Uninstalled!");
        EXPECT_EQ(done.icon, QMessageBox::Information);
        std::vector<std::string> stages{"Deleting files...", "Deleting Start Menu Items..."};
        if (appWizard)
            stages.push_back("Deleting AppWizard...");
        stages.push_back("Deleting Registry Entries...");
        EXPECT_EQ(deleting.shown, stages);
        EXPECT_TRUE(std::is_sorted(deleting.barAtStatus.begin(), deleting.barAtStatus.end()));
        EXPECT_EQ(deleting.barAtStatus.front(), 0);
        EXPECT_GT(deleting.barAtStatus[1], 0) << "the files moved the bar";
        EXPECT_EQ(deleting.barLower, 0);
        EXPECT_EQ(deleting.barPos, deleting.barUpper) << "full at the end";
        EXPECT_EQ(deleting.animationSize, QSize(304, 60));
        EXPECT_TRUE(deleting.animationPlaying);

        EXPECT_FALSE(fs::exists(C("Velmora")));
        EXPECT_FALSE(fs::exists(C("Windows/Start Menu/Programs/Velmora")));
        EXPECT_TRUE(fs::is_directory(C("Windows/Start Menu/Programs")));
        EXPECT_EQ(fs::exists(C("DevStudio/SharedIDE/Template/DDrawAppWiz.awx")), !appWizard);
        EXPECT_FALSE(KeyExists("Software\\Drevik"));
        // Clearing stops at the company key: Software and Developer Studio's own key are not
        // Velmora's to remove.
        EXPECT_TRUE(KeyExists("Software"));
        EXPECT_TRUE(KeyExists(kDevStudioDirectoriesKey));
        EXPECT_FALSE(RecordFile().Read()) << "the record went with the settings";
    }
}

// The company key goes only when nothing else is under it. Here a second product's key stays, and
// with it the parent, while Velmora's own key still goes in a single rewrite of the hive.
TEST_F(UninstallTest, AnotherProductsKeyKeepsTheCompanyKey) {
    win::HKEY other;
    ASSERT_EQ(win::RegCreateKey(win::HKEY_CURRENT_USER, "Software\\Drevik\\Other Product", other),
              win::ERROR_SUCCESS);
    Install();
    ModalDriver driver;
    driver.Expect("Uninstall?").Press("Yes");
    driver.Expect("Message").Press("OK");
    const std::uint64_t rewrites = platform::HiveRewriteCount();
    OnUninstallCommand(nullptr);

    EXPECT_EQ(platform::HiveRewriteCount() - rewrites, 1u);
    EXPECT_TRUE(KeyExists("Software\\Drevik\\Other Product"));
    EXPECT_FALSE(KeyExists("Software\\Drevik\\Velmora Install"));
}

TEST_F(UninstallTest, AStartMenuFolderDeletedByHandIsReportedButNoFailure) {
    Install();
    // Deleted after Install, so both the settings and the record still name a folder that is gone.
    fs::remove_all(C("Windows/Start Menu/Programs/Velmora"));
    SeenWindow missing, done;
    std::string statusAtMessage;
    ModalDriver driver;
    driver.Expect("Uninstall?").Press("Yes");
    driver.Expect("Error")
        .Read(&missing)
        .Do([&](QWidget* box) {
            // The Deleting dialog below the message names the stage.
            if (auto* label = platform::FindControl(box->parentWidget(), CDeleting::IDC_STATUS))
                statusAtMessage = platform::GetControlText(label);
        })
        .Press("OK");
    driver.Expect("Message").Read(&done).Press("OK");
    OnUninstallCommand(nullptr);

    EXPECT_TRUE(driver.Done()) << driver.Pending();
    EXPECT_EQ(missing.text, std::string("Failed to find Start Menu folder!\n\n") + kFolder);
    EXPECT_EQ(missing.icon, QMessageBox::Critical);
    EXPECT_EQ(statusAtMessage, "Deleting Start Menu Items...");
    // Unlike a missing installation directory, a missing shortcut folder does not withhold the
    // success message.
    EXPECT_EQ(done.text, "Velmora is now Uninstalled!");
    EXPECT_FALSE(fs::exists(C("Velmora")));
}

TEST_F(UninstallTest, AReadOnlyFileStopsTheRemovalWithoutSuccessAndTheSettingsStillGo) {
    Install();
    // Deleting a read-only file is refused with ERROR_ACCESS_DENIED, as on Windows, and that fails
    // the first stage.
    ASSERT_TRUE(
        win::SetFileAttributes("C:\\Velmora\\src\\Demo\\demo.h", win::FILE_ATTRIBUTE_READONLY));
    SeenWindow system, stage;
    {
        ModalDriver driver;
        UnexpectedBoxes boxes(driver);
        driver.Expect("Uninstall?").Press("Yes");
        driver.Expect("Error").Read(&system).Press("OK");
        driver.Expect("Error").Read(&stage).Press("OK");
        OnUninstallCommand(nullptr);
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        EXPECT_THAT(boxes.texts, ::testing::IsEmpty()) << "no success message";
    }
    std::string denied = win::FormatMessage(win::ERROR_ACCESS_DENIED);
    // Cuts the line break at the end of the system text, which the box does not show: "text\r\n"
    // becomes "text". find_last_not_of gives the index of the last character to keep, so the cut
    // starts one further on.
    denied.erase(denied.find_last_not_of("\r\n") + 1);
    EXPECT_EQ(system.text, denied);
    EXPECT_EQ(system.icon, QMessageBox::Information);
    EXPECT_EQ(stage.text, kDeleteFailure);
    EXPECT_EQ(stage.icon, QMessageBox::Critical);
    EXPECT_TRUE(fs::exists(C("Velmora/src/Demo/demo.h")));
    EXPECT_FALSE(fs::exists(C("Windows/Start Menu/Programs/Velmora"))) << "stage 2 still ran";
    EXPECT_FALSE(KeyExists("Software\\Drevik\\Velmora Install"));

    // The settings went although demo.h stayed, so a second attempt has nothing to start from and
    // ends at once.
    SeenWindow second;
    ModalDriver driver;
    driver.Expect("Error").Read(&second).Press("OK");
    OnUninstallCommand(nullptr);
    EXPECT_EQ(second.text, "No installation detected!");
}

TEST_F(UninstallTest, TheAppWizardBoxFollowsDevStudio) {
    // The round without Developer Studio must come first, because the key made in the second stays
    // on the machine.
    for (bool devStudio : {false, true}) {
        SCOPED_TRACE(devStudio ? "with Developer Studio" : "without Developer Studio");
        if (devStudio)
            GiveDevStudio("C:\\DevStudio\\SharedIDE\\BIN");
        // Each flag starts as the opposite of what is expected, so the checks fail if the callback
        // never runs. With devStudio true, for example, appWizardEnabled starts false and must
        // become true.
        bool appWizardEnabled = !devStudio, appWizardTicked = true;
        bool sourceEnabled = true, sourceTicked = false;
        ModalDriver driver;
        driver.Expect("Uninstall?")
            .Do([&](QWidget* w) {
                auto* appWizard =
                    qobject_cast<QCheckBox*>(platform::FindControl(w, CUninstall::IDC_APPWIZARD));
                auto* source = qobject_cast<QCheckBox*>(
                    platform::FindControl(w, CUninstall::IDC_SOURCE_AND_BINARIES));
                ASSERT_TRUE(appWizard && source);
                appWizardEnabled = appWizard->isEnabled();
                appWizardTicked = appWizard->isChecked();
                sourceEnabled = source->isEnabled();
                sourceTicked = source->isChecked();
            })
            .Press("Yes");
        CUninstall confirm;
        EXPECT_EQ(confirm.DoModal(), win::IDOK);
        EXPECT_EQ(appWizardEnabled, devStudio);
        EXPECT_FALSE(appWizardTicked);
        EXPECT_FALSE(confirm.m_bAppWizard);
        // The source and binaries box is ticked but disabled, so the user cannot take them out of
        // the uninstallation.
        EXPECT_FALSE(sourceEnabled);
        EXPECT_TRUE(sourceTicked);
        EXPECT_TRUE(confirm.m_bSourceAndBinaries);
    }
}

// The AppWizard stage reports what it could not do and never decides
// whether the uninstallation succeeded.
TEST_F(UninstallTest, TheAppWizardStageReportsButNeverFails) {
    struct Case {
        const char* name;
        std::string installDirs; // empty: the key without the value
        bool fileThere;
        std::string message; // empty: none
    } cases[] = {
        {"file deleted", "C:\\DS\\BIN", true, ""},
        {"file missing", "C:\\DS\\BIN", false,
         "Failed to delete AppWizard!\n\nC:\\DS\\Template\\DDrawAppWiz.awx\n\nYou will have to "
         "delete it manually."},
        {"no location", "", false,
         "Failed to delete AppWizard!\n\n\n\nYou will have to delete it manually."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the value the previous case wrote; in the first round there is no key yet, so the
        // result is not looked at.
        win::RegDeleteKey(win::HKEY_CURRENT_USER, kDevStudioDirectoriesKey);
        GiveDevStudio(c.installDirs);
        // The missing-file case relies on the first case having deleted the file.
        if (c.fileThere)
            WriteFile(C("DS/Template/DDrawAppWiz.awx"), 5);
        Install();

        SeenWindow report, done;
        ModalDriver driver;
        driver.Expect("Uninstall?").Check(CUninstall::IDC_APPWIZARD, true).Press("Yes");
        // A case without a message scripts no error box, and report.text then stays empty, so the
        // comparison below holds for it too.
        if (!c.message.empty())
            driver.Expect("Error").Read(&report).Press("OK");
        driver.Expect("Message").Read(&done).Press("OK");
        OnUninstallCommand(nullptr);

        EXPECT_TRUE(driver.Done()) << driver.Pending();
        EXPECT_EQ(report.text, c.message);
        EXPECT_EQ(done.text, "Velmora is now Uninstalled!");
        EXPECT_FALSE(fs::exists(C("DS/Template/DDrawAppWiz.awx")));
    }
}

// An installation into a directory that already held the user's work, into
// a Start Menu folder that held other shortcuts, and an installed source the
// user edited twice over (once to another size, once to the same size): all
// of that stays, the user is told exactly what of the installation's stayed
// (the edited files, and the folders it made that hold them; the thesis and
// the other shortcuts were never the installation's), and everything else
// goes.
TEST_F(UninstallTest, TheUsersOwnFilesStayAndTheUserIsTold) {
    // Both files are written before Install, so that the two folders are on disk already and are
    // not recorded as made by Velmora.
    WriteFile(C("Work/thesis.doc"), 100);
    WriteFile(C("Windows/Start Menu/Programs/Tools/editor.lnk"), 80);
    Install("C:\\Work", "C:\\Windows\\Start Menu\\Programs\\Tools");
    // demo.cpp grows from 120 to 150 bytes, so its size gives the change away.
    WriteFile(C("Work/src/Demo/demo.cpp"), 150, 'e');
    // demo.h keeps its 30 bytes, so only the modification time can tell. It is moved on by two
    // seconds, because a rewrite right after the installation might carry the same time on a
    // coarse clock.
    WriteFile(C("Work/src/Demo/demo.h"), 30, 'e');
    fs::last_write_time(C("Work/src/Demo/demo.h"),
                        fs::last_write_time(C("Work/src/Demo/demo.h")) + std::chrono::seconds(2));

    SeenWindow files, shortcuts, done;
    ModalDriver driver;
    driver.Expect("Uninstall?").Press("Yes");
    // All three boxes have the title Message, so they are told apart only by their order: files,
    // shortcuts, success.
    driver.Expect("Message").Read(&files).Press("OK");
    driver.Expect("Message").Read(&shortcuts).Press("OK");
    driver.Expect("Message").Read(&done).Press("OK");
    OnUninstallCommand(nullptr);

    EXPECT_TRUE(driver.Done()) << driver.Pending();
    // The two folders that were there before are the user's: named, and kept.
    EXPECT_EQ(files.text, "Velmora did not delete these files, because it did not install them or "
                          "they were changed after the installation:\n\n"
                          "C:\\Work\\src\\Demo\\demo.cpp\nC:\\Work\\src\\Demo\\demo.h\n\n"
                          "These folders were kept because they still hold them:\n\n"
                          "C:\\Work\\src\nC:\\Work\\src\\Demo\n\n"
                          "These folders were there before Velmora was installed in them, so they "
                          "were kept:\n\nC:\\Work\n\n"
                          "Everything else Velmora installed was removed.");
    EXPECT_EQ(files.icon, QMessageBox::Information);
    EXPECT_EQ(shortcuts.text,
              "This Start Menu folder was there before Velmora put its shortcuts in it, so it was "
              "kept:\n\nC:\\Windows\\Start Menu\\Programs\\Tools\n\n"
              "The shortcuts Velmora created were removed.");
    EXPECT_EQ(done.text, "Velmora is now Uninstalled!");

    EXPECT_EQ(ReadFile(C("Work/thesis.doc")), std::string(100, 'x'));
    EXPECT_EQ(ReadFile(C("Work/src/Demo/demo.cpp")), std::string(150, 'e'));
    EXPECT_EQ(ReadFile(C("Work/src/Demo/demo.h")), std::string(30, 'e'));
    EXPECT_TRUE(fs::exists(C("Windows/Start Menu/Programs/Tools/editor.lnk")));
    EXPECT_FALSE(fs::exists(C("Windows/Start Menu/Programs/Tools/demo.lnk")));
    EXPECT_FALSE(fs::exists(C("Windows/Start Menu/Programs/Tools/TOOL.lnk")));
    EXPECT_FALSE(fs::exists(C("Work/bin")));
    // res held only installed files, so it goes although Demo above it stays.
    EXPECT_FALSE(fs::exists(C("Work/src/Demo/res")));
    EXPECT_FALSE(fs::exists(C("Work/src/Demo/readme.txt")));
    EXPECT_FALSE(KeyExists("Software\\Drevik"));
}

TEST_F(UninstallTest, AnInstallationToADriveRootRemovesOnlyWhatItInstalled) {
    fs::path e = machine.MapDrive('E', "fixed");
    WriteFile(e / "photos" / "cat.jpg", 50);
    Install("E:\\");
    ASSERT_TRUE(fs::exists(e / "bin" / "Tool" / "TOOL.EXE"));

    // The photos were never the installation's: nothing of its own was
    // kept, so there is nothing to tell but the success.
    SeenWindow done;
    ModalDriver driver;
    driver.Expect("Uninstall?").Press("Yes");
    driver.Expect("Message").Read(&done).Press("OK");
    OnUninstallCommand(nullptr);

    EXPECT_TRUE(driver.Done()) << driver.Pending();
    // bin and src go whole and the root stays, but unlike C:\Work in the test above it is not
    // reported as kept.
    EXPECT_EQ(done.text, "Velmora is now Uninstalled!");
    EXPECT_TRUE(fs::exists(e / "photos" / "cat.jpg"));
    EXPECT_FALSE(fs::exists(e / "bin"));
    EXPECT_FALSE(fs::exists(e / "src"));
    EXPECT_TRUE(fs::is_directory(e));
}

// An installation made before the record existed: nothing can be told
// apart from the user's own files, so nothing is deleted and the user gets
// both paths to clear by hand.
TEST_F(UninstallTest, WithoutARecordNothingIsDeletedAndTheUserGetsThePaths) {
    Install();
    ASSERT_TRUE(RecordFile().Remove());
    SeenWindow files, shortcuts;
    {
        ModalDriver driver;
        UnexpectedBoxes boxes(driver);
        driver.Expect("Uninstall?").Press("Yes");
        // The files and the shortcuts are each checked against the record, so two errors come, one
        // for each path.
        driver.Expect("Error").Read(&files).Press("OK");
        driver.Expect("Error").Read(&shortcuts).Press("OK");
        OnUninstallCommand(nullptr);
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        EXPECT_THAT(boxes.texts, ::testing::IsEmpty()) << "no success message";
    }
    EXPECT_THAT(files.text, ::testing::HasSubstr("none were deleted:\n\nC:\\Velmora\n\nYou will "
                                                 "have to delete it manually."));
    EXPECT_THAT(shortcuts.text,
                ::testing::HasSubstr(std::string("none were deleted:\n\n") + kFolder +
                                     "\n\nYou will have to delete it "
                                     "manually."));
    EXPECT_TRUE(fs::exists(C("Velmora/bin/Demo/Release/demo.exe")));
    EXPECT_TRUE(fs::exists(C("Windows/Start Menu/Programs/Velmora/demo.lnk")));
    EXPECT_FALSE(KeyExists("Software\\Drevik"));
}

// The settings naming another directory than the record does count as no
// record for that directory; what the record names is still removed.
TEST_F(UninstallTest, ARecordOfAnotherDirectoryIsNoRecordForThisOne) {
    Install();
    // Only this setting is changed; the record still names C:\Velmora, and the shortcut setting
    // still matches it, which is why a single error box is expected.
    app.WriteProfileString("Locations", "Install", "C:\\Elsewhere");
    WriteFile(C("Elsewhere/mine.txt"), 5);
    SeenWindow files;
    ModalDriver driver;
    driver.Expect("Uninstall?").Press("Yes");
    driver.Expect("Error").Read(&files).Press("OK");
    OnUninstallCommand(nullptr);

    EXPECT_TRUE(driver.Done()) << driver.Pending();
    EXPECT_THAT(files.text, ::testing::HasSubstr("none were deleted:\n\nC:\\Elsewhere\n\n"));
    EXPECT_TRUE(fs::exists(C("Elsewhere/mine.txt")));
    EXPECT_FALSE(fs::exists(C("Velmora"))) << "the recorded installation";
    EXPECT_FALSE(fs::exists(C("Windows/Start Menu/Programs/Velmora"))) << "its folder matched";
}

TEST_F(UninstallTest, AMissingInstallationDirectoryFailsTheFirstStage) {
    Install();
    // The settings and the record still name the directory. Nothing is left to delete, yet this
    // counts as a failure, unlike single recorded files that are gone, which are passed over.
    fs::remove_all(C("Velmora"));
    SeenWindow stage;
    ModalDriver driver;
    UnexpectedBoxes boxes(driver);
    driver.Expect("Uninstall?").Press("Yes");
    driver.Expect("Error").Read(&stage).Press("OK");
    OnUninstallCommand(nullptr);

    EXPECT_TRUE(driver.Done()) << driver.Pending();
    EXPECT_EQ(stage.text, kDeleteFailure);
    EXPECT_THAT(boxes.texts, ::testing::IsEmpty()) << "no success message";
    EXPECT_FALSE(fs::exists(C("Windows/Start Menu/Programs/Velmora")));
}

} // namespace

// The bar's range is 16 bits wide and a step past its end starts it over:
// a record of more entries than that still fills it once, never wrapping.
TEST_F(UninstallTest, ARecordLongerThanTheBarsRangeFillsItOnce) {
    Install();
    // Lengthens the real record rather than making one, so the installed files are still removed
    // along with the 70,000 made-up entries.
    auto record = RecordFile().Read();
    ASSERT_TRUE(record);
    // 70,000 is more than 0xFFFF, which is 65,535; one bar step for each entry would pass the end
    // by over 4,000 and start again.
    for (int i = 0; i < 70000; ++i) // gone already: passed over, but stepped
        record->files.push_back({"C:\\Velmora\\gone\\f" + std::to_string(i), 1, 1});
    ASSERT_TRUE(RecordFile().Save(*record));

    WatchedDeleting deleting;
    // Passing over 70,000 entries takes a while under the sanitizers on a
    // loaded machine: the driver's wait for the end is for a hang only.
    ModalDriver driver(600000);
    driver.Expect("Uninstall?").Press("Yes");
    driver.Expect("Message").Press("OK");
    OnUninstallCommand(nullptr, deleting);

    EXPECT_TRUE(driver.Done()) << driver.Pending();
    // The range stops at its 16-bit limit, so several entries may share a position.
    EXPECT_EQ(deleting.barUpper, 0xFFFF);
    EXPECT_EQ(deleting.barPos, deleting.barUpper);
    ASSERT_EQ(deleting.barAtStatus.size(), 3u);
    EXPECT_TRUE(std::is_sorted(deleting.barAtStatus.begin(), deleting.barAtStatus.end()));
    // 65,535 * 9 / 10 is 58,981 in whole numbers. The files make up nearly all the entries, so the
    // second status must find the bar beyond that.
    EXPECT_GT(deleting.barAtStatus[1], 0xFFFF * 9 / 10) << "the files were most of the work";
    EXPECT_FALSE(fs::exists(C("Velmora")));
}
