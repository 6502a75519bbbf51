// The work dialog under the program's progress dialogs: when its work
// starts, how often, under which cursor, and how its result ends it.
#include "platform/ui/WorkDialog.h"

#include "platform/ui/ProgressBar.h"
#include "platform/ui/ProgressCtrl.h"

#include "tests/support/DialogScriptTest.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr const char* kWorkScript = R"({"dialogs": {
  "910": {"caption": "Working", "rect": [0, 0, 186, 23], "font": [8, "MS Sans Serif"],
          "style": ["DS_MODALFRAME", "WS_POPUP", "WS_CAPTION", "WS_SYSMENU"],
          "controls": [
    {"id": 1007, "kind": "CONTROL", "class": "msctls_progress32", "text": "", "rect": [7, 7, 172, 9]}
  ]}}})";

// Only a hang takes this long.
constexpr qint64 kHangMs = 120000;

class TestWork : public platform::WorkDialog {
public:
    explicit TestWork(Cursor cursor) : WorkDialog(910, nullptr, cursor) {}

    CProgressCtrl m_ctlProgress;
    bool prepared = true;
    std::function<void(TestWork&)> prepare;
    std::function<bool(TestWork&)> work = [](TestWork&) { return true; };
    int works = 0;
    bool hourglassWhileWorking = false;

    using WorkDialog::BarSteps;
    using WorkDialog::FitBar;
    using WorkDialog::Step;
    using WorkDialog::StepTo;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1007, m_ctlProgress); }
    bool PrepareWork() override {
        if (prepare)
            prepare(*this);
        return prepared;
    }
    bool DoWork() override {
        ++works;
        const QCursor* cursor = QApplication::overrideCursor();
        hourglassWhileWorking = cursor && cursor->shape() == Qt::WaitCursor;
        return work(*this);
    }
};

class WorkDialogTest : public DialogScriptTest {
protected:
    WorkDialogTest() : DialogScriptTest(kWorkScript) {}
};

// The work's result ends the dialog, under the hourglass when the dialog
// asks for it, and a preparation that fails ends it with no work at all.
TEST_F(WorkDialogTest, EndsByTheWorkResultUnderTheCursorItAskedFor) {
    using Cursor = platform::WorkDialog::Cursor;
    const struct {
        const char* name;
        Cursor cursor;
        bool prepared;
        bool succeeds;
        int result;
        int works;
        bool hourglass;
    } cases[] = {
        {"succeeds under the hourglass", Cursor::Hourglass, true, true, win::IDOK, 1, true},
        {"fails under the hourglass", Cursor::Hourglass, true, false, win::IDCANCEL, 1, true},
        {"succeeds without it", Cursor::Unchanged, true, true, win::IDOK, 1, false},
        {"nothing to work on", Cursor::Hourglass, false, true, win::IDCANCEL, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWork dialog(c.cursor);
        dialog.prepared = c.prepared;
        dialog.work = [&](TestWork&) { return c.succeeds; };
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.works, c.works);
        EXPECT_EQ(dialog.hourglassWhileWorking, c.hourglass);
        EXPECT_FALSE(QApplication::overrideCursor()) << "the hourglass is gone afterwards";
    }
}

// The work begins only once the user can see the dialog: its window is
// on screen and shows what the preparation set up.
TEST_F(WorkDialogTest, TheWorkBeginsOnceTheWindowIsShown) {
    TestWork dialog(platform::WorkDialog::Cursor::Hourglass);
    bool shown = false;
    int upper = -1;
    dialog.prepare = [](TestWork& self) { self.FitBar(self.m_ctlProgress, 7); };
    dialog.work = [&](TestWork& self) {
        shown = self.GetSafeHwnd() && self.GetSafeHwnd()->isVisible();
        int lower = -1;
        self.m_ctlProgress.GetRange(lower, upper);
        return true;
    };
    EXPECT_EQ(dialog.DoModal(), win::IDOK);
    EXPECT_EQ(dialog.works, 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(upper, 7) << "the bar as the preparation fitted it";
}

// The bar takes more steps than its 16-bit range, repaints while the work
// holds the thread, and is full when the work is done.
TEST_F(WorkDialogTest, TheBarRepaintsDuringTheWorkAndEndsFull) {
    TestWork dialog(platform::WorkDialog::Cursor::Unchanged);
    bool painted = false;
    int lower = -1, upper = -1, position = -1;
    dialog.work = [&](TestWork& self) {
        self.FitBar(self.m_ctlProgress, 200000);
        struct PaintSpy : QObject {
            bool* hit = nullptr;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint)
                    *hit = true;
                return false;
            }
        } spy;
        spy.hit = &painted;
        QWidget* bar = self.m_ctlProgress.Bar();
        bar->installEventFilter(&spy);
        QElapsedTimer clock;
        clock.start();
        // Steps past the count leave the bar full and still let it paint.
        while (!painted && clock.elapsed() < kHangMs)
            self.Step();
        bar->removeEventFilter(&spy);
        self.StepTo(self.BarSteps());
        self.m_ctlProgress.GetRange(lower, upper);
        position = self.m_ctlProgress.GetPos();
        return true;
    };
    EXPECT_EQ(dialog.DoModal(), win::IDOK);
    EXPECT_TRUE(painted);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 0xFFFF);
    EXPECT_EQ(position, upper);
}

} // namespace
