// The Find Directory dialog over a machine whose drives are temporary
// folders, answered as a person would.
#include "platform/files/FileSystem.h"
#include "platform/ui/CTreeCtrl.h"
#include "tests/support/ModalDriver.h"
#include "wizard/CChooseDirectory.h"
#include "wizard/CFindDirectory.h"

#include "WizardFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

namespace fs = std::filesystem;

namespace {

// Adds drives A: and E: to H: to the fixture's machine and fills E: and the CD with small folder
// trees. Tests act on the open dialog through Run, copy what they see into locals, and compare
// after it has closed.
class CFindDirectoryTest : public WizardFixture {
protected:
    void SetUp() override {
        // The base goes first: the lines below use its m_machine and m_cd.
        WizardFixture::SetUp();
        m_floppy = m_machine.Root() / "floppy-absent";
        // The drive's folder is named but not created, which stands for a drive without a disk. A
        // test puts a disk in by creating the folder.
        m_machine.AddDriveTableLine("A: removable " + m_floppy.string());
        m_e = m_machine.MapDrive('E', "fixed");
        m_f = m_machine.MapDrive('F', "remote");
        m_g = m_machine.MapDrive('G', "ramdisk");
        m_machine.MapDrive('H', "unknown");
        // Named out of order, so the sorted listing has to come from the dialog. "b" and ".config"
        // stay empty; "A" and "c" get subfolders below, which decides who has an expand button.
        for (const char* d : {"b", "A", "c", ".config"})
            fs::create_directories(m_e / d);
        fs::create_directories(m_e / "A" / "sub");
        fs::create_directories(m_e / "c" / "deep" / "er");
        // A plain file among the folders, which must not turn up in the tree.
        WriteFile(m_e / "file-not-a-directory.txt", 3);
        fs::create_directories(m_cd / "disc1" / "inner");
    }

    // Runs the dialog; `act` works on the open dialog, then OK or Cancel.
    int Run(std::function<void(CFindDirectory&, QTreeWidget*)> act, int button = win::IDCANCEL) {
        ModalDriver driver;
        // The step is queued first and runs inside DoModal, while the dialog is open. An ASSERT
        // that fails in `act` leaves only the lambda, so the checks after Run are still reached.
        driver.Expect("Find Directory")
            .Do([&](QWidget* w) {
                act(m_dlg,
                    qobject_cast<QTreeWidget*>(platform::FindControl(w, CFindDirectory::IDC_TREE)));
            })
            .Press(button);
        const int result = m_dlg.DoModal();
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        return result;
    }

    // Texts of the direct children of `parent`, or of the drives when it is null. A closed item
    // that has a button yields one empty string, since a single unlabelled child stands in for the
    // listing until the item is opened.
    static std::vector<std::string> Labels(QTreeWidgetItem* parent, QTreeWidget* tree) {
        std::vector<std::string> out;
        const int n = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < n; ++i)
            out.push_back(
                (parent ? parent->child(i) : tree->topLevelItem(i))->text(0).toStdString());
        return out;
    }
    // Finds a direct child by its exact label, or gives null. `parent` must not be null, and a
    // folder can be found only once its parent has been opened.
    static QTreeWidgetItem* Child(QTreeWidgetItem* parent, const std::string& label) {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0).toStdString() == label)
                return parent->child(i);
        return nullptr;
    }
    // Builds the label the tree shows, so 'E' looks for "[E:]". Gives null for a drive that is not
    // listed.
    static QTreeWidgetItem* Drive(QTreeWidget* tree, char letter) {
        const std::string label = std::string("[") + letter + ":]";
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0).toStdString() == label)
                return tree->topLevelItem(i);
        return nullptr;
    }
    // A click on the item's expand button, where a person clicks.
    static void ClickButton(QTreeWidget* tree, QTreeWidgetItem* item) {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(item);
        // The item has to be in view: a mouse click outside the viewport would not hit it.
        tree->scrollToItem(item);
        const QRect r = tree->visualItemRect(item);
        ASSERT_TRUE(r.isValid());
        // The item's rectangle starts right of its button, which sits in the last indentation
        // step. Half a step back is the button's middle: with an indentation of 20 and a rectangle
        // starting at 40, the click lands at x = 30.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(r.left() - tree->indentation() / 2, r.center().y()));
    }

    // A member and not a local of Run, so that tests can read m_strDirectory after the dialog has
    // closed.
    CFindDirectory m_dlg;
    fs::path m_floppy, m_e, m_f, m_g;
};

// H: is mapped with an unknown type in SetUp and must be missing from the lists gathered here.
// They share one index: entry i of each belongs to the same drive.
TEST_F(CFindDirectoryTest, ListsDrivesInLetterOrderWithTheirPicturesAndLeavesUnknownOnesOut) {
    std::vector<std::string> labels;
    std::vector<std::pair<int, int>> images;
    std::vector<bool> buttons;
    std::vector<std::string> spoken;
    QString treeName;
    Run([&](CFindDirectory& d, QTreeWidget* tree) {
        labels = Labels(nullptr, tree);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            // Started at -1 because 0 is a real picture, the fixed drive's; a lookup that fills in
            // nothing then cannot pass for it.
            int image = -1, selected = -1;
            d.m_tree.GetItemImage(tree->topLevelItem(i), image, selected);
            images.push_back({image, selected});
            buttons.push_back(tree->topLevelItem(i)->childCount() > 0);
        }
        // What a screen reader says: the tree by its label, each drive with
        // the kind its picture shows.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(tree);
        ASSERT_NE(a, nullptr);
        treeName = a->text(QAccessible::Name);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QModelIndex index = tree->model()->index(i, 0);
            spoken.push_back(index.data(Qt::AccessibleTextRole).toString().toStdString());
        }
        EXPECT_EQ(d.m_tree.GetSelectedItem(), nullptr) << "nothing is selected at first";
        // The focus starts on OK although no drive is selected yet.
        EXPECT_EQ(d.GetSafeHwnd()->focusWidget(),
                  platform::FindControl(d.GetSafeHwnd(), win::IDOK));
        EXPECT_EQ(tree->iconSize(), QSize(16, 15));
        EXPECT_FALSE(tree->topLevelItem(0)->icon(0).isNull());
    });
    EXPECT_EQ(labels, (std::vector<std::string>{"[A:]", "[C:]", "[D:]", "[E:]", "[F:]", "[G:]"}));
    EXPECT_EQ(treeName, "Choose a directory");
    EXPECT_EQ(spoken,
              (std::vector<std::string>{"Removable Disk (A:)", "Local Disk (C:)", "CD Drive (D:)",
                                        "Local Disk (E:)", "Network Drive (F:)", "RAM Disk (G:)"}));
    // The picture goes by the kind of drive: 0 fixed, 1 removable, 2 CD, 3 network, 4 RAM. C: and
    // E: are both fixed and share 0. A drive looks the same selected or not, unlike a folder.
    EXPECT_EQ(images,
              (std::vector<std::pair<int, int>>{{1, 1}, {0, 0}, {2, 2}, {0, 0}, {3, 3}, {4, 4}}));
    // Removable and CD drives always get a button; the others only with subdirectories
    // (F: and G: are empty).
    EXPECT_EQ(buttons, (std::vector<bool>{true, true, true, true, false, false}));
}

TEST_F(CFindDirectoryTest, OpeningTouchesOnlyTheRootsOfFixedNetworkAndRamDrives) {
    // Searches made while the dialog opens: one per fixed, network and RAM root.
    const std::uint64_t before = platform::DirectorySearchCount();
    // The search counter runs on across dialogs, so only differences from a starting value mean
    // anything.
    std::uint64_t atOpen = 0, afterExpand = 0;
    Run([&](CFindDirectory&, QTreeWidget* tree) {
        // A: and D: are not among the four searches: their buttons are given without looking, so
        // opening the dialog does not wait for a disk.
        atOpen = platform::DirectorySearchCount() - before;
        // A second starting value, so that the searches of the opening are not counted with those
        // of the click.
        const std::uint64_t start = platform::DirectorySearchCount();
        ClickButton(tree, Drive(tree, 'E'));
        afterExpand = platform::DirectorySearchCount() - start;
    });
    EXPECT_EQ(atOpen, 4u) << "C:, E:, F: and G:";
    // One listing of E:\ plus one search in each of its four subdirectories.
    EXPECT_EQ(afterExpand, 5u);
}

// Opens E:, then "c", then "deep", one click at a time, since a folder's children are not in the
// tree until it is opened. The last folder is then picked and delivered with OK.
TEST_F(CFindDirectoryTest,
       ChildrenAreSortedWithDotNamesListedAndOnlyDirectoriesWithSubdirectoriesGetAButton) {
    std::vector<std::string> children;
    std::vector<bool> buttons;
    bool expanded = false;
    std::string path;
    Run(
        [&](CFindDirectory& d, QTreeWidget* tree) {
            QTreeWidgetItem* e = Drive(tree, 'E');
            ClickButton(tree, e);
            expanded = e->isExpanded();
            children = Labels(e, tree);
            for (int i = 0; i < e->childCount(); ++i) {
                buttons.push_back(e->child(i)->childCount() > 0);
                int image = -1, selected = -1;
                // Folders, unlike drives, have two pictures: 5 normally and 6 while selected.
                d.m_tree.GetItemImage(e->child(i), image, selected);
                EXPECT_EQ(image, 5);
                EXPECT_EQ(selected, 6);
            }
            QTreeWidgetItem* c = Child(e, "c");
            ClickButton(tree, c);
            ClickButton(tree, Child(c, "deep"));
            d.m_tree.SelectItem(Child(Child(c, "deep"), "er"));
        },
        win::IDOK);
    EXPECT_TRUE(expanded);
    EXPECT_EQ(children, (std::vector<std::string>{".config", "A", "b", "c"}));
    // In the order of the children: ".config" and "b" are empty, "A" holds "sub" and "c" holds
    // "deep".
    EXPECT_EQ(buttons, (std::vector<bool>{false, true, false, true}));
    // The path is put together from the labels on the way down, with "[E:]" turned into "E:".
    EXPECT_EQ(m_dlg.m_strDirectory, "E:\\c\\deep\\er");
}

// The refused names lie beside the four ordinary folders of E:, and the listing must come out as
// if they were not there. "nul.txt" and "Com1" show that a device name is refused with an
// extension and in any case of letters.
TEST_F(CFindDirectoryTest, FoldersWithNamesWindowsRefusesAreNeverListed) {
    // "a:b" would read as a drive label, "x " and "x." would name another
    // folder, and device names name no folder at all.
    for (const char* name : {"a:b", "trailing ", "trailing.", "CON", "nul.txt", "Com1", "a<b"})
        fs::create_directories(m_e / name);
    // A folder whose only subfolder is refused has nothing to open.
    fs::create_directories(m_e / "b" / "x:y");
    std::vector<std::string> children;
    // Starts as true so that the check below fails if the lambda never gets to set it.
    bool bHasButton = true;
    Run([&](CFindDirectory&, QTreeWidget* tree) {
        QTreeWidgetItem* e = Drive(tree, 'E');
        ClickButton(tree, e);
        children = Labels(e, tree);
        // A missing "b" would also give false here; the comparison of the children rules that out.
        bHasButton = Child(e, "b") && Child(e, "b")->childCount() > 0;
    });
    EXPECT_EQ(children, (std::vector<std::string>{".config", "A", "b", "c"}));
    EXPECT_FALSE(bHasButton);
}

// Changes the disk behind an open listing. The tree does not follow the disk by itself: it finds
// out when the user tries to open the item.
TEST_F(CFindDirectoryTest, AnEmptiedDirectoryStaysClosedAndAVanishedOneDisappears) {
    // Both start as true, the opposite of what is expected, so an unset value fails.
    bool aExpanded = true, aHasButton = true;
    std::vector<std::string> afterVanish;
    Run([&](CFindDirectory&, QTreeWidget* tree) {
        QTreeWidgetItem* e = Drive(tree, 'E');
        ClickButton(tree, e);
        QTreeWidgetItem* a = Child(e, "A");
        ASSERT_TRUE(a && a->childCount() == 1) << "A shows its button";
        fs::remove(m_e / "A" / "sub");
        // The button is out of date by now. The click finds no subfolder, so "A" stays closed and
        // loses the button but keeps its place in the list, because the folder itself still
        // exists.
        ClickButton(tree, a);
        aExpanded = a->isExpanded();
        aHasButton = a->childCount() > 0;
        // c was listed, then deleted on disk: trying to open it removes it.
        fs::remove_all(m_e / "c");
        // "c" can still be found in the tree although it is gone from the disk; this click is what
        // takes it out.
        ClickButton(tree, Child(e, "c"));
        afterVanish = Labels(e, tree);
    });
    EXPECT_FALSE(aExpanded);
    EXPECT_FALSE(aHasButton);
    EXPECT_EQ(afterVanish, (std::vector<std::string>{".config", "A", "b"}));
}

TEST_F(CFindDirectoryTest, ACollapsedDirectoryIsReadAfreshWhenOpenedAgain) {
    std::vector<std::string> first, second;
    Run([&](CFindDirectory&, QTreeWidget* tree) {
        QTreeWidgetItem* e = Drive(tree, 'E');
        ClickButton(tree, e);
        first = Labels(e, tree);
        ClickButton(tree, e); // collapse: the listing is dropped, the drive keeps its button
        EXPECT_FALSE(e->isExpanded());
        // The four folders are gone and one unlabelled child remains. Without it the drive would
        // have no button and could not be opened again.
        EXPECT_EQ(Labels(e, tree), std::vector<std::string>{""});
        // Made while the drive is closed, so it can show up only if opening reads the disk again
        // and does not reuse the first listing.
        fs::create_directories(m_e / "new");
        ClickButton(tree, e);
        second = Labels(e, tree);
    });
    EXPECT_EQ(first, (std::vector<std::string>{".config", "A", "b", "c"}));
    EXPECT_EQ(second, (std::vector<std::string>{".config", "A", "b", "c", "new"}));
}

// On a drive with changeable disks a folder that will not open means another disk, so the whole
// drive is reset. On fixed E: a vanished folder costs only its own item.
TEST_F(CFindDirectoryTest, ASwappedDiscResetsTheDriveAndAMissingOneLeavesItClosedWithItsButton) {
    std::vector<std::string> firstDisc, afterSwap, secondDisc;
    bool driveCollapsed = false;
    Run([&](CFindDirectory&, QTreeWidget* tree) {
        QTreeWidgetItem* d = Drive(tree, 'D');
        ClickButton(tree, d);
        firstDisc = Labels(d, tree);
        ASSERT_TRUE(Child(d, "disc1"));
        // Another disc: the folder standing for it is a new one.
        fs::rename(m_cd, m_machine.Root() / "cd-old");
        // The same path now holds another tree: "disc2" exists and "disc1" does not, while the
        // tree still shows "disc1".
        fs::create_directories(m_cd / "disc2");
        // Opening a folder of the old disc is refused: the whole drive starts again.
        ClickButton(tree, Child(d, "disc1"));
        driveCollapsed = !d->isExpanded();
        afterSwap = Labels(d, tree);
        // Opening the drive once more reads the new disc, so nothing of the old listing may be
        // left.
        ClickButton(tree, d);
        secondDisc = Labels(d, tree);

        // No disk in A: however often the user tries.
        QTreeWidgetItem* a = Drive(tree, 'A');
        // Repeated because a first failure must not use up the button: the user needs it again
        // after putting a disk in.
        for (int i = 0; i < 3; ++i) {
            ClickButton(tree, a);
            EXPECT_FALSE(a->isExpanded());
            EXPECT_EQ(Labels(a, tree), std::vector<std::string>{""}) << "the button stays";
        }
        // Once a disk is in, it opens.
        fs::create_directories(m_floppy / "files");
        // The same item that failed three times opens now, without the dialog having been closed
        // in between.
        ClickButton(tree, a);
        EXPECT_TRUE(a->isExpanded());
        EXPECT_EQ(Labels(a, tree), std::vector<std::string>{"files"});
    });
    // "disc1" was added by this fixture's SetUp; the other three come with the base fixture's CD.
    EXPECT_EQ(firstDisc, (std::vector<std::string>{"Awx", "bin", "disc1", "src"}));
    EXPECT_TRUE(driveCollapsed);
    EXPECT_EQ(afterSwap, std::vector<std::string>{""});
    EXPECT_EQ(secondDisc, std::vector<std::string>{"disc2"});
}

// Run is not used here, since it expects the dialog once. This visit has three steps within one
// DoModal: OK with nothing selected, the error box, and the dialog again with a drive picked.
TEST_F(CFindDirectoryTest, OkWithoutASelectionAsksAgainAndADriveComesBackAsItsRoot) {
    ModalDriver driver;
    SeenWindow box;
    driver.Expect("Find Directory").Press(win::IDOK);
    driver.Expect("Error").Read(&box).Press("OK");
    driver.Expect("Find Directory")
        .Do([&](QWidget* w) {
            auto* tree =
                qobject_cast<QTreeWidget*>(platform::FindControl(w, CFindDirectory::IDC_TREE));
            m_dlg.m_tree.SelectItem(Drive(tree, 'D'));
        })
        .Press(win::IDOK);
    EXPECT_EQ(m_dlg.DoModal(), win::IDOK);
    EXPECT_TRUE(driver.Done()) << driver.Pending();
    EXPECT_EQ(box.text, "There is no directory selected!\nTry Again.");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    // "[D:]" comes back as "D:\", with the backslash that makes it a complete path.
    EXPECT_EQ(m_dlg.m_strDirectory, "D:\\");
}

// Right and Left must do the same work as a click on the button: read the folder on opening and
// drop the listing on closing.
TEST_F(CFindDirectoryTest, KeysOpenAndCloseThroughTheSameCheck) {
    std::vector<std::string> opened;
    bool closed = false;
    Run([&](CFindDirectory& d, QTreeWidget* tree) {
        QTreeWidgetItem* e = Drive(tree, 'E');
        d.m_tree.SelectItem(e);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Right);
        opened = Labels(e, tree);
        QTest::keyClick(tree, Qt::Key_Left);
        closed = !e->isExpanded() && Labels(e, tree) == std::vector<std::string>{""};
    });
    EXPECT_EQ(opened, (std::vector<std::string>{".config", "A", "b", "c"}));
    EXPECT_TRUE(closed);
}

// The left edge of a button's outer ring: the default border when it is
// drawn, the dialog's background when it is not.
bool HasDefaultBorder(QWidget* button) {
    // Column 0 at half height lies on the outer ring, away from its corners. The height is taken
    // from the grabbed image, so the point stays in the middle on a scaled display.
    const QImage image = button->grab().toImage();
    return image.pixelColor(0, image.height() / 2) == button->palette().color(QPalette::Shadow);
}

// Clicks into the tree and checks that OK still looks like the button Enter would press.
TEST_F(CFindDirectoryTest, OkKeepsTheDefaultBorderWhileTheTreeHasTheFocus) {
    CFindDirectory dlg;
    bool okFocusedFirst = false, borderWithTree = false, treeFocused = false;
    ModalDriver driver;
    driver.Expect("Find Directory")
        .Do([&](QWidget* w) {
            w->activateWindow();
            // The window system activates a window in its own time, and hasFocus is true only
            // within the active window; the focus checks below would fail without the wait.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }));
            QWidget* ok = platform::FindControl(w, win::IDOK);
            // Read before the click, which moves the focus to the tree.
            okFocusedFirst = ok->hasFocus();
            // A click on the first drive, as a person picks it.
            auto* tree =
                qobject_cast<QTreeWidget*>(platform::FindControl(w, CFindDirectory::IDC_TREE));
            const QRect item = tree->visualItemRect(tree->topLevelItem(0));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, item.center());
            treeFocused = tree->hasFocus();
            borderWithTree = HasDefaultBorder(ok);
        })
        .Press(win::IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(okFocusedFirst);
    EXPECT_TRUE(treeFocused);
    EXPECT_TRUE(borderWithTree);
}

// Places an owner off centre, opens Choose Directory over it, moves that aside and opens Find
// Directory. Each dialog must be centred on the one before it, wherever that is at the time.
TEST_F(CFindDirectoryTest, OpensCentredOnChooseDirectory) {
    // The choosers' owner: a window like the main one, without a frame,
    // off the screen's centre.
    QWidget owner(nullptr, Qt::FramelessWindowHint);
    owner.setGeometry(40, 30, 640, 480);
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &owner; }));
    CChooseDirectory dlg(&owner);
    dlg.m_strDirectory = "C:\\Velmora";
    QRect choose, moved, find, work;
    ModalDriver driver;
    driver.Expect("Choose Directory")
        .Do([&](QWidget* w) {
            // Taken before the move: this is the place the dialog chose for itself.
            choose = w->frameGeometry();
            // Moved aside by the user: Find Directory follows it.
            w->move(w->pos() + QPoint(60, 90));
            moved = w->frameGeometry();
        })
        .Press("Browse...");
    driver.Expect("Find Directory")
        .Do([&](QWidget* w) {
            find = w->frameGeometry();
            work = w->screen()->availableGeometry();
        })
        .Press(win::IDCANCEL);
    driver.Expect("Choose Directory").Press(win::IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(driver.Done()) << driver.Pending();
    // Within a frame's width: the first framed window over a frameless one
    // cannot know its frame before it shows.
    const QPoint ownerCentre = owner.frameGeometry().center();
    // manhattanLength adds the two distances: 2 across and 4 down make 6 and pass, 4 and 3 make 7
    // and fail.
    EXPECT_LE((choose.center() - ownerCentre).manhattanLength(), 6)
        << choose.center().x() << "," << choose.center().y();
    // Compared with the place after the move. The two places are 60 + 90 = 150 apart, so centring
    // on the old one would fail clearly.
    EXPECT_LE((find.center() - moved.center()).manhattanLength(), 6)
        << find.center().x() << "," << find.center().y();
    // Centring must not push any part of the dialog off the usable screen.
    EXPECT_TRUE(work.contains(find));
}

} // namespace
