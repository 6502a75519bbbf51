#pragma once

#include <QImage>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// The pictures of an icon file (an ICONDIR and its images), largest or
// first as the file orders them. Decoded here rather than by Qt's icon
// plug-in, which loads every image plug-in on the first read and costs a
// visible part of the program's start. Images stored as PNG are left to
// Qt's built-in PNG reader; nothing: the file holds an image this reader
// does not decode (a compressed bitmap), for the plug-in to try.
std::optional<std::vector<QImage>> ReadIconImages(std::span<const std::uint8_t> file);

} // namespace platform
