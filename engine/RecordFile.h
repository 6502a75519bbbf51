#pragma once

#include "engine/InstallRecord.h"
#include "platform/base/AtomicReplacement.h"

#include <filesystem>
#include <optional>
#include <vector>

// The install record's file in the machine directory, and the copies of it
// set aside as damaged: the one place that reads, replaces, moves or
// removes them. Its callers hold the installation lock, so nobody else
// writes the file meanwhile.
class RecordFile {
public:
    // The record in the machine directory.
    RecordFile();
    // A record kept elsewhere.
    explicit RecordFile(std::filesystem::path location);

    const std::filesystem::path& Location() const { return m_location; }

    // Removes the temporary files of a rewrite the program was killed in.
    void RemoveLeftovers() const;

    // What LoadOrSetAside found.
    struct Loaded {
        enum class State {
            None,    // no record file
            Record,  // a record, in `record`
            Damaged, // one that cannot be trusted, moved to `setAsideAs`
        };
        State state = State::None;
        InstallRecord record;
        // Where a damaged record went; nothing when it could not be moved
        // and so is still in place.
        std::optional<std::filesystem::path> setAsideAs;
    };
    // Reads the record; one damaged within (or unreadable) is never
    // trusted, but kept for a person to read rather than lost.
    Loaded LoadOrSetAside() const;
    // Reads the record: nothing when there is none or it cannot be trusted.
    std::optional<InstallRecord> Read() const;

    // Replaces the record with this one (what remains of it after a
    // removal, or the record a journal goes on from), compacted: a
    // temporary file, synced, then renamed over it. False, with errno, when it cannot be
    // written or a path holds a control character (EINVAL).
    bool Save(const InstallRecord& record) const;
    // The first half of Save, for a caller that syncs and names the file
    // later (replacement.Finish()): the record written to the temporary
    // file. False, with errno, as Save.
    bool BeginSave(const InstallRecord& record, platform::AtomicReplacement& replacement) const;
    // True when no record file is left (errno tells why otherwise).
    bool Remove() const;

    // Moves the record aside, beside it, for a person to read (an earlier
    // damaged copy is never overwritten): where it went, or nothing.
    std::optional<std::filesystem::path> SetAside() const;
    // Every record set aside so far, in order of their names.
    std::vector<std::filesystem::path> DamagedCopies() const;

private:
    std::filesystem::path m_location;
};
