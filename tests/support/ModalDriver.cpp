/*
 * Answers modal windows from a timer that polls while the code under test sits in its modal loop.
 * Expect queues a step and the Step methods record what to do in it; nothing touches a window
 * until Poll finds the front step's caption on the innermost modal window. Poll then runs the
 * recorded actions and posts the button press, which must be delivered before the next step is
 * looked at. A failed wait or press goes to GiveUp, after which each poll only closes modal
 * windows.
 */
#include "tests/support/ModalDriver.h"

#include "platform/ui/DialogControls.h"
#include "platform/ui/ModalLoop.h"
#include "tests/support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

qint64 Now() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Drops every '&', so "&Change Directory..." compares as "Change Directory...".
QString Plain(const QString& text) {
    QString s = text;
    s.remove('&');
    return s;
}

} // namespace

QWidget* FindButtonByText(QWidget* window, const std::string& text) {
    if (!window)
        return nullptr;
    const QString want = QString::fromStdString(text);
    // The first match wins. isHidden asks only about the button's own state, so a button in a
    // window not yet shown still counts.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (Plain(b->text()) == want && !b->isHidden())
            return b;
    return nullptr;
}

std::string TopModalCaption() {
    const auto& loops = platform::RunningModalLoops();
    // The last loop is the innermost; Qt's own modal widget is asked only when no loop runs.
    QWidget* top = loops.empty() ? QApplication::activeModalWidget() : loops.back().window.data();
    if (!top)
        return "(none)";
    return "\"" + top->windowTitle().toStdString() + "\"" + (top->isVisible() ? "" : " (hidden)");
}

ModalDriver::Step& ModalDriver::Step::Type(int controlId, std::string text) {
    m_actions.push_back([controlId, text](QWidget* w) {
        // An ASSERT here leaves only this lambda: the test is marked as failed, but Poll goes on
        // with the step's other actions and its press.
        auto* edit = qobject_cast<QLineEdit*>(platform::FindControl(w, controlId));
        ASSERT_NE(edit, nullptr) << "no edit " << controlId << " in \""
                                 << w->windowTitle().toStdString() << "\"";
        edit->setFocus();
        edit->selectAll();
        edit->clear();
        edit->insert(QString::fromStdString(text)); // as typed: the edit's own signals run
    });
    return *this;
}

ModalDriver::Step& ModalDriver::Step::Check(int controlId, bool ticked) {
    m_actions.push_back([controlId, ticked](QWidget* w) {
        auto* box = qobject_cast<QCheckBox*>(platform::FindControl(w, controlId));
        ASSERT_NE(box, nullptr) << "no check box " << controlId;
        ASSERT_TRUE(box->isEnabled()) << "check box " << controlId << " is greyed";
        // A click, unlike setChecked, also runs the handlers of the clicked signal. A box already
        // in the wanted state is left alone.
        if (box->isChecked() != ticked)
            box->click();
    });
    return *this;
}

ModalDriver::Step& ModalDriver::Step::Read(SeenWindow* out) {
    // Only the pointer is kept, so the caller's SeenWindow must live until the step has run.
    m_actions.push_back([out](QWidget* w) {
        out->seen = true;
        out->caption = w->windowTitle().toStdString();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            out->text = box->text().toStdString();
            out->icon = box->icon();
        }
    });
    return *this;
}

ModalDriver::Step& ModalDriver::Step::Do(std::function<void(QWidget*)> action) {
    m_actions.push_back(std::move(action));
    return *this;
}

// A step has one press, run after all its actions wherever it stands in the chain; a second Press
// replaces the first.
ModalDriver::Step& ModalDriver::Step::Press(int controlId) {
    m_pressName = "button " + std::to_string(controlId);
    m_press = [controlId](QWidget* w) { return platform::FindControl(w, controlId); };
    return *this;
}

ModalDriver::Step& ModalDriver::Step::Press(std::string text) {
    m_pressName = "button \"" + text + "\"";
    m_press = [text](QWidget* w) { return FindButtonByText(w, text); };
    return *this;
}

ModalDriver::ModalDriver(int timeoutMs)
    : m_timer(std::make_unique<QTimer>()), m_timeoutMs(timeoutMs) {
    m_timer->setInterval(kPollMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Poll(); });
    m_timer->start();
}

ModalDriver::~ModalDriver() {
    m_timer->stop();
    if (!m_steps.empty())
        ADD_FAILURE() << "modal windows never answered: " << Pending();
}

ModalDriver::Step& ModalDriver::Expect(std::string caption) {
    auto step = std::make_unique<Step>();
    step->m_caption = std::move(caption);
    // The deque holds pointers, so the returned reference stays good while more steps are queued,
    // until Poll has run this one.
    m_steps.push_back(std::move(step));
    m_waitingSince = 0;
    return *m_steps.back();
}

std::string ModalDriver::Pending() const {
    std::string out;
    for (const auto& s : m_steps)
        out += (out.empty() ? "\"" : ", \"") + s->m_caption + "\"";
    return out;
}

bool ModalDriver::WaitDone() {
    return WaitUntil([&] { return m_steps.empty(); }, m_timeoutMs);
}

void ModalDriver::Poll() {
    if (m_gaveUp) {
        // Once a step failed, every window that still comes up is closed,
        // so the code under test always returns.
        CloseModalWindows();
        return;
    }
    if (m_steps.empty())
        return;
    // The wait is timed from the first poll that finds a step, not from Expect, so slow work
    // before the event loop starts does not use it up.
    if (m_waitingSince == 0)
        m_waitingSince = Now();
    Step& step = *m_steps.front();
    // A window is answered only from its own modal loop, once the click of
    // the last step has been delivered: a window that closed on that click
    // but whose DoModal has not yet returned to its caller (who may still
    // write into the window below) hides the window below until then.
    QWidget* top = m_pressPending ? nullptr : platform::InnermostModalWindow();
    if (!top || top->windowTitle().toStdString() != step.m_caption) {
        if (Now() - m_waitingSince > m_timeoutMs)
            GiveUp("waited for \"" + step.m_caption + "\", the top modal window is " +
                   TopModalCaption());
        return;
    }
    // The step leaves the queue before its actions run, so a poll that fires during an action
    // cannot run it a second time.
    std::unique_ptr<Step> current = std::move(m_steps.front());
    m_steps.pop_front();
    m_waitingSince = 0;
    for (auto& action : current->m_actions)
        action(top);
    if (current->m_press) {
        auto* button = qobject_cast<QAbstractButton*>(current->m_press(top));
        if (!button) {
            GiveUp("no " + current->m_pressName + " in \"" + current->m_caption + "\"");
            return;
        }
        // Qt ignores a click on a disabled button, so without this check the window would stay up
        // and the failure would show only later, as a timeout.
        if (!button->isEnabled() || button->isHidden()) {
            GiveUp(current->m_pressName + " in \"" + current->m_caption + "\" cannot be pressed");
            return;
        }
        // Posted, so that a window the click opens runs its loop inside the
        // driver's event loop rather than inside this poll.
        QPointer<QAbstractButton> target = button;
        // Set before the click is posted, so that no poll in between answers the window that is
        // about to close.
        m_pressPending = true;
        QTimer::singleShot(0, m_timer.get(), [this, target] {
            // Cleared before the click, because a click that opens a modal window does not return
            // until that window closes. With the flag still set, no poll could answer it. The
            // QPointer is null if the button was destroyed meanwhile.
            m_pressPending = false;
            if (target)
                target->click();
        });
    }
}

void ModalDriver::GiveUp(const std::string& why) {
    ADD_FAILURE() << "ModalDriver: " << why;
    // Dropping the steps makes Done true and lets WaitDone return; the failure is already
    // recorded.
    m_steps.clear();
    m_gaveUp = true;
}

void ModalDriver::CloseModalWindows() {
    const auto& loops = platform::RunningModalLoops();
    QWidget* top = loops.empty() ? QApplication::activeModalWidget() : loops.back().window.data();
    if (!top || !top->isVisible())
        return;
    // done ends the dialog's loop with a definite result, as if it had been cancelled.
    if (auto* dialog = qobject_cast<QDialog*>(top))
        dialog->done(QDialog::Rejected);
    else
        top->close();
}
