#include "app/CMainFrame.h"

#include "app/InstallCommand.h"
#include "directx/DirectXCommands.h"
#include "image/COstrelDib.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"
#include "platform/ui/WaitCursor.h"
#include "uninstall/UninstallCommand.h"

#include <algorithm>

int CMainFrame::s_nPaintCount = 0;

namespace {

constexpr UINT kSplashTimer = 1;
constexpr UINT kSplashMilliseconds = 2000;
// The button column's top-left corner: the top-left of the Install button.
constexpr int kColumnX = 426;
constexpr int kColumnY = 18;
constexpr int kColumnHeight = 148;

// Draws a picture with its top-left corner at (x, y). On a palette display
// Draw shows the picture in its own palette's colours, so selecting and
// realising the palette is part of drawing. A picture not loaded draws
// nothing.
void DrawPicture(CDC& dc, COstrelImageBmp& image, int x, int y) {
    COstrelDib* dib = image.GetDib(0);
    if (!dib || !dib->m_hBitmap)
        return;
    dib->Draw(dc.GetSafeHdc(), x, y);
    dc.MarkDrawn(QRect(x, y, dib->m_hBitmap->Width(), dib->m_hBitmap->Rows()));
}

} // namespace

CMainFrame::CMainFrame()
    : m_rcInstall{426, 18, 608, 45}, m_rcUninstall{426, 46, 608, 70}, m_rcRunDemos{426, 71, 608,
                                                                                   94},
      m_rcExploreCD{426, 95, 608, 119}, m_rcInstallDX{426, 120, 608, 144}, m_rcExit{426, 145, 608,
                                                                                    168} {}

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(win::CREATESTRUCT& cs) {
    const BOOL result = CFrameWnd::PreCreateWindow(cs);
    // No caption, menu or sizing border: the 3-pixel dialog frame and the
    // 2-pixel client edge leave the 630 x 470 client area the pictures fill.
    cs.style = win::WS_POPUP | win::WS_DLGFRAME;
    return result;
}

int CMainFrame::OnCreate(win::CREATESTRUCT* cs) {
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    return m_imgSplash.LoadFromResource("DIB_SPLASH256") ? 0 : -1;
}

BOOL CMainFrame::OnEraseBkgnd(CDC*) {
    // Every paint covers the whole client area with a picture.
    return FALSE;
}

const win::RECT& CMainFrame::ButtonRect(int index) const {
    const win::RECT* rects[kButtons] = {&m_rcInstall,   &m_rcUninstall, &m_rcRunDemos,
                                        &m_rcExploreCD, &m_rcInstallDX, &m_rcExit};
    return *rects[index];
}

COstrelImageBmp& CMainFrame::HoverPicture(int index) {
    COstrelImageBmp* images[kButtons] = {&m_imgInstall,   &m_imgUninstall, &m_imgRunDemos,
                                         &m_imgExploreCD, &m_imgInstallDX, &m_imgExit};
    return *images[index];
}

void CMainFrame::OnPaint() {
    CPaintDC dc(this);
    if (s_nPaintCount == 0) {
        DrawPicture(dc, m_imgSplash, 0, 0);
        m_bSplashTimer = SetTimer(kSplashTimer, kSplashMilliseconds) != 0;
        if (!m_bSplashTimer)
            Invalidate(TRUE);
    } else if (!m_bLoaded) {
        // Covered and uncovered, or repainted because the timer could not be
        // made: the menu pictures are not there yet, so the splash stays.
        DrawPicture(dc, m_imgSplash, 0, 0);
        if (!m_bSplashTimer && !m_bLoadStarted)
            m_bSplashTimer = SetTimer(kSplashTimer, kSplashMilliseconds) != 0;
    } else {
        DrawPicture(dc, m_bBusy ? m_imgMainDark : m_imgMain, 0, 0);
        // The column's palette has the main picture's colours.
        if (!m_bBusy) {
            DrawPicture(dc, HoverPicture(m_nHover), kColumnX, kColumnY);
            DrawFocusCue(dc);
        }
    }
    ++s_nPaintCount;
}

void CMainFrame::OnTimer(UINT) {
    KillTimer(kSplashTimer);
    m_bSplashTimer = false;
    // The pictures load once: a paint while the failure box is up must not
    // start the timer, and with it a second load and a second box, again.
    m_bLoadStarted = true;
    BeginWaitCursor();
    struct Load {
        COstrelImageBmp& image;
        const char* name;
    };
    const Load loads[] = {
        {m_imgMain, "DIB_MAIN256"},           {m_imgMainDark, "DIB_MAINDARK256"},
        {m_imgInstall, "DIB_INSTALL256"},     {m_imgUninstall, "DIB_UNINSTALL256"},
        {m_imgRunDemos, "DIB_RUNDEMOS256"},   {m_imgExploreCD, "DIB_EXPLORECD256"},
        {m_imgInstallDX, "DIB_INSTALLDX256"}, {m_imgExit, "DIB_EXIT256"},
    };
    for (const Load& load : loads) {
        if (!load.image.LoadFromResource(load.name)) {
            win::MessageBox(this, "Failed to load image!\nShutting down.", "Error",
                            win::MB_ICONERROR);
            CFrameWnd::OnClose();
            EndWaitCursor();
            return;
        }
    }
    m_bLoaded = TRUE;
    // The commands by the names their pictures show, for screen readers;
    // only now, since nothing works before the menu shows.
    const char* const names[kButtons] = {"Install",    "Uninstall",       "Run Demos",
                                         "Explore CD", "Install DirectX", "Exit"};
    std::vector<platform::AccessibleItem> items;
    for (int i = 0; i < kButtons; ++i)
        items.push_back({names[i], ButtonRect(i)});
    SetAccessibleItems(std::move(items));
    Invalidate(TRUE);
    EndWaitCursor();
}

void CMainFrame::OnMouseMove(UINT, CPoint point) {
    if (!m_bLoaded || m_bBusy)
        return;
    for (int i = 0; i < kButtons; ++i) {
        if (win::PtInRect(ButtonRect(i), point) && i != m_nHover) {
            // Only the column changes, drawn at once over what is there.
            m_nHover = i;
            m_bKeyboardCues = false;
            SetAccessibleFocus(i, false);
            CClientDC dc(this);
            DrawPicture(dc, HoverPicture(i), kColumnX, kColumnY);
            return;
        }
    }
}

void CMainFrame::OnLButtonUp(UINT, CPoint point) {
    if (!m_bLoaded)
        return;
    for (int i = 0; i < kButtons; ++i) {
        if (win::PtInRect(ButtonRect(i), point)) {
            RunButton(i);
            return;
        }
    }
}

void CMainFrame::RunButton(int index) {
    using Command = void (CMainFrame::*)();
    struct Button {
        Command command;
        bool busy;
    };
    static constexpr Button buttons[kButtons] = {
        {&CMainFrame::OnInstall, true},        {&CMainFrame::OnUninstall, false},
        {&CMainFrame::OnRunDemos, true},       {&CMainFrame::OnExploreCD, false},
        {&CMainFrame::OnInstallDirectX, true}, {nullptr, false},
    };
    const Button& button = buttons[index];
    if (!button.command) {
        // Exit: the window goes and the program ends with it.
        CFrameWnd::OnClose();
        return;
    }
    if (!button.busy) {
        (this->*button.command)();
        return;
    }
    // The dark picture shows as soon as the command's first modal window
    // lets a paint through; the highlight returns afterwards.
    m_bBusy = TRUE;
    Invalidate(TRUE);
    (this->*button.command)();
    m_bBusy = FALSE;
    Invalidate(TRUE);
}

void CMainFrame::OnKeyDown(UINT nChar, UINT, UINT nFlags) {
    // As for the mouse: nothing before the menu shows, and no highlight
    // while a command runs.
    if (!m_bLoaded)
        return;
    switch (nChar) {
    case win::VK_UP:
    case win::VK_LEFT:
        HighlightByKey((m_nHover + kButtons - 1) % kButtons);
        return;
    case win::VK_DOWN:
    case win::VK_RIGHT:
        HighlightByKey((m_nHover + 1) % kButtons);
        return;
    case win::VK_HOME:
        HighlightByKey(0);
        return;
    case win::VK_END:
        HighlightByKey(kButtons - 1);
        return;
    case win::VK_RETURN:
    case win::VK_SPACE:
        // One press, one command: a key held down repeats, and the Return
        // that closed a box over the menu would run the command again.
        if (!m_bBusy && !(nFlags & win::KF_REPEAT))
            RunButton(m_nHover);
        return;
    default:
        return;
    }
}

void CMainFrame::OnAccessiblePress(int index) {
    if (m_bLoaded && !m_bBusy)
        RunButton(index);
}

void CMainFrame::HighlightByKey(int index) {
    if (m_bBusy)
        return;
    m_nHover = index;
    m_bKeyboardCues = true;
    CClientDC dc(this);
    DrawPicture(dc, HoverPicture(index), kColumnX, kColumnY);
    DrawFocusCue(dc);
    SetAccessibleFocus(index, true);
}

void CMainFrame::DrawFocusCue(CDC& dc) {
    if (!m_bKeyboardCues)
        return;
    // Inside the column, whose next drawing takes it away again: Exit's hot
    // rectangle reaches two rows below the picture.
    win::RECT rc = ButtonRect(m_nHover);
    rc.bottom = std::min(rc.bottom, kColumnY + kColumnHeight);
    dc.DrawFocusRect(rc);
}

void CMainFrame::OnExploreCD() {
    // A folder view on the current directory; a failure is not reported.
    win::OpenFolderView(".\\", this);
}

// The commands of the buttons; the click dispatcher marks the window busy
// around those that need it.
void CMainFrame::OnInstall() {
    RunInstallCommand(this);
}

void CMainFrame::OnUninstall() {
    OnUninstallCommand(this);
}

void CMainFrame::OnRunDemos() {
    RunDemos(this);
}

void CMainFrame::OnInstallDirectX() {
    InstallDirectX(this);
}
