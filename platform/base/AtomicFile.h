#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Writes the whole of `contents` to `fd`, going on after an interrupted or
// partial write. False, with errno, when a write fails.
bool WriteAll(int fd, std::string_view contents);

// Replaces `target` with `contents` so that the name never holds half a
// file: the bytes go to a temporary file beside it (its name begins with a
// dot, so no directory walk sees it), are synced, and the temporary file is
// renamed over the target; the directory is synced too so the rename itself
// survives a crash. On failure the temporary file is removed, the target is
// as it was, errno tells why, and the result is false.
//
// With `keptOpen` the written file is not closed: the descriptor is handed
// back (the caller closes it), so the caller can tell later whether the name
// still holds this very file. While it is open no other file can take its
// identity (device and inode).
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view contents,
                         unsigned mode = 0600, int* keptOpen = nullptr);

// Removes the temporary files WriteFileAtomically leaves beside `target` when
// the program is killed while writing: exactly its own names, nothing else.
// The caller makes sure that no one is writing `target` meanwhile (holds
// the lock its writers take).
void RemoveLeftoverTemporaries(const std::filesystem::path& target);

} // namespace platform
