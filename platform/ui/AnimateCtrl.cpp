#include "platform/ui/AnimateCtrl.h"

#include "platform/ui/Animation.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/DialogControls.h"

namespace {

// The ACS_ styles the control's template gives it.
DWORD TemplateStyles(QWidget* control) {
    const int id = platform::ControlId(control);
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        CDialog* dialog = CDialog::FromWindow(w);
        if (!dialog || !dialog->Template())
            continue;
        const platform::ControlTemplate* t = dialog->Template()->Control(id);
        if (!t)
            return 0;
        DWORD style = 0;
        if (t->HasStyle("ACS_CENTER"))
            style |= win::ACS_CENTER;
        if (t->HasStyle("ACS_TRANSPARENT"))
            style |= win::ACS_TRANSPARENT;
        if (t->HasStyle("ACS_AUTOPLAY"))
            style |= win::ACS_AUTOPLAY;
        if (t->HasStyle("ACS_TIMER"))
            style |= win::ACS_TIMER;
        return style;
    }
    return 0;
}

} // namespace

void CAnimateCtrl::Attach(QWidget* window) {
    if (window && !qobject_cast<platform::Animation*>(window))
        window = platform::ReplaceControl(window,
                                          new platform::Animation(nullptr, TemplateStyles(window)));
    CWnd::Attach(window);
}

platform::Animation* CAnimateCtrl::Player() const {
    return qobject_cast<platform::Animation*>(m_hWnd.data());
}

BOOL CAnimateCtrl::Open(unsigned resourceId) {
    return Player() ? Player()->Open(resourceId) : FALSE;
}
BOOL CAnimateCtrl::Open(const std::string& resourceName) {
    return Player() ? Player()->Open(resourceName) : FALSE;
}
BOOL CAnimateCtrl::Play(unsigned from, unsigned to, int repeat) {
    return Player() ? Player()->Play(from, to, repeat) : FALSE;
}
BOOL CAnimateCtrl::Stop() {
    return Player() ? Player()->Stop() : FALSE;
}
BOOL CAnimateCtrl::Close() {
    return Player() ? Player()->Close() : FALSE;
}
