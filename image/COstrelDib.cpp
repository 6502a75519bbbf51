/*
 * Creates a bitmap, paints it, and builds the palette it is shown with on a palette display.
 * Drawing and the palette builders work from m_hBitmap and return FALSE without one. SetPalette
 * picks the source of m_hPalette: the colour table for pictures of up to 8 bits, or a colour
 * octree fed with the pixels for deeper ones. Draw maps the picture through that palette, so a
 * palette taken from the image has to be built after the bitmap is in place and before drawing.
 */
#include "image/COstrelDib.h"

#include "image/ColorOctree.h"
#include "platform/pixels/Display.h"
#include "platform/pixels/IndexedBlit.h"

#include <QPainter>

#include <cstring>
#include <new>
#include <vector>

COstrelDib::COstrelDib() = default;
COstrelDib::~COstrelDib() = default;

BOOL COstrelDib::Reserved(DWORD /*dwReserved1*/, DWORD /*dwReserved2*/) {
    m_strError = "Unimplemeneted Functionality";
    return FALSE;
}

BOOL COstrelDib::Create(int nWidth, int nHeight, int nBitCount) {
    switch (nBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return FALSE;
    }
    win::BITMAPINFOHEADER header;
    header.biWidth = nWidth;
    header.biHeight = nHeight;
    header.biBitCount = static_cast<std::uint16_t>(nBitCount);
    std::vector<win::RGBQUAD> ramp;
    // The ramp has 2, 16 or 256 entries; at 8 bits the last index, 255, just fits a colour byte.
    if (nBitCount <= 8) {
        ramp.resize(std::size_t{1} << nBitCount);
        for (std::size_t i = 0; i < ramp.size(); ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            ramp[i] = win::RGBQUAD{v, v, v, 0};
        }
    }
    m_hBitmap = platform::DibSection::Create(header, ramp);
    // m_pBits points into the section that m_hBitmap holds, so the two must change together. A
    // failed creation leaves both null, and the earlier picture is gone.
    m_pBits = m_hBitmap ? m_hBitmap->Bits() : nullptr;
    return m_hBitmap != nullptr;
}

BOOL COstrelDib::Draw(QPainter& painter, int x, int y) {
    if (!m_hBitmap || !painter.isActive())
        return FALSE;
    QImage image = m_hBitmap->Image();
    // The realized image is local to this call; the stored pixels keep their own colours, so a
    // later palette starts from the original picture.
    if (m_hPalette && platform::DisplayUsesPalette())
        image = m_hPalette->Realize(image);
    // What follows is the fallback for a picture or painter the direct blit does not take.
    if (platform::DrawIndexedDirectly(painter, image, QPoint(x, y), m_hBitmap->RowsBottomUp()))
        return TRUE;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.translate(x, y);
    if (m_hBitmap->RowsBottomUp()) {
        // The bottom row comes first in memory: let the blit flip it.
        painter.translate(0, image.height());
        // The translation has to come before the flip. With a height of 10, the image's top edge
        // lands on y = 10 and its bottom edge on y = 0, so the picture still covers the same
        // rectangle.
        painter.scale(1, -1);
    }
    painter.drawImage(0, 0, image);
    painter.restore();
    return TRUE;
}

void COstrelDib::SetPalette(int nType) {
    if (!platform::DisplayUsesPalette())
        return;
    // Noted before anything is built: when there is no bitmap or a builder fails, the type changes
    // but the earlier palette stays.
    m_nPaletteType = nType;
    switch (nType) {
    case paletteNone:
        m_hPalette.reset();
        break;
    case paletteHalftone:
        m_hPalette = platform::CreateHalftonePalette();
        break;
    case paletteFromImage: {
        if (!m_hBitmap)
            break;
        const int bits = m_hBitmap->Header().biBitCount;
        if (bits <= 8)
            BuildColorTablePalette();
        else if (bits == 16 || bits == 24 || bits == 32)
            BuildOptimizedPalette(236);
        else
            m_hPalette = platform::CreateHalftonePalette();
        break;
    }
    default:
        break;
    }
}

BOOL COstrelDib::BuildColorTablePalette() {
    if (!m_hBitmap)
        return FALSE;
    const win::BITMAPINFOHEADER& header = m_hBitmap->Header();
    // A count of 0 in the header means the full table for the depth: 8 bits give 256 entries. 24
    // bits give 16777216, refused just below, and 32 bits give 0, refused after the clamp.
    std::size_t n = header.biClrUsed != 0    ? header.biClrUsed
                    : header.biBitCount < 32 ? std::size_t{1} << header.biBitCount
                                             : std::size_t{0};
    if (n > 256)
        return FALSE;
    const auto table = m_hBitmap->ColorTable();
    // The header may claim more entries than the table has; the copy below must not run past its
    // end.
    n = std::min(n, table.size());
    if (n == 0)
        return FALSE;
    std::vector<win::PALETTEENTRY> entries(n);
    for (std::size_t i = 0; i < n; ++i)
        entries[i] = win::PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    HPALETTE palette = platform::CreatePalette(std::move(entries));
    if (!palette)
        return FALSE;
    m_hPalette = std::move(palette);
    return TRUE;
}

namespace {

// One channel of a bit-field pixel as the quantizer takes it: masked, moved
// down to bit 0 and, for 16-bit pixels, up to fill 8 bits. A mask the shifts
// cannot serve (empty, or wider than 8 bits where it must be widened) gives 0.
struct Channel {
    DWORD mask;
    int right;
    int left;

    Channel(DWORD m, bool widen)
        : mask(m), right(MaskRightShift(m)), left(widen ? MaskLeftShift(m) : 0) {}
    std::uint8_t operator()(std::uint32_t pixel) const {
        // A negative shift marks a mask that cannot be served, and shifting by it would be
        // undefined.
        if (right < 0 || left < 0)
            return 0;
        // With mask 0x7C00 and shifts of 10 and 3, the pixel 0x7FFF gives 31 and then 248: the low
        // bits stay 0, so full intensity does not reach 255.
        return static_cast<std::uint8_t>(((pixel & mask) >> right) << left);
    }
};

// Feeds each pixel to the tree and merges leaves straight after it, so the tree is back within
// nMaxColors before the next pixel and its size does not grow with the picture's colours. False
// when the tree is over the limit and cannot be reduced further.
template <typename PixelFn>
bool CountPixels(ColorOctree& tree, const platform::DibSection& dib, int bytesPerPixel,
                 std::size_t nMaxColors, PixelFn colourOf) {
    const std::size_t width = static_cast<std::size_t>(dib.Width());
    const std::size_t rows = static_cast<std::size_t>(dib.Rows());
    for (std::size_t y = 0; y < rows; ++y) {
        // Each row starts from the stride, because rows may be padded: three 24-bit pixels take 9
        // bytes, but a row aligned to 4 bytes takes 12.
        const std::uint8_t* p = dib.Bits() + y * dib.Stride();
        for (std::size_t x = 0; x < width; ++x, p += bytesPerPixel) {
            std::uint8_t r, g, b;
            colourOf(p, r, g, b);
            tree.AddOctreeColor(r, g, b);
            while (tree.LeafCount() > nMaxColors) {
                if (!tree.ReduceOctree())
                    return false;
            }
        }
    }
    return true;
}

} // namespace

BOOL COstrelDib::BuildOptimizedPalette(UINT nMaxColors) {
    // The depth is a public field, so it is checked here before the tree is built with it.
    if (m_nColorBits > ColorOctree::kMaxDepth || m_nColorBits < 0)
        return FALSE;
    // With no colour allowed, or no pixel to take colours from, there is no
    // palette to make; the one the picture has stays.
    if (!m_hBitmap || nMaxColors == 0 || m_hBitmap->Width() <= 0 || m_hBitmap->Rows() <= 0)
        return FALSE;
    const platform::DibSection& dib = *m_hBitmap;
    const win::BITMAPINFOHEADER& header = dib.Header();
    const bool bitFields = header.biCompression == win::BI_BITFIELDS;
    const auto& fields = dib.BitFields();

    try {
        ColorOctree tree(m_nColorBits);
        bool counted = false;
        switch (header.biBitCount) {
        case 16: {
            // Without bit fields, a 16-bit pixel holds five bits a channel: red in bits 10 to 14,
            // green in 5 to 9, blue in 0 to 4.
            const Channel red(bitFields ? fields[0] : 0x7C00, true);
            const Channel green(bitFields ? fields[1] : 0x03E0, true);
            const Channel blue(bitFields ? fields[2] : 0x001F, true);
            counted = CountPixels(
                tree, dib, 2, nMaxColors,
                [&](const std::uint8_t* p, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
                    // Put together low byte first, whatever the machine's byte order: the bytes 00
                    // 7C become 0x7C00, pure red under the default masks.
                    const std::uint32_t v = p[0] | (p[1] << 8);
                    r = red(v);
                    g = green(v);
                    b = blue(v);
                });
            break;
        }
        case 24:
            counted = CountPixels(
                tree, dib, 3, nMaxColors,
                [](const std::uint8_t* p, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
                    // 24-bit pixels are stored blue first.
                    b = p[0];
                    g = p[1];
                    r = p[2];
                });
            break;
        case 32: {
            // Not widened, as the default masks already cover 8 bits each.
            const Channel red(bitFields ? fields[0] : 0xFF0000, false);
            const Channel green(bitFields ? fields[1] : 0xFF00, false);
            const Channel blue(bitFields ? fields[2] : 0xFF, false);
            counted = CountPixels(
                tree, dib, 4, nMaxColors,
                [&](const std::uint8_t* p, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
                    const std::uint32_t v = static_cast<std::uint32_t>(p[0]) |
                                            (static_cast<std::uint32_t>(p[1]) << 8) |
                                            (static_cast<std::uint32_t>(p[2]) << 16) |
                                            (static_cast<std::uint32_t>(p[3]) << 24);
                    r = red(v);
                    g = green(v);
                    b = blue(v);
                });
            break;
        }
        // Pictures of 8 bits or fewer end here; their colours come from BuildColorTablePalette.
        default:
            return FALSE;
        }
        if (!counted || tree.LeafCount() > nMaxColors)
            return FALSE;
        HPALETTE palette = platform::CreatePalette(tree.CollectOctreeColors());
        if (!palette)
            return FALSE;
        // Assigned last, so that a failure on the way, running out of memory included, leaves the
        // earlier palette in use.
        m_hPalette = std::move(palette);
        return TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}
