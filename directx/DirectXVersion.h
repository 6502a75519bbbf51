#pragma once

#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>

// Which DirectX runtime the machine has, read from the version resource of
// the system directory's d3drm.dll.

// The DirectX version text: "0.00" when d3drm.dll is missing from the system
// directory (returns FALSE), otherwise its FileVersion (returns TRUE), which
// is empty when the file has no readable version. Callers look at the text.
BOOL GetDirectXVersion(std::string& strVersion);

// The "FileVersion" string of a file's version resource, under the first
// translation the resource lists; empty when there is none or the file is
// not a readable Windows executable.
std::string GetFileVersionString(std::string_view path);

// The version text read as a decimal number: leading white space skipped,
// then the longest leading decimal floating-point number (sign, digits with
// at most one point, exponent); 0 without one. "4.05.00.0155" reads as 4.05.
double DirectXVersionNumber(std::string_view versionText);

// The oldest DirectX the demos run on, as the single-precision number the
// version is compared with.
constexpr float kCurrentDirectXVersion = 4.04f;

// Whether the version text names DirectX 4.04 or later.
bool IsCurrentDirectX(std::string_view versionText);
