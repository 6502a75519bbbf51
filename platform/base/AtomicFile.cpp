#include "platform/base/AtomicFile.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The temporary name's prefix; mkostemp puts six letters or digits after it.
std::string TemporaryPrefix(const std::filesystem::path& target) {
    return "." + target.filename().string() + ".";
}
constexpr std::size_t kUniqueLength = 6;

} // namespace

bool WriteAll(int fd, std::string_view contents) {
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view contents,
                         unsigned mode, int* keptOpen) {
    std::string temp = (target.parent_path() / (TemporaryPrefix(target) + "XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok =
        WriteAll(fd, contents) && ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    // A kept descriptor is closed only on failure; fsync has already
    // reported any write error a close could.
    if (!ok || !keptOpen) {
        if (::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        fd = -1;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.c_str());
        errno = err;
        return false;
    }
    int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    if (keptOpen)
        *keptOpen = fd;
    return true;
}

void RemoveLeftoverTemporaries(const std::filesystem::path& target) {
    const std::string prefix = TemporaryPrefix(target);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + kUniqueLength || name.compare(0, prefix.size(), prefix))
            continue;
        bool unique = true;
        for (std::size_t i = prefix.size(); i < name.size(); ++i)
            unique = unique && std::isalnum(static_cast<unsigned char>(name[i]));
        // Only a plain file: a folder or link of that name is someone else's.
        std::error_code typeError;
        if (unique && it->symlink_status(typeError).type() == std::filesystem::file_type::regular)
            ::unlink(it->path().c_str());
    }
}

} // namespace platform
