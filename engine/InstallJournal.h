#pragma once

#include "engine/InstallRecord.h"
#include "platform/base/AtomicReplacement.h"
#include "platform/base/Result.h"
#include "platform/files/FileSystem.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// Writes the install record as the installation goes. Every directory and
// every file is appended before it takes its name, so a copy that fails, or
// a program killed mid-way, leaves a record naming all it put on the disk.
// Appends reach the file at once (a killed program loses none). A thread of
// the journal's own syncs them in batches, at most every 100 ms, so a
// machine that crashes loses little and no copy ever waits for the disk;
// Sync, which the installation calls before the user is told it is done,
// syncs all that was appended.
//
// The record Open writes is synced and takes its name on that thread too,
// while the Copying dialog comes up: nothing is made before the first
// entry, and every entry call waits until the record is on the disk.
//
// The entry calls may come from several threads at once: each line is
// appended whole, under one lock.
//
// An append that fails (a full or failing disk) is taken back whole, so the
// record never holds half a line, and every later one is refused: each
// entry call fails with the error, and the caller must then make nothing
// more.
class InstallJournal {
public:
    // Keeps the record in memory only; Open, before the first entry, keeps
    // it in the machine directory instead.
    InstallJournal() = default;
    ~InstallJournal();
    InstallJournal(const InstallJournal&) = delete;
    InstallJournal& operator=(const InstallJournal&) = delete;

    // Takes over the record in the machine directory: what earlier
    // installations recorded is merged in and written back compacted (a
    // line cut short by a crash goes), and every later entry is appended to
    // it. A record that cannot be trusted is set aside, not overwritten. The
    // temporary files of a killed rewrite go. The caller holds the
    // installation lock. Fails when the record cannot be written; one that
    // then cannot be synced or named fails the first entry call instead,
    // before anything is made, and the record on the disk stays as it was.
    platform::Result Open();

    // Appends the line, then applies it to the record. Fails when it cannot
    // be appended: then every later line is
    // refused too. A line that takes back or confirms an entry (unmade,
    // named) holds all the same and is applied; one that adds an entry is
    // not, and its caller must make nothing more. A line of a kind written
    // only when it changes something (an installation root named already,
    // `named` with no replacement pending) is left out when it would not.
    platform::Result Write(RecordLine line);

    // Write for several lines that add entries (files written), appended
    // at once: all of them or none, with the error. Each copying thread
    // records a run of files so, asking for the lock and the disk once for
    // the run.
    platform::Result WriteAll(std::vector<RecordLine>& lines);

    // Syncs now everything appended so far; fails when an append or a sync
    // failed, now or before.
    platform::Result Sync();

    // What was recorded: read it once no other thread writes entries.
    const InstallRecord& Record() const { return m_record; }

private:
    // With m_mutex held, in `lock`: waits until the record Open wrote is
    // synced and named, or could not be.
    void AwaitOpened(std::unique_lock<std::mutex>& lock);
    // Both with m_mutex held.
    platform::Result Append(bool writable, const std::string& text, std::uint64_t count);
    platform::Result Health() const;
    void SyncInBackground(std::stop_token stop);

    InstallRecord m_record;
    platform::AtomicReplacement m_file; // holds the record's descriptor, m_fd
    bool m_opening = false;             // until the record Open wrote is named, or failed to be
    int m_fd = -1;
    off_t m_size = 0; // the record's length after the last whole line
    int m_error = 0;
    std::uint64_t m_appended = 0; // lines appended, and how many of them are synced
    std::uint64_t m_synced = 0;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_opened;
    std::jthread m_syncer; // last: stopped before anything it uses goes
};
