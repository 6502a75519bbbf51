#include "engine/CopyWorkers.h"

#include "platform/files/LongWork.h"

using platform::Directory;

namespace {

// Files go to a thread a few at a time, so the threads seldom need to wake
// one another or take a lock, yet few enough that a folder's files are
// shared among them: each folder waits for every file before it, and a
// long run left to one thread would keep the other idle there.
constexpr std::size_t kBatch = 8;

} // namespace

CopyWorkers::CopyWorkers(int threads, InstallJournal& journal)
    : m_journal(journal),
      // The progress the walking thread shows is picked up at its wake-ups.
      m_queue(
          threads, [this](Task& task) { Run(task); }, [this] { ShowReady(); }) {}

void CopyWorkers::Run(Task& task) {
    std::uint64_t failed = Queue::kNone;
    DWORD error = 0;
    if (task.step) {
        if (m_queue.MayBegin(task.first))
            if (const platform::Result stepped = task.step(); !stepped) {
                failed = task.first;
                error = stepped.Error();
                m_queue.StopAfter(failed);
            }
        m_queue.Done(task.first, 1, failed, error);
        return;
    }
    // The run's new files are written under no name first, then recorded
    // with one append, then named: each is still recorded before it takes
    // its name, and the record's lock and the disk are asked once a run.
    struct Written {
        std::size_t index;
        platform::UnnamedFile file;
    };
    std::vector<Written> written;
    std::vector<RecordLine> lines;
    written.reserve(task.files.size());
    lines.reserve(task.files.size());
    auto fail = [&](std::uint64_t ordinal, const platform::Result& failure) {
        if (ordinal >= failed) // the first in the walk's order is the one told
            return;
        failed = ordinal;
        error = failure.Error();
        // The other threads begin nothing after it from now on, not only
        // once this run of files is through.
        m_queue.StopAfter(ordinal);
    };
    auto name = [&] {
        std::size_t named = 0;
        if (!written.empty()) {
            if (const platform::Result recorded = m_journal.WriteAll(lines); !recorded) {
                fail(task.first + written.front().index, recorded);
            } else {
                for (; named < written.size(); ++named) {
                    Written& w = written[named];
                    if (platform::Result nameGiven =
                            task.target->NameCopy(task.files[w.index].prepared, w.file);
                        !nameGiven) {
                        fail(task.first + w.index, nameGiven);
                        break;
                    }
                }
            }
        }
        // A record that cannot be written, or a name that cannot be given,
        // keeps every later file of the run from taking its name.
        for (std::size_t i = named; i < written.size(); ++i)
            task.target->DropCopy(written[i].file);
        written.clear();
        lines.clear();
        return failed == Queue::kNone;
    };
    for (std::size_t i = 0; i < task.files.size(); ++i) {
        const std::uint64_t ordinal = task.first + i;
        // Nothing after a failure is begun.
        if (!m_queue.MayBegin(ordinal))
            break;
        File& file = task.files[i];
        // Left with the archive attribute alone, whatever the CD's file
        // carried. The stamp is the copy's own, as its file system keeps it,
        // so Uninstall never takes an untouched file for one the user
        // changed. It is recorded before the file takes its name: a program
        // killed in between leaves a record of a file that is not there,
        // which Uninstall passes over, never a file that no record names; a
        // record that cannot be written keeps the file from taking its name
        // at all, and so does every later one.
        if (file.prepared.replacing) {
            // A copy that replaces another is named alone, after the new
            // files before it, and with a second line once it has: the
            // record no longer needs to accept the one it replaced.
            if (!name())
                break;
            platform::Result copied = task.target->WriteCopyIn(
                *task.source, file.entry, file.prepared, win::FILE_ATTRIBUTE_ARCHIVE,
                [&](const win::FileStamp& stamp) {
                    return m_journal.Write(RecordLine::File(file.recorded, stamp));
                });
            if (copied)
                copied = m_journal.Write(RecordLine::Named(file.recorded));
            if (!copied) {
                fail(ordinal, copied);
                break;
            }
        } else {
            Written w{i, {}};
            if (platform::Result copied = task.target->WriteCopyUnnamed(
                    *task.source, file.entry, file.prepared, win::FILE_ATTRIBUTE_ARCHIVE, w.file);
                !copied) {
                fail(ordinal, copied);
                break;
            }
            lines.push_back(RecordLine::File(std::move(file.recorded), w.file.stamp));
            written.push_back(std::move(w));
        }
        platform::KeepResponsive(); // on the window's thread, when it copies alone
    }
    name();
    m_queue.Done(task.first, task.files.size(), failed, error);
}

bool CopyWorkers::Copy(std::shared_ptr<const Directory> source,
                       std::shared_ptr<const Directory> target, platform::DirectoryEntry entry,
                       Directory::CopyTarget prepared, std::string recorded) {
    if (!m_gathering.files.empty() &&
        (m_gathering.source != source || m_gathering.target != target))
        Flush();
    if (m_gathering.files.empty()) {
        m_gathering.first = m_handedIn;
        m_gathering.files.reserve(m_queue.Threads() == 0 ? 1 : kBatch);
        m_gathering.source = std::move(source);
        m_gathering.target = std::move(target);
    }
    m_gathering.files.push_back({std::move(entry), std::move(prepared), std::move(recorded)});
    ++m_handedIn;
    // Alone, each file is copied as it comes.
    if (m_queue.Threads() == 0 || m_gathering.files.size() >= kBatch)
        Flush();
    ShowReady();
    platform::KeepResponsive();
    return !Failed();
}

void CopyWorkers::Flush() {
    if (m_gathering.files.empty())
        return;
    Task task = std::move(m_gathering);
    m_gathering = Task{};
    m_queue.Hand(std::move(task), m_handedIn);
}

bool CopyWorkers::Step(std::function<platform::Result()> step) {
    Flush();
    Task task;
    task.first = m_handedIn++;
    task.step = std::move(step);
    m_queue.Hand(std::move(task), m_handedIn, true);
    ShowReady();
    return !Failed();
}

void CopyWorkers::Then(std::function<void()> show) {
    m_shows.emplace_back(m_handedIn, std::move(show));
    ShowReady();
}

bool CopyWorkers::Drain() {
    Flush();
    m_queue.WaitForAllOrAFailure();
    ShowReady();
    return !Failed();
}

void CopyWorkers::FailHere(platform::Result failure) {
    Flush();
    m_queue.Fail(m_handedIn, failure.Error());
}

platform::Result CopyWorkers::Finish() {
    Flush();
    m_queue.WaitForAll();
    ShowReady();
    const auto failure = m_queue.Failure();
    return failure ? platform::Result::Failure(*failure) : platform::Result();
}

void CopyWorkers::ShowReady() {
    // Read without the queue's lock, and run with none held: a status line
    // repaints, and painting may take a while.
    const std::uint64_t ready = m_queue.Settled();
    while (!m_shows.empty() && m_shows.front().first <= ready) {
        auto show = std::move(m_shows.front().second);
        m_shows.pop_front();
        show();
        // Many may be ready at once, and each may take a while to paint:
        // the window moves between them.
        platform::KeepResponsive();
    }
}
