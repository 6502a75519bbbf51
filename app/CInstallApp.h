#pragma once

#include "platform/ui/WinApp.h"

// The application object: "Velmora Install", with its settings under the
// registry key "Drevik". Starting it creates the main window, centred and
// shown; the program ends when that window is destroyed.
class CInstallApp : public CWinApp {
public:
    CInstallApp();
    BOOL InitInstance() override;
};
