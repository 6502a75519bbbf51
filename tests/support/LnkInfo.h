#pragma once

#include <filesystem>
#include <string>

// What Debian's lnkinfo (liblnk-utils), a parser written apart from ours,
// makes of a shortcut file.
struct LnkInfo {
    bool ok = false;       // parsed, exit status 0, and no warning or error
    std::string output;    // everything it printed, for failure messages
    std::string localPath; // "Local path"
    std::string description;
    std::string workingDirectory;
};

LnkInfo ReadLnkInfo(const std::filesystem::path& file);
