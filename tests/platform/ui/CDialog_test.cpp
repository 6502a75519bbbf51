// The dialog framework driven through real widgets: templates, DDX, the
// modal loop, timers and the event pump.
#include "platform/ui/AnimateCtrl.h"
#include "platform/ui/Animation.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/CTreeCtrl.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageBoxWindow.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/WrappedText.h"

#include "tests/support/DialogScriptTest.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A small script of our own, so the framework is tested apart from the program's dialogs.
constexpr const char* kDialogScript = R"({"dialogs": {
  "900": {"caption": "Test Dialog", "rect": [0, 0, 200, 100], "font": [8, "MS Sans Serif"],
          "style": ["DS_MODALFRAME", "WS_POPUP", "WS_CAPTION", "WS_SYSMENU"],
          "controls": [
    {"id": 100, "kind": "LTEXT", "text": "Label", "rect": [7, 7, 100, 8]},
    {"id": 101, "kind": "EDITTEXT", "text": "", "rect": [7, 20, 100, 14], "style": ["WS_BORDER", "WS_TABSTOP"]},
    {"id": 102, "kind": "AUTOCHECKBOX", "text": "&Tick", "rect": [7, 40, 60, 10], "style": ["WS_TABSTOP"]},
    {"id": 103, "kind": "CONTROL", "class": "TestPlaceholder", "text": "Progress1", "rect": [7, 55, 100, 9]},
    {"id": 104, "kind": "CONTROL", "class": "TestGadget", "text": "", "rect": [7, 70, 20, 20]},
    {"id": -1, "kind": "GROUPBOX", "text": " Box ", "rect": [120, 5, 70, 50]},
    {"id": 1, "kind": "DEFPUSHBUTTON", "text": "OK", "rect": [140, 60, 50, 14], "style": ["WS_TABSTOP"]},
    {"id": 2, "kind": "PUSHBUTTON", "text": "Cancel", "rect": [140, 78, 50, 14], "style": ["WS_TABSTOP"]},
    {"id": 105, "kind": "PUSHBUTTON", "text": "&Hidden", "rect": [80, 78, 50, 14], "style": ["NOT WS_VISIBLE", "WS_DISABLED"]}
  ]},
  "902": {"caption": "Common Controls", "rect": [0, 0, 200, 100], "font": [8, "MS Sans Serif"],
          "style": ["DS_MODALFRAME", "WS_POPUP", "WS_CAPTION"],
          "controls": [
    {"id": 106, "kind": "CONTROL", "class": "msctls_progress32", "text": "", "rect": [7, 7, 100, 9]},
    {"id": 107, "kind": "CONTROL", "class": "SysAnimate32", "text": "", "rect": [7, 20, 40, 30], "style": ["ACS_TRANSPARENT"]},
    {"id": 108, "kind": "CONTROL", "class": "SysTreeView32", "text": "", "rect": [60, 20, 100, 60], "style": ["WS_BORDER"]}
  ]}}})";

// Gives each CDialogTest case the script above. It holds dialogs 900 and 902 but no 901, and the
// missing-template test relies on that gap.
class ScriptFixture : public DialogScriptTest {
protected:
    ScriptFixture() : DialogScriptTest(kDialogScript) {}
};

// Dialog 900 with hooks in place of fixed behaviour: a test sets m_onInit or m_onTimer to run its
// own code inside the modal call. The starting values of the data members are what the tests
// expect to see in the controls, and to find unchanged after a cancel.
class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(900) {
        // The template makes button 105 hidden and disabled, so this count has to stay 0 in a
        // normal run.
        OnClicked(105, [this] { ++m_hiddenClicks; });
    }
    std::string m_strLabel = "Hello";
    std::string m_strEdit = "start";
    int m_bTick = TRUE;
    // Attached to control 103 by DDX_Control while the window exists; its handle is null again
    // once DoModal has returned.
    CWnd m_ctlProgress;
    int m_hiddenClicks = 0;
    std::function<void(TestDialog&)> m_onInit;
    std::function<void(TestDialog&, UINT_PTR)> m_onTimer;
    int m_initCalls = 0;

    BOOL OnInitDialog() override {
        ++m_initCalls;
        // The base class runs the data exchange, so it has to come before the hook: m_onInit may
        // then use bound controls such as m_ctlProgress and find the texts filled in.
        CDialog::OnInitDialog();
        if (m_onInit)
            m_onInit(*this);
        // By the MFC convention TRUE leaves the initial focus to the framework, which gives it to
        // the first tab stop, here edit 101.
        return TRUE;
    }

protected:
    // The same list serves both directions: members go to the controls on opening and on
    // UpdateData(FALSE), and controls go back to the members on OK. A new control needs one line
    // here, with the id from the script.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, 103, m_ctlProgress);
        DDX_Text(pDX, 100, m_strLabel);
        DDX_Text(pDX, 101, m_strEdit);
        DDX_Check(pDX, 102, m_bTick);
    }
    void OnTimer(UINT_PTR id) override {
        if (m_onTimer)
            m_onTimer(*this, id);
    }
};

using CDialogTest = ScriptFixture;

TEST_F(CDialogTest, OkSavesWhatWasTypedAndTickedWhileCancelSavesNothing) {
    // Each row names the button pressed and what the members must hold afterwards. Both rows type
    // "typed" and clear the tick; OK brings back "typed" and FALSE, while Cancel leaves "start"
    // and TRUE.
    struct Case {
        int button;
        int result;
        std::string edit;
        int tick;
    } cases[] = {{win::IDOK, win::IDOK, "typed", FALSE},
                 {win::IDCANCEL, win::IDCANCEL, "start", TRUE}};
    for (const Case& c : cases) {
        // A new dialog for each row, because the OK case changes the members that the Cancel case
        // expects at their starting values.
        TestDialog dlg;
        ModalDriver driver;
        QString shownLabel, shownEdit;
        bool shownTick = false;
        // The steps are laid down before DoModal, which does not return until the dialog has
        // ended. The controls are read first, since the Type and Check steps after it overwrite
        // what the members put there.
        driver.Expect("Test Dialog")
            .Do([&](QWidget* w) {
                shownLabel = qobject_cast<QLabel*>(platform::FindControl(w, 100))->text();
                shownEdit = qobject_cast<QLineEdit*>(platform::FindControl(w, 101))->text();
                shownTick = qobject_cast<QCheckBox*>(platform::FindControl(w, 102))->isChecked();
            })
            .Type(101, "typed")
            .Check(102, false)
            .Press(c.button);
        EXPECT_EQ(dlg.DoModal(), c.result) << "button " << c.button;
        // Catches steps that never ran, for instance because the dialog closed early; the
        // expectations inside a skipped step would otherwise pass unnoticed.
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        EXPECT_EQ(shownLabel, "Hello");
        EXPECT_EQ(shownEdit, "start");
        EXPECT_TRUE(shownTick);
        EXPECT_EQ(dlg.m_strEdit, c.edit) << "button " << c.button;
        EXPECT_EQ(dlg.m_bTick, c.tick) << "button " << c.button;
        EXPECT_EQ(dlg.GetSafeHwnd(), nullptr) << "the window is gone after DoModal";
        EXPECT_EQ(dlg.m_ctlProgress.GetSafeHwnd(), nullptr) << "and so are its controls";
    }
}

TEST_F(CDialogTest, EscAndTheCloseBoxCancel) {
    // Round 0 presses Esc and round 1 closes the window; both must end as Cancel does and drop the
    // typed "changed".
    for (int how = 0; how < 2; ++how) {
        TestDialog dlg;
        ModalDriver driver;
        driver.Expect("Test Dialog").Type(101, "changed").Do([how](QWidget* w) {
            // Put off to the next turn of the event loop, so that the driver's step has returned
            // before the dialog it works on goes away.
            QTimer::singleShot(0, [w, how] {
                if (how == 0)
                    QTest::keyClick(w, Qt::Key_Escape);
                else
                    w->close();
            });
        });
        EXPECT_EQ(dlg.DoModal(), win::IDCANCEL);
        EXPECT_EQ(dlg.m_strEdit, "start");
    }
}

TEST_F(CDialogTest, TemplateGivesControlsTheirKindPlaceStateAndPixelSize) {
    TestDialog dlg;
    ModalDriver driver;
    driver.Expect("Test Dialog")
        .Do([&](QWidget* w) {
            // Measured with the font the script names, so the expected pixels follow the font
            // found on the machine instead of being fixed numbers.
            const platform::DialogMetrics m("MS Sans Serif", 8);
            // The dialog font's base units: 8-point text gives about Windows' 6 x 13.
            EXPECT_GE(m.BaseX(), 5);
            EXPECT_LE(m.BaseX(), 7);
            EXPECT_GE(m.BaseY(), 11);
            EXPECT_LE(m.BaseY(), 14);
            // Dialog units scale with the font: a horizontal unit is a quarter of the base width,
            // a vertical one an eighth of the base height. At a base width of 6, the template's
            // 200 units make 300 pixels.
            EXPECT_EQ(w->size(), QSize(m.ToPixelsX(200), m.ToPixelsY(100)));
            QWidget* edit = platform::FindControl(w, 101);
            // A failed ASSERT returns from this lambda only, not from the test body, so the code
            // after DoModal still runs.
            ASSERT_TRUE(qobject_cast<QLineEdit*>(edit));
            EXPECT_EQ(edit->geometry(), m.ToPixels(7, 20, 100, 14));
            EXPECT_EQ(platform::FindControl(w, 103)->geometry(), m.ToPixels(7, 55, 100, 9));
            EXPECT_EQ(platform::ControlClass(edit), "Edit");
            auto* ok = qobject_cast<QPushButton*>(platform::FindControl(w, 1));
            ASSERT_TRUE(ok);
            EXPECT_TRUE(ok->isDefault());
            QWidget* hidden = platform::FindControl(w, 105);
            EXPECT_TRUE(hidden->isHidden());
            EXPECT_FALSE(hidden->isEnabled());
            // A group box is a frame around other controls, so it must let mouse events pass to
            // whatever lies inside it.
            EXPECT_TRUE(
                w->findChild<QGroupBox*>()->testAttribute(Qt::WA_TransparentForMouseEvents));
            // Focus starts on the first tab stop.
            EXPECT_EQ(w->focusWidget(), edit);
        })
        .Press("Cancel");
    dlg.DoModal();
    EXPECT_TRUE(driver.Done()) << driver.Pending();
    EXPECT_EQ(dlg.m_hiddenClicks, 0);
}

TEST_F(CDialogTest, UnknownControlClassesUseARegisteredFactoryOrAPlaceholder) {
    // The factory gets the parent and the control's template entry, and returns the widget to use.
    // The object name set here is how the test later recognises that widget as the factory's own.
    platform::RegisterControlClass("TestGadget",
                                   [](QWidget* parent, const platform::ControlTemplate& t) {
                                       auto* label = new QLabel(parent);
                                       label->setObjectName("gadget");
                                       EXPECT_EQ(t.id, 104);
                                       return label;
                                   });
    TestDialog dlg;
    // Runs after the base class has bound the controls, so both the lookup by id and the member's
    // handle can be compared here.
    dlg.m_onInit = [](TestDialog& d) {
        QWidget* gadget = d.GetDlgItem(104);
        ASSERT_TRUE(gadget);
        EXPECT_EQ(gadget->objectName(), "gadget");
        // A class nobody registered: a placeholder stands in, already bound
        // to the member by DDX_Control.
        QWidget* placeholder = d.m_ctlProgress.GetSafeHwnd();
        ASSERT_TRUE(placeholder);
        EXPECT_EQ(placeholder, d.GetDlgItem(103));
        EXPECT_EQ(placeholder->parentWidget(), d.GetSafeHwnd());
        d.EndDialog(42);
    };
    // Ended inside OnInitDialog: the dialog never enters its loop.
    EXPECT_EQ(dlg.DoModal(), 42);
    // The registration was made through a free function and not through the dialog, so it would
    // outlast this test; the factory is replaced with null for the tests that follow.
    platform::RegisterControlClass("TestGadget", nullptr);
}

// Each common control class registers the widget its controls are made as:
// a template's control is that widget from the start, and binding a control
// object to it (DDX_Control) keeps that very widget.
TEST_F(CDialogTest, CommonControlsAreMadeAsTheWidgetsTheirClassesRegister) {
    class Controls : public CDialog {
    public:
        Controls() : CDialog(902) {}
        CProgressCtrl m_ctlProgress;
        CAnimateCtrl m_ctlAnimate;
        CTreeCtrl m_ctlTree;

        BOOL OnInitDialog() override {
            // Fetched before the base class call, so these are the widgets as the template made
            // them. If binding swapped one for another, the pointers taken afterwards would
            // differ.
            QWidget* made[] = {GetDlgItem(106), GetDlgItem(107), GetDlgItem(108)};
            CDialog::OnInitDialog(); // binds the controls
            const struct {
                const char* className;
                QWidget* made;
                QWidget* bound;
                // Found with qobject_cast, so a plain placeholder widget fails here even when its
                // binding is correct.
                bool ofItsClass;
            } controls[] = {
                {"msctls_progress32", made[0], m_ctlProgress.GetSafeHwnd(),
                 qobject_cast<platform::ProgressBar*>(made[0]) != nullptr},
                {"SysAnimate32", made[1], m_ctlAnimate.GetSafeHwnd(),
                 qobject_cast<platform::Animation*>(made[1]) != nullptr},
                {"SysTreeView32", made[2], m_ctlTree.GetSafeHwnd(),
                 qobject_cast<QTreeWidget*>(made[2]) != nullptr},
            };
            for (const auto& c : controls) {
                EXPECT_TRUE(c.ofItsClass) << c.className;
                EXPECT_EQ(c.bound, c.made) << c.className;
            }
            // A wrong class has already been reported in the loop, so this test only keeps the
            // null pointer from being used. ASSERT cannot serve here, as it returns no value and
            // this method must return one; EndDialog also still has to run.
            if (auto* player = qobject_cast<platform::Animation*>(made[1])) {
                EXPECT_TRUE(player->Style() & win::ACS_TRANSPARENT) << "the template's style";
            }
            // Ends the dialog before its loop starts, which is why this test needs no ModalDriver.
            EndDialog(win::IDOK);
            return TRUE;
        }

    protected:
        void DoDataExchange(CDataExchange* pDX) override {
            DDX_Control(pDX, 106, m_ctlProgress);
            DDX_Control(pDX, 107, m_ctlAnimate);
            DDX_Control(pDX, 108, m_ctlTree);
        }
    };
    Controls dlg;
    EXPECT_EQ(dlg.DoModal(), win::IDOK);
}

TEST_F(CDialogTest, MissingTemplateFailsDoModal) {
    // The script has no dialog 901, and DoModal reports that as -1, a value none of the buttons
    // gives.
    CDialog dlg(901);
    EXPECT_EQ(dlg.DoModal(), -1);
}

// Window-system input (mouse, keys) is held back by the pump too; Qt's
// offscreen platform offers no public way to inject such input, so the test
// covers the timers, the repaint and the refused close request.
TEST_F(CDialogTest, WorkInsideATimerLetsPaintAndTimersThroughAndEndsTheDialogItself) {
    TestDialog dlg;
    int otherTicks = 0;
    bool labelRepainted = false;
    // Timer id 0 is a valid id here and must reach OnTimer unchanged. The null third argument
    // means no callback, so the tick goes to the virtual method.
    dlg.m_onInit = [](TestDialog& d) { d.SetTimer(0, 100, nullptr); };
    dlg.m_onTimer = [&](TestDialog& d, UINT_PTR id) {
        EXPECT_EQ(id, 0u);
        // Stopped before anything is pumped: the pump lets timers through, so a tick every 100 ms
        // could otherwise enter this handler again in the middle of its own work.
        d.KillTimer(0);
        // A second timer, independent of the dialog, that can tick only while the loop below pumps
        // events. It lives on the stack and stops when the handler returns.
        QTimer other;
        QObject::connect(&other, &QTimer::timeout, [&] { ++otherTicks; });
        other.start(1);
        // A status line changed in the middle of the work reaches the screen.
        QWidget* label = d.GetDlgItem(100);
        struct PaintSpy : QObject {
            bool* hit;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint)
                    *hit = true;
                // Returning false passes the event on, so the label still paints itself; the spy
                // only takes note.
                return false;
            }
        } spy;
        spy.hit = &labelRepainted;
        label->installEventFilter(&spy);
        d.m_strLabel = "Working...";
        // Copies the members to the controls. The new label text asks for a repaint, which Qt
        // delivers as a later event and so needs the pump.
        d.UpdateData(FALSE);
        QElapsedTimer t;
        t.start();
        // Goes on until both have happened, three ticks and one paint, so a pump that served only
        // one of them would run into the time limit and fail the checks after DoModal.
        while ((otherTicks < 3 || !labelRepainted) &&
               t.elapsed() < 120000) // only a hang takes this long
            platform::PumpPaintAndTimers();
        label->removeEventFilter(&spy);
        // The close box does nothing while the work runs: the work ends the dialog.
        d.GetSafeHwnd()->close();
        // Pumps once more after the close request, so that a close that was merely delayed would
        // show in the next check.
        platform::PumpPaintAndTimers();
        EXPECT_TRUE(d.GetSafeHwnd()->isVisible());
        // The result tells who ended the dialog: had the close box got through, DoModal would give
        // IDCANCEL instead of IDOK.
        d.EndDialog(win::IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), win::IDOK);
    EXPECT_GE(otherTicks, 3);
    EXPECT_TRUE(labelRepainted);
}

TEST_F(CDialogTest, MessageBoxesShowTextCaptionAndTheIconOfTheirFlags) {
    struct Case {
        UINT flags;
        QMessageBox::Icon icon;
    } cases[] = {{win::MB_OK | win::MB_ICONERROR, QMessageBox::Critical},
                 {win::MB_OK | win::MB_ICONINFORMATION, QMessageBox::Information},
                 {win::MB_OK | win::MB_ICONWARNING, QMessageBox::Warning}};
    for (const Case& c : cases) {
        ModalDriver driver;
        SeenWindow seen;
        // Read copies the box's text and icon into seen while the box is open; by the time
        // MessageBox returns, they are checked from that copy.
        driver.Expect("Caption").Read(&seen).Press("OK");
        EXPECT_EQ(win::MessageBox(nullptr, "Line one\n\nLine two", "Caption", c.flags), win::IDOK);
        EXPECT_TRUE(seen.seen);
        EXPECT_EQ(seen.text, "Line one\n\nLine two");
        EXPECT_EQ(seen.icon, c.icon);
    }
}

TEST_F(CDialogTest, AMessageBoxFitsTheWorkAreaAndShowsEveryCharacterOfALongName) {
    // A path of 215 characters without a blank, so there is no place between words where it could
    // be broken.
    const std::string name = "C:\\Velmora\\src\\" + std::string(200, 'n');
    struct Case {
        std::string text;
        // An empty line counts too, so "Line one", the blank line and "Line two" make 3.
        int lines; // 0: as many as it takes
    } cases[] = {{"Line one\n\nLine two", 3},
                 {"These files stay:\n\n" + name + "\n\nEverything else was removed.", 0},
                 {"A name in a sentence: " + name + " stays.", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ModalDriver driver;
        driver.Expect("Message")
            .Do([&](QWidget* w) {
                const QRect work = w->screen()->availableGeometry();
                EXPECT_TRUE(work.contains(w->frameGeometry()))
                    << "box " << w->frameGeometry().width() << " wide, work area " << work.width();
                auto* view = static_cast<platform::MessageBoxWindow*>(w)->TextView();
                ASSERT_NE(view, nullptr);
                ASSERT_TRUE(view->isVisible());
                EXPECT_TRUE(w->rect().contains(view->geometry()));
                // Every line fits the view, the view is high enough for all
                // of them, and together they hold every character but the
                // blanks where a line broke.
                const QStringList lines = view->Lines();
                for (const QString& line : lines)
                    EXPECT_LE(view->fontMetrics().horizontalAdvance(line), view->width())
                        << line.toStdString();
                EXPECT_GE(view->height(), lines.size() * view->fontMetrics().lineSpacing());
                QString all = QString::fromStdString(c.text);
                // Line feeds are taken out of the source because Lines() splits there, and blanks
                // out of both sides because a break may swallow one. The first case compares
                // "LineoneLinetwo" with itself; a letter lost or doubled at a break would show.
                EXPECT_EQ(lines.join(QString()).remove(' '), all.remove('\n').remove(' '));
                if (c.lines)
                    EXPECT_EQ(lines.size(), c.lines);
                else
                    EXPECT_GT(lines.size(), 1);
            })
            .Press("OK");
        win::MessageBox(nullptr, c.text, "Message", win::MB_OK | win::MB_ICONINFORMATION);
        EXPECT_TRUE(driver.Done());
    }
}

TEST_F(CDialogTest, WordsMoveToTheNextLineAndOnlyAWordTooLongForAnyLineBreaks) {
    QFont font("DejaVu Sans");
    font.setPixelSize(10);
    const QFontMetrics m(font);
    // The width comes from the same metrics BreakLines is given, so the cases hold for whatever
    // font is found. It has room for ten letters: "efghijk" fits on a line, "abcd efghijk" does
    // not.
    const int width = m.horizontalAdvance("abcdefghij");
    // A word that fits a line of its own goes to the next line whole.
    EXPECT_EQ(platform::BreakLines("abcd efghijk", m, width), (QStringList{"abcd", "efghijk"}));
    // One that fits no line goes on where the line stands and fills it.
    const QStringList broken = platform::BreakLines("ab " + QString(25, 'x'), m, width);
    ASSERT_GE(broken.size(), 3);
    EXPECT_TRUE(broken[0].startsWith("ab x")) << broken[0].toStdString();
    // Joining without a separator must give the text back exactly, including the blank after "ab",
    // since these breaks fall inside the word and not at a blank.
    EXPECT_EQ(broken.join(QString()), "ab " + QString(25, 'x'));
    // Line breaks of the text stay, empty lines included.
    EXPECT_EQ(platform::BreakLines("a\n\nb", m, width), (QStringList{"a", "", "b"}));
}

// The left edge of a button's outer ring: the default border when it is
// drawn, the dialog's background when it is not.
QColor RingColour(QWidget* button) {
    // Grab renders the button by itself, so nothing on the screen can cover it. The sample is
    // taken halfway down the left edge, clear of the corners.
    const QImage image = button->grab().toImage();
    return image.pixelColor(0, image.height() / 2);
}

TEST_F(CDialogTest, TheDefaultButtonKeepsItsBorderWhileTheFocusIsOnAControlThatIsNoButton) {
    TestDialog dlg;
    ModalDriver driver;
    QString selectedOnOpen;
    struct Seen {
        const char* focus;
        bool okBorder;
        bool cancelBorder;
    };
    // Filled inside the dialog and compared after it has closed, so one wrong state does not stop
    // the rest from being recorded.
    std::vector<Seen> seen;
    driver.Expect("Test Dialog")
        .Do([&](QWidget* w) {
            w->activateWindow();
            // Qt reports a focus widget only for the active window, and activation may come later
            // than the request, so the test waits before it looks at the focus.
            ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == w; }));
            auto* edit = qobject_cast<QLineEdit*>(platform::FindControl(w, 101));
            // The edit takes the focus on opening with its text selected, so
            // typing replaces it.
            EXPECT_EQ(QApplication::focusWidget(), edit);
            // Read before the loop below moves the focus, which could change the selection.
            selectedOnOpen = edit->selectedText();
            QWidget* ok = platform::FindControl(w, win::IDOK);
            QWidget* cancel = platform::FindControl(w, win::IDCANCEL);
            const QColor border = ok->palette().color(QPalette::Shadow);
            // The first entry spells out std::pair to give the list its type. The edit is visited
            // again after Cancel to show that the border returns to OK once a push button loses
            // the focus.
            for (auto [name, id] : {std::pair{"edit", 101},
                                    {"check box", 102},
                                    {"Cancel", 2},
                                    {"edit again", 101},
                                    {"OK", 1}}) {
                platform::FindControl(w, id)->setFocus(Qt::TabFocusReason);
                seen.push_back({name, RingColour(ok) == border, RingColour(cancel) == border});
            }
        })
        .Press(win::IDCANCEL);
    dlg.DoModal();
    EXPECT_EQ(selectedOnOpen, "start");
    // Fewer than five entries means the step left early, for instance because the window never
    // became active; the rows of expected would then not have been compared.
    ASSERT_EQ(seen.size(), 5u);
    // As on Windows: a push button with the focus is the default one for as
    // long as it has it; any other control leaves the dialog's own default.
    const bool expected[][2] = {
        {true, false}, {true, false}, {false, true}, {true, false}, {true, false}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].okBorder, expected[i][0]) << "focus on " << seen[i].focus;
        EXPECT_EQ(seen[i].cancelBorder, expected[i][1]) << "focus on " << seen[i].focus;
    }
}

} // namespace
