// The removal's failure messages, after an installation made as a person
// makes it: the Install command with its defaults, then Uninstall.
#include "app/InstallCommand.h"
#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/WinApp.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempMachine.h"
#include "uninstall/UninstallCommand.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolder = "C:\\Windows\\Start Menu\\Programs\\Velmora";

class DeletingStages : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path cd(VELMORA_CD_DIR);
        machine.AddDriveTableLine("D: cdrom " + cd.string());
        platform::OverrideModuleFileName(cd / "setup");
        app.SetRegistryKey("Drevik");
        // A current DirectX, so the wizard has its two pages only.
        fs::copy_file(cd / "DirectX" / "d3drm.dll",
                      machine.DriveC() / "Windows" / "System" / "d3drm.dll");
        ModalDriver driver;
        driver.Expect("Destination Directory").Press(ID_WIZNEXT);
        driver.Expect("Start Menu Folder").Press(ID_WIZFINISH);
        driver.Expect("Message").Press("OK");
        RunInstallCommand(nullptr);
        ASSERT_TRUE(driver.Done()) << driver.Pending();
        ASSERT_TRUE(fs::exists(machine.DriveC() / "Velmora" / "src" / "Bounce" / "res"));
    }

    // Runs Uninstall, answering "Yes" and then each box in turn; the boxes'
    // texts in the order they came.
    std::vector<std::string> Uninstall(std::size_t boxes) {
        std::vector<SeenWindow> seen(boxes);
        ModalDriver driver;
        driver.Expect("Uninstall?").Press("Yes");
        for (SeenWindow& box : seen)
            driver.Expect("Error").Read(&box).Press("OK");
        OnUninstallCommand(nullptr);
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        std::vector<std::string> texts;
        for (const SeenWindow& box : seen)
            texts.push_back(box.text);
        return texts;
    }

    TempMachine machine;
    CWinApp app{"Velmora Install"};
};

TEST_F(DeletingStages, AShortcutThatCannotBeDeletedFailsTheStartMenuStage) {
    ASSERT_TRUE(win::SetFileAttributes(std::string(kFolder) + "\\terrain.lnk",
                                       win::FILE_ATTRIBUTE_READONLY));
    std::string denied = win::FormatMessage(win::ERROR_ACCESS_DENIED);
    denied.erase(denied.find_last_not_of("\r\n") + 1);
    // The system's text for the file, then the stage's own; no success.
    EXPECT_EQ(Uninstall(2), (std::vector<std::string>{
                                denied, std::string("Failed to delete Start Menu folder!\n\n") +
                                            kFolder + "\n\nYou will have to delete it manually."}));
    EXPECT_FALSE(fs::exists(machine.DriveC() / "Velmora"));
    EXPECT_TRUE(fs::exists(machine.DriveC() / "Windows" / "Start Menu" / "Programs" / "Velmora" /
                           "terrain.lnk"));
}

TEST_F(DeletingStages, ADirectoryThatCannotBeRemovedGetsTheStageMessageAlone) {
    // A read-only directory empties but stays; removing a directory has no
    // system text to show, only the stage's message.
    ASSERT_TRUE(
        win::SetFileAttributes("C:\\Velmora\\src\\Bounce\\res", win::FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Uninstall(1), std::vector<std::string>{"Failed to delete installation directory!\n\n"
                                                     "C:\\Velmora\n\nYou will have to delete it "
                                                     "manually."});
    const fs::path res = machine.DriveC() / "Velmora" / "src" / "Bounce" / "res";
    EXPECT_TRUE(fs::is_directory(res));
    EXPECT_TRUE(fs::is_empty(res));
    EXPECT_FALSE(fs::exists(machine.DriveC() / "Velmora" / "bin" / "Terrain" / "terrain.exe"));
    EXPECT_FALSE(fs::exists(machine.DriveC() / "Windows" / "Start Menu" / "Programs" / "Velmora"));
}

} // namespace
