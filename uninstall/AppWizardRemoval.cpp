#include "uninstall/AppWizardRemoval.h"

#include "engine/AppWizard.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"

namespace {
// The value is read into a buffer of this size, its terminator included.
constexpr std::size_t kValueBuffer = 500;
} // namespace

bool HasDevStudio() {
    win::HKEY key;
    if (win::RegOpenKey(win::HKEY_CURRENT_USER, kDevStudioDirectoriesKey, key) !=
        win::ERROR_SUCCESS)
        return false;
    key.Close();
    return true;
}

AppWizardRemoval DeleteAppWizardFile() {
    AppWizardRemoval removal;
    win::HKEY key;
    if (win::RegOpenKey(win::HKEY_CURRENT_USER, kDevStudioDirectoriesKey, key) !=
        win::ERROR_SUCCESS)
        return removal;
    std::string value;
    const win::LONG read = win::RegQueryString(key, kDevStudioInstallDirsValue, value);
    key.Close();
    if (read != win::ERROR_SUCCESS || value.size() >= kValueBuffer) {
        removal.result = AppWizardRemoval::Result::NoLocation;
        return removal;
    }
    removal.file = AppWizardFileFor(value);
    removal.result = win::DeleteFile(removal.file) ? AppWizardRemoval::Result::Deleted
                                                   : AppWizardRemoval::Result::Failed;
    return removal;
}
