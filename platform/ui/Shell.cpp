/*
 * Shows a folder through the desktop's opener, and lets the user pick one in a dialog.
 * OpenFolderView resolves a Windows path to a host folder and hands it to OpenOnDesktop, which
 * starts an opener process and learns the outcome from its signals, or asks Qt when it finds no
 * such program; on failure a FolderWindow takes over. The opener setting and the count of running
 * openers are shared by the whole process and have no lock. BrowseForFolder works apart from this:
 * it fills its tree, runs the dialog and returns the path stored in the chosen item.
 */
#include "platform/ui/Shell.h"

#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/WindowsPath.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/FocusRestorer.h"
#include "platform/ui/FolderWindow.h"
#include "platform/ui/ModalLoop.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <optional>

namespace win {

BOOL OpenFolderView(std::string_view folder, QWidget* owner) {
    auto resolved = platform::ResolvePath(folder);
    if (!resolved)
        return FALSE;
    std::error_code error;
    if (!std::filesystem::is_directory(resolved->host, error))
        return Fail(ERROR_FILE_NOT_FOUND);
    // A desktop without a file manager still gets a view: a window of ours.
    QPointer<QWidget> over = owner;
    const bool owned = owner != nullptr;
    platform::OpenOnDesktop(
        resolved->host, nullptr, [host = resolved->host, root = resolved->driveRoot, over, owned] {
            // No context is passed, so this runs even if the owner has died in the meantime; the
            // QPointer is then null and the window is opened without an owner.
            platform::FolderWindow::Open(host, root, owned ? over.data() : nullptr);
        });
    // Success means only that the path is a folder: the opener may still be running and fail
    // later.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace win

namespace platform {

namespace {

std::optional<QString>& OpenerSetting() {
    static std::optional<QString> program;
    return program;
}

int g_runningOpeners = 0;

QString OpenerProgram() {
    if (OpenerSetting())
        return *OpenerSetting();
    const QString platform = QGuiApplication::platformName();
    return platform == "offscreen" || platform == "minimal" ? QString() : "xdg-open";
}

} // namespace

void SetDesktopOpener(const std::optional<QString>& program) {
    OpenerSetting() = program;
}

int RunningDesktopOpeners() {
    return g_runningOpeners;
}

void OpenOnDesktop(const std::filesystem::path& path, QObject* context,
                   std::function<void()> failed) {
    const QString host = QString::fromStdString(path.string());
    const QString name = OpenerProgram();
    const QString program = name.isEmpty() ? QString() : QStandardPaths::findExecutable(name);
    // Empty both when Qt's way was asked for and when the opener is not found. The answer is known
    // at once here, so `failed` runs inside the call.
    if (program.isEmpty()) {
        // Qt's way: its URL handlers, then the platform's services, which
        // say only whether they started something.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(host)))
            failed();
        return;
    }
    // The process belongs to the application, not to the window that asked:
    // closing that window must not kill a file manager on its way up.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({host});
    process->setStandardInputFile(QProcess::nullDevice());
    // The opener's output goes straight to this program's own streams instead of gathering unread
    // in the QProcess.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QPointer<QObject> guard = context;
    // A null guard alone cannot tell "no context given" from "context destroyed". With this flag
    // the first still runs `failed` and the second drops it.
    const bool guarded = context != nullptr;
    auto ended = [process, guard, guarded, failed = std::move(failed)](bool opened) {
        --g_runningOpeners;
        // Deferred, because this runs inside a signal of the process itself.
        process->deleteLater();
        if (!opened && (!guarded || guard))
            failed();
    };
    QObject::connect(process, &QProcess::finished, process,
                     [ended](int code, QProcess::ExitStatus status) {
                         ended(status == QProcess::NormalExit && code == 0);
                     });
    // A process that never started sends no finished(), so that case must end here. Other errors
    // are left alone: ending on them too could lower the count twice for one opener.
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [ended](QProcess::ProcessError error) {
                         // A crash ends in finished() as well.
                         if (error == QProcess::FailedToStart)
                             ended(false);
                     });
    // Counted before start(), which may report a failure, and so lower the count, before it
    // returns.
    ++g_runningOpeners;
    process->start();
}

} // namespace platform

namespace win {

namespace {

// Folders only, depth first; the walk stops at a sane size, since a
// program group is never deep.
void AddFolders(QTreeWidgetItem* parent, const std::string& path, int depth, int& budget) {
    // The root is read at depth 0 and folders at depth 16 are still read, so the tree holds at
    // most 17 levels below the root.
    if (depth > 16)
        return;
    FindFile find;
    if (!find.First(path + "\\*.*"))
        return;
    std::vector<std::string> names;
    // The budget is shared by the whole walk and pays for files as well as folders. The first
    // entry of a folder is free: three entries cost two. Once it is spent, each folder still
    // visited yields at most its first entry.
    do {
        const FindData& entry = find.Data();
        if (entry.IsDirectory() && entry.Name() != "." && entry.Name() != "..")
            names.push_back(entry.Name());
    } while (find.Next() && budget-- > 0);
    // Ignoring case puts "alpha" before "Beta"; a plain byte comparison would put the capital
    // first.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) <
               0;
    });
    for (const std::string& name : names) {
        auto* item = new QTreeWidgetItem(parent, QStringList{QString::fromStdString(name)});
        item->setData(0, Qt::UserRole, QString::fromStdString(path + "\\" + name));
        AddFolders(item, path + "\\" + name, depth + 1, budget);
    }
}

} // namespace

std::string BrowseForFolder(QWidget* owner, std::string_view rootFolder, std::string_view title) {
    std::string root(rootFolder);
    // Paths below are built by adding a backslash, so trailing ones go: "C:\Games\" becomes
    // "C:\Games". The size test spares "C:\", since "C:" alone does not name the drive's root.
    while (root.size() > 3 && root.back() == '\\')
        root.pop_back();
    if (GetFileAttributes(root) == INVALID_FILE_ATTRIBUTES)
        return {};
    platform::UseClassicLook();
    const platform::DialogMetrics m("MS Sans Serif", 8);
    // Declared before the dialog, so it acts once the dialog is gone.
    platform::FocusRestorer restoreFocus(owner);
    QDialog dialog(owner ? owner : QApplication::activeModalWidget());
    dialog.setWindowTitle("Browse for Folder");
    dialog.setFont(m.Font());
    dialog.setFixedSize(m.ToPixelsX(212), m.ToPixelsY(188));
    auto* label =
        new QLabel(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), &dialog);
    label->setGeometry(m.ToPixels(7, 7, 198, 16));
    label->setWordWrap(true);
    auto* tree = new QTreeWidget(&dialog);
    tree->setHeaderHidden(true);
    tree->setGeometry(m.ToPixels(7, 27, 198, 130));
    platform::SetControlId(tree, 0x3741);
    // The top item shows only the last part of the path, "Games" for "C:\Games", while its user
    // data keeps the full path that is returned.
    const std::size_t slash = root.rfind('\\');
    auto* top =
        new QTreeWidgetItem(tree, QStringList{QString::fromStdString(
                                      slash == std::string::npos ? root : root.substr(slash + 1))});
    top->setData(0, Qt::UserRole, QString::fromStdString(root));
    int budget = 5000;
    AddFolders(top, root, 0, budget);
    top->setExpanded(true);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setGeometry(m.ToPixels(98, 167, 50, 14));
    ok->setDefault(true);
    platform::SetControlId(ok, IDOK);
    auto* cancel = new QPushButton("Cancel", &dialog);
    cancel->setGeometry(m.ToPixels(155, 167, 50, 14));
    platform::SetControlId(cancel, IDCANCEL);
    // OK is available once a folder is chosen, as in the shell's browser.
    ok->setEnabled(false);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, ok,
                     [ok](QTreeWidgetItem* current) { ok->setEnabled(current != nullptr); });
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (platform::RunModalLoop(dialog) != QDialog::Accepted || !tree->currentItem())
        return {};
    return tree->currentItem()->data(0, Qt::UserRole).toString().toStdString();
}

} // namespace win
