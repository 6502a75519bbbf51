#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// COM-style results, as the shell-link object reports them.
using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT HResultFromWin32(DWORD error) {
    return error == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}
constexpr bool Succeeded(HRESULT hr) {
    return hr >= 0;
}

// The shell-link object: a target, a description and a working directory in,
// a Windows shortcut (.lnk) file in the published binary format out. Fields
// that are not set keep the defaults a new link has (no arguments, no icon,
// no hot key, shown normally).
class ShellLink {
public:
    // A full Windows path with a drive letter ("C:\Velmora\bin\demo.exe").
    HRESULT SetPath(std::string_view path);
    HRESULT SetDescription(std::string_view description);
    HRESULT SetWorkingDirectory(std::string_view directory);

    const std::string& Path() const { return m_path; }

    // The file's bytes, with what the file system says of the target now.
    std::vector<std::uint8_t> Serialize() const;

private:
    std::string m_path;
    std::string m_description;
    std::string m_workingDirectory;
};

} // namespace win

namespace platform {

// What a link records about its target besides the path: the target's
// attributes, size and times (FILETIME units) and its volume.
struct ShellLinkTarget {
    DWORD attributes = 0;
    DWORD sizeLow = 0;
    std::uint64_t creationTime = 0;
    std::uint64_t accessTime = 0;
    std::uint64_t writeTime = 0;
    UINT driveType = win::DRIVE_FIXED;
    DWORD volumeSerial = 0;
};

// Encodes a link: the header, the location of the target (its volume and
// local path) and the name, working-directory strings. Strings that are
// empty are left out, as a new link leaves them out.
std::vector<std::uint8_t> EncodeShellLink(std::string_view targetPath, std::string_view description,
                                          std::string_view workingDirectory,
                                          const ShellLinkTarget& target);

} // namespace platform
