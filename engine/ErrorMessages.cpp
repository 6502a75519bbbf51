/*
 * Turns failures into message boxes: one shows the thread's last error, the other asks the lock
 * why it was refused and picks a fixed busy text or one naming the lock file.
 */
#include "engine/ErrorMessages.h"

#include "engine/InstallationLock.h"
#include "platform/base/LastError.h"
#include "platform/files/WindowsPath.h"
#include "platform/ui/MessageBox.h"

void ShowLastError(QWidget* owner) {
    win::MessageBox(owner, win::MessageText(win::GetLastError()), "Error",
                    win::MB_OK | win::MB_ICONINFORMATION);
}

void ShowLockRefusal(QWidget* owner, const InstallationLock& lock) {
    if (lock.HeldElsewhere()) {
        win::MessageBox(owner, kInstallationBusy, "Error", win::MB_OK | win::MB_ICONERROR);
        return;
    }
    const auto location = InstallationLock::Location();
    // The lock reports an errno value, so it is translated to a Windows error code before its text
    // is looked up.
    const std::string reason = win::MessageText(win::ErrorFromErrno(lock.Error()));
    win::MessageBox(
        owner,
        "Velmora Install cannot take its installation lock, so it changes nothing:\n\n" +
            platform::ToWindowsPath(location).value_or(location.string()) + "\n\n" + reason,
        "Error", win::MB_OK | win::MB_ICONERROR);
}
