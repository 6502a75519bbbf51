#pragma once

class QWidget;

namespace platform {

// Keeps a window that belongs to another (a dialog or a box over the main
// window) out of the task bar and the pager, as the system shows only
// windows without an owner there: the program has one entry, not one per
// box. Call it before the window is first shown; it does nothing where the
// desktop has no such hint (any platform but X11).
void KeepOffTaskBar(QWidget* window);

} // namespace platform
