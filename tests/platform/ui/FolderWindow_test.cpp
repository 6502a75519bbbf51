// A folder view on a desktop without a file manager: our own window.
#include "platform/ui/FolderModel.h"
#include "platform/ui/FolderWindow.h"
#include "platform/ui/Shell.h"

#include "tests/support/ModalDriver.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempMachine.h"
#include "tests/support/WaitUntil.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Gathers the folder windows now on screen from Qt's top-level widgets. A window that is hidden or
// already closed is left out, even if its object is still waiting to be deleted. The order is
// whatever Qt returns, not the order of opening, so tests that need that order compare pointers
// instead.
std::vector<platform::FolderWindow*> FolderWindows() {
    std::vector<platform::FolderWindow*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<platform::FolderWindow*>(w); f && f->isVisible())
            out.push_back(f);
    return out;
}

// The names the window lists, in its order.
QStringList Listed(platform::FolderWindow* window) {
    QStringList names;
    for (int row = 0; row < window->Model()->rowCount(); ++row)
        names << window->Model()->index(row, platform::FolderModel::Name).data().toString();
    return names;
}

// Steps to column 0 first, so the answer is the name whichever column the current index is in.
// With no current entry the index is invalid and the result is an empty string.
QString Current(platform::FolderWindow* window) {
    return window->View()->currentIndex().siblingAtColumn(0).data().toString();
}

// Sends real mouse events to the entry called `name`. An ASSERT that fails here leaves only this
// helper, and the calling test carries on.
void DoubleClick(platform::FolderWindow* window, const QString& name) {
    QTreeView* view = window->View();
    const int row = window->Model()->RowOf(name);
    ASSERT_GE(row, 0) << "no entry " << name.toStdString();
    const QModelIndex index = window->Model()->index(row, 0);
    // A row scrolled out of sight has a rectangle outside the viewport, where a click would miss
    // it, so it is brought into view before its place is read.
    view->scrollTo(index);
    // The view lays its rows out when it next gets the chance.
    ASSERT_TRUE(WaitUntil([&] { return view->visualRect(index).isValid(); }));
    // Press, release, then the second press that makes the double click.
    const QPoint at = view->visualRect(index).center();
    // The events go to the viewport, not the view, because visualRect gives viewport coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

class FolderWindowTest : public ::testing::Test {
protected:
    // Each test starts from a folder holding one folder and one file. The folder has content of
    // its own, so going into it can be told from staying where we were.
    void SetUp() override {
        WriteFile(machine.DriveC() / "Velmora" / "readme.txt", 3);
        fs::create_directories(machine.DriveC() / "Velmora" / "bin" / "Fire");
    }
    // Runs before the members are destroyed, so the windows are gone before the TempMachine whose
    // folders they show. FolderWindows returns its own list, so deleting while walking it is fine.
    void TearDown() override {
        for (platform::FolderWindow* w : FolderWindows())
            delete w;
    }
    TempMachine machine;
};

TEST_F(FolderWindowTest, WithoutAFileManagerOurWindowShowsTheFolderAndGoesIntoFolders) {
    // The path is in another case and ends in a backslash; the title checked below has the
    // folder's name as it is on disk, without the backslash.
    ASSERT_TRUE(win::OpenFolderView("C:\\velmora\\"));
    const auto windows = FolderWindows();
    ASSERT_EQ(windows.size(), 1u);
    platform::FolderWindow* window = windows[0];
    EXPECT_EQ(window->windowTitle(), "C:\\Velmora");
    EXPECT_EQ(Listed(window), (QStringList{"bin", "readme.txt"}));

    // The desktop cannot show the folder either: it opens in the window.
    DoubleClick(window, "bin");
    // Waited for, since the window need not have changed folder by the time the click returns.
    EXPECT_TRUE(WaitUntil([&] { return window->windowTitle() == "C:\\Velmora\\bin"; }))
        << window->windowTitle().toStdString();
    EXPECT_EQ(Listed(window), QStringList{"Fire"});

    // Backspace goes up, and no further than the drive's root; the folder
    // just left is the current entry.
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == window; }));
    // Each pair is the title and current entry after one more Backspace. The third repeats the
    // second: at the root the key changes neither.
    for (auto [title, current] :
         {std::pair{"C:\\Velmora", "bin"}, {"C:\\", "Velmora"}, {"C:\\", "Velmora"}}) {
        QTest::keyClick(window->View(), Qt::Key_Backspace);
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_EQ(Current(window), current);
    }
    // Going down and up reused the one window.
    EXPECT_EQ(FolderWindows().size(), 1u);
}

TEST_F(FolderWindowTest, EveryNameShowsWholeWithItsIconSizeAndType) {
    const fs::path cd = machine.DriveC() / "CD";
    // The names are chosen so that sorting must ignore case: by byte value, DirectX would come
    // before bin.
    fs::create_directories(cd / "DirectX");
    fs::create_directories(cd / "bin");
    WriteFile(cd / "DSETUP.dll", 5000);
    WriteFile(cd / ".sample-cd-stamp", 1);
    // An empty file without an extension still has to show a type.
    WriteFile(cd / "setup", 0);
    WriteFile(cd / "A rather long name for a file on a companion disc.txt", 2048);
    platform::FolderWindow* window = platform::FolderWindow::Open(cd, machine.DriveC());
    ASSERT_NE(window, nullptr);
    QTreeView* view = window->View();
    // Folders first, then files, each as a person reads them.
    EXPECT_EQ(Listed(window), (QStringList{"bin", "DirectX", ".sample-cd-stamp",
                                           "A rather long name for a file on a companion disc.txt",
                                           "DSETUP.dll", "setup"}));
    const int nameWidth = view->columnWidth(platform::FolderModel::Name);
    for (int row = 0; row < window->Model()->rowCount(); ++row) {
        const QModelIndex name = window->Model()->index(row, platform::FolderModel::Name);
        SCOPED_TRACE(name.data().toString().toStdString());
        EXPECT_FALSE(name.data(Qt::DecorationRole).value<QIcon>().isNull()) << "an icon";
        // The icon, the text and a little room each side fit the column.
        EXPECT_LT(view->iconSize().width() +
                      view->fontMetrics().horizontalAdvance(name.data().toString()),
                  nameWidth);
        const QModelIndex size = name.siblingAtColumn(platform::FolderModel::Size);
        const QModelIndex type = name.siblingAtColumn(platform::FolderModel::Type);
        EXPECT_FALSE(type.data().toString().isEmpty());
        // The size column has no icon, so its text alone has to fit, and an exact fit will do.
        EXPECT_LE(view->fontMetrics().horizontalAdvance(size.data().toString()),
                  view->columnWidth(platform::FolderModel::Size));
    }
    // Rows follow the list above: row 3 is the long name with 2048 bytes, exactly 2 KB, and row 4
    // is DSETUP.dll, whose 5000 bytes are about 4.9 KB and show as 5. Row 0 is a folder and has no
    // size.
    EXPECT_EQ(window->Model()->index(3, platform::FolderModel::Size).data().toString(), "2 KB");
    EXPECT_EQ(window->Model()->index(4, platform::FolderModel::Size).data().toString(), "5 KB");
    EXPECT_EQ(window->Model()->index(0, platform::FolderModel::Size).data().toString(), "");
    // The whole details view fits the window.
    int columns = 0;
    for (int c = 0; c < window->Model()->columnCount(); ++c)
        columns += view->columnWidth(c);
    // No wider than the viewport means no scrolling sideways.
    EXPECT_LE(columns, view->viewport()->width());
    // The first entry is current, and the keys act on it.
    EXPECT_EQ(Current(window), "bin");
    // Asks for the child that holds the window's own focus, which does not depend on the window
    // being active.
    EXPECT_EQ(window->focusWidget(), view);
}

TEST_F(FolderWindowTest, ViewsOpenCentredOverTheirOwnerEachBelowTheLastWithItsIcon) {
    QWidget owner;
    QPixmap pixels(16, 16);
    pixels.fill(Qt::red);
    owner.setWindowIcon(QIcon(pixels));
    // Away from the screen's corner, so that a view centred over the owner can be told from one
    // placed at the origin.
    owner.setGeometry(120, 90, 640, 480);
    owner.show();
    const QRect work = owner.screen()->availableGeometry();
    // QPointer, because a view is deleted once closed and the test below waits for its pointer to
    // become null.
    std::vector<QPointer<platform::FolderWindow>> views;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(win::OpenFolderView("C:\\Velmora", &owner));
        const auto open = FolderWindows();
        ASSERT_EQ(open.size(), views.size() + 1);
        // FolderWindows has no order of opening, so the one window not yet in `views` is appended
        // each time round. That makes views[0] to views[2] the order in which they were opened.
        for (platform::FolderWindow* w : open)
            if (std::find(views.begin(), views.end(), w) == views.end())
                views.push_back(w);
    }
    // The top left corner that puts the middle of the view on the middle of the owner's frame.
    // Halving odd sizes can be a pixel out each way, hence the allowance of 2.
    const QPoint centred = owner.frameGeometry().center() - views[0]->rect().center();
    EXPECT_LE((views[0]->pos() - centred).manhattanLength(), 2);
    EXPECT_EQ(views[1]->pos(), views[0]->pos() + QPoint(24, 24));
    EXPECT_EQ(views[2]->pos(), views[1]->pos() + QPoint(24, 24));
    for (const auto& view : views) {
        EXPECT_TRUE(work.contains(view->frameGeometry()));
        // Equal cache keys mean the very same icon, not merely one that looks alike.
        EXPECT_EQ(view->windowIcon().cacheKey(), owner.windowIcon().cacheKey());
    }
    // With the middle one closed, the next takes its place.
    views[1]->close();
    ASSERT_TRUE(WaitUntil([&] { return views[1].isNull(); }));
    ASSERT_TRUE(win::OpenFolderView("C:\\Velmora", &owner));
    const auto open = FolderWindows();
    ASSERT_EQ(open.size(), 3u);
    // The new view is the one that is neither of the two survivors. They stand at 0 and 48 pixels
    // from the first, so the free step is 24, not 72.
    const auto added = std::find_if(open.begin(), open.end(), [&](platform::FolderWindow* w) {
        return w != views[0] && w != views[2];
    });
    ASSERT_NE(added, open.end());
    EXPECT_EQ((*added)->pos(), views[0]->pos() + QPoint(24, 24));
}

TEST_F(FolderWindowTest, EscapeAndCtrlWCloseTheView) {
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        // The pointer becomes null only when the window is destroyed, so the wait below proves
        // that the key deletes the view rather than just hiding it.
        QPointer<platform::FolderWindow> window =
            platform::FolderWindow::Open(machine.DriveC() / "Velmora", machine.DriveC());
        ASSERT_FALSE(window.isNull());
        window->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == window; }));
        QTest::keyClick(window->View(), keys.key(), keys.keyboardModifiers());
        EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }))
            << QKeySequence(keys).toString().toStdString();
    }
}

TEST_F(FolderWindowTest, AFileTheDesktopCannotOpenIsNamedInABox) {
    platform::FolderWindow* window =
        platform::FolderWindow::Open(machine.DriveC() / "Velmora", machine.DriveC());
    ASSERT_NE(window, nullptr);
    SeenWindow box;
    ModalDriver driver;
    // Set up before the double click, since a modal box holds up the code that opened it until
    // someone answers.
    driver.Expect("Error").Read(&box).Press("OK");
    DoubleClick(window, "readme.txt");
    EXPECT_TRUE(driver.WaitDone()) << driver.Pending();
    EXPECT_EQ(box.text, "There is no program on this computer that opens this file:\n\n"
                        "C:\\Velmora\\readme.txt");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    // The failed attempt leaves the window on the same folder.
    EXPECT_EQ(window->windowTitle(), "C:\\Velmora");
}

TEST_F(FolderWindowTest, WhatTheDesktopCanOpenGoesToTheDesktop) {
    // Takes the desktop's place for the whole test and keeps the paths it is given, in order.
    FolderViewRecorder desktop;
    // The folder itself: no window of ours.
    ASSERT_TRUE(win::OpenFolderView("C:\\Velmora"));
    EXPECT_EQ(desktop.Opened().size(), 1);
    EXPECT_TRUE(FolderWindows().empty());

    // Entries of our window, file and folder alike, by a double click or
    // by Return on the current entry.
    platform::FolderWindow* window =
        platform::FolderWindow::Open(machine.DriveC() / "Velmora", machine.DriveC());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Listed(window).size(), 2);
    DoubleClick(window, "readme.txt");
    DoubleClick(window, "bin");
    // The double click left bin current, so Down moves to readme.txt, the second of the two
    // entries, and Return opens that.
    QTest::keyClick(window->View(), Qt::Key_Down);
    QTest::keyClick(window->View(), Qt::Key_Return);
    // Entry 0 is the folder from the first call, entries 1 and 2 are the double clicks, and entry
    // 3 is Return. An ASSERT, because these places are read next.
    ASSERT_EQ(desktop.Opened().size(), 4);
    EXPECT_EQ(fs::path(desktop.Opened()[1].toStdString()),
              machine.DriveC() / "Velmora" / "readme.txt");
    EXPECT_EQ(fs::path(desktop.Opened()[2].toStdString()), machine.DriveC() / "Velmora" / "bin");
    EXPECT_EQ(fs::path(desktop.Opened()[3].toStdString()),
              machine.DriveC() / "Velmora" / "readme.txt");
    // A folder the desktop took is not also entered in our window.
    EXPECT_EQ(window->windowTitle(), "C:\\Velmora");
}

// A path that does not exist and a path to a file are both refused at once, and no window appears.
TEST_F(FolderWindowTest, NothingOpensForWhatIsNoFolder) {
    EXPECT_FALSE(win::OpenFolderView("C:\\Velmora\\missing"));
    EXPECT_FALSE(win::OpenFolderView("C:\\Velmora\\readme.txt"));
    EXPECT_TRUE(FolderWindows().empty());
}

} // namespace

// The desktop's opener stood in by a script that ends as the test says:
// only a failure it reports brings up our own view.
TEST_F(FolderWindowTest, AnOpenerThatEndsInFailureBringsUpOurViewAndOneThatSucceedsDoesNot) {
    const fs::path bin = machine.DriveC() / "opener";
    fs::create_directories(bin);
    struct Case {
        const char* name;
        const char* script; // empty: no such program
        bool ourView;
    } cases[] = {
        {"no opener on this desktop", "exit 3", true},
        {"opened", "exit 0", false},
        {"killed", "kill -9 $$", true},
        {"missing", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path opener = bin / c.name;
        // Written by the script itself, so it shows both that the opener ran and which path it was
        // given.
        const fs::path ran = bin / (std::string(c.name) + ".ran");
        if (*c.script) {
            // The unnamed stream closes at the end of this statement, so the script is complete on
            // disk before it is made executable and run. In the killed case the shell ends by a
            // signal instead of an exit code.
            std::ofstream(opener) << "#!/bin/sh\necho \"$1\" > '" << ran.string() << "'\n"
                                  << c.script << "\n";
            fs::permissions(opener, fs::perms::owner_all);
        }
        platform::SetDesktopOpener(QString::fromStdString(opener.string()));
        // True even where the opener is going to fail: its outcome is only known later, when the
        // process has ended.
        ASSERT_TRUE(win::OpenFolderView("C:\\Velmora"));
        // Done once the opener has ended and what follows has run.
        ASSERT_TRUE(WaitUntil([&] {
            // Both parts are needed: the opener may have ended a moment before our view appears.
            return platform::RunningDesktopOpeners() == 0 &&
                   (c.ourView == !FolderWindows().empty());
        }));
        if (*c.script) {
            // The opener receives the folder's real path on this machine, not the C: form; echo
            // adds the newline.
            EXPECT_EQ(ReadFile(ran), (machine.DriveC() / "Velmora").string() + "\n");
        }
        const auto views = FolderWindows();
        if (c.ourView) {
            ASSERT_EQ(views.size(), 1u);
            EXPECT_EQ(views[0]->windowTitle(), "C:\\Velmora");
        }
        // The next case must start with no view. One left from the first case would keep the
        // second, which expects none, waiting in vain.
        for (platform::FolderWindow* w : views)
            delete w;
    }
}

TEST_F(FolderWindowTest, TheKeysGoOnToTheViewOpenedLastWhenOneCloses) {
    QWidget owner;
    owner.show();
    std::vector<QPointer<platform::FolderWindow>> views;
    for (int i = 0; i < 3; ++i)
        views.push_back(
            platform::FolderWindow::Open(machine.DriveC() / "Velmora", machine.DriveC(), &owner));
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == views[2]; }));
    // The first view is the active one, then it closes: the last opened
    // takes the keys, then the one before it, then the owner.
    views[0]->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == views[0]; }));
    // Each pair is the view to close and the view that should take over: closing 0 activates 2,
    // then closing 2 activates 1.
    for (const std::pair<int, int>& step : {std::pair{0, 2}, {2, 1}}) {
        platform::FolderWindow* next = views[step.second];
        QTest::keyClick(views[step.first]->View(), Qt::Key_W, Qt::ControlModifier);
        EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == next; }))
            << "after view " << step.first << " closed";
        // The list itself must have the keyboard focus, not just its window the activation.
        EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == next->View(); }));
    }
    views[1]->close();
    EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &owner; }));
}

TEST_F(FolderWindowTest, AssistiveTechnologyFindsAWindowWithANamedList) {
    platform::FolderWindow* window =
        platform::FolderWindow::Open(machine.DriveC() / "Velmora", machine.DriveC());
    ASSERT_NE(window, nullptr);
    // Qt owns the interfaces it returns, so the test does not delete them.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(window);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Window);
    EXPECT_EQ(a->text(QAccessible::Name), "C:\\Velmora");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->View());
    ASSERT_NE(list, nullptr);
    // The list has a name of its own, so it can be told from the window, whose name is its title.
    EXPECT_EQ(list->text(QAccessible::Name), "Contents of C:\\Velmora");
}
