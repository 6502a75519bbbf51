#pragma once

#include "platform/base/WinTypes.h"
#include "platform/ui/WindowTypes.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <string_view>

// A window object: the C++ side of a window that lives for a while (a
// dialog while it is shown, a control while its dialog is). The window is
// held weakly, so an object whose window is gone reads as detached rather
// than dangling.
class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The window, or null when there is none (yet).
    QWidget* GetSafeHwnd() const { return m_hWnd.data(); }

    // Binds this object to a control window made from a dialog template
    // (what DDX_Control does): the widget the control class's registered
    // factory made (see platform::RegisterControlClass).
    void Attach(QWidget* window) { m_hWnd = window; }
    void Detach() { m_hWnd = nullptr; }

    // A control of this window by its ID, or null.
    QWidget* GetDlgItem(int id) const;

protected:
    QPointer<QWidget> m_hWnd;
};
