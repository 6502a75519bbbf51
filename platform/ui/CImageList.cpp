/*
 * Cuts a bitmap strip into equally wide pixmaps with one colour made transparent. The resource
 * overload only finds and decodes the bytes, then hands the image to the other one; if it fails
 * before that, the earlier pictures stay, whereas bad arguments to the second overload leave the
 * list empty.
 */
#include "platform/ui/CImageList.h"

#include "platform/base/LastError.h"
#include "platform/formats/Resources.h"

#include <QBitmap>
#include <QImage>

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
    (void)grow;
    auto bytes = platform::FindResource("BITMAP", platform::ResourceName::FromId(bitmapId));
    if (!bytes)
        return FALSE;
    QImage strip;
    if (!strip.loadFromData(bytes->data(), static_cast<int>(bytes->size()), "BMP"))
        return win::Fail(win::ERROR_RESOURCE_DATA_NOT_FOUND);
    return Create(strip, cx, mask);
}

BOOL CImageList::Create(const QImage& strip, int cx, COLORREF mask) {
    m_images.clear();
    if (cx <= 0 || strip.isNull())
        return win::Fail(win::ERROR_INVALID_PARAMETER);
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is red here, not blue.
    const QColor key(mask & 0xFF, (mask >> 8) & 0xFF, (mask >> 16) & 0xFF);
    const QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    // Leftover pixels at the right are dropped: width 50 with cx 16 gives three pictures.
    for (int x = 0; x + cx <= argb.width(); x += cx) {
        QImage piece = argb.copy(x, 0, cx, argb.height());
        for (int y = 0; y < piece.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(piece.scanLine(y));
            for (int i = 0; i < piece.width(); ++i)
                if ((line[i] & 0xFFFFFF) == (key.rgb() & 0xFFFFFF))
                    line[i] = 0;
        }
        m_images.push_back(QPixmap::fromImage(piece));
    }
    win::SetLastError(win::ERROR_SUCCESS);
    return TRUE;
}

QPixmap CImageList::Picture(int index) const {
    if (index < 0 || index >= GetImageCount())
        return {};
    return m_images[static_cast<std::size_t>(index)];
}
