#include "engine/InstallRecord.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/MachineDirectory.h"
#include "platform/base/WinTypes.h"
#include "platform/files/WindowsPath.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The snapshot the program wrote before it kept a journal; still read, so
// an installation made by that version can be uninstalled.
// FIXME: Needed only on a machine whose last Install or Uninstall ran before
// the journal, as each of ours leaves a journal or no record at all. It goes,
// with ParseSnapshot and the snapshot lines of Apply, once no such machine
// is to be served.
constexpr const char* kSnapshotHeader = "VELMORA-INSTALL-RECORD 1";

// Fields are separated by tabs: Windows refuses control characters in names,
// so no path can hold one.
// Into `fields`, which a caller reading many lines keeps from line to line.
const std::vector<std::string_view>& SplitTabs(std::string_view line,
                                               std::vector<std::string_view>& fields) {
    fields.clear();
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        fields.emplace_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

template <typename T> bool ParseNumber(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool HasControlCharacter(const std::string& s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Two spellings of one path are one entry: "C:\Velmora\", "c:\velmora."
// and "C:\Velmora" name the same folder.
std::string Key(const std::string& path) {
    return platform::FoldCase(platform::NormaliseWindowsPath(path).value_or(path));
}

bool SamePath(const std::string& a, const std::string& b) {
    return Key(a) == Key(b);
}

// The hash of Key(path), made without the key for a path in normal form
// and plain ASCII, as nearly every recorded path is: its key is then the
// path with its capitals made small.
std::uint64_t KeyHash(const std::string& path) {
    std::array<char, kMaxPath> folded;
    if (path.size() <= folded.size() && platform::IsAscii(path) &&
        platform::IsNormalisedWindowsPath(path)) {
        std::transform(path.begin(), path.end(), folded.begin(), platform::AsciiLower);
        return std::hash<std::string_view>{}(std::string_view(folded.data(), path.size()));
    }
    return std::hash<std::string_view>{}(Key(path));
}

// Where an entry of the same path as `path` stands, found through `index`
// (whose positions `pathAt` turns into paths).
template <typename PathAt>
std::optional<size_t> Find(const std::unordered_multimap<std::uint64_t, size_t>& index,
                           std::uint64_t hash, const std::string& path, PathAt pathAt) {
    auto [first, last] = index.equal_range(hash);
    if (first == last)
        return std::nullopt;
    const std::string key = Key(path);
    for (auto it = first; it != last; ++it)
        if (Key(pathAt(it->second)) == key)
            return it->second;
    return std::nullopt;
}

// Indexes the entry at `position` unless one of the same path is indexed
// already: where that one stands, or nothing.
template <typename PathAt>
std::optional<size_t> IndexEntry(std::unordered_multimap<std::uint64_t, size_t>& index,
                                 const std::string& path, size_t position, PathAt pathAt) {
    const std::uint64_t hash = KeyHash(path);
    if (auto found = Find(index, hash, path, pathAt))
        return found;
    index.emplace(hash, position);
    return std::nullopt;
}

// Applies one line to the record; false for a line that is not one of ours.
bool Apply(InstallRecord& record, const std::vector<std::string_view>& f, bool snapshot,
           std::string& snapshotFolder, bool& snapshotMade) {
    const std::string_view kind = f[0];
    auto stamped = [&](InstallRecord::File& file) {
        if (f.size() != 4 || f[3].empty() || !ParseNumber(f[1], file.size) ||
            !ParseNumber(f[2], file.mtimeNs))
            return false;
        file.path = f[3];
        return true;
    };
    if (kind == "install" && f.size() == 2 && !f[1].empty()) {
        record.AddInstallDir(std::string(f[1]));
    } else if (kind == "dir" && f.size() == 2 && !f[1].empty()) {
        record.AddDirectory(std::string(f[1]));
    } else if (!snapshot && kind == "unmade" && f.size() == 2 && !f[1].empty()) {
        record.RemoveMade(std::string(f[1]));
    } else if (kind == "file" || kind == "link") {
        InstallRecord::File file;
        if (!stamped(file))
            return false;
        kind == "file" ? record.AddFile(std::move(file)) : record.AddShortcut(std::move(file));
    } else if (!snapshot && kind == "folder" && f.size() == 3 && (f[1] == "0" || f[1] == "1") &&
               !f[2].empty()) {
        record.AddFolder(std::string(f[2]), f[1] == "1");
    } else if (snapshot && kind == "shortcuts" && f.size() == 2) {
        snapshotFolder = f[1];
    } else if (snapshot && kind == "created-shortcuts-folder" && f.size() == 2 &&
               (f[1] == "0" || f[1] == "1")) {
        snapshotMade = f[1] == "1";
    } else {
        return false;
    }
    return true;
}

std::optional<InstallRecord> ParseSnapshot(std::istringstream& in) {
    InstallRecord record;
    std::string folder;
    bool made = false, ended = false;
    std::string line;
    std::vector<std::string_view> fields;
    while (std::getline(in, line)) {
        if (ended)
            return std::nullopt; // nothing may follow the end mark
        if (line == "end") {
            ended = true;
            continue;
        }
        if (!Apply(record, SplitTabs(line, fields), true, folder, made))
            return std::nullopt;
    }
    if (!ended)
        return std::nullopt;
    if (!folder.empty())
        record.AddFolder(folder, made);
    return record;
}

} // namespace

void InstallRecord::Reindex() {
    m_dirIndex.clear();
    m_fileIndex.clear();
    m_linkIndex.clear();
    auto directoryAt = [this](size_t i) -> const std::string& { return directories[i]; };
    auto fileAt = [this](size_t i) -> const std::string& { return files[i].path; };
    auto linkAt = [this](size_t i) -> const std::string& { return shortcuts[i].path; };
    for (size_t i = 0; i < directories.size(); ++i)
        IndexEntry(m_dirIndex, directories[i], i, directoryAt);
    for (size_t i = 0; i < files.size(); ++i)
        IndexEntry(m_fileIndex, files[i].path, i, fileAt);
    for (size_t i = 0; i < shortcuts.size(); ++i)
        IndexEntry(m_linkIndex, shortcuts[i].path, i, linkAt);
}

void InstallRecord::AddInstallDir(const std::string& path) {
    if (!NamesInstallDir(path))
        installDirs.push_back(path);
}

void InstallRecord::AddFolder(const std::string& path, bool made) {
    for (Folder& folder : shortcutFolders) {
        if (SamePath(folder.path, path)) {
            folder.made = folder.made || made;
            return;
        }
    }
    shortcutFolders.push_back({path, made});
}

void InstallRecord::AddDirectory(const std::string& path) {
    if (m_dirIndex.size() != directories.size())
        Reindex(); // the lists were filled directly
    auto directoryAt = [this](size_t i) -> const std::string& { return directories[i]; };
    if (!IndexEntry(m_dirIndex, path, directories.size(), directoryAt))
        directories.push_back(path);
}

namespace {
void AddStamped(std::vector<InstallRecord::File>& list,
                std::unordered_multimap<std::uint64_t, size_t>& index, InstallRecord::File file) {
    auto fileAt = [&](size_t i) -> const std::string& { return list[i].path; };
    if (auto found = IndexEntry(index, file.path, list.size(), fileAt))
        list[*found] = std::move(file); // written again: its newest stamp counts
    else
        list.push_back(std::move(file));
}
} // namespace

void InstallRecord::AddFile(File file) {
    if (m_fileIndex.size() != files.size())
        Reindex();
    AddStamped(files, m_fileIndex, std::move(file));
}

void InstallRecord::AddShortcut(File file) {
    if (m_linkIndex.size() != shortcuts.size())
        Reindex();
    AddStamped(shortcuts, m_linkIndex, std::move(file));
}

void InstallRecord::RemoveMade(const std::string& path) {
    const std::string key = Key(path);
    auto made = [&](const std::string& p) { return Key(p) == key; };
    directories.erase(std::remove_if(directories.begin(), directories.end(), made),
                      directories.end());
    shortcutFolders.erase(std::remove_if(shortcutFolders.begin(), shortcutFolders.end(),
                                         [&](const Folder& f) { return f.made && made(f.path); }),
                          shortcutFolders.end());
    Reindex();
}

bool InstallRecord::Empty() const {
    return installDirs.empty() && shortcutFolders.empty() && directories.empty() && files.empty() &&
           shortcuts.empty();
}

std::pair<std::vector<InstallRecord::File>, std::vector<InstallRecord::File>>
InstallRecord::TakeFiles() {
    m_fileIndex = {};
    m_linkIndex = {};
    return {std::exchange(files, {}), std::exchange(shortcuts, {})};
}

bool InstallRecord::NamesInstallDir(const std::string& path) const {
    return std::any_of(installDirs.begin(), installDirs.end(),
                       [&](const std::string& d) { return SamePath(d, path); });
}

const InstallRecord::Folder* InstallRecord::FindFolder(const std::string& path) const {
    for (const Folder& folder : shortcutFolders)
        if (SamePath(folder.path, path))
            return &folder;
    return nullptr;
}

fs::path InstallRecord::Location() {
    return platform::MachineDirectory() / "install-record.txt";
}

std::string InstallRecord::InstallLine(const std::string& path) {
    return "install\t" + path + "\n";
}

std::string InstallRecord::FolderLine(const std::string& path, bool made) {
    return std::string("folder\t") + (made ? "1" : "0") + "\t" + path + "\n";
}

std::string InstallRecord::DirectoryLine(const std::string& path) {
    return "dir\t" + path + "\n";
}

std::string InstallRecord::UnmadeLine(const std::string& path) {
    return "unmade\t" + path + "\n";
}

std::string InstallRecord::FileLine(const File& file) {
    return "file\t" + std::to_string(file.size) + "\t" + std::to_string(file.mtimeNs) + "\t" +
           file.path + "\n";
}

std::string InstallRecord::ShortcutLine(const File& file) {
    return "link\t" + std::to_string(file.size) + "\t" + std::to_string(file.mtimeNs) + "\t" +
           file.path + "\n";
}

std::string InstallRecord::Serialize() const {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& d : installDirs)
        out += InstallLine(d);
    for (const auto& f : shortcutFolders)
        out += FolderLine(f.path, f.made);
    for (const auto& d : directories)
        out += DirectoryLine(d);
    for (const auto& f : files)
        out += FileLine(f);
    for (const auto& f : shortcuts)
        out += ShortcutLine(f);
    return out;
}

std::optional<InstallRecord> InstallRecord::Parse(const std::string& text) {
    const size_t headerEnd = text.find('\n');
    if (headerEnd == std::string::npos)
        return std::nullopt;
    const std::string_view header(text.data(), headerEnd);
    if (header == kSnapshotHeader) {
        std::istringstream in(text.substr(headerEnd + 1));
        return ParseSnapshot(in);
    }
    if (header != kHeader)
        return std::nullopt;

    InstallRecord record;
    // Most lines are files: room for them all at once, so a record of many
    // thousands is read without growing its lists and index again and again.
    const auto lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    record.files.reserve(lines);
    record.m_fileIndex.reserve(lines);
    std::string unusedFolder;
    bool unusedMade = false;
    std::vector<std::string_view> fields;
    // Only whole lines count: the last one may have been cut short by a
    // crash while it was appended, and what it named was never finished.
    const size_t end = text.rfind('\n') + 1;
    size_t start = headerEnd + 1;
    while (start < end) {
        const size_t stop = text.find('\n', start);
        const std::string_view whole(text.data() + start, stop - start);
        if (!Apply(record, SplitTabs(whole, fields), false, unusedFolder, unusedMade))
            return std::nullopt;
        start = stop + 1;
    }
    return record;
}

std::optional<InstallRecord> InstallRecord::Load() {
    std::ifstream in(Location(), std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    std::string text(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
        return std::nullopt;
    return Parse(text);
}

bool InstallRecord::Save() const {
    auto unwritable = [](const std::string& p) { return HasControlCharacter(p); };
    bool bad = std::any_of(installDirs.begin(), installDirs.end(), unwritable) ||
               std::any_of(directories.begin(), directories.end(), unwritable) ||
               std::any_of(shortcutFolders.begin(), shortcutFolders.end(),
                           [&](const Folder& f) { return unwritable(f.path); }) ||
               std::any_of(files.begin(), files.end(),
                           [&](const File& f) { return unwritable(f.path); }) ||
               std::any_of(shortcuts.begin(), shortcuts.end(),
                           [&](const File& f) { return unwritable(f.path); });
    if (bad) {
        errno = EINVAL;
        return false;
    }
    return platform::WriteFileAtomically(Location(), Serialize());
}

std::optional<fs::path> InstallRecord::SetAside() {
    const fs::path location = Location();
    fs::path aside = location;
    aside += ".damaged";
    std::error_code ec;
    // An earlier damaged copy is never overwritten: each is somebody's evidence.
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        aside = location;
        aside += ".damaged-" + std::to_string(n);
    }
    fs::rename(location, aside, ec);
    if (ec)
        return std::nullopt;
    return aside;
}

std::vector<fs::path> InstallRecord::DamagedCopies() {
    std::vector<fs::path> copies;
    const std::string prefix = Location().filename().string() + ".damaged";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Location().parent_path(), ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            copies.push_back(entry.path());
    std::sort(copies.begin(), copies.end());
    return copies;
}

bool InstallRecord::Remove() {
    std::error_code ec;
    fs::remove(Location(), ec);
    return !fs::exists(Location());
}
