#pragma once

#include "platform/base/WinTypes.h"

#include <string_view>

class QWidget;

namespace win {

// A modal message box with the OK button only; the icon follows the MB_ICON*
// bits of `flags`. Returns IDOK once the user closes it.
int MessageBox(QWidget* owner, std::string_view text, std::string_view caption, UINT flags);

} // namespace win

namespace platform {

// A message box as win::MessageBox that also keeps `details` behind a
// "Show Details..." button: text too long for the box itself (a full list,
// say), which the user can show, scroll and have read out.
int MessageBoxWithDetails(QWidget* owner, std::string_view text, std::string_view details,
                          std::string_view caption, UINT flags);

} // namespace platform
