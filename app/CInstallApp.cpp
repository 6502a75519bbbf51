#include "app/CInstallApp.h"

#include "app/CMainFrame.h"

#include <new>

namespace {
constexpr UINT kIconId = 128;
}

CInstallApp::CInstallApp() : CWinApp("Velmora Install") {}

BOOL CInstallApp::InitInstance() {
    SetRegistryKey("Drevik");

    auto* frame = new (std::nothrow) CMainFrame;
    if (!frame)
        return FALSE;
    const std::string windowClass =
        AfxRegisterWndClass(win::CS_HREDRAW | win::CS_VREDRAW, LoadStandardCursor(win::IDC_ARROW),
                            win::COLOR_WINDOW + 1, LoadIcon(kIconId));
    // The frame replaces the requested style and loads its splash picture
    // while it is created; when either fails the window is gone (it deletes
    // itself) and the program ends without showing anything.
    if (!frame->Create(windowClass, "Velmora Install", win::WS_BORDER, win::RECT{0, 0, 640, 480},
                       nullptr, nullptr, 0, nullptr))
        return FALSE;

    m_pMainWnd = frame;
    frame->CenterWindow();
    frame->ShowWindow(win::SW_SHOW);
    return TRUE;
}
