#include "app/InstallCommand.h"

#include "directx/DirectXCommands.h"
#include "directx/DirectXVersion.h"
#include "engine/AppWizard.h"
#include "engine/CCopying.h"
#include "engine/CUpdatingShortcuts.h"
#include "engine/InstallRecord.h"
#include "platform/CPropertySheet.h"
#include "platform/MessageBox.h"
#include "platform/WinApp.h"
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

InstallRecord RecordOf(const std::string& destination, const CCopying& copying,
                       const CUpdatingShortcuts& shortcuts) {
    InstallRecord record = copying.Record();
    const InstallRecord& links = shortcuts.Record();
    record.installDir = destination;
    record.shortcutsFolder = shortcuts.m_strFolder;
    record.createdShortcutsFolder = links.createdShortcutsFolder;
    record.shortcuts = links.shortcuts;
    return record;
}

} // namespace

void RunInstallCommand(QWidget* mainWindow) {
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
    CCopying copying(mainWindow);
    copying.m_strDestination = destination;
    if (copying.DoModal() != win::IDOK) {
        win::MessageBox(mainWindow, "Failed to install Velmora!", "Error",
                        win::MB_OK | win::MB_ICONERROR);
        return;
    }

    InstallAppWizard();

    CUpdatingShortcuts shortcuts(mainWindow);
    shortcuts.m_strFolder = programGroup.m_strProgramsDir + programGroup.m_strFolderName;
    shortcuts.m_strInstallDir = destination;
    shortcuts.DoModal();

    if (!currentDirectX && direct3D.m_bInstallDirectX)
        InstallDirectX(mainWindow);

    win::MessageBox(mainWindow, "Velmora is now installed.", "Message",
                    win::MB_OK | win::MB_ICONINFORMATION);

    // The settings come after the message: while it is shown they still
    // name the previous installation, if there was one.
    if (CWinApp* app = AfxGetApp()) {
        app->WriteProfileString("Locations", "Install", destination);
        app->WriteProfileString("Locations", "Shortcuts", shortcuts.m_strFolder);
    }
    // A record that cannot be written leaves Uninstall to refuse what it
    // cannot tell apart, never to remove too much.
    RecordOf(destination, copying, shortcuts).Save();
}
