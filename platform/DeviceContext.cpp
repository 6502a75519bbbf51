#include "platform/DeviceContext.h"

#include "platform/FrameWnd.h"

CDC::CDC(CFrameWnd* wnd) : m_pWnd(wnd), m_painter(&wnd->m_surface) {}

CDC::~CDC() {
    if (m_painter.isActive())
        m_painter.end();
}

CPaintDC::CPaintDC(CFrameWnd* wnd) : CDC(wnd) {
    m_painter.setClipRegion(wnd->m_rgnInvalid);
    if (wnd->m_bErase) {
        wnd->m_bErase = false;
        wnd->OnEraseBkgnd(this);
    }
}

CPaintDC::~CPaintDC() {
    m_painter.end();
    // The paint is done: the area counts as painted and the window's paint
    // event puts the pixels on the screen.
    m_pWnd->m_rgnInvalid = QRegion();
}

CClientDC::CClientDC(CFrameWnd* wnd) : CDC(wnd) {}

CClientDC::~CClientDC() {
    m_painter.end();
    const QRect client(0, 0, m_pWnd->m_surface.width(), m_pWnd->m_surface.height());
    m_pWnd->ShowClientArea(m_rgnDrawn.isEmpty() ? QRegion(client) : m_rgnDrawn);
}
