#include "uninstall/UninstallCommand.h"

#include "engine/ErrorMessages.h"
#include "engine/InstallationLock.h"
#include "platform/base/LastError.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "uninstall/CDeleting.h"
#include "uninstall/CUninstall.h"
#include "uninstall/NoInstallation.h"

void OnUninstallCommand(QWidget* owner) {
    CDeleting deleting;
    OnUninstallCommand(owner, deleting);
}

void OnUninstallCommand(QWidget* owner, CDeleting& deleting) {
    // Held to the end of the command: an Install running in another window
    // would record files this removal does not know of.
    InstallationLock lock;
    if (!lock.Held()) {
        ShowLockRefusal(owner, lock);
        return;
    }
    CWinApp* app = AfxGetApp();
    if (!app || app->GetProfileString("Locations", "Install").empty()) {
        ShowNoInstallation(owner, app ? win::GetLastError() : win::ERROR_FILE_NOT_FOUND);
        return;
    }

    // While the user reads the question, the record is read.
    deleting.StartReadingRecord();
    CUninstall confirm;
    if (confirm.DoModal() != win::IDOK)
        return;

    deleting.m_bDeleteAppWizard = confirm.m_bAppWizard;
    if (deleting.DoModal() == win::IDOK)
        win::MessageBox(owner, "Velmora is now Uninstalled!", "Message",
                        win::MB_OK | win::MB_ICONINFORMATION);
}
