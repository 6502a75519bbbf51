/*
 * Copies one file from the program directory to the looked-up target, then resets the attributes
 * of the copy.
 */
#include "engine/AppWizard.h"

#include "engine/ErrorMessages.h"
#include "engine/FileSystemHelpers.h"
#include "platform/files/FileSystem.h"

void InstallAppWizard() {
    std::optional<std::string> target = AppWizardFile();
    if (!target)
        return;
    const std::string source = GetProgramDirectory() + "\\Awx\\DDrawAppWiz.awx";
    if (!win::CopyFile(source, *target, FALSE)) {
        ShowLastError();
        return;
    }
    // CopyFile carries over the source's attributes, read-only included.
    win::SetFileAttributes(*target, win::FILE_ATTRIBUTE_ARCHIVE);
}
