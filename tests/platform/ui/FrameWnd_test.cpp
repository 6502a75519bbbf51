/*
 * Exercises a frame window through a subclass that counts or stores the messages it gets. Apart
 * from the last test, which is plain geometry, each test makes a 640 by 480 frame and compares
 * what was recorded, or the pixels, with what is expected. Window coordinates are client
 * coordinates plus the 5 pixel edge. Paints and timers arrive through the event loop, so the tests
 * wait for them, then let due events run to show that no extra one follows. The test deletes its
 * frame, except where closing is tested and the frame deletes itself.
 */
#include "platform/ui/DeviceContext.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/WinApp.h"

#include "tests/support/WaitUntil.h"
#include <QApplication>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A frame that records its messages and paints a colour of the test's choice.
class RecordingFrame : public CFrameWnd {
public:
    QColor paintColour = Qt::red;
    int paints = 0;
    int erases = 0;
    bool eraseDraws = false;
    std::vector<UINT> timers;
    std::vector<CPoint> moves;
    std::vector<CPoint> releases;
    int closes = 0;

protected:
    // The style is set after the base class has run and replaces whatever was there, so the
    // WS_BORDER passed by MakeFrame does not decide the edge.
    BOOL PreCreateWindow(win::CREATESTRUCT& cs) override {
        const BOOL ok = CFrameWnd::PreCreateWindow(cs);
        cs.style = win::WS_POPUP | win::WS_DLGFRAME;
        return ok;
    }
    // Counts every request, but leaves the background alone unless the test sets eraseDraws.
    BOOL OnEraseBkgnd(CDC* dc) override {
        ++erases;
        return eraseDraws ? CFrameWnd::OnEraseBkgnd(dc) : FALSE;
    }
    void OnPaint() override {
        CPaintDC dc(this);
        ++paints;
        // Covers the whole client area: 640 - 2 * 5 by 480 - 2 * 5.
        dc.Painter().fillRect(0, 0, 630, 470, paintColour);
    }
    void OnTimer(UINT id) override { timers.push_back(id); }
    void OnMouseMove(UINT, CPoint p) override { moves.push_back(p); }
    void OnLButtonUp(UINT, CPoint p) override { releases.push_back(p); }
    void OnClose() override {
        ++closes;
        CFrameWnd::OnClose();
    }
};

// The caller owns the frame. A failed Create is reported but the frame is still returned. The last
// argument follows the Windows convention of a system colour's index plus one as the class brush,
// which gives the white background the erase test looks for.
RecordingFrame* MakeFrame() {
    auto* frame = new RecordingFrame;
    const std::string cls = AfxRegisterWndClass(win::CS_HREDRAW | win::CS_VREDRAW, win::IDC_ARROW,
                                                win::COLOR_WINDOW + 1);
    EXPECT_TRUE(frame->Create(cls, "Frame", win::WS_BORDER, win::RECT{0, 0, 640, 480}));
    return frame;
}

// The window's pixels as the screen has them, frame included.
QImage ScreenPixels(QWidget* w) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(w->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST(FrameWnd, DialogFrameAndClientEdgeLeaveTheClientArea) {
    QPointer<RecordingFrame> frame = MakeFrame();
    EXPECT_EQ(frame->width(), 640);
    EXPECT_EQ(frame->height(), 480);
    EXPECT_EQ(frame->FrameThickness(), 5);
    EXPECT_EQ(frame->ClientPixels().size(), QSize(630, 470));
    // The window system adds no border of its own, so the edge is part of the 640 by 480 pixels.
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);

    frame->ShowWindow(win::SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    EXPECT_TRUE(WaitUntil([&] { return frame->paints == 1; }));
    const QImage shot = ScreenPixels(frame);
    ASSERT_EQ(shot.size(), QSize(640, 480));
    // Raised dialog frame outside, sunken client edge inside, then the client.
    struct Ring {
        int inset;
        QRgb topLeft, bottomRight;
    };
    const Ring rings[] = {{0, qRgb(192, 192, 192), qRgb(0, 0, 0)},
                          {1, qRgb(255, 255, 255), qRgb(128, 128, 128)},
                          {2, qRgb(192, 192, 192), qRgb(192, 192, 192)},
                          {3, qRgb(128, 128, 128), qRgb(255, 255, 255)},
                          {4, qRgb(0, 0, 0), qRgb(192, 192, 192)}};
    // Every pixel of each ring, corners included: the bottom and right
    // edges run the whole side, the top and left ones stop short of them.
    for (const Ring& r : rings) {
        SCOPED_TRACE(r.inset);
        // The last pixel of the ring on each axis: for inset 2 that is 637 and 477.
        const int right = 639 - r.inset, bottom = 479 - r.inset;
        int wrong = 0;
        for (int y = r.inset; y <= bottom; ++y)
            for (int x = r.inset; x <= right; ++x) {
                // Skips the inside of the square, leaving only the ring one pixel wide.
                if (x != r.inset && x != right && y != r.inset && y != bottom)
                    continue;
                // Right and bottom are tested first, so the top right and bottom left corners take
                // their colour: at inset 0, pixel (639, 0) is black.
                const QRgb expected = x == right || y == bottom ? r.bottomRight : r.topLeft;
                // Every wrong pixel is counted, but only the first is printed.
                if (shot.pixel(x, y) != expected && wrong++ == 0)
                    ADD_FAILURE() << "first wrong pixel at (" << x << ", " << y << ")";
            }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(shot.copy(5, 5, 630, 470), frame->ClientPixels());
    EXPECT_EQ(shot.pixel(5, 5), qRgb(255, 0, 0));
    delete frame;
}

TEST(FrameWnd, InvalidatePaintsOnceAndClientDrawingShowsWithoutAPaint) {
    QPointer<RecordingFrame> frame = MakeFrame();
    frame->ShowWindow(win::SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    EXPECT_TRUE(WaitUntil([&] { return frame->paints == 1; }));
    EXPECT_EQ(frame->erases, 1);

    {
        // The block ends the drawing context before the screen is read.
        CClientDC dc(frame);
        dc.Painter().fillRect(QRect(426, 18, 182, 148), Qt::blue);
        dc.MarkDrawn(QRect(426, 18, 182, 148));
    }
    // On the screen at once, and no paint was needed for it.
    QImage shot = ScreenPixels(frame);
    // The rectangle covers x 426 to 607 and y 18 to 165, both ends included. The first two points
    // are opposite corners of it, and the third lies one pixel to its left, still red.
    EXPECT_EQ(shot.pixel(5 + 426, 5 + 18), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(5 + 607, 5 + 165), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(5 + 425, 5 + 18), qRgb(255, 0, 0));
    // Gives a paint that was wrongly queued the chance to run before the count is checked.
    LetDueEventsRun();
    EXPECT_EQ(frame->paints, 1);

    frame->paintColour = Qt::green;
    frame->Invalidate(FALSE);
    frame->Invalidate(FALSE);
    EXPECT_TRUE(WaitUntil([&] { return frame->paints == 2; }));
    LetDueEventsRun(); // two invalidations, one paint
    EXPECT_EQ(frame->paints, 2);
    EXPECT_EQ(frame->erases, 1) << "no erase was asked for";
    shot = ScreenPixels(frame);
    EXPECT_EQ(shot.pixel(5 + 426, 5 + 18), qRgb(0, 255, 0));

    frame->Invalidate(TRUE);
    EXPECT_TRUE(WaitUntil([&] { return frame->paints == 3; }));
    EXPECT_EQ(frame->erases, 2);
    delete frame;
}

TEST(FrameWnd, EraseWithTheClassBrush) {
    QPointer<RecordingFrame> frame = MakeFrame();
    frame->eraseDraws = true;
    frame->paintColour = Qt::transparent; // paints nothing over the erased background
    frame->ShowWindow(win::SW_SHOW);
    EXPECT_TRUE(WaitUntil([&] { return frame->paints == 1; }));
    // Read from the frame's own client image, not from the screen, so the test need not wait for
    // the window to be exposed.
    EXPECT_EQ(frame->ClientPixels().pixel(100, 100), qRgb(255, 255, 255));
    delete frame;
}

TEST(FrameWnd, TimersCarryTheirIdentifierUntilKilled) {
    QPointer<RecordingFrame> frame = MakeFrame();
    EXPECT_EQ(frame->SetTimer(7, 1), 7u);
    // Two messages show that the timer repeats. The frame is never shown, so timers do not depend
    // on that.
    EXPECT_TRUE(WaitUntil([&] { return frame->timers.size() >= 2; }));
    EXPECT_EQ(frame->timers.front(), 7u);
    EXPECT_TRUE(frame->KillTimer(7));
    // The identifier is no longer in use, so a second kill reports failure.
    EXPECT_FALSE(frame->KillTimer(7));
    const std::size_t seen = frame->timers.size();
    LetDueEventsRun();
    EXPECT_EQ(frame->timers.size(), seen);

    // A static switch, not tied to this frame, so it is turned off again before the test ends.
    CFrameWnd::SimulateTimerFailure(true);
    EXPECT_EQ(frame->SetTimer(1, 1), 0u);
    CFrameWnd::SimulateTimerFailure(false);
    delete frame;
}

TEST(FrameWnd, MouseMessagesInClientCoordinatesOnlyOverTheClientArea) {
    QPointer<RecordingFrame> frame = MakeFrame();
    frame->ShowWindow(win::SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QTest::mouseMove(frame, QPoint(5 + 10, 5 + 20));
    QTest::mouseMove(frame, QPoint(2, 2)); // on the frame
    // Only the first move counts: (15, 25) in the window is (10, 20) in the client, while (2, 2)
    // is on the edge.
    ASSERT_EQ(frame->moves.size(), 1u);
    EXPECT_EQ(frame->moves[0].x, 10);
    EXPECT_EQ(frame->moves[0].y, 20);

    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(5 + 426, 5 + 18));
    QTest::mouseClick(frame, Qt::RightButton, {}, QPoint(5 + 426, 5 + 18));
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(639, 479));
    // Of three clicks one is recorded: the second used the right button and the third hit the
    // frame's bottom right corner.
    ASSERT_EQ(frame->releases.size(), 1u);
    EXPECT_EQ(frame->releases[0].x, 426);
    EXPECT_EQ(frame->releases[0].y, 18);
    delete frame;
}

TEST(FrameWnd, CloseRequestDestroysAndDeletesTheFrameAndEndsTheMainWindow) {
    CWinApp app("Frame test");
    QPointer<RecordingFrame> frame = MakeFrame();
    app.m_pMainWnd = frame;
    frame->ShowWindow(win::SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // Leaves a timer running while the window closes.
    frame->SetTimer(1, 1);
    // Inside the program's loop, as the program runs: the main window's end
    // ends the loop. (Asked outside a loop, the request would stay and end
    // every later loop of this test program at once.)
    QTimer::singleShot(0, frame, [&] {
        frame->close(); // as Alt+F4 asks
        EXPECT_EQ(frame->closes, 1);
        EXPECT_FALSE(frame->IsWindowAlive());
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(app.m_pMainWnd, nullptr);
    });
    QTimer guard;
    // Stops a loop that would otherwise never end. Its exit code of 1 makes the check for 0 below
    // fail, so a timeout after two minutes is not taken for a proper close.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(120000);
    EXPECT_EQ(QApplication::exec(), 0);
    // The object outlives the close for a moment, so its deletion is waited for; deleting it here
    // as well would be wrong.
    EXPECT_TRUE(WaitUntil([&] { return frame.isNull(); }));
}

TEST(FrameWnd, CentredInTheWorkAreaOrAlignedToItsLeftAndTop) {
    struct Case {
        QRect workArea;
        QPoint expected;
    };
    const Case cases[] = {
        {QRect(0, 0, 1024, 768), QPoint(192, 144)},
        {QRect(0, 0, 1024, 740), QPoint(192, 130)},   // a taskbar at the bottom
        {QRect(100, 30, 800, 600), QPoint(180, 90)},  // work area not at the origin
        {QRect(0, 0, 640, 480), QPoint(0, 0)},        // exactly the window
        {QRect(0, 0, 600, 400), QPoint(0, 0)},        // smaller: left and top edges win
        {QRect(-50, 20, 500, 900), QPoint(-50, 230)}, // narrower, taller
    };
    for (const Case& c : cases) {
        // The starting position (7, 9) must not matter, only the size. For the area at (100, 30)
        // of 800 by 600, x is 100 + (800 - 640) / 2 = 180 and y is 30 + (600 - 480) / 2 = 90. Each
        // axis is decided alone: in the last case the width does not fit, so x is the left edge,
        // -50, while y is still centred at 20 + (900 - 480) / 2 = 230.
        const QRect r = CenterInWorkArea(QRect(7, 9, 640, 480), c.workArea);
        EXPECT_EQ(r.topLeft(), c.expected)
            << "work area " << c.workArea.x() << "," << c.workArea.y() << " " << c.workArea.width()
            << "x" << c.workArea.height();
        EXPECT_EQ(r.size(), QSize(640, 480));
    }
}

} // namespace
