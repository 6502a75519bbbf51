#pragma once

#include <string>
#include <string_view>

class QWidget;

// The two commands of the main screen that depend on DirectX. The main
// window's CMainFrame::OnRunDemos and CMainFrame::OnInstallDirectX call
// these with the main window as the owner while the window is marked busy.

// Run Demos: warns when no DirectX runtime is installed (an older one
// raises no warning), then in every case opens a folder view of "bin"
// under the current directory.
void RunDemos(QWidget* owner);

// Install DirectX: loads the DirectX setup library from the program
// directory, runs it on the program directory with DSETUP_DIRECTX and shows
// its result. A missing or unusable library is reported and nothing else
// happens; the program goes on either way.
void InstallDirectX(QWidget* owner);

// The setup root path for a program file's path: its directory, with a
// backslash only after a bare drive name ("D:\setup" gives "D:\",
// "D:\cd\setup" gives "D:\cd").
std::string DirectXSetupRootPath(std::string_view modulePath);

// The message for a result of the setup library: its text and caption (the
// icon is always the information icon). Results the library does not
// document, -10 among them, give an empty text under "Error".
struct DirectXSetupMessage {
    std::string_view text;
    std::string_view caption;
};
DirectXSetupMessage DirectXSetupResultMessage(int result);
