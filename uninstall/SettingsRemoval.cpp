#include "uninstall/SettingsRemoval.h"

#include "platform/registry/Registry.h"

namespace {
constexpr const char* kSection = "Locations";
}

long DeleteSettingsKeys(const std::string& companyKey, const std::string& applicationKey) {
    // The keys go in one rewrite of the hive: no other program sees the
    // application's key without its section, or the company key emptied.
    // Whether the write landed is read back below.
    platform::RegistryBatch deletions;
    win::HKEY software, company;
    if (!companyKey.empty() &&
        win::RegOpenKey(win::HKEY_CURRENT_USER, "Software", software) == win::ERROR_SUCCESS &&
        win::RegOpenKey(software, companyKey, company) == win::ERROR_SUCCESS) {
        win::HKEY application;
        if (win::RegOpenKey(company, applicationKey, application) == win::ERROR_SUCCESS) {
            win::RegDeleteKey(application, kSection);
            application.Close();
        }
        win::RegDeleteKey(company, applicationKey);

        std::string name;
        if (win::RegEnumKey(company, 0, name) == win::ERROR_NO_MORE_ITEMS)
            win::RegDeleteKey(software, companyKey);
        company.Close();
        software.Close();
    }
    const long written = deletions.Commit();
    if (written != win::ERROR_SUCCESS)
        return written;

    win::HKEY section;
    const std::string sectionPath =
        "Software\\" + companyKey + "\\" + applicationKey + "\\" + kSection;
    const win::LONG result = win::RegOpenKey(win::HKEY_CURRENT_USER, sectionPath, section);
    section.Close();
    if (result == win::ERROR_FILE_NOT_FOUND)
        return win::ERROR_SUCCESS;
    // Still there though the rewrite went through: a key that could not be deleted.
    return result == win::ERROR_SUCCESS ? long{win::ERROR_ACCESS_DENIED} : result;
}
