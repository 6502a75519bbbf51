#pragma once

#include "platform/ui/CPropertyPage.h"

#include <string>

class QWidget;

// The Start Menu folder page, the last page of the install wizard: the name
// of the folder, under the Start Menu's Programs folder, that receives the
// demos' shortcuts.
class CProgramGroup : public CPropertyPage {
public:
    enum { IDD = 138, IDC_MESSAGE = 1000, IDC_EXISTING_GROUP = 1002, IDC_FOLDER_NAME = 1003 };

    CProgramGroup();

    std::string m_strFolderName;  // as typed: not trimmed, possibly empty
    DWORD m_dwWizButtons = 0;     // PSWIZB_* bits, set by the creator
    std::string m_strProgramsDir; // ends in a backslash once the page was shown

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnWizardFinish() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnExistingGroup();
};

// The path of the Start Menu's Programs folder, or empty when there is none.
std::string GetProgramsFolder();

// Lets the user pick a folder beneath the Programs folder, in a browser
// titled "Choose a Program Group". The chosen path, or empty on Cancel.
std::string BrowseForProgramGroup(QWidget* owner);
