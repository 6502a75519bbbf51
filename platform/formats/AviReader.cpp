/*
 * Turns the bytes of an AVI file into an AviClip and then plays its frames onto one pixel array.
 * ReadAvi walks the RIFF chunks: NextChunk gives each body a reader of its own, and Parse goes
 * down through the header and stream lists for timing, palette and the video stream's number. The
 * movie list is put aside and read last, because frame chunks are recognised by that number. A
 * refusal puts its sentence in the caller's error string and ends the walk with false.
 * AviFrameDecoder works on the finished clip, each frame building on the pixels left by the one
 * before.
 */
#include "platform/formats/AviReader.h"

#include "platform/base/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace platform {

namespace {

constexpr std::uint32_t kBiRle8 = 1;

using FourCC = std::array<char, 4>;

// The code has no terminator, so exactly four bytes are compared. Short codes need their blank, as
// in "AVI ".
bool Is(const FourCC& code, const char (&text)[5]) {
    return std::memcmp(code.data(), text, 4) == 0;
}

bool ReadFourCC(ByteReader& r, FourCC& out) {
    std::array<std::uint8_t, 4> bytes;
    if (!r.ReadBytes(bytes))
        return false;
    std::memcpy(out.data(), bytes.data(), 4);
    return true;
}

struct Chunk {
    FourCC id{};
    ByteReader body;
};

// The next chunk of a list: its id and a reader over exactly its body. The
// padding byte that keeps chunks on even offsets may be missing after the
// last chunk of a file.
std::optional<Chunk> NextChunk(ByteReader& r, std::string& error) {
    Chunk chunk;
    std::uint32_t size = 0;
    if (!ReadFourCC(r, chunk.id) || !r.ReadU32(size)) {
        error = "A chunk header is cut short.";
        return std::nullopt;
    }
    // The body is cut out before the reader moves, and only if it fits, so the skip that follows
    // stays within the data.
    if (!r.Sub(r.Position(), size, chunk.body)) {
        error = "A chunk claims more bytes than the file holds.";
        return std::nullopt;
    }
    r.Skip(size);
    if (size & 1)
        r.Skip(std::min<std::size_t>(1, r.Remaining()));
    return chunk;
}

struct VideoStream {
    bool found = false;
    int number = 0; // its position among the streams, for the frame chunks' ids
    std::uint32_t scale = 0;
    std::uint32_t rate = 0;
    bool formatRead = false;
};

// State shared by the list readers during one read. It holds references, so clip and error must
// outlive it, and a failure can leave the clip partly filled.
struct Parse {
    Parse(AviClip& c, std::string& e) : clip(c), error(e) {}
    AviClip& clip;
    std::string& error;
    std::uint32_t avihMicroseconds = 0;
    VideoStream video;
    bool audio = false;
    int streams = 0; // at most 100 have ids of their own
    bool moviSeen = false;

    bool Fail(const char* text) {
        error = text;
        return false;
    }

    // Takes the reader by value, so the caller's position stays put. formatRead is set last, so a
    // format refused halfway does not count as read.
    bool Format(ByteReader r) {
        std::uint32_t headerSize = 0, compression = 0, colorsUsed = 0;
        std::int32_t width = 0, height = 0;
        std::uint16_t planes = 0, bitCount = 0;
        if (!r.ReadU32(headerSize) || !r.ReadI32(width) || !r.ReadI32(height) ||
            !r.ReadU16(planes) || !r.ReadU16(bitCount) || !r.ReadU32(compression) || !r.Skip(12) ||
            !r.ReadU32(colorsUsed) || headerSize < 40)
            return Fail("The video format is cut short.");
        if (bitCount != 8 || compression != kBiRle8)
            return Fail("The frames are not 8-bit run-length encoded.");
        // Both limits are needed: 4096 by 4096 passes the side limit but has 16777216 pixels, four
        // times the 4194304 allowed. A negative height, meaning top row first, is refused too.
        if (width <= 0 || height <= 0 || width > kMaxAviDimension || height > kMaxAviDimension ||
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxAviPixels)
            return Fail("The frame size is out of range.");
        if (colorsUsed == 0)
            colorsUsed = 256;
        if (colorsUsed > 256)
            return Fail("The palette has more than 256 colours.");
        // The palette starts where the header says it ends, which may be beyond the 40 bytes
        // required above.
        if (!r.Seek(headerSize))
            return Fail("The video format is cut short.");
        clip.palette.clear();
        for (std::uint32_t i = 0; i < colorsUsed; ++i) {
            std::uint8_t bgrx[4];
            if (!r.ReadBytes(bgrx))
                return Fail("The palette is cut short.");
            // Stored blue first: the bytes 10 20 30 00 (hex) become 0xFF302010. The fourth byte is
            // dropped and alpha is set to full.
            clip.palette.push_back(0xFF000000u | std::uint32_t(bgrx[2]) << 16 |
                                   std::uint32_t(bgrx[1]) << 8 | bgrx[0]);
        }
        clip.width = width;
        clip.height = height;
        video.formatRead = true;
        return true;
    }

    bool StreamList(ByteReader r) {
        if (streams >= 100)
            return Fail("The clip has too many streams.");
        // Sound streams take a number too, since frame chunks name a stream by its place among all
        // of them.
        const int number = streams++;
        bool isVideo = false;
        while (r.Remaining()) {
            auto chunk = NextChunk(r, error);
            if (!chunk)
                return false;
            if (Is(chunk->id, "strh")) {
                FourCC type;
                if (!ReadFourCC(chunk->body, type))
                    return Fail("A stream header is cut short.");
                if (Is(type, "auds")) {
                    audio = true;
                } else if (Is(type, "vids") && !video.found) {
                    if (!chunk->body.Skip(16) || !chunk->body.ReadU32(video.scale) ||
                        !chunk->body.ReadU32(video.rate))
                        return Fail("A stream header is cut short.");
                    video.found = true;
                    video.number = number;
                    isVideo = true;
                }
            } else if (Is(chunk->id, "strf") && isVideo && !video.formatRead) {
                if (!Format(chunk->body))
                    return false;
            }
        }
        return true;
    }

    bool HeaderList(ByteReader r) {
        while (r.Remaining()) {
            auto chunk = NextChunk(r, error);
            if (!chunk)
                return false;
            if (Is(chunk->id, "avih")) {
                if (!chunk->body.ReadU32(avihMicroseconds))
                    return Fail("The main header is cut short.");
            } else if (Is(chunk->id, "LIST")) {
                FourCC type;
                // Reading the type moves the body on to the first chunk inside, where StreamList
                // must start. A list of another type, or too short to have one, is passed over.
                if (ReadFourCC(chunk->body, type) && Is(type, "strl") && !StreamList(chunk->body))
                    return false;
            }
        }
        return true;
    }

    // Frame chunks are "NNdc" or "NNdb" for video stream NN; a "rec " list
    // groups chunks and is entered once.
    bool MovieList(ByteReader r, bool inRecord) {
        // Stream 7 looks for "07dc" and "07db"; the limit of 100 in StreamList keeps the number
        // within two digits.
        const char tens = static_cast<char>('0' + video.number / 10 % 10);
        const char units = static_cast<char>('0' + video.number % 10);
        const char compressed[4] = {tens, units, 'd', 'c'};
        const char plain[4] = {tens, units, 'd', 'b'};
        while (r.Remaining()) {
            auto chunk = NextChunk(r, error);
            if (!chunk)
                return false;
            // Inside a record a further list matches neither branch and is passed over, so the
            // recursion goes one level deep at most.
            if (Is(chunk->id, "LIST") && !inRecord) {
                FourCC type;
                if (ReadFourCC(chunk->body, type) && Is(type, "rec ") &&
                    !MovieList(chunk->body, true))
                    return false;
            } else if (std::memcmp(chunk->id.data(), compressed, 4) == 0 ||
                       std::memcmp(chunk->id.data(), plain, 4) == 0) {
                // Records add to the same vector, so the limit holds for the whole clip. An empty
                // chunk is kept as an empty span, which DecodeNext relies on.
                if (clip.frames.size() >= kMaxAviFrames)
                    return Fail("The clip has too many frames.");
                clip.frames.push_back(chunk->body.Data());
            }
        }
        return true;
    }
};

} // namespace

bool ReadAvi(std::span<const std::uint8_t> data, AviClip& clip, std::string& error) {
    clip = AviClip{};
    ByteReader file(data);
    FourCC riff, form;
    std::uint32_t size = 0;
    // The order matters: riff and form start uninitialised and are compared only after the reads
    // have succeeded.
    if (!ReadFourCC(file, riff) || !file.ReadU32(size) || !ReadFourCC(file, form) ||
        !Is(riff, "RIFF") || !Is(form, "AVI ")) {
        error = "This is not an AVI clip.";
        return false;
    }
    // Writers disagree about whether the size counts a final padding byte:
    // take what is there.
    ByteReader body;
    // The size includes the form type just read, hence the 4 taken off: a size of 992 leaves 988
    // bytes of chunks.
    file.Sub(file.Position(), std::min<std::size_t>(size < 4 ? 0 : size - 4, file.Remaining()),
             body);

    Parse parse{clip, error};
    // The headers come before the frames; the movie list is read once they
    // are known.
    std::optional<ByteReader> movie;
    while (body.Remaining()) {
        auto chunk = NextChunk(body, error);
        if (!chunk)
            return false;
        if (!Is(chunk->id, "LIST"))
            continue;
        FourCC type;
        if (!ReadFourCC(chunk->body, type))
            continue;
        if (Is(type, "hdrl") && !parse.video.found) {
            if (!parse.HeaderList(chunk->body))
                return false;
        } else if (Is(type, "movi") && !movie) {
            movie = chunk->body;
        }
    }
    if (!parse.video.found || !parse.video.formatRead) {
        error = "The clip has no video stream.";
        return false;
    }
    if (parse.audio) {
        error = "The clip has sound; only silent clips are played.";
        return false;
    }
    if (movie && !parse.MovieList(*movie, false))
        return false;
    if (clip.frames.empty()) {
        error = "The clip has no frames.";
        return false;
    }
    if (parse.avihMicroseconds != 0) {
        clip.microsecondsPerFrame = parse.avihMicroseconds;
    } else if (parse.video.rate != 0 && parse.video.scale != 0) {
        // Scale 1 and rate 15 give 66666 microseconds. The product can exceed 32 bits, hence the
        // wider type and the cap; a quotient below one becomes 0 and is refused below.
        std::uint64_t us = std::uint64_t(parse.video.scale) * 1000000u / parse.video.rate;
        clip.microsecondsPerFrame =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(us, UINT32_MAX));
    }
    if (clip.microsecondsPerFrame == 0) {
        error = "The clip has no frame rate.";
        return false;
    }
    return true;
}

// Keeps a reference, so the clip must outlive the decoder. Nothing is decoded until the first
// Seek.
AviFrameDecoder::AviFrameDecoder(const AviClip& clip)
    : m_clip(clip),
      m_pixels(static_cast<std::size_t>(clip.width) * static_cast<std::size_t>(clip.height), 0) {}

RleStatus AviFrameDecoder::DecodeNext() {
    std::span<const std::uint8_t> codes = m_clip.frames[m_frame];
    // Without this test a frame with no codes would come back as InputEnded.
    if (codes.empty())
        return RleStatus::Ok; // a frame that repeats the one before
    RleTarget target{m_pixels, Stride(), static_cast<std::size_t>(m_clip.height)};
    return DecodeRle8(codes, target, RleOptions{.allowDelta = true});
}

RleStatus AviFrameDecoder::Seek(std::size_t index) {
    if (m_clip.frames.empty())
        return RleStatus::InputEnded;
    index %= m_clip.frames.size();
    RleStatus status = RleStatus::Ok;
    // With ten frames and frame 4 shown, Seek(6) decodes just 5 and 6, while Seek(12) wraps to 2,
    // clears the picture and decodes 0, 1 and 2.
    if (!m_started || index < m_frame) {
        std::fill(m_pixels.begin(), m_pixels.end(), 0);
        m_frame = 0;
        m_started = true;
        status = DecodeNext();
    }
    while (m_frame < index) {
        ++m_frame;
        // A bad frame does not stop the way to index; the caller gets the last failure met.
        RleStatus next = DecodeNext();
        if (next != RleStatus::Ok)
            status = next;
    }
    return status;
}

} // namespace platform
