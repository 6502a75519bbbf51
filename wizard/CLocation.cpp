/*
 * Shows the install directory with the bytes free on its drive and the bytes needed, and holds the
 * user on the page while the drive is too small. The creator supplies m_strDirectory before the
 * page appears; OnInitDialog measures both sizes, and OnChangeDirectory measures the free space
 * again when another directory is chosen. OnKillActive compares those stored counts and does not
 * measure anew.
 */
#include "wizard/CLocation.h"

#include "engine/FileSystemHelpers.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/MessageBox.h"
#include "wizard/CChooseDirectory.h"
#include "wizard/FormatWithCommas.h"
#include "wizard/WizardSheet.h"

namespace {

char DriveLetterOf(const std::string& directory) {
    return directory.empty() ? '\0' : directory[0];
}

} // namespace

CLocation::CLocation() : CPropertyPage(IDD) {
    OnClicked(IDC_CHANGE_DIRECTORY, [this] { OnChangeDirectory(); });
}

void CLocation::DoDataExchange(CDataExchange* pDX) {
    CPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SPACE_AVAILABLE, m_strSpaceAvailable);
    DDX_Text(pDX, IDC_SPACE_REQUIRED, m_strSpaceRequired);
    DDX_Text(pDX, IDC_DIRECTORY, m_strDirectory);
    DDX_Text(pDX, IDC_MESSAGE, m_strMessage);
}

BOOL CLocation::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    m_nSpaceAvailable = GetDriveFreeSpace(DriveLetterOf(m_strDirectory));
    m_strSpaceAvailable = FormatWithCommas(m_nSpaceAvailable);
    // The space required depends on the CD alone, so it is measured once.
    m_nSpaceRequired = GetInstallSize();
    m_strSpaceRequired = FormatWithCommas(m_nSpaceRequired);
    UpdateData(FALSE);
    return TRUE;
}

BOOL CLocation::OnSetActive() {
    if (g_pWizardSheet)
        g_pWizardSheet->SendMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(m_dwWizButtons));
    return CPropertyPage::OnSetActive();
}

BOOL CLocation::OnKillActive() {
    UpdateData(TRUE);
    // Equal counts pass: a drive with exactly the bytes needed is accepted.
    if (m_nSpaceAvailable < m_nSpaceRequired) {
        win::MessageBox(GetSafeHwnd(),
                        "The drive you chose to install to does not have enough space!", "ERROR",
                        win::MB_OK | win::MB_ICONERROR);
        // Sets the wizard buttons again, since the page stays active.
        OnSetActive();
        return FALSE;
    }
    // "D:\" leaves as "D:": the copy joins names with a backslash of its own.
    if (!m_strDirectory.empty() && m_strDirectory.back() == '\\') {
        m_strDirectory.pop_back();
        UpdateData(FALSE);
    }
    return CPropertyPage::OnKillActive();
}

void CLocation::OnChangeDirectory() {
    UpdateData(TRUE);
    CChooseDirectory dlg;
    dlg.m_strDirectory = m_strDirectory;
    if (dlg.DoModal() == win::IDOK) {
        m_strDirectory = dlg.m_strDirectory;
        // The new directory may be on another drive; without this, OnKillActive would still judge
        // the old drive's free space.
        m_nSpaceAvailable = GetDriveFreeSpace(DriveLetterOf(m_strDirectory));
        m_strSpaceAvailable = FormatWithCommas(m_nSpaceAvailable);
        UpdateData(FALSE);
    }
}
