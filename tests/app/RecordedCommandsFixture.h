#pragma once

// The tests of what Install records and Uninstall then removes share this:
// Install and Uninstall run through the real commands, every dialog and
// message box answered as a person would, and the texts of the boxes kept.
#include "app/InstallCommand.h"
#include "engine/InstallRecord.h"
#include "engine/RecordFile.h"
#include "platform/ui/CPropertySheet.h"
#include "tests/app/InstallCommandFixture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Recorders.h"
#include "uninstall/UninstallCommand.h"
#include "wizard/CChooseDirectory.h"
#include "wizard/CProgramGroup.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace install_test {

class RecordedCommandsFixture : public InstallCommandFixture {
protected:
    void SetUp() override {
        InstallCommandFixture::SetUp();
        InstallCurrentDirectX();
    }

    // The Windows path of a host path on Z:, the host's root, whatever other
    // drive may hold it too.
    static std::string ZPath(const std::filesystem::path& host) {
        std::string path = "Z:" + host.string();
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }

    // Install through the wizard into `where`, with the Start Menu folder
    // name `folder` (nothing: the default).
    std::vector<std::string> Install(const std::string& where = "C:\\Velmora",
                                     const std::string& folder = {}) {
        MessageBoxAnswerer boxes;
        ModalDriver driver;
        driver.Expect("Destination Directory").Press("Change Directory...");
        driver.Expect("Choose Directory")
            .Type(CChooseDirectory::IDC_DIRECTORY, where)
            .Press(win::IDOK);
        driver.Expect("Destination Directory").Press(ID_WIZNEXT);
        auto& page = driver.Expect("Start Menu Folder");
        if (!folder.empty())
            page.Type(CProgramGroup::IDC_FOLDER_NAME, folder);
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

    // Runs the installation's copy (and, given a Start Menu folder, its
    // shortcuts) in a program of its own, and kills it once `enough` says
    // so, unless it ended first.
    static void RunChildUntil(const std::vector<std::string>& arguments,
                              const std::function<bool()>& enough) {
        std::vector<char*> argv{const_cast<char*>(VELMORA_INSTALL_CHILD)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(
            ::posix_spawn(&child, VELMORA_INSTALL_CHILD, nullptr, nullptr, argv.data(), environ),
            0);
        int status = 0;
        while (!enough()) {
            if (::waitpid(child, &status, WNOHANG) == child)
                return;
            std::this_thread::yield();
        }
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }

    // Nothing of any installation is left: no installed folder, no Start
    // Menu folder, no record.
    void ExpectNothingLeft(const fs::path& installed) {
        EXPECT_FALSE(fs::exists(installed)) << installed;
        EXPECT_FALSE(fs::exists(Programs() / "Velmora"));
        EXPECT_FALSE(fs::exists(RecordFile().Location()));
    }
};

} // namespace install_test
