#include "platform/formats/RunLength.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::RleOptions;
using platform::RleStatus;
using platform::RleTarget;
using Bytes = std::vector<std::uint8_t>;

struct Case {
    const char* name;
    bool fourBits;
    Bytes input;
    std::size_t stride;
    std::size_t rows;
    std::size_t arraySize; // pixels bytes; stride * rows when 0
    bool allowDelta;
    RleStatus status;
    Bytes expected; // the array afterwards, starting from all 0xEE
};

class RunLength : public ::testing::TestWithParam<Case> {};

// What a status means, for the failure messages.
const char* StatusText(RleStatus status) {
    switch (status) {
    case RleStatus::Ok:
        return "decoded";
    case RleStatus::InputEnded:
        return "the run-length data end before the picture does";
    case RleStatus::Overrun:
        return "a run goes past the end of the picture";
    case RleStatus::DeltaRefused:
        return "a position jump, which is not accepted here";
    }
    return "unknown run-length status";
}

TEST_P(RunLength, DecodesOrStopsSafely) {
    const Case& c = GetParam();
    const std::size_t size = c.arraySize ? c.arraySize : c.stride * c.rows;
    // Guard bytes after the array catch any write past it.
    Bytes memory(size + 8, 0xEE);
    RleTarget target{std::span<std::uint8_t>(memory.data(), size), c.stride, c.rows};
    // The input lives in a block of exactly its size, so a read past it is
    // caught by the sanitizers.
    auto input = std::make_unique<std::uint8_t[]>(c.input.size());
    std::copy(c.input.begin(), c.input.end(), input.get());
    std::span<const std::uint8_t> in(input.get(), c.input.size());
    RleOptions options{c.allowDelta};
    const RleStatus status = c.fourBits ? platform::DecodeRle4(in, target, options)
                                        : platform::DecodeRle8(in, target, options);
    EXPECT_EQ(status, c.status) << StatusText(status);
    EXPECT_EQ(Bytes(memory.begin(), memory.begin() + size), c.expected);
    EXPECT_EQ(Bytes(memory.begin() + size, memory.end()), Bytes(8, 0xEE));
}

constexpr std::uint8_t E = 0xEE;

INSTANTIATE_TEST_SUITE_P(
    Codes, RunLength,
    ::testing::Values(
        // 8 bits: a run, an absolute run with its filler byte, end of row, end of picture.
        Case{"Rle8RunsAndAbsolute",
             false,
             {3, 7, 0, 0, 0, 3, 1, 2, 3, 0xFF, 0, 1},
             4,
             2,
             0,
             false,
             RleStatus::Ok,
             {7, 7, 7, E, 1, 2, 3, E}},
        // An even absolute run has no filler.
        Case{"Rle8EvenAbsolute",
             false,
             {0, 4, 9, 8, 7, 6, 0, 1},
             4,
             1,
             0,
             false,
             RleStatus::Ok,
             {9, 8, 7, 6}},
        // After the last row the decoder stops, whatever follows.
        Case{"Rle8StopsAfterLastRow",
             false,
             {2, 5, 0, 0, 2, 6, 0, 0, 0xFF, 0xFF},
             2,
             2,
             0,
             false,
             RleStatus::Ok,
             {5, 5, 6, 6}},
        // A run carries on into the next row's memory, as the layout is linear.
        Case{"Rle8RunSpillsIntoNextRow",
             false,
             {6, 1, 0, 1},
             4,
             2,
             0,
             false,
             RleStatus::Ok,
             {1, 1, 1, 1, 1, 1, E, E}},
        Case{"Rle8RunPastArray",
             false,
             {9, 1, 0, 1},
             4,
             2,
             0,
             false,
             RleStatus::Overrun,
             {E, E, E, E, E, E, E, E}},
        Case{"Rle8AbsolutePastArray",
             false,
             {0, 0, 0, 3, 1, 2, 3, 0},
             2,
             2,
             0,
             false,
             RleStatus::Overrun,
             {E, E, E, E}},
        // Codes that end mid-pair, mid-run or without reaching the last row.
        Case{"Rle8InputEndsInCode",
             false,
             {2, 1, 0},
             2,
             2,
             0,
             false,
             RleStatus::InputEnded,
             {1, 1, E, E}},
        Case{"Rle8InputEndsInAbsolute",
             false,
             {0, 5, 1, 2},
             8,
             1,
             0,
             false,
             RleStatus::InputEnded,
             Bytes(8, E)},
        Case{"Rle8InputEndsBeforeLastRow",
             false,
             {1, 4, 0, 0},
             2,
             2,
             0,
             false,
             RleStatus::InputEnded,
             {4, E, E, E}},
        Case{"Rle8EmptyInput", false, {}, 2, 1, 0, false, RleStatus::InputEnded, {E, E}},
        // A picture without rows needs no codes.
        Case{"Rle8NoRows", false, {}, 4, 0, 0, false, RleStatus::Ok, {}},
        // The position jump: refused for pictures, followed for frames.
        Case{"Rle8DeltaRefused",
             false,
             {1, 3, 0, 2, 1, 1, 1, 4, 0, 1},
             3,
             2,
             0,
             false,
             RleStatus::DeltaRefused,
             {3, E, E, E, E, E}},
        Case{"Rle8DeltaFollowed",
             false,
             {1, 3, 0, 2, 1, 1, 1, 4, 0, 1},
             3,
             2,
             0,
             true,
             RleStatus::Ok,
             {3, E, E, E, E, 4}},
        Case{"Rle8DeltaPastArray",
             false,
             {0, 2, 200, 0, 1, 4, 0, 1},
             3,
             2,
             0,
             true,
             RleStatus::Overrun,
             Bytes(6, E)},
        Case{"Rle8DeltaBelowLastRowEnds",
             false,
             {0, 2, 0, 5, 1, 4},
             3,
             2,
             0,
             true,
             RleStatus::Ok,
             Bytes(6, E)},
        // An array shorter than stride x rows still bounds every write.
        Case{"Rle8ShortArray",
             false,
             {0, 0, 4, 1, 0, 1},
             4,
             2,
             6,
             false,
             RleStatus::Overrun,
             Bytes(6, E)},
        // 4 bits: nibbles alternate high first; absolute runs are padded to
        // 16 bits counting stored bytes.
        Case{"Rle4RunOddCount",
             true,
             {3, 0x12, 0, 0, 0, 1},
             4,
             2,
             0,
             false,
             RleStatus::Ok,
             {0x12, 0x1E, E, E, E, E, E, E}},
        Case{"Rle4AbsoluteWithFiller",
             true,
             {0, 5, 0x12, 0x34, 0x50, 0xFF, 0, 1},
             4,
             1,
             0,
             false,
             RleStatus::Ok,
             {0x12, 0x34, 0x5E, E}},
        Case{"Rle4AbsoluteWithoutFiller",
             true,
             {0, 3, 0xAB, 0xC0, 0, 1},
             4,
             1,
             0,
             false,
             RleStatus::Ok,
             {0xAB, 0xCE, E, E}},
        // A run that starts on an odd pixel keeps the neighbour's nibble.
        Case{"Rle4RunAfterOddStart",
             true,
             {1, 0x90, 2, 0x78, 0, 1},
             2,
             1,
             0,
             false,
             RleStatus::Ok,
             {0x97, 0x8E}},
        Case{"Rle4RunPastArray", true, {5, 0x11, 0, 1}, 2, 1, 0, false, RleStatus::Overrun, {E, E}},
        Case{"Rle4RunFillsArrayExactly",
             true,
             {4, 0x11, 0, 1},
             2,
             1,
             0,
             false,
             RleStatus::Ok,
             {0x11, 0x11}},
        Case{"Rle4DeltaRefused",
             true,
             {0, 2, 1, 0},
             2,
             1,
             0,
             false,
             RleStatus::DeltaRefused,
             {E, E}},
        Case{"Rle4InputEnded", true, {0, 4, 0x12}, 2, 1, 0, false, RleStatus::InputEnded, {E, E}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
