#pragma once

// Builds BMP data field by field, so each picture test can state the one
// field it gets wrong, the benchmarks can make pictures of any shape and the
// artwork tool writes the program's pictures with the same code.

#include "platform/formats/BitmapHeaders.h"

#include <cstdint>
#include <string>
#include <vector>

struct BmpBytes {
    // File header.
    std::uint16_t type = 0x4D42;
    std::int64_t fileSize = -1; // -1: the real size
    std::int64_t offBits = -1;  // -1: right after the colour table
    // Info header (or, with core, the core header's fields).
    bool core = false;
    std::uint32_t headerSize = 0; // 0: 40, or 12 for core
    std::int32_t width = 4;
    std::int32_t height = 2;
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    std::uint32_t clrUsed = 0;
    std::vector<std::uint32_t> masks; // written after the header when not empty
    std::vector<win::RGBQUAD> colours;
    std::vector<std::uint8_t> pixels;

    std::vector<std::uint8_t> Build() const;

    // A greyscale ramp (entry i is i, i, i) of n entries.
    static std::vector<win::RGBQUAD> GreyRamp(int n);
    // Pixel rows with stride padding, each row's bytes given.
    static std::vector<std::uint8_t> Rows(const std::vector<std::vector<std::uint8_t>>& rows,
                                          std::size_t stride);
};

// One row of palette indices as BI_RLE8 (bitCount 8) or BI_RLE4 (bitCount 4)
// codes, ending with its end-of-line code: repeated runs of three or more
// as encoded runs, the rest as absolute runs (shorter than three as runs of
// one), each absolute run padded to a whole word as the format asks.
std::vector<std::uint8_t> RunLengthRow(const std::vector<std::uint8_t>& indices, int bitCount);

// Little-endian 16- and 32-bit values appended to `out`, as every field of
// the format is stored.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v);
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v);

// An icon file: its directory, then each image's bitmap (header, colours,
// colour rows and mask rows, as an icon stores them) in the order given.
struct IconEntry {
    int width = 0; // 256 is stored as 0, as the directory's byte holds it
    int height = 0;
    std::uint16_t bitCount = 0; // as the directory states it; 0 leaves it to the header
    std::vector<std::uint8_t> bitmap;
};
std::vector<std::uint8_t> IconFile(const std::vector<IconEntry>& images);

std::uint32_t ReadU32At(const std::vector<std::uint8_t>& bytes, std::size_t offset);
void WriteU32At(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
