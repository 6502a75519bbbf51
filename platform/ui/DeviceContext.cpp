/*
 * Draws into a window's stored client pixels and hands them over when the context is destroyed. A
 * paint context brackets its life with BeginPaint and EndPaint, while a client context shows its
 * recorded region instead. Both end the painter before calling the surface.
 */
#include "platform/ui/DeviceContext.h"

CDC::CDC(platform::ClientSurface* surface)
    : m_pSurface(surface), m_painter(&surface->SurfacePixels()) {}

CDC::~CDC() {
    // The derived destructors have already ended the painter by the time this runs.
    if (m_painter.isActive())
        m_painter.end();
}

CPaintDC::CPaintDC(platform::ClientSurface* surface) : CDC(surface) {
    surface->BeginPaint(this);
}

CPaintDC::~CPaintDC() {
    m_painter.end();
    // The window's paint event puts the pixels on the screen.
    m_pSurface->EndPaint();
}

CClientDC::CClientDC(platform::ClientSurface* surface) : CDC(surface) {}

CClientDC::~CClientDC() {
    m_painter.end();
    const QImage& pixels = m_pSurface->SurfacePixels();
    const QRect client(0, 0, pixels.width(), pixels.height());
    m_pSurface->ShowDrawn(m_rgnDrawn.isEmpty() ? QRegion(client) : m_rgnDrawn);
}

void CDC::DrawFocusRect(const win::RECT& rect) {
    const int right = rect.right - 1, bottom = rect.bottom - 1;
    if (right < rect.left || bottom < rect.top)
        return;
    m_painter.save();
    m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor invert(255, 255, 255);
    // Every other pixel, counted round the rectangle from its top-left corner.
    auto dot = [&](int x, int y) {
        if ((x + y - rect.left - rect.top) % 2 == 0)
            m_painter.fillRect(x, y, 1, 1, invert);
    };
    for (int x = rect.left; x <= right; ++x) {
        dot(x, rect.top);
        // In a rectangle one pixel high both edges coincide, and inverting a pixel twice would
        // restore it.
        if (bottom != rect.top)
            dot(x, bottom);
    }
    // The rows above already drew the corners, so the columns skip them.
    for (int y = rect.top + 1; y < bottom; ++y) {
        dot(rect.left, y);
        if (right != rect.left)
            dot(right, y);
    }
    m_painter.restore();
    MarkDrawn(QRect(rect.left, rect.top, right - rect.left + 1, bottom - rect.top + 1));
}
