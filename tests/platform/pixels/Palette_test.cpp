// What a palette display shows: the nearest entry of the realised palette.
#include "platform/pixels/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(Palette, NearestTakesTheFirstOfEqualDistancesAndRealizeMapsEveryPixel) {
    // Entries are red, green, blue and flags, the reverse of the RGBQUAD colour order. Their order
    // matters, because it settles ties.
    platform::Palette palette({{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}, {200, 200, 200, 0}});
    // Red and green are both at a squared distance of 40² + 60² = 5200, and black at 7200. Red
    // wins because it comes first.
    EXPECT_EQ(palette.Nearest(qRgb(60, 60, 0)), qRgb(100, 0, 0)) << "red and green are as near";
    EXPECT_EQ(palette.Nearest(qRgb(40, 0, 0)), qRgb(0, 0, 0));
    EXPECT_EQ(palette.Nearest(qRgb(180, 190, 255)), qRgb(200, 200, 200));
    EXPECT_EQ(palette.Nearest(qRgba(40, 0, 0, 0)), qRgb(0, 0, 0)) << "alpha plays no part";

    // These pixels are not palette entries themselves, so each must be moved to its nearest one.
    QImage direct(2, 1, QImage::Format_RGB32);
    direct.setPixel(0, 0, qRgb(90, 10, 0));
    direct.setPixel(1, 0, qRgb(10, 90, 0));
    const QImage shown = palette.Realize(direct);
    EXPECT_EQ(shown.pixel(0, 0), qRgb(100, 0, 0));
    EXPECT_EQ(shown.pixel(1, 0), qRgb(0, 100, 0));

    // An indexed picture is matched by the colour its pixel stands for, not by using index 0 in
    // the palette, which would give black.
    QImage indexed(1, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(250, 250, 240)});
    indexed.setPixel(0, 0, 0);
    EXPECT_EQ(palette.Realize(indexed).pixel(0, 0), qRgb(200, 200, 200));
    EXPECT_EQ(indexed.colorTable()[0], qRgb(250, 250, 240)) << "the picture itself is kept";
}

TEST(Palette, TheHalftonePaletteHoldsThePureColoursAndTheDisplaysTints) {
    const auto entries = platform::HalftoneEntries();
    ASSERT_EQ(entries.size(), 256u);
    // Compares the three colours only; the entry's flags do not matter here.
    auto holds = [&](int r, int g, int b) {
        return std::any_of(entries.begin(), entries.end(), [&](const win::PALETTEENTRY& e) {
            return e.peRed == r && e.peGreen == g && e.peBlue == b;
        });
    };
    // The eight corners of the colour cube, from black to white.
    for (int r : {0, 255})
        for (int g : {0, 255})
            for (int b : {0, 255})
                EXPECT_TRUE(holds(r, g, b)) << r << "," << g << "," << b;
    for (int c : {128, 192})
        EXPECT_TRUE(holds(c, c, c)) << c;
    EXPECT_TRUE(holds(128, 0, 0));
    EXPECT_TRUE(holds(166, 202, 240));
    // With no entries there is no nearest colour to give, so no palette is made.
    EXPECT_EQ(platform::CreatePalette({}), nullptr);
}

} // namespace
