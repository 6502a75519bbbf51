/*
 * Answers questions about the program's location, tree sizes, file counts and free space. Sizes
 * and counts come from WalkTree, with visitors that return true every time, so no file ends the
 * walk early. They add to the caller's variable without resetting it, which lets GetInstallSize
 * sum three trees in one total.
 */
#include "engine/FileSystemHelpers.h"

#include "engine/DirectoryWalk.h"
#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/WindowsPath.h"

std::string GetModulePath() {
    return win::GetModuleFileName();
}

std::string GetProgramDirectory() {
    std::string path = GetModulePath();
    auto slash = path.rfind('\\');
    // The cut drops the backslash too: "D:\Install.exe" gives "D:", so a caller appends "\Bin"
    // with its own separator.
    return slash == std::string::npos ? path : path.substr(0, slash);
}

BOOL FileExists(std::string_view path) {
    if (path.empty())
        return FALSE;
    win::FindFile find;
    return find.First(path);
}

BOOL GetDirectorySize(const std::string& directory, std::int64_t& total) {
    WalkTree(directory, platform::Directory::Below::Follow,
             [&](const platform::Directory& dir, const platform::DirectoryEntry& file) {
                 total += static_cast<std::int64_t>(dir.FileSize(file));
                 return true;
             });
    // TRUE whatever the walk found: a missing directory just leaves the total as it was.
    return TRUE;
}

std::int64_t GetInstallSize() {
    const std::string program = GetProgramDirectory();
    std::int64_t total = 0;
    GetDirectorySize(program + "\\Bin", total);
    GetDirectorySize(program + "\\Src", total);
    GetDirectorySize(program + "\\Awx", total);
    return total;
}

std::int64_t GetDriveFreeSpace(char driveLetter) {
    char root[] = {driveLetter, ':', '\\', '\0'};
    auto free = win::GetDiskFreeBytes(root);
    return free ? static_cast<std::int64_t>(*free) : 0;
}

bool EndsInExtension(std::string_view name, std::string_view extension) {
    if (extension.empty())
        return true;
    std::string_view tail = name;
    // "main.cpp" is cut to "cpp", while a name such as "ab" is compared whole; the dot is not
    // looked at.
    if (tail.size() > 3)
        tail = tail.substr(tail.size() - 3);
    return platform::NamesEqualIgnoringCase(tail, extension);
}

BOOL CountFiles(const std::string& directory, std::string_view extension, std::int64_t& count) {
    WalkTree(directory, platform::Directory::Below::Follow,
             [&](const platform::Directory&, const platform::DirectoryEntry& file) {
                 if (EndsInExtension(file.name, extension))
                     ++count;
                 return true;
             });
    return TRUE;
}
