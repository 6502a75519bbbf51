/*
 * Writes an indexed picture into the painter's own image, turning each index into a colour through
 * the table. Every test comes before the first write, so a refusal leaves the target untouched.
 * What passes is cut down to the visible rectangles in device pixels and copied row by row.
 */
#include "platform/pixels/IndexedBlit.h"

#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The cast to QImage holds only because the device type was checked first. The accepted formats
// all store 32 bits a pixel, which the caller's QRgb writes rely on.
QImage* PlainTarget(QPainter& painter) {
    if (!painter.isActive() || painter.device()->devType() != QInternal::Image)
        return nullptr;
    auto* target = static_cast<QImage*>(painter.device());
    switch (target->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        return nullptr;
    }
    // No other QImage shares these pixels: Qt copies an image that is
    // being painted on rather than share it.
    return target;
}

} // namespace

bool DrawIndexedDirectly(QPainter& painter, const QImage& picture, QPoint at, bool bottomUp) {
    if (picture.format() != QImage::Format_Indexed8 || picture.colorCount() != 256)
        return false;
    QImage* target = PlainTarget(painter);
    if (!target)
        return false;
    // A shift of 10.5 pixels would fall between target pixels, so only whole shifts pass.
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate ||
        transform.dx() != std::trunc(transform.dx()) ||
        transform.dy() != std::trunc(transform.dy()))
        return false;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.opacity() != 1.0)
        return false;
    // Opaque colours replace what lies under them and are the same premultiplied or not, so a
    // plain store is enough.
    const QList<QRgb> table = picture.colorTable();
    if (!std::all_of(table.begin(), table.end(), [](QRgb c) { return qAlpha(c) == 255; }))
        return false;

    const QPoint origin = transform.map(at);
    // Cutting to the target's rectangle keeps the row and column addresses below in bounds.
    QRegion area = QRegion(QRect(origin, picture.size())) & target->rect();
    if (painter.hasClipping())
        area &= transform.map(painter.clipRegion());
    const QRgb* colours = table.constData();
    for (const QRect& rect : area) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            // With 100 rows drawn bottom-up from y = 20, y = 20 reads row 99 and y = 119 reads row
            // 0.
            const int row = bottomUp ? picture.height() - 1 - (y - origin.y()) : y - origin.y();
            const uchar* from = picture.constScanLine(row) + (rect.left() - origin.x());
            QRgb* to = reinterpret_cast<QRgb*>(target->scanLine(y)) + rect.left();
            std::transform(from, from + rect.width(), to,
                           [colours](uchar i) { return colours[i]; });
        }
    }
    return true;
}

} // namespace platform
