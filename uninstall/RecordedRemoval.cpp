#include "uninstall/RecordedRemoval.h"

#include "platform/base/LastError.h"
#include "platform/files/Directory.h"
#include "platform/files/WindowsPath.h"
#include "platform/files/WorkerThreads.h"
#include "platform/ui/Shell.h"
#include "uninstall/RemovalCursor.h"
#include "uninstall/RemovalWorkers.h"

#include <algorithm>
#include <unordered_set>

using platform::Directory;

namespace {

// Recorded paths are compared by their form alone, never by what the disk
// holds now: "C:\Velmora\" and "c:\velmora." are "C:\Velmora".
std::string Normalised(const std::string& path) {
    return platform::NormaliseWindowsPath(path).value_or(path);
}

// A normalised path taken apart: "C:\a\b" is "C:\" and {a, b}.
struct Place {
    std::string drive; // "C:\"
    std::vector<std::string> names;
};

Place PlaceOf(const std::string& normalised) {
    Place place{normalised.substr(0, 3), {}};
    size_t start = 3;
    while (start < normalised.size()) {
        size_t end = normalised.find('\\', start);
        if (end == std::string::npos)
            end = normalised.size();
        place.names.push_back(normalised.substr(start, end - start));
        start = end + 1;
    }
    return place;
}

std::string Join(const Place& place, size_t count) {
    std::string path = place.drive;
    for (size_t i = 0; i < count; ++i)
        path += (i ? "\\" : "") + place.names[i];
    return path;
}

bool IsDriveRoot(const std::string& normalised) {
    return normalised.size() <= 3;
}

// IsSameOrBeneath for two paths normalised already.
bool NormalisedBeneath(std::string_view p, const std::string& r) {
    if (IsDriveRoot(r)) // "C:\"
        return p.size() >= 3 && platform::NamesEqualIgnoringCase(p.substr(0, 3), r);
    if (p.size() < r.size() || !platform::NamesEqualIgnoringCase(p.substr(0, r.size()), r))
        return false;
    return p.size() == r.size() || p[r.size()] == '\\';
}

} // namespace

bool IsSameOrBeneath(const std::string& path, const std::string& root) {
    return NormalisedBeneath(Normalised(path), Normalised(root));
}

bool IsSamePath(const std::string& a, const std::string& b) {
    return platform::NamesEqualIgnoringCase(Normalised(a), Normalised(b));
}

int RecordedTree::Steps() const {
    return static_cast<int>(std::min<size_t>(files.size() + createdDirectories.size(), 0x7FFFFFFF));
}

RecordedTree RecordedTreeBeneath(const std::vector<std::string>& roots,
                                 std::vector<InstallRecord::File> files,
                                 const std::vector<std::string>& createdDirectories) {
    RecordedTree tree;
    for (const auto& root : roots)
        tree.roots.push_back(Normalised(root));
    auto beneathARoot = [&](const std::string& normalised) {
        return std::any_of(tree.roots.begin(), tree.roots.end(), [&](const std::string& root) {
            return NormalisedBeneath(normalised, root);
        });
    };
    // Sorted out where they lie: a large record's files are neither copied
    // nor moved into a second list.
    std::erase_if(files, [&](InstallRecord::File& f) {
        if (!platform::IsNormalisedWindowsPath(f.path))
            f.path = Normalised(f.path);
        return !beneathARoot(f.path);
    });
    tree.files = std::move(files);

    // Never a drive's root, nor the Programs folder itself.
    const std::string programs = Normalised(win::GetProgramsFolderPath());
    for (const auto& d : createdDirectories) {
        const std::string n = Normalised(d);
        if (beneathARoot(n) && !IsDriveRoot(n) && !platform::NamesEqualIgnoringCase(n, programs))
            tree.createdDirectories.push_back(n);
    }
    // Deepest first, so a parent is tried after its children.
    std::stable_sort(tree.createdDirectories.begin(), tree.createdDirectories.end(),
                     [](const std::string& a, const std::string& b) {
                         return std::count(a.begin(), a.end(), '\\') >
                                std::count(b.begin(), b.end(), '\\');
                     });
    return tree;
}

std::pair<RecordedTree, RecordedTree> TakeTrees(InstallRecord& record) {
    auto [files, shortcuts] = record.TakeFiles();
    RecordedTree installed =
        RecordedTreeBeneath(record.installDirs, std::move(files), record.directories);
    std::vector<std::string> folders, made;
    for (const auto& folder : record.shortcutFolders) {
        folders.push_back(folder.path);
        if (folder.made)
            made.push_back(folder.path);
    }
    RecordedTree links = RecordedTreeBeneath(folders, std::move(shortcuts), made);
    return {std::move(installed), std::move(links)};
}

namespace {

// Where an entry of the tree is reached from: the folder that holds its
// deepest installation root (nothing below that root is crossed into
// another file system or through a link), or a drive root that is itself
// a root, and the names from there.
struct Reachable {
    std::string base;
    std::vector<std::string> names; // the entry's own name last
    std::string root;               // the installation root that holds it
};

class Placer {
public:
    explicit Placer(const std::vector<std::string>& roots) {
        for (const auto& root : roots)
            m_roots.push_back({root, PlaceOf(root)});
        // The deepest root first.
        std::stable_sort(m_roots.begin(), m_roots.end(), [](const auto& a, const auto& b) {
            return a.second.names.size() > b.second.names.size();
        });
    }

    Reachable Locate(const std::string& path) const {
        const Place place = PlaceOf(path);
        for (const auto& [root, rootPlace] : m_roots) {
            if (!NormalisedBeneath(path, root))
                continue;
            const size_t baseNames = rootPlace.names.empty() ? 0 : rootPlace.names.size() - 1;
            return {Join(place, baseNames),
                    std::vector<std::string>(place.names.begin() +
                                                 static_cast<std::ptrdiff_t>(baseNames),
                                             place.names.end()),
                    root};
        }
        return {path, {}, {}}; // not reached: the tree holds only what lies beneath a root
    }

private:
    std::vector<std::pair<std::string, Place>> m_roots;
};

std::string PathOf(const Reachable& at) {
    std::string path = at.base;
    for (const auto& name : at.names)
        path += (path.back() == '\\' ? "" : "\\") + name;
    return path;
}

std::vector<std::string> Parent(const std::vector<std::string>& names) {
    return {names.begin(), names.end() - (names.empty() ? 0 : 1)};
}

// Names what a kept directory holds: the directories the installation made
// are looked into, anything else is somebody's own and named as a whole (a
// mount planted on a directory it made too).
void CollectKept(RemovalCursor& cursor, const Reachable& at,
                 const std::unordered_set<std::string>& made, std::vector<std::string>& kept,
                 std::unordered_set<std::string>& named) {
    auto reached = cursor.Reach(at.base, at.names);
    if (!reached.directory) {
        if (reached.opened == Directory::Opened::Link || reached.opened == Directory::Opened::Mount)
            if (named.insert(platform::FoldCase(reached.blocked)).second)
                kept.push_back(reached.blocked);
        return;
    }
    std::vector<platform::DirectoryEntry> entries;
    reached.directory->List(entries);
    for (const auto& entry : entries) {
        Reachable child = at;
        child.names.push_back(entry.name);
        const std::string path = PathOf(child);
        const std::string key = platform::FoldCase(path);
        if (entry.kind == platform::EntryKind::Directory && made.count(key))
            CollectKept(cursor, child, made, kept, named);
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
    auto fail = [&](bool systemText, const std::string& root) {
        outcome.result = RemovalOutcome::Result::Failed;
        outcome.systemTextShown = systemText;
        outcome.failedRoot = root;
        return outcome;
    };

    const Placer placer(tree.roots);
    RemovalCursor cursor;
    // What a removal found where it went down: a folder that became a link
    // or a mount planted inside is named once, as a whole.
    using Removal = Directory::Removal;
    auto blockedBy = [&](const RemovalCursor::Reached& reached) {
        switch (reached.opened) {
        case Directory::Opened::Link:
        case Directory::Opened::Mount:
            keep(reached.blocked);
            return Removal::Link;
        case Directory::Opened::Missing:
        case Directory::Opened::NotDirectory:
            return Removal::Missing;
        default:
            return Removal::Failed;
        }
    };

    // Last written first, so the files of a directory go before it would.
    // The window's thread reaches each folder; the files themselves are
    // deleted by as many threads as the machine has processors.
    std::vector<RemovalWorkers::Outcome> outcomes;
    {
        RemovalWorkers workers(platform::WorkerThreads(), advance);
        // A folder's files come one after another: the folder is reached
        // once for all of them.
        std::string_view folder;
        RemovalCursor::Reached reached;
        for (auto it = tree.files.rbegin(); it != tree.files.rend(); ++it) {
            const size_t slash = it->path.rfind('\\');
            const std::string_view parent(it->path.data(), slash);
            if (it == tree.files.rbegin() || parent != folder) {
                const Reachable at = placer.Locate(it->path);
                reached = cursor.Reach(at.base, Parent(at.names));
                folder = parent;
            }
            bool more;
            if (reached.directory) {
                more = workers.Delete(*reached.directory, it->path.substr(slash + 1),
                                      {it->size, it->mtimeNs});
            } else {
                // A folder on the way that became a link or a mount is named
                // (as a whole) here: nothing more of its files.
                const Removal blocked = blockedBy(reached);
                more = workers.Decided(blocked == Removal::Link ? Removal::Missing : blocked);
            }
            if (!more)
                break;
        }
        outcomes = workers.Finish();
    }
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const auto& file = tree.files[tree.files.size() - 1 - i];
        // Only files after a failure go untried, and the failure ends this.
        switch (outcomes[i].removal.value_or(Removal::Failed)) {
        case Removal::Deleted:
        case Removal::Missing:
            break;
        case Removal::Changed: // the user's work now: it stays
        case Removal::Mount:   // something mounted over it: never touched
        case Removal::Link:    // never followed
            keep(file.path);
            break;
        case Removal::Failed: {
            // This file, every one another thread could not delete, and
            // every one not yet tried stay recorded.
            for (size_t rest = i; rest < tree.files.size(); ++rest) {
                const bool tried = rest < outcomes.size() && outcomes[rest].removal &&
                                   outcomes[rest].removal != Removal::Failed;
                if (!tried)
                    remaining.AddFile(tree.files[tree.files.size() - 1 - rest]);
            }
            for (const auto& d : tree.createdDirectories)
                remaining.AddDirectory(d);
            win::SetLastError(outcomes[i].error);
            return fail(true, placer.Locate(file.path).root);
        }
        }
    }

    std::unordered_set<std::string> made;
    for (const auto& d : tree.createdDirectories)
        made.insert(platform::FoldCase(d));
    for (size_t i = 0; i < tree.createdDirectories.size(); ++i) {
        const std::string& d = tree.createdDirectories[i];
        const Reachable at = placer.Locate(d);
        // Most are empty by now, and go at the first try.
        const auto parent = cursor.Reach(at.base, Parent(at.names));
        if (parent.directory &&
            parent.directory->RemoveSubdirectory(at.names.back()) == Removal::Deleted) {
            advance();
            continue;
        }
        // A copy or save killed part-way left its temporary files here; they
        // are ours.
        auto self = cursor.Reach(at.base, at.names);
        Removal result;
        if (self.directory) {
            self.directory->RemoveCopyLeftovers();
            const auto reached = cursor.Reach(at.base, Parent(at.names));
            result = reached.directory ? reached.directory->RemoveSubdirectory(at.names.back())
                                       : blockedBy(reached);
        } else {
            result = blockedBy(self);
        }
        switch (result) {
        case Removal::Deleted:
        case Removal::Missing:
            break;
        case Removal::Changed: // still holds something, or is no directory now
            outcome.keptDirectories.push_back(d);
            remaining.AddDirectory(d);
            break;
        case Removal::Link:
        case Removal::Mount:
            keep(d);
            break;
        case Removal::Failed:
            for (size_t rest = i; rest < tree.createdDirectories.size(); ++rest)
                remaining.AddDirectory(tree.createdDirectories[rest]);
            return fail(false, at.root);
        }
        advance();
    }

    // What the kept directories hold, outermost first so each is named once.
    std::reverse(outcome.keptDirectories.begin(), outcome.keptDirectories.end());
    for (const auto& d : outcome.keptDirectories)
        CollectKept(cursor, placer.Locate(d), made, outcome.keptFiles, named);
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
