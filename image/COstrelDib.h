#pragma once

#include "platform/base/Object.h"
#include "platform/base/WinTypes.h"
#include "platform/pixels/DibSection.h"
#include "platform/pixels/Palette.h"

#include <cstdint>
#include <string>

class QPainter;

// One picture: a DIB section, the pointer to its pixels, and the palette it
// is drawn with on a palette display.
class COstrelDib : public CObject {
public:
    enum PaletteType { paletteNone = 0, paletteHalftone = 1, paletteFromImage = 2 };

    COstrelDib();
    ~COstrelDib() override;
    COstrelDib(const COstrelDib&) = delete;
    COstrelDib& operator=(const COstrelDib&) = delete;
    COstrelDib(COstrelDib&&) = default;
    COstrelDib& operator=(COstrelDib&&) = default;

    virtual BOOL Reserved(DWORD dwReserved1, DWORD dwReserved2);
    // A new blank picture: 1, 4 and 8 bits get a ramp of greys (entry i is
    // i, i, i) as their colour table. The palette is left as it is.
    virtual BOOL Create(int nWidth, int nHeight, int nBitCount);

    // Paints the whole picture with its top-left corner at (x, y) in the
    // painter's logical coordinates (the painter's transform applies; its
    // state is restored afterwards). The pixels are handed to Qt in place
    // where Qt knows their format. On a palette display with a palette set,
    // the picture shows in the palette's colours: there is no separate step
    // of selecting and realising the palette into the painter. FALSE when
    // there is no bitmap or the painter is not active.
    BOOL Draw(QPainter& painter, int x, int y);
    // The same through a pointer, as a device-context handle is passed;
    // FALSE for a null painter.
    BOOL Draw(QPainter* pPainter, int x, int y) { return pPainter ? Draw(*pPainter, x, y) : FALSE; }

    // Builds the palette of the given type, on a palette display only.
    void SetPalette(int nType);
    BOOL BuildColorTablePalette();
    // At most nMaxColors colours chosen from the pixels of a 16-, 24- or
    // 32-bit picture.
    BOOL BuildOptimizedPalette(UINT nMaxColors);

    std::string m_strError;
    HBITMAP m_hBitmap;
    std::uint8_t* m_pBits = nullptr;
    HPALETTE m_hPalette;
    // The palette type last applied on a palette display; -1 until then.
    int m_nPaletteType = -1;
    // Depth of the colour tree the optimised palette is built with.
    int m_nColorBits = 6;
};
