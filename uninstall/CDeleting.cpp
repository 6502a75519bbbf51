#include "uninstall/CDeleting.h"

#include "engine/FileSystemHelpers.h"
#include "engine/InstallRecord.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/LongWork.h"
#include "platform/MessageBox.h"
#include "platform/WinApp.h"
#include "uninstall/AppWizardRemoval.h"
#include "uninstall/NoInstallation.h"
#include "uninstall/SettingsRemoval.h"

#include <algorithm>

namespace {

constexpr const char* kSection = "Locations";
// The bar's range is carried in 16-bit words.
constexpr int kMaxRange = 0xFFFF;

// Leaves the read's result as the last error.
std::string Profile(const char* entry) {
    CWinApp* app = AfxGetApp();
    if (!app)
        win::SetLastError(win::ERROR_FILE_NOT_FOUND);
    return app ? app->GetProfileString(kSection, entry) : std::string();
}

} // namespace

CDeleting::CDeleting(QWidget* parent) : CDialog(IDD, parent) {}

CDeleting::~CDeleting() = default;

void CDeleting::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_PROGRESS, m_ctlProgress);
    DDX_Control(pDX, IDC_ANIMATE, m_ctlAnimate);
    DDX_Text(pDX, IDC_STATUS, m_strStatus);
}

BOOL CDeleting::OnInitDialog() {
    CDialog::OnInitDialog();
    m_ctlAnimate.Open(IDR_DELETE_AVI);

    m_strInstallDir = Profile("Install");
    if (m_strInstallDir.empty()) {
        ShowNoInstallation(GetSafeHwnd(), win::GetLastError());
        EndDialog(win::IDCANCEL);
        return FALSE;
    }
    m_strFolder = Profile("Shortcuts");

    // Only what the record of this installation names is removed; without
    // it the two directories are left to the user.
    const std::optional<InstallRecord> record = InstallRecord::Load();
    m_installTree = InstalledTree(record, m_strInstallDir);
    m_shortcutTree = ShortcutTree(record, m_strFolder);

    std::int64_t steps = 1; // the registry
    if (m_installTree)
        steps += m_installTree->Steps();
    if (m_shortcutTree)
        steps += m_shortcutTree->Steps();
    if (m_bDeleteAppWizard)
        steps += 1;
    m_nSteps = static_cast<int>(std::min<std::int64_t>(steps, 0x7FFFFFFF));
    m_nRange = std::min(m_nSteps, kMaxRange);
    m_nDone = m_nShown = 0;
    m_ctlProgress.SetRange(0, static_cast<short>(m_nRange));
    m_ctlProgress.SetStep(1);

    SetTimer(0, 100);
    return TRUE;
}

void CDeleting::OnTimer(UINT_PTR) {
    // Killed first: the message boxes of the stages run message loops of
    // their own, and the removal must not start a second time.
    KillTimer(0);
    platform::LongWork work;

    const int afterFiles = m_installTree ? m_installTree->Steps() : 0;
    const int afterShortcuts = afterFiles + (m_shortcutTree ? m_shortcutTree->Steps() : 0);
    const int afterAppWizard = afterShortcuts + (m_bDeleteAppWizard ? 1 : 0);

    bool failed = false;
    if (!DeleteInstallationDirectory())
        failed = true;
    AdvanceTo(afterFiles);
    if (!DeleteStartMenuFolder())
        failed = true;
    AdvanceTo(afterShortcuts);
    if (m_bDeleteAppWizard) {
        DeleteAppWizard();
        AdvanceTo(afterAppWizard);
    }
    DeleteRegistryEntries();
    AdvanceTo(m_nSteps);

    EndDialog(failed ? win::IDCANCEL : win::IDOK);
}

void CDeleting::ShowStatus(const char* status) {
    m_strStatus = status;
    UpdateData(FALSE);
}

void CDeleting::Error(const std::string& text) {
    win::MessageBox(GetSafeHwnd(), text, "Error", win::MB_OK | win::MB_ICONERROR);
}

RemovalOutcome CDeleting::DeleteDirectoryTree(const RecordedTree& tree) {
    RemovalOutcome outcome = RemoveRecordedTree(tree, [this] { Advance(); });
    // A directory that cannot be removed has no text of its own; a file does.
    if (outcome.result == RemovalOutcome::Result::Failed && outcome.systemTextShown)
        ShowLastError();
    return outcome;
}

bool CDeleting::DeleteInstallationDirectory() {
    ShowStatus("Deleting files...");
    const std::string failure = "Failed to delete installation directory!\n\n" + m_strInstallDir +
                                "\n\nYou will have to delete it manually.";
    // A directory that is gone already cannot be removed: the user is told
    // so, as for any directory that stays. (Asked of its attributes, which
    // a drive root has too.)
    const DWORD attributes = win::GetFileAttributes(m_strInstallDir);
    if (attributes == win::INVALID_FILE_ATTRIBUTES ||
        !(attributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
        Error(failure);
        return false;
    }
    if (!m_installTree) {
        Error("There is no record of the files Velmora installed in this directory, so none "
              "were deleted:\n\n" +
              m_strInstallDir + "\n\nYou will have to delete it manually.");
        return false;
    }
    const RemovalOutcome outcome = DeleteDirectoryTree(*m_installTree);
    if (outcome.result == RemovalOutcome::Result::Failed) {
        Error(failure);
        return false;
    }
    if (outcome.result == RemovalOutcome::Result::KeptUserFiles)
        win::MessageBox(GetSafeHwnd(),
                        "Files that Velmora did not install, or that were changed after the "
                        "installation, were kept in:\n\n" +
                            outcome.keptIn +
                            "\n\nEverything else Velmora installed there was removed.",
                        "Message", win::MB_OK | win::MB_ICONINFORMATION);
    return true;
}

bool CDeleting::DeleteStartMenuFolder() {
    ShowStatus("Deleting Start Menu Items...");
    // A folder the user deleted by hand is reported but is no failure.
    if (!FileExists(m_strFolder)) {
        Error("Failed to find Start Menu folder!\n\n" + m_strFolder);
        return true;
    }
    if (!m_shortcutTree) {
        Error("There is no record of the shortcuts Velmora created in this folder, so none were "
              "deleted:\n\n" +
              m_strFolder + "\n\nYou will have to delete it manually.");
        return false;
    }
    const RemovalOutcome outcome = DeleteDirectoryTree(*m_shortcutTree);
    if (outcome.result == RemovalOutcome::Result::Failed) {
        Error("Failed to delete Start Menu folder!\n\n" + m_strFolder +
              "\n\nYou will have to delete it manually.");
        return false;
    }
    if (outcome.result == RemovalOutcome::Result::KeptUserFiles)
        win::MessageBox(GetSafeHwnd(),
                        "Shortcuts that Velmora did not create were kept in:\n\n" + outcome.keptIn +
                            "\n\nThe shortcuts Velmora created were removed.",
                        "Message", win::MB_OK | win::MB_ICONINFORMATION);
    return true;
}

void CDeleting::DeleteAppWizard() {
    ShowStatus("Deleting AppWizard...");
    const AppWizardRemoval removal = DeleteAppWizardFile();
    // Reported, but the AppWizard never decides whether the uninstallation succeeded.
    if (removal.result == AppWizardRemoval::Result::NoLocation ||
        removal.result == AppWizardRemoval::Result::Failed)
        Error("Failed to delete AppWizard!\n\n" + removal.file +
              "\n\nYou will have to delete it manually.");
}

void CDeleting::DeleteRegistryEntries() {
    ShowStatus("Deleting Registry Entries...");
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    // The record goes with the settings it belongs to, and only then: a
    // record without settings is never used, settings without a record
    // would leave the next Uninstall unable to remove anything.
    if (DeleteSettingsKeys(app->RegistryKey(), app->ProfileName()))
        InstallRecord::Remove();
}

void CDeleting::Advance() {
    AdvanceTo(m_nDone + 1);
}

void CDeleting::AdvanceTo(int done) {
    m_nDone = std::clamp(done, m_nDone, m_nSteps);
    const int position = static_cast<int>(static_cast<std::int64_t>(m_nDone) * m_nRange / m_nSteps);
    while (m_nShown < position) {
        m_ctlProgress.StepIt();
        ++m_nShown;
    }
    platform::KeepResponsive();
}
