#include "platform/ui/FolderWindow.h"

#include "platform/files/WindowsPath.h"

#include <QDesktopServices>
#include <QFileSystemModel>
#include <QListView>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

namespace platform {

namespace {

QString HostString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

FolderWindow* FolderWindow::Open(const std::filesystem::path& hostFolder,
                                 const std::filesystem::path& driveRoot) {
    auto* window = new FolderWindow(driveRoot);
    if (!window->ShowFolder(hostFolder)) {
        delete window;
        return nullptr;
    }
    window->resize(560, 380);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

FolderWindow::FolderWindow(const std::filesystem::path& driveRoot)
    : QWidget(nullptr, Qt::Window), m_driveRoot(driveRoot), m_model(new QFileSystemModel(this)),
      m_view(new QListView(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    m_model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    m_model->setReadOnly(true);
    m_view->setModel(m_model);
    m_view->setViewMode(QListView::ListMode);
    m_view->setFlow(QListView::TopToBottom);
    m_view->setWrapping(true);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setUniformItemSizes(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &QListView::activated, this, &FolderWindow::OpenEntry);
    // A shortcut, since the list would take Backspace as a search key.
    auto* up = new QShortcut(QKeySequence(Qt::Key_Backspace), this);
    connect(up, &QShortcut::activated, this, &FolderWindow::GoUp);
}

bool FolderWindow::ShowFolder(const std::filesystem::path& hostFolder) {
    // Only folders that stand for a Windows path are shown, so the title
    // always names the folder as the program does.
    const std::optional<std::string> windows = ToWindowsPath(hostFolder);
    std::error_code error;
    if (!windows || !std::filesystem::is_directory(hostFolder, error))
        return false;
    m_folder = hostFolder;
    setWindowTitle(QString::fromStdString(*windows));
    m_view->setRootIndex(m_model->setRootPath(HostString(hostFolder)));
    return true;
}

void FolderWindow::OpenEntry(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const QString path = m_model->filePath(index);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    // A folder the desktop cannot show is shown here; a file it cannot
    // open stays as it is, and nothing is reported.
    if (m_model->isDir(index))
        ShowFolder(std::filesystem::path(path.toStdString()));
}

void FolderWindow::GoUp() {
    std::error_code error;
    if (std::filesystem::equivalent(m_folder, m_driveRoot, error))
        return;
    ShowFolder(m_folder.parent_path());
}

} // namespace platform
