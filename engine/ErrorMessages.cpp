#include "engine/ErrorMessages.h"

#include "engine/InstallationLock.h"
#include "platform/base/LastError.h"
#include "platform/files/WindowsPath.h"
#include "platform/ui/MessageBox.h"

void ShowLastError(QWidget* owner) {
    // The message table ends each text with a line break; the box shows the
    // sentence alone.
    std::string text = win::FormatMessage(win::GetLastError());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    win::MessageBox(owner, text, "Error", win::MB_OK | win::MB_ICONINFORMATION);
}

void ShowLockRefusal(QWidget* owner, const InstallationLock& lock) {
    if (lock.HeldElsewhere()) {
        win::MessageBox(owner, kInstallationBusy, "Error", win::MB_OK | win::MB_ICONERROR);
        return;
    }
    const auto location = InstallationLock::Location();
    std::string reason = win::FormatMessage(win::ErrorFromErrno(lock.Error()));
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    win::MessageBox(
        owner,
        "Velmora Install cannot take its installation lock, so it changes nothing:\n\n" +
            platform::ToWindowsPath(location).value_or(location.string()) + "\n\n" + reason,
        "Error", win::MB_OK | win::MB_ICONERROR);
}
