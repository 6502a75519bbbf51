#pragma once

class QWidget;

namespace platform {

// Places a window that is not shown yet centred over its owner's window,
// inside the work area of the owner's screen, as the era's dialogs open
// (centred in the work area without an owner). Qt would place it itself,
// but without a window manager it guesses a frame and opens the window 40
// pixels too high and 10 too far left.
void CentreOverOwner(QWidget* window, QWidget* owner);

} // namespace platform
