#pragma once

class InstallationLock;
class QWidget;

// The error boxes of the engine's work, kept apart from the work itself so
// that the copy, the record and the lock show no window.

// Shows the system's text for the thread's last error: caption "Error", the
// information icon, OK only.
void ShowLastError(QWidget* owner = nullptr);

// Tells the user why a lock that is not held could not be taken: another
// program holds it, or the lock file cannot be made or locked (then the
// file and the system's reason are named).
void ShowLockRefusal(QWidget* owner, const InstallationLock& lock);
