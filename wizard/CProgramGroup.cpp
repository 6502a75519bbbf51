#include "wizard/CProgramGroup.h"

#include "platform/files/FileSystem.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/Shell.h"
#include "wizard/WizardSheet.h"

std::string GetProgramsFolder() {
    return win::GetProgramsFolderPath();
}

std::string BrowseForProgramGroup(QWidget* owner) {
    const std::string root = GetProgramsFolder();
    if (root.empty())
        return {};
    return win::BrowseForFolder(owner, root, "Choose a Program Group");
}

CProgramGroup::CProgramGroup() : CPropertyPage(IDD) {
    OnClicked(IDC_EXISTING_GROUP, [this] { OnExistingGroup(); });
}

void CProgramGroup::DoDataExchange(CDataExchange* pDX) {
    CPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FOLDER_NAME, m_strFolderName);
}

BOOL CProgramGroup::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // Ends in a backslash, so the folder name joins it without a separator.
    m_strProgramsDir = GetProgramsFolder() + "\\";
    return TRUE;
}

BOOL CProgramGroup::OnSetActive() {
    if (g_pWizardSheet)
        g_pWizardSheet->SendMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(m_dwWizButtons));
    return CPropertyPage::OnSetActive();
}

BOOL CProgramGroup::OnKillActive() {
    return CPropertyPage::OnKillActive();
}

// Finish does not ask the page to leave, so the typed name is saved here.
BOOL CProgramGroup::OnWizardFinish() {
    UpdateData(TRUE);
    return CPropertyPage::OnWizardFinish();
}

void CProgramGroup::OnExistingGroup() {
    UpdateData(TRUE);
    const std::string path = BrowseForProgramGroup(GetSafeHwnd());
    if (path.empty())
        return;
    static const std::string kPrograms = "Programs\\";
    const std::size_t at = path.find(kPrograms);
    if (at != std::string::npos) {
        m_strProgramsDir = path.substr(0, at + kPrograms.size());
        m_strFolderName = path.substr(at + kPrograms.size());
    } else {
        // The Programs folder itself (or a folder without "Programs\" in its
        // path): split at the last backslash, so the two still join to the
        // chosen path.
        const std::size_t slash = path.rfind('\\');
        m_strProgramsDir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        m_strFolderName = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    UpdateData(FALSE);
}
