#include "engine/InstallJournal.h"

#include "platform/base/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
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
    if (m_fd >= 0) {
        Sync();
        ::close(m_fd);
    }
}

bool InstallJournal::Open() {
    const fs::path location = InstallRecord::Location();
    std::error_code ec;
    if (fs::exists(location, ec)) {
        if (auto earlier = InstallRecord::Load()) {
            // What this run writes then merges into it, newest stamp last.
            m_record = std::move(*earlier);
        } else {
            // Damaged within: nothing in it can be trusted, but it is kept
            // for a person to read rather than lost.
            fs::path aside = location;
            aside += ".damaged";
            fs::rename(location, aside, ec);
        }
    }
    if (!m_record.Save())
        return false;
    m_fd = ::open(location.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_lastSync = std::chrono::steady_clock::now();
    return true;
}

void InstallJournal::Append(const std::string& line, const std::string& path) {
    if (m_fd < 0)
        return;
    if (!Writable(path)) {
        if (m_error == 0)
            m_error = EINVAL;
        return;
    }
    if (!platform::WriteAll(m_fd, line) && m_error == 0)
        m_error = errno;
    m_unsynced = true;
}

void InstallJournal::BeginInstallation(const std::string& destination) {
    if (!m_record.NamesInstallDir(destination))
        Append(InstallRecord::InstallLine(destination), destination);
    m_record.AddInstallDir(destination);
}

void InstallJournal::DirectoryMade(const std::string& path) {
    m_record.AddDirectory(path);
    Append(InstallRecord::DirectoryLine(path), path);
}

void InstallJournal::FileWritten(const std::string& path, const win::FileStamp& stamp) {
    const InstallRecord::File file{path, stamp.size, stamp.mtimeNs};
    m_record.AddFile(file);
    Append(InstallRecord::FileLine(file), path);
}

void InstallJournal::FolderUsed(const std::string& path, bool made) {
    m_record.AddFolder(path, made);
    Append(InstallRecord::FolderLine(path, made), path);
}

void InstallJournal::ShortcutWritten(const std::string& path, const win::FileStamp& stamp) {
    const InstallRecord::File file{path, stamp.size, stamp.mtimeNs};
    m_record.AddShortcut(file);
    Append(InstallRecord::ShortcutLine(file), path);
}

void InstallJournal::Checkpoint() {
    if (m_fd < 0 || !m_unsynced)
        return;
    if (std::chrono::steady_clock::now() - m_lastSync >= kSyncInterval)
        Sync();
}

bool InstallJournal::Sync() {
    if (m_fd >= 0 && m_unsynced) {
        if (::fdatasync(m_fd) != 0 && m_error == 0)
            m_error = errno;
        m_unsynced = false;
        m_lastSync = std::chrono::steady_clock::now();
    }
    if (m_error != 0) {
        errno = m_error;
        return false;
    }
    return true;
}
