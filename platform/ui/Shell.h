#pragma once

#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>

class QWidget;

// The desktop shell: folder views and the Start Menu's Programs folder.
namespace win {

// Opens a folder view (the desktop's file manager) on a Windows path, as
// "explorer.exe <folder>" does; ".\" is the current directory. When the
// desktop cannot show it, a folder window of our own does, over `owner`'s
// window (the main window when none is given). Returns FALSE when the path
// does not resolve to a folder.
BOOL OpenFolderView(std::string_view folder, QWidget* owner = nullptr);

// The shell's folder browser ("Browse for Folder"): the folders beneath
// `rootFolder` (a Windows path), the root itself at the top, with `title`
// above the tree. Returns the chosen folder's Windows path, or an empty text
// when the user cancelled or the root cannot be read.
std::string BrowseForFolder(QWidget* owner, std::string_view rootFolder, std::string_view title);

} // namespace win
