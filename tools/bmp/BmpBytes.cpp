/*
 * Assembles BMP and icon files in memory as byte vectors, with numbers stored lowest byte first.
 * Build first collects the header, masks and colour table in one buffer, because its length
 * decides where the pixels start, and then joins file header, buffer and pixels. Rows and
 * RunLengthRow prepare bytes for the pixels field, plain or compressed. Build doesn't check that
 * the fields agree, so a caller can state a contradictory picture. IconFile wraps bitmaps that are
 * already complete, and nothing is kept between calls.
 */
#include "tools/bmp/BmpBytes.h"

// Bits above the low sixteen are dropped, so 70000 is stored as 4464.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::vector<std::uint8_t> BmpBytes::Build() const {
    std::vector<std::uint8_t> header;
    // A given headerSize replaces the number written, but never shortens the header: the core form
    // still writes 12 bytes and the other at least 40.
    const std::uint32_t size = headerSize ? headerSize : (core ? 12 : 40);
    Put32(header, size);
    if (core) {
        Put16(header, static_cast<std::uint32_t>(width));
        Put16(header, static_cast<std::uint32_t>(height));
        Put16(header, 1);
        Put16(header, bitCount);
    } else {
        Put32(header, static_cast<std::uint32_t>(width));
        // The cast keeps the sign bits: a height of -2 goes out as 0xFFFFFFFE, which BMP readers
        // take as rows stored top first.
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
        // Core colour tables have three-byte entries, the others four.
        if (!core)
            header.push_back(c.rgbReserved);
    }
    // With a 40-byte header, no masks and 256 colours this is 14 + 40 + 1024 = 1078.
    const std::uint32_t off = static_cast<std::uint32_t>(14 + header.size());
    std::vector<std::uint8_t> out;
    Put16(out, type);
    // Counts from the real pixel position, so overriding offBits leaves the stated file size
    // correct.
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
        // Entries past 255 would wrap round to black again.
        const auto v = static_cast<std::uint8_t>(i);
        ramp[static_cast<std::size_t>(i)] = win::RGBQUAD{v, v, v, 0};
    }
    return ramp;
}

std::vector<std::uint8_t> BmpBytes::Rows(const std::vector<std::vector<std::uint8_t>>& rows,
                                         std::size_t stride) {
    std::vector<std::uint8_t> out;
    for (const auto& row : rows) {
        std::vector<std::uint8_t> padded = row;
        // A row longer than the stride is cut to it, a shorter one filled with zeros.
        padded.resize(stride, 0);
        out.insert(out.end(), padded.begin(), padded.end());
    }
    return out;
}

std::vector<std::uint8_t> RunLengthRow(const std::vector<std::uint8_t>& indices, int bitCount) {
    const bool nibbles = bitCount == 4;
    std::vector<std::uint8_t> out;
    std::size_t x = 0;
    while (x < indices.size()) {
        const std::uint8_t v = indices[x];
        std::size_t run = 1;
        // The count is stored in one byte, so 300 equal indices become runs of 255 and 45.
        while (x + run < indices.size() && indices[x + run] == v && run < 255)
            ++run;
        // For 4-bit codes v * 17 repeats the index in both halves of the byte: 5 becomes 0x55.
        // This needs indices below 16.
        if (run >= 3) {
            // A 4-bit run alternates two nibbles: both are the same index.
            out.insert(out.end(), {static_cast<std::uint8_t>(run),
                                   static_cast<std::uint8_t>(nibbles ? v * 17 : v)});
            x += run;
            continue;
        }
        // Gathers indices until three equal ones begin. That can't happen at x itself, where the
        // run was just found shorter than three, so literal is at least 1 and the outer loop moves
        // on.
        std::size_t literal = 0;
        while (x + literal < indices.size() && literal < 255) {
            const std::size_t at = x + literal;
            if (at + 2 < indices.size() && indices[at] == indices[at + 1] &&
                indices[at] == indices[at + 2])
                break;
            ++literal;
        }
        // Indices 7 7 9 9 9 give {1, 7}, {1, 7}, then {3, 9} and the closing {0, 0}.
        if (literal < 3) {
            // Absolute runs start at three: shorter ones are runs of one.
            for (std::size_t i = 0; i < literal; ++i)
                out.insert(out.end(), {1, static_cast<std::uint8_t>(nibbles ? indices[x + i] << 4
                                                                            : indices[x + i])});
        } else {
            out.insert(out.end(), {0, static_cast<std::uint8_t>(literal)});
            std::size_t bytes = literal;
            if (nibbles) {
                bytes = (literal + 1) / 2;
                for (std::size_t b = 0; b < bytes; ++b) {
                    const int hi = indices[x + 2 * b];
                    // An odd count leaves the last low half at zero.
                    const int lo = 2 * b + 1 < literal ? indices[x + 2 * b + 1] : 0;
                    out.push_back(static_cast<std::uint8_t>((hi << 4) | lo));
                }
            } else {
                out.insert(out.end(), indices.begin() + x, indices.begin() + x + literal);
            }
            // Five 4-bit indices fill three bytes, so one zero follows.
            if (bytes & 1)
                out.push_back(0);
        }
        x += literal;
    }
    out.insert(out.end(), {0, 0});
    return out;
}

std::uint32_t ReadU32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    // at() throws when fewer than four bytes remain. The top byte is widened first, because
    // shifting it by 24 as an int could reach the sign bit.
    return static_cast<std::uint32_t>(bytes.at(offset)) | (bytes.at(offset + 1) << 8) |
           (bytes.at(offset + 2) << 16) | (static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24);
}

void WriteU32At(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> IconFile(const std::vector<IconEntry>& images) {
    std::vector<std::uint8_t> out;
    Put16(out, 0);
    Put16(out, 1); // an icon, not a cursor
    Put16(out, static_cast<std::uint32_t>(images.size()));
    // Bitmaps start after the 6-byte header and 16 bytes per image: at 38 for two images. The loop
    // below must add sizes in the same order as the last loop appends the bitmaps.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const IconEntry& image : images) {
        out.push_back(static_cast<std::uint8_t>(image.width));
        out.push_back(static_cast<std::uint8_t>(image.height));
        out.push_back(0); // colours: none counted
        out.push_back(0);
        Put16(out, 1); // planes
        Put16(out, image.bitCount);
        Put32(out, static_cast<std::uint32_t>(image.bitmap.size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(image.bitmap.size());
    }
    for (const IconEntry& image : images)
        out.insert(out.end(), image.bitmap.begin(), image.bitmap.end());
    return out;
}
