#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <string_view>

// The application object: one per process, reached through AfxGetApp(). It
// keeps the program's name and, once SetRegistryKey has run, stores its
// settings ("profile") in the registry under
// HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section>.
class CWinApp {
public:
    explicit CWinApp(std::string_view appName);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }

    void SetRegistryKey(std::string_view key);

    // Opens (creating when missing) every key down to the section's, so a
    // read leaves the key path behind; a missing value reads as `defaultValue`.
    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 std::string_view defaultValue = {});
    BOOL WriteProfileString(std::string_view section, std::string_view entry, std::string_view value);

    const std::string& AppName() const { return m_strAppName; }
    const std::string& ProfileName() const { return m_strProfileName; }
    const std::string& RegistryKey() const { return m_strRegistryKey; }

private:
    std::string m_strAppName;
    std::string m_strProfileName;
    std::string m_strRegistryKey;
};

// The one application object, or none before it was made.
CWinApp* AfxGetApp();
