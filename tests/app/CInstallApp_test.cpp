// The application object: how the program starts and ends.
#include "app/CInstallApp.h"
#include "app/CMainFrame.h"
#include "platform/formats/Resources.h"
#include "platform/ui/FrameWnd.h"
#include "tests/app/ScreenPictures.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempMachine.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Drives the application object through a good start, a start without its splash picture, and a
// whole run up to the click on Exit. Each test calls InitInstance itself; the window it makes
// stays in app.m_pMainWnd, and TearDown deletes it unless the framework has already done so. The
// paint count is static, so SetUp zeroes it before the waits compare it with fixed numbers.
class CInstallAppTest : public ::testing::Test {
protected:
    void SetUp() override { CMainFrame::s_nPaintCount = 0; }
    void TearDown() override {
        if (app.m_pMainWnd)
            delete app.m_pMainWnd;
        // No event loop runs between tests, so objects given to deleteLater are destroyed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TempMachine machine;
    CInstallApp app;
};

TEST_F(CInstallAppTest, StartsCentredWithTheSplashAndTheIcon) {
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.RegistryKey(), "Drevik");
    EXPECT_EQ(app.ProfileName(), "Velmora Install");
    CFrameWnd* wnd = app.m_pMainWnd;
    ASSERT_NE(wnd, nullptr);
    EXPECT_NE(dynamic_cast<CMainFrame*>(wnd), nullptr);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(wnd->windowTitle(), "Velmora Install");
    EXPECT_EQ(wnd->frameGeometry().size(), QSize(640, 480));
    EXPECT_TRUE(wnd->windowFlags() & Qt::FramelessWindowHint) << "no caption";
    const QRect work = wnd->screen()->availableGeometry();
    EXPECT_EQ(wnd->pos(), CenterInWorkArea(QRect(0, 0, 640, 480), work).topLeft());
    EXPECT_EQ(wnd->cursor().shape(), Qt::ArrowCursor);
    const QIcon icon = wnd->windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
    EXPECT_TRUE(WaitUntil([&] { return CMainFrame::s_nPaintCount >= 1; }));
    EXPECT_EQ(Screen(wnd), ResourcePicture("DIB_SPLASH256"));
}

TEST_F(CInstallAppTest, WithoutTheSplashNothingIsShown) {
    platform::OverrideResource("DIBBMP", "DIB_SPLASH256", std::nullopt);
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    // A box or window that was only posted would come up now, before the checks.
    LetDueEventsRun();
    EXPECT_TRUE(answerer.Boxes().empty());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
}

TEST_F(CInstallAppTest, TheProgramEndsWithCodeZeroWhenExitIsClicked) {
    ASSERT_TRUE(app.InitInstance());
    QPointer<CFrameWnd> wnd = app.m_pMainWnd;
    // Once the menu is up, a person clicks Exit.
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        // The first paint is the splash, the second normally the menu; (500, 160) lies in Exit's
        // rows, 145 to 167. The timer stops before the click so that it clicks once.
        if (wnd && CMainFrame::s_nPaintCount >= 2) {
            clicker.stop();
            QTest::mouseClick(wnd, Qt::LeftButton, {}, At(500, 160));
        }
    });
    clicker.start(20);
    QTimer guard; // a broken program must not hang the tests
    guard.setSingleShot(true);
    // 99 tells a timeout from the zero of a normal end.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(120000);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(wnd.isNull()) << "the framework deleted the window";
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    // The setting is application-wide and outlives this test, so Qt's default is put back for the
    // next ones.
    QApplication::setQuitOnLastWindowClosed(true);
}

} // namespace
