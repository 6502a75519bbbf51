#include "platform/ui/WindowPlacement.h"

#include "platform/ui/FrameWnd.h"
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace platform {

void CentreOverOwner(QWidget* window, QWidget* owner) {
    const QWidget* over = owner ? owner->window() : nullptr;
    if (over && !over->isVisible())
        over = nullptr;
    QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect work = screen->availableGeometry();
    // The frame the window will get: as wide as those of the windows on
    // show that have one, none when no window manager draws frames.
    QSize frame(0, 0);
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible())
            frame = frame.expandedTo(w->frameGeometry().size() - w->size());
    QRect place(QPoint(0, 0), window->size() + frame);
    place.moveCenter((over ? over->frameGeometry() : work).center());
    // move() sets the window's own position, a flag that keeps Qt from
    // placing it again when it shows.
    window->move(KeepInWorkArea(place, work).topLeft());
}

} // namespace platform

namespace platform {

QWidget* OwnerWindow(QWidget* owner) {
    if (owner)
        return owner->window();
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QWidget* main = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr;
    return main && main->isVisible() ? main : nullptr;
}

void KeepWithOwner(QWidget* window, QWidget* owner) {
    QWidget* over = OwnerWindow(owner);
    if (!over || over == window || window->parentWidget())
        return;
    window->winId();
    over->winId();
    if (window->windowHandle() && over->windowHandle())
        window->windowHandle()->setTransientParent(over->windowHandle());
}

} // namespace platform
