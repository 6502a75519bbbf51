/*
 * Remembers a control and its window on construction, then on destruction activates that window
 * and refocuses the control. Weak pointers let either be deleted in between.
 */
#include "platform/ui/FocusRestorer.h"

#include <QApplication>

namespace platform {

FocusRestorer::FocusRestorer(QWidget* over) {
    m_control = QApplication::focusWidget();
    if (!m_control && over)
        m_control = over->window()->focusWidget();
    if (m_control)
        m_window = m_control->window();
    else if (over)
        m_window = over->window();
    else
        m_window = QApplication::activeWindow();
}

FocusRestorer::~FocusRestorer() {
    QWidget* window = m_window.data();
    if (!window || !window->isVisible())
        return;
    // Another modal window still above it keeps the activation.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window)
        return;
    window->activateWindow();
    QWidget* control = m_control.data();
    // A control that was moved to another window, hidden or disabled meanwhile is left alone; its
    // old window is still activated.
    if (control && control->window() == window && control->isVisible() && control->isEnabled())
        control->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace platform
