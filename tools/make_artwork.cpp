// Draws the program's pictures and its icon and writes them into a folder:
//
//   make_artwork OUTDIR
//
// The pictures are uncompressed 8-bit BMPs with 256-entry colour tables, as
// the main window reads them: the splash, the main picture, its darkened
// copy and six copies of the 182 x 148 button column, each with one button
// lit, and the picture of the wizard's Direct3D page (bitmaps/direct3d.bmp).
// The main picture and the six columns share one colour table, so a column
// drawn over the main picture matches it pixel for pixel outside the lit
// button. The output depends only on this file, the BMP writer it shares
// with the tests and the installed fonts (Liberation, DejaVu); the drawing
// uses no clock and a fixed random seed.
#include "tools/bmp/BmpBytes.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Size of the main picture and the splash, and of the larger scene from which the Direct3D picture
// is cut.
constexpr int kWidth = 630;
constexpr int kHeight = 470;
// Where the button column sits in the main picture: x 426 to 607, y 18 to 165. The same numbers
// place the drawn buttons, choose the rows to recolour and cut out the column files, so all of
// these move together.
constexpr int kColumnX = 426;
constexpr int kColumnY = 18;
constexpr int kColumnWidth = 182;
constexpr int kColumnHeight = 148;

// Rows of each button inside the column: the hot rectangles of the window
// moved to the column's origin and cut at its bottom edge. The single rows
// between them belong to no button.
struct Button {
    const char* label;
    const char* file;
    int top;    // first row, column coordinates
    int bottom; // one past the last row
};
// Rows 27, 52, 76, 101 and 126 are the gaps. The last bottom equals kColumnHeight; a larger one
// would put part of the button outside the column that is written.
constexpr std::array<Button, 6> kButtons{{
    {"Install", "install256.bmp", 0, 27},
    {"Uninstall", "uninstall256.bmp", 28, 52},
    {"Run Demos", "rundemos256.bmp", 53, 76},
    {"Explore CD", "explorecd256.bmp", 77, 101},
    {"Install DirectX", "installdx256.bmp", 102, 126},
    {"Exit", "exit256.bmp", 127, 148},
}};

// A small deterministic generator, so the stars fall in the same places on
// every run and every machine.
class Random {
public:
    explicit Random(std::uint32_t seed) : m_state(seed) {}
    std::uint32_t Next() {
        // Unsigned arithmetic wraps at 2^32, which serves as the generator's modulus and is the
        // same on every machine.
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // left out.
        return m_state >> 8;
    }
    // Sixteen bits scaled to 0 through 1, both ends included.
    double Unit() { return (Next() & 0xFFFF) / 65535.0; }

private:
    std::uint32_t m_state;
};

// Sizes are in pixels rather than points, so the result doesn't depend on a screen resolution.
// Hinting is off to keep the letter shapes from being bent to the pixel grid.
QFont Font(const QString& family, int pixelSize, int weight, bool italic = false) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// ---------------------------------------------------------------- drawing

void DrawSky(QPainter& p, int horizon) {
    // The gradient ends at the horizon, so pictures with different horizons run through the same
    // colours.
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0.0, QColor(4, 5, 22));
    sky.setColorAt(0.55, QColor(20, 14, 64));
    sky.setColorAt(0.85, QColor(58, 26, 96));
    sky.setColorAt(1.0, QColor(126, 52, 112));
    p.fillRect(QRect(0, 0, kWidth, horizon), sky);

    // Every call starts from the same seed and each star takes five numbers in a fixed order. One
    // more draw inside the loop would move all the later stars. Pictures with different horizons
    // share the stars' x positions, and only y is scaled.
    Random rnd(1998);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 190; ++i) {
        const double x = rnd.Unit() * kWidth;
        // Keeps star centres at least 20 pixels above the horizon, out of the brightest part of
        // the glow.
        const double y = rnd.Unit() * (horizon - 20);
        // Multiplying two random numbers favours small results: brightness runs from 0.35 to 1 but
        // averages about 0.51, so most stars are dim and a few stand out.
        const double bright = 0.35 + 0.65 * rnd.Unit() * rnd.Unit();
        const int v = static_cast<int>(255 * bright);
        // About one star in ten gets the larger radius.
        const double r = rnd.Unit() < 0.1 ? 1.3 : 0.7;
        p.setBrush(QColor(v, v, std::min(255, v + 30), 255));
        p.drawEllipse(QPointF(x, y), r, r);
    }
}

void DrawGridFloor(QPainter& p, int horizon, QPointF vanish) {
    QLinearGradient floor(0, horizon, 0, kHeight);
    floor.setColorAt(0.0, QColor(40, 10, 60));
    floor.setColorAt(0.25, QColor(10, 4, 30));
    floor.setColorAt(1.0, QColor(0, 0, 8));
    p.fillRect(QRect(0, horizon, kWidth, kHeight - horizon), floor);

    p.save();
    // Keeps the soft ends of the lines out of the sky. The restore after the loops lifts the clip
    // again, which the glow needs because its upper half lies above the horizon.
    p.setClipRect(QRect(0, horizon, kWidth, kHeight - horizon));
    // Lines running into the distance.
    for (int i = -24; i <= 24; ++i) {
        const double xFar = vanish.x() + i * 6.0;
        const double xNear = vanish.x() + i * 70.0;
        QLinearGradient fade(0, horizon, 0, kHeight);
        fade.setColorAt(0.0, QColor(40, 120, 255, 30));
        fade.setColorAt(1.0, QColor(60, 170, 255, 230));
        p.setPen(QPen(QBrush(fade), 1.2));
        p.drawLine(QPointF(xFar, horizon), QPointF(xNear, kHeight + 40));
    }
    // Cross lines, closer together towards the horizon.
    for (int k = 1; k < 40; ++k) {
        // k starts at 1, since z = 0 would divide by zero in the next line.
        const double z = k * 0.55;
        // The line lies at the share z² / (z² + 8) of the floor's depth. With the horizon at 318,
        // k = 1 gives 0.036 and y of about 323.5, while k = 39 gives 0.98 and about 467, so the
        // lines approach the bottom edge without reaching it.
        const double y = horizon + (kHeight - horizon) * (1.0 / (1.0 + 8.0 / (z * z)));
        // Distant lines are fainter: 5.5 pixels below the horizon gives an alpha of 47, and from
        // about 136 pixels down it is held at 230.
        const int alpha = std::clamp(static_cast<int>(40 + (y - horizon) * 1.4), 30, 230);
        p.setPen(QPen(QColor(60, 160, 255, alpha), 1.0));
        p.drawLine(QPointF(0, y), QPointF(kWidth, y));
    }
    p.restore();

    // A glow along the horizon.
    QLinearGradient glow(0, horizon - 14, 0, horizon + 14);
    glow.setColorAt(0.0, QColor(255, 120, 180, 0));
    glow.setColorAt(0.5, QColor(255, 150, 200, 150));
    glow.setColorAt(1.0, QColor(255, 120, 180, 0));
    // Painted last so that it lies over the grid lines as well as the lowest sky rows, hiding the
    // hard seam between the two fills.
    p.fillRect(QRect(0, horizon - 14, kWidth, 28), glow);
}

// A chrome ball resting above the floor, with its reflection.
void DrawSphere(QPainter& p, QPointF centre, double radius, int horizon) {
    p.setPen(Qt::NoPen);
    // The gradient is round but the ellipse it fills is only a quarter of the radius high, so the
    // shadow fades out sideways and is still fairly dark, with an alpha near 124, at its top and
    // bottom. In the main picture it begins near y 337, below the ball's lowest point at 324,
    // which makes the ball seem to float.
    QRadialGradient shadow(QPointF(centre.x(), horizon + radius * 0.55), radius * 1.1);
    shadow.setColorAt(0.0, QColor(0, 0, 0, 160));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setBrush(shadow);
    p.drawEllipse(QPointF(centre.x(), horizon + radius * 0.55), radius * 1.1, radius * 0.25);

    // The third argument moves the focal point up and to the left, which puts the highlight there.
    // It is about 0.6 of the radius from the centre and so stays inside the circle.
    QRadialGradient ball(centre, radius, centre + QPointF(-radius * 0.4, -radius * 0.45));
    ball.setColorAt(0.0, QColor(255, 255, 240));
    ball.setColorAt(0.18, QColor(150, 220, 255));
    ball.setColorAt(0.55, QColor(30, 90, 190));
    ball.setColorAt(0.85, QColor(20, 20, 80));
    ball.setColorAt(1.0, QColor(200, 90, 160));
    p.setBrush(ball);
    p.drawEllipse(centre, radius, radius);

    // The floor's horizon mirrored in the ball's lower half.
    p.save();
    // The band is a plain rectangle, wider than the ball at most heights and reaching below it, so
    // only this clip gives it the ball's outline.
    QPainterPath clip;
    clip.addEllipse(centre, radius, radius);
    p.setClipPath(clip);
    QLinearGradient band(0, centre.y() + radius * 0.05, 0, centre.y() + radius);
    band.setColorAt(0.0, QColor(255, 150, 210, 150));
    band.setColorAt(0.2, QColor(40, 20, 80, 120));
    band.setColorAt(1.0, QColor(10, 10, 40, 90));
    p.fillRect(QRectF(centre.x() - radius, centre.y() + radius * 0.05, 2 * radius, radius), band);
    p.restore();
}

// The title in raised gold letters with a soft dark shadow.
void DrawTitle(QPainter& p, const QString& text, const QFont& font, QPointF baseline) {
    // Text turned into a path can be shifted and filled several times, and its bounding box tells
    // the gradient where the letters begin and end. The position is the left end of the baseline,
    // not a top corner.
    QPainterPath path;
    path.addText(baseline, font, text);
    p.setPen(Qt::NoPen);
    // Six faint copies, shifted from 6.4 and 7.4 pixels down to 1.9 and 2.9, build the soft
    // shadow. Where all of them overlap, the black adds up to about 58 per cent; towards the edge
    // fewer copies meet and it thins out.
    for (int i = 6; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 34));
        p.drawPath(path.translated(i * 0.9 + 1, i * 0.9 + 2));
    }
    const QRectF box = path.boundingRect();
    QLinearGradient gold(0, box.top(), 0, box.bottom());
    gold.setColorAt(0.0, QColor(255, 250, 205));
    gold.setColorAt(0.42, QColor(246, 200, 84));
    gold.setColorAt(0.5, QColor(190, 120, 28));
    gold.setColorAt(0.75, QColor(236, 170, 60));
    gold.setColorAt(1.0, QColor(140, 80, 20));
    // The bevel depends on this order: a dark copy to the lower right, a light one to the upper
    // left, then the gold face over both, leaving only thin rims that look lit from the upper
    // left.
    p.setBrush(QColor(70, 36, 6));
    p.drawPath(path.translated(1.2, 1.2));
    p.setBrush(QColor(255, 250, 220));
    p.drawPath(path.translated(-0.8, -0.8));
    p.setBrush(gold);
    p.drawPath(path);
}

void DrawSpacedText(QPainter& p, const QString& text, const QFont& font, QPointF at, QColor colour,
                    double spacing) {
    // The spacing is set on a copy, in pixels. A caller that centres its text has to measure it
    // with the same spacing, as DrawSplash does.
    QFont spaced = font;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    p.setFont(spaced);
    p.setPen(QColor(0, 0, 0, 170));
    p.drawText(at + QPointF(1, 1), text);
    p.setPen(colour);
    p.drawText(at, text);
}

// The panel behind the button column: dark glass with a bevelled edge.
void DrawPanel(QPainter& p) {
    // Reaches 9 pixels beyond the column on each side. The bevel lines lie within those 9 pixels,
    // so the column files contain the glass but none of its border.
    const QRectF panel(kColumnX - 9, kColumnY - 9, kColumnWidth + 18, kColumnHeight + 18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRoundedRect(panel.translated(3, 4), 7, 7);
    QLinearGradient glass(0, panel.top(), 0, panel.bottom());
    glass.setColorAt(0.0, QColor(30, 36, 78, 235));
    glass.setColorAt(1.0, QColor(10, 12, 36, 235));
    p.setBrush(glass);
    p.drawRoundedRect(panel, 7, 7);
    // Without this the outlines below would fill the panel again with the glass brush.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(160, 176, 230, 200), 1.0));
    // Moving in by half a pixel centres the one-pixel pen on whole pixels, so the straight edges
    // stay sharp under antialiasing.
    p.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    p.setPen(QPen(QColor(8, 8, 20, 220), 1.0));
    p.drawRoundedRect(panel.adjusted(2.5, 2.5, -2.5, -2.5), 5, 5);
}

// Uninstall, rows 28 to 51, gives y 29 and height 22, that is rows 29 to 50. The spare pixel
// leaves room for antialiased edges inside the button's own rows.
QRectF ButtonRect(const Button& b) {
    // Column coordinates, one pixel inside the button's rows and columns.
    return QRectF(1, b.top + 1, kColumnWidth - 2, b.bottom - b.top - 2);
}

// The lit and unlit forms should differ only inside the button's own rows, because main() takes
// just those rows from a lit picture; anything drawn beyond them would be missing from the column
// file.
void DrawButton(QPainter& p, const Button& b, bool lit) {
    const QRectF r = ButtonRect(b).translated(kColumnX, kColumnY);
    const QPointF gem(r.left() + 13, r.center().y());
    p.setPen(Qt::NoPen);
    if (lit) {
        QLinearGradient bar(0, r.top(), 0, r.bottom());
        bar.setColorAt(0.0, QColor(255, 236, 150));
        bar.setColorAt(0.45, QColor(240, 176, 52));
        bar.setColorAt(0.55, QColor(214, 138, 22));
        bar.setColorAt(1.0, QColor(170, 92, 14));
        p.setBrush(bar);
        p.drawRoundedRect(r, 4, 4);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 250, 220), 1.0));
        p.drawLine(QPointF(r.left() + 4, r.top() + 0.5), QPointF(r.right() - 4, r.top() + 0.5));
        p.setPen(Qt::NoPen);
        QRadialGradient g(gem, 6.5, gem + QPointF(-1.5, -1.5));
        g.setColorAt(0.0, QColor(255, 255, 255));
        g.setColorAt(0.4, QColor(120, 255, 160));
        g.setColorAt(1.0, QColor(10, 110, 50));
        p.setBrush(g);
        p.drawEllipse(gem, 6, 6);
    } else {
        QRadialGradient g(gem, 5.5, gem + QPointF(-1.5, -1.5));
        g.setColorAt(0.0, QColor(150, 170, 220));
        g.setColorAt(1.0, QColor(26, 36, 84));
        p.setBrush(g);
        p.drawEllipse(gem, 5, 5);
    }
    const QFont font = Font("DejaVu Sans", 14, QFont::Bold);
    p.setFont(font);
    // Text starts 26 pixels in, clear of the gem, which ends 19 pixels in when lit.
    const QRectF text = r.adjusted(26, 0, -4, 0);
    if (lit) {
        // The offset copy is pale under dark letters here and black under pale letters in the
        // other branch, so the label keeps its contrast on either background.
        p.setPen(QColor(255, 244, 200, 200));
        p.drawText(text.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, b.label);
        p.setPen(QColor(48, 18, 0));
    } else {
        p.setPen(QColor(0, 0, 0, 200));
        p.drawText(text.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, b.label);
        p.setPen(QColor(206, 216, 240));
    }
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, b.label);
}

// A new QImage holds undefined pixels, so it is filled before anything translucent is blended onto
// it. The format has no alpha to carry, as the 8-bit files can't store any.
QImage NewCanvas() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// The main picture with the column drawn as given: -1 for no button lit.
QImage DrawMain(int litButton) {
    // Every call repeats the same drawing and only the lit flag of one button changes. That is
    // what lets main() combine one button's rows from a lit picture with the rest of the unlit
    // one.
    QImage image = NewCanvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int horizon = 318;
    DrawSky(p, horizon);
    DrawGridFloor(p, horizon, QPointF(230, horizon));
    DrawSphere(p, QPointF(512, 262), 62, horizon);

    DrawTitle(p, "Velmora", Font("Liberation Serif", 92, QFont::Bold, true), QPointF(34, 128));
    DrawSpacedText(p, "COMPANION CD-ROM", Font("DejaVu Sans", 17, QFont::Bold), QPointF(44, 164),
                   QColor(190, 214, 255), 4.0);
    QPen rule(QColor(246, 200, 84), 1.5);
    p.setPen(rule);
    p.drawLine(QPointF(44, 178), QPointF(360, 178));
    DrawSpacedText(p, "Programs, sources and the AppWizard of the book",
                   Font("DejaVu Serif", 13, QFont::Normal, true), QPointF(44, 200),
                   QColor(214, 204, 236), 0.3);

    // The panel goes first because its glass would cover the buttons.
    DrawPanel(p);
    for (int i = 0; i < static_cast<int>(kButtons.size()); ++i)
        DrawButton(p, kButtons[i], i == litButton);

    DrawSpacedText(p, "DREVIK", Font("DejaVu Sans", 12, QFont::Bold), QPointF(34, 452),
                   QColor(150, 160, 210), 5.0);
    return image;
}

QImage DrawSplash() {
    QImage image = NewCanvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int horizon = 350;
    DrawSky(p, horizon);
    DrawGridFloor(p, horizon, QPointF(kWidth / 2.0, horizon));

    // A rising sun behind the title.
    QRadialGradient sun(QPointF(kWidth / 2.0, horizon), 190);
    sun.setColorAt(0.0, QColor(255, 220, 150, 255));
    sun.setColorAt(0.35, QColor(255, 120, 120, 170));
    sun.setColorAt(1.0, QColor(120, 40, 140, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    // Qt counts pie angles in sixteenths of a degree, starting at three o'clock and going
    // anticlockwise, so this is the upper half of the disc with its flat side on the horizon.
    p.drawPie(QRectF(kWidth / 2.0 - 190, horizon - 190, 380, 380), 0, 180 * 16);

    const QFont titleFont = Font("Liberation Serif", 118, QFont::Bold, true);
    QPainterPath measure;
    measure.addText(QPointF(0, 0), titleFont, "Velmora");
    // Centres the visible letters rather than their advance widths. If the path were 400 wide and
    // began 5 to the right of the origin, x would be 115 - 5 = 110 and the letters would cover 115
    // to 515.
    const double x =
        (kWidth - measure.boundingRect().width()) / 2.0 - measure.boundingRect().left();
    DrawTitle(p, "Velmora", titleFont, QPointF(x, 200));

    const QFont sub = Font("DejaVu Sans", 19, QFont::Bold);
    QFont spaced = sub;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 6.0);
    // Measured with the same 6-pixel spacing that DrawSpacedText is given below; the plain font
    // would give too small a width and push the line to the right.
    const double w = QFontMetricsF(spaced).horizontalAdvance("COMPANION CD-ROM");
    DrawSpacedText(p, "COMPANION CD-ROM", sub, QPointF((kWidth - w) / 2.0, 246),
                   QColor(200, 222, 255), 6.0);

    const QFont maker = Font("DejaVu Sans", 13, QFont::Bold);
    QFont makerSpaced = maker;
    makerSpaced.setLetterSpacing(QFont::AbsoluteSpacing, 6.0);
    const double mw = QFontMetricsF(makerSpaced).horizontalAdvance("DREVIK");
    DrawSpacedText(p, "DREVIK", maker, QPointF((kWidth - mw) / 2.0, 448), QColor(170, 180, 230),
                   6.0);
    return image;
}

// The picture at the left of the wizard's Direct3D page (bitmap 147): a
// tall slice of the menu's world, the chrome ball over the grid, scaled to
// the picture control's inside at the dialog font's units (77 x 138 dialog
// units less the sunken edge).
constexpr int kPanelWidth = 114;
// 114 by 188 has nearly the same proportions as the 180 by 297 slice taken in DrawDirect3DPanel.
// Changing one without the other would turn the ball into an oval.
constexpr int kPanelHeight = 188;

QImage DrawDirect3DPanel() {
    QImage scene = NewCanvas();
    {
        // This painter lives in its own block so that it has finished with the scene before the
        // slice is copied out of it.
        QPainter p(&scene);
        p.setRenderHint(QPainter::Antialiasing);
        const int horizon = 300;
        DrawSky(p, horizon);
        // The grid and the ball share x 515, which is also the middle of the slice: 425 + 90.
        DrawGridFloor(p, horizon, QPointF(515, horizon));
        DrawSphere(p, QPointF(515, 236), 58, horizon);
    }
    const QRect slice(425, 95, 180, 297); // the panel's proportions
    // Ignoring the aspect ratio gives exactly the panel's size, with no pixel lost to rounding.
    // The index buffer in main() and the BMP header both rely on that size.
    QImage panel = scene.copy(slice).scaled(kPanelWidth, kPanelHeight, Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation);
    // The caption is painted after the scaling, so its letters aren't shrunk and blurred with the
    // scene.
    QPainter p(&panel);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = Font("DejaVu Sans", 15, QFont::Bold);
    const double w = QFontMetricsF(font).horizontalAdvance("Direct3D");
    DrawSpacedText(p, "Direct3D", font, QPointF((kPanelWidth - w) / 2.0, 24), QColor(190, 214, 255),
                   0.0);
    return panel;
}

// ------------------------------------------------------ colour reduction

// Not image/'s octree palette: one weighted 256-colour table serves seven pictures at once.
using Rgb = std::array<int, 3>;

// Drops the alpha byte and leaves red, green and blue from the top down, the layout that MedianCut
// takes apart again.
std::uint32_t Key(QRgb c) {
    return c & 0xFFFFFF;
}

// Median cut over a weighted colour histogram: the box with the largest
// squared error is split at the weighted median of its widest channel until
// there are 256 boxes; each box gives its weighted mean.
std::vector<Rgb> MedianCut(const std::map<std::uint32_t, std::uint64_t>& histogram, int colours) {
    struct Entry {
        Rgb c;
        std::uint64_t n;
    };
    std::vector<Entry> entries;
    // The map hands out its keys in ascending order, so the entries start in the same order on
    // every run.
    for (const auto& [key, n] : histogram)
        entries.push_back({{int((key >> 16) & 255), int((key >> 8) & 255), int(key & 255)}, n});

    // A box is the range from begin up to but not including end in entries. It keeps its squared
    // error summed over the three channels, and the channel with the largest share, which is the
    // one to split along.
    struct Box {
        std::size_t begin, end;
        double error;
        int channel;
    };
    auto measure = [&](std::size_t b, std::size_t e) {
        Box box{b, e, 0, 0};
        double best = -1;
        for (int ch = 0; ch < 3; ++ch) {
            double sum = 0, sum2 = 0, n = 0;
            for (std::size_t i = b; i < e; ++i) {
                sum += double(entries[i].c[ch]) * entries[i].n;
                sum2 += double(entries[i].c[ch]) * entries[i].c[ch] * entries[i].n;
                n += entries[i].n;
            }
            // The weighted sum of squared distances from the mean, without a second pass. Values
            // 10 and 20 of weight 1 give 500 - 900 / 2 = 50, which is 5² + 5².
            const double var = sum2 - sum * sum / n;
            box.error += var;
            if (var > best) {
                best = var;
                box.channel = ch;
            }
        }
        // A single colour can't be split. Rounding might leave it a tiny error, so it is set to
        // zero to keep the box from being chosen.
        if (e - b < 2)
            box.error = 0;
        return box;
    };
    std::vector<Box> boxes{measure(0, entries.size())};
    while (static_cast<int>(boxes.size()) < colours) {
        auto it = std::max_element(boxes.begin(), boxes.end(),
                                   [](const Box& a, const Box& b) { return a.error < b.error; });
        // No box can be divided further, as happens when the pictures have fewer different colours
        // than asked for.
        if (it->error <= 0)
            break;
        // Copied because the chosen slot is overwritten by the left half below. That has to happen
        // before push_back, which may move the vector and leave the iterator dangling.
        Box box = *it;
        const int ch = box.channel;
        // Only this box's range is reordered, so the other boxes' positions stay valid. Equal
        // channel values are ordered by the whole colour, which is unique among the entries, so
        // the result doesn't depend on the library's sort.
        std::sort(entries.begin() + box.begin, entries.begin() + box.end,
                  [ch](const Entry& a, const Entry& b) {
                      return a.c[ch] != b.c[ch] ? a.c[ch] < b.c[ch] : a.c < b.c;
                  });
        std::uint64_t total = 0;
        for (std::size_t i = box.begin; i < box.end; ++i)
            total += entries[i].n;
        std::uint64_t half = 0;
        std::size_t split = box.begin;
        // Takes entries while their weight stays within half, but never the last one, so the right
        // part keeps something. Weights 1, 1, 6 have a half of 4 and split into 1, 1 and 6.
        while (split < box.end - 1 && half + entries[split].n <= total / 2)
            half += entries[split++].n;
        // A heavy first entry stops the loop at once, as with weights 6, 1, 1. It then forms the
        // left part alone, so neither part is empty and the means below don't divide by zero. The
        // histogram itself must hold at least one colour.
        if (split == box.begin)
            split = box.begin + 1;
        *it = measure(box.begin, split);
        boxes.push_back(measure(split, box.end));
    }
    std::vector<Rgb> palette;
    for (const Box& box : boxes) {
        double s[3] = {0, 0, 0}, n = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            for (int ch = 0; ch < 3; ++ch)
                s[ch] += double(entries[i].c[ch]) * entries[i].n;
            n += entries[i].n;
        }
        palette.push_back(
            {int(std::lround(s[0] / n)), int(std::lround(s[1] / n)), int(std::lround(s[2] / n))});
    }
    // Sorted from dark to light by the sum of the channels, with ties settled by the colour
    // itself, so the table comes out the same each time.
    std::sort(palette.begin(), palette.end(), [](const Rgb& a, const Rgb& b) {
        return a[0] + a[1] + a[2] != b[0] + b[1] + b[2] ? a[0] + a[1] + a[2] < b[0] + b[1] + b[2]
                                                        : a < b;
    });
    // Bmp8 declares 256 colours whatever the picture holds, so the table is filled up with black.
    // The filling comes after the sort and therefore stays at the end.
    while (palette.size() < 256)
        palette.push_back({0, 0, 0});
    return palette;
}

void AddToHistogram(std::map<std::uint32_t, std::uint64_t>& histogram, const QImage& image,
                    const QRect& area, std::uint64_t weight = 1) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            histogram[Key(image.pixel(x, y))] += weight;
}

// Finds the closest palette entry for a colour and remembers the answer. The palette is fixed at
// construction, so remembered answers stay valid, and one mapper can serve several pictures that
// share a table.
class Mapper {
public:
    explicit Mapper(const std::vector<Rgb>& palette) : m_palette(palette) {}
    // Each channel must lie in 0 to 255, or the parts of the cache key would run into each other;
    // Quantize clamps before it calls.
    int Nearest(int r, int g, int b) {
        const std::uint32_t key =
            (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
        if (auto it = m_cache.find(key); it != m_cache.end())
            return it->second;
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < static_cast<int>(m_palette.size()); ++i) {
            const long dr = r - m_palette[i][0], dg = g - m_palette[i][1], db = b - m_palette[i][2];
            // A difference of 10 costs 400 in green, 300 in red and 200 in blue, following the
            // eye's greater sensitivity to green.
            const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            // Only a strictly smaller distance replaces the best, so the first of several equal
            // entries wins. A negative distance marks that none has been tried yet.
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        m_cache.emplace(key, best);
        return best;
    }
    const std::vector<Rgb>& Palette() const { return m_palette; }

private:
    std::vector<Rgb> m_palette;
    std::unordered_map<std::uint32_t, int> m_cache;
};

// Maps an area of an image to palette indices with Floyd-Steinberg error
// diffusion kept inside the area, at three quarters strength so flat colours
// stay clean and gradients do not band.
void Quantize(const QImage& image, const QRect& area, Mapper& mapper,
              std::vector<std::uint8_t>& indices, int stride) {
    const int w = area.width();
    // Two rows of carried error, each with a spare cell at both ends. The + 1 in row() makes -1
    // and w valid positions, and r & 1 lets the two rows take turns.
    std::vector<std::array<double, 3>> err(static_cast<std::size_t>(w + 2) * 2, {0, 0, 0});
    auto row = [&](int r) { return err.data() + static_cast<std::size_t>(r & 1) * (w + 2) + 1; };
    for (int y = 0; y < area.height(); ++y) {
        auto* cur = row(y);
        auto* next = row(y + 1);
        // The buffer still holds the errors of the row before the current one, so it is cleared
        // before this row adds its own.
        for (int i = -1; i <= w; ++i)
            next[i] = {0, 0, 0};
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(area.left() + x, area.top() + y);
            // The wanted colour is the pixel plus the error carried to it, and may fall outside 0
            // to 255. It is clamped only for the lookup; the error passed on is taken from the
            // unclamped value.
            const double want[3] = {qRed(c) + cur[x][0], qGreen(c) + cur[x][1],
                                    qBlue(c) + cur[x][2]};
            const int idx = mapper.Nearest(std::clamp(int(std::lround(want[0])), 0, 255),
                                           std::clamp(int(std::lround(want[1])), 0, 255),
                                           std::clamp(int(std::lround(want[2])), 0, 255));
            // Indices are stored at the pixel's position in the whole image, not in the area, so
            // stride has to be that image's width. Entries outside the area are left as they were.
            indices[static_cast<std::size_t>(area.top() + y) * stride + area.left() + x] =
                static_cast<std::uint8_t>(idx);
            for (int ch = 0; ch < 3; ++ch) {
                // If 100 is wanted and the entry has 92, the error of 8 shrinks to 6: 2.625 goes
                // to the right, 1.125, 1.875 and 0.375 to the three pixels below. Shares that
                // would cross an edge of the area are dropped.
                const double e = (want[ch] - mapper.Palette()[idx][ch]) * 0.75;
                if (x + 1 < w)
                    cur[x + 1][ch] += e * 7 / 16;
                if (y + 1 < area.height()) {
                    if (x > 0)
                        next[x - 1][ch] += e * 3 / 16;
                    next[x][ch] += e * 5 / 16;
                    if (x + 1 < w)
                        next[x + 1][ch] += e * 1 / 16;
                }
            }
        }
    }
}

// ------------------------------------------------------------- writing

// An uncompressed 8-bit BMP of the area at (x0, y0) of the index buffer,
// bottom row first, with a full colour table.
std::vector<std::uint8_t> Bmp8(int width, int height, const std::vector<std::uint8_t>& indices,
                               int stride, int x0, int y0, const std::vector<Rgb>& palette) {
    BmpBytes bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.bitCount = 8;
    // The palette must have exactly 256 entries to match this number, which MedianCut's filling
    // provides and the dark copy keeps.
    bmp.clrUsed = 256;
    for (const Rgb& c : palette)
        bmp.colours.push_back(win::RGBQUAD{static_cast<std::uint8_t>(c[2]),
                                           static_cast<std::uint8_t>(c[1]),
                                           static_cast<std::uint8_t>(c[0]), 0});
    std::vector<std::vector<std::uint8_t>> rows;
    // A positive height means that the bottom row comes first in the file.
    for (int y = height - 1; y >= 0; --y) {
        const auto first = indices.begin() + static_cast<std::ptrdiff_t>(y0 + y) * stride + x0;
        rows.emplace_back(first, first + width);
    }
    // BMP rows are filled up to a multiple of four bytes: 630 becomes 632, 182 becomes 184 and 114
    // becomes 116.
    bmp.pixels = BmpBytes::Rows(rows, static_cast<std::size_t>((width + 3) & ~3));
    return bmp.Build();
}

// An icon file with 32 x 32 and 16 x 16 images in 32-bit colour, each with
// its AND mask, as the icon resources of the time were stored.
std::vector<std::uint8_t> Icon(const std::vector<QImage>& images) {
    std::vector<IconEntry> entries;
    for (const QImage& image : images) {
        // The images must be square, as the width serves for the height too.
        const int s = image.width();
        std::vector<std::uint8_t> b;
        Put32(b, 40);
        Put32(b, static_cast<std::uint32_t>(s));
        // An icon's header states twice the height, counting the colour rows and the mask rows
        // together: 64 for a 32-pixel image.
        Put32(b, static_cast<std::uint32_t>(2 * s));
        Put16(b, 1);
        Put16(b, 32);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 0);
        for (int y = s - 1; y >= 0; --y)
            for (int x = 0; x < s; ++x) {
                const QRgb c = image.pixel(x, y);
                b.push_back(static_cast<std::uint8_t>(qBlue(c)));
                b.push_back(static_cast<std::uint8_t>(qGreen(c)));
                b.push_back(static_cast<std::uint8_t>(qRed(c)));
                b.push_back(static_cast<std::uint8_t>(qAlpha(c)));
            }
        // Mask rows have one bit per pixel and are rounded up to 32 bits, so the 16-pixel and the
        // 32-pixel image both use 4 bytes a row.
        const int maskRow = ((s + 31) / 32) * 4;
        for (int y = s - 1; y >= 0; --y) {
            std::vector<std::uint8_t> bits(static_cast<std::size_t>(maskRow), 0);
            // A set mask bit means that the background shows through. The leftmost pixel is the
            // highest bit: x = 10 sets 0x20 in byte 1. Pixels less than half opaque count as
            // transparent, for readers that use the mask and not the alpha.
            for (int x = 0; x < s; ++x)
                if (qAlpha(image.pixel(x, y)) < 128)
                    bits[static_cast<std::size_t>(x / 8)] |=
                        static_cast<std::uint8_t>(0x80 >> (x % 8));
            b.insert(b.end(), bits.begin(), bits.end());
        }
        entries.push_back({s, s, 32, std::move(b)});
    }
    return IconFile(entries);
}

// Positions and sizes are shares of the side length, so the same drawing serves both icon sizes.
QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    // The corners outside the disc keep this fill, and Icon derives their alpha and mask bits from
    // it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QRadialGradient disc(QPointF(s * 0.5, s * 0.5), s * 0.5, QPointF(s * 0.35, s * 0.3));
    disc.setColorAt(0.0, QColor(120, 190, 255));
    disc.setColorAt(0.6, QColor(30, 60, 170));
    disc.setColorAt(1.0, QColor(14, 14, 60));
    p.setPen(QPen(QColor(10, 10, 30), s / 32.0));
    p.setBrush(disc);
    p.drawEllipse(QRectF(s * 0.03, s * 0.03, s * 0.94, s * 0.94));
    QPainterPath v;
    const QFont font = Font("Liberation Serif", int(s * 0.78), QFont::Bold, true);
    v.addText(0, 0, font, "V");
    const QRectF box = v.boundingRect();
    // The letter was laid out at the origin; moving it by the centre of its outline centres what
    // is visible, just below the middle of the disc.
    v.translate(s * 0.5 - box.center().x(), s * 0.52 - box.center().y());
    QLinearGradient gold(0, s * 0.15, 0, s * 0.9);
    gold.setColorAt(0.0, QColor(255, 246, 190));
    gold.setColorAt(0.5, QColor(236, 170, 50));
    gold.setColorAt(1.0, QColor(150, 86, 16));
    // At 16 pixels the share would be only 0.57, too thin to show, so the outline is at least one
    // pixel wide; at 32 it is about 1.14.
    p.setPen(QPen(QColor(60, 30, 4), std::max(1.0, s / 28.0)));
    p.setBrush(gold);
    p.drawPath(v);
    return image;
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers opening and
    // writing. Folders aren't created: the target folder and its bitmaps subfolder have to exist
    // beforehand.
    if (!out) {
        std::fprintf(stderr, "make_artwork: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application object is built, since that is when Qt chooses its platform
    // plugin. The tool can then run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_artwork OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Qt would quietly put another font in place of a missing one and the pictures would change,
    // so the tool stops before it writes anything.
    for (const char* family : {"Liberation Serif", "DejaVu Sans", "DejaVu Serif"})
        if (!QFontDatabase::hasFamily(family)) {
            std::fprintf(stderr, "make_artwork: the font %s is missing\n", family);
            return 1;
        }

    // The main picture and the six lit columns: one table for all of them.
    const QImage main = DrawMain(-1);
    std::vector<QImage> lit;
    for (int i = 0; i < static_cast<int>(kButtons.size()); ++i)
        lit.push_back(DrawMain(i));
    std::map<std::uint32_t, std::uint64_t> histogram;
    AddToHistogram(histogram, main, main.rect());
    for (int i = 0; i < static_cast<int>(kButtons.size()); ++i) {
        // Weighted up so the small lit bars get colours of their own.
        const QRect band(kColumnX, kColumnY + kButtons[i].top, kColumnWidth,
                         kButtons[i].bottom - kButtons[i].top);
        // Install's band has 182 x 27 = 4914 pixels and counts as 29484 against the main picture's
        // 296100. Only the bands are added, as the rest of each lit picture is already counted
        // through the main one.
        AddToHistogram(histogram, lit[i], band, 6);
    }
    Mapper mapper(MedianCut(histogram, 256));
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(kWidth) * kHeight);
    // Has to come before the columns, which start as copies of these indices.
    Quantize(main, main.rect(), mapper, indices, kWidth);
    bool ok =
        Write(dir + "/main256.bmp", Bmp8(kWidth, kHeight, indices, kWidth, 0, 0, mapper.Palette()));

    for (int i = 0; i < static_cast<int>(kButtons.size()); ++i) {
        // Only the lit button's rows change; the rest of the column is the
        // main picture's own pixels.
        std::vector<std::uint8_t> column = indices;
        // The same rectangle as in the histogram loop, now in picture coordinates: Exit covers y
        // 145 to 165.
        const QRect band(kColumnX, kColumnY + kButtons[i].top, kColumnWidth,
                         kButtons[i].bottom - kButtons[i].top);
        Quantize(lit[i], band, mapper, column, kWidth);
        // Write stands to the left of &&, here and below, so a failure earlier on doesn't keep the
        // remaining files from being written.
        ok = Write(dir + "/" + kButtons[i].file, Bmp8(kColumnWidth, kColumnHeight, column, kWidth,
                                                      kColumnX, kColumnY, mapper.Palette())) &&
             ok;
    }

    // The dark copy: the same pixels under a dimmed, cooler table of its own.
    std::vector<Rgb> dark;
    // The dimmed colours keep the order of the shared table, so the main picture's indices can be
    // used again unchanged.
    for (const Rgb& c : mapper.Palette()) {
        const int grey = (c[0] * 30 + c[1] * 59 + c[2] * 11) / 100;
        // Mixes the colour with its grey and darkens the result. For 200, 100, 50 the grey is 124
        // and the entry becomes 63, 42, 37, with the extra 6 in blue included.
        auto dim = [grey](int v) { return static_cast<int>((v * 0.55 + grey * 0.45) * 0.38); };
        dark.push_back({dim(c[0]), dim(c[1]), std::min(255, dim(c[2]) + 6)});
    }
    ok = Write(dir + "/maindark256.bmp", Bmp8(kWidth, kHeight, indices, kWidth, 0, 0, dark)) && ok;

    const QImage splash = DrawSplash();
    std::map<std::uint32_t, std::uint64_t> splashHistogram;
    AddToHistogram(splashHistogram, splash, splash.rect());
    // The splash gets a table of its own, so its sunrise colours take no entries from the table
    // shared by the main picture and the columns.
    Mapper splashMapper(MedianCut(splashHistogram, 256));
    std::vector<std::uint8_t> splashIndices(static_cast<std::size_t>(kWidth) * kHeight);
    Quantize(splash, splash.rect(), splashMapper, splashIndices, kWidth);
    ok = Write(dir + "/splash256.bmp",
               Bmp8(kWidth, kHeight, splashIndices, kWidth, 0, 0, splashMapper.Palette())) &&
         ok;

    const QImage panel = DrawDirect3DPanel();
    std::map<std::uint32_t, std::uint64_t> panelHistogram;
    AddToHistogram(panelHistogram, panel, panel.rect());
    Mapper panelMapper(MedianCut(panelHistogram, 256));
    std::vector<std::uint8_t> panelIndices(static_cast<std::size_t>(kPanelWidth) * kPanelHeight);
    // The panel is an image of its own, so the stride is its width and not kWidth.
    Quantize(panel, panel.rect(), panelMapper, panelIndices, kPanelWidth);
    ok = Write(dir + "/bitmaps/direct3d.bmp", Bmp8(kPanelWidth, kPanelHeight, panelIndices,
                                                   kPanelWidth, 0, 0, panelMapper.Palette())) &&
         ok;

    ok = Write(dir + "/velmora.ico", Icon({DrawIcon(32), DrawIcon(16)})) && ok;
    // Status 1 stands for a failed write or a missing font, 2 for wrong arguments.
    return ok ? 0 : 1;
}
