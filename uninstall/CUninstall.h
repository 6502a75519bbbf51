#pragma once

#include "platform/ui/CDialog.h"

// The "Uninstall?" confirmation. DoModal returns IDOK for "&Yes" and
// IDCANCEL for "&No", Esc or the close box; after IDOK m_bAppWizard says
// whether the AppWizard file goes too. The installed files always go, so
// their box is only shown, checked and greyed.
class CUninstall : public CDialog {
public:
    enum { IDD = 132, IDC_SOURCE_AND_BINARIES = 1007, IDC_APPWIZARD = 1008 };

    explicit CUninstall(QWidget* parent = nullptr);
    ~CUninstall() override;

    int m_bAppWizard = FALSE;
    int m_bSourceAndBinaries = TRUE;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
