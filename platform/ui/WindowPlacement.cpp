#include "platform/ui/WindowPlacement.h"

#include "platform/ui/FrameWnd.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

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
