#include "wizard/CChooseDirectory.h"

#include "platform/ui/MessageBox.h"
#include "wizard/CFindDirectory.h"

CChooseDirectory::CChooseDirectory(QWidget* parent) : CDialog(IDD, parent) {
    OnClicked(IDC_BROWSE, [this] { OnBrowse(); });
}

void CChooseDirectory::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_DIRECTORY, m_strDirectory);
}

void CChooseDirectory::OnBrowse() {
    UpdateData(TRUE); // keep what was typed
    CFindDirectory dlg;
    if (dlg.DoModal() == win::IDOK) {
        m_strDirectory = dlg.m_strDirectory;
        UpdateData(FALSE);
    }
}

void CChooseDirectory::OnOK() {
    UpdateData(TRUE);
    // Only the colon and the backslash are looked at: the drive letter and
    // the rest of the path are for the copy to accept or refuse.
    if (m_strDirectory.size() >= 3 && m_strDirectory[1] == ':' && m_strDirectory[2] == '\\') {
        CDialog::OnOK();
        return;
    }
    win::MessageBox(GetSafeHwnd(), "You must specify a complete path!\n\nDrive:\\path", "Error",
                    win::MB_OK | win::MB_ICONERROR);
}
