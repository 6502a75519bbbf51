#pragma once

#include "image/COstrelImageBmp.h"
#include "platform/ui/FrameWnd.h"

// The program's only window: 640 x 480 without a caption, its whole client
// area a picture. It shows the splash first; two seconds after its first
// paint it loads the menu pictures behind the splash and shows the main
// picture with a column of six buttons, the one under the mouse lit. A click
// runs the button's command; while Install, Run Demos or Install DirectX
// runs, the window shows the darkened main picture without a highlight. The
// keys do what the mouse does, and assistive technology finds the six
// commands as buttons with their names.
class CMainFrame : public CFrameWnd {
public:
    CMainFrame();
    ~CMainFrame() override;

    // Paint messages the main window has handled in this process.
    static int s_nPaintCount;

protected:
    BOOL PreCreateWindow(win::CREATESTRUCT& cs) override;
    int OnCreate(win::CREATESTRUCT* cs) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    void OnTimer(UINT nIDEvent) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    // The keyboard's way through the menu: the arrow keys (and Home and End)
    // move the highlight, Return or Space runs the lit command.
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnAccessiblePress(int index) override;

    // The buttons' commands, run only by a click.
    virtual void OnInstall();
    virtual void OnUninstall();
    virtual void OnRunDemos();
    virtual void OnExploreCD();
    virtual void OnInstallDirectX();

    BOOL m_bLoaded = FALSE;
    BOOL m_bBusy = FALSE;
    COstrelImageBmp m_imgSplash;
    COstrelImageBmp m_imgMain;
    COstrelImageBmp m_imgMainDark;
    COstrelImageBmp m_imgInstall;
    COstrelImageBmp m_imgUninstall;
    COstrelImageBmp m_imgRunDemos;
    COstrelImageBmp m_imgExploreCD;
    COstrelImageBmp m_imgInstallDX;
    COstrelImageBmp m_imgExit;
    int m_nHover = 0;
    win::RECT m_rcInstall;
    win::RECT m_rcUninstall;
    win::RECT m_rcRunDemos;
    win::RECT m_rcExploreCD;
    win::RECT m_rcInstallDX;
    win::RECT m_rcExit;

private:
    static constexpr int kButtons = 6;
    const win::RECT& ButtonRect(int index) const;
    COstrelImageBmp& HoverPicture(int index);
    void RunButton(int index);
    // Lights button `index` from the keyboard: the column with that button
    // lit and the focus rectangle round it, drawn at once.
    void HighlightByKey(int index);
    void DrawFocusCue(CDC& dc);

    // Whether the splash's timer is running; a paint before the menu is
    // loaded starts it again when it could not be made the first time.
    bool m_bSplashTimer = false;
    // Set once the timer has begun loading the menu pictures.
    bool m_bLoadStarted = false;
    // The keyboard moved the highlight last: the lit button shows the focus
    // rectangle, until the mouse moves the highlight again.
    bool m_bKeyboardCues = false;
};
