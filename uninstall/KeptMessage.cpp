/*
 * Turns what a removal left behind into up to four headed lists, building two texts side by side:
 * a shortened one for the box and a full one, handed out as details only when some list was
 * shortened.
 */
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

std::vector<std::string> Sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end(), platform::NaturalPathLess);
    return paths;
}

} // namespace

KeptText KeptMessage(const RemovalOutcome& outcome, std::string_view filesHeading,
                     std::string_view foldersHeading, std::string_view rootsHeading,
                     std::string_view closing) {
    std::vector<std::string> files, ownFolders;
    // keptFiles can name whole folders as well as files, so each path is looked up on disk to
    // choose its list.
    for (const std::string& path : outcome.keptFiles)
        (IsFolder(path) ? ownFolders : files).push_back(path);
    std::string text, every;
    bool cut = false;
    // An empty list adds nothing, not even its heading. With 12 paths, DescribeKept names 10 and
    // adds "and 2 more", so the two strings differ and cut stays set.
    auto section = [&](std::string_view heading, const std::vector<std::string>& unsorted) {
        if (unsorted.empty())
            return;
        const std::vector<std::string> paths = Sorted(unsorted);
        const std::string listed = DescribeKept(paths);
        text += std::string(heading) + "\n\n" + listed + "\n\n";
        std::string all;
        for (const std::string& path : paths)
            all += (all.empty() ? "" : "\n") + path;
        every += std::string(heading) + "\n\n" + all + "\n\n";
        cut = cut || all != listed;
    };
    section(filesHeading, files);
    section("These folders were not made by Velmora, so they were kept with everything in them:",
            ownFolders);
    section(foldersHeading, outcome.keptDirectories);
    section(rootsHeading, outcome.keptRoots);
    if (closing.empty())
        text.erase(text.size() - 2); // the last list's blank line
    // Drops the last section's two newlines. At least one list must hold a path: on an empty
    // string size() - 2 wraps round and erase throws.
    every.erase(every.size() - 2);
    return {text + std::string(closing), cut ? every : std::string()};
}
