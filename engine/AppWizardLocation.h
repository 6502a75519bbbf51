#pragma once

#include <optional>
#include <string>

// Where the AppWizard file for Developer Studio 5.0 belongs: installing and
// removing find it by the same rule.

inline constexpr const char* kDevStudioDirectoriesKey =
    "Software\\Microsoft\\DevStudio\\5.0\\Directories";
inline constexpr const char* kDevStudioInstallDirsValue = "Install Dirs";

// The target file for a value of "Install Dirs": the value cut at its last
// backslash (used whole without one), then "\Template\DDrawAppWiz.awx".
std::string AppWizardFileFor(const std::string& installDirs);

// The target file for the Developer Studio registered for this user; none
// without the key or the value (or a value too long for the program's
// 500-byte buffer).
std::optional<std::string> AppWizardFile();
