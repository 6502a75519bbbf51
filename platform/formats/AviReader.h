#pragma once

#include "platform/formats/RunLength.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// A silent video clip as the animation control plays it: one video stream
// of 8-bit run-length (RLE8) frames with a palette. The frames point into
// the bytes the clip was read from, which must outlive it.
struct AviClip {
    int width = 0;
    int height = 0;
    std::uint32_t microsecondsPerFrame = 0;
    std::vector<std::uint32_t> palette; // 0xFFRRGGBB, at most 256 entries
    std::vector<std::span<const std::uint8_t>> frames;
};

// Limits beyond which a clip is refused rather than played: generous for
// any dialog's animation, small enough that no clip can exhaust memory.
inline constexpr int kMaxAviDimension = 4096;
inline constexpr std::size_t kMaxAviPixels = 4u << 20;
inline constexpr std::size_t kMaxAviFrames = 100000;

// Reads a RIFF AVI file held in memory. Every read is bounded by `data`.
// Refused, with a sentence in `error`: anything that is not RIFF AVI, a clip
// without a video stream or with sound, frames that are not 8-bit RLE,
// dimensions or counts beyond the limits, a palette or chunk that claims
// more bytes than there are, and a clip without frames or frame rate.
bool ReadAvi(std::span<const std::uint8_t> data, AviClip& clip, std::string& error);

// Decodes the frames of a clip in turn onto one pixel array (bottom row
// first, as the frames store them), each onto the one before, as the
// format's frames that skip unchanged pixels require.
class AviFrameDecoder {
public:
    explicit AviFrameDecoder(const AviClip& clip);

    // Decodes frame `index` (wrapping around the clip). Going back starts
    // again from the first frame on an empty picture.
    RleStatus Seek(std::size_t index);

    std::size_t Frame() const { return m_frame; }
    const std::vector<std::uint8_t>& Pixels() const { return m_pixels; }
    std::size_t Stride() const { return static_cast<std::size_t>(m_clip.width); }

private:
    RleStatus DecodeNext();
    const AviClip& m_clip;
    std::vector<std::uint8_t> m_pixels;
    std::size_t m_frame = 0;
    bool m_started = false;
};

} // namespace platform
