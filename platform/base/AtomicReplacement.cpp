/*
 * Writes contents to a temporary file and renames it over the target, in the order Begin, Finish
 * and, if wanted, Release. The temporary name and the descriptor are tracked apart: Abandon
 * unlinks the file but leaves m_fd open, and the destructor deals with whichever is left.
 */
#include "platform/base/AtomicReplacement.h"

#include "platform/base/AtomicFile.h" // WriteAll

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::function<int(int)>& ReplacementSync() {
    static std::function<int(int)> sync;
    return sync;
}

int SyncFile(int fd) {
    const auto& sync = ReplacementSync();
    return sync ? sync(fd) : ::fsync(fd);
}

} // namespace

std::string AtomicReplacement::TemporaryPrefix(const std::filesystem::path& target) {
    return "." + target.filename().string() + ".";
}

void OverrideReplacementSync(std::function<int(int fd)> sync) {
    ReplacementSync() = std::move(sync);
}

AtomicReplacement::~AtomicReplacement() {
    Abandon();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool AtomicReplacement::Begin(const std::filesystem::path& target, std::string_view contents,
                              unsigned mode) {
    m_target = target;
    std::string temp = (target.parent_path() / TemporaryPrefix(target)).string() + "XXXXXX";
    // mkostemp overwrites the six X's in place, so temp then holds the real name.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_temporary = std::move(temp);
    if (!WriteAll(m_fd, contents) || ::fchmod(m_fd, static_cast<mode_t>(mode)) != 0) {
        // The cleanup calls may change errno, so the cause is kept and put back.
        const int err = errno;
        Abandon();
        ::close(m_fd);
        m_fd = -1;
        errno = err;
        return false;
    }
    return true;
}

bool AtomicReplacement::Finish() {
    // Syncing must come first, or a crash could leave the target's name on data not yet on disk.
    if (SyncFile(m_fd) != 0 || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        const int err = errno;
        Abandon();
        errno = err;
        return false;
    }
    m_temporary.clear();
    const int dir = ::open(m_target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

int AtomicReplacement::Release() {
    const int fd = m_fd;
    // Keeps the destructor from closing a descriptor the caller now owns.
    m_fd = -1;
    return fd;
}

void AtomicReplacement::Abandon() {
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

} // namespace platform
