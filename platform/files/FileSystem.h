#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/FileStamp.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Files, directories and drives by Windows path. Windows rules are enforced
// here rather than left to POSIX permissions (the program may well run as
// root): a read-only file cannot be replaced or deleted, a non-empty
// directory cannot be removed. Every call sets the thread's last error.
namespace win {

// One entry of a directory listing. The size is read from the file system
// only when asked for, so a walk that needs names alone costs no more than
// reading the directory.
class FindData {
public:
    FindData() = default;
    // Bound to the listing that made it: use it while that FindFile lives.
    FindData(const FindData&) = delete;
    FindData& operator=(const FindData&) = delete;

    const std::string& Name() const { return m_name; }
    bool IsDirectory() const;

private:
    friend class FindFile;
    bool Stat() const;
    std::string m_name;
    int m_dirFd = -1;
    unsigned char m_type = 0; // d_type
    mutable bool m_statDone = false;
    mutable bool m_statOk = false;
    mutable std::uint32_t m_mode = 0;
};

// FindFirstFile / FindNextFile / FindClose. A pattern's last component may
// hold '*' and '?'; "dir\*.*" lists every entry of dir in the file system's
// own order ("." and ".." are not listed). A path without wildcards finds
// that one entry. The listing is closed by the destructor.
class FindFile {
public:
    FindFile() = default;
    ~FindFile();
    FindFile(const FindFile&) = delete;
    FindFile& operator=(const FindFile&) = delete;

    BOOL First(std::string_view pattern);
    BOOL Next();
    const FindData& Data() const { return m_data; }
    void Close();

private:
    bool Advance();
    void* m_dir = nullptr; // DIR*
    std::string m_pattern;
    std::filesystem::path m_dirHost;
    FindData m_data;
};

BOOL DeleteFile(std::string_view path);
// Copies a file's contents, attributes and modification time. The copy is
// written under a temporary name beside the target and renamed over it only
// when complete, so the real name never holds half a file.
// With `attributes`, the copy takes those (as SetFileAttributes sets them)
// before it takes its name.
BOOL CopyFile(std::string_view source, std::string_view target, BOOL failIfExists,
              std::optional<DWORD> attributes = std::nullopt);

DWORD GetFileAttributes(std::string_view path); // INVALID_FILE_ATTRIBUTES on failure
BOOL SetFileAttributes(std::string_view path, DWORD attributes);

std::optional<FileStamp> GetFileStamp(std::string_view path);

// Drives. `root` is "X:\" (or "X:", or any path on the drive).
UINT GetDriveType(std::string_view root);
// The free bytes available to the caller, in 64 bits.
std::optional<std::uint64_t> GetDiskFreeBytes(std::string_view root);
// Derived from the root directory's identity: a swapped disc (or folder)
// reads as a new serial, a missing one fails with ERROR_NOT_READY.
BOOL GetVolumeSerialNumber(std::string_view root, DWORD& serial);
// Bit n set for each drive letter 'A' + n.
DWORD GetLogicalDrives();

std::string GetModuleFileName();
BOOL SetCurrentDirectory(std::string_view path);
std::string GetSystemDirectory();
// "C:\Windows\Start Menu\Programs", the folder of the Start Menu's programs
// on the emulated drive C:; it exists once the machine directory does.
std::string GetProgramsFolderPath();

} // namespace win

namespace platform {
// For tests: the host path GetModuleFileName reports (empty: the real one).
void OverrideModuleFileName(const std::filesystem::path& hostPath);
// For tests: the free bytes GetDiskFreeBytes reports for a drive letter that
// resolves (nothing: the file system's own figure again).
void OverrideDiskFreeBytes(char letter, std::optional<std::uint64_t> bytes);
// How many searches (FindFile::First) the process has started, so a test
// can tell how much of a disk a lazy reader touched.
std::uint64_t DirectorySearchCount();
} // namespace platform
