#pragma once

#include "platform/base/WinTypes.h"
#include "platform/ui/WindowTypes.h"

#include <string>
#include <string_view>

// The application object: one per process, reached through AfxGetApp(). It
// keeps the program's name and, once SetRegistryKey has run, stores its
// settings ("profile") in the registry under
// HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section>.
class CFrameWnd;

class CWinApp {
public:
    explicit CWinApp(std::string_view appName);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    // The message loop: runs while the main window lives and returns the
    // program's exit code, 0 once the main window was destroyed.
    virtual int Run();

    // The program's icon resource `id`, or none when it has no such icon.
    win::HICON LoadIcon(UINT id) const;
    // One of the system's cursors (IDC_ARROW, IDC_WAIT).
    win::HCURSOR LoadStandardCursor(int idc) const { return idc; }

    void SetRegistryKey(std::string_view key);

    // Opens (creating when missing) every key down to the section's, so a
    // read leaves the key path behind; a missing value reads as `defaultValue`.
    // Both leave the registry's result as the last error, so a caller can
    // tell a missing value (ERROR_FILE_NOT_FOUND) from settings that cannot
    // be read at all (platform::IsHiveUnreadable).
    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 std::string_view defaultValue = {});
    BOOL WriteProfileString(std::string_view section, std::string_view entry,
                            std::string_view value);

    const std::string& ProfileName() const { return m_strProfileName; }
    const std::string& RegistryKey() const { return m_strRegistryKey; }

    // The main window; cleared when it is destroyed.
    CFrameWnd* m_pMainWnd = nullptr;

private:
    std::string m_strAppName;
    std::string m_strProfileName;
    std::string m_strRegistryKey;
};

// The one application object, or none before it was made.
CWinApp* AfxGetApp();

// The program's start: makes the Qt application, runs InitInstance of the one
// application object and then its message loop. The result is the process's
// exit code: Run's, or 1 when InitInstance refused to start.
int AfxWinMain(int argc, char** argv);
