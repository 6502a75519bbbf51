/*
 * Shows one error box, its text chosen by the read's result: an unreadable settings file has its
 * own, any other result "No installation detected!".
 */
#include "uninstall/NoInstallation.h"

#include "platform/registry/Registry.h"
#include "platform/ui/MessageBox.h"

void ShowNoInstallation(QWidget* owner, DWORD readResult) {
    win::MessageBox(owner,
                    platform::IsHiveUnreadable(static_cast<long>(readResult))
                        ? platform::HiveUnreadableText()
                        : "No installation detected!",
                    "Error", win::MB_OK | win::MB_ICONERROR);
}
