// The AVI reader and the frame decoder on any bytes: nothing read or written
// out of bounds, whatever the chunks claim.
#include "platform/formats/AviReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::AviClip clip;
    std::string error;
    if (!platform::ReadAvi({data, size}, clip, error))
        return 0;
    platform::AviFrameDecoder decoder(clip);
    const std::size_t frames = std::min<std::size_t>(clip.frames.size(), 64);
    for (std::size_t i = 0; i < frames; ++i)
        decoder.Seek(i);
    decoder.Seek(0);
    return 0;
}
