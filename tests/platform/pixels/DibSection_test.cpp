// The bitmaps pictures are decoded into: what can be made, the DIB layout
// code written for DIBs relies on, and the colours the display is given.
#include "platform/pixels/DibSection.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using platform::DibSection;

// Sets only the fields these tests vary. The depth is narrowed to the header's 16-bit field.
win::BITMAPINFOHEADER Header(std::int32_t width, std::int32_t height, int bits,
                             DWORD compression = win::BI_RGB) {
    win::BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = static_cast<std::uint16_t>(bits);
    h.biCompression = compression;
    return h;
}

// Each row spoils one thing in an otherwise acceptable header, and Create must answer with a null
// pointer rather than a partly made bitmap.
TEST(DibSection, RefusesWhatItCannotMake) {
    // These are valid 5-6-5 masks, so the 24-bit row that passes them is refused for its depth and
    // not for missing masks.
    const std::array<DWORD, 3> masks{0xF800, 0x07E0, 0x001F};
    struct Row {
        const char* what;
        win::BITMAPINFOHEADER header;
        // Null means the caller gives no masks, which is itself the fault in the 16-bit bit fields
        // row.
        const std::array<DWORD, 3>* masks;
    } rows[] = {
        {"no width", Header(0, 4, 8), nullptr},
        {"a negative width", Header(-4, 4, 8), nullptr},
        {"no height", Header(4, 0, 8), nullptr},
        {"a height with no absolute value", Header(4, INT_MIN, 8), nullptr},
        {"2 bits", Header(4, 4, 2), nullptr},
        {"no bits", Header(4, 4, 0), nullptr},
        {"run-length compression", Header(4, 4, 8, win::BI_RLE8), nullptr},
        {"bit fields at 24 bits", Header(4, 4, 24, win::BI_BITFIELDS), &masks},
        {"bit fields without their masks", Header(4, 4, 16, win::BI_BITFIELDS), nullptr},
        {"more pixels than we make", Header(1 << 16, 1 << 14, 32), nullptr},
        {"a row longer than we make", Header(INT_MAX, 1, 32), nullptr},
    };
    // The two size rows have valid fields and fail on their product: 65536 x 16384 is 2^30 pixels,
    // 4 GiB at 32 bits, and a single row of INT_MAX pixels is almost 8 GiB. INT_MIN is refused
    // because its positive counterpart does not fit in an int.
    for (const Row& row : rows)
        EXPECT_EQ(DibSection::Create(row.header, {}, row.masks), nullptr) << row.what;
}

// A row takes its bits rounded up to whole 32-bit units. 33 pixels of 1 bit need two units, so 8
// bytes; 3 pixels of 24 bits are 9 bytes, padded to 12.
TEST(DibSection, RowsArePaddedToFourBytesZeroedAndAligned) {
    struct Row {
        std::int32_t width, height;
        int bits;
        std::size_t stride;
        int rows;
        // The sign of the height gives the row order and its absolute value the row count: -2
        // means two rows, top row first.
        bool topDown;
    } rows[] = {
        {1, 3, 1, 4, 3, false},  {33, 1, 1, 8, 1, false}, {3, 2, 4, 4, 2, false},
        {5, -2, 8, 8, 2, true},  {3, 1, 16, 8, 1, false}, {3, 5, 24, 12, 5, false},
        {1, -1, 32, 4, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height << " x " << row.bits);
        auto dib = DibSection::Create(Header(row.width, row.height, row.bits), {});
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(dib->Stride(), row.stride);
        // The free function must agree with the bitmap's own stride, so code that computes offsets
        // from one can walk pixels made by the other.
        EXPECT_EQ(platform::DibStride(row.width, row.bits), row.stride);
        EXPECT_EQ(dib->Rows(), row.rows);
        EXPECT_EQ(dib->TopDown(), row.topDown);
        // The size covers the padding bytes too, so the loop below also proves that the padding
        // starts as zero.
        ASSERT_EQ(dib->Pixels().size(), row.stride * static_cast<std::size_t>(row.rows));
        // Only the first byte of the bitmap is held to 16 bytes; later rows follow at the stride,
        // which may be as little as 4.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(dib->Bits()) % 16, 0u);
        for (std::uint8_t byte : dib->Pixels())
            ASSERT_EQ(byte, 0);
    }
    // 2^62 pixels of 32 bits would be 2^67 bits, more than 64 bits can count. Zero is the answer
    // for a width that has no stride, as it is for a negative one.
    EXPECT_EQ(platform::DibStride(std::int64_t{1} << 62, 32), 0u) << "a stride that overflows";
    EXPECT_EQ(platform::DibStride(-1, 8), 0u);
}

// Twenty colours are offered each time. A 1-bit pixel can name 2 of them and a 4-bit pixel 16,
// while 8 bits could name 256, so all 20 stay. At 24 bits pixels hold no index and the table is
// kept whole.
TEST(DibSection, KeepsOnlyTheColoursItsPixelsCanIndex) {
    const std::vector<win::RGBQUAD> colours(20, win::RGBQUAD{1, 2, 3, 0});
    struct Row {
        int bits;
        std::size_t kept;
    } rows[] = {{1, 2}, {4, 16}, {8, 20}, {24, 20}};
    for (const Row& row : rows) {
        auto dib = DibSection::Create(Header(2, 2, row.bits), colours);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(dib->ColorTable().size(), row.kept) << row.bits << " bits";
        // The stored header has to state the trimmed count, or a reader of the header would look
        // for more colours than the table holds.
        EXPECT_EQ(dib->Header().biClrUsed, row.kept) << row.bits << " bits";
    }
}

// One pixel of each layout, written as the file holds it, read back as the
// colour the display gets.
TEST(DibSection, ImageGivesTheColourOfEveryPixelLayout) {
    struct Row {
        const char* what;
        int bits;
        // In the order red, green, blue. Without masks the header says BI_RGB and the default
        // layout of the depth applies.
        std::optional<std::array<DWORD, 3>> masks;
        // Low byte first: 0x1F, 0x7C is the 16-bit value 0x7C1F, which in 5-5-5 has red 31, green
        // 0 and blue 31.
        std::vector<std::uint8_t> pixel;
        QRgb colour;
    } rows[] = {
        {"5-5-5 by default", 16, std::nullopt, {0x1F, 0x7C}, qRgb(0xFF, 0x00, 0xFF)},
        {"5-6-5", 16, std::array<DWORD, 3>{0xF800, 0x07E0, 0x001F}, {0xE0, 0x07}, qRgb(0, 0xFF, 0)},
        // Narrow channels widen by repeating their bits: 10000 is 10000100.
        {"4-4-4",
         16,
         std::array<DWORD, 3>{0x0F00, 0x00F0, 0x000F},
         {0x08, 0x0F},
         qRgb(0xFF, 0, 0x88)},
        {"5-bit half", 16, std::nullopt, {0x00, 0x40}, qRgb(0x84, 0, 0)},
        {"8-8-8 by default", 32, std::nullopt, {0x30, 0x20, 0x10, 0x00}, qRgb(0x10, 0x20, 0x30)},
        {"blue in the high byte",
         32,
         std::array<DWORD, 3>{0x000000FF, 0x0000FF00, 0x00FF0000},
         {0x10, 0x20, 0x30, 0x00},
         qRgb(0x10, 0x20, 0x30)},
        // Wide channels keep their top 8 bits.
        {"10-10-10",
         32,
         std::array<DWORD, 3>{0x3FF00000, 0x000FFC00, 0x000003FF},
         {0xFF, 0x03, 0xF0, 0x3F},
         qRgb(0xFF, 0x00, 0xFF)},
        {"24 bits", 24, std::nullopt, {0x01, 0x02, 0x03}, qRgb(0x03, 0x02, 0x01)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto header = Header(1, 1, row.bits, row.masks ? win::BI_BITFIELDS : win::BI_RGB);
        // The masks are passed by address out of the row, which outlives the call.
        auto dib = DibSection::Create(header, {}, row.masks ? &*row.masks : nullptr);
        ASSERT_NE(dib, nullptr);
        // A row one pixel wide is still 4 bytes long, so the longest pixel here, 4 bytes, fits.
        std::memcpy(dib->Bits(), row.pixel.data(), row.pixel.size());
        // The expected colours are opaque, so alpha is forced on before comparing and only red,
        // green and blue are tested.
        EXPECT_EQ(dib->Image().pixel(0, 0) | 0xFF000000u, row.colour);
    }
}

TEST(DibSection, ImageReadsNibblesHighFirstAndShowsIndicesPastTheTableBlack) {
    // RGBQUAD runs blue, green, red: the first entry is red 200 and the second green 200.
    const std::vector<win::RGBQUAD> colours{{0, 0, 200, 0}, {0, 200, 0, 0}};
    auto four = DibSection::Create(Header(3, 1, 4), colours);
    ASSERT_NE(four, nullptr);
    four->Bits()[0] = 0x10; // pixel 0: index 1, pixel 1: index 0
    four->Bits()[1] = 0x70; // pixel 2: index 7, past the table
    const QImage image = four->Image();
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 200, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(200, 0, 0));
    EXPECT_EQ(image.pixel(2, 0), qRgb(0, 0, 0));

    auto eight = DibSection::Create(Header(1, 1, 8), colours);
    ASSERT_NE(eight, nullptr);
    // The largest index a byte can hold, against a table of two colours.
    eight->Bits()[0] = 255;
    EXPECT_EQ(eight->Image().pixel(0, 0), qRgb(0, 0, 0));
}

} // namespace
