#pragma once

#include <string>

class CWinApp;

// Records an installation in the settings: "Locations" / "Install" is the
// installation directory and "Locations" / "Shortcuts" the Start Menu folder.
// Both land in one rewrite of the hive, so they are saved (and synced) once,
// together. False when either could not be written, with the registry's
// result as the last error.
bool WriteInstallSettings(CWinApp& app, const std::string& installDir,
                          const std::string& shortcutFolder);
