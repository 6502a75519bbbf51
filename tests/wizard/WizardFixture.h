#pragma once

#include "platform/files/FileSystem.h"
#include "platform/ui/DialogControls.h"
#include "tests/support/TempMachine.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <string>

// A machine with a CD in D: whose trees need `installSize` bytes, and no
// drives but those a test maps (the host's own mounts are taken away).
class WizardFixture : public ::testing::Test {
protected:
    static constexpr std::int64_t kInstallSize = 3000;

    void SetUp() override {
        m_cd = m_machine.MapDrive('D', "cdrom", "cd");
        WriteFile(m_cd / "bin" / "demo1" / "demo1.exe", 1000);
        WriteFile(m_cd / "src" / "demo1" / "main.cpp", 1500);
        WriteFile(m_cd / "Awx" / "DDrawAppWiz.awx", 500);
        WriteFile(m_cd / "setup", 10);
        platform::OverrideModuleFileName(m_cd / "setup");
        // Later lines of the table win, so a test maps drives of its own after this.
        for (char l = 'E'; l <= 'Z'; ++l)
            m_machine.AddDriveTableLine(std::string(1, l) + ": none");
    }

    TempMachine m_machine;
    std::filesystem::path m_cd;
};

inline std::string Text(QWidget* window, int id) {
    return platform::GetControlText(platform::FindControl(window, id));
}

inline QAbstractButton* Button(QWidget* window, int id) {
    return qobject_cast<QAbstractButton*>(platform::FindControl(window, id));
}
