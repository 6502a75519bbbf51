#pragma once

#include "engine/InstallJournal.h"
#include "platform/files/Directory.h"
#include "platform/files/OrderedWorkQueue.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Copies the files of a walk on threads of their own while the walk goes
// on, so a copy keeps every processor busy, yet what a person is shown
// follows the walk's order as if one thread did it all: the progress handed
// in between files is shown once every file before it is copied, and a
// failure is reported with the error of the first file, in the walk's
// order, that failed. Files are handed to the threads a few consecutive
// ones at a time; once a file fails no file after it is begun, but those
// other threads have under way at that moment may still be written (recorded
// before it takes its name, as every file is). The walk makes each folder
// only once Drain says every file before it is copied, so such a file lies
// between the failing one and the next folder in the walk's order, in a
// folder one thread would have made too, and no folder after a failure is
// made or recorded: each folder is made by a step of its own (see Step)
// that waits for every file before it, while the walk goes on handing in
// the files below it. The thread that hands the work in (the window's)
// shows the progress and keeps the window painting while it waits.
class CopyWorkers {
public:
    // `threads` copying threads (see platform::WorkerThreads); with none, each file is copied on
    // the calling thread as it is handed in.
    CopyWorkers(int threads, InstallJournal& journal);
    CopyWorkers(const CopyWorkers&) = delete;
    CopyWorkers& operator=(const CopyWorkers&) = delete;

    // Hands in the next file of the walk: `entry` of `source`, written into
    // `target` as `prepared` says (see Directory::PrepareCopyIn), left with
    // the archive attribute alone and recorded as `recorded`. Both
    // directories are kept open until it is done. False when a failure is
    // known: the walk then stops.
    bool Copy(std::shared_ptr<const platform::Directory> source,
              std::shared_ptr<const platform::Directory> target, platform::DirectoryEntry entry,
              platform::Directory::CopyTarget prepared, std::string recorded);
    // Hands in work the files handed in after it need (the making of their
    // folder): it is done on one of the threads once every file before it
    // is copied, and none after it is begun before it is done; nothing is
    // done after a failure. Its failure fails the copy there. False when a
    // failure is known: the walk then stops.
    bool Step(std::function<platform::Result()> step);
    // Progress to show once every file handed in so far is copied.
    void Then(std::function<void()> show);
    // Waits until every file handed in so far is copied: what the walk does
    // next then comes after them. False when one failed.
    bool Drain();
    // Whether a file handed in has failed already (the walk then stops).
    bool Failed() const { return m_queue.Failed(); }
    // The walk itself failed here, after the files handed in so far.
    void FailHere(platform::Result failure);
    // Waits for every file handed in: success when all were copied;
    // otherwise the first failure in the walk's order.
    platform::Result Finish();

private:
    struct File {
        platform::DirectoryEntry entry;
        platform::Directory::CopyTarget prepared;
        std::string recorded;
    };
    // Consecutive files of one folder, or a step.
    struct Task {
        std::uint64_t first = 0;
        std::shared_ptr<const platform::Directory> source, target;
        std::vector<File> files;
        std::function<platform::Result()> step;
    };
    using Queue = platform::OrderedWorkQueue<Task>;

    void Run(Task& task);
    // Hands the files gathered so far to the threads.
    void Flush();
    // The progress whose files are all copied (none past a failure).
    void ShowReady();

    InstallJournal& m_journal;
    std::uint64_t m_handedIn = 0; // the walking thread's alone
    Task m_gathering;             // likewise
    std::deque<std::pair<std::uint64_t, std::function<void()>>> m_shows; // likewise
    Queue m_queue; // last: its threads stop before anything they use goes
};
