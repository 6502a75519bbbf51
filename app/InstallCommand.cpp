#include "app/InstallCommand.h"

#include "app/InstallSettings.h"
#include "directx/DirectXCommands.h"
#include "directx/DirectXVersion.h"
#include "engine/AppWizard.h"
#include "engine/CCopying.h"
#include "engine/CUpdatingShortcuts.h"
#include "engine/ErrorMessages.h"
#include "engine/FileSystemHelpers.h"
#include "engine/InstallJournal.h"
#include "engine/InstallationLock.h"
#include "platform/base/LastError.h"
#include "platform/registry/Registry.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "wizard/CDirect3D.h"
#include "wizard/CLocation.h"
#include "wizard/CProgramGroup.h"
#include "wizard/WizardSheet.h"

#include <string>

namespace {

// Keeps the global pointer to the running wizard for exactly as long as the
// wizard runs.
class WizardSheetScope {
public:
    explicit WizardSheetScope(CPropertySheet* sheet) { g_pWizardSheet = sheet; }
    ~WizardSheetScope() { g_pWizardSheet = nullptr; }
    WizardSheetScope(const WizardSheetScope&) = delete;
    WizardSheetScope& operator=(const WizardSheetScope&) = delete;
};

// Shows the system's text for a failed file operation.
void ShowFailure(platform::Result failure) {
    failure.SetLastError();
    ShowLastError();
}

} // namespace

void RunInstallCommand(QWidget* mainWindow) {
    // Held to the end of the command: another program's Install or
    // Uninstall would change the same settings and record meanwhile.
    InstallationLock lock;
    if (!lock.Held()) {
        ShowLockRefusal(mainWindow, lock);
        return;
    }

    std::string version;
    GetDirectXVersion(version);
    const bool currentDirectX = IsCurrentDirectX(version);

    CLocation location;
    location.m_strMessage = "This application will install the Velmora CD-ROM to your hard drive.";
    location.m_strDirectory = "C:\\Velmora";
    location.m_dwWizButtons = PSWIZB_NEXT;

    CProgramGroup programGroup;
    programGroup.m_strFolderName = "Velmora";
    programGroup.m_dwWizButtons =
        currentDirectX ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_BACK | PSWIZB_NEXT;

    // With an older DirectX the folder page leads on to a page that offers
    // to install it; with a current one the wizard ends on the folder page.
    CDirect3D direct3D;
    direct3D.m_strMessage = kOlderDirectXMessage;
    direct3D.m_dwWizButtons = PSWIZB_BACK | PSWIZB_FINISH;
    direct3D.m_bEnableInstall = TRUE;
    direct3D.m_bInstallDirectX = TRUE;

    CPropertySheet sheet({}, mainWindow);
    int wizardResult;
    {
        WizardSheetScope scope(&sheet);
        sheet.AddPage(&location);
        sheet.AddPage(&programGroup);
        if (!currentDirectX)
            sheet.AddPage(&direct3D);
        sheet.SetWizardMode();
        wizardResult = sheet.DoModal();
    }
    if (wizardResult != ID_WIZFINISH)
        return;

    const std::string destination = location.m_strDirectory;
    // Every file is recorded as it is written, merged with what earlier
    // installations recorded, so that Uninstall can remove it whatever
    // happens from here on. Without a record nothing is copied.
    InstallJournal journal;
    const platform::Result recording = journal.Open();
    if (!recording)
        ShowFailure(recording);
    CCopying copying(journal, mainWindow);
    copying.m_strDestination = destination;
    if (!recording || copying.DoModal() != win::IDOK) {
        win::MessageBox(mainWindow, "Failed to install Velmora!", "Error",
                        win::MB_OK | win::MB_ICONERROR);
        return;
    }

    InstallAppWizard();

    CUpdatingShortcuts shortcuts(journal, mainWindow);
    shortcuts.m_strFolder = programGroup.m_strProgramsDir + programGroup.m_strFolderName;
    shortcuts.m_strInstallDir = destination;
    const bool shortcutsDone = shortcuts.DoModal() == win::IDOK;

    // Nothing is reported installed that the record may not name: a record
    // that could not be written stops the installation here, and the next
    // Install and Uninstall remove what it made.
    if (const platform::Result synced = journal.Sync(); !synced) {
        if (shortcutsDone) // a failure the shortcuts dialog did not show
            ShowFailure(synced);
        win::MessageBox(mainWindow, "Failed to install Velmora!", "Error",
                        win::MB_OK | win::MB_ICONERROR);
        return;
    }

    if (!currentDirectX && direct3D.m_bInstallDirectX)
        InstallDirectX(mainWindow);

    win::MessageBox(mainWindow, "Velmora is now installed.", "Message",
                    win::MB_OK | win::MB_ICONINFORMATION);

    // The settings come after the message: while it is shown they still
    // name the previous installation, if there was one. A write that fails
    // is shown: without the settings Uninstall finds no installation.
    if (CWinApp* app = AfxGetApp()) {
        if (!WriteInstallSettings(*app, destination, shortcuts.m_strFolder)) {
            const DWORD error = win::GetLastError();
            if (platform::IsHiveUnreadable(static_cast<long>(error)))
                win::MessageBox(mainWindow, platform::HiveUnreadableText(), "Error",
                                win::MB_OK | win::MB_ICONERROR);
            else
                ShowLastError();
        }
    }
}
