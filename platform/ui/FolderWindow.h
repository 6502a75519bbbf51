#pragma once

#include <QWidget>

#include <filesystem>

class QFileSystemModel;
class QListView;
class QModelIndex;

namespace platform {

// A plain window listing one folder, for a desktop that has no file manager
// to show it. Its title is the folder's Windows path. A double-clicked entry
// is handed to the desktop; a folder the desktop cannot open is shown in
// this window instead, and Backspace goes up again, never above the drive's
// root. The window deletes itself when closed.
class FolderWindow : public QWidget {
    Q_OBJECT
public:
    // Opens a window on a host folder that stands for a Windows path, on
    // the drive whose folder is `driveRoot`. Null when it is no folder.
    static FolderWindow* Open(const std::filesystem::path& hostFolder,
                              const std::filesystem::path& driveRoot);

    const std::filesystem::path& Folder() const { return m_folder; }
    QListView* View() const { return m_view; }

private:
    explicit FolderWindow(const std::filesystem::path& driveRoot);
    bool ShowFolder(const std::filesystem::path& hostFolder);
    void OpenEntry(const QModelIndex& index);
    void GoUp();

    std::filesystem::path m_folder;
    std::filesystem::path m_driveRoot;
    QFileSystemModel* m_model;
    QListView* m_view;
};

} // namespace platform
