/*
 * Sizes the bar by the programs counted under "bin", then opens the shortcut folder and creates
 * the links in it, moving the bar through a callback and recording into the caller's journal.
 */
#include "engine/CUpdatingShortcuts.h"

#include "engine/ErrorMessages.h"
#include "engine/FileSystemHelpers.h"
#include "engine/Shortcuts.h"

CUpdatingShortcuts::CUpdatingShortcuts(InstallJournal& journal, QWidget* parent)
    : WorkDialog(IDD, parent, Cursor::Hourglass), m_journal(journal) {}

CUpdatingShortcuts::~CUpdatingShortcuts() = default;

void CUpdatingShortcuts::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_PROGRESS, m_ctlProgress);
}

bool CUpdatingShortcuts::PrepareWork() {
    // The same files that will be offered a shortcut.
    FitBar(m_ctlProgress, CountPrograms(m_strInstallDir + "\\bin"));
    return true;
}

bool CUpdatingShortcuts::DoWork() {
    platform::Directory folder;
    platform::Result done = OpenShortcutFolder(m_strFolder, m_journal, folder);
    // Skipped when the folder failed, so done keeps that first error.
    if (done)
        done = CreateShortcuts(
            m_strInstallDir + "\\bin", folder, [this] { Step(); }, m_journal);
    if (!done) {
        // ShowLastError takes no argument, so the failure is stored first.
        done.SetLastError();
        ShowLastError();
        return false;
    }
    return true;
}
