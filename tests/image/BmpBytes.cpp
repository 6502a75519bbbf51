/*
 * Assembles BMP files in memory from plain fields, which a test may set to odd values. Build
 * collects info header, masks and colour table in one buffer first, because the pixel offset in
 * the file header depends on that buffer's length. GreyRamp and Rows prepare its colour and pixel
 * input, while ReadU32At and WriteU32At read or patch single values in finished bytes.
 */
#include "BmpBytes.h"

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first: 0x12345678 goes out as 78 56 34 12.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

std::vector<std::uint8_t> BmpBytes::Build() const {
    std::vector<std::uint8_t> header;
    const std::uint32_t size = headerSize ? headerSize : (core ? 12 : 40);
    Put32(header, size);
    if (core) {
        Put16(header, static_cast<std::uint32_t>(width));
        Put16(header, static_cast<std::uint32_t>(height));
        Put16(header, 1);
        Put16(header, bitCount);
    } else {
        Put32(header, static_cast<std::uint32_t>(width));
        // A negative height keeps its two's complement bits, so -3 is stored as 0xFFFFFFFD.
        Put32(header, static_cast<std::uint32_t>(height));
        Put16(header, 1);
        Put16(header, bitCount);
        Put32(header, compression);
        Put32(header, static_cast<std::uint32_t>(pixels.size()));
        Put32(header, 2835);
        Put32(header, 2835);
        Put32(header, clrUsed);
        Put32(header, 0);
        // Later header versions carry more fields; zeros will do.
        while (header.size() < size)
            header.push_back(0);
    }
    for (std::uint32_t m : masks)
        Put32(header, m);
    for (const win::RGBQUAD& c : colours) {
        header.push_back(c.rgbBlue);
        header.push_back(c.rgbGreen);
        header.push_back(c.rgbRed);
        if (!core)
            header.push_back(c.rgbReserved);
    }
    // The file header takes 14 bytes: type 2, size 4, reserved 4, offset 4. Three by two pixels at
    // 24 bits give 14 + 40 = 54, and their 24 pixel bytes bring the total to 78.
    const std::uint32_t off = static_cast<std::uint32_t>(14 + header.size());
    std::vector<std::uint8_t> out;
    Put16(out, type);
    const std::size_t total = off + pixels.size();
    Put32(out,
          static_cast<std::uint32_t>(fileSize >= 0 ? fileSize : static_cast<std::int64_t>(total)));
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(offBits >= 0 ? offBits : off));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<win::RGBQUAD> BmpBytes::GreyRamp(int n) {
    std::vector<win::RGBQUAD> ramp(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        ramp[static_cast<std::size_t>(i)] = win::RGBQUAD{v, v, v, 0};
    }
    return ramp;
}

// A row longer than stride is cut by the resize, a shorter one is filled with zeros.
std::vector<std::uint8_t> BmpBytes::Rows(const std::vector<std::vector<std::uint8_t>>& rows,
                                         std::size_t stride) {
    std::vector<std::uint8_t> out;
    for (const auto& row : rows) {
        std::vector<std::uint8_t> padded = row;
        padded.resize(stride, 0);
        out.insert(out.end(), padded.begin(), padded.end());
    }
    return out;
}

// The top byte is widened before its shift, since a value from 0x80 up would not fit a signed int
// there. at() throws when fewer than four bytes remain.
std::uint32_t ReadU32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes.at(offset)) | (bytes.at(offset + 1) << 8) |
           (bytes.at(offset + 2) << 16) | (static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24);
}

void WriteU32At(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}
