#pragma once

#include "platform/ui/CWnd.h"

#include <string>

namespace platform {
class Animation;
}

// The animation control object of a dialog (SysAnimate32), bound to its
// window by DDX_Control; the template's ACS_ styles decide how it plays.
// Without a window its calls do nothing and return FALSE.
class CAnimateCtrl : public CWnd {
public:
    // The first one registers the player as the widget of the template's
    // animation controls, before its dialog makes them.
    CAnimateCtrl();

    BOOL Open(unsigned resourceId); // ACM_OPEN: an AVI resource of the program

    platform::Animation* Player() const;
};
