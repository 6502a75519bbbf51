/*
 * Decodes the pictures of an icon file held in memory into QImages. The directory is walked entry
 * by entry: each entry's offset and length select a slice of the file, which goes to Qt's PNG
 * reader when it starts with the PNG signature and to the bitmap decoder otherwise. The result is
 * all or nothing, since one entry that fails discards the images already decoded. Both readers
 * check sizes against the data before using raw pointers into it.
 */
#include "platform/ui/IconImages.h"

#include "platform/base/ByteReader.h"
#include "platform/formats/BitmapHeaders.h"

#include <algorithm>

namespace platform {

namespace {

// Bytes in one row, padded to a multiple of four: 33 pixels of 1 bit give (33 + 31) / 32 * 4 = 8.
std::size_t Stride(std::int64_t width, int bits) {
    return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

// One icon image stored as a bitmap: the header's height counts the colour
// rows and the transparency mask's rows, bottom row first; the mask's set
// bits are transparent.
std::optional<QImage> ReadIconBitmap(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    std::uint32_t size = 0, compression = 0, used = 0, important = 0, sizeImage = 0;
    std::int32_t width = 0, height = 0, xppm = 0, yppm = 0;
    std::uint16_t planes = 0, bits = 0;
    // A header may be longer than the 40 bytes read here; seeking to its stated size lands on what
    // follows it, the palette or the pixels.
    if (!in.ReadU32(size) || size < 40 || !in.ReadI32(width) || !in.ReadI32(height) ||
        !in.ReadU16(planes) || !in.ReadU16(bits) || !in.ReadU32(compression) ||
        !in.ReadU32(sizeImage) || !in.ReadI32(xppm) || !in.ReadI32(yppm) || !in.ReadU32(used) ||
        !in.ReadU32(important) || !in.Seek(size))
        return std::nullopt;
    // A stored height of 64 means 32 picture rows. Negative heights stay negative or become 0, so
    // the next check refuses them.
    height /= 2;
    if (compression != win::BI_RGB || width <= 0 || height <= 0 || width > 1024 || height > 1024 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return std::nullopt;
    std::vector<QRgb> colours;
    if (bits <= 8) {
        // A count of zero stands for the full palette, 16 colours at 4 bits.
        const std::uint32_t count = used ? used : 1u << bits;
        if (count > 256u)
            return std::nullopt;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t b, g, r, x;
            if (!in.ReadU8(b) || !in.ReadU8(g) || !in.ReadU8(r) || !in.ReadU8(x))
                return std::nullopt;
            colours.push_back(qRgb(r, g, b));
        }
    }
    const std::size_t colourStride = Stride(width, bits), maskStride = Stride(width, 1);
    const std::size_t colourAt = in.Position(),
                      maskAt = colourAt + colourStride * static_cast<std::size_t>(height);
    // The mask must be present even when the picture's own alpha later makes it unnecessary.
    if (maskAt + maskStride * static_cast<std::size_t>(height) > data.size())
        return std::nullopt;

    QImage image(width, height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row =
            data.data() + colourAt + colourStride * static_cast<std::size_t>(height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (bits == 32) {
                const std::uint8_t* p = row + 4 * x;
                out[x] = qRgba(p[2], p[1], p[0], p[3]);
                anyAlpha = anyAlpha || p[3] != 0;
            } else if (bits == 24) {
                const std::uint8_t* p = row + 3 * x;
                out[x] = qRgb(p[2], p[1], p[0]);
            } else {
                const int perByte = 8 / bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0.
                const int shift = 8 - bits * (x % perByte + 1);
                const unsigned index = (row[x / perByte] >> shift) & ((1u << bits) - 1);
                // A palette may be shorter than the bit depth allows, so an index past its end
                // becomes black.
                out[x] = index < colours.size() ? colours[index] : qRgb(0, 0, 0);
            }
        }
    }
    // A picture with an alpha channel of its own needs no mask.
    if (!anyAlpha) {
        // This also covers 32-bit pictures whose alpha bytes are all zero: without forcing
        // unmasked pixels opaque they would be invisible.
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* mask =
                data.data() + maskAt + maskStride * static_cast<std::size_t>(height - 1 - y);
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                if (mask[x / 8] & (0x80 >> (x % 8)))
                    out[x] = qRgba(0, 0, 0, 0);
                else
                    out[x] |= 0xff000000u;
        }
    }
    return image;
}

} // namespace

std::optional<std::vector<QImage>> ReadIconImages(std::span<const std::uint8_t> file) {
    ByteReader in(file);
    std::uint16_t reserved = 0, type = 0, count = 0;
    if (!in.ReadU16(reserved) || !in.ReadU16(type) || !in.ReadU16(count) || reserved != 0 ||
        type != 1)
        return std::nullopt;
    std::vector<QImage> images;
    // The directory's own size and colour fields are read only to reach the next field; dimensions
    // come from the image data. A count of zero yields an empty list, not a failure.
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint8_t w, h, colours, zero;
        std::uint16_t planes, bits;
        std::uint32_t bytes, offset;
        if (!in.ReadU8(w) || !in.ReadU8(h) || !in.ReadU8(colours) || !in.ReadU8(zero) ||
            !in.ReadU16(planes) || !in.ReadU16(bits) || !in.ReadU32(bytes) || !in.ReadU32(offset))
            return std::nullopt;
        // Testing the offset first keeps the subtraction from wrapping. In a 100-byte file, offset
        // 90 with 20 bytes is refused because only 10 remain.
        if (offset > file.size() || bytes > file.size() - offset)
            return std::nullopt;
        const auto data = file.subspan(offset, bytes);
        static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
        if (data.size() >= 4 && std::equal(kPng, kPng + 4, data.begin())) {
            QImage png;
            if (!png.loadFromData(data.data(), static_cast<int>(data.size()), "PNG"))
                return std::nullopt;
            images.push_back(std::move(png));
            continue;
        }
        std::optional<QImage> image = ReadIconBitmap(data);
        if (!image)
            return std::nullopt;
        images.push_back(std::move(*image));
    }
    return images;
}

} // namespace platform
