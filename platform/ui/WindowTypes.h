#pragma once

#include "platform/base/WinTypes.h"

#include <string>

class QIcon;

// Points, rectangles, window styles and the creation record of a window, with
// the documented values, so a window is described as on the original
// platform and hit tests keep its half-open rectangles.

struct CPoint {
    int x = 0;
    int y = 0;
};

namespace win {

struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Inside when left <= x < right and top <= y < bottom: the right and bottom
// edges belong to the next rectangle.
inline bool PtInRect(const RECT& rc, CPoint pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

// Window styles.
enum : DWORD {
    WS_POPUP = 0x80000000,
    WS_CAPTION = 0x00C00000,
    WS_BORDER = 0x00800000,
    WS_DLGFRAME = 0x00400000,
    WS_THICKFRAME = 0x00040000,
    WS_OVERLAPPEDWINDOW = 0x00CF0000,
};
// Extended window styles.
enum : DWORD {
    WS_EX_CLIENTEDGE = 0x00000200,
};
// Window class styles.
enum : UINT {
    CS_VREDRAW = 0x0001,
    CS_HREDRAW = 0x0002,
};
// ShowWindow commands.
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOW = 5,
};
// Standard cursors (LoadStandardCursor) and system colours for brushes.
enum : int {
    IDC_ARROW = 32512,
    IDC_WAIT = 32514,
};
enum : int {
    COLOR_WINDOW = 5,
};
// Mouse-message key flags.
enum : UINT {
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};

// Virtual-key codes of the keys a window handles in OnKeyDown.
enum : UINT {
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
};

// The flags of OnKeyDown: the key was already down, so this press is the
// keyboard's auto-repeat.
enum : UINT {
    KF_REPEAT = 0x4000,
};

using HCURSOR = int;        // a standard cursor's IDC_ number, 0 for none
using HBRUSH = int;         // a system colour + 1, 0 for none
using HICON = const QIcon*; // shared and kept for the life of the process

// What a window is created from; PreCreateWindow may change any of it.
struct CREATESTRUCT {
    std::string lpszClass;
    std::string lpszName;
    DWORD style = 0;
    DWORD dwExStyle = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

} // namespace win
