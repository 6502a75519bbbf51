#pragma once

#include "engine/InstallRecord.h"
#include "platform/CDialog.h"
#include "platform/ProgressCtrl.h"

#include <string>

// The "Updating Shortcuts..." dialog: creates the Start Menu folder and one
// shortcut in it for every program of the installed "bin" tree, inside its
// one timer message. IDOK once every program was offered a shortcut;
// IDCANCEL when the folder could not be created (the user saw why).
class CUpdatingShortcuts : public CDialog {
public:
    enum { IDD = 143, IDC_PROGRESS = 1007 };

    explicit CUpdatingShortcuts(QWidget* parent = nullptr);
    ~CUpdatingShortcuts() override;

    CProgressCtrl m_ctlProgress;
    std::string m_strFolder;     // the Start Menu folder's full path
    std::string m_strInstallDir; // the installation directory

    // The folder (and whether it was created here) and the links written.
    const InstallRecord& Record() const { return m_record; }

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR id) override;

private:
    InstallRecord m_record;
};
