#include "engine/InstallJournal.h"

#include "engine/RecordFile.h"
#include "platform/base/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto kSyncInterval = std::chrono::milliseconds(100);

} // namespace

InstallJournal::~InstallJournal() {
    if (m_syncer.joinable()) {
        m_syncer.request_stop();
        m_syncer.join();
    }
    if (m_fd >= 0)
        (void)Sync(); // m_file closes the descriptor
}

platform::Result InstallJournal::Open() {
    const RecordFile file;
    file.RemoveLeftovers();
    // Damaged within, a record is set aside, never trusted nor overwritten;
    // Uninstall tells where it went. What this run writes merges into a
    // sound one, newest stamp last.
    RecordFile::Loaded earlier = file.LoadOrSetAside();
    if (earlier.state == RecordFile::Loaded::State::Record)
        m_record = std::move(earlier.record);
    // Written here, so that a record that cannot be written is known at
    // once; its syncs, which take a disk's while, are left to the thread.
    if (!file.BeginSave(m_record, m_file))
        return platform::Result::FromErrno(errno);
    struct stat st {};
    if (::fcntl(m_file.Descriptor(), F_SETFL, O_APPEND) != 0 ||
        ::fstat(m_file.Descriptor(), &st) != 0)
        return platform::Result::FromErrno(errno); // m_file takes its temporary file away
    m_fd = m_file.Descriptor();
    m_size = st.st_size;
    m_opening = true;
    m_syncer = std::jthread([this](std::stop_token stop) { SyncInBackground(stop); });
    return {};
}

void InstallJournal::AwaitOpened(std::unique_lock<std::mutex>& lock) {
    m_opened.wait(lock, [this] { return !m_opening; });
}

void InstallJournal::SyncInBackground(std::stop_token stop) {
    // Nobody appends before this is done, so the file is the thread's own
    // meanwhile. A record that cannot be synced or named is taken away and
    // refuses every entry: nothing is made, and the earlier record stays.
    const bool named = m_file.Finish();
    const int namingError = errno;
    std::unique_lock lock(m_mutex);
    if (!named)
        m_error = namingError;
    m_opening = false;
    m_opened.notify_all();
    while (true) {
        // Woken by the first append since the last sync, then left to
        // gather more for a while, so the disk is asked once per batch.
        if (!m_wake.wait(lock, stop, [this] { return m_appended != m_synced; }))
            return;
        m_wake.wait_for(lock, stop, kSyncInterval, [] { return false; });
        if (stop.stop_requested())
            return; // the owner syncs what is left
        const std::uint64_t appended = m_appended;
        lock.unlock();
        const bool synced = ::fdatasync(m_fd) == 0;
        const int err = errno;
        lock.lock();
        if (!synced && m_error == 0)
            m_error = err; // every later entry is refused: the copy stops
        m_synced = std::max(m_synced, appended);
    }
}

platform::Result InstallJournal::Health() const {
    return m_error == 0 ? platform::Result() : platform::Result::FromErrno(m_error);
}

platform::Result InstallJournal::Append(bool writable, const std::string& text,
                                        std::uint64_t count) {
    // A line break in a path would split its line in two.
    if (m_error == 0 && !writable)
        m_error = EINVAL;
    if (m_error != 0 || m_fd < 0)
        return Health();
    if (!platform::WriteAll(m_fd, text)) {
        m_error = errno;
        // Part of the lines may have reached the file: taken back, so the
        // record stays whole lines that a later installation can trust.
        if (::ftruncate(m_fd, m_size) != 0)
            ::fdatasync(m_fd);
        return Health();
    }
    m_size += static_cast<off_t>(text.size());
    const bool wasSynced = m_appended == m_synced;
    m_appended += count;
    if (wasSynced)
        m_wake.notify_one();
    return {};
}

platform::Result InstallJournal::Write(RecordLine line) {
    // Made before the lock is taken: the copying threads, which write a line
    // for every file, wait for each other only while one is appended.
    const std::string text = line.Text();
    std::unique_lock lock(m_mutex);
    AwaitOpened(lock);
    if (m_record.Redundant(line))
        return Health();
    const platform::Result written = Append(line.Writable(), text, 1);
    if (written || InstallRecord::Amends(line.kind))
        m_record.Apply(std::move(line));
    return written;
}

platform::Result InstallJournal::WriteAll(std::vector<RecordLine>& lines) {
    std::string text;
    bool writable = true;
    for (const RecordLine& line : lines) {
        text += line.Text();
        writable = writable && line.Writable();
    }
    std::unique_lock lock(m_mutex);
    AwaitOpened(lock);
    if (platform::Result appended = Append(writable, text, lines.size()); !appended)
        return appended;
    for (RecordLine& line : lines)
        m_record.Apply(std::move(line));
    return {};
}

platform::Result InstallJournal::Sync() {
    std::unique_lock lock(m_mutex);
    AwaitOpened(lock);
    const std::uint64_t appended = m_appended;
    if (m_fd >= 0 && appended != m_synced) {
        lock.unlock();
        const bool synced = ::fdatasync(m_fd) == 0;
        const int err = errno;
        lock.lock();
        if (!synced && m_error == 0)
            m_error = err;
        m_synced = std::max(m_synced, appended);
    }
    return Health();
}
