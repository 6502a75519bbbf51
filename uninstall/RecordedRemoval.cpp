#include "uninstall/RecordedRemoval.h"

#include "platform/base/LastError.h"
#include "platform/files/Directory.h"
#include "platform/files/DriveTable.h"
#include "platform/files/FileSystem.h"
#include "platform/files/WindowsPath.h"
#include "platform/files/WorkerThreads.h"
#include "uninstall/RemovalWorkers.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

using platform::Directory;
using platform::WinPath;
using State = RemovalOutcome::Root::State;
using Removal = Directory::Removal;

namespace {

// Whether the drive of `path` is away: no such drive now, or the folder it
// is mounted on missing, or empty with nothing mounted on it, as an
// unmounted stick leaves it. Then nothing of an installation there can be
// told from what was removed.
bool DriveIsAway(const WinPath& path) {
    const auto drive = platform::DriveTable::Find(path.Text()[0]);
    if (!drive)
        return true;
    struct stat root {
    }, parent{};
    if (::stat(drive->root.c_str(), &root) != 0 || !S_ISDIR(root.st_mode))
        return true;
    std::error_code error;
    const bool mounted =
        ::stat(drive->root.parent_path().c_str(), &parent) == 0 && parent.st_dev != root.st_dev;
    return !mounted && std::filesystem::is_empty(drive->root, error) && !error;
}

// The names of `path` below `base`, which holds it.
std::vector<std::string_view> NamesBelow(const WinPath& path, const WinPath& base) {
    std::vector<std::string_view> names = path.Names();
    names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(base.Depth()));
    return names;
}

} // namespace

RecordedRemoval::RecordedRemoval(const RecordedTree& tree, std::function<void()> step,
                                 InstallRecord& remaining)
    : m_tree(tree), m_step(std::move(step)), m_remaining(remaining) {
    for (const auto& root : tree.roots)
        m_outcome.roots.push_back({root.path, State::Removed, win::ERROR_SUCCESS});
    m_made.insert(tree.createdDirectories.begin(), tree.createdDirectories.end());
}

RemovalOutcome RecordedRemoval::Run() {
    OpenRoots();
    if (RemoveFiles() && RemoveDirectories())
        NameKept();
    Conclude();
    return std::move(m_outcome);
}

void RecordedRemoval::Advance() {
    if (m_step)
        m_step();
}

void RecordedRemoval::Keep(const std::string& path) {
    if (m_named.insert(platform::FoldCase(path)).second)
        m_outcome.keptFiles.push_back(path);
}

RemovalOutcome::Root& RecordedRemoval::RootFor(const WinPath& path) {
    const RecordedTree::Root* root = m_tree.RootOf(path);
    for (Root& r : m_outcome.roots)
        if (root && r.path == root->path)
            return r;
    return m_outcome.roots.front(); // not reached: the tree holds only what lies beneath a root
}

void RecordedRemoval::OpenRoots() {
    for (Root& root : m_outcome.roots) {
        auto reached = Reach(root.path);
        if (reached.opened == Directory::Opened::Mount && !root.path.IsDriveRoot()) {
            // A disk mounted on the folder the user chose: the installation
            // is on it, so it is entered from its own path.
            m_mountedRoots.insert(root.path);
            reached = Reach(root.path);
        }
        switch (reached.opened) {
        case Directory::Opened::Yes:
            break;
        case Directory::Opened::Link:
        case Directory::Opened::Mount:
            // A root that became a link is named as a whole; nothing in it is touched.
            Keep(reached.blocked);
            root.state = State::Missing;
            break;
        case Directory::Opened::Missing:
        case Directory::Opened::NotDirectory:
        case Directory::Opened::Failed:
            if (DriveIsAway(root.path)) {
                root.state = State::NotReady;
                root.error = win::ERROR_NOT_READY;
            } else if (reached.opened == Directory::Opened::Failed) {
                root.state = State::Failed;
                root.error = reached.error;
            } else {
                root.state = State::Missing;
            }
            break;
        }
    }
}

RemovalCursor::Reached RecordedRemoval::Reach(const WinPath& path) {
    // From the folder that holds the deepest root that holds it, so the
    // entries of every root of one folder, and the root itself, are reached
    // from one folder opened once; a root a disk is mounted on from its own
    // path. The folder that holds an outermost root is opened by its path.
    const RecordedTree::Root* root = m_tree.RootOf(path);
    if (!root)
        return m_cursor.Reach(path, {});
    const WinPath base = root->path.IsDriveRoot() || m_mountedRoots.count(root->path)
                             ? root->path
                             : root->path.Parent();
    return m_cursor.Reach(base, NamesBelow(path, base));
}

bool RecordedRemoval::RemoveFiles() {
    // Last written first, so the files of a directory go before it would.
    // The window's thread reaches each folder; the files themselves are
    // deleted by as many threads as the machine has processors.
    std::vector<RemovalWorkers::Outcome> outcomes;
    const auto& files = m_tree.files;
    {
        RemovalWorkers workers(platform::WorkerThreads(), m_step);
        // A folder's files come one after another: the folder is reached
        // once for all of them.
        std::string_view folder;
        const Root* root = nullptr;
        RemovalCursor::Reached reached;
        for (auto it = files.rbegin(); it != files.rend(); ++it) {
            const size_t slash = it->path.rfind('\\');
            const std::string_view parent(it->path.data(), slash);
            if (it == files.rbegin() || parent != folder) {
                const WinPath parentPath(parent);
                root = &RootFor(parentPath.Child(it->path.substr(slash + 1)));
                if (Available(*root))
                    reached = Reach(parentPath);
                folder = parent;
            }
            bool more;
            if (!Available(*root)) {
                // Missing with its root, or kept whole with a drive that is away.
                more = workers.Decided(Removal::Missing, win::ERROR_SUCCESS);
                if (root->state != State::Missing)
                    m_leftFiles.push_back(&*it);
            } else if (reached.directory) {
                // A copy replaced by one that had not taken its name yet
                // when the program was killed is the installation's too.
                more = workers.Delete(*reached.directory, it->path.substr(slash + 1), it->Stamp(),
                                      it->replaced);
            } else {
                // A folder on the way that became a link or a mount is named
                // (as a whole) here: nothing more of its files.
                if (reached.opened == Directory::Opened::Link ||
                    reached.opened == Directory::Opened::Mount)
                    Keep(reached.blocked);
                const bool gone = reached.opened != Directory::Opened::Failed;
                more = gone ? workers.Decided(Removal::Missing, win::ERROR_SUCCESS)
                            : workers.Decided(Removal::Failed, reached.error);
            }
            if (!more)
                break;
        }
        outcomes = workers.Finish();
    }
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const auto& file = files[files.size() - 1 - i];
        // Only files after a failure go untried, and the failure ends this.
        switch (outcomes[i].removal.value_or(Removal::Failed)) {
        case Removal::Deleted:
        case Removal::Missing:
            break;
        case Removal::Changed: // the user's work now: it stays
        case Removal::Mount:   // something mounted over it: never touched
        case Removal::Link:    // never followed
            Keep(file.path);
            break;
        case Removal::Failed:
            // This file, every one another thread could not delete, and
            // every one not yet tried stay recorded.
            for (size_t rest = i; rest < files.size(); ++rest) {
                const bool tried = rest < outcomes.size() && outcomes[rest].removal &&
                                   outcomes[rest].removal != Removal::Failed;
                if (!tried)
                    m_leftFiles.push_back(&files[files.size() - 1 - rest]);
            }
            m_leftDirectories = m_tree.createdDirectories;
            FailAt(WinPath(file.path), outcomes[i].error);
            return false;
        }
    }
    return true;
}

bool RecordedRemoval::RemoveDirectories() {
    const auto& directories = m_tree.createdDirectories;
    for (size_t i = 0; i < directories.size(); ++i) {
        const WinPath& d = directories[i];
        const Root& root = RootFor(d);
        if (!Available(root)) {
            if (root.state != State::Missing)
                m_leftDirectories.push_back(d);
            Advance();
            continue;
        }
        const WinPath parent = d.Parent();
        const std::string name(d.Name());
        // Most are empty by now, and go at the first try.
        auto reached = Reach(parent);
        if (reached.directory && reached.directory->RemoveSubdirectory(name) == Removal::Deleted) {
            Advance();
            continue;
        }
        // A copy or save killed part-way left its temporary files here; they
        // are ours.
        auto self = Reach(d);
        Removal result;
        if (self.directory) {
            self.directory->RemoveCopyLeftovers();
            reached = Reach(parent);
            result = reached.directory ? reached.directory->RemoveSubdirectory(name).kind
                     : reached.opened == Directory::Opened::Failed ? Removal::Failed
                                                                   : Removal::Link;
        } else {
            reached = self;
            result = self.opened == Directory::Opened::Missing ||
                             self.opened == Directory::Opened::NotDirectory
                         ? Removal::Missing
                     : self.opened == Directory::Opened::Failed ? Removal::Failed
                                                                : Removal::Link;
        }
        switch (result) {
        case Removal::Deleted:
        case Removal::Missing:
            break;
        case Removal::Changed: // still holds something, or is no directory now
            m_outcome.keptDirectories.push_back(d.Text());
            m_leftDirectories.push_back(d);
            break;
        case Removal::Link:
        case Removal::Mount:
            Keep(reached.blocked.empty() ? d.Text() : reached.blocked);
            break;
        case Removal::Failed:
            // A directory that cannot be removed has no text of its own.
            m_leftDirectories.insert(m_leftDirectories.end(),
                                     directories.begin() + static_cast<std::ptrdiff_t>(i),
                                     directories.end());
            FailAt(d, win::ERROR_SUCCESS);
            return false;
        }
        Advance();
    }
    return true;
}

void RecordedRemoval::FailAt(const WinPath& where, DWORD error) {
    m_failed = true;
    m_failedAt = where;
    m_failedError = error;
}

void RecordedRemoval::CollectKept(const WinPath& directory) {
    // The directories the installation made are looked into, anything else
    // is somebody's own and named as a whole (a mount planted on a directory
    // it made too).
    auto reached = Reach(directory);
    if (!reached.directory) {
        if (reached.opened == Directory::Opened::Link || reached.opened == Directory::Opened::Mount)
            Keep(reached.blocked);
        return;
    }
    // A folder that cannot be listed is still named as kept itself; only
    // what it holds goes unnamed, as nobody can see it.
    std::vector<platform::DirectoryEntry> entries;
    (void)reached.directory->List(entries);
    const WinPath location = reached.directory->Location();
    for (const auto& entry : entries) {
        const WinPath child = location.Child(entry.name);
        if (entry.kind == platform::EntryKind::Directory && m_made.count(child))
            CollectKept(child);
        else
            Keep(child.Text());
    }
}

void RecordedRemoval::NameKept() {
    // What the kept directories hold, outermost first so each is named once.
    std::reverse(m_outcome.keptDirectories.begin(), m_outcome.keptDirectories.end());
    for (const auto& d : m_outcome.keptDirectories)
        CollectKept(WinPath(d));
    // A root that was there before the installation stays, and is named.
    const WinPath programs(win::GetProgramsFolderPath());
    for (const auto& root : m_tree.roots) {
        if (root.made || root.path.IsDriveRoot() || root.path == programs ||
            RootFor(root.path).state != State::Removed)
            continue;
        if (Reach(root.path).directory)
            m_outcome.keptRoots.push_back(root.path.Text());
    }
    // In the order a person looks for them, whatever order the disk gave.
    std::sort(m_outcome.keptFiles.begin(), m_outcome.keptFiles.end());
    std::sort(m_outcome.keptDirectories.begin(), m_outcome.keptDirectories.end());
}

void RecordedRemoval::Conclude() {
    // What stays of the installations' own stays recorded, and names its root.
    std::unordered_set<const Root*> holding;
    auto leave = [&](const WinPath& path) {
        const Root& root = RootFor(path);
        if (root.state == State::Missing)
            return false; // gone with its root
        holding.insert(&root);
        return true;
    };
    for (const InstallRecord::File* file : m_leftFiles)
        if (leave(WinPath(file->path)))
            m_tree.kind == RecordedTree::Kind::Shortcuts ? m_remaining.AddShortcut(*file)
                                                         : m_remaining.AddFile(*file);
    for (const WinPath& d : m_leftDirectories)
        if (leave(d))
            m_remaining.AddDirectory(d.Text());
    // After a failure, every root that still holds something is named, the
    // failing one with its system text; a directory kept for the user's
    // files alone is no failure.
    for (Root& root : m_outcome.roots) {
        if (m_failed && root.state == State::Removed && holding.count(&root))
            root.state = State::Failed;
        if (m_failed && RootFor(m_failedAt).path == root.path) {
            root.state = State::Failed;
            root.error = m_failedError;
        }
    }
    const bool failed =
        std::any_of(m_outcome.roots.begin(), m_outcome.roots.end(), [](const Root& r) {
            return r.state == State::Failed || r.state == State::NotReady;
        });
    if (failed)
        m_outcome.result = RemovalOutcome::Result::Failed;
    else if (m_outcome.KeptAnything())
        m_outcome.result = RemovalOutcome::Result::KeptUserFiles;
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
