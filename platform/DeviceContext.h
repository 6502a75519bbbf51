#pragma once

#include <QPainter>
#include <QRect>
#include <QRegion>

class CFrameWnd;

// A device context on a frame window's client area: drawing goes into the
// window's client pixels through a QPainter in client coordinates.
class CDC {
public:
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    QPainter* GetSafeHdc() { return &m_painter; }
    QPainter& Painter() { return m_painter; }

    // Records an area drawn, so that a client device context puts exactly
    // that on the screen; a context that records nothing shows the whole
    // client area.
    void MarkDrawn(const QRect& rect) { m_rgnDrawn |= rect; }

protected:
    explicit CDC(CFrameWnd* wnd);

    CFrameWnd* m_pWnd;
    QPainter m_painter;
    QRegion m_rgnDrawn;
};

// The device context of a paint: clipped to the area waiting to be painted,
// which it erases first when the erase was requested (the window's
// OnEraseBkgnd decides how) and counts as painted afterwards.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CFrameWnd* wnd);
    ~CPaintDC() override;
};

// A device context outside a paint: what it draws is on the screen as soon
// as it is released, without a paint message.
class CClientDC : public CDC {
public:
    explicit CClientDC(CFrameWnd* wnd);
    ~CClientDC() override;
};
