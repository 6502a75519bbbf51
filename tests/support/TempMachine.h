#pragma once

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

// A fresh emulated machine for one test: HOME and XDG_DATA_HOME point into a
// temporary folder, so the machine directory, its hive, drive table and
// drive C: are the test's own. Restores the environment afterwards.
class TempMachine {
public:
    TempMachine();
    ~TempMachine();
    TempMachine(const TempMachine&) = delete;
    TempMachine& operator=(const TempMachine&) = delete;

    // The temporary folder; free for the test's own files.
    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path MachineDir() const;
    std::filesystem::path DriveC() const;

    // Makes a folder under Root() and maps it as a drive ("D:", "cdrom").
    std::filesystem::path MapDrive(char letter, const std::string& type,
                                   const std::string& folder = {});
    // Writes a line of the drive table as it stands.
    void AddDriveTableLine(const std::string& line);

private:
    std::filesystem::path m_root;
    std::string m_oldHome, m_oldXdg, m_oldCwd;
    bool m_hadXdg = false;
};

// Writes a file with `bytes` bytes of content, making its folder.
void WriteFile(const std::filesystem::path& path, std::size_t bytes = 0, char fill = 'x');
std::string ReadFile(const std::filesystem::path& path);

// Every file and directory beneath a host folder by relative path, with a
// file's contents and "<dir>" for a directory; names beginning with a dot,
// and everything beneath them, are left out, as the installation leaves them.
std::map<std::string, std::string> Layout(const std::filesystem::path& root);
