#include "engine/InstallRecord.h"

#include "engine/RecordFile.h"
#include "platform/files/WinPath.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace fs = std::filesystem;

using platform::WinPath;
using Kind = InstallRecord::Kind;
using Removal = InstallRecord::Removal;

namespace {

// Fields are separated by tabs: Windows refuses control characters in names,
// so no path can hold one. The path comes last.
enum class Fields : std::uint8_t {
    Path,         // tag, path
    MadeAndPath,  // tag, 1 or 0, path
    StampAndPath, // tag, size, modification time in nanoseconds, path
};

struct LineKind;

// The operations that go over every entry of the list a kind's lines fill.
struct ListOps {
    void (*write)(const InstallRecord&, const LineKind&, std::string&) = nullptr;
    bool (*writable)(const InstallRecord&) = nullptr;
    bool (*empty)(const InstallRecord&) = nullptr;
    bool (*equal)(const InstallRecord&, const InstallRecord&) = nullptr;
};

// One kind of line, declared once: everything the record does with a line
// or an entry goes over this table.
struct LineKind {
    Kind kind;
    std::string_view tag;
    Fields fields;
    Removal removal;
    bool inSnapshot; // read in the format before the journal too
    void (*merge)(InstallRecord&, RecordLine&&);
    // Set for a kind whose line is appended only when it changes something.
    bool (*redundant)(const InstallRecord&, const RecordLine&);
    ListOps list; // none for a kind that only amends the entries of others
};

bool HasControlCharacter(std::string_view s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

void WriteLine(std::string& out, const LineKind& kind, std::string_view path,
               const win::FileStamp& stamp, bool made) {
    out += kind.tag;
    out += '\t';
    switch (kind.fields) {
    case Fields::Path:
        break;
    case Fields::MadeAndPath:
        out += made ? "1\t" : "0\t";
        break;
    case Fields::StampAndPath:
        out += std::to_string(stamp.size);
        out += '\t';
        out += std::to_string(stamp.mtimeNs);
        out += '\t';
        break;
    }
    out += path;
    out += '\n';
}

// The entries of the lists, as their lines give them.
const std::string& PathOf(const std::string& path) {
    return path;
}
const std::string& PathOf(const InstallRecord::Folder& folder) {
    return folder.path;
}
const std::string& PathOf(const InstallRecord::File& file) {
    return file.path;
}

void WriteEntry(std::string& out, const LineKind& kind, const std::string& path) {
    WriteLine(out, kind, path, {}, false);
}
void WriteEntry(std::string& out, const LineKind& kind, const InstallRecord::Folder& folder) {
    WriteLine(out, kind, folder.path, {}, folder.made);
}
void WriteEntry(std::string& out, const LineKind& kind, const InstallRecord::File& file) {
    // A replacement not yet named reads back as one: the stamp it
    // replaced, then its own.
    if (file.replaced)
        WriteLine(out, kind, file.path, *file.replaced, false);
    WriteLine(out, kind, file.path, file.Stamp(), false);
}

template <auto List> constexpr ListOps OpsOf() {
    return {
        [](const InstallRecord& r, const LineKind& kind, std::string& out) {
            for (const auto& entry : r.*List)
                WriteEntry(out, kind, entry);
        },
        [](const InstallRecord& r) {
            return std::none_of((r.*List).begin(), (r.*List).end(), [](const auto& entry) {
                return HasControlCharacter(PathOf(entry));
            });
        },
        [](const InstallRecord& r) { return (r.*List).empty(); },
        [](const InstallRecord& a, const InstallRecord& b) { return a.*List == b.*List; },
    };
}

InstallRecord::File StampedEntry(RecordLine&& line) {
    return {std::move(line.path), line.stamp.size, line.stamp.mtimeNs, std::nullopt};
}

// In the order Serialize writes the lists, indexed by Kind.
constexpr std::array<LineKind, 7> kLineKinds{{
    {Kind::Install, "install", Fields::Path, Removal::Root, true,
     [](InstallRecord& r, RecordLine&& l) { r.AddInstallDir(l.path); },
     [](const InstallRecord& r, const RecordLine& l) { return r.NamesInstallDir(l.path); },
     OpsOf<&InstallRecord::installDirs>()},
    {Kind::Folder, "folder", Fields::MadeAndPath, Removal::Folder, false,
     [](InstallRecord& r, RecordLine&& l) { r.AddFolder(l.path, l.made); }, nullptr,
     OpsOf<&InstallRecord::shortcutFolders>()},
    {Kind::Directory, "dir", Fields::Path, Removal::IfEmpty, true,
     [](InstallRecord& r, RecordLine&& l) { r.AddDirectory(l.path); }, nullptr,
     OpsOf<&InstallRecord::directories>()},
    {Kind::Unmade, "unmade", Fields::Path, Removal::Nothing, false,
     [](InstallRecord& r, RecordLine&& l) { r.RemoveMade(l.path); }, nullptr, ListOps()},
    {Kind::File, "file", Fields::StampAndPath, Removal::IfUnchanged, true,
     [](InstallRecord& r, RecordLine&& l) { r.AddFile(StampedEntry(std::move(l))); }, nullptr,
     OpsOf<&InstallRecord::files>()},
    {Kind::Link, "link", Fields::StampAndPath, Removal::IfUnchanged, true,
     [](InstallRecord& r, RecordLine&& l) { r.AddShortcut(StampedEntry(std::move(l))); }, nullptr,
     OpsOf<&InstallRecord::shortcuts>()},
    {Kind::Named, "named", Fields::Path, Removal::Nothing, false,
     [](InstallRecord& r, RecordLine&& l) { r.TookItsName(l.path); },
     [](const InstallRecord& r, const RecordLine& l) { return !r.ReplacementPending(l.path); },
     ListOps()},
}};

constexpr bool IndexedByKind() {
    for (std::size_t i = 0; i < kLineKinds.size(); ++i)
        if (static_cast<std::size_t>(kLineKinds[i].kind) != i)
            return false;
    return true;
}
static_assert(IndexedByKind());

const LineKind& KindOf(Kind kind) {
    return kLineKinds[static_cast<std::size_t>(kind)];
}

const LineKind* KindTagged(std::string_view tag) {
    for (const LineKind& kind : kLineKinds)
        if (kind.tag == tag)
            return &kind;
    return nullptr;
}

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

// The line of `kind` that `f` (its tag first) holds; false for fields that
// are not that kind's.
bool ReadFields(const LineKind& kind, const std::vector<std::string_view>& f, RecordLine& line) {
    line.kind = kind.kind;
    line.stamp = {};
    line.made = false;
    switch (kind.fields) {
    case Fields::Path:
        if (f.size() != 2)
            return false;
        break;
    case Fields::MadeAndPath:
        if (f.size() != 3 || (f[1] != "0" && f[1] != "1"))
            return false;
        line.made = f[1] == "1";
        break;
    case Fields::StampAndPath:
        if (f.size() != 4 || !ParseNumber(f[1], line.stamp.size) ||
            !ParseNumber(f[2], line.stamp.mtimeNs))
            return false;
        break;
    }
    if (f.back().empty())
        return false;
    line.path.assign(f.back());
    return true;
}

// The snapshot the program wrote before it kept a journal; still read, so
// an installation made by that version can be uninstalled. Its lines are
// those of the kinds marked inSnapshot, the Start Menu folder in two lines
// of its own, and an end mark.
// FIXME: Needed only on a machine whose last Install or Uninstall ran before
// the journal, as each of ours leaves a journal or no record at all. It goes,
// with ParseSnapshot and the inSnapshot marks, once no such machine is to be
// served.
constexpr std::string_view kSnapshotHeader = "VELMORA-INSTALL-RECORD 1";

std::optional<InstallRecord> ParseSnapshot(std::string_view text) {
    InstallRecord record;
    std::string folder;
    bool made = false, ended = false;
    std::vector<std::string_view> f;
    RecordLine line;
    size_t start = 0;
    while (start < text.size()) {
        const size_t stop = std::min(text.find('\n', start), text.size());
        const std::string_view whole = text.substr(start, stop - start);
        start = stop + 1;
        if (ended)
            return std::nullopt; // nothing may follow the end mark
        if (whole == "end") {
            ended = true;
            continue;
        }
        SplitTabs(whole, f);
        if (f[0] == "shortcuts" && f.size() == 2) {
            folder = f[1];
        } else if (f[0] == "created-shortcuts-folder" && f.size() == 2 &&
                   (f[1] == "0" || f[1] == "1")) {
            made = f[1] == "1";
        } else {
            const LineKind* kind = KindTagged(f[0]);
            if (!kind || !kind->inSnapshot || !ReadFields(*kind, f, line))
                return std::nullopt;
            kind->merge(record, std::move(line));
        }
    }
    if (!ended)
        return std::nullopt;
    if (!folder.empty())
        record.AddFolder(folder, made);
    return record;
}

} // namespace

InstallRecord::Removal InstallRecord::RemovalOf(Kind kind) {
    return KindOf(kind).removal;
}

std::string_view InstallRecord::TagOf(Kind kind) {
    return KindOf(kind).tag;
}

bool InstallRecord::Amends(Kind kind) {
    return !KindOf(kind).list.write;
}

bool InstallRecord::operator==(const InstallRecord& other) const {
    return std::all_of(kLineKinds.begin(), kLineKinds.end(), [&](const LineKind& kind) {
        return !kind.list.equal || kind.list.equal(*this, other);
    });
}

bool InstallRecord::Empty() const {
    return std::all_of(kLineKinds.begin(), kLineKinds.end(), [&](const LineKind& kind) {
        return !kind.list.empty || kind.list.empty(*this);
    });
}

bool InstallRecord::Writable() const {
    return std::all_of(kLineKinds.begin(), kLineKinds.end(), [&](const LineKind& kind) {
        return !kind.list.writable || kind.list.writable(*this);
    });
}

namespace {

// Whether the entry at `position` is one of `path`.
template <typename Entry>
bool Names(const std::vector<Entry>& list, std::size_t position, const WinPath& path) {
    return WinPath(PathOf(list[position])) == path;
}

// Indexes the entry of `path` at `position` unless one of the same path is
// indexed already: where that one stands, or nothing.
template <typename Entry, typename Index>
std::optional<std::size_t> Place(Index& index, const std::vector<Entry>& list,
                                 std::string_view path, std::size_t position) {
    // One look-up whether or not it is there: a new slot holds 0.
    std::size_t& at = index.at[WinPath::HashOf(path)];
    if (at == 0) {
        at = position + 1;
        return std::nullopt;
    }
    const WinPath key(path);
    if (Names(list, at - 1, key))
        return at - 1;
    for (std::size_t shared : index.shared)
        if (Names(list, shared, key))
            return shared;
    index.shared.push_back(position);
    return std::nullopt;
}

// Takes in what was pushed onto `list` since the index last saw it (a list
// that shrank behind its back is indexed again from the start); an entry
// of a path indexed already stays out of the index.
template <typename Entry, typename Index>
void CatchUp(Index& index, const std::vector<Entry>& list) {
    if (index.seen == list.size()) [[likely]]
        return;
    if (index.seen > list.size())
        index = {};
    for (; index.seen < list.size(); ++index.seen)
        Place(index, list, PathOf(list[index.seen]), index.seen);
}

// Where the entry of `path` stands: through the index while it is up to
// date, else by going down the list.
template <typename Entry, typename Index>
std::optional<std::size_t> Find(const Index& index, const std::vector<Entry>& list,
                                std::string_view path) {
    const WinPath key(path);
    if (index.seen != list.size()) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (Names(list, i, key))
                return i;
        return std::nullopt;
    }
    const std::size_t at = index.at.value(WinPath::HashOf(path));
    if (at == 0)
        return std::nullopt;
    if (Names(list, at - 1, key))
        return at - 1;
    for (std::size_t shared : index.shared)
        if (Names(list, shared, key))
            return shared;
    return std::nullopt;
}

// `entry`'s file or link written again as `file`: the newest stamp counts
// once the new copy has taken its name. Until then the copy on disk is the
// one before, or, when that was a replacement still pending, the one it
// was to replace.
void WrittenAgain(InstallRecord::File& entry, InstallRecord::File&& file) {
    if (entry.Stamp() == file.Stamp())
        return;
    const win::FileStamp onDisk = entry.replaced.value_or(entry.Stamp());
    entry = std::move(file);
    entry.replaced = onDisk == entry.Stamp() ? std::nullopt : std::optional(onDisk);
}

// The file or link lines of a record, and its `named` lines, as Parse
// gathers them to merge at the end: each with the number of its line.
struct Gathered {
    std::vector<InstallRecord::File>& list;
    std::vector<std::size_t> lines; // of the entries of `list`, in order
};
struct NamedLine {
    std::string_view path;
    std::size_t line;
};

// Merges `gathered`'s list as its lines and the `named` lines among them
// would have one by one: every later entry of a path into the first of
// its path, a `named` line clearing what that entry replaced. The lines
// are ordered by their paths' hashes, then by their order in the record,
// so each path is hashed once, only lines that share a hash are compared
// and no index is built for them.
void MergeRepeated(Gathered gathered, const std::vector<NamedLine>& named) {
    auto& list = gathered.list;
    struct Op {
        std::size_t hash;
        std::size_t line;
        std::size_t at; // an entry of the list; from list.size() on, a named line
        bool operator<(const Op& o) const { return hash != o.hash ? hash < o.hash : line < o.line; }
    };
    std::vector<Op> ops;
    ops.reserve(list.size() + named.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        ops.push_back({WinPath::HashOf(list[i].path), gathered.lines[i], i});
    for (std::size_t i = 0; i < named.size(); ++i)
        ops.push_back({WinPath::HashOf(named[i].path), named[i].line, list.size() + i});
    std::sort(ops.begin(), ops.end());

    std::vector<bool> merged(list.size(), false);
    bool any = false;
    std::vector<std::size_t> firsts; // the entry of each path of one hash so far
    for (std::size_t run = 0, end = 0; run < ops.size(); run = end) {
        for (end = run + 1; end < ops.size() && ops[end].hash == ops[run].hash;)
            ++end;
        if (end - run == 1)
            continue; // nearly every path: one line alone
        firsts.clear();
        for (std::size_t op = run; op < end; ++op) {
            const std::size_t at = ops[op].at;
            const bool isNamed = at >= list.size();
            const WinPath key(isNamed ? named[at - list.size()].path : list[at].path);
            const auto first = std::find_if(firsts.begin(), firsts.end(),
                                            [&](std::size_t f) { return Names(list, f, key); });
            if (isNamed) {
                if (first != firsts.end())
                    list[*first].replaced.reset();
            } else if (first == firsts.end()) {
                firsts.push_back(at);
            } else {
                WrittenAgain(list[*first], std::move(list[at]));
                merged[at] = any = true;
            }
        }
    }
    if (!any)
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (merged[i])
            continue;
        if (kept != i)
            list[kept] = std::move(list[i]);
        ++kept;
    }
    list.resize(kept);
}

} // namespace

void InstallRecord::AddInstallDir(const std::string& path) {
    if (!NamesInstallDir(path))
        installDirs.push_back(path);
}

void InstallRecord::AddFolder(const std::string& path, bool made) {
    const WinPath key(path);
    for (Folder& folder : shortcutFolders) {
        if (WinPath(folder.path) == key) {
            folder.made = folder.made || made;
            return;
        }
    }
    shortcutFolders.push_back({path, made});
}

void InstallRecord::AddDirectory(const std::string& path) {
    CatchUp(m_dirIndex, directories);
    if (!Place(m_dirIndex, directories, path, directories.size())) {
        directories.push_back(path);
        ++m_dirIndex.seen;
    }
}

void InstallRecord::AddStamped(std::vector<File>& list, Index& index, File file) {
    CatchUp(index, list);
    const auto found = Place(index, list, file.path, list.size());
    if (!found) {
        list.push_back(std::move(file));
        ++index.seen;
        return;
    }
    WrittenAgain(list[*found], std::move(file));
}

void InstallRecord::AddFile(File file) {
    AddStamped(files, m_fileIndex, std::move(file));
}

void InstallRecord::AddShortcut(File file) {
    AddStamped(shortcuts, m_linkIndex, std::move(file));
}

void InstallRecord::RemoveMade(const std::string& path) {
    const WinPath made(path);
    std::erase_if(directories, [&](const std::string& d) { return WinPath(d) == made; });
    std::erase_if(shortcutFolders,
                  [&](const Folder& f) { return f.made && WinPath(f.path) == made; });
    m_dirIndex = {}; // indexed again at the next look-up
}

void InstallRecord::TookItsName(const std::string& path) {
    CatchUp(m_fileIndex, files);
    CatchUp(m_linkIndex, shortcuts);
    if (auto at = Find(m_fileIndex, files, path))
        files[*at].replaced.reset();
    if (auto at = Find(m_linkIndex, shortcuts, path))
        shortcuts[*at].replaced.reset();
}

bool InstallRecord::ReplacementPending(const std::string& path) const {
    const auto file = Find(m_fileIndex, files, path);
    const auto link = Find(m_linkIndex, shortcuts, path);
    return (file && files[*file].replaced) || (link && shortcuts[*link].replaced);
}

void InstallRecord::Apply(RecordLine line) {
    KindOf(line.kind).merge(*this, std::move(line));
}

bool InstallRecord::Redundant(const RecordLine& line) const {
    const LineKind& kind = KindOf(line.kind);
    return kind.redundant && kind.redundant(*this, line);
}

std::pair<std::vector<InstallRecord::File>, std::vector<InstallRecord::File>>
InstallRecord::TakeFiles() {
    m_fileIndex = {};
    m_linkIndex = {};
    return {std::exchange(files, {}), std::exchange(shortcuts, {})};
}

bool InstallRecord::NamesInstallDir(const std::string& path) const {
    const WinPath key(path);
    return std::any_of(installDirs.begin(), installDirs.end(),
                       [&](const std::string& d) { return WinPath(d) == key; });
}

const InstallRecord::Folder* InstallRecord::FindFolder(const std::string& path) const {
    const WinPath key(path);
    for (const Folder& folder : shortcutFolders)
        if (WinPath(folder.path) == key)
            return &folder;
    return nullptr;
}

std::string InstallRecord::Serialize() const {
    std::string out = std::string(kHeader) + "\n";
    for (const LineKind& kind : kLineKinds)
        if (kind.list.write)
            kind.list.write(*this, kind, out);
    return out;
}

std::optional<InstallRecord> InstallRecord::Parse(const std::string& text) {
    const size_t headerEnd = text.find('\n');
    if (headerEnd == std::string::npos)
        return std::nullopt;
    const std::string_view header(text.data(), headerEnd);
    if (header == kSnapshotHeader)
        return ParseSnapshot(std::string_view(text).substr(headerEnd + 1));
    if (header != kHeader)
        return std::nullopt;

    InstallRecord record;
    // Most lines are files: room for them all at once, so a record of many
    // thousands is read without growing its list again and again.
    const auto lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    record.files.reserve(lines);
    // File, link and `named` lines only add to the lists or amend them:
    // they are gathered as they come and merged at the end, which needs no
    // index.
    Gathered files{record.files, {}}, links{record.shortcuts, {}};
    files.lines.reserve(lines);
    std::vector<NamedLine> named;
    std::vector<std::string_view> fields;
    RecordLine line;
    // Only whole lines count: the last one may have been cut short by a
    // crash while it was appended, and what it named was never finished.
    const size_t end = text.rfind('\n') + 1;
    size_t start = headerEnd + 1;
    const LineKind* kind = nullptr;
    while (start < end) {
        const size_t stop = text.find('\n', start);
        SplitTabs(std::string_view(text.data() + start, stop - start), fields);
        // Lines of a kind come in long runs (a copy writes a file line for
        // every file): the kind of the line before is tried first.
        if (!kind || kind->tag != fields[0])
            kind = KindTagged(fields[0]);
        if (!kind || !ReadFields(*kind, fields, line))
            return std::nullopt;
        const std::size_t number = files.lines.size() + links.lines.size() + named.size();
        if (kind->kind == Kind::File || kind->kind == Kind::Link) {
            Gathered& to = kind->kind == Kind::File ? files : links;
            to.list.push_back(StampedEntry(std::move(line)));
            to.lines.push_back(number);
        } else if (kind->kind == Kind::Named) {
            named.push_back({fields.back(), number});
        } else {
            kind->merge(record, std::move(line));
        }
        start = stop + 1;
    }
    MergeRepeated(std::move(files), named);
    MergeRepeated(std::move(links), named);
    return record;
}

RecordLine RecordLine::Install(std::string path) {
    return {Kind::Install, std::move(path), {}, false};
}

RecordLine RecordLine::Folder(std::string path, bool made) {
    return {Kind::Folder, std::move(path), {}, made};
}

RecordLine RecordLine::Directory(std::string path) {
    return {Kind::Directory, std::move(path), {}, false};
}

RecordLine RecordLine::Unmade(std::string path) {
    return {Kind::Unmade, std::move(path), {}, false};
}

RecordLine RecordLine::File(std::string path, const win::FileStamp& stamp) {
    return {Kind::File, std::move(path), stamp, false};
}

RecordLine RecordLine::Link(std::string path, const win::FileStamp& stamp) {
    return {Kind::Link, std::move(path), stamp, false};
}

RecordLine RecordLine::Named(std::string path) {
    return {Kind::Named, std::move(path), {}, false};
}

bool RecordLine::Writable() const {
    return !HasControlCharacter(path);
}

std::string RecordLine::Text() const {
    std::string out;
    WriteLine(out, KindOf(kind), path, stamp, made);
    return out;
}
