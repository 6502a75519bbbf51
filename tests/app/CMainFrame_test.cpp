#include "app/CInstallApp.h"
#include "app/CMainFrame.h"
#include "platform/files/FileSystem.h"
#include "platform/formats/Resources.h"
#include "platform/pixels/Display.h"
#include "platform/ui/FrameAccessibility.h"
#include "tests/app/ScreenPictures.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempMachine.h"
#include "tests/support/WaitUntil.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const char* const kHoverPictures[] = {"DIB_INSTALL256",   "DIB_UNINSTALL256", "DIB_RUNDEMOS256",
                                      "DIB_EXPLORECD256", "DIB_INSTALLDX256", "DIB_EXIT256"};

// The main picture with button `hover` lit, as the menu shows it.
QImage Menu(int hover) {
    QImage menu = ResourcePicture("DIB_MAIN256");
    QPainter p(&menu);
    p.drawImage(426, 18, ResourcePicture(kHoverPictures[hover]));
    return menu;
}

// The main window with its state in view and its commands recorded; a
// command can act while it runs, as the real ones show their dialogs.
class TestFrame : public CMainFrame {
public:
    using CMainFrame::m_bBusy;
    using CMainFrame::m_bLoaded;
    using CMainFrame::m_nHover;
    using CMainFrame::OnTimer;

    std::vector<std::string> commands;
    std::function<void()> whileRunning;
    bool callRealExploreCD = false;
    bool callRealDirectXCommands = false;

protected:
    void Record(const char* name) {
        commands.push_back(name);
        if (whileRunning)
            whileRunning();
    }
    void OnInstall() override { Record("Install"); }
    void OnUninstall() override { Record("Uninstall"); }
    void OnRunDemos() override {
        Record("Run Demos");
        if (callRealDirectXCommands)
            CMainFrame::OnRunDemos();
    }
    void OnExploreCD() override {
        Record("Explore CD");
        if (callRealExploreCD)
            CMainFrame::OnExploreCD();
    }
    void OnInstallDirectX() override {
        Record("Install DirectX");
        if (callRealDirectXCommands)
            CMainFrame::OnInstallDirectX();
    }
};

class CMainFrameTest : public ::testing::Test {
protected:
    void SetUp() override { CMainFrame::s_nPaintCount = 0; }
    void TearDown() override {
        if (frame)
            delete frame.data();
    }

    // Creates the window as the application does and waits for its first paint.
    bool Start() {
        frame = new TestFrame;
        const std::string cls = AfxRegisterWndClass(win::CS_HREDRAW | win::CS_VREDRAW,
                                                    win::IDC_ARROW, win::COLOR_WINDOW + 1);
        if (!frame->Create(cls, "Velmora Install", win::WS_BORDER, win::RECT{0, 0, 640, 480}))
            return false;
        frame->CenterWindow();
        frame->ShowWindow(win::SW_SHOW);
        return WaitUntil([&] { return CMainFrame::s_nPaintCount >= 1; });
    }
    // Starts and goes past the splash without waiting for its two seconds.
    bool StartMenu() {
        if (!Start())
            return false;
        frame->OnTimer(1);
        return WaitUntil([&] { return CMainFrame::s_nPaintCount >= 2; });
    }
    // A move to where the pointer already is (left there by an earlier test
    // in the same process) sends no event: the pointer first steps off the
    // window, where the frame sees no move.
    void Move(int x, int y) {
        if (QCursor::pos() == frame->mapToGlobal(At(x, y)))
            QCursor::setPos(frame->mapToGlobal(QPoint(-50, -50)));
        QTest::mouseMove(frame, At(x, y));
    }
    void Click(int x, int y) { QTest::mouseClick(frame, Qt::LeftButton, {}, At(x, y)); }

    TempMachine machine;
    QPointer<TestFrame> frame;
};

TEST_F(CMainFrameTest, SplashFirstThenTheMenuWithInstallLitAfterTwoSeconds) {
    // Started before the window: the splash's timer starts inside Start(),
    // so however long Start() and the first comparison take, the menu can
    // come no sooner than the timer allows after this.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Screen(frame), ResourcePicture("DIB_SPLASH256"));
    EXPECT_EQ(CMainFrame::s_nPaintCount, 1);
    EXPECT_FALSE(frame->m_bLoaded);

    EXPECT_TRUE(WaitUntil([&] { return frame->m_bLoaded; }));
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_TRUE(WaitUntil([&] { return CMainFrame::s_nPaintCount == 2; }))
        << CMainFrame::s_nPaintCount;
    EXPECT_EQ(frame->m_nHover, 0);
    EXPECT_EQ(Screen(frame), Menu(0));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
}

TEST_F(CMainFrameTest, OnAPaletteDisplayEveryPictureShowsInItsOwnColours) {
    // Each picture brings the palette of its colour table; the columns' is
    // the main picture's, so the lit column sits seamlessly on the menu.
    platform::SetDisplayUsesPalette(true);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Screen(frame), ResourcePicture("DIB_SPLASH256"));
    frame->OnTimer(1);
    ASSERT_TRUE(WaitUntil([&] { return CMainFrame::s_nPaintCount >= 2; }));
    EXPECT_EQ(Screen(frame), Menu(0));
    Move(500, 130);
    EXPECT_EQ(Screen(frame), Menu(4));
    frame->whileRunning = [&] {
        WaitUntil([&] { return CMainFrame::s_nPaintCount >= 3; });
        EXPECT_EQ(Screen(frame), ResourcePicture("DIB_MAINDARK256"));
    };
    Click(500, 30);
    EXPECT_EQ(frame->commands, std::vector<std::string>{"Install"});
}

TEST_F(CMainFrameTest, MouseAndClicksDuringTheSplashAreIgnored) {
    ASSERT_TRUE(Start());
    for (auto [x, y] : {std::pair{500, 50}, {500, 150}, {426, 18}}) {
        Move(x, y);
        Click(x, y);
    }
    LetDueEventsRun();
    EXPECT_TRUE(frame->commands.empty());
    EXPECT_EQ(frame->m_nHover, 0);
    EXPECT_TRUE(frame->IsWindowAlive());
    EXPECT_EQ(Screen(frame), ResourcePicture("DIB_SPLASH256"));
}

TEST_F(CMainFrameTest, APaintBeforeTheMenuIsLoadedShowsTheSplashAgain) {
    ASSERT_TRUE(Start());
    frame->Invalidate(TRUE);
    EXPECT_TRUE(WaitUntil([&] { return CMainFrame::s_nPaintCount == 2; }))
        << CMainFrame::s_nPaintCount;
    EXPECT_EQ(Screen(frame), ResourcePicture("DIB_SPLASH256"));
    // The timer from the first paint still loads the menu.
    EXPECT_TRUE(WaitUntil([&] { return frame->m_bLoaded; }));
    EXPECT_TRUE(WaitUntil([&] { return Screen(frame) == Menu(0); }));
}

TEST_F(CMainFrameTest, WithoutATimerTheSplashRepaintsOnceAndALaterPaintStartsIt) {
    CFrameWnd::SimulateTimerFailure(true);
    ASSERT_TRUE(Start());
    // The first paint could not start the timer and asked for another paint.
    EXPECT_TRUE(WaitUntil([&] { return CMainFrame::s_nPaintCount == 2; }))
        << CMainFrame::s_nPaintCount;
    LetDueEventsRun();
    EXPECT_EQ(CMainFrame::s_nPaintCount, 2) << "no endless repainting";
    EXPECT_EQ(Screen(frame), ResourcePicture("DIB_SPLASH256"));

    CFrameWnd::SimulateTimerFailure(false);
    frame->Invalidate(TRUE);
    EXPECT_TRUE(WaitUntil([&] { return frame->m_bLoaded; }));
    EXPECT_TRUE(WaitUntil([&] { return Screen(frame) == Menu(0); }));
}

TEST_F(CMainFrameTest, HoverFollowsTheButtonTableAndKeepsTheLastHighlight) {
    ASSERT_TRUE(StartMenu());
    const QImage before = Screen(frame);
    struct Step {
        int x, y, hover;
    };
    // In order: each row starts where the last left the highlight.
    const Step steps[] = {
        {500, 30, 0},  {500, 46, 1},  {500, 45, 1},  {500, 70, 1},  {500, 71, 2},
        {500, 94, 2},  {500, 95, 3},  {500, 119, 3}, {500, 120, 4}, {500, 144, 4},
        {500, 145, 5}, {500, 167, 5}, {500, 168, 5}, {100, 100, 5}, {426, 18, 0},
        {607, 69, 1},  {608, 69, 1},  {425, 100, 1}, {607, 143, 4}, {500, 45, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "move to (" << s.x << ", " << s.y << ")");
        Move(s.x, s.y);
        EXPECT_EQ(frame->m_nHover, s.hover);
        // Shown at once, and only the column: no paint was needed.
        const QImage shot = Screen(frame);
        EXPECT_EQ(shot.copy(426, 18, 182, 148), ResourcePicture(kHoverPictures[s.hover]));
        EXPECT_EQ(shot, Menu(s.hover));
    }
    EXPECT_EQ(CMainFrame::s_nPaintCount, 2);
    EXPECT_EQ(before.copy(0, 0, 426, 470), Screen(frame).copy(0, 0, 426, 470));
}

TEST_F(CMainFrameTest, ClickTable) {
    struct Case {
        int x, y;
        const char* command; // nullptr: nothing
    };
    const Case cases[] = {
        {426, 18, "Install"},     {607, 44, "Install"},          {608, 30, nullptr},
        {500, 45, nullptr},       {500, 46, "Uninstall"},        {500, 80, "Run Demos"},
        {500, 100, "Explore CD"}, {500, 130, "Install DirectX"}, {500, 168, nullptr},
        {425, 30, nullptr},       {100, 100, nullptr},
    };
    ASSERT_TRUE(StartMenu());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "release at (" << c.x << ", " << c.y << ")");
        frame->commands.clear();
        Click(c.x, c.y);
        if (c.command) {
            ASSERT_EQ(frame->commands.size(), 1u);
            EXPECT_EQ(frame->commands[0], c.command);
        } else {
            EXPECT_TRUE(frame->commands.empty());
        }
        EXPECT_TRUE(frame->IsWindowAlive());
    }
    // Only the release counts: pressed elsewhere, released on Install.
    frame->commands.clear();
    QTest::mousePress(frame, Qt::LeftButton, {}, At(100, 300));
    QTest::mouseRelease(frame, Qt::LeftButton, {}, At(430, 20));
    EXPECT_EQ(frame->commands, std::vector<std::string>{"Install"});
}

TEST_F(CMainFrameTest, ExitClosesTheWindow) {
    ASSERT_TRUE(StartMenu());
    Click(500, 167);
    EXPECT_TRUE(frame->commands.empty());
    EXPECT_FALSE(frame->IsWindowAlive());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return frame.isNull(); }));
}

TEST_F(CMainFrameTest, BusyCommandShowsTheDarkPictureAndThePreviousHighlightReturns) {
    struct Case {
        int x, y;
        bool busy;
    };
    const Case cases[] = {
        {500, 30, true}, {500, 80, true}, {500, 130, true}, {500, 50, false}, {500, 100, false}};
    ASSERT_TRUE(StartMenu());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "release at (" << c.x << ", " << c.y << ")");
        Move(500, 100); // Explore CD lit
        ASSERT_EQ(frame->m_nHover, 3);
        bool sawBusy = false;
        QImage during;
        int hoverDuring = -1;
        frame->whileRunning = [&] {
            sawBusy = frame->m_bBusy;
            if (!sawBusy)
                return;
            // The command's dialogs let paints through: the dark picture shows.
            const int painted = CMainFrame::s_nPaintCount;
            WaitUntil([&] { return CMainFrame::s_nPaintCount > painted; });
            during = Screen(frame);
            // The mouse is ignored while busy.
            Move(500, 150);
            hoverDuring = frame->m_nHover;
        };
        // Released without a move, so the highlight stays where it was.
        QTest::mouseRelease(frame, Qt::LeftButton, {}, At(c.x, c.y));
        EXPECT_EQ(sawBusy, c.busy);
        EXPECT_FALSE(frame->m_bBusy);
        if (c.busy) {
            EXPECT_EQ(during, ResourcePicture("DIB_MAINDARK256"));
            EXPECT_EQ(hoverDuring, 3);
        }
        EXPECT_TRUE(WaitUntil([&] { return Screen(frame) == Menu(3); }));
        frame->whileRunning = nullptr;
    }
}

TEST_F(CMainFrameTest, ExploreCDOpensTheCurrentDirectory) {
    FolderViewRecorder views;
    QDir::setCurrent(QString::fromStdString(machine.Root().string()));
    ASSERT_TRUE(StartMenu());
    frame->callRealExploreCD = true;
    Click(500, 100);
    ASSERT_EQ(views.Opened().size(), 1);
    EXPECT_EQ(QDir(views.Opened()[0]).canonicalPath(),
              QDir(QString::fromStdString(machine.Root().string())).canonicalPath());
    EXPECT_FALSE(frame->m_bBusy);
}

TEST_F(CMainFrameTest, AMenuPictureThatFailsToLoadEndsTheProgramWithAMessage) {
    // Each picture in turn, missing or not a picture.
    const char* const names[] = {"DIB_MAIN256",      "DIB_MAINDARK256", "DIB_INSTALL256",
                                 "DIB_UNINSTALL256", "DIB_RUNDEMOS256", "DIB_EXPLORECD256",
                                 "DIB_INSTALLDX256", "DIB_EXIT256"};
    for (const char* name : names) {
        for (bool corrupt : {false, true}) {
            SCOPED_TRACE(testing::Message() << name << (corrupt ? " corrupt" : " missing"));
            CMainFrame::s_nPaintCount = 0;
            platform::ClearResourceOverrides();
            platform::OverrideResource(
                "DIBBMP", name,
                corrupt ? std::optional(std::vector<std::uint8_t>{'B', 'M', 1, 2, 3})
                        : std::nullopt);
            ASSERT_TRUE(Start());
            MessageBoxAnswerer answerer;
            frame->OnTimer(1);
            ASSERT_EQ(answerer.Boxes().size(), 1u);
            const auto& box = answerer.Boxes()[0];
            EXPECT_EQ(box.text, "Failed to load image!\nShutting down.");
            EXPECT_EQ(box.title, "Error");
            EXPECT_EQ(box.icon, QMessageBox::Critical);
            EXPECT_FALSE(frame->IsWindowAlive());
            EXPECT_FALSE(frame->m_bLoaded);
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            EXPECT_TRUE(WaitUntil([&] { return frame.isNull(); }));
        }
    }
}

TEST_F(CMainFrameTest, APaintWhileTheFailureBoxIsUpStartsNoSecondLoad) {
    platform::OverrideResource("DIBBMP", "DIB_INSTALL256", std::nullopt);
    ASSERT_TRUE(Start());
    ModalDriver driver;
    int paintsBefore = 0;
    bool repainted = false;
    bool timerPending = true;
    driver.Expect("Error")
        .Do([&](QWidget*) {
            paintsBefore = CMainFrame::s_nPaintCount;
            frame->Invalidate(TRUE);
            repainted = QTest::qWaitFor([&] { return CMainFrame::s_nPaintCount > paintsBefore; });
            // A pending timer 1 would load again and show a second box.
            timerPending = frame->KillTimer(1);
        })
        .Press("OK");
    frame->OnTimer(1);
    EXPECT_TRUE(driver.Done()) << driver.Pending();
    EXPECT_TRUE(repainted);
    EXPECT_FALSE(timerPending);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.isNull(); }));
}

} // namespace

namespace {

TEST_F(CMainFrameTest, RunDemosWarnsOverTheDarkPictureAndOpensTheDemosFolder) {
    const std::filesystem::path cd = machine.MapDrive('D', "cdrom", "cd");
    std::filesystem::create_directories(cd / "bin");
    std::filesystem::current_path(cd);
    ASSERT_TRUE(StartMenu());
    frame->callRealDirectXCommands = true;
    FolderViewRecorder views;
    // The screen as it stands while the warning is up, then the answer.
    QImage whileWarning;
    MessageBoxAnswerer answerer([&](QMessageBox*) {
        // The box's own loop lets the frame's repaint through.
        WaitUntil([&] {
            whileWarning = Screen(frame);
            return whileWarning == ResourcePicture("DIB_MAINDARK256");
        });
    });
    Move(500, 80);
    Click(500, 80);
    EXPECT_EQ(frame->commands, std::vector<std::string>{"Run Demos"});
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    const auto& box = answerer.Boxes()[0];
    EXPECT_EQ(box.text, "DirectX is not installed on your system!\nPlease run install.");
    EXPECT_EQ(box.title, "Warning");
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(whileWarning, ResourcePicture("DIB_MAINDARK256"));
    ASSERT_EQ(views.Opened().size(), 1);
    EXPECT_EQ(views.Opened()[0].toStdString(), (cd / "bin").string());
    EXPECT_TRUE(WaitUntil([&] { return Screen(frame) == Menu(2); }));
}

TEST_F(CMainFrameTest, InstallDirectXWithoutTheSetupLibrarySaysSoAndGoesOn) {
    ASSERT_TRUE(StartMenu());
    frame->callRealDirectXCommands = true;
    platform::OverrideModuleFileName(machine.DriveC() / "setup");
    MessageBoxAnswerer answerer;
    Move(500, 130);
    Click(500, 130);
    platform::OverrideModuleFileName({});
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    const auto& box = answerer.Boxes()[0];
    EXPECT_EQ(box.title, "Error");
    EXPECT_TRUE(box.text.startsWith("The DirectX setup could not be started."))
        << box.text.toStdString();
    EXPECT_TRUE(frame->IsWindowAlive());
    EXPECT_TRUE(WaitUntil([&] { return Screen(frame) == Menu(4); }));
}

// The pixels where the screen differs from the menu with `hover` lit.
std::vector<QPoint> Differences(const QImage& shot, int hover) {
    const QImage menu = Menu(hover);
    std::vector<QPoint> out;
    for (int y = 0; y < menu.height(); ++y)
        for (int x = 0; x < menu.width(); ++x)
            if (shot.pixel(x, y) != menu.pixel(x, y))
                out.push_back(QPoint(x, y));
    return out;
}

// The hot rectangles of the button table, as QRects.
QRect Hot(int index) {
    const QRect rects[] = {{426, 18, 182, 27}, {426, 46, 182, 24},  {426, 71, 182, 23},
                           {426, 95, 182, 24}, {426, 120, 182, 24}, {426, 145, 182, 23}};
    return rects[index];
}

TEST_F(CMainFrameTest, TheKeysMoveTheHighlightWithAFocusRectangleAndRunTheLitCommand) {
    ASSERT_TRUE(StartMenu());
    frame->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return frame->hasFocus(); })) << "the window takes the keys";
    struct Step {
        Qt::Key key;
        int hover;
    };
    // Each from where the last left the highlight; both ends wrap round.
    const Step steps[] = {{Qt::Key_Down, 1},  {Qt::Key_Down, 2}, {Qt::Key_Up, 1},
                          {Qt::Key_Up, 0},    {Qt::Key_Up, 5},   {Qt::Key_Down, 0},
                          {Qt::Key_Right, 1}, {Qt::Key_Left, 0}, {Qt::Key_End, 5},
                          {Qt::Key_Home, 0},  {Qt::Key_Down, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message()
                     << QKeySequence(s.key).toString().toStdString() << " to " << s.hover);
        QTest::keyClick(frame, s.key);
        EXPECT_EQ(frame->m_nHover, s.hover);
        // The lit column at once, and a dotted rectangle round the lit
        // button: every other pixel of its edge inverted, nothing else.
        const QImage shot = Screen(frame);
        const std::vector<QPoint> dots = Differences(shot, s.hover);
        // Within the column: Exit's hot rectangle reaches below it.
        const QRect hot = Hot(s.hover).intersected(QRect(426, 18, 182, 148));
        const int edge = 2 * (hot.width() + hot.height()) - 4;
        EXPECT_NEAR(static_cast<int>(dots.size()), edge / 2, 2);
        const QImage menu = Menu(s.hover);
        for (const QPoint& p : dots) {
            EXPECT_TRUE(hot.contains(p) && !hot.adjusted(1, 1, -1, -1).contains(p))
                << p.x() << "," << p.y();
            EXPECT_EQ(shot.pixel(p) & 0xFFFFFF, ~menu.pixel(p) & 0xFFFFFF);
        }
    }
    EXPECT_EQ(CMainFrame::s_nPaintCount, 2) << "no repaint was needed";
    EXPECT_TRUE(frame->commands.empty()) << "moving runs nothing";

    // Return and Space run the lit command, as a click on it does.
    QTest::keyClick(frame, Qt::Key_Return);
    QTest::keyClick(frame, Qt::Key_Down);
    QTest::keyClick(frame, Qt::Key_Space);
    QTest::keyClick(frame, Qt::Key_Home);
    QTest::keyClick(frame, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(frame->commands, (std::vector<std::string>{"Uninstall", "Run Demos", "Install"}));

    // The mouse's highlight is what it always was: the column alone. (The
    // pointer goes somewhere else first: one already at a place moves nowhere.)
    Move(100, 300);
    Move(500, 130);
    EXPECT_EQ(frame->m_nHover, 4);
    EXPECT_EQ(Screen(frame), Menu(4));
    // Exit from the keyboard ends the program as its click does.
    QTest::keyClick(frame, Qt::Key_End);
    QTest::keyClick(frame, Qt::Key_Return);
    EXPECT_FALSE(frame->IsWindowAlive());
}

TEST_F(CMainFrameTest, KeysDoNothingBeforeTheMenuShows) {
    ASSERT_TRUE(Start());
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Return, Qt::Key_Space})
        QTest::keyClick(frame, key);
    EXPECT_EQ(frame->m_nHover, 0);
    EXPECT_TRUE(frame->commands.empty());
    EXPECT_EQ(Screen(frame), ResourcePicture("DIB_SPLASH256"));
    // Nor does a screen reader find commands that do nothing yet.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(frame.data());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->childCount(), 0);
    EXPECT_EQ(window->focusChild(), nullptr);
    frame->OnTimer(1);
    EXPECT_EQ(window->childCount(), 6);
}

TEST_F(CMainFrameTest, AHeldReturnOrSpaceRunsTheLitCommandOnce) {
    ASSERT_TRUE(StartMenu());
    frame->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return frame->hasFocus(); }));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        frame->commands.clear();
        // The press that closed a box over the menu, or the first of a held
        // key, went elsewhere or ran the command; what repeats runs nothing.
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(frame, &repeat);
        }
        EXPECT_TRUE(frame->commands.empty()) << QKeySequence(key).toString().toStdString();
        QTest::keyClick(frame, key);
        EXPECT_EQ(frame->commands, std::vector<std::string>{"Install"});
    }
    // The arrows repeat as they always do: a held arrow moves on.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(frame, &down);
    QApplication::sendEvent(frame, &down);
    EXPECT_EQ(frame->m_nHover, 2);
}

// What assistive technology was told, by the names of the items it was
// told have the focus.
std::vector<std::string>& Announced() {
    static std::vector<std::string> names;
    return names;
}

TEST_F(CMainFrameTest, ScreenReadersFindTheSixCommandsAndHearTheHighlightMove) {
    ASSERT_TRUE(StartMenu());
    Announced().clear();
    platform::WatchAnnouncements([](QAccessibleInterface* item) {
        Announced().push_back(item->text(QAccessible::Name).toStdString());
    });
    frame->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return frame->hasFocus(); }));
    // The window gets the keys afresh.
    frame->clearFocus();
    Announced().clear();
    frame->setFocus(Qt::ActiveWindowFocusReason);

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(frame.data());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Velmora Install");
    const char* const names[] = {"Install",    "Uninstall",       "Run Demos",
                                 "Explore CD", "Install DirectX", "Exit"};
    ASSERT_EQ(window->childCount(), 6);
    for (int i = 0; i < 6; ++i) {
        QAccessibleInterface* item = window->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(QAccessible::Name), names[i]);
        EXPECT_EQ(item->role(), QAccessible::Button);
        EXPECT_EQ(item->parent(), window);
        EXPECT_EQ(window->indexOfChild(item), i);
        // On the screen where the picture shows the button.
        const QRect hot = Hot(i).translated(frame->mapToGlobal(QPoint(kFrame, kFrame)));
        EXPECT_EQ(item->rect(), hot);
        EXPECT_EQ(window->childAt(hot.center().x(), hot.center().y()), item);
        ASSERT_NE(item->actionInterface(), nullptr);
        EXPECT_EQ(item->actionInterface()->actionNames(),
                  QStringList{QAccessibleActionInterface::pressAction()});
    }
    // Named once the window has the keys, after Qt has said the window has them.
    EXPECT_TRUE(WaitUntil([&] { return !Announced().empty(); }));
    EXPECT_EQ(Announced(), std::vector<std::string>{"Install"})
        << "named as the window got the keys";

    QTest::keyClick(frame, Qt::Key_Down);
    QTest::keyClick(frame, Qt::Key_Down);
    QTest::keyClick(frame, Qt::Key_Up);
    QTest::keyClick(frame, Qt::Key_End);
    EXPECT_EQ(Announced(),
              (std::vector<std::string>{"Install", "Uninstall", "Run Demos", "Uninstall", "Exit"}));
    EXPECT_TRUE(window->child(5)->state().focused);
    EXPECT_FALSE(window->child(1)->state().focused);
    EXPECT_EQ(window->focusChild(), window->child(5));

    // Pressing an item runs its command, as a click does.
    window->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(WaitUntil([&] { return !frame->commands.empty(); }));
    EXPECT_EQ(frame->commands, std::vector<std::string>{"Explore CD"});
}

} // namespace
