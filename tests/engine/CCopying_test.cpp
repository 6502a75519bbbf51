/*
 * Runs the copying dialog and the shortcuts dialog to their end against a temporary machine whose
 * D: is the sample CD, and checks what they show, what they return and what they leave on disk and
 * in the journal. Both do their work inside OnTimer while DoModal holds the caller, so the
 * watching subclasses override the dialog's own handlers, call the base and then note the state of
 * the controls. Error boxes open within that same call, which is why a test tells ModalDriver what
 * to expect before DoModal. The shortcut tests need an installation on C: first, and make it with
 * the copying dialog or by hand.
 */
#include "engine/CCopying.h"
#include "engine/CUpdatingShortcuts.h"
#include "engine/CopyInstallation.h"
#include "platform/files/FileSystem.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Animation.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/ProgressBar.h"
#include "tests/support/LnkInfo.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/SmallDrive.h"
#include "tests/support/TempMachine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The dialog as the program uses it, watched from outside: every status
// line that reaches the control, and the bar and cursor when the work ends.
class WatchedCopying : public CCopying {
public:
    using CCopying::CCopying;
    // Neighbouring repeats are kept once, so this lists changes of the status line and not calls.
    std::vector<std::string> shown;
    bool hourglassWhileWorking = true;
    // These stay at -1 until OnTimer has run, so a dialog that never worked cannot pass for one
    // with an empty bar.
    int barPos = -1, barLower = -1, barUpper = -1;
    QSize animationSize;
    bool animationPlaying = false;
    // Each status line takes this long of busy work, as a slow disc would.
    int slowStatusMs = 0;
    // A set, because an animation that loops shows the same frames again; its size tells how many
    // different ones were seen.
    std::set<int> framesDuringWork;
    // True just while the base OnTimer runs, which separates the copy itself from the dialog's
    // opening and closing.
    bool working = false;

    BOOL OnInitDialog() override {
        BOOL result = CCopying::OnInitDialog();
        if (auto* player = m_ctlAnimate.Player())
            QObject::connect(player, &platform::Animation::FrameShown, [this](int f) {
                // Frames shown before or after the copy are left out, as they say nothing about
                // playing during it.
                if (working)
                    framesDuringWork.insert(f);
            });
        return result;
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CCopying::DoDataExchange(pDX);
        // A false m_bSaveAndValidate means the data is on its way to the controls, which is when a
        // status line becomes visible.
        if (!pDX->m_bSaveAndValidate && (shown.empty() || shown.back() != m_strStatus)) {
            shown.push_back(m_strStatus);
            QElapsedTimer busy;
            busy.start();
            // Spins without handling events, so the wait itself gives the animation no chance to
            // move. Lines shown before the work starts are not delayed.
            while (working && busy.elapsed() < slowStatusMs) {
            }
            // The blank line from before the work needs no hourglass. One line without the wait
            // cursor turns the flag false for good.
            if (!m_strStatus.empty())
                hourglassWhileWorking &= QApplication::overrideCursor() &&
                                         QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        }
    }
    void OnTimer(UINT_PTR id) override {
        working = true;
        CCopying::OnTimer(id);
        working = false;
        // Read here, while the dialog is still open and has its controls, and not after DoModal
        // has returned.
        barPos = m_ctlProgress.GetPos();
        m_ctlProgress.GetRange(barLower, barUpper);
        if (auto* player = m_ctlAnimate.Player()) {
            animationSize = player->size();
            animationPlaying = player->IsPlaying();
        }
    }
};

class CCopyingTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine.AddDriveTableLine(std::string("D: cdrom ") + VELMORA_CD_DIR);
        platform::OverrideModuleFileName(fs::path(VELMORA_CD_DIR) / "setup");
    }
    TempMachine machine;
};

TEST_F(CCopyingTest, CopiesWithTheStatusLinesInOrderAndAFullBar) {
    InstallJournal journal;
    WatchedCopying dialog(journal);
    dialog.m_strDestination = "C:\\Velmora";
    ModalDriver driver; // nothing may open on the way
    EXPECT_EQ(dialog.DoModal(), win::IDOK);

    // The lines are worked out from the CD and not written down, because directory_iterator
    // promises no order; the copy is expected to list the folders as this walk does.
    std::vector<std::string> expected{"", kInstallingExecutables};
    for (const char* tree : {"bin", "src"}) {
        const char* format = std::strcmp(tree, "bin") == 0 ? kExecutableFormat : kSourceFormat;
        std::function<void(const fs::path&)> walk = [&](const fs::path& dir) {
            for (auto& e : fs::directory_iterator(dir)) {
                std::string name = e.path().filename().string();
                if (name[0] == '.' || !e.is_directory())
                    continue;
                // A folder that NamesADemo refuses gives no line of its own, but the folders
                // beneath it are still walked.
                if (NamesADemo(name))
                    expected.push_back(FormatStatus(format, name));
                walk(e.path());
            }
        };
        walk(fs::path(VELMORA_CD_DIR) / tree);
    }
    // Two neighbours of the same name would show as one line; the sample CD has none.
    EXPECT_THAT(dialog.shown, ::testing::ElementsAreArray(expected));
    EXPECT_EQ(dialog.m_strStatus, expected.back());
    // src is copied after bin, so its format is the one left at the end.
    EXPECT_EQ(dialog.m_strFormat, kSourceFormat);
    EXPECT_TRUE(dialog.hourglassWhileWorking);
    EXPECT_FALSE(QApplication::overrideCursor()) << "the hourglass is gone afterwards";

    EXPECT_EQ(dialog.barLower, 0);
    // The bin and src roots alone account for 2 steps; more means that the folders beneath them
    // were counted too.
    EXPECT_GT(dialog.barUpper, 2);
    EXPECT_EQ(dialog.barPos, dialog.barUpper) << "full when the copy is done";
    EXPECT_EQ(dialog.animationSize, QSize(272, 60));
    EXPECT_TRUE(dialog.animationPlaying);

    EXPECT_TRUE(fs::exists(machine.DriveC() / "Velmora" / "src" / "Tunnel" / "tunnel.h"));
    EXPECT_FALSE(dialog.Record().files.empty());
    EXPECT_EQ(dialog.Record().installDirs, std::vector<std::string>{"C:\\Velmora"});
}

// The copy holds the thread, yet the animation keeps playing through it.
TEST_F(CCopyingTest, TheAnimationMovesWhileTheCopyHoldsTheThread) {
    InstallJournal journal;
    WatchedCopying dialog(journal);
    dialog.m_strDestination = "C:\\Velmora";
    // Each line shown during the work now takes 150 ms, so seven of them stretch the copy past one
    // second, long enough for several frames.
    dialog.slowStatusMs = 150;
    EXPECT_EQ(dialog.DoModal(), win::IDOK);
    EXPECT_GE(dialog.shown.size(), 8u);
    EXPECT_GE(dialog.framesDuringWork.size(), 4u) << "frames shown while the copy ran";
}

// Every failure shows the system's text in an "Error" box and ends the
// dialog with IDCANCEL; nothing writes the installation's settings.
TEST_F(CCopyingTest, FailuresShowTheSystemsTextAndCancel) {
    // The order of the cases matters: the first needs C:\Velmora to be missing, and the second
    // creates it.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* destination;
        const char* text;
    } cases[] = {
        {"the destination's parent is missing", [] {}, "C:\\Velmora\\New",
         "The system cannot find the path specified."},
        {"a read-only file in the way",
         [this] {
             WriteFile(machine.DriveC() / "Velmora" / "bin" / "Terrain" / "terrain.exe", 1);
             win::SetFileAttributes("C:\\Velmora\\bin\\Terrain\\terrain.exe",
                                    win::FILE_ATTRIBUTE_READONLY);
         },
         "C:\\Velmora", "Access is denied."},
        {"a destination name Windows refuses", [] {}, "C:\\Vel|mora",
         "The filename, directory name, or volume label syntax is incorrect."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        SeenWindow seen;
        ModalDriver driver;
        driver.Expect("Error").Read(&seen).Press("OK");
        InstallJournal journal;
        CCopying dialog(journal);
        dialog.m_strDestination = c.destination;
        EXPECT_EQ(dialog.DoModal(), win::IDCANCEL);
        // Fails if the expected box never opened, in which case the text read below would mean
        // nothing.
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(seen.icon, QMessageBox::Information);
    }
    // bin is copied before src, so a copy that stopped in bin has not reached this folder.
    EXPECT_FALSE(fs::exists(machine.DriveC() / "Velmora" / "src" / "Tunnel"));
    win::HKEY key;
    EXPECT_NE(win::RegOpenKey(win::HKEY_CURRENT_USER, "Software\\Drevik", key), win::ERROR_SUCCESS);
}

TEST_F(CCopyingTest, ADiskFullShowsTheSystemsTextAndLeavesNoShortFile) {
    SmallDrive drive(machine, 'F', "64k");
    if (!drive.Mounted())
        GTEST_SKIP() << drive.Error();
    const fs::path small = drive.Root();

    SeenWindow seen;
    ModalDriver driver;
    driver.Expect("Error").Read(&seen).Press("OK");
    InstallJournal journal;
    CCopying dialog(journal);
    dialog.m_strDestination = "F:\\Velmora";
    EXPECT_EQ(dialog.DoModal(), win::IDCANCEL);
    EXPECT_EQ(seen.text, "There is not enough space on the disk.");
    // Files copied before the disk filled may stay, but each must be as long as its source. A
    // leftover under a name the CD lacks fails as well, because file_size throws for a missing
    // file.
    for (auto& e : fs::recursive_directory_iterator(small)) {
        if (!e.is_regular_file())
            continue;
        std::string rel = fs::relative(e.path(), small / "Velmora").string();
        EXPECT_EQ(e.file_size(), fs::file_size(fs::path(VELMORA_CD_DIR) / rel)) << rel;
    }
    win::HKEY key;
    EXPECT_NE(win::RegOpenKey(win::HKEY_CURRENT_USER, "Software\\Drevik", key), win::ERROR_SUCCESS);
}

// ---- Updating Shortcuts ----

class WatchedShortcuts : public CUpdatingShortcuts {
public:
    using CUpdatingShortcuts::CUpdatingShortcuts;
    int barPos = -1, barLower = -1, barUpper = -1;

protected:
    // The bar is read once the base has made the links, while its control still exists.
    void OnTimer(UINT_PTR id) override {
        CUpdatingShortcuts::OnTimer(id);
        barPos = m_ctlProgress.GetPos();
        m_ctlProgress.GetRange(barLower, barUpper);
    }
};

TEST_F(CCopyingTest, ShortcutsForTheInstalledProgramsWithAFullBar) {
    InstallJournal copied;
    CCopying copy(copied);
    copy.m_strDestination = "C:\\Velmora";
    ASSERT_EQ(copy.DoModal(), win::IDOK);

    // Each round has a fresh journal, so both must record 4 links and not 4 and then 8. The folder
    // counts as made in the first round and as found in the second.
    for (int round = 0; round < 2; ++round) { // installing twice replaces each link
        InstallJournal journal;
        WatchedShortcuts dialog(journal);
        dialog.m_strInstallDir = "C:\\Velmora";
        dialog.m_strFolder = "C:\\Windows\\Start Menu\\Programs\\Velmora";
        EXPECT_EQ(dialog.DoModal(), win::IDOK);
        EXPECT_EQ(dialog.barUpper, 4) << "BOUNCE.EXE, terrain.exe, Tunnel.Exe, viewerexe";
        EXPECT_EQ(dialog.barPos, 4);
        EXPECT_EQ(dialog.Record().shortcuts.size(), 4u);
        ASSERT_EQ(dialog.Record().shortcutFolders.size(), 1u);
        EXPECT_EQ(dialog.Record().shortcutFolders[0].made, round == 0);
    }
    fs::path folder = machine.DriveC() / "Windows" / "Start Menu" / "Programs" / "Velmora";
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) {
        names.insert(e.path().filename().string());
        EXPECT_TRUE(ReadLnkInfo(e.path()).ok) << e.path();
    }
    // A link is named after its program without the last four characters, whether or not they are
    // an extension: "viewerexe" becomes "viewe.lnk". Exactly four names after two rounds also
    // shows that no link was doubled.
    EXPECT_EQ(names,
              (std::set<std::string>{"BOUNCE.lnk", "terrain.lnk", "Tunnel.lnk", "viewe.lnk"}));
    LnkInfo bounce = ReadLnkInfo(folder / "BOUNCE.lnk");
    EXPECT_EQ(bounce.localPath, "C:\\Velmora\\bin\\Bounce\\Release\\BOUNCE.EXE");
    EXPECT_EQ(bounce.workingDirectory, "C:\\Velmora\\bin\\Bounce\\Release");
    EXPECT_EQ(bounce.description, "BOUNCE");
}

TEST_F(CCopyingTest, ShortcutsWithoutProgramsOrWithoutAFolder) {
    fs::create_directories(machine.DriveC() / "Empty" / "bin");
    {
        InstallJournal journal;
        WatchedShortcuts dialog(journal);
        dialog.m_strInstallDir = "C:\\Empty";
        dialog.m_strFolder = "C:\\Windows\\Start Menu\\Programs\\Velmora";
        EXPECT_EQ(dialog.DoModal(), win::IDOK);
        EXPECT_EQ(dialog.barUpper, 0);
        // The folder is made even when there is nothing to put in it; is_empty would throw if it
        // were missing.
        EXPECT_TRUE(
            fs::is_empty(machine.DriveC() / "Windows" / "Start Menu" / "Programs" / "Velmora"));
    }
    {
        SeenWindow seen;
        ModalDriver driver;
        driver.Expect("Error").Read(&seen).Press("OK");
        InstallJournal journal;
        CUpdatingShortcuts dialog(journal);
        dialog.m_strInstallDir = "C:\\Empty";
        // "Two" does not exist, and just the last level of the path is created, so making "Levels"
        // fails.
        dialog.m_strFolder = "C:\\Windows\\Start Menu\\Programs\\Two\\Levels";
        EXPECT_EQ(dialog.DoModal(), win::IDCANCEL);
        EXPECT_EQ(seen.text, "The system cannot find the path specified.");
        EXPECT_EQ(seen.caption, "Error");
        // A folder that could not be made must not stay in the record as one the installation
        // used.
        EXPECT_TRUE(dialog.Record().shortcutFolders.empty());
        EXPECT_TRUE(dialog.Record().shortcuts.empty());
    }
}

} // namespace
