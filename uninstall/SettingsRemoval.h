#pragma once

#include <string>

// Deletes the settings' keys under HKEY_CURRENT_USER\Software: the section
// "Locations" of the application's key, then the application's key, then
// the company key, but that only when no other product keeps a key beneath
// it. Keys that are missing or cannot be opened are passed over in silence.
// Returns ERROR_SUCCESS when the settings are gone afterwards (their
// section key can be found no more), which decides whether the record of
// the installed files may go with them; otherwise why they stay: the
// rewrite's error, or the registry's when it cannot be read.
long DeleteSettingsKeys(const std::string& companyKey, const std::string& applicationKey);
