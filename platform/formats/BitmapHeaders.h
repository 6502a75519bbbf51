#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

namespace win {

// Compression values of a bitmap header.
enum : DWORD { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

struct RGBQUAD {
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;
};

// The 40-byte header that describes a device-independent bitmap.
struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; // positive: bottom row first in memory
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    DWORD biCompression = BI_RGB;
    DWORD biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

// The 14-byte header at the start of a BMP file.
struct BITMAPFILEHEADER {
    std::uint16_t bfType = 0; // "BM"
    DWORD bfSize = 0;
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    DWORD bfOffBits = 0;
};

// The 12-byte header of OS/2 Presentation Manager bitmaps.
struct BITMAPCOREHEADER {
    DWORD bcSize = 12;
    std::uint16_t bcWidth = 0;
    std::uint16_t bcHeight = 0;
    std::uint16_t bcPlanes = 1;
    std::uint16_t bcBitCount = 0;
};

} // namespace win
