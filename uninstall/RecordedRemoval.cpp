#include "uninstall/RecordedRemoval.h"

#include "platform/base/LastError.h"
#include "platform/files/DirectoryHandle.h"
#include "platform/files/FileSystem.h"
#include "platform/files/WindowsPath.h"
#include "platform/ui/Shell.h"

#include <algorithm>
#include <unordered_set>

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

RecordedTree RecordedTreeBeneath(const std::vector<std::string>& roots,
                                 const std::vector<InstallRecord::File>& files,
                                 const std::vector<std::string>& createdDirectories) {
    RecordedTree tree;
    tree.roots = roots;
    std::vector<std::string> normalisedRoots;
    for (const auto& root : roots)
        normalisedRoots.push_back(Normalised(root));
    auto beneathARoot = [&](const std::string& path) {
        for (size_t i = 0; i < roots.size(); ++i)
            if (PlainlyBeneath(path, roots[i]) || PlainlyBeneath(path, normalisedRoots[i]) ||
                IsSameOrBeneath(path, roots[i]))
                return true;
        return false;
    };
    for (const auto& f : files)
        if (beneathARoot(f.path))
            tree.files.push_back(f);

    const std::string programs = Normalised(win::GetProgramsFolderPath());
    for (const auto& d : createdDirectories)
        if (beneathARoot(d) && !IsProtected(d, programs))
            tree.createdDirectories.push_back(d);
    // Deepest first, so a parent is tried after its children.
    std::stable_sort(tree.createdDirectories.begin(), tree.createdDirectories.end(),
                     [](const std::string& a, const std::string& b) {
                         return std::count(a.begin(), a.end(), '\\') >
                                std::count(b.begin(), b.end(), '\\');
                     });
    return tree;
}

RecordedTree InstalledTree(const InstallRecord& record) {
    return RecordedTreeBeneath(record.installDirs, record.files, record.directories);
}

RecordedTree ShortcutTree(const InstallRecord& record) {
    std::vector<std::string> roots, made;
    for (const auto& folder : record.shortcutFolders) {
        roots.push_back(folder.path);
        if (folder.made)
            made.push_back(folder.path);
    }
    return RecordedTreeBeneath(roots, record.shortcuts, made);
}

namespace {

using platform::DirectoryHandle;

std::pair<std::string, std::string> SplitParent(const std::string& path) {
    const size_t slash = path.rfind('\\');
    if (slash == std::string::npos)
        return {std::string(), path};
    // "C:\name" has the root "C:\" for its parent.
    std::string parent = path.substr(0, slash == 2 && path[1] == ':' ? 3 : slash);
    return {parent, path.substr(slash + 1)};
}

// The directory last opened, kept while the entries of one directory are
// dealt with, so each directory is looked up once and not once per file.
class ParentCache {
public:
    DirectoryHandle::Opened Open(const std::string& directory) {
        if (!m_valid || m_path != directory) {
            m_opened = m_handle.Open(directory);
            m_path = directory;
            m_valid = true;
        }
        return m_opened;
    }
    // What became of an entry of `directory`: `remove` acts on the open
    // directory; one that is a link, gone or unreadable answers for it.
    template <typename Remove>
    DirectoryHandle::Removal RemoveIn(const std::string& directory, Remove remove) {
        switch (Open(directory)) {
        case DirectoryHandle::Opened::Yes:
            return remove(m_handle);
        case DirectoryHandle::Opened::Link:
            return DirectoryHandle::Removal::Link;
        case DirectoryHandle::Opened::Missing:
            return DirectoryHandle::Removal::Missing;
        case DirectoryHandle::Opened::Failed:
            break;
        }
        return DirectoryHandle::Removal::Failed;
    }

private:
    DirectoryHandle m_handle;
    std::string m_path;
    bool m_valid = false;
    DirectoryHandle::Opened m_opened = DirectoryHandle::Opened::Failed;
};

// Names what a kept directory holds: the directories the installation made
// are looked into, anything else is somebody's own and named as a whole.
void CollectKept(const std::string& directory, const std::unordered_set<std::string>& made,
                 std::vector<std::string>& kept, std::unordered_set<std::string>& named) {
    DirectoryHandle handle;
    if (handle.Open(directory) != DirectoryHandle::Opened::Yes)
        return;
    for (const auto& entry : handle.List()) {
        const std::string path = directory + "\\" + entry.name;
        const std::string key = platform::FoldCase(path);
        if (entry.directory && !entry.link && made.count(key))
            CollectKept(path, made, kept, named);
        else if (named.insert(key).second)
            kept.push_back(path);
    }
}

} // namespace

RemovalOutcome RemoveRecordedTree(const RecordedTree& tree, const std::function<void()>& step,
                                  InstallRecord& remaining) {
    RemovalOutcome outcome;
    std::unordered_set<std::string> named; // case-folded kept paths
    auto keep = [&](const std::string& path) {
        if (named.insert(platform::FoldCase(path)).second)
            outcome.keptFiles.push_back(path);
    };
    auto advance = [&] {
        if (step)
            step();
    };
    auto fail = [&](bool systemText) {
        outcome.result = RemovalOutcome::Result::Failed;
        outcome.systemTextShown = systemText;
        return outcome;
    };

    // Last written first, so the files of a directory go before it would.
    ParentCache parents;
    for (auto it = tree.files.rbegin(); it != tree.files.rend(); ++it) {
        const auto split = SplitParent(it->path);
        const std::string& parent = split.first;
        const std::string& name = split.second;
        const auto result = parents.RemoveIn(parent, [&](DirectoryHandle& dir) {
            return dir.DeleteFileIfUnchanged(name, {it->size, it->mtimeNs});
        });
        switch (result) {
        case DirectoryHandle::Removal::Deleted:
        case DirectoryHandle::Removal::Missing:
            break;
        case DirectoryHandle::Removal::Changed: // the user's work now: it stays
            keep(it->path);
            break;
        case DirectoryHandle::Removal::Link: // never followed
            // A folder on the way that became a link is named once, as a whole.
            keep(parents.Open(parent) == DirectoryHandle::Opened::Link ? parent : it->path);
            break;
        case DirectoryHandle::Removal::Failed: {
            // This file and every one not yet tried stay recorded.
            const DWORD error = win::GetLastError();
            for (auto rest = it; rest != tree.files.rend(); ++rest)
                remaining.AddFile(*rest);
            for (const auto& d : tree.createdDirectories)
                remaining.AddDirectory(d);
            win::SetLastError(error);
            return fail(true);
        }
        }
        advance();
    }

    std::unordered_set<std::string> made;
    for (const auto& d : tree.createdDirectories)
        made.insert(platform::FoldCase(d));
    for (size_t i = 0; i < tree.createdDirectories.size(); ++i) {
        const std::string& d = tree.createdDirectories[i];
        {
            // A copy killed part-way left its temporary files here; they are ours.
            DirectoryHandle self;
            if (self.Open(d) == DirectoryHandle::Opened::Yes)
                self.RemoveCopyLeftovers();
        }
        const auto split = SplitParent(d);
        const std::string& parent = split.first;
        const std::string& name = split.second;
        const auto result = parents.RemoveIn(
            parent, [&](DirectoryHandle& dir) { return dir.RemoveSubdirectory(name); });
        switch (result) {
        case DirectoryHandle::Removal::Deleted:
        case DirectoryHandle::Removal::Missing:
            break;
        case DirectoryHandle::Removal::Changed: // still holds something, or is no directory now
            outcome.keptDirectories.push_back(d);
            remaining.AddDirectory(d);
            break;
        case DirectoryHandle::Removal::Link:
            keep(d);
            break;
        case DirectoryHandle::Removal::Failed:
            for (size_t rest = i; rest < tree.createdDirectories.size(); ++rest)
                remaining.AddDirectory(tree.createdDirectories[rest]);
            return fail(false);
        }
        advance();
    }

    // What the kept directories hold, outermost first so each is named once.
    std::reverse(outcome.keptDirectories.begin(), outcome.keptDirectories.end());
    for (const auto& d : outcome.keptDirectories)
        CollectKept(d, made, outcome.keptFiles, named);
    if (!outcome.keptFiles.empty() || !outcome.keptDirectories.empty())
        outcome.result = RemovalOutcome::Result::KeptUserFiles;
    // In the order a person looks for them, whatever order the disk gave.
    std::sort(outcome.keptFiles.begin(), outcome.keptFiles.end());
    std::sort(outcome.keptDirectories.begin(), outcome.keptDirectories.end());
    return outcome;
}

RemovalOutcome RemoveRecordedTree(const std::string& root,
                                  const std::vector<InstallRecord::File>& files,
                                  const std::vector<std::string>& createdDirectories,
                                  const std::function<void()>& step) {
    InstallRecord remaining;
    return RemoveRecordedTree(RecordedTreeBeneath({root}, files, createdDirectories), step,
                              remaining);
}

std::string DescribeKept(const std::vector<std::string>& paths) {
    constexpr size_t kNamed = 10;
    std::string text;
    for (size_t i = 0; i < paths.size() && i < kNamed; ++i)
        text += (i ? "\n" : "") + paths[i];
    if (paths.size() > kNamed)
        text += "\nand " + std::to_string(paths.size() - kNamed) + " more";
    return text;
}
