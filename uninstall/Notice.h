#pragma once

#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

// One thing the user is told during Uninstall, in the order it is told.
struct Notice {
    enum class Kind {
        SystemText, // the system's text for `error`: caption "Error", information icon, no owner
        Error,      // caption "Error", error icon
        Message,    // caption "Message", information icon
    };
    Kind kind = Kind::Error;
    std::string text;
    DWORD error = 0;     // with SystemText
    std::string details; // more to read behind the box's details button, if any
};

using Notices = std::vector<Notice>;
