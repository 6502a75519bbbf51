#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/Directory.h"
#include "platform/files/FileStamp.h"
#include "platform/files/OrderedWorkQueue.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Deletes the files of a removal on threads of their own while the thread
// that hands them in goes on reaching the next folders, so a removal keeps
// every processor busy, yet what comes of it is what one thread would have
// done: every file before the first failure, in the order handed in, is
// tried, and no file after it is begun (the few another thread has under
// way may still go). Each thread works through a run of one folder's files
// in a directory object of its own, so no object is shared between threads.
// The thread that hands the files in (the window's) is told of each file
// dealt with, in order, and keeps the window painting while it waits.
class RemovalWorkers {
public:
    using Removal = platform::Directory::Removal;
    struct Outcome {
        std::optional<Removal> removal; // nothing: never tried
        DWORD error = 0;                // the error its call gave back
    };

    // `threads` deleting threads (see platform::WorkerThreads); with none,
    // each file is deleted on the calling thread as it is handed in.
    // `dealtWith` is called on the calling thread once for each file, in
    // order, none after a failure.
    RemovalWorkers(int threads, std::function<void()> dealtWith);
    RemovalWorkers(const RemovalWorkers&) = delete;
    RemovalWorkers& operator=(const RemovalWorkers&) = delete;

    // Hands in the next file: `name` in `directory`, deleted only while it
    // is unchanged (Directory::DeleteFileIfUnchanged). The directory object
    // is not kept: a thread works in a copy of it. False when a failure is
    // known: the removal then hands in no more.
    bool Delete(const platform::Directory& directory, std::string name, const win::FileStamp& stamp,
                const std::optional<win::FileStamp>& other);
    // The next file's outcome, known without deleting it (its folder could
    // not be reached), with its error.
    bool Decided(Removal removal, DWORD error);
    // Waits for every file handed in: the outcome of each, in the order
    // handed in.
    std::vector<Outcome> Finish();

private:
    struct File {
        std::string name;
        win::FileStamp stamp;
        std::optional<win::FileStamp> other; // a stamp it may have all the same
    };
    // Consecutive files of one folder.
    struct Task {
        std::uint64_t first = 0;
        platform::Directory directory;
        std::vector<File> files;
    };
    using Queue = platform::OrderedWorkQueue<Task>;

    bool Failed() const { return m_queue.Failed(); }
    void Run(Task& task);
    void Flush();
    // Keeps what a run did, then counts its files as done.
    void Finished(std::uint64_t first, std::vector<Outcome>& outcomes);
    // Tells of the files dealt with in order, up to the first failure.
    void TellDealtWith();

    std::function<void()> m_dealtWith;
    std::uint64_t m_handedIn = 0; // the handing thread's alone
    std::uint64_t m_told = 0;     // likewise
    Task m_gathering;             // likewise
    bool m_gatheringOpen = false; // likewise: m_gathering has a directory

    std::mutex m_outcomesMutex;     // guards m_outcomes, which the threads fill
    std::deque<Outcome> m_outcomes; // one for every file finished so far, in order
    Queue m_queue;                  // last: its threads stop before anything they use goes
};
