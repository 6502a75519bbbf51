#pragma once

#include "platform/base/WinTypes.h"
#include "platform/formats/BitmapHeaders.h"

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {

// The stand-in for a DIB section: a bitmap whose pixel array has the DIB
// layout (rows padded to a multiple of 4 bytes, the bottom row first unless
// the height is negative), so code written for DIBs addresses it directly.
// The array is zeroed when the bitmap is made, and is 16-byte aligned.
class DibSection {
public:
    // The largest pixel array we make; bigger requests fail as Windows's do
    // when memory runs out, rather than trusting a header's absurd size.
    static constexpr std::size_t kMaxPixelBytes = std::size_t{1} << 29;

    // Makes a blank bitmap. The header needs a width above 0, a height other
    // than 0, a bit count of 1, 4, 8, 16, 24 or 32, and BI_RGB (or
    // BI_BITFIELDS with 16 or 32 bits, with `masks` red, green, blue).
    // `colours` is the colour table (for up to 8 bits only the first 2^bits
    // entries are kept). Nothing when the description is unusable or the
    // memory cannot be had.
    static std::unique_ptr<DibSection> Create(const win::BITMAPINFOHEADER& header,
                                              std::span<const win::RGBQUAD> colours,
                                              const std::array<DWORD, 3>* masks = nullptr);
    ~DibSection();
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;

    // As GetObject describes it: the header it was made with (biClrUsed is
    // the number of colour-table entries kept), the bit-field masks (zero
    // unless BI_BITFIELDS) and the row length in bytes.
    const win::BITMAPINFOHEADER& Header() const { return m_header; }
    const std::array<DWORD, 3>& BitFields() const { return m_masks; }
    std::size_t Stride() const { return m_stride; }
    int Width() const { return m_header.biWidth; }
    int Rows() const; // the absolute height
    bool TopDown() const { return m_header.biHeight < 0; }

    std::uint8_t* Bits() const { return m_bits; }
    std::span<std::uint8_t> Pixels() const { return {m_bits, m_size}; }

    // As GetDIBColorTable gives it.
    std::span<const win::RGBQUAD> ColorTable() const { return m_colours; }

    // The pixels as a QImage, top row first in the image's memory order only
    // for top-down bitmaps: RowsBottomUp() says whether the image must be
    // drawn flipped. Formats Qt knows (1, 8, 24 bits; 16 bits in 5-5-5 or
    // 5-6-5; 32 bits in the default order) wrap the pixel array without a
    // copy; the rest are converted into a 32-bit image.
    QImage Image() const;
    bool RowsBottomUp() const { return !TopDown(); }

private:
    DibSection() = default;

    win::BITMAPINFOHEADER m_header;
    std::array<DWORD, 3> m_masks{};
    std::vector<win::RGBQUAD> m_colours;
    std::size_t m_stride = 0;
    std::size_t m_size = 0;
    std::uint8_t* m_bits = nullptr;
};

// The stride of a DIB row: width x bits, rounded up to a multiple of 32 bits.
// Zero when it would not fit in memory at all.
std::size_t DibStride(std::int64_t width, int bitCount);

} // namespace platform

// The owning handle a picture holds; resetting it deletes the bitmap.
using HBITMAP = std::unique_ptr<platform::DibSection>;
