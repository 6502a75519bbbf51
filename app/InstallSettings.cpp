/*
 * Writes both settings inside one registry batch and commits it; the result is true only when both
 * writes and the commit succeed.
 */
#include "app/InstallSettings.h"

#include "platform/base/LastError.h"
#include "platform/registry/Registry.h"
#include "platform/ui/WinApp.h"

bool WriteInstallSettings(CWinApp& app, const std::string& installDir,
                          const std::string& shortcutFolder) {
    platform::RegistryBatch settings;
    const bool written = app.WriteProfileString("Locations", "Install", installDir) &&
                         app.WriteProfileString("Locations", "Shortcuts", shortcutFolder);
    // A commit error replaces whatever last error a failed write left.
    if (const long error = settings.Commit()) {
        win::SetLastError(static_cast<DWORD>(error));
        return false;
    }
    return written;
}
