#pragma once

#include "platform/ui/CDialog.h"

#include <string>

// Asks for the directory to install to, typed or found with "&Browse...".
// It ends with IDOK only for a complete path: a drive, a colon and a
// backslash at its start.
class CChooseDirectory : public CDialog {
public:
    enum { IDD = 137, IDC_DIRECTORY = 1001, IDC_BROWSE = 1002 };

    explicit CChooseDirectory(QWidget* parent = nullptr);

    std::string m_strDirectory;

    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBrowse();
};
