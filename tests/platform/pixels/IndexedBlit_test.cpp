// An 8-bit picture drawn straight into a 32-bit image gives exactly the
// pixels Qt's own drawing gives, or is left to Qt.
#include "platform/pixels/IndexedBlit.h"

#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Fills an 8-bit picture with noise from a fixed seed, so each run draws the same pixels and a
// failure can be repeated. The table has all 256 entries, so no byte lies past its end.
QImage Picture(int width, int height, QRgb (*colour)(int)) {
    QImage picture(width, height, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(colour(i));
    picture.setColorTable(table);
    std::mt19937 random(7);
    // The inner loop stops at the width and not at the end of the scan line, which Qt pads to 4
    // bytes: 17 pixels take 20.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.scanLine(y)[x] = static_cast<uchar>(random());
    return picture;
}

// Gives each index a colour of its own, since red is the index itself, so a wrongly read pixel
// cannot pass by chance. Index 10 becomes 10, 245, 114.
QRgb Opaque(int i) {
    return qRgb(i, 255 - i, (i * 37) & 255);
}

// The fill is a colour other than black or white, so a pixel that was wrongly drawn, or wrongly
// left alone, shows up in the comparison.
QImage Canvas(QImage::Format format) {
    QImage canvas(40, 30, format);
    canvas.fill(qRgb(1, 2, 3));
    return canvas;
}

// How the painter is set up before the picture is drawn.
using PainterSetup = std::function<void(QPainter&)>;

// Qt's own way: a bottom-up picture is drawn through a flip.
void DrawAsQtDoes(QPainter& painter, const QImage& picture, QPoint at, bool bottomUp) {
    painter.save();
    painter.translate(at);
    if (bottomUp) {
        // Painter transforms apply to a point last call first, so y becomes height - y and is then
        // moved to the target. In a picture 11 rows high, row 0 lands on row 10 and the picture
        // still covers the same rectangle.
        painter.translate(0, picture.height());
        painter.scale(1, -1);
    }
    painter.drawImage(0, 0, picture);
    painter.restore();
}

// Two equal canvases get the same painter setup; one is drawn by Qt and the other directly. The
// cases cover clipping at the edges, clip regions and whole-pixel moves.
TEST(IndexedBlit, GivesQtsPixelsWhereverThePainterOnlyMovesThePicture) {
    const QImage picture = Picture(17, 11, Opaque);
    struct Case {
        const char* what;
        QImage::Format format;
        QPoint at;
        bool bottomUp;
        PainterSetup setup;
    };
    const Case cases[] = {
        {"top-down, inside", QImage::Format_RGB32, {3, 4}, false, [](QPainter&) {}},
        {"bottom-up, inside", QImage::Format_RGB32, {3, 4}, true, [](QPainter&) {}},
        {"across the top-left edge", QImage::Format_RGB32, {-5, -6}, true, [](QPainter&) {}},
        {"across the bottom-right edge", QImage::Format_RGB32, {30, 25}, true, [](QPainter&) {}},
        {"moved by the painter",
         QImage::Format_RGB32,
         {2, 1},
         true,
         [](QPainter& p) { p.translate(6, 5); }},
        {"clipped to two rectangles",
         QImage::Format_RGB32,
         {1, 1},
         true,
         [](QPainter& p) { p.setClipRegion(QRegion(2, 2, 5, 20) | QRegion(9, 3, 20, 4)); }},
        {"clipped, then moved",
         QImage::Format_RGB32,
         {0, 0},
         false,
         [](QPainter& p) {
             // The clip is set before the move, so it stays at 4, 4 on the canvas while the
             // picture goes to 3, 2. Direct drawing has to keep the two coordinate systems apart.
             p.setClipRect(4, 4, 8, 8);
             p.translate(3, 2);
         }},
        {"premultiplied target",
         QImage::Format_ARGB32_Premultiplied,
         {3, 4},
         true,
         [](QPainter&) {}},
        {"outside altogether", QImage::Format_RGB32, {50, 50}, true, [](QPainter&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage expected = Canvas(c.format);
        {
            // The inner scope ends the painter before the canvas is compared.
            QPainter painter(&expected);
            c.setup(painter);
            DrawAsQtDoes(painter, picture, c.at, c.bottomUp);
        }
        QImage direct = Canvas(c.format);
        {
            QPainter painter(&direct);
            c.setup(painter);
            // A refusal would leave the canvas unpainted, so the return value is checked first;
            // the case "outside altogether" must also report success although it draws nothing.
            ASSERT_TRUE(platform::DrawIndexedDirectly(painter, picture, c.at, c.bottomUp));
        }
        // The whole canvas is compared, background included, so a pixel written outside the clip
        // fails as well.
        EXPECT_EQ(direct, expected);
    }
}

// A false return is a promise that the target is untouched, so that the caller can then draw with
// Qt without painting over a partial result.
TEST(IndexedBlit, LeavesToQtWhatItWouldDrawDifferently) {
    const QImage opaque = Picture(8, 8, Opaque);
    // Alpha equals the index, so every entry but the last is at least partly transparent and would
    // need blending.
    const QImage seeThrough = Picture(8, 8, [](int i) { return qRgba(i, i, i, i); });
    // Setting the colour count detaches this copy, so the first picture keeps its 256 colours. The
    // noise still holds indices of 16 and above, which the shortened table cannot answer.
    QImage fewColours = opaque;
    fewColours.setColorCount(16);
    struct Case {
        const char* what;
        // Refers to the pictures above, which outlive the table of cases.
        const QImage& picture;
        PainterSetup setup;
    };
    const Case cases[] = {
        {"a scale", opaque, [](QPainter& p) { p.scale(2, 2); }},
        {"a half-pixel move", opaque, [](QPainter& p) { p.translate(0.5, 0); }},
        {"half opacity", opaque, [](QPainter& p) { p.setOpacity(0.5); }},
        {"another composition", opaque,
         [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Xor); }},
        {"see-through colours", seeThrough, [](QPainter&) {}},
        {"a short colour table", fewColours, [](QPainter&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage canvas = Canvas(QImage::Format_RGB32);
        // A deep copy, so that drawing on the canvas cannot change what it is compared with.
        const QImage before = canvas.copy();
        QPainter painter(&canvas);
        c.setup(painter);
        EXPECT_FALSE(platform::DrawIndexedDirectly(painter, c.picture, {1, 1}, true));
        painter.end();
        EXPECT_EQ(canvas, before) << "nothing is drawn";
    }

    // Here the painter is plain and the picture is one that is otherwise accepted, which leaves
    // the 16-bit target as the only ground for refusal.
    QImage sixteenBits(8, 8, QImage::Format_RGB16);
    QPainter onSixteenBits(&sixteenBits);
    EXPECT_FALSE(platform::DrawIndexedDirectly(onSixteenBits, opaque, {0, 0}, false));
}

} // namespace
