#pragma once

class QWidget;

// The Install button's command: the wizard, the copy, the AppWizard file,
// the shortcuts, DirectX when the user asked for it, the success message,
// and only then the settings and the record of what was installed. Every
// window it shows is modal over `mainWindow`. CMainFrame::OnInstall calls it
// while the main screen shows its busy picture.
void RunInstallCommand(QWidget* mainWindow);

// The DirectX page's message, shown when the machine's DirectX is older than
// the demos need.
inline constexpr const char* kOlderDirectXMessage =
    "Setup could not find a current version of DirectX on your computer. The demos need "
    "DirectX to run; it can be installed now.";
