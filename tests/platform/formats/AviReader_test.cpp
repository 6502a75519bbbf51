/*
 * Checks the AVI reader and its frame decoder on the real clips in the source tree and on small
 * ones from AviBuilder. ReadAvi either fills an AviClip or refuses with an error text; a decoder
 * made from the clip is then moved with Seek and inspected through Pixels. A frame may change just
 * some of the pixels, so what Pixels shows depends on the frames before it as well.
 */
#include "platform/formats/AviReader.h"
#include "tests/platform/formats/AviBuilder.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;
using platform::AviClip;
using platform::AviFrameDecoder;
using platform::ReadAvi;
using platform::RleStatus;

namespace {

// Converts character by character, so zero bytes in the string survive and values above 0x7F
// arrive as unsigned bytes.
std::vector<std::uint8_t> FileBytes(const fs::path& path) {
    std::string s = ReadFile(path);
    return {s.begin(), s.end()};
}

// The two clips the program ships, as the dialogs expect them.
TEST(AviReader, TheProgramsClipsReadWithTheirSizeRateAndFrames) {
    struct {
        const char* file;
        int width, height;
        std::size_t frames;
    } clips[] = {{"copy.avi", 272, 60, 26}, {"delete.avi", 304, 60, 24}};
    for (auto& c : clips) {
        SCOPED_TRACE(c.file);
        auto bytes = FileBytes(fs::path(VELMORA_SOURCE_DIR) / "resources" / "animations" / c.file);
        AviClip clip;
        std::string error;
        ASSERT_TRUE(ReadAvi(bytes, clip, error)) << error;
        EXPECT_EQ(clip.width, c.width);
        EXPECT_EQ(clip.height, c.height);
        EXPECT_EQ(clip.frames.size(), c.frames);
        EXPECT_EQ(clip.microsecondsPerFrame, 100000u);
        AviFrameDecoder decoder(clip);
        std::set<std::vector<std::uint8_t>> distinct;
        for (std::size_t i = 0; i < clip.frames.size(); ++i) {
            ASSERT_EQ(decoder.Seek(i), RleStatus::Ok) << "frame " << i;
            // A pixel is an index into the palette, so one at or past the palette's size would
            // have no colour.
            for (std::uint8_t p : decoder.Pixels())
                ASSERT_LT(p, clip.palette.size());
            distinct.insert(decoder.Pixels());
        }
        // Allows a few repeated pictures: copy.avi needs 22 distinct ones out of 26, delete.avi 20
        // out of 24.
        EXPECT_GE(distinct.size(), c.frames - 4) << "the sheet moves from frame to frame";
    }
}

TEST(AviReader, FramesBuildOnTheOneBeforeAndGoingBackStartsAgain) {
    AviBuilder b;
    b.width = 4;
    b.height = 2;
    // Frame 0 paints every pixel; frame 1 skips to (2, 1) and paints one.
    b.frames = {{4, 1, 0, 0, 4, 2, 0, 1}, {0, 2, 2, 1, 1, 3, 0, 1}, {}};
    auto bytes = b.Build();
    AviClip clip;
    std::string error;
    ASSERT_TRUE(ReadAvi(bytes, clip, error)) << error;
    AviFrameDecoder decoder(clip);
    // Frame 0 is never asked for first, so the ones and twos expected here show that the decoder
    // applied it on the way. The 3 lands at index 1 * 4 + 2 = 6.
    decoder.Seek(1);
    EXPECT_EQ(decoder.Pixels(), (std::vector<std::uint8_t>{1, 1, 1, 1, 2, 2, 3, 2}));
    decoder.Seek(2); // an empty frame repeats the one before
    EXPECT_EQ(decoder.Pixels(), (std::vector<std::uint8_t>{1, 1, 1, 1, 2, 2, 3, 2}));
    // Going back must lose the 3 that frame 1 left at index 6.
    decoder.Seek(0);
    EXPECT_EQ(decoder.Pixels(), (std::vector<std::uint8_t>{1, 1, 1, 1, 2, 2, 2, 2}));
    decoder.Seek(4); // wraps to frame 1
    EXPECT_EQ(decoder.Frame(), 1u);
    EXPECT_EQ(decoder.Pixels()[6], 3);
}

// Each case starts from the builder's valid clip, so a refusal can be put down to its change. The
// frame rate case clears two fields because either header can supply the rate. With 300 colours
// the palette still has all its 1200 bytes, so the count itself is at fault: an 8-bit pixel can
// index only 256.
TEST(AviReader, RefusesWhatItCannotPlayWithAReason) {
    struct Case {
        const char* what;
        std::function<void(AviBuilder&)> change;
    } cases[] = {
        {"not RIFF", [](AviBuilder& b) { b.riff = "RIFX"; }},
        {"not AVI", [](AviBuilder& b) { b.form = "WAVE"; }},
        {"sound", [](AviBuilder& b) { b.withAudio = true; }},
        {"24 bits", [](AviBuilder& b) { b.bitCount = 24; }},
        {"uncompressed", [](AviBuilder& b) { b.compression = 0; }},
        {"no width", [](AviBuilder& b) { b.width = 0; }},
        {"top-down", [](AviBuilder& b) { b.height = -2; }},
        {"too large", [](AviBuilder& b) { b.width = b.height = 4000; }},
        {"300 colours", [](AviBuilder& b) { b.colours = 300; }},
        {"palette cut short", [](AviBuilder& b) { b.paletteBytes = 5; }},
        {"no frames", [](AviBuilder& b) { b.frames.clear(); }},
        {"no frame rate", [](AviBuilder& b) { b.microseconds = 0, b.rate = 0; }},
        {"no format", [](AviBuilder& b) { b.withFormat = false; }},
        {"a chunk longer than the file", [](AviBuilder& b) { b.frameSizeExtra = 1000; }},
    };
    for (const Case& c : cases) {
        AviBuilder b;
        c.change(b);
        auto bytes = b.Build();
        AviClip clip;
        std::string error;
        EXPECT_FALSE(ReadAvi(bytes, clip, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // The rate comes from the stream header when the main header has none.
    AviBuilder b;
    b.microseconds = 0;
    b.rate = 4;
    auto bytes = b.Build();
    AviClip clip;
    std::string error;
    ASSERT_TRUE(ReadAvi(bytes, clip, error)) << error;
    // 1000000 microseconds / 4 frames per second.
    EXPECT_EQ(clip.microsecondsPerFrame, 250000u);
}

TEST(AviReader, EveryPrefixOfAClipIsReadOrRefusedSafely) {
    auto bytes = FileBytes(fs::path(VELMORA_SOURCE_DIR) / "resources" / "animations" / "copy.avi");
    std::size_t accepted = 0;
    // Lengths go up in steps of 7, and the last step is shortened to land on the whole clip: for
    // 20 bytes they are 0, 7, 14, 20. At the full size n must still grow by 7, or the loop would
    // never end.
    for (std::size_t n = 0; n <= bytes.size();
         n = n + 7 < bytes.size() || n == bytes.size() ? n + 7 : bytes.size()) {
        // A separate copy, so a read past the cut leaves the vector instead of finding the rest of
        // the clip.
        std::vector<std::uint8_t> prefix(bytes.begin(),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(n));
        AviClip clip;
        std::string error;
        if (ReadAvi(prefix, clip, error)) {
            ++accepted;
            AviFrameDecoder decoder(clip);
            for (std::size_t i = 0; i < clip.frames.size(); ++i)
                decoder.Seek(i);
        }
    }
    EXPECT_EQ(accepted, 1u) << "only the whole clip: a cut one is refused, not half played";
}

} // namespace
