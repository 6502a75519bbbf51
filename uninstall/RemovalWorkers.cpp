#include "uninstall/RemovalWorkers.h"

#include "platform/base/LastError.h"
#include "platform/files/LongWork.h"

namespace {

// A folder's files go to a thread in runs of this many, so the threads
// seldom need to wake one another, yet a large folder is shared.
constexpr std::size_t kBatch = 64;

} // namespace

RemovalWorkers::RemovalWorkers(int threads, std::function<void()> dealtWith)
    : m_dealtWith(std::move(dealtWith)),
      // The bar moves a few runs at a time, at the window's wake-ups: on a
      // bar of a few hundred pixels that is as smooth as every run.
      m_queue(
          threads, [this](Task& task) { Run(task); }, [this] { TellDealtWith(); }) {}

bool RemovalWorkers::Delete(const platform::Directory& directory, std::string name,
                            const win::FileStamp& stamp,
                            const std::optional<win::FileStamp>& other) {
    // The window is let paint as each run is handed on, not asked the time
    // for every file.
    if (m_gatheringOpen && m_gathering.directory.Path() != directory.Path()) {
        Flush();
        platform::KeepResponsive();
    }
    if (!m_gatheringOpen) {
        m_gathering.first = m_handedIn;
        if (const platform::Result duplicated = directory.Duplicate(m_gathering.directory);
            !duplicated) {
            // Out of descriptors: the file cannot be reached.
            Decided(Removal::Failed, duplicated.Error());
            return false;
        }
        m_gatheringOpen = true;
        // A run is seldom shorter: room for it at once, not grown file by file.
        m_gathering.files.reserve(kBatch);
    }
    m_gathering.files.push_back({std::move(name), stamp, other});
    ++m_handedIn;
    // Alone, each file is deleted as it comes, and the deleting keeps the
    // window painting.
    if (m_queue.Threads() == 0) {
        Flush();
    } else if (m_gathering.files.size() >= kBatch) {
        Flush();
        platform::KeepResponsive();
    }
    TellDealtWith();
    return !Failed();
}

bool RemovalWorkers::Decided(Removal removal, DWORD error) {
    // What is gathered comes first.
    Flush();
    std::vector<Outcome> outcomes{{removal, error}};
    Finished(m_handedIn++, outcomes);
    TellDealtWith();
    return !Failed();
}

void RemovalWorkers::Flush() {
    if (!m_gatheringOpen)
        return;
    Task task = std::move(m_gathering);
    m_gathering = Task{};
    m_gatheringOpen = false;
    m_queue.Hand(std::move(task), m_handedIn);
}

void RemovalWorkers::Run(Task& task) {
    std::vector<Outcome> outcomes(task.files.size());
    for (std::size_t i = 0; i < task.files.size(); ++i) {
        // Nothing after a failure is begun.
        if (!m_queue.MayBegin(task.first + i))
            break;
        const File& file = task.files[i];
        const auto removal =
            task.directory.DeleteFileIfUnchanged(file.name, file.stamp, file.other);
        outcomes[i] = {removal.kind, removal.error};
        if (removal == Removal::Failed) {
            // Seen at once by the other threads, so they begin nothing after it.
            m_queue.StopAfter(task.first + i);
            break;
        }
        platform::KeepResponsive(); // on the window's thread, when it deletes alone
    }
    Finished(task.first, outcomes);
}

void RemovalWorkers::Finished(std::uint64_t first, std::vector<Outcome>& outcomes) {
    std::uint64_t failed = Queue::kNone;
    DWORD error = 0;
    {
        std::lock_guard lock(m_outcomesMutex);
        // Room for every file up to these: the files handed in are counted
        // here, as they finish, not one by one as they come.
        if (m_outcomes.size() < first + outcomes.size())
            m_outcomes.resize(first + outcomes.size());
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            if (outcomes[i].removal == Removal::Failed && failed == Queue::kNone) {
                failed = first + i;
                error = outcomes[i].error;
            }
            m_outcomes[first + i] = std::move(outcomes[i]);
        }
    }
    // Kept before they count as done, so they are in place once all are.
    m_queue.Done(first, outcomes.size(), failed, error);
}

void RemovalWorkers::TellDealtWith() {
    // Read without the queue's lock, and told with none held: the bar
    // repaints, and painting may take a while.
    const std::uint64_t ready = m_queue.Settled();
    for (; m_told < ready; ++m_told)
        if (m_dealtWith)
            m_dealtWith();
}

std::vector<RemovalWorkers::Outcome> RemovalWorkers::Finish() {
    Flush();
    m_queue.WaitForAll();
    TellDealtWith();
    std::lock_guard lock(m_outcomesMutex);
    m_outcomes.resize(m_handedIn);
    return {m_outcomes.begin(), m_outcomes.end()};
}
