#include "wizard/CDirect3D.h"

#include "platform/ui/CPropertySheet.h"
#include "wizard/WizardSheet.h"

CDirect3D::CDirect3D() : CPropertyPage(139) {}

void CDirect3D::DoDataExchange(CDataExchange* pDX) {
    CPropertyPage::DoDataExchange(pDX);
    DDX_Check(pDX, 1004, m_bInstallDirectX);
    DDX_Text(pDX, 1000, m_strMessage);
}

BOOL CDirect3D::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    if (QWidget* box = GetDlgItem(1004))
        box->setEnabled(m_bEnableInstall != FALSE);
    return TRUE;
}

BOOL CDirect3D::OnSetActive() {
    if (g_pWizardSheet)
        g_pWizardSheet->SendMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(m_dwWizButtons));
    return CPropertyPage::OnSetActive();
}

// Finish does not ask the page to leave, so the check box is saved here.
BOOL CDirect3D::OnWizardFinish() {
    UpdateData(TRUE);
    return CPropertyPage::OnWizardFinish();
}
