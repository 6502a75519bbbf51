#pragma once

#include <QMessageBox>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class QWidget;

// What a test saw of a message box (or any modal window).
struct SeenWindow {
    std::string caption;
    std::string text;                             // a message box's text
    QMessageBox::Icon icon = QMessageBox::NoIcon; // a message box's icon
    bool seen = false;
};

// Answers modal windows as a person would, while the code under test sits
// in DoModal. Queue the steps first, then run the code:
//
//     ModalDriver driver;
//     driver.Expect("Choose Directory").Type(CChooseDirectory::IDC_DIRECTORY, "E:\\").Press(IDOK);
//     driver.Expect("Error").Read(&seen).Press("OK");
//     ...dialog.DoModal()...
//     EXPECT_TRUE(driver.Done());
//
// Each step waits for the innermost running modal window to carry its
// caption, then acts on it in order: typing into an edit, ticking a box,
// running any action of the test, and last pressing a button. The press is
// posted, so a window it opens runs in the ordinary event loop and the next
// step can answer it. A window is only answered from inside its own modal
// loop: after a press closes a window, the next step waits until that
// window's DoModal has returned and its caller has gone back to the loop
// below, however the event loop happens to order the driver's polls. A step
// that finds no window within the timeout fails the test and closes the
// modal windows, so a test never hangs; the timeout is there for a hang, not
// for a slow machine.
class ModalDriver {
public:
    class Step {
    public:
        Step& Type(int controlId, std::string text);
        Step& Check(int controlId, bool ticked);
        Step& Read(SeenWindow* out);
        // Any action that does not block (it must not open a modal window
        // itself; press a button for that).
        Step& Do(std::function<void(QWidget* window)> action);
        Step& Press(int controlId);
        // By the button's text without its '&' marks ("OK", "Next >").
        Step& Press(std::string text);

    private:
        friend class ModalDriver;
        std::string m_caption;
        std::vector<std::function<void(QWidget*)>> m_actions;
        std::function<QWidget*(QWidget*)> m_press;
        std::string m_pressName;
    };

    static constexpr int kPollMs = 5;

    explicit ModalDriver(int timeoutMs = 120000);
    ~ModalDriver(); // a step left unanswered fails the test
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    Step& Expect(std::string caption);
    bool Done() const { return m_steps.empty(); }
    // Every step ran and its last press has been delivered: a window that
    // opens now is none of the driver's.
    bool Idle() const { return m_steps.empty() && !m_pressPending; }
    // The steps not reached, for a failure message.
    std::string Pending() const;
    // Runs the event loop until every step ran or the timeout passed.
    bool WaitDone();

private:
    void Poll();
    void GiveUp(const std::string& why);
    static void CloseModalWindows();
    bool m_gaveUp = false;
    bool m_pressPending = false; // a posted click not yet delivered

    std::deque<std::unique_ptr<Step>> m_steps;
    std::unique_ptr<QTimer> m_timer;
    int m_timeoutMs;
    qint64 m_waitingSince = 0;
};

// The window's button whose text, without '&', is `text` (or null).
QWidget* FindButtonByText(QWidget* window, const std::string& text);
// A readable caption of the topmost modal window, "(none)" without one.
std::string TopModalCaption();
