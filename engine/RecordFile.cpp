/*
 * Loads, replaces, removes and sets aside one record file, whose path is chosen at construction.
 * Loading parses the whole file and, when that fails, renames it to a free name beside it. Saving
 * checks the record first and then goes through an atomic replacement, which a caller can also
 * finish later by itself.
 */
#include "engine/RecordFile.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/MachineDirectory.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

RecordFile::RecordFile() : m_location(platform::MachineDirectory() / "install-record.txt") {}

RecordFile::RecordFile(fs::path location) : m_location(std::move(location)) {}

void RecordFile::RemoveLeftovers() const {
    platform::RemoveLeftoverTemporaries(m_location);
}

RecordFile::Loaded RecordFile::LoadOrSetAside() const {
    Loaded loaded;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link at this path counts as present: it
    // cannot be read and is set aside as damaged.
    if (!fs::exists(fs::symlink_status(m_location, ec)))
        return loaded;
    if (auto record = Read()) {
        loaded.state = Loaded::State::Record;
        loaded.record = std::move(*record);
        return loaded;
    }
    loaded.state = Loaded::State::Damaged;
    loaded.setAsideAs = SetAside();
    return loaded;
}

std::optional<InstallRecord> RecordFile::Read() const {
    std::ifstream in(m_location, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    // The stream was opened at its end, so its position is the file's size.
    std::string text(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
        return std::nullopt;
    return InstallRecord::Parse(text);
}

bool RecordFile::Save(const InstallRecord& record) const {
    platform::AtomicReplacement replacement;
    return BeginSave(record, replacement) && replacement.Finish();
}

bool RecordFile::BeginSave(const InstallRecord& record,
                           platform::AtomicReplacement& replacement) const {
    if (!record.Writable()) {
        errno = EINVAL;
        return false;
    }
    return replacement.Begin(m_location, record.Serialize());
}

bool RecordFile::Remove() const {
    std::error_code ec;
    fs::remove(m_location, ec);
    if (ec)
        errno = ec.value();
    // Judged by what is left at the path, so a record that was already missing counts as removed.
    return !fs::exists(fs::symlink_status(m_location, ec));
}

std::optional<fs::path> RecordFile::SetAside() const {
    fs::path aside = m_location;
    aside += ".damaged";
    std::error_code ec;
    // An earlier damaged copy is never overwritten: each is somebody's evidence.
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        // Built afresh from the record's path each time, giving .damaged, .damaged-2, .damaged-3
        // and not a growing chain of suffixes.
        aside = m_location;
        aside += ".damaged-" + std::to_string(n);
    }
    fs::rename(m_location, aside, ec);
    if (ec)
        return std::nullopt;
    return aside;
}

std::vector<fs::path> RecordFile::DamagedCopies() const {
    std::vector<fs::path> copies;
    const std::string prefix = m_location.filename().string() + ".damaged";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m_location.parent_path(), ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            copies.push_back(entry.path());
    // Text order, not the order of setting aside: .damaged-10 comes before .damaged-2.
    std::sort(copies.begin(), copies.end());
    return copies;
}
