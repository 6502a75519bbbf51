// A folder view on a desktop without a file manager: our own window.
#include "platform/ui/FolderWindow.h"
#include "platform/ui/Shell.h"

#include "tests/support/Recorders.h"
#include "tests/support/TempMachine.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::vector<platform::FolderWindow*> FolderWindows() {
    std::vector<platform::FolderWindow*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<platform::FolderWindow*>(w); f && f->isVisible())
            out.push_back(f);
    return out;
}

// The names the window lists, once its model has read the folder.
QStringList Listed(platform::FolderWindow* window, int expected) {
    QListView* view = window->View();
    auto* model = qobject_cast<QFileSystemModel*>(view->model());
    (void)QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) == expected; });
    QStringList names;
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        names << model->index(row, 0, view->rootIndex()).data().toString();
    names.sort();
    return names;
}

void DoubleClick(platform::FolderWindow* window, const QString& name) {
    QListView* view = window->View();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        if (index.data().toString() == name) {
            view->scrollTo(index);
            // The list lays its items out when it next gets the chance.
            EXPECT_TRUE(QTest::qWaitFor([&] { return view->visualRect(index).isValid(); }));
            // Press, release, then the second press that makes the double click.
            const QPoint at = view->visualRect(index).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            return;
        }
    }
    ADD_FAILURE() << "no entry " << name.toStdString();
}

class FolderWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(machine.DriveC() / "Velmora" / "readme.txt", 3);
        fs::create_directories(machine.DriveC() / "Velmora" / "bin" / "Fire");
    }
    void TearDown() override {
        for (platform::FolderWindow* w : FolderWindows())
            delete w;
    }
    TempMachine machine;
};

TEST_F(FolderWindowTest, WithoutAFileManagerOurWindowShowsTheFolderAndGoesIntoFolders) {
    ASSERT_TRUE(win::OpenFolderView("C:\\velmora\\"));
    const auto windows = FolderWindows();
    ASSERT_EQ(windows.size(), 1u);
    platform::FolderWindow* window = windows[0];
    EXPECT_EQ(window->windowTitle(), "C:\\Velmora");
    EXPECT_EQ(Listed(window, 2), (QStringList{"bin", "readme.txt"}));

    // The desktop cannot show the folder either: it opens in the window.
    DoubleClick(window, "bin");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == "C:\\Velmora\\bin"; }))
        << window->windowTitle().toStdString();
    EXPECT_EQ(Listed(window, 1), QStringList{"Fire"});

    // Backspace goes up, and no further than the drive's root.
    for (const char* title : {"C:\\Velmora", "C:\\", "C:\\"}) {
        QTest::keyClick(window->View(), Qt::Key_Backspace);
        EXPECT_EQ(window->windowTitle(), title);
    }
    EXPECT_EQ(FolderWindows().size(), 1u);
}

TEST_F(FolderWindowTest, WhatTheDesktopCanOpenGoesToTheDesktop) {
    FolderViewRecorder desktop;
    // The folder itself: no window of ours.
    ASSERT_TRUE(win::OpenFolderView("C:\\Velmora"));
    EXPECT_EQ(desktop.Opened().size(), 1);
    EXPECT_TRUE(FolderWindows().empty());

    // Entries of our window, file and folder alike.
    platform::FolderWindow* window =
        platform::FolderWindow::Open(machine.DriveC() / "Velmora", machine.DriveC());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Listed(window, 2).size(), 2);
    DoubleClick(window, "readme.txt");
    DoubleClick(window, "bin");
    ASSERT_EQ(desktop.Opened().size(), 3);
    EXPECT_EQ(fs::path(desktop.Opened()[1].toStdString()),
              machine.DriveC() / "Velmora" / "readme.txt");
    EXPECT_EQ(fs::path(desktop.Opened()[2].toStdString()), machine.DriveC() / "Velmora" / "bin");
    EXPECT_EQ(window->windowTitle(), "C:\\Velmora");
}

TEST_F(FolderWindowTest, NothingOpensForWhatIsNoFolder) {
    EXPECT_FALSE(win::OpenFolderView("C:\\Velmora\\missing"));
    EXPECT_FALSE(win::OpenFolderView("C:\\Velmora\\readme.txt"));
    EXPECT_TRUE(FolderWindows().empty());
}

} // namespace
