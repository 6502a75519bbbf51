#pragma once

#include <string>

// Deletes the settings' keys under HKEY_CURRENT_USER\Software: the section
// "Locations" of the application's key, then the application's key, then
// the company key, but that only when no other product keeps a key beneath
// it. Keys that are missing or cannot be opened are passed over in silence.
// Returns whether the settings are gone afterwards (their section key can
// be found no more), which decides whether the record of the installed
// files may go with them.
bool DeleteSettingsKeys(const std::string& companyKey, const std::string& applicationKey);
