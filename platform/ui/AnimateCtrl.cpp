/*
 * Ties the dialog templates' animation controls to the Animation widget. Constructing the object
 * registers the widget's factory, and later calls go to whichever widget the object is attached
 * to.
 */
#include "platform/ui/AnimateCtrl.h"

#include "platform/ui/Animation.h"
#include "platform/ui/DialogControls.h"

namespace {

// The ACS_ styles of a control's template.
DWORD TemplateStyles(const platform::ControlTemplate& t) {
    DWORD style = 0;
    if (t.HasStyle("ACS_CENTER"))
        style |= win::ACS_CENTER;
    if (t.HasStyle("ACS_TRANSPARENT"))
        style |= win::ACS_TRANSPARENT;
    if (t.HasStyle("ACS_AUTOPLAY"))
        style |= win::ACS_AUTOPLAY;
    if (t.HasStyle("ACS_TIMER"))
        style |= win::ACS_TIMER;
    return style;
}

} // namespace

CAnimateCtrl::CAnimateCtrl() {
    // A static initialiser runs once, so further objects do not register the class again.
    static const bool registered = [] {
        platform::RegisterControlClass(
            "SysAnimate32", [](QWidget* parent, const platform::ControlTemplate& t) {
                return new platform::Animation(parent, TemplateStyles(t));
            });
        return true;
    }();
    (void)registered;
}

platform::Animation* CAnimateCtrl::Player() const {
    // Null both without a window and when the window is not an Animation, so Open tests it first.
    return qobject_cast<platform::Animation*>(m_hWnd.data());
}

BOOL CAnimateCtrl::Open(unsigned resourceId) {
    return Player() ? Player()->Open(resourceId) : FALSE;
}
