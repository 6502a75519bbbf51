/*
 * Registers the application object and keeps its settings as registry strings. The constructor
 * puts the object in g_app, where AfxGetApp finds it. Reading and writing a setting both go
 * through OpenSectionKey and need a non-empty key from SetRegistryKey first; until then reads give
 * the default and writes return FALSE.
 */
#include "platform/WinApp.h"

#include "platform/Registry.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

CWinApp::CWinApp(std::string_view appName) : m_strAppName(appName), m_strProfileName(appName) {
    g_app = this;
}

CWinApp::~CWinApp() {
    // Another object made later may have taken the place, and must keep it.
    if (g_app == this)
        g_app = nullptr;
}

void CWinApp::SetRegistryKey(std::string_view key) {
    m_strRegistryKey = key;
    m_strProfileName = m_strAppName;
}

namespace {

// Software\<company>\<application>\<section>, each created when missing.
bool OpenSectionKey(const std::string& company, const std::string& app, std::string_view section,
                    win::HKEY& result) {
    win::HKEY key = win::HKEY_CURRENT_USER;
    std::string_view parts[] = {"Software", company, app, section};
    for (std::string_view part : parts) {
        win::HKEY next;
        if (win::RegCreateKey(key, part, next) != win::ERROR_SUCCESS)
            return false;
        key = next;
    }
    result = key;
    return true;
}

} // namespace

std::string CWinApp::GetProfileString(std::string_view section, std::string_view entry,
                                      std::string_view defaultValue) {
    win::HKEY key;
    std::string value;
    // The order of the tests matters: key has no value until OpenSectionKey has succeeded.
    if (m_strRegistryKey.empty() || !OpenSectionKey(m_strRegistryKey, m_strProfileName, section, key) ||
        win::RegQueryString(key, entry, value) != win::ERROR_SUCCESS)
        return std::string(defaultValue);
    return value;
}

BOOL CWinApp::WriteProfileString(std::string_view section, std::string_view entry,
                                 std::string_view value) {
    win::HKEY key;
    if (m_strRegistryKey.empty() || !OpenSectionKey(m_strRegistryKey, m_strProfileName, section, key))
        return FALSE;
    return win::RegSetString(key, entry, value) == win::ERROR_SUCCESS;
}
