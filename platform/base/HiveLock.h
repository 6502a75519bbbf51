#pragma once

#include <filesystem>

namespace platform {

// The lock every program of ours takes on the registry hive: shared to read
// it, exclusive to change it or to tidy up beside it. It is a lock file next
// to the hive ("user.reg.lock"), never the hive itself, because each change
// replaces the hive by a rename. Held for as long as the object lives.
class HiveLock {
public:
    enum class Mode {
        Shared,
        Exclusive,
        ExclusiveIfFree, // gives up at once when another program holds it
    };

    HiveLock(const std::filesystem::path& hiveFile, Mode mode);
    ~HiveLock();
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace platform
