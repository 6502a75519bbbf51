#pragma once

class QWidget;

namespace platform {

// Places a window that is not shown yet centred over its owner's window,
// inside the work area of the owner's screen, as the era's dialogs open
// (centred in the work area without an owner). Qt would place it itself,
// but without a window manager it guesses a frame and opens the window 40
// pixels too high and 10 too far left.
void CentreOverOwner(QWidget* window, QWidget* owner);

// The window that a window opened over `owner` belongs with: `owner`'s own
// window, else the innermost modal window, the active window or the
// program's main window while it shows; null when there is none.
QWidget* OwnerWindow(QWidget* owner);

// Tells the window manager that a window without a parent belongs with
// OwnerWindow(owner) (a transient of it), so that it is kept above it and
// the program has one entry in the task bar, not one per box.
void KeepWithOwner(QWidget* window, QWidget* owner);

} // namespace platform
