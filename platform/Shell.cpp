/*
 * Opens a folder in the desktop's file viewer and supplies the fixed path of the programs folder.
 */
#include "platform/Shell.h"

#include "platform/LastError.h"
#include "platform/MachineDirectory.h"
#include "platform/WindowsPath.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace win {

BOOL OpenFolderView(std::string_view folder) {
    auto resolved = platform::ResolvePath(folder);
    if (!resolved)
        return FALSE;
    // The desktop is given the resolved host path, not the path the caller passed.
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(resolved->host.string()));
    if (!QDesktopServices::openUrl(url))
        return Fail(ERROR_FILE_NOT_FOUND);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

std::string GetProgramsFolderPath() {
    platform::MachineDirectory();
    return "C:\\Windows\\Start Menu\\Programs";
}

} // namespace win
