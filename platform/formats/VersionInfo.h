#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// File version resources, read from the bytes of Windows executables and
// libraries (PE32 and PE32+). Every read is bounded: a malformed file gives
// "no version information", never a crash.
namespace platform {

// The version information block of an image: the bytes of its RT_VERSION
// resource with the given number (the first language of it). The system
// reads only number 1; other numbers are for looking at files. Nothing when
// the image is not a PE file, has no such resource, or any structure on the
// way does not fit in the image.
std::optional<std::span<const std::uint8_t>>
FindVersionResource(std::span<const std::uint8_t> image, std::uint16_t number = 1);

// One value of a version information block.
struct VersionValue {
    // A text value: its UTF-16 characters before the terminating NUL.
    // A binary value: its bytes.
    std::span<const std::uint8_t> bytes;
    bool text = false;

    // A text value as UTF-8.
    std::string Text() const;
};

// Looks up a value by a path of keys such as "\VarFileInfo\Translation" or
// "\StringFileInfo\040904b0\FileVersion", comparing keys without regard to
// case; "\" is the root's own value (the fixed file information). Nothing
// when a key is missing or the block is malformed on the way.
std::optional<VersionValue> QueryVersionValue(std::span<const std::uint8_t> block,
                                              std::string_view subBlock);

} // namespace platform

namespace win {

// GetFileVersionInfoSize and GetFileVersionInfo in one: a copy of the file's
// version information block. Nothing, with the last error set, when the
// path does not resolve, the file cannot be read or has no version resource.
std::optional<std::vector<std::uint8_t>> GetFileVersionInfo(std::string_view path);

} // namespace win
