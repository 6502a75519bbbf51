#pragma once

#include <cstdint>

namespace win {

// The modification time and whole size of a file, for records of what was
// written.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

} // namespace win
