#pragma once

#include "platform/ui/CWnd.h"

namespace platform {
class ProgressBar;
}

// The progress bar control object of a dialog (msctls_progress32), bound to
// its window by DDX_Control. Its calls are the bar's messages; without a
// window they do nothing and return 0.
class CProgressCtrl : public CWnd {
public:
    // The first one registers the bar as the widget of the template's
    // progress controls, before its dialog makes them.
    CProgressCtrl();

    void SetRange(short lower, short upper); // PBM_SETRANGE: 16 bits each
    void GetRange(int& lower, int& upper) const;
    int GetPos() const;
    int SetStep(int step); // PBM_SETSTEP
    int StepIt();          // PBM_STEPIT

    platform::ProgressBar* Bar() const;
};
