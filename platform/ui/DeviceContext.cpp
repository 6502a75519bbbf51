#include "platform/ui/DeviceContext.h"

CDC::CDC(platform::ClientSurface* surface)
    : m_pSurface(surface), m_painter(&surface->SurfacePixels()) {}

CDC::~CDC() {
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
