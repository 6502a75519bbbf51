#pragma once

#include <cstdint>
#include <sys/stat.h>

namespace win {

// The modification time and whole size of a file, for records of what was
// written.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;

    // As the file system describes the file.
    static FileStamp Of(const struct stat& st) {
        return {static_cast<std::uint64_t>(st.st_size),
                std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
    }
};

} // namespace win
