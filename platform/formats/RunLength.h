#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// The run-length codes of BMP pictures and of RLE video frames (8 and 4 bits
// per pixel). Both decoders are bounded: they never read past `input` and
// never write past `target.pixels`; a stream that would do either stops with
// a status saying why. They write only the pixels the codes name, so a
// caller that decodes a frame onto the previous one keeps what was there.
//
// Rows are in memory order: row 0 starts at pixels[0], row r at
// pixels[r * stride]. For a bottom-up picture that is the bottom row, which is
// where the codes start too, so no flipping is needed.
//
// Codes: a count c > 0 and a colour repeat that colour c times (for 4 bits
// the byte's two nibbles alternate, high first); 0,0 ends the row; 0,1 ends
// the picture; 0,2,dx,dy moves the position right by dx pixels and down the
// memory rows by dy (only when the caller allows it); 0,n with n >= 3 copies
// n pixels as stored, padded to a 16-bit boundary. A run that goes on past
// the end of its row carries on into the following memory, as the format's
// linear layout implies; only a write past the whole pixel array is refused.

enum class RleStatus {
    Ok,           // the end-of-picture code was met or every row was decoded
    InputEnded,   // the codes ran out before the picture ended
    Overrun,      // a run would have written past the pixel array
    DeltaRefused, // a position jump, and the caller does not accept them
};

struct RleTarget {
    std::span<std::uint8_t> pixels; // the whole pixel array
    std::size_t stride = 0;         // bytes from one row's start to the next
    std::size_t rows = 0;           // number of rows the codes may fill
};

struct RleOptions {
    // BMP pictures refuse the position jump; video frames use it to skip
    // pixels that did not change.
    bool allowDelta = false;
};

RleStatus DecodeRle8(std::span<const std::uint8_t> input, const RleTarget& target,
                     RleOptions options = {});
RleStatus DecodeRle4(std::span<const std::uint8_t> input, const RleTarget& target,
                     RleOptions options = {});

} // namespace platform
