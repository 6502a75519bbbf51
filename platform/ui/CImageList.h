#pragma once

#include "platform/base/WinTypes.h"

#include <QPixmap>

#include <vector>

using COLORREF = DWORD;
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// A row of equally wide pictures cut from one bitmap, with one colour
// treated as transparent.
class CImageList {
public:
    // Cuts bitmap resource `bitmapId` (type BITMAP) into pictures `cx`
    // pixels wide; pixels of `mask` colour become transparent. `grow` is how
    // far the list grows when pictures are added, kept for the shape of the
    // call. FALSE when the bitmap is missing or unreadable.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    // The same from an image already in memory.
    BOOL Create(const QImage& strip, int cx, COLORREF mask);

    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    // The picture at `index`; an empty pixmap outside the list.
    QPixmap Picture(int index) const;

private:
    std::vector<QPixmap> m_images;
};
