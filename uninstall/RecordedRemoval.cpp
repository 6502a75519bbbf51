#include "uninstall/RecordedRemoval.h"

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

bool IsDriveRoot(const std::string& normalised) {
    return normalised.size() <= 3;
}

bool IsProtected(const std::string& directory, const std::string& programsFolder) {
    std::string n = Normalised(directory);
    return IsDriveRoot(n) || platform::NamesEqualIgnoringCase(n, programsFolder);
}

bool HoldsAnything(const std::string& directory) {
    win::FindFile find;
    return find.First(directory + "\\*.*");
}

// Whether `path` lies beneath `root` by its spelling alone: `root`, a
// backslash, and then only plain names. The copy records its paths in just
// that form, so this settles almost every file without asking the disk;
// anything else (other separators, "." or "..") is left to the resolver.
bool PlainlyBeneath(const std::string& path, const std::string& root) {
    std::string prefix = root;
    if (prefix.empty())
        return false;
    if (prefix.back() != '\\')
        prefix += '\\';
    if (path.size() <= prefix.size() ||
        !platform::NamesEqualIgnoringCase(std::string_view(path).substr(0, prefix.size()), prefix))
        return false;
    std::string_view rest = std::string_view(path).substr(prefix.size());
    if (rest.find('/') != std::string_view::npos || rest.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('\\', start);
        std::string_view name = rest.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (name.empty() || name == "." || name == "..")
            return false;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return true;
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

bool IsSamePath(const std::string& a, const std::string& b) {
    return platform::NamesEqualIgnoringCase(Normalised(a), Normalised(b));
}

int RecordedTree::Steps() const {
    return static_cast<int>(std::min<size_t>(files.size() + createdDirectories.size(), 0x7FFFFFFF));
}

RecordedTree RecordedTreeBeneath(const std::string& root,
                                 const std::vector<InstallRecord::File>& files,
                                 const std::vector<std::string>& createdDirectories) {
    RecordedTree tree;
    tree.root = root;
    const std::string normalisedRoot = Normalised(root);
    for (const auto& f : files)
        if (PlainlyBeneath(f.path, root) || PlainlyBeneath(f.path, normalisedRoot) ||
            IsSameOrBeneath(f.path, root))
            tree.files.push_back(f);

    const std::string programs = Normalised(win::GetProgramsFolderPath());
    for (const auto& d : createdDirectories)
        if (IsSameOrBeneath(d, root) && !IsProtected(d, programs))
            tree.createdDirectories.push_back(d);
    // Deepest first, so a parent is tried after its children.
    std::stable_sort(tree.createdDirectories.begin(), tree.createdDirectories.end(),
                     [](const std::string& a, const std::string& b) {
                         return std::count(a.begin(), a.end(), '\\') >
                                std::count(b.begin(), b.end(), '\\');
                     });
    return tree;
}

std::optional<RecordedTree> InstalledTree(const std::optional<InstallRecord>& record,
                                          const std::string& installDir) {
    if (!record || record->installDir.empty() || !IsSamePath(record->installDir, installDir))
        return std::nullopt;
    return RecordedTreeBeneath(installDir, record->files, record->directories);
}

std::optional<RecordedTree> ShortcutTree(const std::optional<InstallRecord>& record,
                                         const std::string& folder) {
    if (!record || record->shortcutsFolder.empty() || !IsSamePath(record->shortcutsFolder, folder))
        return std::nullopt;
    std::vector<std::string> created;
    if (record->createdShortcutsFolder)
        created.push_back(folder);
    return RecordedTreeBeneath(folder, record->shortcuts, created);
}

RemovalOutcome RemoveRecordedTree(const RecordedTree& tree, const std::function<void()>& step) {
    RemovalOutcome outcome;
    auto fail = [&](bool systemText) {
        outcome.result = RemovalOutcome::Result::Failed;
        outcome.systemTextShown = systemText;
        return outcome;
    };
    auto advance = [&] {
        if (step)
            step();
    };

    // Last written first, so the files of a directory go before it would.
    for (auto it = tree.files.rbegin(); it != tree.files.rend(); ++it) {
        // A file whose size or time changed is the user's work now: it
        // stays. One already gone is passed over.
        const win::StampedDelete result =
            win::DeleteFileIfUnchanged(it->path, {it->size, it->mtimeNs});
        if (result == win::StampedDelete::Failed)
            return fail(true);
        advance();
    }

    for (const auto& d : tree.createdDirectories) {
        // A directory already gone, or still holding the user's own files, stays as it is.
        if (win::GetFileAttributes(d) != win::INVALID_FILE_ATTRIBUTES && !HoldsAnything(d) &&
            !win::RemoveDirectory(d))
            return fail(false);
        advance();
    }

    if (win::GetFileAttributes(tree.root) != win::INVALID_FILE_ATTRIBUTES &&
        HoldsAnything(tree.root)) {
        outcome.result = RemovalOutcome::Result::KeptUserFiles;
        outcome.keptIn = tree.root;
    }
    return outcome;
}

RemovalOutcome RemoveRecordedTree(const std::string& root,
                                  const std::vector<InstallRecord::File>& files,
                                  const std::vector<std::string>& createdDirectories,
                                  const std::function<void()>& step) {
    return RemoveRecordedTree(RecordedTreeBeneath(root, files, createdDirectories), step);
}
