#include "engine/CopyInstallation.h"

#include "engine/CopyWorkers.h"
#include "engine/DirectoryWalk.h"
#include "platform/base/LastError.h"
#include "platform/files/Directory.h"
#include "platform/files/WindowsPath.h"
#include "platform/files/WorkerThreads.h"

#include <memory>
#include <unordered_set>

using platform::Directory;
using platform::DirectoryEntry;
using platform::EntryKind;

namespace {

// Whether a child's Windows path is longer than a path may be, without
// making it. No path counts more characters than it has bytes, so only a
// long one is counted.
bool ChildPathTooLong(const Directory& directory, std::string_view name) {
    const std::string& path = directory.Path();
    const std::size_t separator = path.empty() || path.back() != '\\' ? 1 : 0;
    constexpr std::size_t kLongest = kMaxPath - 1;
    return path.size() + separator + name.size() > kLongest &&
           platform::WindowsPathLength(path) + separator + platform::WindowsPathLength(name) >
               kLongest;
}

void Show(const CopyProgress& progress, const std::string& status) {
    if (progress.showStatus)
        progress.showStatus(status);
}

void Step(const CopyProgress& progress) {
    if (progress.step)
        progress.step();
}

} // namespace

bool NamesADemo(const std::string& name) {
    return name != "res" && name != "Template" && name != "Direct3DAppWiz";
}

std::string FormatStatus(const std::string& format, const std::string& name) {
    // The name is put in as text, never read as a format of its own.
    std::string text = format;
    auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

namespace {

// Makes a directory with `make` (given the hook and where to say whether it
// made it), recorded before it is made: no directory may exist that the
// record does not name. One whose making failed, or that another program
// made first, is taken out of the record again.
template <typename Make> platform::Result MakeRecorded(InstallJournal& journal, const Make& make) {
    std::string recorded;
    bool made = false;
    const platform::Result opened = make(
        [&](const std::string& path) {
            recorded = path;
            return journal.Write(RecordLine::Directory(path));
        },
        made);
    return FinishRecordedMaking(opened, made, recorded, journal);
}

} // namespace

platform::Result MakeRecordedSubdirectory(Directory& parent, const std::string& name,
                                          InstallJournal& journal, Directory& child) {
    return MakeRecorded(journal, [&](const Directory::MakeHook& hook, bool& made) {
        return parent.OpenOrMakeSubdirectory(name, hook, child, made);
    });
}

platform::Result FinishRecordedMaking(platform::Result opened, bool made,
                                      const std::string& recorded, InstallJournal& journal) {
    if (recorded.empty() || made)
        return opened;
    const platform::Result retracted = journal.Write(RecordLine::Unmade(recorded));
    return opened ? retracted : opened;
}

namespace {

// The copy of one tree, walked with the source and the target directory
// each held open, so every file costs the same few calls whatever the depth
// and however full its folder: nothing is looked up from the drive's root
// below the tree's two roots. The walk decides every name on this thread;
// the files themselves are copied by the workers, in the walk's order as
// far as anyone can see.
class TreeCopy {
public:
    TreeCopy(const std::string& format, const CopyProgress& progress, InstallJournal& journal,
             CopyWorkers& workers)
        : m_format(format), m_progress(progress), m_journal(journal), m_workers(workers) {}

    // Fails with the walk's own failure; one of a file copied by the
    // workers stops the walk, and the workers tell it.
    platform::Result Copy(const std::shared_ptr<const Directory>& source,
                          const std::shared_ptr<Directory>& target) {
        std::vector<DirectoryEntry> entries;
        if (platform::Result listed = source->List(entries); !listed)
            return listed; // a partial copy is no copy
        // The names given to files still being copied: a second name of the
        // same letters in another case, file or folder, waits for them, so
        // it finds the file there as a single thread would.
        std::unordered_set<std::string> pending;
        auto waitIfPending = [&](const std::string& name) {
            if (pending.insert(platform::FoldCase(name)).second)
                return true;
            if (!m_workers.Drain())
                return false;
            pending.clear();
            pending.insert(platform::FoldCase(name));
            return true;
        };
        for (DirectoryEntry& entry : entries) {
            const std::string& name = entry.name;
            if (IsSkippedByWalks(name))
                continue;
            // Only what a Windows path can name is copied, as a path would be refused.
            DWORD refusal = ChildPathTooLong(*source, name) || ChildPathTooLong(*target, name)
                                ? DWORD{win::ERROR_FILENAME_EXCED_RANGE}
                                : platform::EntryNameError(name);
            if (refusal != win::ERROR_SUCCESS)
                return platform::Result::Failure(refusal);
            if (entry.kind == EntryKind::Directory) {
                if (!waitIfPending(name))
                    return StoppedForTheWorkers();
                auto targetChild = std::make_shared<Directory>();
                if (target->PrepareSubdirectory(name, *targetChild)) {
                    // Made only once every file before it is copied, as one
                    // thread makes it: when one of them fails, no folder
                    // after it is made or recorded. The walk goes on below
                    // it meanwhile; what it hands in there waits for it.
                    if (!m_workers.Step([this, target, targetChild] {
                            return MakeRecorded(m_journal, [&](const Directory::MakeHook& hook,
                                                               bool& made) {
                                return target->MakePreparedSubdirectory(hook, *targetChild, made);
                            });
                        }))
                        return StoppedForTheWorkers();
                } else {
                    // One that is there is opened once every file before
                    // it is copied, as one thread would find it.
                    if (!m_workers.Drain())
                        return StoppedForTheWorkers();
                    pending.clear();
                    if (platform::Result made =
                            MakeRecordedSubdirectory(*target, name, m_journal, *targetChild);
                        !made)
                        return made;
                }
                if (NamesADemo(name))
                    m_workers.Then([this, status = FormatStatus(m_format, name)] {
                        Show(m_progress, status);
                    });
                auto sourceChild = std::make_shared<Directory>();
                if (const auto opened = source->OpenSubdirectory(name, *sourceChild);
                    opened.kind != Directory::Opened::Yes)
                    return platform::Result::Failure(opened.error);
                if (platform::Result copied = Copy(sourceChild, targetChild); !copied)
                    return copied;
                continue;
            }
            if (!waitIfPending(name))
                return StoppedForTheWorkers();
            Directory::CopyTarget prepared = target->PrepareCopyIn(name);
            // Recorded as the file system will hold it: an existing file
            // keeps its own spelling.
            std::string recorded = target->ChildPath(prepared.name);
            if (!m_workers.Copy(source, target, std::move(entry), std::move(prepared),
                                std::move(recorded)))
                return StoppedForTheWorkers();
        }
        m_workers.Then([this] { Step(m_progress); });
        return {};
    }

private:
    // A file the workers copied failed: theirs is the failure the copy
    // reports, as it comes first in the walk's order.
    static platform::Result StoppedForTheWorkers() {
        return platform::Result::Failure(win::ERROR_CANCELLED);
    }

    const std::string& m_format;
    const CopyProgress& m_progress;
    InstallJournal& m_journal;
    CopyWorkers& m_workers;
};

// A directory the caller keeps open for the whole copy, shared with the
// workers without being owned by them.
template <typename D> std::shared_ptr<D> Borrowed(D& directory) {
    return std::shared_ptr<D>(std::shared_ptr<D>(), &directory);
}

// Copies one tree with workers of its own: every file is in place, or the
// copy failed, when it returns.
platform::Result CopyTree(const Directory& source, Directory& target, const std::string& format,
                          const CopyProgress& progress, InstallJournal& journal) {
    CopyWorkers workers(platform::WorkerThreads(), journal);
    TreeCopy copy(format, progress, journal, workers); // outlives the progress it hands in
    if (const platform::Result copied = copy.Copy(Borrowed(source), Borrowed(target)); !copied)
        workers.FailHere(copied);
    return workers.Finish();
}

// The steps of one tree: its root and every directory beneath it. A
// directory that cannot be listed counts alone, as a walk takes it for empty.
int CountSteps(const Directory& directory) {
    int steps = 1;
    std::vector<DirectoryEntry> entries;
    (void)directory.List(entries); // what cannot be listed counts alone
    for (const DirectoryEntry& entry : entries) {
        if (IsSkippedByWalks(entry.name) || entry.kind != EntryKind::Directory)
            continue;
        Directory child;
        steps += directory.OpenSubdirectory(entry.name, child) == Directory::Opened::Yes
                     ? CountSteps(child)
                     : 1;
    }
    return steps;
}

// A tree of the CD: a disc without it, or with a file of its name, has
// nothing of it to install; one that cannot be opened is another matter.
platform::Outcome<Directory::Opened> OpenTree(const Directory& cd, const char* name,
                                              Directory& tree) {
    if (!cd.IsOpen())
        return {Directory::Opened::Missing, win::ERROR_PATH_NOT_FOUND};
    return cd.OpenSubdirectory(name, tree);
}

bool IsNoTree(platform::Outcome<Directory::Opened> opened) {
    return opened == Directory::Opened::Missing || opened == Directory::Opened::NotDirectory;
}

} // namespace

platform::Result CopyDirectory(const Directory& source, Directory& target,
                               const std::string& format, const CopyProgress& progress,
                               InstallJournal& journal) {
    return CopyTree(source, target, format, progress, journal);
}

int CountCopySteps(const std::string& programDirectory) {
    Directory cd;
    (void)cd.Open(programDirectory, Directory::Below::Follow); // no CD: each tree one step
    int steps = 0;
    for (const char* name : {"bin", "src"}) {
        Directory tree;
        steps += OpenTree(cd, name, tree) == Directory::Opened::Yes ? CountSteps(tree) : 1;
    }
    return steps;
}

platform::Result CopyInstallation(const std::string& programDirectory,
                                  const std::string& destination, const CopyProgress& progress,
                                  InstallJournal& journal) {
    // The destination is looked up once; everything else is reached from it
    // by name. Only its last level is made: a missing parent fails.
    Directory installation;
    std::string recorded;
    bool made = false;
    const platform::Result opened = installation.OpenOrMake(
        destination, Directory::Below::Confine,
        [&](const std::string& path) {
            recorded = path;
            platform::Result begun = journal.Write(RecordLine::Install(path));
            return begun ? journal.Write(RecordLine::Directory(path)) : begun;
        },
        made);
    if (platform::Result finished = FinishRecordedMaking(opened, made, recorded, journal);
        !finished)
        return finished;
    if (!made)
        if (platform::Result begun = journal.Write(RecordLine::Install(installation.Path()));
            !begun)
            return begun;

    Directory bin, src;
    for (auto [name, tree] : {std::pair{"bin", &bin}, std::pair{"src", &src}})
        if (platform::Result made = MakeRecordedSubdirectory(installation, name, journal, *tree);
            !made)
            return made;
    Show(progress, kInstallingExecutables);

    Directory cd;
    const auto cdOpened = cd.Open(programDirectory, Directory::Below::Follow);
    if (cdOpened != Directory::Opened::Yes && !IsNoTree(cdOpened))
        return platform::Result::Failure(cdOpened.error);
    auto copyTree = [&](const char* name, Directory& target, const char* format) {
        if (progress.treeBegins)
            progress.treeBegins(format);
        Directory tree;
        const auto treeOpened = OpenTree(cd, name, tree);
        if (IsNoTree(treeOpened)) {
            Step(progress);
            return platform::Result();
        }
        if (treeOpened != Directory::Opened::Yes)
            return platform::Result::Failure(treeOpened.error);
        return CopyDirectory(tree, target, format, progress, journal);
    };
    platform::Result copied = copyTree("bin", bin, kExecutableFormat);
    return copied ? copyTree("src", src, kSourceFormat) : copied;
}
