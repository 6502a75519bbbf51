#pragma once

#include "platform/ui/CPropertyPage.h"

#include <string>

// A wizard page offering to install DirectX 3, with a message above the
// check box. The creator can grey the check box out.
class CDirect3D : public CPropertyPage {
public:
    enum { IDD = 139, IDC_MESSAGE = 1000, IDC_INSTALL_DIRECTX = 1004 };

    CDirect3D();

    int m_bInstallDirectX = FALSE;
    std::string m_strMessage;
    DWORD m_dwWizButtons = 0; // PSWIZB_* bits, set by the creator
    int m_bEnableInstall = TRUE;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
