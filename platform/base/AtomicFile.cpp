#include "platform/base/AtomicFile.h"

#include "platform/base/AtomicReplacement.h"

#include <cctype>
#include <cerrno>
#include <unistd.h>

namespace platform {

namespace {

// mkostemp puts this many letters or digits after the temporary prefix.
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
    AtomicReplacement replacement;
    if (!replacement.Begin(target, contents, mode) || !replacement.Finish())
        return false;
    // A descriptor not kept closes with the replacement: the sync has
    // already reported any write error a close could.
    if (keptOpen)
        *keptOpen = replacement.Release();
    return true;
}

void RemoveLeftoverTemporaries(const std::filesystem::path& target) {
    const std::string prefix = AtomicReplacement::TemporaryPrefix(target);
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
