#include "platform/files/WindowsPath.h"

#include "platform/base/LastError.h"
#include "platform/files/DriveTable.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr size_t kMaxPathChars = 259; // MAX_PATH less the terminating NUL

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (IsSeparator(c)) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

bool IsReservedDeviceName(std::string_view name) {
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    std::transform(base.begin(), base.end(), base.begin(), ::toupper);
    static const std::array<const char*, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    if (std::find_if(plain.begin(), plain.end(), [&](const char* r) { return base == r; }) !=
        plain.end())
        return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

std::optional<std::string> CurrentWindowsDirectory() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec)
        return std::nullopt;
    return ToWindowsPath(cwd);
}

// The names of the directory looked in last, by their case-folded form. A
// copy of many files into one directory asks for each new name whether a
// name differing only in case is there; reading the whole directory for each
// would make the copy quadratic in the directory's size. The index holds
// while the directory (device, inode) is unchanged (modification time), and
// entries this program creates there are added to it as they are made.
struct NameIndex {
    fs::path dir;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    std::unordered_map<std::string, std::string> names;
    bool valid = false;

    bool Matches(const fs::path& d, const struct stat& st) const {
        return valid && dir == d && dev == st.st_dev && ino == st.st_ino &&
               mtime.tv_sec == st.st_mtim.tv_sec && mtime.tv_nsec == st.st_mtim.tv_nsec;
    }
};
thread_local NameIndex t_names;

// Finds an entry of `dir` whose name equals `name` without regard to case
// (the first in the directory's own order when several do).
std::optional<std::string> FindIgnoringCase(const fs::path& dir, const std::string& name,
                                            const struct stat* known = nullptr) {
    struct stat st {};
    if (known && S_ISDIR(known->st_mode))
        st = *known; // the caller just looked at the directory itself
    else if (::stat(dir.c_str(), &st) != 0)
        return std::nullopt;
    if (!t_names.Matches(dir, st)) {
        t_names.valid = false;
        t_names.names.clear();
        DIR* d = ::opendir(dir.c_str());
        if (!d)
            return std::nullopt;
        while (dirent* e = ::readdir(d))
            t_names.names.emplace(FoldCase(e->d_name), e->d_name);
        ::closedir(d);
        t_names.dir = dir;
        t_names.dev = st.st_dev;
        t_names.ino = st.st_ino;
        t_names.mtime = st.st_mtim;
        t_names.valid = true;
    }
    auto it = t_names.names.find(FoldCase(name));
    if (it == t_names.names.end())
        return std::nullopt;
    return it->second;
}

// The directories of the last few look-ups. A copy of many files looks up
// the same source and target directories again and again; a directory
// found before is taken as it was while the same directory (device and
// inode) is still at its host path, which costs one call instead of one per
// component. Without wildcards only: a pattern is never remembered.
struct ResolvedDirectory {
    char letter = 0;
    fs::path driveRoot;
    std::vector<std::string> components;
    fs::path host;
    dev_t device = 0;
    ino_t inode = 0;
    bool linkSeen = false;
    // The drive's root, held open: the directory is checked again from it,
    // by its host path relative to the root.
    int rootFd = -1;
    std::string relative;

    ResolvedDirectory() = default;
    ResolvedDirectory(const ResolvedDirectory&) = delete;
    ResolvedDirectory& operator=(const ResolvedDirectory&) = delete;
    ~ResolvedDirectory() { CloseRoot(); }
    void CloseRoot() {
        if (rootFd >= 0)
            ::close(rootFd);
        rootFd = -1;
    }
};
thread_local std::array<ResolvedDirectory, 4> t_recent;

// Whether the remembered directory is still what its path leads to, the
// whole way from the drive's root: a folder on the way swapped for a link
// since (to a moved copy of the same directory, say) must not be taken on
// trust. Links the first look-up passed are allowed only where they stay
// beneath the root.
bool StillLeadsThere(const ResolvedDirectory& d, struct stat& st) {
    if (d.rootFd < 0)
        return false;
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (d.linkSeen ? 0 : RESOLVE_NO_SYMLINKS);
    const long fd = ::syscall(SYS_openat2, d.rootFd, d.relative.c_str(), &how, sizeof how);
    if (fd < 0)
        return false; // a kernel without openat2 looks the path up in full
    const bool same = ::fstat(static_cast<int>(fd), &st) == 0 && S_ISDIR(st.st_mode) &&
                      st.st_dev == d.device && st.st_ino == d.inode;
    ::close(static_cast<int>(fd));
    return same;
}
thread_local size_t t_nextRecent = 0;

const ResolvedDirectory* RecentDirectory(char letter, const fs::path& driveRoot,
                                         const std::vector<std::string>& components, size_t count,
                                         struct stat& st) {
    if (count == 0)
        return nullptr;
    for (const ResolvedDirectory& d : t_recent) {
        if (d.letter != letter || d.components.size() != count || d.driveRoot != driveRoot ||
            !std::equal(d.components.begin(), d.components.end(), components.begin()))
            continue;
        return StillLeadsThere(d, st) ? &d : nullptr;
    }
    return nullptr;
}

void RememberDirectory(char letter, const fs::path& driveRoot,
                       const std::vector<std::string>& components, size_t count,
                       const fs::path& host, const struct stat& st, bool linkSeen) {
    for (size_t i = 0; i < count; ++i)
        if (components[i].find_first_of("*?") != std::string::npos)
            return;
    ResolvedDirectory& d = t_recent[t_nextRecent++ % t_recent.size()];
    d.letter = letter;
    d.driveRoot = driveRoot;
    d.components.assign(components.begin(),
                        components.begin() + static_cast<std::ptrdiff_t>(count));
    d.host = host;
    d.device = st.st_dev;
    d.inode = st.st_ino;
    d.linkSeen = linkSeen;
    d.CloseRoot();
    d.rootFd = ::open(driveRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    d.relative = host.lexically_relative(driveRoot).string();
}

bool Inside(const std::string& path, const std::string& root) {
    if (root == "/")
        return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

} // namespace

std::string FoldCase(std::string_view name) {
    if (std::none_of(name.begin(), name.end(), [](char c) { return (unsigned char)c >= 0x80; })) {
        std::string folded(name);
        std::transform(folded.begin(), folded.end(), folded.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return folded;
    }
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
        .toCaseFolded()
        .toStdString();
}

void NoteEntryCreated(const fs::path& dir, const std::string& name) {
    if (!t_names.valid || t_names.dir != dir)
        return;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || st.st_dev != t_names.dev || st.st_ino != t_names.ino) {
        t_names.valid = false;
        return;
    }
    t_names.mtime = st.st_mtim;
    t_names.names.emplace(FoldCase(name), name);
}

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
    bool ascii = true;
    if (a.size() == b.size()) {
        for (size_t i = 0; i < a.size(); ++i) {
            unsigned char x = a[i], y = b[i];
            if (x >= 0x80 || y >= 0x80) {
                ascii = false;
                break;
            }
            if (std::tolower(x) != std::tolower(y))
                return false;
        }
        if (ascii)
            return true;
    } else {
        ascii = std::none_of(a.begin(), a.end(), [](char c) { return (unsigned char)c >= 0x80; }) &&
                std::none_of(b.begin(), b.end(), [](char c) { return (unsigned char)c >= 0x80; });
        if (ascii)
            return false;
    }
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())),
                        Qt::CaseInsensitive) == 0;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*" || pattern == "*")
        return true;
    // Iterative wildcard match with one backtrack point.
    size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
    auto same = [](char a, char b) {
        return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // What is left of the pattern may only be stars, or a dot followed by
    // stars: "demo.*" finds a "demo" that has no extension.
    auto starsOnly = [&](size_t from) {
        return pattern.find_first_not_of('*', from) == std::string_view::npos;
    };
    return starsOnly(p) || (pattern[p] == '.' && starsOnly(p + 1));
}

bool IsValidWindowsName(std::string_view name, bool allowWildcards) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20)
            return false;
        switch (c) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '|':
        case '\\':
        case '/':
            return false;
        case '*':
        case '?':
            if (!allowWildcards)
                return false;
            break;
        default:
            break;
        }
    }
    return !IsReservedDeviceName(name);
}

DWORD EntryNameError(std::string_view name) {
    if (name.size() > 255)
        return win::ERROR_FILENAME_EXCED_RANGE;
    if (!IsValidWindowsName(name) || name.back() == '.' || name.back() == ' ')
        return win::ERROR_INVALID_NAME;
    return win::ERROR_SUCCESS;
}

std::optional<HostPath> ResolvePath(std::string_view windowsPath, Wildcards wildcards) {
    if (windowsPath.size() > kMaxPathChars) {
        win::SetLastError(win::ERROR_FILENAME_EXCED_RANGE);
        return std::nullopt;
    }
    if (windowsPath.empty() || windowsPath.find('\0') != std::string_view::npos) {
        win::SetLastError(windowsPath.empty() ? win::ERROR_PATH_NOT_FOUND
                                              : win::ERROR_INVALID_NAME);
        return std::nullopt;
    }
    if (windowsPath.size() >= 2 && IsSeparator(windowsPath[0]) && IsSeparator(windowsPath[1])) {
        win::SetLastError(win::ERROR_BAD_NETPATH);
        return std::nullopt;
    }

    char letter = 0;
    std::string_view rest = windowsPath;
    std::vector<std::string> components;
    std::optional<std::string> cwd;
    auto startFromCurrentDirectory = [&](bool wholePath) -> bool {
        cwd = CurrentWindowsDirectory();
        if (!cwd)
            return false;
        if (letter == 0)
            letter = (*cwd)[0];
        if (wholePath) {
            for (auto& c : SplitComponents(std::string_view(*cwd).substr(3)))
                if (!c.empty())
                    components.push_back(c);
        }
        return true;
    };

    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha((unsigned char)rest[0])) {
        letter = static_cast<char>(std::toupper((unsigned char)rest[0]));
        rest.remove_prefix(2);
        if (!rest.empty() && !IsSeparator(rest[0])) {
            // A drive-relative path: only the current drive has a directory of its own.
            auto current = CurrentWindowsDirectory();
            if (current && (*current)[0] == letter && !startFromCurrentDirectory(true))
                return std::nullopt;
        }
    } else if (IsSeparator(rest[0])) {
        if (!startFromCurrentDirectory(false)) {
            win::SetLastError(win::ERROR_PATH_NOT_FOUND);
            return std::nullopt;
        }
    } else if (!startFromCurrentDirectory(true)) {
        win::SetLastError(win::ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }

    auto drive = DriveTable::Find(letter);
    if (!drive) {
        win::SetLastError(win::ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }

    std::vector<std::string> parts = SplitComponents(rest);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string part = parts[i];
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!components.empty())
                components.pop_back();
            continue;
        }
        // Windows drops trailing dots and blanks from a name.
        while (!part.empty() && (part.back() == '.' || part.back() == ' '))
            part.pop_back();
        bool last = i + 1 == parts.size();
        bool allowWild = last && wildcards == Wildcards::AllowInLastComponent;
        if (part.size() > 255) {
            win::SetLastError(win::ERROR_FILENAME_EXCED_RANGE);
            return std::nullopt;
        }
        if (!IsValidWindowsName(part, allowWild)) {
            win::SetLastError(win::ERROR_INVALID_NAME);
            return std::nullopt;
        }
        components.push_back(part);
    }

    HostPath result;
    result.drive = drive->letter;
    result.driveRoot = drive->root;
    result.windows = std::string(1, drive->letter) + ":\\";
    for (size_t i = 0; i < components.size(); ++i)
        result.windows += (i ? "\\" : "") + components[i];
    if (result.windows.size() > kMaxPathChars) {
        win::SetLastError(win::ERROR_FILENAME_EXCED_RANGE);
        return std::nullopt;
    }

    struct stat st {};
    fs::path host = drive->root;
    bool missing = false;
    // Only a symbolic link below the drive's root can lead outside it: the
    // names are checked and ".." was taken lexically. Without one the costly
    // check of the real path is not needed (it matters for copies of many files).
    bool linkSeen = false;
    size_t first = 0;
    const size_t parentCount = components.empty() ? 0 : components.size() - 1;
    // `st` describes `host` while `hostStat` says so: the directory a
    // missing name is looked for in needs no second look.
    bool hostStat = false;
    if (const ResolvedDirectory* known =
            RecentDirectory(drive->letter, drive->root, components, parentCount, st)) {
        host = known->host;
        linkSeen = known->linkSeen;
        first = parentCount;
        hostStat = true;
    } else if (::stat(drive->root.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        hostStat = true;
    } else {
        bool media = drive->type == win::DRIVE_CDROM || drive->type == win::DRIVE_REMOVABLE;
        win::SetLastError(media ? win::ERROR_NOT_READY : win::ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    for (size_t i = first; i < components.size(); ++i) {
        const std::string& name = components[i];
        bool pattern = name.find_first_of("*?") != std::string::npos;
        if (missing || pattern) {
            host /= name;
            continue;
        }
        fs::path exact = host / name;
        const struct stat hostSt = st;
        if (::lstat(exact.c_str(), &st) == 0) {
            linkSeen |= S_ISLNK(st.st_mode);
            host = std::move(exact);
        } else if (auto found = FindIgnoringCase(host, name, hostStat ? &hostSt : nullptr)) {
            host /= *found;
            const bool looked = ::lstat(host.c_str(), &st) == 0;
            linkSeen |= !looked || S_ISLNK(st.st_mode);
            hostStat = looked;
        } else {
            host = std::move(exact);
            missing = true;
        }
        if (i + 1 == parentCount && !missing && parentCount > 0 && S_ISDIR(st.st_mode))
            RememberDirectory(drive->letter, drive->root, components, parentCount, host, st,
                              linkSeen);
    }

    if (drive->root != "/" && linkSeen) {
        std::error_code ec;
        fs::path root = fs::canonical(drive->root, ec);
        fs::path real = fs::weakly_canonical(host, ec);
        if (ec || !Inside(real.string(), root.string())) {
            win::SetLastError(win::ERROR_ACCESS_DENIED);
            return std::nullopt;
        }
    }
    result.host = std::move(host);
    return result;
}

std::optional<std::string> ToWindowsPath(const fs::path& hostPath) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(hostPath, ec);
    if (ec)
        return std::nullopt;
    auto drive = DriveTable::Holding(real);
    if (!drive)
        return std::nullopt;
    fs::path root = fs::weakly_canonical(drive->root, ec);
    fs::path relative = real.lexically_relative(root);
    std::string result = std::string(1, drive->letter) + ":\\";
    bool first = true;
    for (const auto& part : relative) {
        std::string name = part.string();
        if (name.empty() || name == ".")
            continue;
        result += (first ? "" : "\\") + name;
        first = false;
    }
    return result;
}

} // namespace platform
