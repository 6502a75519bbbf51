#include "BmpSamples.h"

#include <algorithm>
#include <random>

namespace bench {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::vector<std::uint8_t> Bmp(int width, int height, int bits, std::uint32_t compression,
                              int colours, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> out;
    const std::uint32_t off = 14 + 40 + 4 * colours;
    Put16(out, 0x4D42);
    Put32(out, off + static_cast<std::uint32_t>(pixels.size()));
    Put32(out, 0);
    Put32(out, off);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(bits));
    Put32(out, compression);
    Put32(out, static_cast<std::uint32_t>(pixels.size()));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int i = 0; i < colours; ++i) {
        out.push_back(static_cast<std::uint8_t>(i));
        out.push_back(static_cast<std::uint8_t>(255 - i));
        out.push_back(static_cast<std::uint8_t>(i * 3));
        out.push_back(0);
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Bands of flat colour with a little texture, as a drawn menu picture has.
std::vector<std::vector<std::uint8_t>> MenuRows() {
    std::mt19937 random(5);
    std::vector<std::vector<std::uint8_t>> rows(470, std::vector<std::uint8_t>(630));
    for (int y = 0; y < 470; ++y)
        for (int x = 0; x < 630; ++x) {
            const bool textured = (x / 90 + y / 60) % 3 == 0;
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
        std::size_t x = 0;
        while (x < row.size()) {
            std::size_t run = 1;
            while (x + run < row.size() && row[x + run] == row[x] && run < 255)
                ++run;
            if (run >= 3) {
                codes.insert(codes.end(), {static_cast<std::uint8_t>(run), row[x]});
                x += run;
                continue;
            }
            std::size_t literal = 0;
            while (x + literal < row.size() && literal < 255) {
                const std::size_t at = x + literal;
                if (at + 2 < row.size() && row[at] == row[at + 1] && row[at] == row[at + 2])
                    break;
                ++literal;
            }
            if (literal < 3) {
                for (std::size_t i = 0; i < literal; ++i)
                    codes.insert(codes.end(), {1, row[x + i]});
            } else {
                codes.insert(codes.end(), {0, static_cast<std::uint8_t>(literal)});
                codes.insert(codes.end(), row.begin() + x, row.begin() + x + literal);
                if (literal & 1)
                    codes.push_back(0);
            }
            x += literal;
        }
        codes.insert(codes.end(), {0, 0});
    }
    codes.insert(codes.end(), {0, 1});
    return Bmp(630, 470, 8, 1, 256, codes);
}

std::vector<std::uint8_t> Photo24(int width, int height) {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> noise(-10, 10);
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> pixels(stride * height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = pixels.data() + y * stride;
        for (int x = 0; x < width; ++x) {
            auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
            // Overlapping gradients and soft blobs with grain.
            const int blob = ((x / 97) ^ (y / 83)) % 7 * 20;
            row[3 * x] = clamp(128 + (x - y) * 100 / width + blob / 2 + noise(random));
            row[3 * x + 1] = clamp(y * 255 / height - blob / 3 + noise(random));
            row[3 * x + 2] = clamp(x * 255 / width + blob + noise(random));
        }
    }
    return Bmp(width, height, 24, 0, 0, pixels);
}

} // namespace bench
