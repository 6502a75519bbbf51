/*
 * Redirects HOME and XDG_DATA_HOME into a fresh temporary folder, so the platform calls that
 * locate the machine directory, drive C: and the drive table find the test's own. The constructor
 * saves the old environment and working directory, and the destructor puts them back before it
 * deletes the folder. These settings belong to the whole process, so two machines alive at once
 * must end in reverse order. The free functions write, read and list host files for the tests.
 */
#include "tests/support/TempMachine.h"

#include "platform/base/MachineDirectory.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

TempMachine::TempMachine() {
    // mkdtemp replaces the six X's in place, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "velmora-test-XXXXXX").string();
    m_root = fs::path(::mkdtemp(pattern.data()));
    m_oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    // Kept apart from the value, so that an unset variable is unset again and not left empty.
    m_hadXdg = std::getenv("XDG_DATA_HOME") != nullptr;
    if (m_hadXdg)
        m_oldXdg = std::getenv("XDG_DATA_HOME");
    m_oldCwd = fs::current_path().string();
    setenv("HOME", (m_root / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_root / "home" / ".local" / "share").c_str(), 1);
    fs::create_directories(m_root / "home");
}

TempMachine::~TempMachine() {
    std::error_code ec;
    fs::current_path(m_oldCwd, ec);
    setenv("HOME", m_oldHome.c_str(), 1);
    if (m_hadXdg)
        setenv("XDG_DATA_HOME", m_oldXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    // Read-only files and folders must not stop the clean-up.
    for (auto it = fs::recursive_directory_iterator(
             m_root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Changing permissions through a link would change its target, which may lie outside the
        // folder.
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(m_root, ec);
}

fs::path TempMachine::MachineDir() const {
    return platform::MachineDirectory();
}
fs::path TempMachine::DriveC() const {
    return platform::DriveCFolder();
}

fs::path TempMachine::MapDrive(char letter, const std::string& type, const std::string& folder) {
    // Without a folder name, D maps to drive_D under Root().
    fs::path dir = m_root / (folder.empty() ? std::string("drive_") + letter : folder);
    fs::create_directories(dir);
    AddDriveTableLine(std::string(1, letter) + ": " + type + " " + dir.string());
    return dir;
}

void TempMachine::AddDriveTableLine(const std::string& line) {
    std::ofstream out(platform::DriveTableFile(), std::ios::app);
    out << line << "\n";
}

void WriteFile(const fs::path& path, std::size_t bytes, char fill) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << std::string(bytes, fill);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::map<std::string, std::string> Layout(const fs::path& root) {
    std::map<std::string, std::string> out;
    if (!fs::exists(root))
        return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        // Skipping a dot folder's own entry is not enough: without disable_recursion_pending the
        // walk would still enter it.
        if (it->path().filename().string()[0] == '.') {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        std::string rel = fs::relative(it->path(), root).string();
        out[rel] = it->is_directory() ? std::string("<dir>") : ReadFile(it->path());
    }
    return out;
}
