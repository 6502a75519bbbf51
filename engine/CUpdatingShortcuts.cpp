#include "engine/CUpdatingShortcuts.h"

#include "engine/ErrorMessages.h"
#include "engine/FileSystemHelpers.h"
#include "engine/Shortcuts.h"
#include "platform/files/LongWork.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/WaitCursor.h"

CUpdatingShortcuts::CUpdatingShortcuts(QWidget* parent) : CDialog(IDD, parent) {}

CUpdatingShortcuts::~CUpdatingShortcuts() = default;

void CUpdatingShortcuts::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_PROGRESS, m_ctlProgress);
}

BOOL CUpdatingShortcuts::OnInitDialog() {
    CDialog::OnInitDialog();
    // The same files that will be offered a shortcut; the range is 16 bits wide.
    const std::int64_t programs = CountPrograms(m_strInstallDir + "\\bin");
    m_ctlProgress.SetRange(0, static_cast<short>(programs));
    m_ctlProgress.SetStep(1);
    SetTimer(0, 100);
    return TRUE;
}

void CUpdatingShortcuts::OnTimer(UINT_PTR) {
    KillTimer(0);
    CWaitCursor wait;
    platform::LongWork work(platform::PumpPaintAndTimers);
    platform::Directory folder;
    if (!OpenShortcutFolder(m_strFolder, Journal(), folder) ||
        !CreateShortcuts(
            m_strInstallDir + "\\bin", folder, [this] { m_ctlProgress.StepIt(); }, Journal())) {
        ShowLastError();
        EndDialog(win::IDCANCEL);
        return;
    }
    EndDialog(win::IDOK);
}
