#pragma once

#include "platform/ui/WindowTypes.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>

class CDC;

namespace platform {

// What a device context draws on: a window's client pixels, which the window
// keeps and puts on the screen itself. The frame window is one; a device
// context knows nothing else of it.
class ClientSurface {
public:
    virtual QImage& SurfacePixels() = 0;
    // A paint begins: clips `dc` to the area waiting to be painted, and
    // erases that area through it when the erase was requested.
    virtual void BeginPaint(CDC* dc) = 0;
    // The paint is done: the area counts as painted.
    virtual void EndPaint() = 0;
    // Puts what was drawn outside a paint on the screen now.
    virtual void ShowDrawn(const QRegion& region) = 0;

protected:
    ~ClientSurface() = default;
};

} // namespace platform

// A device context on a window's client surface: drawing goes into the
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

    // The dotted rectangle that shows the keyboard focus, drawn by inverting
    // every other pixel of the rectangle's edge, so drawing it again takes
    // it away. The rectangle's right and bottom edges are outside it.
    void DrawFocusRect(const win::RECT& rect);

protected:
    explicit CDC(platform::ClientSurface* surface);

    platform::ClientSurface* m_pSurface;
    QPainter m_painter;
    QRegion m_rgnDrawn;
};

// The device context of a paint: clipped to the area waiting to be painted,
// which it erases first when the erase was requested (the window's
// OnEraseBkgnd decides how) and counts as painted afterwards.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(platform::ClientSurface* surface);
    ~CPaintDC() override;
};

// A device context outside a paint: what it draws is on the screen as soon
// as it is released, without a paint message.
class CClientDC : public CDC {
public:
    explicit CClientDC(platform::ClientSurface* surface);
    ~CClientDC() override;
};
