/*
 * Exercises COstrelDib's creation, drawing and palette handling. Pictures come either from Create,
 * with bytes then poked in through m_pBits, or from BMP bytes that BmpBytes builds and
 * COstrelImageBmp reads back. Painted draws them on a canvas of a marker colour, so a test sees
 * both what was painted and what was left alone. The palette tests depend on the global switch
 * platform::SetDisplayUsesPalette, which has to be set before SetPalette or Draw is called, since
 * both act on it.
 */
#include "image/COstrelDib.h"
#include "image/COstrelImageBmp.h"
#include "platform/files/File.h"
#include "platform/pixels/Display.h"
#include "tools/bmp/BmpBytes.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Declared ahead because the fixture's base class names the type before its definition below.
struct DrawCase;
// Most tests take no parameter; those that paint every format do.
class COstrelDibTest : public ::testing::TestWithParam<DrawCase> {};

// Paints a picture at (x, y) onto a canvas filled with a marker colour.
QImage Painted(COstrelDib& dib, int x, int y, int width = 12, int height = 8,
               BOOL* result = nullptr) {
    // This format has no transparency, so pixel() returns opaque values that compare directly with
    // qRgb.
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(qRgb(1, 2, 3));
    QPainter painter(&canvas);
    const BOOL ok = dib.Draw(painter, x, y);
    // Painting ends before the canvas is returned, so no active painter is still attached to it.
    painter.end();
    if (result)
        *result = ok;
    return canvas;
}

TEST_F(COstrelDibTest, CreateGivesBlankPicturesWithAGreyRamp) {
    COstrelDib dib;
    ASSERT_TRUE(dib.Create(4, 2, 8));
    const platform::DibSection& section = *dib.m_hBitmap;
    EXPECT_EQ(dib.m_pBits, section.Bits());
    // Four pixels of 8 bits fill exactly four bytes, so the rows have no padding and two of them
    // make the 8 bytes checked below.
    EXPECT_EQ(section.Stride(), 4u);
    ASSERT_EQ(section.ColorTable().size(), 256u);
    for (int i = 0; i < 256; ++i) {
        const win::RGBQUAD c = section.ColorTable()[static_cast<std::size_t>(i)];
        ASSERT_TRUE(c.rgbRed == i && c.rgbGreen == i && c.rgbBlue == i && c.rgbReserved == 0) << i;
    }
    EXPECT_EQ(Bytes(dib.m_pBits, dib.m_pBits + 8), Bytes(8, 0));

    ASSERT_TRUE(dib.Create(3, 1, 4));
    EXPECT_EQ(dib.m_hBitmap->ColorTable().size(), 16u);
    // The ramp counts up by index and is not stretched to the full range: the last of 16 entries
    // is 15, not 255.
    EXPECT_EQ(dib.m_hBitmap->ColorTable()[15].rgbRed, 15);

    // Bit counts the format does not have, and sizes no bitmap can take.
    const void* held = dib.m_hBitmap.get();
    // A refused Create on a picture that already has a bitmap must leave that bitmap in place.
    EXPECT_FALSE(dib.Create(4, 2, 2));
    EXPECT_EQ(dib.m_hBitmap.get(), held);
    // Zero width, zero height, a negative width, and a size whose pixels alone would need 100000 *
    // 100000 * 4 = 40,000,000,000 bytes, more than 32 bits can count.
    for (auto [w, h, bits] : {std::array{0, 2, 8}, std::array{4, 0, 24}, std::array{-1, 2, 8},
                              std::array{100000, 100000, 32}}) {
        COstrelDib other;
        EXPECT_FALSE(other.Create(w, h, bits)) << w << " x " << h << " x " << bits;
        EXPECT_EQ(other.m_pBits, nullptr);
    }
}

TEST_F(COstrelDibTest, CreateLeavesThePaletteAlone) {
    // SetPalette makes a palette only on a palette display, so without this there would be nothing
    // for Create to preserve.
    platform::SetDisplayUsesPalette(true);
    COstrelDib dib;
    dib.SetPalette(COstrelDib::paletteHalftone);
    ASSERT_TRUE(dib.m_hPalette);
    const platform::Palette* palette = dib.m_hPalette.get();
    ASSERT_TRUE(dib.Create(2, 2, 24));
    EXPECT_EQ(dib.m_hPalette.get(), palette);
}

// One row of each pixel format, drawn and compared with the colours meant.
struct DrawCase {
    const char* name;
    int bits;
    // Either 0 for the format's default channels or 3, BI_BITFIELDS, when masks holds the three
    // channel masks.
    std::uint32_t compression;
    std::vector<std::uint32_t> masks;
    Bytes bottomRow; // first in memory
    Bytes topRow;
    std::array<QRgb, 3> bottomColours;
    std::array<QRgb, 3> topColours;
    // True when DibSection::Image() refers to the bitmap's own memory, false when its pixels lie
    // elsewhere.
    bool wrapsInPlace;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const DrawCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes each format through the whole path, from built file bytes through ReadBmp to Draw. The 3
// by 2 picture is placed at (5, 3), so it must cover columns 5 to 7 of rows 3 and 4 and nothing
// more.
TEST_P(COstrelDibTest, PaintsUprightAtThePosition) {
    const DrawCase& c = GetParam();
    BmpBytes bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.bitCount = static_cast<std::uint16_t>(c.bits);
    bmp.compression = c.compression;
    bmp.masks = c.masks;
    if (c.bits <= 8) {
        bmp.colours = BmpBytes::GreyRamp(1 << c.bits);
        // RGBQUAD stores blue first. Entries 1 and 2 get strong colours so that a wrong index or
        // swapped channels show up, which grey would hide.
        bmp.colours[1] = win::RGBQUAD{255, 0, 0, 0}; // blue
        // A one-bit table has only entries 0 and 1.
        if (bmp.colours.size() > 2)
            bmp.colours[2] = win::RGBQUAD{0, 255, 0, 0};
    }
    // Rows are padded to a multiple of four bytes: three pixels take 9 bytes at 24 bits and are
    // stored in 12.
    const std::size_t stride = platform::DibStride(3, c.bits);
    // With a positive height the file stores the bottom row first.
    bmp.pixels = BmpBytes::Rows({c.bottomRow, c.topRow}, stride);
    const Bytes bytes = bmp.Build();
    CMemFile file(bytes.data(), bytes.size());
    COstrelImageBmp image;
    ASSERT_TRUE(image.ReadBmp(&file)) << image.m_strError;
    COstrelDib& dib = *image.GetDib(0);

    BOOL ok = FALSE;
    const QImage canvas = Painted(dib, 5, 3, 12, 8, &ok);
    EXPECT_TRUE(ok);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(canvas.pixel(5 + x, 3), c.topColours[x]) << "top row, x " << x;
        EXPECT_EQ(canvas.pixel(5 + x, 4), c.bottomColours[x]) << "bottom row, x " << x;
    }
    // Nothing outside the picture's rectangle is touched.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            if (x < 5 || x > 7 || y < 3 || y > 4) {
                ASSERT_EQ(canvas.pixel(x, y), qRgb(1, 2, 3)) << x << "," << y;
            }
        }
    }

    // constBits() is used because bits() could detach the image and return the address of a fresh
    // copy.
    const QImage view = dib.m_hBitmap->Image();
    EXPECT_EQ(view.constBits() == dib.m_pBits, c.wrapsInPlace);
}

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlack = qRgb(0, 0, 0),
           kWhite = qRgb(255, 255, 255);

// In the one-bit case 0b01000000 gives indices 0, 1, 0, and index 1 is blue. In the four-bit case
// the high half comes first, so 0x12, 0xF0 means 1, 2, 15. Sixteen-bit words are little-endian:
// 0x00, 0x7C is 0x7C00, full red, drawn as 255. With four-bit masks, 0x88, 0x08 is 0x0888, and
// each 8 widens to 0x88. Case names become part of the test names, so they must be unique and use
// only letters and digits.
INSTANTIATE_TEST_SUITE_P(Formats, COstrelDibTest,
                         ::testing::Values(DrawCase{"OneBit",
                                                    1,
                                                    0,
                                                    {},
                                                    {0b01000000},
                                                    {0b10100000},
                                                    {kBlack, qRgb(0, 0, 255), kBlack},
                                                    {qRgb(0, 0, 255), kBlack, qRgb(0, 0, 255)},
                                                    true},
                                           DrawCase{"FourBits",
                                                    4,
                                                    0,
                                                    {},
                                                    {0x12, 0xF0},
                                                    {0x21, 0x00},
                                                    {qRgb(0, 0, 255), kGreen, qRgb(15, 15, 15)},
                                                    {kGreen, qRgb(0, 0, 255), kBlack},
                                                    false},
                                           DrawCase{"EightBits",
                                                    8,
                                                    0,
                                                    {},
                                                    {1, 2, 200},
                                                    {2, 1, 0},
                                                    {qRgb(0, 0, 255), kGreen, qRgb(200, 200, 200)},
                                                    {kGreen, qRgb(0, 0, 255), kBlack},
                                                    true},
                                           DrawCase{"Sixteen555",
                                                    16,
                                                    0,
                                                    {},
                                                    {0x00, 0x7C, 0xE0, 0x03, 0xFF, 0x7F},
                                                    {0, 0, 0, 0, 0x1F, 0},
                                                    {kRed, kGreen, kWhite},
                                                    {kBlack, kBlack, qRgb(0, 0, 255)},
                                                    true},
                                           DrawCase{"Sixteen565",
                                                    16,
                                                    3,
                                                    {0xF800, 0x07E0, 0x001F},
                                                    {0x00, 0xF8, 0xE0, 0x07, 0xFF, 0xFF},
                                                    {0, 0, 0, 0, 0x1F, 0},
                                                    {kRed, kGreen, kWhite},
                                                    {kBlack, kBlack, qRgb(0, 0, 255)},
                                                    true},
                                           DrawCase{"SixteenOwnMasks",
                                                    16,
                                                    3,
                                                    {0x0F00, 0x00F0, 0x000F},
                                                    {0x00, 0x0F, 0xF0, 0x00, 0x88, 0x08},
                                                    {0, 0, 0, 0, 0, 0},
                                                    {kRed, kGreen, qRgb(0x88, 0x88, 0x88)},
                                                    {kBlack, kBlack, kBlack},
                                                    false},
                                           DrawCase{"TwentyFour",
                                                    24,
                                                    0,
                                                    {},
                                                    {0, 0, 255, 0, 255, 0, 10, 20, 30},
                                                    {255, 255, 255, 0, 0, 0, 1, 2, 3},
                                                    {kRed, kGreen, qRgb(30, 20, 10)},
                                                    {kWhite, kBlack, qRgb(3, 2, 1)},
                                                    true},
                                           DrawCase{"ThirtyTwo",
                                                    32,
                                                    0,
                                                    {},
                                                    {0x56, 0x34, 0x12, 0, 0, 0, 255, 0, 1, 2, 3, 0},
                                                    {0, 0, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0},
                                                    {qRgb(0x12, 0x34, 0x56), kRed, qRgb(3, 2, 1)},
                                                    {kBlack, kWhite, kGreen},
                                                    true},
                                           DrawCase{
                                               "ThirtyTwoOwnMasks",
                                               32,
                                               3,
                                               {0x000000FF, 0x0000FF00, 0x00FF0000},
                                               {0x56, 0x34, 0x12, 0, 0, 0, 255, 0, 255, 0, 0, 0},
                                               {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                               {qRgb(0x56, 0x34, 0x12), qRgb(0, 0, 255), kRed},
                                               {kBlack, kBlack, kBlack},
                                               false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(COstrelDibTest, TopDownPicturesDrawUpright) {
    BmpBytes bmp;
    bmp.width = 2;
    // The minus sign marks rows stored from the top down, so red is the top row here. Reading must
    // still report three rows.
    bmp.height = -3;
    bmp.bitCount = 24;
    bmp.pixels =
        BmpBytes::Rows({{0, 0, 255, 0, 0, 255}, {0, 255, 0, 0, 255, 0}, {255, 0, 0, 255, 0, 0}}, 8);
    const Bytes bytes = bmp.Build();
    CMemFile file(bytes.data(), bytes.size());
    COstrelImageBmp image;
    ASSERT_TRUE(image.ReadBmp(&file));
    COstrelDib& dib = *image.GetDib(0);
    EXPECT_EQ(dib.m_hBitmap->Rows(), 3);
    const QImage canvas = Painted(dib, 1, 1, 4, 5);
    EXPECT_EQ(canvas.pixel(1, 1), kRed);
    EXPECT_EQ(canvas.pixel(1, 2), kGreen);
    EXPECT_EQ(canvas.pixel(2, 3), qRgb(0, 0, 255));
    // The picture covers columns 1 and 2 of rows 1 to 3, which makes row 4 the first one below it.
    EXPECT_EQ(canvas.pixel(1, 4), qRgb(1, 2, 3));
}

TEST_F(COstrelDibTest, DrawNeedsABitmapAndAnActivePainter) {
    COstrelDib empty;
    // Starts as TRUE so that the FALSE checked below can only come from Draw.
    BOOL ok = TRUE;
    const QImage canvas = Painted(empty, 0, 0, 4, 4, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(1, 2, 3));

    COstrelDib dib;
    ASSERT_TRUE(dib.Create(2, 2, 24));
    // A painter that was not given a device is not active.
    QPainter inactive;
    EXPECT_FALSE(dib.Draw(inactive, 0, 0));
    // The cast gives the null pointer a type and so selects the overload that takes a QPainter
    // pointer.
    EXPECT_FALSE(dib.Draw(static_cast<QPainter*>(nullptr), 0, 0));
}

TEST_F(COstrelDibTest, DrawFollowsThePaintersTransform) {
    COstrelDib dib;
    ASSERT_TRUE(dib.Create(2, 2, 24));
    // Two rows of 6 pixel bytes, each padded to 8, make 16 bytes.
    std::fill(dib.m_pBits, dib.m_pBits + 16, 0xFF);
    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(qRgb(1, 2, 3));
    QPainter painter(&canvas);
    // The translation adds to the drawing position: (4, 5) plus (1, 1) puts the picture's corners
    // at (5, 6) and (6, 7). The last two checks look just outside them diagonally.
    painter.translate(4, 5);
    ASSERT_TRUE(dib.Draw(painter, 1, 1));
    painter.end();
    EXPECT_EQ(canvas.pixel(5, 6), kWhite);
    EXPECT_EQ(canvas.pixel(6, 7), kWhite);
    EXPECT_EQ(canvas.pixel(4, 5), qRgb(1, 2, 3));
    EXPECT_EQ(canvas.pixel(7, 8), qRgb(1, 2, 3));
}

TEST_F(COstrelDibTest, PalettesAreMadeOnlyOnPaletteDisplays) {
    COstrelDib dib;
    ASSERT_TRUE(dib.Create(2, 2, 8));
    for (int type : {COstrelDib::paletteHalftone, COstrelDib::paletteFromImage})
        dib.SetPalette(type);
    EXPECT_FALSE(dib.m_hPalette);
    // Without a palette display SetPalette does not even record the requested type, so the initial
    // -1 remains.
    EXPECT_EQ(dib.m_nPaletteType, -1);

    platform::SetDisplayUsesPalette(true);
    dib.SetPalette(COstrelDib::paletteHalftone);
    ASSERT_TRUE(dib.m_hPalette);
    EXPECT_EQ(dib.m_hPalette->Size(), 256u);
    EXPECT_EQ(dib.m_nPaletteType, COstrelDib::paletteHalftone);
    dib.SetPalette(COstrelDib::paletteFromImage);
    ASSERT_TRUE(dib.m_hPalette);
    // An 8-bit picture takes its palette from its colour table, so entry i is grey level i.
    EXPECT_EQ(dib.m_hPalette->Entries()[255].peRed, 255); // the grey ramp
    EXPECT_EQ(dib.m_hPalette->Entries()[1].peGreen, 1);
    const platform::Palette* kept = dib.m_hPalette.get();
    dib.SetPalette(99); // an unknown type changes nothing but the type
    EXPECT_EQ(dib.m_hPalette.get(), kept);
    EXPECT_EQ(dib.m_nPaletteType, 99);
    dib.SetPalette(COstrelDib::paletteNone);
    EXPECT_FALSE(dib.m_hPalette);

    // Deeper pictures go to the quantizer.
    COstrelDib deep;
    ASSERT_TRUE(deep.Create(2, 1, 24));
    // Byte 2 is the red channel of the first pixel, as channels are stored blue, green, red. The
    // pixels (200, 0, 0) and (0, 0, 0) fall into different cells, hence two entries.
    deep.m_pBits[2] = 200; // one red pixel beside a black one
    deep.SetPalette(COstrelDib::paletteFromImage);
    ASSERT_TRUE(deep.m_hPalette);
    EXPECT_EQ(deep.m_hPalette->Size(), 2u);
    // A picture without a bitmap gets nothing.
    COstrelDib none;
    none.SetPalette(COstrelDib::paletteFromImage);
    EXPECT_FALSE(none.m_hPalette);
}

TEST_F(COstrelDibTest, ColourTablePaletteFollowsTheTable) {
    COstrelDib dib;
    EXPECT_FALSE(dib.BuildColorTablePalette()); // no bitmap
    // One bit per pixel gives a table of two entries, grey levels 0 and 1.
    ASSERT_TRUE(dib.Create(2, 2, 1));
    ASSERT_TRUE(dib.BuildColorTablePalette());
    ASSERT_EQ(dib.m_hPalette->Size(), 2u);
    EXPECT_EQ(dib.m_hPalette->Entries()[1].peBlue, 1);
    // A deep picture without a table fails and keeps its palette.
    const platform::Palette* kept = dib.m_hPalette.get();
    // Create replaces the bitmap but keeps the palette, so the old one is still there when the
    // next call fails.
    ASSERT_TRUE(dib.Create(2, 2, 24));
    EXPECT_FALSE(dib.BuildColorTablePalette());
    EXPECT_EQ(dib.m_hPalette.get(), kept);
}

TEST_F(COstrelDibTest, PaletteDisplayShowsThePalettesColours) {
    platform::SetDisplayUsesPalette(true);
    COstrelDib dib;
    ASSERT_TRUE(dib.Create(2, 1, 24));
    dib.m_pBits[0] = 10; // blue 10 beside blue 250
    // Byte 3 is the blue channel of the second pixel, since 24-bit pixels are three bytes apart.
    dib.m_pBits[3] = 250;
    // The palette is assigned directly so that its two entries, black and blue 200, are known.
    // Blue 10 is nearer to 0, and blue 250 is nearer to 200.
    dib.m_hPalette = platform::CreatePalette({{0, 0, 0, 0}, {0, 0, 200, 0}});
    const QImage canvas = Painted(dib, 0, 0, 2, 1);
    EXPECT_EQ(canvas.pixel(0, 0), kBlack);
    EXPECT_EQ(canvas.pixel(1, 0), qRgb(0, 0, 200));
    // On a display without palettes the picture's own colours show.
    platform::SetDisplayUsesPalette(false);
    // The palette is still attached at this point; only the display setting changed, so that
    // setting decides whether Draw uses it.
    EXPECT_EQ(Painted(dib, 0, 0, 2, 1).pixel(0, 0), qRgb(0, 0, 10));
}

} // namespace
