#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/LongWork.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

// Tasks handed in by one thread (the window's) and run on threads of their
// own, yet followed in the order they were handed in, so that what the
// handing thread shows and reports is what one thread would have done. Each
// task covers a run of consecutive items (files), numbered from 0 in the
// order handed in; the queue knows which items are done (every one before
// the first still under way) and which failed first in that order, and
// nothing after a known failure is to be begun. The handing thread keeps the
// window painting while it waits, and is called back to show what it may.
template <typename Task> class OrderedWorkQueue {
public:
    static constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

    // `threads` threads (see platform::WorkerThreads); with none, each task
    // is run on the handing thread as it is handed in. `run` runs a task and
    // tells of it with Done. `whileWaiting` is called on the handing thread,
    // outside the lock, each time it wakes while it waits: for what it waits
    // on (room in the queue, the end, a failure) and at its regular
    // wake-ups, not for every task done, so it shows progress a few tasks
    // at a time and takes no processor from the threads for each.
    OrderedWorkQueue(int threads, std::function<void(Task&)> run,
                     std::function<void()> whileWaiting)
        : m_run(std::move(run)), m_whileWaiting(std::move(whileWaiting)), m_threadCount(threads) {}
    // Begins nothing more, and waits for what is under way.
    ~OrderedWorkQueue() {
        {
            std::lock_guard lock(m_mutex);
            if (m_failedAt == kNone)
                m_failedAt = m_finished;
            Lower(m_failedAtSeen, m_failedAt);
            m_stopping = true;
        }
        m_work.notify_all();
        for (auto& thread : m_threads)
            thread.join();
    }
    OrderedWorkQueue(const OrderedWorkQueue&) = delete;
    OrderedWorkQueue& operator=(const OrderedWorkQueue&) = delete;

    // On the handing thread: hands in a task whose items end before `end`.
    // An `inOrder` task (one item, `end` - 1) is begun only once every item
    // before it is done, and no task handed in after it is begun before it
    // is done: work the later tasks need, which must not be done when an
    // earlier item fails. When the queue is full, waits until half of it is
    // taken or a failure is known.
    void Hand(Task task, std::uint64_t end, bool inOrder = false) {
        if (m_threadCount == 0) {
            m_run(task);
            return;
        }
        // Started with the first task, so work without any costs no threads.
        while (static_cast<int>(m_threads.size()) < m_threadCount)
            m_threads.emplace_back([this] { Work(); });
        std::unique_lock lock(m_mutex);
        m_queue.push_back({std::move(task), inOrder ? end - 1 : kNone});
        m_queued = end;
        // A thread that sleeps is woken; one busy takes it when it is
        // through. One held back is woken for when what it waits for is done.
        const bool wake = WakeOneFor(Takeable());
        const bool full = m_queue.size() >= kQueued && m_failedAt == kNone;
        lock.unlock();
        Notify(wake, m_work);
        if (full) {
            WaitWhile([this] { return m_queue.size() > kRefill && m_failedAt == kNone; });
        }
    }
    // On the handing thread: waits until every item handed in is done.
    void WaitForAll() {
        WaitWhile([this] { return m_finished < m_queued; });
    }
    // Likewise, or until a failure is known.
    void WaitForAllOrAFailure() {
        WaitWhile([this] { return m_finished < m_queued && m_failedAt == kNone; });
    }

    int Threads() const { return m_threadCount; }

    // Whether item `ordinal` may be begun: no failure before it is known.
    bool MayBegin(std::uint64_t ordinal) const {
        return m_failedAtSeen.load(std::memory_order_acquire) >= ordinal;
    }
    // Item `ordinal` failed: the other threads begin nothing after it from
    // now on, not only once its task is Done.
    void StopAfter(std::uint64_t ordinal) { Lower(m_failedAtSeen, ordinal); }
    // The items from `first` on, `count` of them, are done (tried or not);
    // `failed` is the first of them that failed (kNone: none did), with the
    // error its call gave back.
    void Done(std::uint64_t first, std::size_t count, std::uint64_t failed = kNone,
              DWORD error = 0) {
        std::unique_lock lock(m_mutex);
        if (failed < m_failedAt) {
            m_failedAt = failed;
            m_failure = error;
        }
        Lower(m_failedAtSeen, m_failedAt);
        const auto end = static_cast<std::size_t>(first + count - m_finished);
        if (m_doneAhead.size() < end)
            m_doneAhead.resize(end, false);
        for (std::size_t slot = end - count; slot < end; ++slot)
            m_doneAhead[slot] = true;
        while (!m_doneAhead.empty() && m_doneAhead.front()) {
            m_doneAhead.pop_front();
            ++m_finished;
        }
        // After the failure: whoever reads it sees the failure among these.
        m_finishedSeen.store(m_finished, std::memory_order_release);
        // A task held back for these may be begun now. A thread that sleeps
        // is woken for it even when this one is of the queue's own and goes
        // back for more: on a busy machine this one may not run again for a
        // while, and the task would wait for it.
        const bool wake = WakeOneFor(Takeable());
        const bool tell = m_handerWaits && (failed != kNone || m_finished >= m_queued);
        lock.unlock();
        Notify(wake, m_work);
        Notify(tell, m_handing);
    }
    // The work itself failed at item `ordinal` (none of its own), with `error`.
    void Fail(std::uint64_t ordinal, DWORD error) {
        std::lock_guard lock(m_mutex);
        if (ordinal < m_failedAt) {
            m_failedAt = ordinal;
            m_failure = error;
            Lower(m_failedAtSeen, ordinal);
        }
    }

    // Every item before this one is done, and none of them failed. Read
    // without the lock, as often as for every item.
    std::uint64_t Settled() const {
        // Done first: a failure is seen before the items it ends count as
        // done, so the failure read next is never older than those items.
        const std::uint64_t finished = m_finishedSeen.load(std::memory_order_acquire);
        return std::min(finished, m_failedAtSeen.load(std::memory_order_acquire));
    }
    // Whether a failure is known already.
    bool Failed() const { return m_failedAtSeen.load(std::memory_order_acquire) != kNone; }
    // The error of the first failure in order, if one is known.
    std::optional<DWORD> Failure() {
        std::lock_guard lock(m_mutex);
        if (m_failedAt == kNone)
            return std::nullopt;
        return m_failure;
    }

private:
    // Enough waiting tasks that no thread runs dry while the handing thread
    // reaches the next folder, few enough that the folders they hold open
    // stay few.
    static constexpr std::size_t kQueued = 32;
    static constexpr std::size_t kRefill = kQueued / 2;

    static void Lower(std::atomic<std::uint64_t>& value, std::uint64_t to) {
        std::uint64_t now = value.load(std::memory_order_acquire);
        while (to < now && !value.compare_exchange_weak(now, to))
            ;
    }

    // Whether the front task may be begun: an in-order one once every item
    // before it is done, and none while an in-order one is under way.
    bool Takeable() const {
        if (m_queue.empty() || m_finished < m_inOrderEnd)
            return false;
        return m_queue.front().inOrderAt == kNone || m_finished >= m_queue.front().inOrderAt;
    }

    // Whether the front task and the one after it may both be begun: one
    // thread takes the first, and another may take the second.
    bool SecondTakeable() const {
        return m_queue.size() >= 2 && m_queue[0].inOrderAt == kNone &&
               m_queue[1].inOrderAt == kNone && Takeable();
    }

    // Whether to wake a sleeping thread for a task there for the taking
    // (counted as woken from now on): not when every sleeping one is woken
    // already, so a thread is woken once, not once for every task handed in
    // while it wakes. The caller notifies m_work once it lets go of the lock.
    bool WakeOneFor(bool takeable) {
        if (!takeable || m_idle <= m_waking)
            return false;
        ++m_waking;
        return true;
    }
    // Notified with the lock let go of: a thread woken with it held would
    // only wake to wait for it.
    static void Notify(bool notify, std::condition_variable& condition) {
        if (notify)
            condition.notify_one();
    }

    void Work() {
        std::unique_lock lock(m_mutex);
        while (true) {
            while (!m_stopping && !Takeable()) {
                ++m_idle;
                m_work.wait(lock);
                --m_idle;
                if (m_waking > 0)
                    --m_waking;
            }
            if (m_stopping)
                return;
            // Others there for the taking wake one more thread, which does
            // the same in turn: a thread is woken only for a task it finds.
            const bool wake = WakeOneFor(SecondTakeable());
            Queued queued = std::move(m_queue.front());
            m_queue.pop_front();
            if (queued.inOrderAt != kNone)
                m_inOrderEnd = queued.inOrderAt + 1;
            const bool room = m_handerWaits && m_queue.size() == kRefill;
            lock.unlock();
            Notify(wake, m_work);
            Notify(room, m_handing);
            m_run(queued.task);
            queued = Queued{}; // what it holds open is let go of here, not under the lock
            lock.lock();
        }
    }

    // On the handing thread: waits while `busy` holds (m_mutex held), waking
    // now and then to show what it may and to let the window paint.
    template <typename Busy> void WaitWhile(Busy busy) {
        std::unique_lock lock(m_mutex);
        while (busy()) {
            m_handerWaits = true;
            m_handing.wait_for(lock, std::chrono::milliseconds(kResponsiveIntervalMs));
            m_handerWaits = false;
            lock.unlock();
            m_whileWaiting();
            KeepResponsive();
            lock.lock();
        }
    }

    const std::function<void(Task&)> m_run;
    const std::function<void()> m_whileWaiting;

    std::mutex m_mutex;                // guards everything below but the threads
    std::condition_variable m_work;    // for the threads: a task is waiting, or the end
    std::condition_variable m_handing; // for the handing thread: room, the end, a failure
    struct Queued {
        Task task;
        std::uint64_t inOrderAt = kNone; // its item, for an in-order task
    };
    std::deque<Queued> m_queue;
    std::uint64_t m_inOrderEnd = 0; // nothing is begun before the items below this are done
    int m_idle = 0;                 // threads waiting for a task
    int m_waking = 0;               // of them, those woken already
    bool m_stopping = false;        // the threads take no more tasks
    std::uint64_t m_queued = 0;     // the items handed to the threads
    std::uint64_t m_finished = 0;   // every item before this one is done
    std::deque<bool> m_doneAhead;   // done items from m_finished on
    std::atomic<std::uint64_t> m_finishedSeen{0}; // read without the lock
    std::uint64_t m_failedAt = kNone;
    std::atomic<std::uint64_t> m_failedAtSeen{kNone}; // read without the lock between items
    DWORD m_failure = 0;
    bool m_handerWaits = false;
    const int m_threadCount;
    std::vector<std::jthread> m_threads; // last: stopped before anything they use goes
};

} // namespace platform
