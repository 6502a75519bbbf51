// The main window's pictures as the resources hold them: the format the
// window reads, one colour table for the main picture and its columns, and
// each lit button inside its hot rectangle.
#include "platform/formats/Resources.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

// Checks the embedded pictures and the icon as raw bytes and as decoded pixels, without opening a
// window. Read takes header fields and the colour table straight from a resource's bytes, and the
// first two tests rest on it. Pixels has Qt decode the same resources for the two tests that
// compare picture content. In Bmp the colour table is a copy, while bytes is a span that only
// views its data.
struct Bmp {
    std::uint32_t fileSize = 0, offBits = 0, headerSize = 0, compression = 0, clrUsed = 0;
    std::int32_t width = 0, height = 0;
    std::uint16_t bitCount = 0;
    std::vector<std::uint8_t> colourTable; // 256 RGBQUADs
    std::span<const std::uint8_t> bytes;
};

// Little-endian, low byte first: hexadecimal 36 04 00 00 gives 0x436, or 1078. Each byte is
// widened to unsigned before its shift, so the top one cannot run into a sign bit. The caller
// keeps at + 3 inside the span.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

Bmp Read(const char* name) {
    Bmp bmp;
    const auto bytes = platform::FindResource("DIBBMP", name);
    EXPECT_TRUE(bytes) << name;
    // 1078 bytes are the 14-byte file header, the 40-byte info header and 256 colours of 4 bytes,
    // as far as the reads below reach. Anything shorter gives a Bmp of zeros, which the first
    // test's size checks reject.
    if (!bytes || bytes->size() < 1078)
        return bmp;
    const auto b = *bytes;
    bmp.bytes = b;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    bmp.fileSize = Le32(b, 2);
    bmp.offBits = Le32(b, 10);
    bmp.headerSize = Le32(b, 14);
    bmp.width = std::int32_t(Le32(b, 18));
    bmp.height = std::int32_t(Le32(b, 22));
    bmp.bitCount = std::uint16_t(b[28] | b[29] << 8);
    bmp.compression = Le32(b, 30);
    bmp.clrUsed = Le32(b, 46);
    bmp.colourTable.assign(b.begin() + 54, b.begin() + 54 + 1024);
    return bmp;
}

// RGB32 turns palette indices into colours, so pictures with different colour tables can be
// compared pixel by pixel.
QImage Pixels(const char* name) {
    const auto bytes = platform::FindResource("DIBBMP", name);
    return QImage::fromData(bytes->data(), static_cast<int>(bytes->size()), "BMP")
        .convertToFormat(QImage::Format_RGB32);
}

struct Picture {
    const char* name;
    int width, height;
};
const Picture kPictures[] = {
    {"DIB_SPLASH256", 630, 470},    {"DIB_MAIN256", 630, 470},      {"DIB_MAINDARK256", 630, 470},
    {"DIB_INSTALL256", 182, 148},   {"DIB_UNINSTALL256", 182, 148}, {"DIB_RUNDEMOS256", 182, 148},
    {"DIB_EXPLORECD256", 182, 148}, {"DIB_INSTALLDX256", 182, 148}, {"DIB_EXIT256", 182, 148},
};

TEST(Artwork, UncompressedEightBitPicturesWithFullColourTables) {
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.name);
        const Bmp bmp = Read(p.name);
        EXPECT_EQ(bmp.headerSize, 40u);
        EXPECT_EQ(bmp.width, p.width);
        EXPECT_EQ(bmp.height, p.height) << "bottom-up";
        EXPECT_EQ(bmp.bitCount, 8);
        EXPECT_EQ(bmp.compression, 0u);
        EXPECT_TRUE(bmp.clrUsed == 0 || bmp.clrUsed == 256);
        EXPECT_EQ(bmp.offBits, 14u + 40 + 4 * 256);
        // Rows are padded to a multiple of four bytes: 630 becomes 632 and 182 becomes 184. A
        // column file is therefore 1078 + 184 * 148 = 28310 bytes.
        const std::uint32_t stride = (std::uint32_t(p.width) + 3) & ~3u;
        EXPECT_EQ(bmp.fileSize, bmp.offBits + stride * std::uint32_t(p.height));
        EXPECT_EQ(bmp.fileSize, bmp.bytes.size());
    }
    EXPECT_EQ(Read("DIB_MAIN256").fileSize, 298118u);
}

TEST(Artwork, TheMainPictureAndItsColumnsShareOneColourTable) {
    const Bmp main = Read("DIB_MAIN256");
    for (const char* column : {"DIB_INSTALL256", "DIB_UNINSTALL256", "DIB_RUNDEMOS256",
                               "DIB_EXPLORECD256", "DIB_INSTALLDX256", "DIB_EXIT256"})
        EXPECT_EQ(Read(column).colourTable, main.colourTable) << column;
    EXPECT_NE(Read("DIB_SPLASH256").colourTable, main.colourTable);
    EXPECT_NE(Read("DIB_MAINDARK256").colourTable, main.colourTable);
}

TEST(Artwork, EachLitButtonLiesInsideItsHotRectangle) {
    // The hot rectangles in window coordinates; the column is drawn at (426, 18).
    struct Button {
        const char* name;
        QRect hot; // left, top, right, bottom exclusive
    };
    // Both corner points belong to a QRect built this way, so the first one is 182 pixels wide and
    // 27 high.
    const Button buttons[] = {
        {"DIB_INSTALL256", QRect(QPoint(426, 18), QPoint(607, 44))},
        {"DIB_UNINSTALL256", QRect(QPoint(426, 46), QPoint(607, 69))},
        {"DIB_RUNDEMOS256", QRect(QPoint(426, 71), QPoint(607, 93))},
        {"DIB_EXPLORECD256", QRect(QPoint(426, 95), QPoint(607, 118))},
        {"DIB_INSTALLDX256", QRect(QPoint(426, 120), QPoint(607, 143))},
        {"DIB_EXIT256", QRect(QPoint(426, 145), QPoint(607, 167))},
    };
    const QImage main = Pixels("DIB_MAIN256");
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.name);
        const QImage column = Pixels(b.name);
        int changed = 0, outside = 0;
        // Each column picture spans all six buttons, so a change outside its own button would show
        // on a neighbour or the background.
        for (int y = 0; y < column.height(); ++y)
            for (int x = 0; x < column.width(); ++x)
                if (column.pixel(x, y) != main.pixel(426 + x, 18 + y)) {
                    ++changed;
                    if (!b.hot.contains(426 + x, 18 + y))
                        ++outside;
                }
        EXPECT_EQ(outside, 0);
        // A clear lit state: most of the button's area changes.
        EXPECT_GT(changed, b.hot.width() * b.hot.height() / 2);
    }
}

TEST(Artwork, TheDarkPictureIsTheMainPictureDarkened) {
    const QImage main = Pixels("DIB_MAIN256");
    const QImage dark = Pixels("DIB_MAINDARK256");
    // Stops here on a mismatch, since the loop reads both pictures at the main picture's
    // coordinates.
    ASSERT_EQ(main.size(), dark.size());
    double mainLight = 0, darkLight = 0;
    int brighter = 0;
    for (int y = 0; y < main.height(); ++y)
        for (int x = 0; x < main.width(); ++x) {
            if (qGray(dark.pixel(x, y)) > qGray(main.pixel(x, y)))
                ++brighter;
            mainLight += qGray(main.pixel(x, y));
            darkLight += qGray(dark.pixel(x, y));
        }
    EXPECT_EQ(brighter, 0);
    // Equal sizes make the ratio of the sums the ratio of the mean brightness.
    EXPECT_LT(darkLight, mainLight * 0.6);
}

TEST(Artwork, IconWithLargeAndSmallImages) {
    const auto bytes = platform::FindResource("ICON", platform::ResourceName::FromId(128));
    ASSERT_TRUE(bytes);
    ASSERT_GE(bytes->size(), 6u);
    // The icon header is three 16-bit words: reserved, type and image count. The low bytes of the
    // last two are enough for such small values.
    EXPECT_EQ((*bytes)[2], 1) << "an icon, not a cursor";
    EXPECT_EQ((*bytes)[4], 2) << "two images";
}

} // namespace
