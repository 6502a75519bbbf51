#include "uninstall/CDeleting.h"

#include "engine/ErrorMessages.h"
#include "engine/FileSystemHelpers.h"
#include "engine/InstallRecord.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/LongWork.h"
#include "platform/files/WindowsPath.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "uninstall/AppWizardRemoval.h"
#include "uninstall/KeptMessage.h"
#include "uninstall/NoInstallation.h"
#include "uninstall/SettingsRemoval.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <tuple>

namespace {

constexpr const char* kSection = "Locations";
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

    // Only what the installations recorded is removed: all of it, from
    // every installation the record names, the one the settings name among
    // them. Without a record the two directories are left to the user.
    StartReadingRecord();

    SetTimer(0, 100);
    return TRUE;
}

void CDeleting::StartReadingRecord() {
    if (m_reading.valid())
        return;
    // A program killed while it rewrote the record left its temporary file.
    platform::RemoveLeftoverTemporaries(InstallRecord::Location());
    m_reading = std::async(std::launch::async, &CDeleting::ReadRecord);
}

void CDeleting::OnTimer(UINT_PTR) {
    // Killed first: the message boxes of the stages run message loops of
    // their own, and the removal must not start a second time.
    KillTimer(0);
    platform::LongWork work(platform::PumpPaintAndTimers);
    TakeRecord();

    const int afterFiles = m_installTree.Steps();
    const int afterShortcuts = afterFiles + m_shortcutTree.Steps();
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
    AdvanceTo(m_progress.Steps());

    EndDialog(failed ? win::IDCANCEL : win::IDOK);
}

CDeleting::RecordRead CDeleting::ReadRecord() {
    RecordRead read;
    read.record = InstallRecord::Load();
    if (read.record)
        std::tie(read.installTree, read.shortcutTree) = TakeTrees(*read.record);
    return read;
}

void CDeleting::TakeRecord() {
    while (m_reading.wait_for(std::chrono::milliseconds(platform::kResponsiveIntervalMs)) !=
           std::future_status::ready)
        platform::KeepResponsive();
    RecordRead read = m_reading.get();
    m_record = std::move(read.record);
    m_installTree = std::move(read.installTree);
    m_shortcutTree = std::move(read.shortcutTree);
    // A record damaged within is set aside; stage 1 says where.
    if (!m_record && std::filesystem::exists(InstallRecord::Location()))
        InstallRecord::SetAside();

    std::int64_t steps = 1; // the registry
    steps += m_installTree.Steps();
    steps += m_shortcutTree.Steps();
    if (m_bDeleteAppWizard)
        steps += 1;
    m_progress.Start(m_ctlProgress, steps);
}

void CDeleting::ShowStatus(const char* status) {
    m_strStatus = status;
    UpdateData(FALSE);
}

void CDeleting::Error(const std::string& text) {
    win::MessageBox(GetSafeHwnd(), text, "Error", win::MB_OK | win::MB_ICONERROR);
}

RemovalOutcome CDeleting::DeleteDirectoryTree(const RecordedTree& tree) {
    RemovalOutcome outcome = RemoveRecordedTree(
        tree, [this] { Advance(); }, m_remaining);
    // A directory that cannot be removed has no text of its own; a file does.
    if (outcome.result == RemovalOutcome::Result::Failed && outcome.systemTextShown)
        ShowLastError();
    return outcome;
}

namespace {

bool IsDirectory(const std::string& path) {
    // Asked of its attributes, which a drive root has too.
    const DWORD attributes = win::GetFileAttributes(path);
    return attributes != win::INVALID_FILE_ATTRIBUTES &&
           (attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

bool CDeleting::DeleteInstallationDirectory() {
    ShowStatus("Deleting files...");
    auto failure = [](const std::string& directory) {
        return "Failed to delete installation directory!\n\n" + directory +
               "\n\nYou will have to delete it manually.";
    };
    TellOfDamagedRecords();
    // Each directory that failed is named once: the one the settings name
    // when it is gone already (it cannot be removed, as any directory that
    // stays), and the one the removal failed in, which may be another
    // installation of the record's.
    std::vector<std::string> failed;
    bool ok = true;
    if (!IsDirectory(m_strInstallDir)) {
        failed.push_back(m_strInstallDir);
    } else if (!m_record || !m_record->NamesInstallDir(m_strInstallDir)) {
        Error("There is no record of the files Velmora installed in this directory, so none "
              "were deleted:\n\n" +
              m_strInstallDir + "\n\nYou will have to delete it manually.");
        ok = false;
    }
    const RemovalOutcome outcome = DeleteDirectoryTree(m_installTree);
    if (outcome.result == RemovalOutcome::Result::Failed) {
        const std::string& where =
            IsSamePath(outcome.failedRoot, m_strInstallDir) ? m_strInstallDir : outcome.failedRoot;
        if (failed.empty() || !IsSamePath(failed.front(), where))
            failed.push_back(where);
    }
    for (const std::string& directory : failed)
        Error(failure(directory));
    if (!failed.empty())
        return false;
    ShowKept(outcome,
             "Velmora did not delete these files, because it did not install them or they "
             "were changed after the installation:",
             "These folders were kept because they still hold them:",
             "Everything else Velmora installed was removed.");
    return ok;
}

void CDeleting::TellOfDamagedRecords() {
    for (const auto& copy : InstallRecord::DamagedCopies()) {
        const std::string where = platform::ToWindowsPath(copy).value_or(copy.string());
        Error("The record of what Velmora installed was damaged, so Velmora could not trust it "
              "and did not delete anything it names. It was kept here:\n\n" +
              where + "\n\nYou will have to delete what it names manually.");
    }
}

bool CDeleting::DeleteStartMenuFolder() {
    ShowStatus("Deleting Start Menu Items...");
    bool ok = true;
    // A folder the user deleted by hand is reported but is no failure.
    if (!FileExists(m_strFolder)) {
        Error("Failed to find Start Menu folder!\n\n" + m_strFolder);
    } else if (!m_record || !m_record->FindFolder(m_strFolder)) {
        Error("There is no record of the shortcuts Velmora created in this folder, so none were "
              "deleted:\n\n" +
              m_strFolder + "\n\nYou will have to delete it manually.");
        ok = false;
    }
    const RemovalOutcome outcome = DeleteDirectoryTree(m_shortcutTree);
    if (outcome.result == RemovalOutcome::Result::Failed) {
        Error("Failed to delete Start Menu folder!\n\n" + m_strFolder +
              "\n\nYou will have to delete it manually.");
        return false;
    }
    ShowKept(outcome,
             "Velmora did not delete these shortcuts, because it did not create them or they "
             "were changed after the installation:",
             "This Start Menu folder was kept because it still holds them:",
             "The shortcuts Velmora created were removed.");
    return ok;
}

void CDeleting::ShowKept(const RemovalOutcome& outcome, const char* files, const char* folders,
                         const char* closing) {
    // Only when something of the installation's really stayed.
    if (outcome.result != RemovalOutcome::Result::KeptUserFiles)
        return;
    win::MessageBox(GetSafeHwnd(), KeptMessage(outcome, files, folders, closing), "Message",
                    win::MB_OK | win::MB_ICONINFORMATION);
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
    DeleteSettingsKeys(app->RegistryKey(), app->ProfileName());
    SaveRemainingRecord();
}

void CDeleting::SaveRemainingRecord() {
    // A record that could not be trusted was set aside for a person to read.
    if (!m_record && std::filesystem::exists(InstallRecord::Location()))
        return;
    if (m_remaining.files.empty() && m_remaining.directories.empty() &&
        m_remaining.shortcuts.empty()) {
        InstallRecord::Remove();
        return;
    }
    // The destinations and folders that still hold something of theirs.
    auto holds = [&](const std::string& root) {
        auto beneath = [&](const std::string& path) { return IsSameOrBeneath(path, root); };
        return std::any_of(m_remaining.directories.begin(), m_remaining.directories.end(),
                           beneath) ||
               std::any_of(m_remaining.files.begin(), m_remaining.files.end(),
                           [&](const InstallRecord::File& f) { return beneath(f.path); }) ||
               std::any_of(m_remaining.shortcuts.begin(), m_remaining.shortcuts.end(),
                           [&](const InstallRecord::File& f) { return beneath(f.path); });
    };
    for (const auto& dir : m_record->installDirs)
        if (holds(dir))
            m_remaining.AddInstallDir(dir);
    for (const auto& folder : m_record->shortcutFolders)
        if (holds(folder.path))
            m_remaining.AddFolder(folder.path, folder.made);
    if (!m_remaining.Save()) {
        win::FailWithErrno(errno);
        ShowLastError();
    }
}

void CDeleting::Advance() {
    m_progress.Advance();
    platform::KeepResponsive();
}

void CDeleting::AdvanceTo(std::int64_t done) {
    m_progress.AdvanceTo(done);
    platform::KeepResponsive();
}
