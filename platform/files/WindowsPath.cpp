#include "platform/files/WindowsPath.h"

#include "platform/base/LastError.h"
#include "platform/files/DriveTable.h"

#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr size_t kMaxPathChars = 259; // MAX_PATH less the terminating NUL

// Whether a path is over the limit. No path counts more characters than it
// has bytes, so only a long one needs counting.
bool OverMaxPath(std::string_view path) {
    return path.size() > kMaxPathChars && WindowsPathLength(path) > kMaxPathChars;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// As AsciiLower, the other way.
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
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
    // Most names are told by their first letter, before the dot is looked for.
    switch (name.empty() ? '\0' : AsciiUpper(name[0])) {
    case 'A':
    case 'C':
    case 'L':
    case 'N':
    case 'P':
        break;
    default:
        return false;
    }
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    // Asked of every name of every path: no copy for the many that are no
    // device's.
    if (base.size() != 3 && base.size() != 4)
        return false;
    char upper[4];
    for (size_t i = 0; i < base.size(); ++i)
        upper[i] = AsciiUpper(base[i]);
    const std::string_view stem(upper, 3);
    if (base.size() == 3)
        return stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL";
    return (stem == "COM" || stem == "LPT") && upper[3] >= '1' && upper[3] <= '9';
}

std::optional<std::string> CurrentWindowsDirectory() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec)
        return std::nullopt;
    return ToWindowsPath(cwd);
}

// Finds an entry of `dir` whose name equals `name` without regard to case
// (the first in the directory's own order when several do).
std::optional<std::string> FindIgnoringCase(const fs::path& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return std::nullopt;
    const std::string folded = FoldCase(name);
    std::optional<std::string> found;
    while (dirent* e = ::readdir(d)) {
        // The exact name wins wherever it stands.
        if (e->d_name == name) {
            found = e->d_name;
            break;
        }
        if (!found && FoldCase(e->d_name) == folded)
            found = e->d_name;
    }
    ::closedir(d);
    return found;
}

// FoundInOtherCase for a folder known by its host path.
bool FoundInOtherCaseAt(const fs::path& dir, const std::string& name) {
    const std::string other = OtherCase(name);
    struct stat st {};
    return other != name && ::lstat((dir / other).c_str(), &st) == 0;
}

bool Inside(const std::string& path, const std::string& root) {
    if (root == "/")
        return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

} // namespace

std::size_t WindowsPathLength(std::string_view path) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < path.size();) {
        const auto lead = static_cast<unsigned char>(path[i]);
        const std::size_t bytes = lead < 0x80                   ? 1
                                  : lead >= 0xC2 && lead < 0xE0 ? 2
                                  : lead >= 0xE0 && lead < 0xF0 ? 3
                                  : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                : 0;
        std::size_t have = 1;
        while (have < bytes && i + have < path.size() &&
               (static_cast<unsigned char>(path[i + have]) & 0xC0) == 0x80)
            ++have;
        if (bytes == 0 || have < bytes) {
            // Not UTF-8: the byte stands for one replacement character, as
            // the text shown for it has.
            ++units;
            ++i;
            continue;
        }
        units += bytes == 4 ? 2 : 1;
        i += bytes;
    }
    return units;
}

std::string FoldCase(std::string_view name) {
    if (IsAscii(name)) {
        std::string folded(name);
        std::transform(folded.begin(), folded.end(), folded.begin(), AsciiLower);
        return folded;
    }
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
        .toCaseFolded()
        .toStdString();
}

std::string OtherCase(std::string_view name) {
    if (IsAscii(name)) {
        std::string other(name);
        const bool small =
            std::any_of(other.begin(), other.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        std::transform(other.begin(), other.end(), other.begin(), small ? AsciiUpper : AsciiLower);
        return other;
    }
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const QString upper = text.toUpper();
    return (upper != text ? upper : text.toLower()).toStdString();
}

bool FoundInOtherCase(int dirFd, std::string_view name) {
    const std::string other = OtherCase(name);
    struct stat st {};
    return other != name && ::fstatat(dirFd, other.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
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
            if (AsciiLower(static_cast<char>(x)) != AsciiLower(static_cast<char>(y)))
                return false;
        }
        if (ascii)
            return true;
    } else {
        ascii = IsAscii(a) && IsAscii(b);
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
    auto same = [](char a, char b) { return AsciiLower(a) == AsciiLower(b); };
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

namespace {

// A Windows path taken apart, before the disk is asked anything: its drive
// and its names, "." and ".." taken, trailing dots and blanks dropped as
// Windows drops them.
struct ParsedPath {
    char letter = 0;
    std::vector<std::string> components;
};

// Starts a relative path from the current directory: `wholePath` takes the
// current directory's names too, otherwise only its drive.
bool StartFromCurrentDirectory(ParsedPath& parsed, bool wholePath) {
    auto cwd = CurrentWindowsDirectory();
    if (!cwd)
        return false;
    if (parsed.letter == 0)
        parsed.letter = (*cwd)[0];
    if (wholePath)
        for (auto& c : SplitComponents(std::string_view(*cwd).substr(3)))
            if (!c.empty())
                parsed.components.push_back(c);
    return true;
}

Result ParseWindowsPath(std::string_view windowsPath, Wildcards wildcards, ParsedPath& parsed) {
    if (OverMaxPath(windowsPath))
        return Result::Failure(win::ERROR_FILENAME_EXCED_RANGE);
    if (windowsPath.empty() || windowsPath.find('\0') != std::string_view::npos)
        return Result::Failure(windowsPath.empty() ? win::ERROR_PATH_NOT_FOUND
                                                   : win::ERROR_INVALID_NAME);
    if (windowsPath.size() >= 2 && IsSeparator(windowsPath[0]) && IsSeparator(windowsPath[1]))
        return Result::Failure(win::ERROR_BAD_NETPATH);

    parsed = ParsedPath{};
    std::string_view rest = windowsPath;
    bool started = true;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha((unsigned char)rest[0])) {
        parsed.letter = static_cast<char>(std::toupper((unsigned char)rest[0]));
        rest.remove_prefix(2);
        if (!rest.empty() && !IsSeparator(rest[0])) {
            // A drive-relative path: only the current drive has a directory of its own.
            auto current = CurrentWindowsDirectory();
            if (current && (*current)[0] == parsed.letter &&
                !StartFromCurrentDirectory(parsed, true))
                return Result::Failure(win::ERROR_PATH_NOT_FOUND);
        }
    } else {
        started = StartFromCurrentDirectory(parsed, !IsSeparator(rest[0]));
    }
    if (!started)
        return Result::Failure(win::ERROR_PATH_NOT_FOUND);

    const std::vector<std::string> parts = SplitComponents(rest);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string part = parts[i];
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parsed.components.empty())
                parsed.components.pop_back();
            continue;
        }
        // Windows drops trailing dots and blanks from a name.
        while (!part.empty() && (part.back() == '.' || part.back() == ' '))
            part.pop_back();
        const bool allowWild =
            i + 1 == parts.size() && wildcards == Wildcards::AllowInLastComponent;
        if (part.size() > 255)
            return Result::Failure(win::ERROR_FILENAME_EXCED_RANGE);
        if (!IsValidWindowsName(part, allowWild))
            return Result::Failure(win::ERROR_INVALID_NAME);
        parsed.components.push_back(std::move(part));
    }
    return {};
}

std::string JoinWindowsPath(char letter, const std::vector<std::string>& components) {
    std::string path = std::string(1, letter) + ":\\";
    for (size_t i = 0; i < components.size(); ++i)
        path += (i ? "\\" : "") + components[i];
    return path;
}

// Finds each name on the disk, without regard to case when the exact name is
// missing; from the first missing name on, the rest is taken as given.
struct LookedUp {
    fs::path host;
    std::vector<std::string> names; // as the directories hold them, or as given where missing
    bool linkSeen = false;
};

LookedUp LookUpComponents(const Drive& drive, const std::vector<std::string>& components) {
    LookedUp found{drive.root, {}, false};
    bool missing = false;
    for (const std::string& name : components) {
        const bool pattern = name.find_first_of("*?") != std::string::npos;
        std::string real = name;
        struct stat st {};
        if (!missing && !pattern) {
            if (::lstat((found.host / name).c_str(), &st) == 0) {
                found.linkSeen |= S_ISLNK(st.st_mode);
                // Where the file system folds case the name is found however
                // it was typed: the spelling it holds is read from the folder.
                if (FoundInOtherCaseAt(found.host, name))
                    if (auto held = FindIgnoringCase(found.host, name))
                        real = *held;
            } else if (auto other = FindIgnoringCase(found.host, name)) {
                real = *other;
                found.linkSeen |=
                    ::lstat((found.host / real).c_str(), &st) != 0 || S_ISLNK(st.st_mode);
            } else {
                missing = true;
            }
        }
        found.host /= real;
        found.names.push_back(std::move(real));
    }
    return found;
}

// Only a symbolic link below the drive's root can lead outside it: the names
// are checked and ".." was taken lexically, so without one the costly check
// of the real path is not needed.
bool StaysOnDrive(const Drive& drive, const LookedUp& found) {
    if (drive.root == "/" || !found.linkSeen)
        return true;
    std::error_code ec;
    const fs::path root = fs::canonical(drive.root, ec);
    const fs::path real = fs::weakly_canonical(found.host, ec);
    return !ec && Inside(real.string(), root.string());
}

std::atomic<std::uint64_t> g_lookUps{0};

} // namespace

std::uint64_t PathLookUpCount() {
    return g_lookUps.load(std::memory_order_relaxed);
}

namespace {

// The characters a name may hold, the separator aside: no control
// character, none of the ones Windows refuses, no wildcard.
constexpr std::array<bool, 256> kNameCharacters = [] {
    std::array<bool, 256> allowed{};
    for (int c = 0x20; c < 256; ++c)
        allowed[c] = true;
    for (unsigned char c : std::string_view("<>:\"|\\/*?"))
        allowed[c] = false;
    return allowed;
}();

// A name of a path in normal form, whose characters were looked at already.
bool NormalName(std::string_view name) {
    // "." and ".." end in a dot too.
    return !name.empty() && name.size() <= 255 && name.back() != '.' && name.back() != ' ' &&
           !IsReservedDeviceName(name);
}

} // namespace

bool IsNormalisedWindowsPath(std::string_view path) {
    if (path.size() < 3 || OverMaxPath(path) || !std::isupper((unsigned char)path[0]) ||
        path[1] != ':' || path[2] != '\\')
        return false;
    if (path.size() == 3)
        return true;
    // Asked of every recorded path, often twice: one pass over the text.
    size_t start = 3;
    for (size_t i = 3; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '\\') {
            if (!NormalName(path.substr(start, i - start)))
                return false;
            start = i + 1;
        } else if (!kNameCharacters[static_cast<unsigned char>(c)]) {
            return false;
        }
    }
    return NormalName(path.substr(start));
}

std::optional<std::string> NormaliseWindowsPath(std::string_view windowsPath) {
    if (IsNormalisedWindowsPath(windowsPath))
        return std::string(windowsPath);
    ParsedPath parsed;
    if (!ParseWindowsPath(windowsPath, Wildcards::Refuse, parsed))
        return std::nullopt;
    return JoinWindowsPath(parsed.letter, parsed.components);
}

Result LookUpPath(std::string_view windowsPath, HostPath& result, Wildcards wildcards) {
    g_lookUps.fetch_add(1, std::memory_order_relaxed);
    ParsedPath parsed;
    if (Result parsing = ParseWindowsPath(windowsPath, wildcards, parsed); !parsing)
        return parsing;
    auto drive = DriveTable::Find(parsed.letter);
    if (!drive)
        return Result::Failure(win::ERROR_PATH_NOT_FOUND);
    result = HostPath{};
    result.drive = drive->letter;
    result.driveRoot = drive->root;
    result.windows = JoinWindowsPath(drive->letter, parsed.components);
    if (OverMaxPath(result.windows))
        return Result::Failure(win::ERROR_FILENAME_EXCED_RANGE);
    struct stat st {};
    if (::stat(drive->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        const bool media = drive->type == win::DRIVE_CDROM || drive->type == win::DRIVE_REMOVABLE;
        return Result::Failure(media ? win::ERROR_NOT_READY : win::ERROR_PATH_NOT_FOUND);
    }
    LookedUp found = LookUpComponents(*drive, parsed.components);
    if (!StaysOnDrive(*drive, found))
        return Result::Failure(win::ERROR_ACCESS_DENIED);
    result.onDisk = JoinWindowsPath(drive->letter, found.names);
    result.host = std::move(found.host);
    return {};
}

std::optional<HostPath> ResolvePath(std::string_view windowsPath, Wildcards wildcards) {
    HostPath resolved;
    if (const Result lookUp = LookUpPath(windowsPath, resolved, wildcards); !lookUp) {
        win::SetLastError(lookUp.Error());
        return std::nullopt;
    }
    return resolved;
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
