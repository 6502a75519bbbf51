#include "engine/InstallRecord.h"

#include "platform/AtomicFile.h"
#include "platform/MachineDirectory.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "VELMORA-INSTALL-RECORD 1";

// Fields are separated by tabs: Windows refuses control characters in names,
// so no path can hold one.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

template <typename T> bool ParseNumber(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool HasControlCharacter(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
    return false;
}

} // namespace

fs::path InstallRecord::Location() {
    return platform::MachineDirectory() / "install-record.txt";
}

std::string InstallRecord::Serialize() const {
    std::ostringstream out;
    out << kHeader << "\n";
    out << "install\t" << installDir << "\n";
    out << "shortcuts\t" << shortcutsFolder << "\n";
    out << "created-shortcuts-folder\t" << (createdShortcutsFolder ? 1 : 0) << "\n";
    for (const auto& d : directories)
        out << "dir\t" << d << "\n";
    for (const auto& f : files)
        out << "file\t" << f.size << "\t" << f.mtimeNs << "\t" << f.path << "\n";
    for (const auto& f : shortcuts)
        out << "link\t" << f.size << "\t" << f.mtimeNs << "\t" << f.path << "\n";
    out << "end\n";
    return out.str();
}

std::optional<InstallRecord> InstallRecord::Parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return std::nullopt;
    InstallRecord record;
    bool ended = false;
    while (std::getline(in, line)) {
        if (ended)
            return std::nullopt; // nothing may follow the end mark
        auto f = SplitTabs(line);
        const std::string& kind = f[0];
        if (kind == "end" && f.size() == 1) {
            ended = true;
        } else if (kind == "install" && f.size() == 2) {
            record.installDir = f[1];
        } else if (kind == "shortcuts" && f.size() == 2) {
            record.shortcutsFolder = f[1];
        } else if (kind == "created-shortcuts-folder" && f.size() == 2 &&
                   (f[1] == "0" || f[1] == "1")) {
            record.createdShortcutsFolder = f[1] == "1";
        } else if (kind == "dir" && f.size() == 2 && !f[1].empty()) {
            record.directories.push_back(f[1]);
        } else if ((kind == "file" || kind == "link") && f.size() == 4 && !f[3].empty()) {
            File file;
            if (!ParseNumber(f[1], file.size) || !ParseNumber(f[2], file.mtimeNs))
                return std::nullopt;
            file.path = f[3];
            (kind == "file" ? record.files : record.shortcuts).push_back(file);
        } else {
            return std::nullopt;
        }
    }
    // A record cut short (no end mark) is not trusted.
    if (!ended)
        return std::nullopt;
    return record;
}

std::optional<InstallRecord> InstallRecord::Load() {
    std::ifstream in(Location(), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

bool InstallRecord::Save() const {
    auto paths = directories;
    paths.push_back(installDir);
    paths.push_back(shortcutsFolder);
    for (const auto& f : files)
        paths.push_back(f.path);
    for (const auto& f : shortcuts)
        paths.push_back(f.path);
    for (const auto& p : paths)
        if (HasControlCharacter(p))
            return false;

    return platform::WriteFileAtomically(Location(), Serialize());
}

bool InstallRecord::Remove() {
    std::error_code ec;
    fs::remove(Location(), ec);
    return !fs::exists(Location());
}
