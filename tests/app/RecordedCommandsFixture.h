#pragma once

// The tests of what Install records and Uninstall then removes share this:
// Install and Uninstall run through the real commands, every dialog and
// message box answered as a person would, and the texts of the boxes kept.
#include "app/InstallCommand.h"
#include "engine/InstallRecord.h"
#include "platform/ui/CPropertySheet.h"
#include "tests/app/InstallCommandFixture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Recorders.h"
#include "uninstall/UninstallCommand.h"

#include <string>
#include <vector>

namespace install_test {

class RecordedCommandsFixture : public InstallCommandFixture {
protected:
    void SetUp() override {
        InstallCommandFixture::SetUp();
        InstallCurrentDirectX();
    }

    // Install through the wizard into `where`, with the Start Menu folder
    // name `folder` (nothing: the default).
    std::vector<std::string> Install(const std::string& where = "C:\\Velmora",
                                     const std::string& folder = {}) {
        MessageBoxAnswerer boxes;
        ModalDriver driver;
        driver.Expect("Destination Directory").Press("Change Directory...");
        driver.Expect("Choose Directory").Type(1001, where).Press(win::IDOK);
        driver.Expect("Destination Directory").Press(ID_WIZNEXT);
        auto& page = driver.Expect("Start Menu Folder");
        if (!folder.empty())
            page.Type(1003, folder);
        page.Press(ID_WIZFINISH);
        RunInstallCommand(nullptr);
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        return Texts(boxes);
    }

    // Without an installation in the settings, no confirmation is asked.
    std::vector<std::string> Uninstall(bool confirmation = true) {
        MessageBoxAnswerer boxes;
        ModalDriver driver;
        if (confirmation)
            driver.Expect("Uninstall?").Press("Yes");
        OnUninstallCommand(nullptr);
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        return Texts(boxes);
    }

    static std::vector<std::string> Texts(const MessageBoxAnswerer& boxes) {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes())
            texts.push_back(box.text.toStdString());
        return texts;
    }

    // Nothing of any installation is left: no installed folder, no Start
    // Menu folder, no record.
    void ExpectNothingLeft(const fs::path& installed) {
        EXPECT_FALSE(fs::exists(installed)) << installed;
        EXPECT_FALSE(fs::exists(Programs() / "Velmora"));
        EXPECT_FALSE(fs::exists(InstallRecord::Location()));
    }
};

} // namespace install_test
