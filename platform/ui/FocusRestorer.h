#pragma once

#include <QPointer>
#include <QWidget>

namespace platform {

// Gives the keyboard focus back to the control that had it once a window
// opened over it (a dialog, a message box) has closed, and makes that
// control's window active again. A dialog gets its focus control back when
// it is reactivated; without a window manager nothing reactivates it, and
// Tab and the mnemonics would reach no control. Keep one on the stack
// around the nested window's modal loop.
class FocusRestorer {
public:
    // `over` is the window the nested one is opened over, used when no
    // control has the focus at the time.
    explicit FocusRestorer(QWidget* over = nullptr);
    ~FocusRestorer();
    FocusRestorer(const FocusRestorer&) = delete;
    FocusRestorer& operator=(const FocusRestorer&) = delete;

private:
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_window;
};

} // namespace platform
