#include "engine/AppWizardLocation.h"

#include "platform/registry/Registry.h"

namespace {
// The value is read into a buffer of this size, a text's terminator included.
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
    // The value is taken as text whatever its type, as far as its first
    // zero byte and never beyond its own bytes.
    std::string bytes;
    win::LONG result = win::RegQueryValue(key, kDevStudioInstallDirsValue, bytes);
    key.Close();
    if (result != win::ERROR_SUCCESS || bytes.size() > kValueBuffer)
        return std::nullopt;
    return AppWizardFileFor(bytes.substr(0, bytes.find('\0')));
}
