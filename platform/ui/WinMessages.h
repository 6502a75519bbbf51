#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

class QWidget;

// Message-shaped types for the few notifications the program handles.
using UINT_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// The header every notification from a control to its dialog starts with.
struct NMHDR {
    QWidget* hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};
