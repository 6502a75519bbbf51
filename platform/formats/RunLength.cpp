/*
 * Decodes run-length codes into a caller's pixel array. One loop, Decode, reads the codes and
 * keeps the position, while Pixels8 and Pixels4 supply what depends on the depth: writing a run,
 * copying stored pixels and counting their bytes. Both check the range through RangeFits before
 * they write, so a refused run leaves the array as the earlier codes made it.
 */
#include "platform/formats/RunLength.h"

#include "platform/base/ByteReader.h"

#include <cstring>

namespace platform {

namespace {

// Where pixel x of a row lives, in units the pixel format chooses, checked
// so that `count` units from there stay inside the array.
bool RangeFits(const RleTarget& target, std::size_t row, std::size_t firstUnit, std::size_t count) {
    // Dividing first keeps row * stride from overflowing, and the later tests subtract for the
    // same reason. With 12 bytes and a stride of 4, row 3 passes the first test but has room for 0
    // units, and row 4 fails.
    const std::size_t size = target.pixels.size();
    if (target.stride != 0 && row > size / target.stride)
        return false;
    const std::size_t rowStart = row * target.stride;
    if (rowStart > size || firstUnit > size - rowStart)
        return false;
    return count <= size - rowStart - firstUnit;
}

struct Pixels8 {
    static bool Run(const RleTarget& t, std::size_t row, std::size_t x, std::size_t count,
                    std::uint8_t colour) {
        if (!RangeFits(t, row, x, count))
            return false;
        std::memset(t.pixels.data() + row * t.stride + x, colour, count);
        return true;
    }
    static std::size_t StoredBytes(std::size_t count) { return count; }
    static bool Copy(const RleTarget& t, std::size_t row, std::size_t x, std::size_t count,
                     std::span<const std::uint8_t> stored) {
        if (!RangeFits(t, row, x, count))
            return false;
        std::memcpy(t.pixels.data() + row * t.stride + x, stored.data(), count);
        return true;
    }
};

// Two pixels a byte, the left one in the high nibble.
struct Pixels4 {
    // Replaces one nibble and keeps its neighbour. It checks nothing itself: the callers run Fits
    // first and pass values from 0 to 15.
    static void Put(const RleTarget& t, std::size_t row, std::size_t x, std::uint8_t value) {
        std::uint8_t& byte = t.pixels[row * t.stride + x / 2];
        byte = (x & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | value)
                       : static_cast<std::uint8_t>((byte & 0x0F) | (value << 4));
    }
    static bool Fits(const RleTarget& t, std::size_t row, std::size_t x, std::size_t count) {
        if (count == 0)
            return true;
        // Converts pixels to the bytes they touch: x = 3 and count = 4 cover pixels 3 to 6, so
        // bytes 1 to 3, which is 3 units. A zero count has returned already, as the subtraction
        // could wrap.
        const std::size_t last = x + count - 1;
        if (last < x)
            return false;
        return RangeFits(t, row, x / 2, last / 2 - x / 2 + 1);
    }
    static bool Run(const RleTarget& t, std::size_t row, std::size_t x, std::size_t count,
                    std::uint8_t colour) {
        if (!Fits(t, row, x, count))
            return false;
        const std::uint8_t nibbles[2] = {static_cast<std::uint8_t>(colour >> 4),
                                         static_cast<std::uint8_t>(colour & 0x0F)};
        // The nibbles alternate from the start of the run, not by column: colour 0x12 for 3 pixels
        // at x = 3 writes 1, 2, 1.
        for (std::size_t i = 0; i < count; ++i)
            Put(t, row, x + i, nibbles[i & 1]);
        return true;
    }
    static std::size_t StoredBytes(std::size_t count) { return (count + 1) / 2; }
    static bool Copy(const RleTarget& t, std::size_t row, std::size_t x, std::size_t count,
                     std::span<const std::uint8_t> stored) {
        if (!Fits(t, row, x, count))
            return false;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t byte = stored[i / 2];
            Put(t, row, x + i, (i & 1) ? (byte & 0x0F) : (byte >> 4));
        }
        return true;
    }
};

// Stops with Ok at the end-of-picture code or once row reaches target.rows, which the last row's
// end code or a jump can bring about. Pixels written before a failure stay.
template <typename Format>
RleStatus Decode(std::span<const std::uint8_t> input, const RleTarget& target, RleOptions options) {
    ByteReader in(input);
    std::size_t row = 0;
    std::size_t x = 0;
    while (row < target.rows) {
        std::uint8_t first = 0;
        std::uint8_t second = 0;
        if (!in.ReadU8(first) || !in.ReadU8(second))
            return RleStatus::InputEnded;
        if (first != 0) {
            if (!Format::Run(target, row, x, first, second))
                return RleStatus::Overrun;
            // x is not held to the row's width; the next end-of-row code still leads to the start
            // of row + 1.
            x += first;
            continue;
        }
        switch (second) {
        case 0: // end of row
            ++row;
            x = 0;
            break;
        case 1: // end of picture
            return RleStatus::Ok;
        case 2: { // position jump
            if (!options.allowDelta)
                return RleStatus::DeltaRefused;
            std::uint8_t dx = 0;
            std::uint8_t dy = 0;
            if (!in.ReadU8(dx) || !in.ReadU8(dy))
                return RleStatus::InputEnded;
            // The jump itself is not checked against the array; the next run tests the new
            // position before it writes.
            x += dx;
            row += dy;
            break;
        }
        default: { // absolute run, padded to a 16-bit boundary
            // Five pixels take 5 bytes at 8 bits and 3 bytes at 4 bits, each followed by one
            // padding byte. Three pixels at 4 bits take 2 bytes and no padding.
            const std::size_t bytes = Format::StoredBytes(second);
            std::span<const std::uint8_t> stored;
            if (!in.View(bytes, stored))
                return RleStatus::InputEnded;
            if (!Format::Copy(target, row, x, second, stored))
                return RleStatus::Overrun;
            x += second;
            if ((bytes & 1) && !in.Skip(1))
                return RleStatus::InputEnded;
            break;
        }
        }
    }
    return RleStatus::Ok;
}

} // namespace

RleStatus DecodeRle8(std::span<const std::uint8_t> input, const RleTarget& target,
                     RleOptions options) {
    return Decode<Pixels8>(input, target, options);
}

RleStatus DecodeRle4(std::span<const std::uint8_t> input, const RleTarget& target,
                     RleOptions options) {
    return Decode<Pixels4>(input, target, options);
}

} // namespace platform
