#include "uninstall/RecordedTree.h"

#include "platform/files/FileSystem.h"
#include "platform/files/WindowsPath.h"

#include <algorithm>
#include <unordered_set>

using platform::WinPath;

RecordedTree RecordedTree::Beneath(const std::vector<std::string>& roots,
                                   std::vector<InstallRecord::File> files,
                                   const std::vector<std::string>& createdDirectories) {
    RecordedTree tree;
    std::unordered_set<WinPath, WinPath::Hasher> created;
    for (const auto& d : createdDirectories)
        created.insert(WinPath(d));
    for (const auto& root : roots) {
        WinPath path(root);
        if (path.Normal())
            tree.roots.push_back({path, created.count(path) > 0});
    }
    // Sorted out where they lie: a large record's files are neither copied
    // nor moved into a second list.
    std::erase_if(files, [&](InstallRecord::File& f) {
        // Recorded as the file system made them, nearly all are in normal
        // form already and are looked at where they are.
        if (!platform::IsNormalisedWindowsPath(f.path)) {
            const WinPath path(f.path);
            if (!path.Normal())
                return true;
            f.path = path.Text();
        }
        return !tree.RootHolding(f.path);
    });
    tree.files = std::move(files);

    // Never a drive's root, nor the Programs folder itself.
    const WinPath programs(win::GetProgramsFolderPath());
    for (const auto& d : createdDirectories) {
        WinPath path(d);
        if (path.Normal() && tree.RootOf(path) && !path.IsDriveRoot() && !(path == programs))
            tree.createdDirectories.push_back(std::move(path));
    }
    // Deepest first, so a parent is tried after its children.
    std::stable_sort(tree.createdDirectories.begin(), tree.createdDirectories.end(),
                     [](const WinPath& a, const WinPath& b) { return a.Depth() > b.Depth(); });
    return tree;
}

int RecordedTree::Steps() const {
    return static_cast<int>(std::min<size_t>(files.size() + createdDirectories.size(), 0x7FFFFFFF));
}

namespace {

// The deepest of `roots` that `holds` accepts.
template <typename Holds>
const RecordedTree::Root* Deepest(const std::vector<RecordedTree::Root>& roots, Holds holds) {
    const RecordedTree::Root* found = nullptr;
    for (const RecordedTree::Root& root : roots)
        if (holds(root.path) && (!found || root.path.Depth() > found->path.Depth()))
            found = &root;
    return found;
}

} // namespace

const RecordedTree::Root* RecordedTree::RootOf(const WinPath& path) const {
    return Deepest(roots, [&](const WinPath& root) { return path.IsWithin(root); });
}

const RecordedTree::Root* RecordedTree::RootHolding(std::string_view normalPath) const {
    return Deepest(roots, [&](const WinPath& root) { return root.Holds(normalPath); });
}

std::pair<RecordedTree, RecordedTree> TakeTrees(InstallRecord& record) {
    auto [files, shortcuts] = record.TakeFiles();
    // A folder an installation made is among the directories it made.
    std::vector<std::string> folders, made;
    for (const auto& folder : record.shortcutFolders) {
        folders.push_back(folder.path);
        if (folder.made)
            made.push_back(folder.path);
    }
    RecordedTree installed =
        RecordedTree::Beneath(record.installDirs, std::move(files), record.directories);
    RecordedTree links = RecordedTree::Beneath(folders, std::move(shortcuts), made);
    links.kind = RecordedTree::Kind::Shortcuts;
    return {std::move(installed), std::move(links)};
}
