#include "uninstall/RemovalWorkers.h"

#include "platform/base/LastError.h"
#include "platform/files/LongWork.h"

#include <chrono>

namespace {

// A folder's files go to a thread in runs of this many, so the threads
// seldom need to wake one another, yet a large folder is shared.
constexpr std::size_t kBatch = 64;
// Enough waiting runs that no thread runs dry while the next folders are
// reached, few enough that the folders they hold open stay few.
constexpr std::size_t kQueued = 32;
constexpr std::size_t kRefill = kQueued / 2;

} // namespace

RemovalWorkers::RemovalWorkers(int threads, std::function<void()> dealtWith)
    : m_dealtWith(std::move(dealtWith)), m_threadCount(threads) {}

RemovalWorkers::~RemovalWorkers() {
    {
        // Nothing more is begun once the removal is given up.
        std::lock_guard lock(m_mutex);
        if (m_failedAt == kNone)
            m_failedAtSeen = m_failedAt = m_finished;
    }
    for (auto& thread : m_threads)
        thread.request_stop();
    m_work.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

bool RemovalWorkers::Delete(const platform::Directory& directory, std::string name,
                            const win::FileStamp& stamp) {
    if (m_gatheringOpen &&
        (m_gathering.files.size() >= kBatch || m_gathering.directory.Path() != directory.Path()))
        Flush();
    if (!m_gatheringOpen) {
        m_gathering.first = m_handedIn;
        if (!directory.Duplicate(m_gathering.directory)) {
            // Out of descriptors: the file cannot be reached.
            Decided(Removal::Failed);
            return false;
        }
        m_gatheringOpen = true;
    }
    m_gathering.files.push_back({std::move(name), stamp});
    ++m_handedIn;
    // Alone, each file is deleted as it comes.
    if (m_threadCount == 0)
        Flush();
    TellDealtWith();
    platform::KeepResponsive();
    return !Failed();
}

bool RemovalWorkers::Decided(Removal removal) {
    const DWORD error = win::GetLastError();
    // What is gathered comes first.
    Flush();
    std::uint64_t first = m_handedIn++;
    std::vector<Outcome> outcomes{{removal, error}};
    {
        std::lock_guard lock(m_mutex);
        Finished(first, outcomes);
    }
    TellDealtWith();
    return !Failed();
}

void RemovalWorkers::Flush() {
    if (!m_gatheringOpen)
        return;
    Task task = std::move(m_gathering);
    m_gathering = Task{};
    m_gatheringOpen = false;
    if (m_threadCount == 0) {
        Run(task);
        return;
    }
    // Started with the first files, so a removal without any costs no threads.
    while (static_cast<int>(m_threads.size()) < m_threadCount)
        m_threads.emplace_back([this](std::stop_token stop) { Work(stop); });
    std::unique_lock lock(m_mutex);
    m_queue.push_back(std::move(task));
    m_queued = m_handedIn;
    m_work.notify_one();
    if (m_queue.size() >= kQueued && m_failedAt == kNone) {
        lock.unlock();
        WaitWhile([this] { return m_queue.size() > kRefill && m_failedAt == kNone; });
    }
}

void RemovalWorkers::Work(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    while (true) {
        if (!m_work.wait(lock, stop, [this] { return !m_queue.empty(); }))
            return;
        Task task = std::move(m_queue.front());
        m_queue.pop_front();
        if (m_handingWaits && m_queue.size() == kRefill)
            m_handing.notify_one();
        lock.unlock();
        Run(task);
        task = Task{}; // its folder is let go of here, not under the lock
        lock.lock();
    }
}

void RemovalWorkers::Run(Task& task) {
    std::vector<Outcome> outcomes(task.files.size());
    for (std::size_t i = 0; i < task.files.size(); ++i) {
        // Nothing after a failure is begun.
        if (m_failedAtSeen.load(std::memory_order_acquire) < task.first + i)
            break;
        const File& file = task.files[i];
        const Removal removal = task.directory.DeleteFileIfUnchanged(file.name, file.stamp);
        outcomes[i] = {removal, win::GetLastError()};
        if (removal == Removal::Failed) {
            // Seen at once by the other threads, so they begin nothing after it.
            std::uint64_t seen = m_failedAtSeen.load(std::memory_order_acquire);
            while (task.first + i < seen &&
                   !m_failedAtSeen.compare_exchange_weak(seen, task.first + i))
                ;
            break;
        }
        platform::KeepResponsive(); // on the window's thread, when it deletes alone
    }
    std::lock_guard lock(m_mutex);
    Finished(task.first, outcomes);
}

void RemovalWorkers::Finished(std::uint64_t first, std::vector<Outcome>& outcomes) {
    // Room for every file up to these: the files handed in are counted
    // here, as they finish, not one by one as they come.
    if (m_outcomes.size() < first + outcomes.size()) {
        m_outcomes.resize(first + outcomes.size());
        m_done.resize(first + outcomes.size(), false);
    }
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const std::uint64_t ordinal = first + i;
        if (outcomes[i].removal == Removal::Failed && ordinal < m_failedAt)
            m_failedAt = ordinal;
        m_outcomes[ordinal] = std::move(outcomes[i]);
        m_done[ordinal] = true;
    }
    if (m_failedAt < m_failedAtSeen.load(std::memory_order_relaxed))
        m_failedAtSeen = m_failedAt;
    while (m_finished < m_done.size() && m_done[m_finished])
        ++m_finished;
    m_finishedSeen.store(m_finished, std::memory_order_release);
    if (m_handingWaits)
        m_handing.notify_one();
}

void RemovalWorkers::TellDealtWith() {
    // Read without the lock, once for every file: a failure is seen by
    // m_failedAtSeen before it is taken in.
    const std::uint64_t ready = std::min(m_finishedSeen.load(std::memory_order_acquire),
                                         m_failedAtSeen.load(std::memory_order_acquire));
    // Outside the lock: the bar repaints, and painting may take a while.
    for (; m_told < ready; ++m_told)
        if (m_dealtWith)
            m_dealtWith();
}

std::vector<RemovalWorkers::Outcome> RemovalWorkers::Finish() {
    Flush();
    WaitWhile([this] { return m_finished < m_queued; });
    TellDealtWith();
    std::lock_guard lock(m_mutex);
    m_outcomes.resize(m_handedIn);
    return {m_outcomes.begin(), m_outcomes.end()};
}

template <typename Busy> void RemovalWorkers::WaitWhile(Busy busy) {
    std::unique_lock lock(m_mutex);
    while (busy()) {
        m_handingWaits = true;
        m_handing.wait_for(lock, std::chrono::milliseconds(platform::kResponsiveIntervalMs));
        m_handingWaits = false;
        lock.unlock();
        TellDealtWith();
        platform::KeepResponsive();
        lock.lock();
    }
}
