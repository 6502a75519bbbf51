#include "engine/CUpdatingShortcuts.h"

#include "engine/ErrorMessages.h"
#include "engine/FileSystemHelpers.h"
#include "engine/Shortcuts.h"
#include "platform/files/LongWork.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/WaitCursor.h"

CUpdatingShortcuts::CUpdatingShortcuts(InstallJournal& journal, QWidget* parent)
    : CDialog(IDD, parent), m_journal(journal) {}

CUpdatingShortcuts::~CUpdatingShortcuts() = default;

void CUpdatingShortcuts::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_PROGRESS, m_ctlProgress);
}

BOOL CUpdatingShortcuts::OnInitDialog() {
    CDialog::OnInitDialog();
    // The same files that will be offered a shortcut.
    m_progress.Start(m_ctlProgress, CountPrograms(m_strInstallDir + "\\bin"));
    SetTimer(0, 100);
    return TRUE;
}

void CUpdatingShortcuts::OnTimer(UINT_PTR) {
    KillTimer(0);
    CWaitCursor wait;
    platform::LongWork work(platform::PumpPaintAndTimers);
    platform::Directory folder;
    platform::Result done = OpenShortcutFolder(m_strFolder, m_journal, folder);
    if (done)
        done = CreateShortcuts(
            m_strInstallDir + "\\bin", folder, [this] { m_progress.Advance(); }, m_journal);
    if (!done) {
        done.SetLastError();
        ShowLastError();
        EndDialog(win::IDCANCEL);
        return;
    }
    EndDialog(win::IDOK);
}
