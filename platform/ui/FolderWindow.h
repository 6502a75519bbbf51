#pragma once

#include <QPointer>
#include <QWidget>

#include <filesystem>

class QModelIndex;
class QTreeView;

namespace platform {

class FolderModel;

// A plain window listing one folder, for a desktop that has no file manager
// to show it: a details view (name with the desktop's icon, size, type,
// date) whose columns are as wide as what they hold, the first entry
// current. Its title is the folder's Windows path, its icon its owner's. It
// opens centred over its owner's window, stepped down from any earlier one
// there. Return or a double click hands an entry to the desktop; a folder
// the desktop cannot open is shown in this window instead, and a file it
// cannot open gets a box that says so. Backspace goes up again, never above
// the drive's root; Escape and Ctrl+W close it. The window deletes itself
// when closed, and the keys go on to the view opened last or to its owner.
// Assistive technology finds a window holding a list named after the folder.
class FolderWindow : public QWidget {
    Q_OBJECT
public:
    // Opens a window on a host folder that stands for a Windows path, on
    // the drive whose folder is `driveRoot`. Null when it is no folder.
    static FolderWindow* Open(const std::filesystem::path& hostFolder,
                              const std::filesystem::path& driveRoot, QWidget* owner = nullptr);

    const std::filesystem::path& Folder() const { return m_folder; }
    QTreeView* View() const { return m_view; }
    FolderModel* Model() const { return m_model; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit FolderWindow(const std::filesystem::path& driveRoot);
    // Lists a folder; `current` names the entry to make current (else the first).
    bool ShowFolder(const std::filesystem::path& hostFolder, const QString& current = {});
    void OpenEntry(const QModelIndex& index);
    void GoUp();
    // The size the columns ask for, within the work area.
    QSize FittingSize() const;
    void PlaceOver(QWidget* owner);

    std::filesystem::path m_folder;
    std::filesystem::path m_driveRoot;
    FolderModel* m_model;
    QTreeView* m_view;
    QPointer<QWidget> m_owner;
    int m_opened; // the order in which the views were opened
};

} // namespace platform
