// The two install wizard pages in a real wizard sheet, answered as a person
// would: the destination page's space check and its directory, the Start
// Menu folder page's name, Back, Next, Finish and Cancel.
#include "platform/files/FileSystem.h"
#include "platform/ui/CPropertySheet.h"
#include "tests/support/ModalDriver.h"
#include "wizard/CDirect3D.h"
#include "wizard/CLocation.h"
#include "wizard/CProgramGroup.h"
#include "wizard/WizardSheet.h"

#include "WizardFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Counts what the sheet asks of the folder page.
class CountingProgramGroup : public CProgramGroup {
public:
    // How often the page was asked to give up its place, which tells leaving by Back from ending
    // with Finish.
    int m_nKillActive = 0;
    BOOL OnKillActive() override {
        // Counts and then hands on to the base, whose work must still be done: it saves the edited
        // name.
        ++m_nKillActive;
        return CProgramGroup::OnKillActive();
    }
    // Lets a test start the group chooser directly, since the button for it is hidden and cannot
    // be pressed.
    void ExistingGroup() { OnExistingGroup(); }
};

// Holds the two pages with the values a caller would set, and one driver. A test queues its steps
// on m_driver, calls Run, and then reads the results from the page members. Tests with several
// cases make their own pages for each, so that no value carries over.
class InstallWizard : public WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        m_location.m_strMessage =
            "This application will install the Velmora CD-ROM to your hard drive.";
        m_location.m_strDirectory = "C:\\Velmora";
        m_location.m_dwWizButtons = PSWIZB_NEXT;
        m_group.m_strFolderName = "Velmora";
        m_group.m_dwWizButtons = PSWIZB_BACK | PSWIZB_FINISH;
        // Set explicitly, so that the figure shown does not depend on the disk the tests run on.
        platform::OverrideDiskFreeBytes('C', 10'000'000'000LL); // more than 32 bits hold
    }
    // Runs both pages as one wizard and returns the id of the button that ended it. The steps must
    // be queued beforehand, because DoModal blocks until they have closed the sheet.
    int Run() {
        CPropertySheet sheet;
        // The pages find their sheet through this global. It is set before the sheet runs and
        // cleared before the local sheet is destroyed, so it never points at a dead one.
        g_pWizardSheet = &sheet;
        sheet.AddPage(&m_location);
        sheet.AddPage(&m_group);
        sheet.SetWizardMode();
        const int result = sheet.DoModal();
        g_pWizardSheet = nullptr;
        return result;
    }

    CLocation m_location;
    CountingProgramGroup m_group;
    ModalDriver m_driver;
};

// Goes through without changing anything, so the values delivered must be the ones set beforehand,
// plus the Programs folder that the group page fills in.
TEST_F(InstallWizard, DefaultsFinishWithTheDirectoryTheFolderAndTheProgramsFolder) {
    std::string message, required, available, directory, folder;
    m_driver.Expect("Destination Directory")
        .Do([&](QWidget* w) {
            message = Text(w, CLocation::IDC_MESSAGE);
            required = Text(w, CLocation::IDC_SPACE_REQUIRED);
            available = Text(w, CLocation::IDC_SPACE_AVAILABLE);
            directory = Text(w, CLocation::IDC_DIRECTORY);
            // Each figure is labelled by the caption before it, for a screen
            // reader that reads "250,289" only as a number otherwise.
            for (auto [id, caption] :
                 {std::pair{CLocation::IDC_SPACE_REQUIRED, "Space Required :"},
                  std::pair{CLocation::IDC_SPACE_AVAILABLE, "Space Available :"}}) {
                QAccessibleInterface* figure =
                    QAccessible::queryAccessibleInterface(platform::FindControl(w, id));
                ASSERT_NE(figure, nullptr);
                const auto labels = figure->relations(QAccessible::Label);
                // Exactly one caption may claim the figure; with two, a screen reader could read
                // out the wrong one.
                ASSERT_EQ(labels.size(), 1) << caption;
                EXPECT_EQ(labels[0].first->text(QAccessible::Name), caption);
            }
            // First page: Next only.
            EXPECT_FALSE(Button(w, ID_WIZBACK)->isEnabled());
            EXPECT_TRUE(Button(w, ID_WIZNEXT)->isEnabled());
            // The buttons follow the page's m_dwWizButtons. This page has PSWIZB_NEXT alone: Back
            // is greyed, while Finish is hidden altogether.
            EXPECT_TRUE(Button(w, ID_WIZFINISH)->isHidden());
        })
        .Press(ID_WIZNEXT);
    m_driver.Expect("Start Menu Folder")
        .Do([&](QWidget* w) {
            folder = Text(w, CProgramGroup::IDC_FOLDER_NAME);
            EXPECT_TRUE(Button(w, ID_WIZBACK)->isEnabled());
            // This page has Back and Finish, so it is Next that is hidden.
            EXPECT_TRUE(Button(w, ID_WIZNEXT)->isHidden());
            EXPECT_TRUE(Button(w, ID_WIZFINISH)->isEnabled());
            EXPECT_TRUE(platform::FindControl(w, CProgramGroup::IDC_EXISTING_GROUP)->isHidden())
                << "Existing Group stays hidden";
        })
        .Press(ID_WIZFINISH);
    EXPECT_EQ(Run(), ID_WIZFINISH);
    EXPECT_TRUE(m_driver.Done()) << m_driver.Pending();
    EXPECT_EQ(message, "This application will install the Velmora CD-ROM to your hard drive.");
    // kInstallSize as the page writes it, grouped by commas.
    EXPECT_EQ(required, "3,000");
    EXPECT_EQ(available, "10,000,000,000");
    EXPECT_EQ(directory, "C:\\Velmora");
    EXPECT_EQ(folder, "Velmora");
    EXPECT_EQ(m_location.m_strDirectory, "C:\\Velmora");
    EXPECT_EQ(m_location.m_nSpaceRequired, kInstallSize);
    EXPECT_EQ(m_group.m_strFolderName, "Velmora");
    // The Programs folder ends in a backslash, so the folder name can be put straight after it.
    // The destination directory is delivered without one.
    EXPECT_EQ(m_group.m_strProgramsDir, "C:\\Windows\\Start Menu\\Programs\\");
}

// Tries both sides of the limit: 2,999 free bytes are refused and 3,000 are enough. The check is
// made when Next is pressed.
TEST_F(InstallWizard, FreeSpaceEqualToTheSpaceRequiredPassesAndOneByteLessIsRefused) {
    for (std::int64_t free : {kInstallSize - 1, kInstallSize}) {
        SCOPED_TRACE(free);
        CLocation location;
        location.m_strDirectory = "C:\\Velmora";
        location.m_dwWizButtons = PSWIZB_NEXT;
        CProgramGroup group;
        group.m_dwWizButtons = PSWIZB_BACK | PSWIZB_FINISH;
        // Replaces the large figure set in SetUp. It has to happen before the sheet opens, as the
        // page reads the free space when it is first shown.
        platform::OverrideDiskFreeBytes('C', free);
        ModalDriver driver;
        SeenWindow box;
        // Neither page has this index, so a step that never runs is noticed.
        int pageAfterNext = -1;
        // A refusal puts the error box between two visits to the same page. Both cases end in
        // Cancel, so the result of DoModal cannot tell them apart; the page index does.
        if (free < kInstallSize) {
            driver.Expect("Destination Directory").Press(ID_WIZNEXT);
            driver.Expect("ERROR").Read(&box).Press("OK");
            driver.Expect("Destination Directory")
                .Do([&](QWidget*) { pageAfterNext = g_pWizardSheet->GetActiveIndex(); })
                .Press(win::IDCANCEL);
        } else {
            driver.Expect("Destination Directory").Press(ID_WIZNEXT);
            driver.Expect("Start Menu Folder")
                .Do([&](QWidget*) { pageAfterNext = g_pWizardSheet->GetActiveIndex(); })
                .Press(win::IDCANCEL);
        }
        CPropertySheet sheet;
        g_pWizardSheet = &sheet;
        sheet.AddPage(&location);
        sheet.AddPage(&group);
        sheet.SetWizardMode();
        EXPECT_EQ(sheet.DoModal(), win::IDCANCEL);
        g_pWizardSheet = nullptr;
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        if (free < kInstallSize) {
            EXPECT_EQ(pageAfterNext, 0) << "the page stays";
            EXPECT_EQ(box.text, "The drive you chose to install to does not have enough space!");
            EXPECT_EQ(box.icon, QMessageBox::Critical);
        } else {
            EXPECT_EQ(pageAfterNext, 1);
            EXPECT_FALSE(box.seen);
        }
    }
}

// Changes the directory through the dialog and follows it to the end. The page shows the text as
// typed; the value delivered has lost its final backslash.
TEST_F(InstallWizard, ADriveRootLosesItsBackslashAndAnotherDriveShowsItsOwnFreeSpace) {
    // "E:\" becomes "E:" and "E:\Demos\" becomes "E:\Demos", so a "\name" can be added to each
    // alike. "C:\Velmora" has nothing to lose.
    const struct {
        const char* typed;
        const char* delivered;
    } table[] = {{"E:\\", "E:"}, {"C:\\Velmora", "C:\\Velmora"}, {"E:\\Demos\\", "E:\\Demos"}};
    // E: must exist with a free space of its own before the page is sent there.
    m_machine.MapDrive('E', "fixed");
    platform::OverrideDiskFreeBytes('E', 1234567);
    for (const auto& row : table) {
        SCOPED_TRACE(row.typed);
        CLocation location;
        location.m_strDirectory = "C:\\Velmora";
        location.m_dwWizButtons = PSWIZB_NEXT;
        CProgramGroup group;
        group.m_dwWizButtons = PSWIZB_BACK | PSWIZB_FINISH;
        ModalDriver driver;
        std::string availableAfter, requiredAfter, directoryShown;
        driver.Expect("Destination Directory").Press("Change Directory...");
        driver.Expect("Choose Directory")
            .Do([](QWidget* w) {
                EXPECT_EQ(Text(w, CChooseDirectory::IDC_DIRECTORY), "C:\\Velmora")
                    << "starts from the page's directory";
            })
            .Type(CChooseDirectory::IDC_DIRECTORY, row.typed)
            .Press(win::IDOK);
        // The page again, after OK in the chooser: its figures must belong to the new drive by
        // now.
        driver.Expect("Destination Directory")
            .Do([&](QWidget* w) {
                availableAfter = Text(w, CLocation::IDC_SPACE_AVAILABLE);
                requiredAfter = Text(w, CLocation::IDC_SPACE_REQUIRED);
                directoryShown = Text(w, CLocation::IDC_DIRECTORY);
            })
            .Press(ID_WIZNEXT);
        driver.Expect("Start Menu Folder").Press(ID_WIZFINISH);
        CPropertySheet sheet;
        g_pWizardSheet = &sheet;
        sheet.AddPage(&location);
        sheet.AddPage(&group);
        sheet.SetWizardMode();
        EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
        g_pWizardSheet = nullptr;
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        EXPECT_EQ(directoryShown, row.typed);
        EXPECT_EQ(location.m_strDirectory, row.delivered);
        // The first letter tells the drive: E: has the 1,234,567 set above, C: the figure from
        // SetUp. The space required does not depend on the drive.
        EXPECT_EQ(availableAfter, row.typed[0] == 'E' ? "1,234,567" : "10,000,000,000");
        EXPECT_EQ(requiredAfter, "3,000");
    }
}

TEST_F(InstallWizard, CancelInChooseDirectoryChangesNothing) {
    std::string directory, available;
    m_driver.Expect("Destination Directory").Press("Change Directory...");
    // Names another drive, so that a text taken over by mistake would change the free space as
    // well as the directory.
    m_driver.Expect("Choose Directory")
        .Type(CChooseDirectory::IDC_DIRECTORY, "E:\\Other")
        .Press(win::IDCANCEL);
    m_driver.Expect("Destination Directory")
        .Do([&](QWidget* w) {
            directory = Text(w, CLocation::IDC_DIRECTORY);
            available = Text(w, CLocation::IDC_SPACE_AVAILABLE);
        })
        .Press(win::IDCANCEL);
    EXPECT_EQ(Run(), win::IDCANCEL);
    EXPECT_EQ(directory, "C:\\Velmora");
    // Still the figure of C:, so the page did not turn to the typed drive.
    EXPECT_EQ(available, "10,000,000,000");
    EXPECT_EQ(m_location.m_strDirectory, "C:\\Velmora");
}

// Goes forward, back and forward again. The edited name must survive the trip, and the sizes must
// be shown again from memory.
TEST_F(InstallWizard, BackAndNextKeepTheValuesWithoutMeasuringAgain) {
    std::uint64_t searchesAfterFirstShow = 0;
    std::string requiredBack, availableBack, folderAgain;
    m_driver.Expect("Destination Directory").Press(ID_WIZNEXT);
    // By now the destination page has been shown once and has done its measuring, so the counter's
    // value here is the mark for the rest of the trip. The name is edited in the same step, before
    // Back.
    m_driver.Expect("Start Menu Folder")
        .Do([&](QWidget*) { searchesAfterFirstShow = platform::DirectorySearchCount(); })
        .Type(CProgramGroup::IDC_FOLDER_NAME, "Edited")
        .Press(ID_WIZBACK);
    m_driver.Expect("Destination Directory")
        .Do([&](QWidget* w) {
            requiredBack = Text(w, CLocation::IDC_SPACE_REQUIRED);
            availableBack = Text(w, CLocation::IDC_SPACE_AVAILABLE);
            // The folder page was left with Back: it saved its edit.
            EXPECT_EQ(m_group.m_nKillActive, 1);
        })
        .Press(ID_WIZNEXT);
    m_driver.Expect("Start Menu Folder")
        .Do([&](QWidget* w) {
            folderAgain = Text(w, CProgramGroup::IDC_FOLDER_NAME);
            // The counter covers the second visit to the destination page and the Next that left
            // it: neither searched a folder.
            EXPECT_EQ(platform::DirectorySearchCount(), searchesAfterFirstShow)
                << "nothing was measured again";
        })
        .Press(ID_WIZFINISH);
    EXPECT_EQ(Run(), ID_WIZFINISH);
    EXPECT_TRUE(m_driver.Done()) << m_driver.Pending();
    EXPECT_EQ(requiredBack, "3,000");
    EXPECT_EQ(availableBack, "10,000,000,000");
    // The field is filled from the member that Back saved, not from the initial "Velmora".
    EXPECT_EQ(folderAgain, "Edited");
    EXPECT_EQ(m_group.m_strFolderName, "Edited");
}

// Finish ends the wizard without calling OnKillActive, which otherwise saves the name. The page
// must therefore store the field on Finish too, or "Velmora" would be delivered.
TEST_F(InstallWizard, FinishDeliversTheTypedFolderNameThoughTheFolderPageWasNeverLeft) {
    // Nothing is trimmed or refused: an empty name, outer spaces and a backslash inside the name
    // all arrive as typed.
    for (const char* typed : {"My Demos", "", " spaced \\ name "}) {
        SCOPED_TRACE(typed);
        CLocation location;
        location.m_strDirectory = "C:\\Velmora";
        location.m_dwWizButtons = PSWIZB_NEXT;
        CountingProgramGroup group;
        group.m_strFolderName = "Velmora";
        group.m_dwWizButtons = PSWIZB_BACK | PSWIZB_FINISH;
        ModalDriver driver;
        driver.Expect("Destination Directory").Press(ID_WIZNEXT);
        driver.Expect("Start Menu Folder")
            .Type(CProgramGroup::IDC_FOLDER_NAME, typed)
            .Press("Finish");
        CPropertySheet sheet;
        g_pWizardSheet = &sheet;
        sheet.AddPage(&location);
        sheet.AddPage(&group);
        sheet.SetWizardMode();
        EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
        g_pWizardSheet = nullptr;
        EXPECT_EQ(group.m_strFolderName, typed);
        // Zero shows that the name did not come by way of OnKillActive.
        EXPECT_EQ(group.m_nKillActive, 0);
    }
}

TEST_F(InstallWizard, CancelSavesNothingOnEitherPage) {
    // Page 0 is cancelled at once. Page 1 is reached with Next and edited first, so there is
    // something that could wrongly be saved.
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        CLocation location;
        location.m_strDirectory = "C:\\Velmora";
        location.m_dwWizButtons = PSWIZB_NEXT;
        CProgramGroup group;
        group.m_strFolderName = "Velmora";
        group.m_dwWizButtons = PSWIZB_BACK | PSWIZB_FINISH;
        ModalDriver driver;
        if (page == 0) {
            driver.Expect("Destination Directory").Press("Cancel");
        } else {
            driver.Expect("Destination Directory").Press(ID_WIZNEXT);
            driver.Expect("Start Menu Folder")
                .Type(CProgramGroup::IDC_FOLDER_NAME, "Not Saved")
                .Press("Cancel");
        }
        CPropertySheet sheet;
        g_pWizardSheet = &sheet;
        sheet.AddPage(&location);
        sheet.AddPage(&group);
        sheet.SetWizardMode();
        EXPECT_EQ(sheet.DoModal(), win::IDCANCEL);
        g_pWizardSheet = nullptr;
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        // In the second pass the field held "Not Saved" when Cancel was pressed; the member must
        // not have it.
        EXPECT_EQ(group.m_strFolderName, "Velmora");
        EXPECT_EQ(location.m_strDirectory, "C:\\Velmora");
    }
}

// The chosen folder is split in two: the part up to and including Programs goes to
// m_strProgramsDir and the rest becomes the folder name. Cancel leaves both the directory and the
// typed name as they were.
TEST_F(InstallWizard, ChoosingAnExistingGroupSplitsAtProgramsAndCancelKeepsBoth) {
    const std::filesystem::path programs =
        m_machine.DriveC() / "Windows" / "Start Menu" / "Programs";
    // Real folders on the temporary drive C:, for the chooser to list.
    std::filesystem::create_directories(programs / "Games" / "Demos");
    // One choice and the split it must give. "Programs" itself has no rest to serve as a name, so
    // it is split one level higher, into "...\Start Menu\" and "Programs".
    struct Row {
        std::vector<std::string> pick; // labels from the top item down; empty: Cancel
        const char* dir;
        const char* name;
    } rows[] = {
        {{"Programs", "Games", "Demos"}, "C:\\Windows\\Start Menu\\Programs\\", "Games\\Demos"},
        {{}, "C:\\Windows\\Start Menu\\Programs\\", "Typed"},
        {{"Programs"}, "C:\\Windows\\Start Menu\\", "Programs"},
    };
    for (const Row& row : rows) {
        CountingProgramGroup group;
        group.m_strFolderName = "Velmora";
        group.m_dwWizButtons = PSWIZB_FINISH;
        std::string shown;
        ModalDriver driver;
        // This step presses no button. The zero timer opens the chooser once the step has
        // returned; called directly, the chooser would block inside the step and the driver could
        // not go on to the next one.
        driver.Expect("Start Menu Folder")
            .Type(CProgramGroup::IDC_FOLDER_NAME, "Typed")
            .Do([&](QWidget*) { QTimer::singleShot(0, [&] { group.ExistingGroup(); }); });
        // The step is kept by reference so that its button can be added below, depending on the
        // row.
        auto& browse = driver.Expect("Browse for Folder").Do([&](QWidget* w) {
            EXPECT_NE(w->findChild<QLabel*>()->text().toStdString().find("Choose a Program Group"),
                      std::string::npos);
            auto* tree = w->findChild<QTreeWidget*>();
            QTreeWidgetItem* item = nullptr;
            // Goes down one label at a time, starting among the top items while `item` is null.
            // Nothing is expanded on the way, so each level must already be in the tree.
            for (const std::string& label : row.pick) {
                QTreeWidgetItem* next = nullptr;
                const int n = item ? item->childCount() : tree->topLevelItemCount();
                for (int i = 0; i < n; ++i) {
                    QTreeWidgetItem* c = item ? item->child(i) : tree->topLevelItem(i);
                    if (c->text(0).toStdString() == label)
                        next = c;
                }
                ASSERT_TRUE(next) << label;
                item = next;
            }
            // Null for the row without labels: the selection is left alone and the chooser is
            // cancelled.
            if (item)
                tree->setCurrentItem(item);
        });
        browse.Press(row.pick.empty() ? win::IDCANCEL : win::IDOK);
        // The field is read before Finish, so the test sees that the page shows the new name at
        // once.
        driver.Expect("Start Menu Folder")
            .Do([&](QWidget* w) { shown = Text(w, CProgramGroup::IDC_FOLDER_NAME); })
            .Press("Finish");
        CPropertySheet sheet;
        g_pWizardSheet = &sheet;
        sheet.AddPage(&group);
        sheet.SetWizardMode();
        EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
        g_pWizardSheet = nullptr;
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        // For the cancelled row this is the Programs folder the page set by itself, and the name
        // is still "Typed".
        EXPECT_EQ(group.m_strProgramsDir, row.dir);
        EXPECT_EQ(group.m_strFolderName, row.name);
        EXPECT_EQ(shown, row.name);
    }
}

// Runs the page alone, once without and once with the offer to install, and follows the check box
// to the value delivered.
TEST_F(InstallWizard, DirectXCheckBoxIsGreyedWhenInstallIsNotOffered) {
    for (int enable : {FALSE, TRUE}) {
        SCOPED_TRACE(enable);
        CDirect3D page;
        page.m_strMessage = "DirectX 3 is not installed.";
        page.m_dwWizButtons = PSWIZB_BACK | PSWIZB_FINISH;
        page.m_bEnableInstall = enable;
        std::string message;
        bool greyed = false;
        ModalDriver driver;
        auto& step = driver.Expect("Direct3D").Do([&](QWidget* w) {
            message = Text(w, CDirect3D::IDC_MESSAGE);
            greyed = !platform::FindControl(w, CDirect3D::IDC_INSTALL_DIRECTX)->isEnabled();
            // The text includes the "&" that marks the shortcut letter.
            EXPECT_EQ(Text(w, CDirect3D::IDC_INSTALL_DIRECTX), "&Install DirectX 3");
        });
        // The box is ticked only when it is offered; a user could not tick a greyed one.
        if (enable)
            step.Check(CDirect3D::IDC_INSTALL_DIRECTX, true);
        // Queued last, so that the tick comes before Finish.
        step.Press(ID_WIZFINISH);
        CPropertySheet sheet;
        g_pWizardSheet = &sheet;
        sheet.AddPage(&page);
        sheet.SetWizardMode();
        EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
        g_pWizardSheet = nullptr;
        EXPECT_EQ(message, "DirectX 3 is not installed.");
        EXPECT_EQ(greyed, !enable);
        // Without the offer the answer is FALSE; with it, the tick made above gives TRUE.
        EXPECT_EQ(page.m_bInstallDirectX, enable);
    }
}

} // namespace
