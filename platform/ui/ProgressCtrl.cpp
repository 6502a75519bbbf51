/*
 * Forwards a dialog's progress calls to the ProgressBar widget behind the control's window. The
 * first control object registers the factory for that widget, and each call then finds the widget
 * anew through Bar().
 */
#include "platform/ui/ProgressCtrl.h"

#include "platform/ui/DialogControls.h"
#include "platform/ui/ProgressBar.h"

CProgressCtrl::CProgressCtrl() {
    static const bool registered = [] {
        platform::RegisterControlClass("msctls_progress32",
                                       [](QWidget* parent, const platform::ControlTemplate&) {
                                           return new platform::ProgressBar(parent);
                                       });
        return true;
    }();
    (void)registered;
}

platform::ProgressBar* CProgressCtrl::Bar() const {
    // Null for a widget of another class as well as for no window, so callers test a single case.
    return qobject_cast<platform::ProgressBar*>(m_hWnd.data());
}

// Casting to unsigned short keeps the bit pattern: -1 reaches the bar as 65535.
void CProgressCtrl::SetRange(short lower, short upper) {
    // The message carries the two bounds as 16-bit words.
    if (auto* bar = Bar())
        bar->SetRange(static_cast<unsigned short>(lower), static_cast<unsigned short>(upper));
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    lower = upper = 0;
    if (auto* bar = Bar())
        bar->GetRange(lower, upper);
}

int CProgressCtrl::GetPos() const {
    return Bar() ? Bar()->GetPos() : 0;
}
int CProgressCtrl::SetStep(int step) {
    return Bar() ? Bar()->SetStep(step) : 0;
}
int CProgressCtrl::StepIt() {
    return Bar() ? Bar()->StepIt() : 0;
}
