#pragma once

#include "platform/base/Result.h"
#include "platform/base/WinTypes.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct HostPath {
    std::filesystem::path host;      // where the Windows path lives on this machine
    char drive = 0;                  // its drive letter, upper case
    std::filesystem::path driveRoot; // the host folder of that drive
    std::string windows;             // the full Windows path, normalised ("C:\Velmora")
    // The same path with every name that exists as its directory holds it
    // (its letter case), and the rest as given: the path as the file
    // system has made it, or will make it.
    std::string onDisk;
};

enum class Wildcards { Refuse, AllowInLastComponent };

// Translates a Windows path to the host path that stands for it. "\" and "/"
// both separate; "X:" alone is that drive's root; a relative path starts at
// the current directory; ".." never climbs above the drive's root; a missing
// component is looked up without regard to case ("D:\Bin" finds "bin").
// Refuses, with the error in its result: a name Windows refuses
// (ERROR_INVALID_NAME), a path over 259 characters as WindowsPathLength
// counts them (ERROR_FILENAME_EXCED_RANGE), an unmapped drive
// (ERROR_PATH_NOT_FOUND), a drive whose medium is away (ERROR_NOT_READY),
// and anything that would lead outside the drive's folder through a link
// (ERROR_ACCESS_DENIED).
Result LookUpPath(std::string_view windowsPath, HostPath& resolved,
                  Wildcards wildcards = Wildcards::Refuse);
// The same for the Windows-style calls, which leave a refusal's error as
// the thread's last error.
std::optional<HostPath> ResolvePath(std::string_view windowsPath,
                                    Wildcards wildcards = Wildcards::Refuse);

// The Windows path of a host path, on the drive whose folder holds it.
std::optional<std::string> ToWindowsPath(const std::filesystem::path& hostPath);

// The length of a path as Windows measures it against MAX_PATH: in UTF-16
// code units, not in the bytes of its UTF-8 here. An accented letter counts
// one, a character beyond the Basic Multilingual Plane two (a surrogate
// pair), and a byte that begins no character one.
std::size_t WindowsPathLength(std::string_view path);

// Whether a single name is one Windows would accept for a file or directory.
bool IsValidWindowsName(std::string_view name, bool allowWildcards = false);

// Whether an entry of this name, as a directory lists it, can be named in a
// Windows path: ERROR_SUCCESS, or the error a path holding it would fail
// with. A name Windows would cut short (trailing dots or blanks) cannot name
// the entry that has it, and is refused as a name Windows refuses.
DWORD EntryNameError(std::string_view name);

// A Windows path as ResolvePath normalises it ("C:\Velmora\" and
// "C:\Velmora. " are "C:\Velmora"), without asking the disk anything; nothing
// for a path ResolvePath refuses for its form.
std::optional<std::string> NormaliseWindowsPath(std::string_view windowsPath);
// Whether a path is in that form already, as every path the record holds
// is: one pass, no copy.
bool IsNormalisedWindowsPath(std::string_view windowsPath);

// How many paths the process has looked up, so a test can tell that a
// walk or a copy goes down its trees instead of looking each path up.
std::uint64_t PathLookUpCount();

// A name or path as it compares without regard to case: equal for two
// spellings that Windows takes for the same name.
std::string FoldCase(std::string_view name);
// Its two parts for plain ASCII, where FoldCase makes the capitals small
// whatever the locale says; inline, as they are asked of every character
// of every path.
inline bool IsAscii(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return (unsigned char)c >= 0x80; });
}
inline char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The name in other letter case (small made capital, or capital small when
// it has no small letters); the name itself when it has no letters that
// have a case. Asked of a file system to learn whether it folds case.
std::string OtherCase(std::string_view name);

// Whether the directory `dirFd` finds the name `name` in other letter case
// too: it folds case (exFAT, FAT, a case-folding folder), where a name is
// found however it is spelt and the spelling it holds must be read from its
// listing, or it holds both spellings. False for a name without letters
// that have a case.
bool FoundInOtherCase(int dirFd, std::string_view name);

// Case-insensitive comparison of names as Windows makes it.
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);

// Matches a name against a pattern of '*' and '?' without regard to case;
// "*.*" matches every name, with or without a dot, as on Windows.
bool MatchesPattern(std::string_view name, std::string_view pattern);

} // namespace platform
