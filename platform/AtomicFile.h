#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Replaces `target` with `contents` so that the name never holds half a
// file: the bytes go to a temporary file beside it (its name begins with a
// dot, so no directory walk sees it), are synced, and the temporary file is
// renamed over the target; the directory is synced too so the rename itself
// survives a crash. On failure the temporary file is removed, the target is
// as it was, errno tells why, and the result is false.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view contents,
                         unsigned mode = 0600);

} // namespace platform
