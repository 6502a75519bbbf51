/*
 * Exchanges the dialog's two check boxes with its members, and on opening disables the AppWizard
 * box when HasDevStudio finds nothing, then writes the members' values back into the boxes.
 */
#include "uninstall/CUninstall.h"

#include "uninstall/AppWizardRemoval.h"

CUninstall::CUninstall(QWidget* parent) : CDialog(IDD, parent) {}

CUninstall::~CUninstall() = default;

void CUninstall::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_APPWIZARD, m_bAppWizard);
    DDX_Check(pDX, IDC_SOURCE_AND_BINARIES, m_bSourceAndBinaries);
}

BOOL CUninstall::OnInitDialog() {
    CDialog::OnInitDialog();
    // Without Developer Studio there is no AppWizard file to offer.
    if (!HasDevStudio()) {
        if (QWidget* box = GetDlgItem(IDC_APPWIZARD))
            box->setEnabled(false);
        UpdateData(FALSE);
    }
    return TRUE;
}
