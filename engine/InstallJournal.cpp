#include "engine/InstallJournal.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/LastError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr auto kSyncInterval = std::chrono::milliseconds(100);

// Windows refuses control characters in names, so a path holding one was
// never written; it must not reach the journal either, where a line break
// would split an entry in two.
bool Writable(const std::string& path) {
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

} // namespace

InstallJournal::~InstallJournal() {
    if (m_syncer.joinable()) {
        m_syncer.request_stop();
        m_syncer.join();
    }
    if (m_fd >= 0) {
        Sync();
        ::close(m_fd);
    }
}

bool InstallJournal::Open() {
    const fs::path location = InstallRecord::Location();
    // A program killed while it rewrote the record left its temporary file.
    platform::RemoveLeftoverTemporaries(location);
    std::error_code ec;
    if (fs::exists(location, ec)) {
        if (auto earlier = InstallRecord::Load()) {
            // What this run writes then merges into it, newest stamp last.
            m_record = std::move(*earlier);
        } else {
            // Damaged within: nothing in it can be trusted, but it is kept
            // for a person to read rather than lost; Uninstall tells where.
            InstallRecord::SetAside();
        }
    }
    if (!m_record.Save())
        return false;
    m_fd = ::open(location.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return false;
    m_size = st.st_size;
    m_syncer = std::jthread([this](std::stop_token stop) { SyncInBackground(stop); });
    return true;
}

void InstallJournal::SyncInBackground(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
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

int InstallJournal::Error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

bool InstallJournal::Failed() {
    if (m_error == 0)
        return false;
    win::FailWithErrno(m_error);
    return true;
}

bool InstallJournal::Append(const std::string& line, const std::string& path) {
    if (m_error == 0 && !Writable(path))
        m_error = EINVAL;
    if (m_error != 0)
        return win::FailWithErrno(m_error);
    if (m_fd < 0)
        return true;
    if (!platform::WriteAll(m_fd, line)) {
        m_error = errno;
        // Part of the line may have reached the file: taken back, so the
        // record stays whole lines that a later installation can trust.
        if (::ftruncate(m_fd, m_size) != 0)
            ::fdatasync(m_fd);
        return win::FailWithErrno(m_error);
    }
    m_size += static_cast<off_t>(line.size());
    if (m_appended++ == m_synced)
        m_wake.notify_one();
    return true;
}

bool InstallJournal::BeginInstallation(const std::string& destination) {
    std::lock_guard lock(m_mutex);
    if (m_record.NamesInstallDir(destination))
        return !Failed();
    if (!Append(InstallRecord::InstallLine(destination), destination))
        return false;
    m_record.AddInstallDir(destination);
    return true;
}

bool InstallJournal::DirectoryMade(const std::string& path) {
    std::lock_guard lock(m_mutex);
    if (!Append(InstallRecord::DirectoryLine(path), path))
        return false;
    m_record.AddDirectory(path);
    return true;
}

bool InstallJournal::DirectoryNotMade(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_record.RemoveMade(path);
    return Append(InstallRecord::UnmadeLine(path), path);
}

bool InstallJournal::FileWritten(const std::string& path, const win::FileStamp& stamp) {
    // Made before the lock is taken: the copying threads wait for it only
    // while the line is appended.
    InstallRecord::File file{path, stamp.size, stamp.mtimeNs};
    const std::string line = InstallRecord::FileLine(file);
    std::lock_guard lock(m_mutex);
    if (!Append(line, path))
        return false;
    m_record.AddFile(std::move(file));
    return true;
}

bool InstallJournal::FolderUsed(const std::string& path, bool made) {
    std::lock_guard lock(m_mutex);
    if (!Append(InstallRecord::FolderLine(path, made), path))
        return false;
    m_record.AddFolder(path, made);
    return true;
}

bool InstallJournal::ShortcutWritten(const std::string& path, const win::FileStamp& stamp) {
    std::lock_guard lock(m_mutex);
    const InstallRecord::File file{path, stamp.size, stamp.mtimeNs};
    if (!Append(InstallRecord::ShortcutLine(file), path))
        return false;
    m_record.AddShortcut(file);
    return true;
}

bool InstallJournal::Sync() {
    std::unique_lock lock(m_mutex);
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
    if (m_error != 0) {
        errno = m_error;
        return false;
    }
    return true;
}
