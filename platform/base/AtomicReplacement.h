#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// A file that replaces its target in two halves, so that the slow half, the
// syncs, can run while something else goes on. Begin writes the bytes to a
// temporary file beside the target (its name begins with a dot, so no
// directory walk sees it); Finish syncs it, renames it over the target and
// syncs the directory, so the name never holds half a file and the rename
// survives a crash. Until Finish succeeds the target is as it was, and a
// replacement that is never finished, or whose Finish fails, takes its
// temporary file away again.
//
// The file stays open for reading and writing until the replacement goes
// or Release hands the descriptor over; while it is open no other file can
// take its identity (device and inode).
class AtomicReplacement {
public:
    AtomicReplacement() = default;
    ~AtomicReplacement();
    AtomicReplacement(const AtomicReplacement&) = delete;
    AtomicReplacement& operator=(const AtomicReplacement&) = delete;

    // False, with errno, when the temporary file cannot be made or written;
    // then nothing is left of it.
    bool Begin(const std::filesystem::path& target, std::string_view contents,
               unsigned mode = 0600);
    // False, with errno, when the file cannot be synced or take its name;
    // then the temporary file is gone and the target is as it was. The
    // descriptor stays open either way.
    bool Finish();

    // The file's descriptor, -1 before Begin.
    int Descriptor() const { return m_fd; }
    // Hands the descriptor over: the caller closes it.
    int Release();

    // What the temporary file's name begins with; six letters or digits
    // follow.
    static std::string TemporaryPrefix(const std::filesystem::path& target);

private:
    void Abandon();

    std::filesystem::path m_target;
    std::string m_temporary; // empty once named or taken away
    int m_fd = -1;
};

// For tests: how a replacement's file is synced (fsync while none is given);
// the call returns -1 with errno set when it fails.
void OverrideReplacementSync(std::function<int(int fd)> sync);

} // namespace platform
