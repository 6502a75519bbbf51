/*
 * Builds the benchmarks' BMP samples in memory, so no picture files are needed. The two
 * main-screen samples encode the same generated rows, once plain and once run-length coded, while
 * the photograph computes its own pixels. The generators have constant seeds, so repeated calls in
 * one build give identical bytes.
 */
#include "BmpSamples.h"

#include "tools/bmp/BmpBytes.h"

#include <algorithm>
#include <random>

namespace bench {

namespace {

// An uncompressed or run-length picture with a colour table of `colours`
// distinct entries.
std::vector<std::uint8_t> Bmp(int width, int height, int bits, std::uint32_t compression,
                              int colours, std::vector<std::uint8_t> pixels) {
    BmpBytes bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.bitCount = static_cast<std::uint16_t>(bits);
    bmp.compression = compression;
    // Blue alone keeps up to 256 entries distinct; red wraps, so entry 100 is blue 100, green 155,
    // red 44.
    for (int i = 0; i < colours; ++i)
        bmp.colours.push_back(win::RGBQUAD{static_cast<std::uint8_t>(i),
                                           static_cast<std::uint8_t>(255 - i),
                                           static_cast<std::uint8_t>(i * 3), 0});
    bmp.pixels = std::move(pixels);
    return bmp.Build();
}

// Bands of flat colour with a little texture, as a drawn menu picture has.
std::vector<std::vector<std::uint8_t>> MenuRows() {
    std::mt19937 random(5);
    std::vector<std::vector<std::uint8_t>> rows(470, std::vector<std::uint8_t>(630));
    for (int y = 0; y < 470; ++y)
        for (int x = 0; x < 630; ++x) {
            const bool textured = (x / 90 + y / 60) % 3 == 0;
            // The flat index peaks at (13 + 11) * 9 = 216, so it fits a byte.
            rows[y][x] =
                static_cast<std::uint8_t>(textured ? random() % 256 : (x / 45 + y / 40) * 9);
        }
    return rows;
}

} // namespace

std::vector<std::uint8_t> MainScreen8() {
    std::vector<std::uint8_t> pixels;
    for (const auto& row : MenuRows()) {
        pixels.insert(pixels.end(), row.begin(), row.end());
        pixels.insert(pixels.end(), {0, 0}); // padding to 632
    }
    return Bmp(630, 470, 8, 0, 256, pixels);
}

std::vector<std::uint8_t> MainScreenRle8() {
    std::vector<std::uint8_t> codes;
    for (const auto& row : MenuRows()) {
        const std::vector<std::uint8_t> line = RunLengthRow(row, 8);
        codes.insert(codes.end(), line.begin(), line.end());
    }
    // The pair 0, 1 is the run-length code for the end of the bitmap.
    codes.insert(codes.end(), {0, 1});
    return Bmp(630, 470, 8, 1, 256, codes);
}

std::vector<std::uint8_t> Photo24(int width, int height) {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> noise(-10, 10);
    // BMP rows fill whole four-byte units: width 5 needs 15 bytes and gets 16, the spare one
    // staying zero.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> pixels(stride * height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = pixels.data() + y * stride;
        for (int x = 0; x < width; ++x) {
            auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
            // Overlapping gradients and soft blobs with grain.
            const int blob = ((x / 97) ^ (y / 83)) % 7 * 20;
            // Pixels are stored blue, green, red. Clamping matters: green in row 0 can reach 0 -
            // 40 - 10 = -50, which would otherwise wrap to a bright value.
            row[3 * x] = clamp(128 + (x - y) * 100 / width + blob / 2 + noise(random));
            row[3 * x + 1] = clamp(y * 255 / height - blob / 3 + noise(random));
            row[3 * x + 2] = clamp(x * 255 / width + blob + noise(random));
        }
    }
    return Bmp(width, height, 24, 0, 0, pixels);
}

} // namespace bench
