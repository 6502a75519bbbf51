#include "platform/ui/FolderWindow.h"

#include "platform/files/WindowsPath.h"
#include "platform/ui/FolderModel.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"
#include "platform/ui/WinApp.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

namespace {

// How far a window opened over an earlier one is moved down and right: about
// a title bar, so the earlier window's title stays readable.
constexpr int kStep = 24;

QRect WorkAreaOf(const QWidget* widget) {
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// How many views have been opened, for the order in which they were.
int g_viewsOpened = 0;

// Assistive technology takes a plain widget for a panel; the view is a window.
QAccessibleInterface* FolderWindowAccessible(const QString&, QObject* object) {
    if (auto* window = qobject_cast<FolderWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

} // namespace

FolderWindow* FolderWindow::Open(const std::filesystem::path& hostFolder,
                                 const std::filesystem::path& driveRoot, QWidget* owner) {
    auto* window = new FolderWindow(driveRoot);
    if (!window->ShowFolder(hostFolder)) {
        delete window;
        return nullptr;
    }
    if (!owner && AfxGetApp())
        owner = AfxGetApp()->m_pMainWnd;
    if (!owner)
        owner = QApplication::activeWindow();
    if (owner && !owner->window()->windowIcon().isNull())
        window->setWindowIcon(owner->window()->windowIcon());
    window->m_owner = owner ? owner->window() : nullptr;
    window->resize(window->FittingSize());
    window->PlaceOver(owner);
    window->show();
    window->raise();
    window->activateWindow();
    window->m_view->setFocus();
    return window;
}

FolderWindow::FolderWindow(const std::filesystem::path& driveRoot)
    : QWidget(nullptr, Qt::Window), m_driveRoot(driveRoot), m_model(new FolderModel(this)),
      m_view(new QTreeView(this)), m_opened(++g_viewsOpened) {
    static const bool accessible = (QAccessible::installFactory(FolderWindowAccessible), true);
    (void)accessible;
    setAttribute(Qt::WA_DeleteOnClose);
    m_view->setModel(m_model);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->header()->setStretchLastSection(false);
    // Every row counts when a column is sized, not only those in view.
    m_view->header()->setResizeContentsPrecision(-1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &QTreeView::activated, this, &FolderWindow::OpenEntry);
    // Shortcuts, since the view would take Backspace as a search key.
    auto* up = new QShortcut(QKeySequence(Qt::Key_Backspace), this);
    connect(up, &QShortcut::activated, this, &FolderWindow::GoUp);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
}

bool FolderWindow::ShowFolder(const std::filesystem::path& hostFolder, const QString& current) {
    // Only folders that stand for a Windows path are shown, so the title
    // always names the folder as the program does.
    const std::optional<std::string> windows = ToWindowsPath(hostFolder);
    std::error_code error;
    if (!windows || !std::filesystem::is_directory(hostFolder, error) || !m_model->Load(hostFolder))
        return false;
    m_folder = hostFolder;
    setWindowTitle(QString::fromStdString(*windows));
    m_view->setAccessibleName("Contents of " + QString::fromStdString(*windows));
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_view->resizeColumnToContents(column);
    const int row = std::max(current.isEmpty() ? 0 : m_model->RowOf(current), 0);
    if (m_model->rowCount() > 0) {
        const QModelIndex index = m_model->index(row, FolderModel::Name);
        m_view->setCurrentIndex(index);
        m_view->scrollTo(index);
    }
    return true;
}

QSize FolderWindow::FittingSize() const {
    int width = 2 * m_view->frameWidth() + m_view->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < m_model->columnCount(); ++column)
        width += m_view->columnWidth(column);
    const QRect work = WorkAreaOf(this);
    return QSize(std::clamp(width, 400, std::max(400, work.width() * 9 / 10)),
                 std::min(380, work.height() * 9 / 10));
}

void FolderWindow::PlaceOver(QWidget* owner) {
    const QRect work = WorkAreaOf(owner);
    const QRect over =
        owner && owner->window()->isVisible() ? owner->window()->frameGeometry() : work;
    QRect place(QPoint(0, 0), size());
    place.moveCenter(over.center());
    place = KeepInWorkArea(place, work);
    // Stepped down from the views already there, so none hides another.
    const QRect start = place;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (int steps = 1; steps < 64; ++steps) {
        const bool taken = std::any_of(windows.cbegin(), windows.cend(), [&](const QWidget* w) {
            return w != this && qobject_cast<const FolderWindow*>(w) && w->isVisible() &&
                   w->pos() == place.topLeft();
        });
        if (!taken)
            break;
        place = KeepInWorkArea(start.translated(steps * kStep, steps * kStep), work);
    }
    move(place.topLeft());
}

void FolderWindow::OpenEntry(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const int row = index.row();
    const std::filesystem::path path = m_model->PathAt(row);
    const bool folder = m_model->IsFolderAt(row);
    // A folder the desktop cannot show is shown here; a file it cannot
    // open is named in a box.
    OpenOnDesktop(path, this, [this, path, folder] {
        if (folder) {
            ShowFolder(path);
            return;
        }
        const std::string name = ToWindowsPath(path).value_or(path.string());
        win::MessageBox(this,
                        "There is no program on this computer that opens this file:\n\n" + name,
                        "Error", win::MB_OK | win::MB_ICONERROR);
    });
}

void FolderWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!event->isAccepted() || !isActiveWindow())
        return;
    // The keys go on to the folder view opened last, else to the window the
    // view was opened over. A window manager would pick one; without one,
    // no window would get the keys until clicked.
    QWidget* next = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && qobject_cast<FolderWindow*>(w) && w->isVisible() &&
            (!next ||
             static_cast<FolderWindow*>(w)->m_opened > static_cast<FolderWindow*>(next)->m_opened))
            next = w;
    if (!next && m_owner && m_owner->isVisible())
        next = m_owner;
    if (next) {
        next->raise();
        next->activateWindow();
    }
}

void FolderWindow::GoUp() {
    std::error_code error;
    if (std::filesystem::equivalent(m_folder, m_driveRoot, error))
        return;
    const std::filesystem::path folder =
        m_folder.has_filename() ? m_folder : m_folder.parent_path();
    // The folder just left is the current entry above, as in a file manager.
    ShowFolder(folder.parent_path(), QString::fromStdString(folder.filename().string()));
}

} // namespace platform
