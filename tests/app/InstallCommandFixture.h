#pragma once

// The Install command's tests and the tests of what it records share this:
// a fresh machine with the real sample CD as drive D: and the program
// started from it, and the application object as start-up leaves it.
#include "platform/files/FileSystem.h"
#include "platform/ui/WinApp.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace install_test {

namespace fs = std::filesystem;

// The names of a folder's visible entries.
inline std::set<std::string> NamesIn(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& [name, contents] : Layout(root))
        names.insert(name);
    return names;
}

class InstallCommandFixture : public ::testing::Test {
protected:
    void SetUp() override {
        cd = fs::path(VELMORA_CD_DIR);
        machine.AddDriveTableLine("D: cdrom " + cd.string());
        platform::OverrideModuleFileName(cd / "setup");
        app.SetRegistryKey("Drevik");
    }

    // A DirectX the demos accept: the CD's own d3drm.dll in the system directory.
    void InstallCurrentDirectX() {
        fs::copy_file(cd / "DirectX" / "d3drm.dll", System() / "d3drm.dll");
    }
    fs::path C() const { return machine.DriveC(); }
    fs::path System() const { return C() / "Windows" / "System"; }
    fs::path Programs() const { return C() / "Windows" / "Start Menu" / "Programs"; }
    std::string Setting(const char* entry) { return app.GetProfileString("Locations", entry); }

    TempMachine machine;
    CWinApp app{"Velmora Install"};
    fs::path cd;
};

} // namespace install_test
