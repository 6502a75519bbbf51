/*
 * Deletes the AppWizard file for the current user and reports the outcome as a value. The registry
 * check comes first, so a user without the Developer Studio key gets the default NoDevStudio
 * result and no path is looked up.
 */
#include "uninstall/AppWizardRemoval.h"

#include "engine/AppWizardLocation.h"
#include "platform/files/FileSystem.h"
#include "platform/registry/Registry.h"

bool HasDevStudio() {
    win::HKEY key;
    if (win::RegOpenKey(win::HKEY_CURRENT_USER, kDevStudioDirectoriesKey, key) !=
        win::ERROR_SUCCESS)
        return false;
    // Only the key's existence matters, so the handle is closed unread.
    key.Close();
    return true;
}

AppWizardRemoval DeleteAppWizardFile() {
    AppWizardRemoval removal;
    if (!HasDevStudio())
        return removal;
    // Found by the rule the installation used.
    const std::optional<std::string> file = AppWizardFile();
    if (!file) {
        removal.result = AppWizardRemoval::Result::NoLocation;
        return removal;
    }
    removal.file = *file;
    removal.result = win::DeleteFile(removal.file) ? AppWizardRemoval::Result::Deleted
                                                   : AppWizardRemoval::Result::Failed;
    return removal;
}
