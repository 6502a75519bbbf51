#pragma once

#include "platform/ui/CPropertyPage.h"

#include <cstdint>
#include <string>

// The destination page, the first page of the install wizard: the
// directory to install to, the bytes needed and the bytes free on its
// drive. It cannot be left with Next while the drive is too small.
class CLocation : public CPropertyPage {
public:
    enum {
        IDD = 106,
        IDC_MESSAGE = 1000,
        IDC_DIRECTORY = 1001,
        IDC_CHANGE_DIRECTORY = 1002,
        IDC_SPACE_REQUIRED = 1003,
        IDC_SPACE_AVAILABLE = 1004
    };

    CLocation();

    std::string m_strSpaceAvailable = "0";
    std::string m_strSpaceRequired = "0";
    std::string m_strDirectory;
    std::string m_strMessage;
    // Byte counts are 64-bit: a drive with more than 2 GB free must not read
    // as negative and be refused.
    std::int64_t m_nSpaceRequired = 0;
    DWORD m_dwWizButtons = 0; // PSWIZB_* bits, set by the creator
    std::int64_t m_nSpaceAvailable = 0;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnChangeDirectory();
};
