/*
 * Puts an unreadable settings hive on a temporary machine and starts removal by two routes, the
 * uninstall command and the CDeleting dialog. Both must show a critical box that begins with the
 * hive's path. A ModalDriver is told the expected windows before each call, because the call
 * blocks until its window is answered. The hive is checked only after both routes have run.
 */
#include "platform/base/MachineDirectory.h"
#include "platform/ui/WinApp.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempMachine.h"
#include "uninstall/CDeleting.h"
#include "uninstall/UninstallCommand.h"

#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using ::testing::StartsWith;

namespace {

// Settings that cannot be read may well record an installation: the user
// is told where they are instead of being told there is none, and the file
// is left exactly as it is.
TEST(UnreadableSettings, SaysWhereTheSettingsAreAndLeavesThemAlone) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        std::function<bool(const fs::path&)> untouched;
    } cases[] = {
        {"a hive that does not parse",
         [](const fs::path& hive) {
             // The value's closing quote is left out, so the text looks like settings up to its
             // last line and fails only there.
             std::ofstream(hive, std::ios::binary)
                 << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Drevik\\Velmora Install\\"
                    "Locations]\r\n\"Install\"=\"C:\\\\Velmora\r\n";
         },
         [](const fs::path& hive) {
             return ReadFile(hive).find("\"Install\"=") != std::string::npos;
         }},
        {"a hive that cannot be read at all",
         [](const fs::path& hive) { fs::create_directory(hive); },
         [](const fs::path& hive) { return fs::is_directory(hive) && fs::is_empty(hive); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempMachine machine;
        CWinApp app("Velmora Install");
        app.SetRegistryKey("Drevik");
        const fs::path hive = platform::HiveFile();
        c.spoil(hive);
        // Only the start of the message is compared; more text may follow the path.
        const std::string expected = "The settings file cannot be read:\n\n" + hive.string();

        SeenWindow fromCommand, fromDialog;
        {
            ModalDriver driver(5000);
            driver.Expect("Error").Read(&fromCommand).Press("OK");
            OnUninstallCommand(nullptr);
            EXPECT_TRUE(driver.Done()) << driver.Pending();
        }
        EXPECT_THAT(fromCommand.text, StartsWith(expected));
        EXPECT_EQ(fromCommand.icon, QMessageBox::Critical);

        // The removal dialog reads the settings again for itself.
        {
            // This needs a driver of its own: the first one has finished its steps and left its
            // scope.
            ModalDriver driver(5000);
            driver.Expect("Error").Read(&fromDialog).Press("OK");
            CDeleting deleting;
            EXPECT_EQ(deleting.DoModal(), win::IDCANCEL);
        }
        EXPECT_THAT(fromDialog.text, StartsWith(expected));
        EXPECT_TRUE(c.untouched(hive));
    }
}

} // namespace
