#include "engine/CopyWorkers.h"

#include "platform/base/LastError.h"
#include "platform/files/LongWork.h"

#include <atomic>
#include <chrono>

using platform::Directory;

namespace {

// Files go to a thread a few at a time, so the threads seldom need to wake
// one another, yet few enough that a folder's files are shared among them.
constexpr std::size_t kBatch = 8;
// Enough waiting batches that no thread runs dry while the walk lists a
// folder, few enough that the folders they hold open stay few.
constexpr std::size_t kQueued = 32;
constexpr std::size_t kRefill = kQueued / 2;

} // namespace

CopyWorkers::CopyWorkers(int threads, InstallJournal& journal)
    : m_journal(journal), m_threadCount(threads) {}

CopyWorkers::~CopyWorkers() {
    {
        // Nothing more is begun once the walk is given up.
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

void CopyWorkers::Work(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    while (true) {
        if (!m_work.wait(lock, stop, [this] { return !m_queue.empty(); }))
            return;
        Task task = std::move(m_queue.front());
        m_queue.pop_front();
        if (m_walkerWaits && m_queue.size() == kRefill)
            m_walker.notify_one();
        lock.unlock();
        Run(task);
        task = Task{}; // its folders are let go of here, not under the lock
        lock.lock();
    }
}

void CopyWorkers::Run(Task& task) {
    std::uint64_t failed = kNone;
    DWORD error = 0;
    for (std::size_t i = 0; i < task.files.size(); ++i) {
        const std::uint64_t ordinal = task.first + i;
        // Nothing after a failure is begun.
        if (m_failedAtSeen.load(std::memory_order_acquire) < ordinal)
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
        if (!task.target->WriteCopyIn(*task.source, file.entry, file.prepared,
                                      win::FILE_ATTRIBUTE_ARCHIVE,
                                      [&](const win::FileStamp& written) {
                                          return m_journal.FileWritten(file.recorded, written);
                                      })) {
            failed = ordinal;
            error = win::GetLastError();
            break;
        }
        platform::KeepResponsive(); // on the window's thread, when it copies alone
    }
    Finished(task.first, task.files.size(), failed, error);
}

void CopyWorkers::Finished(std::uint64_t first, std::size_t count, std::uint64_t failed,
                           DWORD error) {
    std::unique_lock lock(m_mutex);
    if (failed < m_failedAt) {
        m_failedAtSeen = m_failedAt = failed;
        m_failure = error;
    }
    const auto end = static_cast<std::size_t>(first + count - m_finished);
    if (m_doneAhead.size() < end)
        m_doneAhead.resize(end, false);
    for (std::size_t slot = end - count; slot < end; ++slot)
        m_doneAhead[slot] = true;
    while (!m_doneAhead.empty() && m_doneAhead.front()) {
        m_doneAhead.pop_front();
        ++m_finished;
    }
    if (m_walkerWaits && (failed != kNone || m_finished == m_queued))
        m_walker.notify_one();
}

bool CopyWorkers::Copy(std::shared_ptr<const Directory> source,
                       std::shared_ptr<const Directory> target, platform::DirectoryEntry entry,
                       Directory::CopyTarget prepared, std::string recorded) {
    if (!m_gathering.files.empty() &&
        (m_gathering.source != source || m_gathering.target != target))
        Flush();
    if (m_gathering.files.empty()) {
        m_gathering.first = m_handedIn;
        m_gathering.source = std::move(source);
        m_gathering.target = std::move(target);
    }
    m_gathering.files.push_back({std::move(entry), std::move(prepared), std::move(recorded)});
    ++m_handedIn;
    // Alone, each file is copied as it comes.
    if (m_threadCount == 0 || m_gathering.files.size() >= kBatch)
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
    if (m_threadCount == 0) {
        Run(task);
        return;
    }
    // Started with the first files, so a tree without any costs no threads.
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

void CopyWorkers::Then(std::function<void()> show) {
    m_shows.emplace_back(m_handedIn, std::move(show));
    ShowReady();
}

bool CopyWorkers::Drain() {
    Flush();
    WaitWhile([this] { return m_finished < m_queued && m_failedAt == kNone; });
    ShowReady();
    return !Failed();
}

void CopyWorkers::FailHere() {
    const DWORD error = win::GetLastError();
    Flush();
    std::lock_guard lock(m_mutex);
    if (m_handedIn < m_failedAt) {
        m_failedAtSeen = m_failedAt = m_handedIn;
        m_failure = error;
    }
}

bool CopyWorkers::Finish() {
    Flush();
    WaitWhile([this] { return m_finished < m_queued; });
    ShowReady();
    std::lock_guard lock(m_mutex);
    if (m_failedAt == kNone)
        return true;
    win::SetLastError(m_failure);
    return false;
}

void CopyWorkers::ShowReady() {
    std::uint64_t finished, failedAt;
    {
        std::lock_guard lock(m_mutex);
        finished = m_finished;
        failedAt = m_failedAt;
    }
    // Run outside the lock: a status line repaints, and painting may take a
    // while.
    while (!m_shows.empty() && m_shows.front().first <= finished &&
           m_shows.front().first <= failedAt) {
        auto show = std::move(m_shows.front().second);
        m_shows.pop_front();
        const DWORD error = win::GetLastError();
        show();
        win::SetLastError(error);
    }
}

template <typename Busy> void CopyWorkers::WaitWhile(Busy busy) {
    std::unique_lock lock(m_mutex);
    while (busy()) {
        m_walkerWaits = true;
        m_walker.wait_for(lock, std::chrono::milliseconds(platform::kResponsiveIntervalMs));
        m_walkerWaits = false;
        lock.unlock();
        ShowReady();
        platform::KeepResponsive();
        lock.lock();
    }
}
