/*
 * Starts and runs the program around one CWinApp, and gives it profile settings and icons. The
 * application object must exist before AfxWinMain, which finds it through the global its
 * constructor sets, then calls InitInstance and Run. Profile calls walk the registry from the
 * current user's key down to the section and work only after SetRegistryKey has given a name.
 * Icons are decoded on first request and kept in a cache for later ones.
 */
#include "platform/ui/WinApp.h"

#include "platform/ui/DialogControls.h"

#include "platform/base/LastError.h"
#include "platform/formats/Resources.h"
#include "platform/registry/Registry.h"
#include "platform/ui/IconImages.h"

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include <map>
#include <memory>

namespace {
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp() {
    return g_app;
}

CWinApp::CWinApp(std::string_view appName) : m_strAppName(appName), m_strProfileName(appName) {
    g_app = this;
}

CWinApp::~CWinApp() {
    // A later object may have taken the global over; destroying an older one must not clear it.
    if (g_app == this)
        g_app = nullptr;
}

void CWinApp::SetRegistryKey(std::string_view key) {
    m_strRegistryKey = key;
    m_strProfileName = m_strAppName;
}

namespace {

// Software\<company>\<application>\<section>, each created when missing.
win::LONG OpenSectionKey(const std::string& company, const std::string& app,
                         std::string_view section, win::HKEY& result) {
    win::HKEY key = win::HKEY_CURRENT_USER;
    std::string_view parts[] = {"Software", company, app, section};
    for (std::string_view part : parts) {
        win::HKEY next;
        // Stops at the first failure and leaves `result` unset, so callers use the key only on
        // success. Keys created before that remain.
        if (const win::LONG error = win::RegCreateKey(key, part, next))
            return error;
        key = next;
    }
    result = key;
    return win::ERROR_SUCCESS;
}

} // namespace

std::string CWinApp::GetProfileString(std::string_view section, std::string_view entry,
                                      std::string_view defaultValue) {
    win::HKEY key;
    std::string value;
    // Stays in place when no registry key was set, so the read looks like a missing value and
    // gives the default. The matching write reports an invalid parameter instead.
    win::LONG error = win::ERROR_FILE_NOT_FOUND;
    if (!m_strRegistryKey.empty())
        error = OpenSectionKey(m_strRegistryKey, m_strProfileName, section, key);
    if (error == win::ERROR_SUCCESS)
        error = win::RegQueryString(key, entry, value);
    win::SetLastError(static_cast<DWORD>(error));
    if (error != win::ERROR_SUCCESS)
        return std::string(defaultValue);
    return value;
}

BOOL CWinApp::WriteProfileString(std::string_view section, std::string_view entry,
                                 std::string_view value) {
    win::HKEY key;
    win::LONG error = win::ERROR_INVALID_PARAMETER;
    if (!m_strRegistryKey.empty())
        error = OpenSectionKey(m_strRegistryKey, m_strProfileName, section, key);
    if (error == win::ERROR_SUCCESS)
        error = win::RegSetString(key, entry, value);
    win::SetLastError(static_cast<DWORD>(error));
    return error == win::ERROR_SUCCESS;
}

int CWinApp::Run() {
    // An InitInstance that succeeds without setting a main window ends the program here with code
    // 0.
    if (!m_pMainWnd)
        return 0;
    // The loop ends when the main window is destroyed, not when the last
    // window (a message box, say) closes.
    QApplication::setQuitOnLastWindowClosed(false);
    const int code = QApplication::exec();
    // Let a destroyed main window delete itself before the program ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return code;
}

win::HICON CWinApp::LoadIcon(UINT id) const {
    // Icons are shared and live as long as the process, as the system's do.
    static std::map<UINT, std::unique_ptr<QIcon>> icons;
    if (auto it = icons.find(id); it != icons.end())
        return it->second.get();
    // Failures are not cached, so a missing or unreadable icon is looked up again on each call.
    const auto bytes = platform::FindResource("ICON", platform::ResourceName::FromId(id));
    if (!bytes)
        return nullptr;
    auto icon = std::make_unique<QIcon>();
    // Qt's own reader below is tried only when this one returns no result; an empty list of images
    // gives null without a second try.
    if (const auto images = platform::ReadIconImages(*bytes)) {
        for (const QImage& image : *images)
            icon->addPixmap(QPixmap::fromImage(image));
        if (icon->isNull())
            return nullptr;
        return icons.emplace(id, std::move(icon)).first->second.get();
    }
    // Wraps the bytes without copying them, so `bytes` must outlive the reader.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes->data()),
                                              static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    for (QImage image = reader.read(); !image.isNull(); image = reader.read()) {
        icon->addPixmap(QPixmap::fromImage(image));
        if (!reader.jumpToNextImage())
            break;
    }
    if (icon->isNull())
        return nullptr;
    return icons.emplace(id, std::move(icon)).first->second.get();
}

int AfxWinMain(int argc, char** argv) {
    // Made first, since the look, InitInstance and the message loop all need a live QApplication.
    QApplication qapp(argc, argv);
    // Every dialog and message box of the program has the look of its era.
    platform::UseClassicLook();
    CWinApp* app = AfxGetApp();
    if (!app || !app->InitInstance())
        return 1;
    return app->Run();
}
