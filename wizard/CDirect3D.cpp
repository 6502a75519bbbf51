/*
 * Shows a message and a DirectX check box on a wizard page. Values the creator sets beforehand
 * reach the controls through DoDataExchange, which also brings the check box back into its member
 * at Finish.
 */
#include "wizard/CDirect3D.h"

#include "platform/ui/CPropertySheet.h"
#include "wizard/WizardSheet.h"

CDirect3D::CDirect3D() : CPropertyPage(IDD) {}

void CDirect3D::DoDataExchange(CDataExchange* pDX) {
    CPropertyPage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_INSTALL_DIRECTX, m_bInstallDirectX);
    DDX_Text(pDX, IDC_MESSAGE, m_strMessage);
}

BOOL CDirect3D::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // Read once here, so m_bEnableInstall must be set before the page is initialised.
    if (QWidget* box = GetDlgItem(IDC_INSTALL_DIRECTX))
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
