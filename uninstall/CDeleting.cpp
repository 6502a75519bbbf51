/*
 * Runs the uninstallation behind a progress dialog. PrepareWork reads the two recorded directories
 * and starts reading the installation record; DoWork then takes that record and removes files,
 * shortcuts, optionally the AppWizard, and finally the settings. Each stage hands back notices,
 * which are shown before the next stage starts.
 */
#include "uninstall/CDeleting.h"

#include "platform/base/LastError.h"
#include "platform/files/LongWork.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "uninstall/NoInstallation.h"

namespace {

constexpr const char* kSection = "Locations";
// Leaves the read's result as the last error.
std::string Profile(const char* entry) {
    CWinApp* app = AfxGetApp();
    // Gives PrepareWork an error to report when there is no application object to read from.
    if (!app)
        win::SetLastError(win::ERROR_FILE_NOT_FOUND);
    return app ? app->GetProfileString(kSection, entry) : std::string();
}

} // namespace

CDeleting::CDeleting(QWidget* parent) : WorkDialog(IDD, parent, Cursor::Unchanged) {}

CDeleting::~CDeleting() = default;

void CDeleting::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_PROGRESS, m_ctlProgress);
    DDX_Control(pDX, IDC_ANIMATE, m_ctlAnimate);
    DDX_Text(pDX, IDC_STATUS, m_strStatus);
}

bool CDeleting::PrepareWork() {
    m_ctlAnimate.Open(IDR_DELETE_AVI);

    m_strInstallDir = Profile("Install");
    // An empty install directory ends the work here, before anything is deleted. The last error
    // still belongs to that read, so no other call may come between.
    if (m_strInstallDir.empty()) {
        ShowNoInstallation(GetSafeHwnd(), win::GetLastError());
        return false;
    }
    // Unlike the install directory, an empty value here does not stop the work.
    m_strFolder = Profile("Shortcuts");

    // Only what the installations recorded is removed: all of it, from
    // every installation the record names, the one the settings name among
    // them. Without a record the two directories are left to the user.
    StartReadingRecord();
    return true;
}

bool CDeleting::DoWork() {
    m_uninstallation.TakeRecord(platform::KeepResponsive);

    // One step per entry of the two trees, one for each of the last two
    // stages.
    const int afterFiles = m_uninstallation.InstallationSteps();
    // These are cumulative bar positions. With 10 installation steps, 4 shortcut steps and the
    // AppWizard chosen, they are 10, 14 and 15, and the bar's range is 16.
    const int afterShortcuts = afterFiles + m_uninstallation.ShortcutSteps();
    const int afterAppWizard = afterShortcuts + (m_bDeleteAppWizard ? 1 : 0);
    FitBar(m_ctlProgress, afterAppWizard + 1);
    const auto step = [this] { Step(); };

    ShowStatus("Deleting files...");
    const auto files = m_uninstallation.RemoveInstallation(m_strInstallDir, step);
    Tell(files.notices);
    // Moves the bar to the stage's end, however many steps the callback reported.
    StepTo(afterFiles);

    ShowStatus("Deleting Start Menu Items...");
    const auto shortcuts = m_uninstallation.RemoveShortcuts(m_strFolder, step);
    Tell(shortcuts.notices);
    StepTo(afterShortcuts);

    if (m_bDeleteAppWizard) {
        ShowStatus("Deleting AppWizard...");
        Tell(m_uninstallation.RemoveAppWizard().notices);
        StepTo(afterAppWizard);
    }

    ShowStatus("Deleting Registry Entries...");
    bool settingsFailed = false;
    // Without an application object there are no key and profile names to pass, so the stage is
    // skipped and does not count as failed.
    if (CWinApp* app = AfxGetApp()) {
        const auto settings =
            m_uninstallation.RemoveSettings(app->RegistryKey(), app->ProfileName());
        Tell(settings.notices);
        settingsFailed = settings.failed;
    }
    StepTo(BarSteps());

    // A failed stage does not stop later ones; failures are combined only here. The AppWizard's
    // outcome is told through its notices alone.
    return !files.failed && !shortcuts.failed && !settingsFailed;
}

void CDeleting::ShowStatus(const char* status) {
    m_strStatus = status;
    UpdateData(FALSE);
}

void CDeleting::Tell(const Notices& notices) {
    for (const Notice& notice : notices) {
        switch (notice.kind) {
        case Notice::Kind::SystemText:
            // As ShowLastError shows it: no owner window.
            win::SetLastError(notice.error);
            win::MessageBox(nullptr, notice.text, "Error", win::MB_OK | win::MB_ICONINFORMATION);
            break;
        case Notice::Kind::Error:
            win::MessageBox(GetSafeHwnd(), notice.text, "Error", win::MB_OK | win::MB_ICONERROR);
            break;
        case Notice::Kind::Message:
            if (notice.details.empty())
                win::MessageBox(GetSafeHwnd(), notice.text, "Message",
                                win::MB_OK | win::MB_ICONINFORMATION);
            else
                platform::MessageBoxWithDetails(GetSafeHwnd(), notice.text, notice.details,
                                                "Message", win::MB_OK | win::MB_ICONINFORMATION);
            break;
        }
    }
}
