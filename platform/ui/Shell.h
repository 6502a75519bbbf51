#pragma once

#include "platform/base/WinTypes.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QObject;
class QString;
class QWidget;

// The desktop shell: folder views and the Start Menu's Programs folder.
namespace win {

// Opens a folder view (the desktop's file manager) on a Windows path, as
// "explorer.exe <folder>" does; ".\" is the current directory. When the
// desktop cannot show it (no opener, or one that ends in failure), a folder
// window of our own does, over `owner`'s window (the main window when none
// is given); that may be once the call has returned. Returns FALSE when the
// path does not resolve to a folder.
BOOL OpenFolderView(std::string_view folder, QWidget* owner = nullptr);

// The shell's folder browser ("Browse for Folder"): the folders beneath
// `rootFolder` (a Windows path), the root itself at the top, with `title`
// above the tree. Returns the chosen folder's Windows path, or an empty text
// when the user cancelled or the root cannot be read.
std::string BrowseForFolder(QWidget* owner, std::string_view rootFolder, std::string_view title);

} // namespace win

namespace platform {

// Hands a host file or folder to the desktop and returns at once. `failed`
// runs later, on this thread, when the desktop cannot show it: there is no
// opener, it could not be started, or it ended in failure. The desktop's
// opener reports through its exit status, which Qt's own way of opening
// (whether the opener started) does not: a desktop with an opener but no
// file manager would otherwise show nothing and say nothing. With a
// `context`, `failed` runs only while the context lives.
void OpenOnDesktop(const std::filesystem::path& path, QObject* context,
                   std::function<void()> failed);

// The opener program, looked up on PATH unless it is a path ("xdg-open";
// none on a platform without a desktop, such as offscreen, where only Qt's
// URL handlers can open anything). An empty name: Qt's own way; nothing:
// the platform's choice again.
void SetDesktopOpener(const std::optional<QString>& program);
// How many openers have been started and not yet ended.
int RunningDesktopOpeners();

} // namespace platform
