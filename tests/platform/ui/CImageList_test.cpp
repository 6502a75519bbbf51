// The tree pictures: bitmap 148 cut into seven 16 x 15 pictures with magenta
// transparent and every other colour kept.
#include "platform/ui/CImageList.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(CImageList, CutsTheTreeBitmapIntoSevenPicturesWithMagentaTransparent) {
    CImageList list;
    ASSERT_TRUE(list.Create(148, 16, 1, RGB(255, 0, 255)));
    ASSERT_EQ(list.GetImageCount(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Converted to a format with alpha, so that a picture stored without it still gives
        // comparable pixel values.
        const QImage image = list.Picture(i).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), QSize(16, 15));
        int transparent = 0, magenta = 0, opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Alpha is tested first because a transparent pixel may still carry any colour;
                // magenta counts only where it would be seen.
                if (qAlpha(p) == 0)
                    ++transparent;
                else if ((p & 0xFFFFFF) == 0xFF00FF)
                    ++magenta;
                else
                    ++opaque;
            }
        EXPECT_GT(transparent, 0) << "the corners show the tree's background";
        EXPECT_EQ(magenta, 0);
        EXPECT_GT(opaque, 40) << "something is drawn";
    }
    // Valid indexes run from 0 to 6; one past the end gives a null picture.
    EXPECT_TRUE(list.Picture(7).isNull());
}

TEST(CImageList, TheMaskColourIsGivenAsRedGreenBlue) {
    // A strip of two pictures: blue on the left, red on the right.
    QImage strip(4, 1, QImage::Format_RGB32);
    strip.setPixel(0, 0, qRgb(0, 0, 255));
    strip.setPixel(1, 0, qRgb(0, 0, 255));
    strip.setPixel(2, 0, qRgb(255, 0, 0));
    strip.setPixel(3, 0, qRgb(255, 0, 0));
    CImageList list;
    // RGB() keeps red in the lowest byte, while Qt's qRgb keeps it in the third. With the two
    // mixed up, the blue picture would turn transparent and the red one stay.
    ASSERT_TRUE(list.Create(strip, 2, RGB(255, 0, 0)));
    ASSERT_EQ(list.GetImageCount(), 2);
    EXPECT_EQ(qAlpha(list.Picture(0).toImage().pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(list.Picture(1).toImage().pixel(0, 0)), 0);
    EXPECT_FALSE(list.Create(299, 16, 1, RGB(255, 0, 255))) << "no such bitmap";
}
