#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class QDialog;

namespace platform {

// A modal loop that is running: its window and the event loop level its
// loop runs at.
struct RunningModalLoop {
    QPointer<QWidget> window;
    int loopLevel = 0;
};

// Runs the dialog's modal loop (QDialog::exec) and keeps it in the list of
// running loops until exec has returned. Every modal window of the program
// runs through here, so that code which acts on windows from a timer (a
// test's driver) can tell a window that has merely been hidden from one
// whose loop has ended and whose caller has moved on.
int RunModalLoop(QDialog& dialog);

// The running modal loops, outermost first.
const std::vector<RunningModalLoop>& RunningModalLoops();

// The window of the innermost running modal loop, when the caller runs
// directly in that loop and the window shows; otherwise null. A window
// whose loop is ending (hidden, exec not yet returned) or a window seen from
// an inner loop or from a caller that has not yet returned is not offered.
QWidget* InnermostModalWindow();

} // namespace platform
