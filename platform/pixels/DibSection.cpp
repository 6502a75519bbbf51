/*
 * Creates a zero-filled pixel buffer laid out as a Windows device-independent bitmap and presents
 * it to Qt as a QImage. Create checks the header, works out stride and size, and stores the
 * buffer, colours and masks; Image later picks a pixel format from those fields. Where Qt has a
 * matching format the image uses the buffer itself, so the DibSection must outlive it; otherwise
 * the pixels are converted into an image with its own memory. Rows come out in memory order,
 * whatever the sign of the height.
 */
#include "platform/pixels/DibSection.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool SupportedBitCount(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// One channel of a bit-field pixel widened to 8 bits, the way the display
// widens 5-bit channels: the value's bits repeated below themselves.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    const std::uint32_t value = (pixel & mask) >> shift;
    if (width >= 8)
        return static_cast<std::uint8_t>(value >> (width - 8));
    // A 5-bit 22 (10110) moves up to 10110000, and the copy shifted by 5 fills the rest to give
    // 10110101, or 181. Narrower channels need the doubling: a single set bit grows through
    // 11000000 and 11110000 to 255.
    std::uint32_t out = value << (8 - width);
    for (int filled = width; filled < 8; filled *= 2)
        out |= out >> filled;
    return static_cast<std::uint8_t>(out);
}

} // namespace

// Bytes in a row, rounded up to a multiple of four: 5 pixels of 24 bits are 120 bits and take 16
// bytes. Returns 0 for arguments it cannot use or an overflowing product, which Create treats as a
// refusal.
std::size_t DibStride(std::int64_t width, int bitCount) {
    if (width < 0 || bitCount <= 0)
        return 0;
    const std::uint64_t bits = static_cast<std::uint64_t>(width) * static_cast<unsigned>(bitCount);
    if (bits / static_cast<unsigned>(bitCount) != static_cast<std::uint64_t>(width))
        return 0;
    return static_cast<std::size_t>(((bits + 31) / 32) * 4);
}

std::unique_ptr<DibSection> DibSection::Create(const win::BITMAPINFOHEADER& header,
                                               std::span<const win::RGBQUAD> colours,
                                               const std::array<DWORD, 3>* masks) {
    const int bits = header.biBitCount;
    if (header.biWidth <= 0 || header.biHeight == 0 || !SupportedBitCount(bits))
        return nullptr;
    const bool bitFields = header.biCompression == win::BI_BITFIELDS;
    if (header.biCompression != win::BI_RGB && !bitFields)
        return nullptr;
    if (bitFields && ((bits != 16 && bits != 32) || masks == nullptr))
        return nullptr;
    const std::size_t stride = DibStride(header.biWidth, bits);
    // A height of INT_MIN has no absolute value in 32 bits.
    const std::uint64_t rows = header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight)
                                                   : static_cast<std::int64_t>(header.biHeight);
    // Dividing the limit by the stride, rather than multiplying, keeps the test itself from
    // overflowing.
    if (stride == 0 || stride > kMaxPixelBytes || rows > kMaxPixelBytes / stride)
        return nullptr;
    const std::size_t size = stride * static_cast<std::size_t>(rows);

    // Memory from calloc must go back through free, as the destructor does.
    auto* memory = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (memory == nullptr)
        return nullptr;
    std::unique_ptr<DibSection> dib(new DibSection);
    dib->m_bits = memory;
    dib->m_size = size;
    dib->m_stride = stride;
    dib->m_header = header;
    // A palette keeps no more colours than an index can reach, so 20 colours at 4 bits are cut to
    // 16. Image relies on this when it copies them into a table of exactly that size.
    const std::size_t maxColours = bits <= 8 ? (std::size_t{1} << bits) : colours.size();
    dib->m_colours.assign(colours.begin(), colours.begin() + std::min(colours.size(), maxColours));
    dib->m_header.biClrUsed = static_cast<DWORD>(dib->m_colours.size());
    if (bitFields)
        dib->m_masks = *masks;
    return dib;
}

DibSection::~DibSection() {
    std::free(m_bits);
}

// The size is a whole number of strides, so this gives the absolute height even when biHeight is
// negative.
int DibSection::Rows() const {
    return static_cast<int>(m_size / (m_stride ? m_stride : 1));
}

QImage DibSection::Image() const {
    const int width = Width();
    const int rows = Rows();
    const auto stride = static_cast<qsizetype>(m_stride);
    const int bits = m_header.biBitCount;

    QList<QRgb> table;
    if (bits <= 8) {
        // Indices past the table show black, as they have no colour of their own.
        table.fill(qRgb(0, 0, 0), 1 << bits);
        for (std::size_t i = 0; i < m_colours.size(); ++i)
            table[static_cast<qsizetype>(i)] =
                qRgb(m_colours[i].rgbRed, m_colours[i].rgbGreen, m_colours[i].rgbBlue);
    }
    const bool bitFields = m_header.biCompression == win::BI_BITFIELDS;
    switch (bits) {
    case 1: {
        QImage image(m_bits, width, rows, stride, QImage::Format_Mono);
        image.setColorTable(table);
        return image;
    }
    case 8: {
        QImage image(m_bits, width, rows, stride, QImage::Format_Indexed8);
        image.setColorTable(table);
        return image;
    }
    case 4: {
        // Qt has no 4-bit format: spread the nibbles into one byte each.
        QImage image(width, rows, QImage::Format_Indexed8);
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* src = m_bits + static_cast<std::size_t>(y) * m_stride;
            uchar* dst = image.scanLine(y);
            // The left pixel sits in the high nibble: a byte 0x3A gives index 3, then 10.
            for (int x = 0; x < width; ++x)
                dst[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
        }
        image.setColorTable(table);
        return image;
    }
    case 24:
        return QImage(m_bits, width, rows, stride, QImage::Format_BGR888);
    default:
        break;
    }

    // Pixels without bit fields take fixed layouts: five bits a channel at 16 bits, eight at 32.
    std::array<DWORD, 3> masks = m_masks;
    if (!bitFields)
        masks = bits == 16 ? std::array<DWORD, 3>{0x7C00, 0x03E0, 0x001F}
                           : std::array<DWORD, 3>{0xFF0000, 0xFF00, 0xFF};
    if (bits == 16 && masks == std::array<DWORD, 3>{0x7C00, 0x03E0, 0x001F})
        return QImage(m_bits, width, rows, stride, QImage::Format_RGB555);
    if (bits == 16 && masks == std::array<DWORD, 3>{0xF800, 0x07E0, 0x001F})
        return QImage(m_bits, width, rows, stride, QImage::Format_RGB16);
    if (bits == 32 && masks == std::array<DWORD, 3>{0xFF0000, 0xFF00, 0xFF})
        return QImage(m_bits, width, rows, stride, QImage::Format_RGB32);

    // Masks that match no Qt format handled above, such as 4-4-4, are unpacked pixel by pixel
    // here.
    QImage image(width, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* src = m_bits + static_cast<std::size_t>(y) * m_stride;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = 0;
            if (bits == 16)
                p = src[2 * x] | (src[2 * x + 1] << 8);
            else
                std::memcpy(&p, src + 4 * x, 4);
            dst[x] = qRgb(Channel(p, masks[0]), Channel(p, masks[1]), Channel(p, masks[2]));
        }
    }
    return image;
}

} // namespace platform
