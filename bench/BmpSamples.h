#pragma once

// BMP data made up for the benchmarks: a picture shaped like the main
// screen's (630 x 470, 8 bits), a large 24-bit photograph-like picture, and
// the main-screen picture again as 8-bit run-length data.

#include <cstdint>
#include <vector>

namespace bench {

std::vector<std::uint8_t> MainScreen8();
std::vector<std::uint8_t> Photo24(int width, int height);
std::vector<std::uint8_t> MainScreenRle8();

} // namespace bench
