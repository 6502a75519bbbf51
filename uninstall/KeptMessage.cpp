#include "uninstall/KeptMessage.h"

#include "uninstall/RecordedRemoval.h"

#include "platform/base/NaturalOrder.h"
#include "platform/files/WindowsPath.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// A folder as it stands now, not a link to one: the removal names a link
// as a whole, whatever it leads to.
bool IsFolder(const std::string& path) {
    const auto resolved = platform::ResolvePath(path);
    std::error_code error;
    return resolved && std::filesystem::symlink_status(resolved->host, error).type() ==
                           std::filesystem::file_type::directory;
}

std::string Listed(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end(), platform::NaturalPathLess);
    return DescribeKept(paths);
}

} // namespace

std::string KeptMessage(const RemovalOutcome& outcome, std::string_view filesHeading,
                        std::string_view foldersHeading, std::string_view rootsHeading,
                        std::string_view closing) {
    std::vector<std::string> files, ownFolders;
    for (const std::string& path : outcome.keptFiles)
        (IsFolder(path) ? ownFolders : files).push_back(path);
    std::string text;
    auto section = [&text](std::string_view heading, const std::vector<std::string>& paths) {
        if (paths.empty())
            return;
        text += std::string(heading) + "\n\n" + Listed(paths) + "\n\n";
    };
    section(filesHeading, files);
    section("These folders were not made by Velmora, so they were kept with everything in them:",
            ownFolders);
    section(foldersHeading, outcome.keptDirectories);
    section(rootsHeading, outcome.keptRoots);
    if (closing.empty())
        text.erase(text.size() - 2); // the last list's blank line
    return text + std::string(closing);
}
