#include "engine/AppWizard.h"

#include "engine/FileSystemHelpers.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"

namespace {
// The value is read into a buffer of this size, its terminator included.
constexpr std::size_t kValueBuffer = 500;
} // namespace

std::string AppWizardFileFor(const std::string& installDirs) {
    auto slash = installDirs.rfind('\\');
    std::string base = slash == std::string::npos ? installDirs : installDirs.substr(0, slash);
    return base + "\\Template\\DDrawAppWiz.awx";
}

std::optional<std::string> AppWizardFile() {
    win::HKEY key;
    if (win::RegOpenKey(win::HKEY_CURRENT_USER, kDevStudioDirectoriesKey, key) !=
        win::ERROR_SUCCESS)
        return std::nullopt;
    std::string value;
    win::LONG result = win::RegQueryString(key, kDevStudioInstallDirsValue, value);
    key.Close();
    if (result != win::ERROR_SUCCESS || value.size() >= kValueBuffer)
        return std::nullopt;
    return AppWizardFileFor(value);
}

void InstallAppWizard() {
    std::optional<std::string> target = AppWizardFile();
    if (!target)
        return;
    const std::string source = GetProgramDirectory() + "\\Awx\\DDrawAppWiz.awx";
    if (!win::CopyFile(source, *target, FALSE)) {
        ShowLastError();
        return;
    }
    win::SetFileAttributes(*target, win::FILE_ATTRIBUTE_ARCHIVE);
}
