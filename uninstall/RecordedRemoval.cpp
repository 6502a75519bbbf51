#include "uninstall/RecordedRemoval.h"

#include "engine/DirectoryWalk.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Shell.h"
#include "platform/WindowsPath.h"

#include <algorithm>

namespace {

std::string Normalised(const std::string& path) {
    auto resolved = platform::ResolvePath(path);
    return resolved ? resolved->windows : path;
}

bool IsProtected(const std::string& directory) {
    std::string n = Normalised(directory);
    return n.size() <= 3 ||
           platform::NamesEqualIgnoringCase(n, Normalised(win::GetProgramsFolderPath()));
}

bool IsMissing(DWORD error) {
    return error == win::ERROR_FILE_NOT_FOUND || error == win::ERROR_PATH_NOT_FOUND;
}

bool HoldsAnything(const std::string& directory) {
    win::FindFile find;
    return find.First(directory + "\\*.*");
}

} // namespace

bool IsSameOrBeneath(const std::string& path, const std::string& root) {
    std::string p = Normalised(path), r = Normalised(root);
    if (r.size() == 3) // a drive root: "C:\"
        return p.size() >= 3 && platform::NamesEqualIgnoringCase(p.substr(0, 3), r);
    if (p.size() < r.size() || !platform::NamesEqualIgnoringCase(p.substr(0, r.size()), r))
        return false;
    return p.size() == r.size() || p[r.size()] == '\\';
}

RemovalOutcome RemoveRecordedTree(const std::string& root,
                                  const std::vector<InstallRecord::File>& files,
                                  const std::vector<std::string>& createdDirectories,
                                  const std::function<void()>& step) {
    RemovalOutcome outcome;
    auto fail = [&](bool systemText) {
        outcome.result = RemovalOutcome::Result::Failed;
        outcome.systemTextShown = systemText;
        return outcome;
    };

    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (!IsSameOrBeneath(it->path, root))
            continue;
        auto stamp = win::GetFileStamp(it->path);
        if (!stamp) {
            if (IsMissing(win::GetLastError()))
                continue; // already gone
            return fail(true);
        }
        if (stamp->size != it->size || stamp->mtimeNs != it->mtimeNs)
            continue; // the user changed it: it is theirs now
        if (!win::DeleteFile(it->path))
            return fail(true);
        if (step)
            step();
    }

    // Deepest first, so a parent is tried after its children.
    std::vector<std::string> directories;
    for (const auto& d : createdDirectories)
        if (IsSameOrBeneath(d, root) && !IsProtected(d))
            directories.push_back(d);
    std::stable_sort(
        directories.begin(), directories.end(), [](const std::string& a, const std::string& b) {
            return std::count(a.begin(), a.end(), '\\') > std::count(b.begin(), b.end(), '\\');
        });
    for (const auto& d : directories) {
        if (win::GetFileAttributes(d) == win::INVALID_FILE_ATTRIBUTES)
            continue;
        if (HoldsAnything(d))
            continue; // the user's own files keep it
        if (!win::RemoveDirectory(d))
            return fail(false);
        if (step)
            step();
    }

    if (win::GetFileAttributes(root) != win::INVALID_FILE_ATTRIBUTES && HoldsAnything(root)) {
        outcome.result = RemovalOutcome::Result::KeptUserFiles;
        outcome.keptIn = root;
    }
    return outcome;
}

int CountRemovalSteps(const InstallRecord& record) {
    size_t dirs = record.directories.size() + (record.createdShortcutsFolder ? 1 : 0);
    return static_cast<int>(
        std::min<size_t>(record.files.size() + record.shortcuts.size() + dirs, 0x7FFFFFFF));
}
