#pragma once

#include "platform/base/WinTypes.h"

#include <string_view>

class QWidget;

namespace win {

// A modal message box with the OK button only; the icon follows the MB_ICON*
// bits of `flags`. Returns IDOK once the user closes it.
int MessageBox(QWidget* owner, std::string_view text, std::string_view caption, UINT flags);

} // namespace win
