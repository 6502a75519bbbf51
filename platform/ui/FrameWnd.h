#pragma once

#include "platform/ui/DeviceContext.h"
#include "platform/ui/FrameAccessibility.h"
#include "platform/ui/WindowTypes.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

// Registers a window class: its class style, cursor, background brush and
// icon, found again by the returned name when a window is created from it.
std::string AfxRegisterWndClass(UINT nClassStyle, win::HCURSOR hCursor = 0,
                                win::HBRUSH hbrBackground = 0, win::HICON hIcon = nullptr);

// A top-level frame window. The window draws its own frame (the dialog frame
// and the sunken client edge of the era when the styles ask for them) around
// a client area, and keeps the client area's pixels itself: paint and client
// device contexts draw into them, and the screen shows them. As on the
// original platform, a paint is requested by invalidating, reaches OnPaint
// once, and a client device context puts its drawing on the screen at once
// without a paint.
//
// The framework deletes the object after its window is destroyed (see
// PostNcDestroy), so it must be made with new.
class CFrameWnd : public QWidget, public platform::ClientSurface {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the window: PreCreateWindow may change the request, OnCreate
    // may refuse it. On refusal nothing is shown and the result is FALSE.
    BOOL Create(const std::string& className, const std::string& windowName, DWORD style,
                const win::RECT& rect, QWidget* parent = nullptr, const char* menuName = nullptr,
                DWORD exStyle = 0, void* context = nullptr);

    // Centres the window in the work area of its screen, keeping it inside
    // the work area's left and top edges when the work area is smaller.
    void CenterWindow();
    // Shows and activates the window (the keys go to it, with or without a
    // window manager), or hides it.
    BOOL ShowWindow(int nCmdShow);
    BOOL DestroyWindow();
    BOOL IsWindowAlive() const { return m_bCreated && !m_bDestroyed; }

    // Requests a paint of the whole client area, by default with the
    // background erased first.
    void Invalidate(BOOL bErase = TRUE);

    // Starts (or restarts) timer nIDEvent; 0 when it could not be made.
    UINT SetTimer(UINT nIDEvent, UINT nElapse);
    BOOL KillTimer(UINT nIDEvent);

    // The client area's pixels as the screen shows them.
    const QImage& ClientPixels() const { return m_surface; }
    int FrameThickness() const { return m_nFrame; }

    // Tests: make every SetTimer fail, as when the system is out of timers.
    static void SimulateTimerFailure(bool fail);

    // The parts of the picture that act as buttons, for assistive technology
    // (see FrameAccessibility.h), and the one the keyboard is on.
    const std::vector<platform::AccessibleItem>& AccessibleItems() const { return m_items; }
    int AccessibleFocus() const { return m_nItemFocus; }
    // Assistive technology presses an item: OnAccessiblePress.
    void PressAccessibleItem(int index);

protected:
    virtual BOOL PreCreateWindow(win::CREATESTRUCT& cs);
    virtual int OnCreate(win::CREATESTRUCT* cs);
    virtual BOOL OnEraseBkgnd(CDC* pDC);
    virtual void OnPaint();
    virtual void OnTimer(UINT nIDEvent);
    virtual void OnMouseMove(UINT nFlags, CPoint point);
    virtual void OnLButtonUp(UINT nFlags, CPoint point);
    // The system's close request and the frame's own close: destroys the window.
    virtual void OnClose();
    // After the window is gone: the frame deletes itself once control is
    // back in the event loop, so a handler that destroyed it may still return.
    virtual void PostNcDestroy();
    // A key went down while the window has the keyboard focus (WM_KEYDOWN):
    // nChar is its virtual-key code (VK_*), nRepCnt 1, nFlags KF_REPEAT when
    // the press is the keyboard's auto-repeat of a key held down. Only the
    // keys with a VK_ name in WindowTypes.h arrive.
    virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnAccessiblePress(int index);

    // Sets the items; assistive technology is told they are there, and the
    // first one has the keyboard when the window has.
    void SetAccessibleItems(std::vector<platform::AccessibleItem> items);
    // Moves the keyboard's item; with `announce`, assistive technology is
    // told, so a screen reader reads the item's name.
    void SetAccessibleFocus(int index, bool announce);

    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QImage& SurfacePixels() override { return m_surface; }
    void BeginPaint(CDC* dc) override;
    void EndPaint() override;
    void ShowDrawn(const QRegion& region) override;

    void DrawFrame(QPainter& painter) const;
    bool ClientPoint(const QPointF& widgetPos, CPoint& point) const;

    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    int m_nFrame = 0; // pixels of frame on each side of the client area
    QColor m_clrBackground;
    QImage m_surface;
    QRegion m_rgnInvalid; // client coordinates, waiting for OnPaint
    QRegion m_rgnShown;   // client coordinates, put up by a client device context
    bool m_bErase = false;
    bool m_bCreated = false;
    bool m_bDestroyed = false;
    std::map<UINT, int> m_timers; // nIDEvent -> Qt timer id
    std::vector<platform::AccessibleItem> m_items;
    int m_nItemFocus = 0;
};

// Centres a window rectangle in a work area, then keeps it inside the work
// area, the left and top edges winning when it does not fit.
QRect CenterInWorkArea(const QRect& window, const QRect& workArea);
// Moves a window rectangle the least that puts it inside a work area, the
// left and top edges winning when it does not fit.
QRect KeepInWorkArea(const QRect& window, const QRect& workArea);
