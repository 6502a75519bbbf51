#include "uninstall/RecordedTree.h"

#include "platform/files/FileSystem.h"

#include <algorithm>

using platform::WinPath;

RecordedTree RecordedTree::Beneath(const std::vector<Root>& roots,
                                   std::vector<InstallRecord::File> files,
                                   const std::vector<std::string>& createdDirectories) {
    RecordedTree tree;
    tree.roots = roots;
    // The deepest root first, so the one found for a path is its own.
    std::stable_sort(tree.roots.begin(), tree.roots.end(),
                     [](const Root& a, const Root& b) { return a.path.Depth() > b.path.Depth(); });
    // Sorted out where they lie: a large record's files are neither copied
    // nor moved into a second list.
    std::erase_if(files, [&](InstallRecord::File& f) {
        const WinPath path(f.path);
        if (path.Text() != f.path)
            f.path = path.Text();
        return !path.Normal() || !tree.RootOf(path);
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
    // The roots in the record's order again, as a person is told of them.
    tree.roots = roots;
    std::erase_if(tree.roots, [](const Root& r) { return !r.path.Normal(); });
    return tree;
}

int RecordedTree::Steps() const {
    return static_cast<int>(std::min<size_t>(files.size() + createdDirectories.size(), 0x7FFFFFFF));
}

const RecordedTree::Root* RecordedTree::RootOf(const WinPath& path) const {
    const Root* found = nullptr;
    for (const Root& root : roots)
        if (path.IsWithin(root.path) && (!found || root.path.Depth() > found->path.Depth()))
            found = &root;
    return found;
}

std::pair<RecordedTree, RecordedTree> TakeTrees(InstallRecord& record) {
    auto [files, shortcuts] = record.TakeFiles();
    std::vector<RecordedTree::Root> installs, folders;
    for (const auto& dir : record.installDirs) {
        const WinPath path(dir);
        const bool made = std::any_of(record.directories.begin(), record.directories.end(),
                                      [&](const std::string& d) { return WinPath(d) == path; });
        installs.push_back({path, made});
    }
    std::vector<std::string> made;
    for (const auto& folder : record.shortcutFolders) {
        folders.push_back({WinPath(folder.path), folder.made});
        if (folder.made)
            made.push_back(folder.path);
    }
    RecordedTree installed = RecordedTree::Beneath(installs, std::move(files), record.directories);
    RecordedTree links = RecordedTree::Beneath(folders, std::move(shortcuts), made);
    links.kind = RecordedTree::Kind::Shortcuts;
    return {std::move(installed), std::move(links)};
}
