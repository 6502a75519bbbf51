#include "platform/ui/FrameWnd.h"

#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTimerEvent>

#include <algorithm>
#include <deque>

namespace {

struct WindowClass {
    UINT style = 0;
    win::HCURSOR cursor = 0;
    win::HBRUSH background = 0;
    win::HICON icon = nullptr;
};

std::map<std::string, WindowClass>& Classes() {
    static std::map<std::string, WindowClass> classes;
    return classes;
}

bool g_failTimers = false;

// The colours of the era's three-dimensional frame.
const QColor kLight(192, 192, 192);     // 3D light and face
const QColor kHighlight(255, 255, 255); // 3D highlight
const QColor kShadow(128, 128, 128);    // 3D shadow
const QColor kDarkShadow(0, 0, 0);      // 3D dark shadow

QColor SystemColour(win::HBRUSH brush) {
    // Only the window colour is used as a class background; a brush of none
    // leaves the background as it is, shown as the 3D face colour.
    return brush == win::COLOR_WINDOW + 1 ? QColor(255, 255, 255) : kLight;
}

// One ring of a frame: `topLeft` on the top and left edges, `bottomRight` on
// the bottom and right ones, `inset` pixels inside the rectangle.
void Ring(QPainter& p, const QRect& r, int inset, const QColor& topLeft,
          const QColor& bottomRight) {
    const QRect q = r.adjusted(inset, inset, -inset, -inset);
    p.setPen(topLeft);
    p.drawLine(q.left(), q.top(), q.right() - 1, q.top());
    p.drawLine(q.left(), q.top(), q.left(), q.bottom() - 1);
    p.setPen(bottomRight);
    p.drawLine(q.left(), q.bottom(), q.right(), q.bottom());
    p.drawLine(q.right(), q.top(), q.right(), q.bottom());
}

} // namespace

std::string AfxRegisterWndClass(UINT nClassStyle, win::HCURSOR hCursor, win::HBRUSH hbrBackground,
                                win::HICON hIcon) {
    // The name says what the class is, so asking twice gives the same class.
    const std::string name = "Afx:" + std::to_string(nClassStyle) + ":" + std::to_string(hCursor) +
                             ":" + std::to_string(hbrBackground) + ":" +
                             std::to_string(reinterpret_cast<std::uintptr_t>(hIcon));
    Classes()[name] = WindowClass{nClassStyle, hCursor, hbrBackground, hIcon};
    return name;
}

QRect CenterInWorkArea(const QRect& window, const QRect& workArea) {
    const int x = workArea.left() + (workArea.width() - window.width()) / 2;
    const int y = workArea.top() + (workArea.height() - window.height()) / 2;
    return KeepInWorkArea(QRect(x, y, window.width(), window.height()), workArea);
}

QRect KeepInWorkArea(const QRect& window, const QRect& workArea) {
    const int x =
        std::max(std::min(window.left(), workArea.left() + workArea.width() - window.width()),
                 workArea.left());
    const int y =
        std::max(std::min(window.top(), workArea.top() + workArea.height() - window.height()),
                 workArea.top());
    return QRect(x, y, window.width(), window.height());
}

CFrameWnd::CFrameWnd() : QWidget(nullptr) {}

CFrameWnd::~CFrameWnd() {
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
}

void CFrameWnd::SimulateTimerFailure(bool fail) {
    g_failTimers = fail;
}

BOOL CFrameWnd::Create(const std::string& className, const std::string& windowName, DWORD style,
                       const win::RECT& rect, QWidget* parent, const char* /*menuName*/,
                       DWORD exStyle, void* /*context*/) {
    win::CREATESTRUCT cs;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = style;
    cs.dwExStyle = exStyle;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    if (!PreCreateWindow(cs))
        return FALSE;
    const auto found = Classes().find(cs.lpszClass);
    if (found == Classes().end())
        return FALSE;
    const WindowClass& wc = found->second;

    m_dwStyle = cs.style;
    m_dwExStyle = cs.dwExStyle;
    // Without a caption the window manager draws nothing; the frame is ours.
    const bool caption = (cs.style & win::WS_CAPTION) == win::WS_CAPTION;
    m_nFrame = 0;
    if (!caption) {
        if (cs.style & (win::WS_DLGFRAME | win::WS_THICKFRAME))
            m_nFrame += 3;
        else if (cs.style & win::WS_BORDER)
            m_nFrame += 1;
    }
    if (cs.dwExStyle & win::WS_EX_CLIENTEDGE)
        m_nFrame += 2;

    if (parent)
        setParent(parent, Qt::Window);
    setWindowFlags(caption ? Qt::Window : (Qt::Window | Qt::FramelessWindowHint));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    // The keys reach the window, as they reach a window of the era that has
    // no child windows.
    setFocusPolicy(Qt::StrongFocus);
    platform::InstallFrameAccessibility();
    setWindowTitle(QString::fromStdString(cs.lpszName));
    if (wc.icon) {
        setWindowIcon(*wc.icon);
        // The program's icon, on its dialogs and boxes too: the first frame
        // window's class icon, as the task list shows it for the program.
        if (QApplication::windowIcon().isNull())
            QApplication::setWindowIcon(*wc.icon);
    }
    setCursor(wc.cursor == win::IDC_WAIT ? Qt::WaitCursor : Qt::ArrowCursor);
    m_clrBackground = SystemColour(wc.background);
    setFixedSize(std::max(cs.cx, 2 * m_nFrame), std::max(cs.cy, 2 * m_nFrame));
    move(cs.x, cs.y);
    m_surface = QImage(width() - 2 * m_nFrame, height() - 2 * m_nFrame, QImage::Format_RGB32);
    m_surface.fill(m_clrBackground);
    m_rgnInvalid = QRect(0, 0, m_surface.width(), m_surface.height());
    m_bErase = true;
    m_bCreated = true;

    if (OnCreate(&cs) == -1) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(win::CREATESTRUCT& cs) {
    // A frame without a class of its own gets the framework's frame class;
    // on the shells of that day frames also get the sunken client edge.
    if (cs.lpszClass.empty())
        cs.lpszClass = AfxRegisterWndClass(win::CS_VREDRAW | win::CS_HREDRAW, win::IDC_ARROW,
                                           win::COLOR_WINDOW + 1);
    cs.dwExStyle |= win::WS_EX_CLIENTEDGE;
    return TRUE;
}

int CFrameWnd::OnCreate(win::CREATESTRUCT*) {
    return 0;
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC) {
    pDC->Painter().fillRect(QRect(0, 0, m_surface.width(), m_surface.height()), m_clrBackground);
    return TRUE;
}

void CFrameWnd::OnPaint() {
    CPaintDC dc(this);
}

void CFrameWnd::OnTimer(UINT) {}
void CFrameWnd::OnMouseMove(UINT, CPoint) {}
void CFrameWnd::OnLButtonUp(UINT, CPoint) {}
void CFrameWnd::OnKeyDown(UINT, UINT, UINT) {}
void CFrameWnd::OnAccessiblePress(int) {}

void CFrameWnd::SetAccessibleItems(std::vector<platform::AccessibleItem> items) {
    m_items = std::move(items);
    m_nItemFocus = 0;
    platform::AnnounceItemsAdded(this);
    if (hasFocus() && !m_items.empty())
        platform::AnnounceFocusedItem(this, m_nItemFocus);
}

void CFrameWnd::SetAccessibleFocus(int index, bool announce) {
    m_nItemFocus = index;
    if (announce && hasFocus())
        platform::AnnounceFocusedItem(this, index);
}

void CFrameWnd::PressAccessibleItem(int index) {
    if (IsWindowAlive() && index >= 0 && index < static_cast<int>(m_items.size()))
        OnAccessiblePress(index);
}

void CFrameWnd::OnClose() {
    DestroyWindow();
}
void CFrameWnd::PostNcDestroy() {
    deleteLater();
}

void CFrameWnd::CenterWindow() {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    move(CenterInWorkArea(QRect(pos(), size()), s->availableGeometry()).topLeft());
}

BOOL CFrameWnd::ShowWindow(int nCmdShow) {
    const BOOL wasVisible = isVisible();
    if (!IsWindowAlive())
        return wasVisible;
    if (nCmdShow == win::SW_HIDE) {
        hide();
    } else {
        show();
        // Showing a window activates it. Without a window manager nothing
        // else would give it the keyboard, and it would get no keys until
        // clicked.
        raise();
        activateWindow();
    }
    return wasVisible;
}

BOOL CFrameWnd::DestroyWindow() {
    if (!IsWindowAlive())
        return FALSE;
    m_bDestroyed = true;
    for (const auto& [id, qtId] : m_timers)
        killTimer(qtId);
    m_timers.clear();
    hide();
    // The main window's end is the program's end: its message loop stops.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        QCoreApplication::exit(0);
    }
    PostNcDestroy();
    return TRUE;
}

void CFrameWnd::Invalidate(BOOL bErase) {
    if (!IsWindowAlive())
        return;
    m_rgnInvalid = QRect(0, 0, m_surface.width(), m_surface.height());
    m_bErase = m_bErase || bErase;
    update();
}

UINT CFrameWnd::SetTimer(UINT nIDEvent, UINT nElapse) {
    if (!IsWindowAlive() || g_failTimers)
        return 0;
    KillTimer(nIDEvent);
    const int qtId = startTimer(static_cast<int>(std::min<UINT>(nElapse, 0x7FFFFFFF)));
    if (qtId == 0)
        return 0;
    m_timers[nIDEvent] = qtId;
    return nIDEvent == 0 ? 1 : nIDEvent;
}

BOOL CFrameWnd::KillTimer(UINT nIDEvent) {
    const auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end())
        return FALSE;
    killTimer(it->second);
    m_timers.erase(it);
    return TRUE;
}

void CFrameWnd::DrawFrame(QPainter& p) const {
    const QRect r = rect();
    int inset = 0;
    const bool caption = (m_dwStyle & win::WS_CAPTION) == win::WS_CAPTION;
    if (!caption && (m_dwStyle & (win::WS_DLGFRAME | win::WS_THICKFRAME))) {
        // The raised dialog frame: three rings.
        Ring(p, r, 0, kLight, kDarkShadow);
        Ring(p, r, 1, kHighlight, kShadow);
        Ring(p, r, 2, kLight, kLight);
        inset = 3;
    } else if (!caption && (m_dwStyle & win::WS_BORDER)) {
        Ring(p, r, 0, kDarkShadow, kDarkShadow);
        inset = 1;
    }
    if (m_dwExStyle & win::WS_EX_CLIENTEDGE) {
        // The sunken client edge: two rings.
        Ring(p, r, inset, kShadow, kHighlight);
        Ring(p, r, inset + 1, kDarkShadow, kLight);
    }
}

void CFrameWnd::paintEvent(QPaintEvent* event) {
    if (!m_bCreated)
        return;
    const QRect client(0, 0, m_surface.width(), m_surface.height());
    const QRegion asked = event->region().translated(-m_nFrame, -m_nFrame) & client;
    // What the screen asks for and a client device context did not just put
    // there needs a paint, as does whatever was invalidated.
    const QRegion fresh = asked - m_rgnShown;
    m_rgnShown = QRegion();
    if (!m_bDestroyed && (!m_rgnInvalid.isEmpty() || !fresh.isEmpty())) {
        m_rgnInvalid |= fresh;
        OnPaint();
        // A handler that drew nothing still counts as having painted.
        m_rgnInvalid = QRegion();
        m_bErase = false;
    }
    QPainter painter(this);
    DrawFrame(painter);
    painter.drawImage(m_nFrame, m_nFrame, m_surface);
}

void CFrameWnd::BeginPaint(CDC* dc) {
    dc->Painter().setClipRegion(m_rgnInvalid);
    if (m_bErase) {
        m_bErase = false;
        OnEraseBkgnd(dc);
    }
}

void CFrameWnd::EndPaint() {
    m_rgnInvalid = QRegion();
}

void CFrameWnd::ShowDrawn(const QRegion& region) {
    const QRegion client = region & QRect(0, 0, m_surface.width(), m_surface.height());
    if (client.isEmpty() || !isVisible())
        return;
    m_rgnShown |= client;
    repaint(client.translated(m_nFrame, m_nFrame));
}

void CFrameWnd::timerEvent(QTimerEvent* event) {
    for (const auto& [id, qtId] : m_timers)
        if (qtId == event->timerId()) {
            OnTimer(id);
            return;
        }
    QWidget::timerEvent(event);
}

bool CFrameWnd::ClientPoint(const QPointF& widgetPos, CPoint& point) const {
    const QPoint p = widgetPos.toPoint() - QPoint(m_nFrame, m_nFrame);
    point = CPoint{p.x(), p.y()};
    return p.x() >= 0 && p.y() >= 0 && p.x() < m_surface.width() && p.y() < m_surface.height();
}

namespace {
UINT KeyFlags(const QMouseEvent* e) {
    UINT flags = 0;
    if (e->buttons() & Qt::LeftButton)
        flags |= win::MK_LBUTTON;
    if (e->buttons() & Qt::RightButton)
        flags |= win::MK_RBUTTON;
    if (e->buttons() & Qt::MiddleButton)
        flags |= win::MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier)
        flags |= win::MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        flags |= win::MK_CONTROL;
    return flags;
}
} // namespace

void CFrameWnd::mouseMoveEvent(QMouseEvent* event) {
    // Over the frame the mouse is outside the client area: no client message.
    CPoint point;
    if (IsWindowAlive() && ClientPoint(event->position(), point))
        OnMouseMove(KeyFlags(event), point);
}

void CFrameWnd::mouseReleaseEvent(QMouseEvent* event) {
    // A release away from the client area belongs to whatever is under the
    // mouse there, not to this window.
    CPoint point;
    if (event->button() == Qt::LeftButton && IsWindowAlive() &&
        ClientPoint(event->position(), point))
        OnLButtonUp(KeyFlags(event), point);
}

namespace {
UINT VirtualKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return win::VK_RETURN;
    case Qt::Key_Escape:
        return win::VK_ESCAPE;
    case Qt::Key_Space:
        return win::VK_SPACE;
    case Qt::Key_End:
        return win::VK_END;
    case Qt::Key_Home:
        return win::VK_HOME;
    case Qt::Key_Left:
        return win::VK_LEFT;
    case Qt::Key_Up:
        return win::VK_UP;
    case Qt::Key_Right:
        return win::VK_RIGHT;
    case Qt::Key_Down:
        return win::VK_DOWN;
    default:
        return 0;
    }
}
} // namespace

void CFrameWnd::keyPressEvent(QKeyEvent* event) {
    const UINT vk = VirtualKey(event->key());
    // Keys held with Ctrl or Alt are the system's, not the window's.
    if (!vk || !IsWindowAlive() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QWidget::keyPressEvent(event);
        return;
    }
    OnKeyDown(vk, 1, event->isAutoRepeat() ? UINT{win::KF_REPEAT} : UINT{0});
}

void CFrameWnd::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // A screen reader names the item the keys act on as the window gets
    // them. Qt tells assistive technology that the window itself has the
    // focus only once this handler has returned, and the last focus event is
    // the one a screen reader keeps: the item is named after Qt's event.
    if (m_items.empty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus() && !m_items.empty())
                platform::AnnounceFocusedItem(this, m_nItemFocus);
        },
        Qt::QueuedConnection);
}

void CFrameWnd::closeEvent(QCloseEvent* event) {
    // The system's close request goes through OnClose, which decides.
    event->ignore();
    if (IsWindowAlive())
        OnClose();
}
