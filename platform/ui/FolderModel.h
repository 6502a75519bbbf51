#pragma once

#include <QStandardItemModel>

#include <filesystem>

namespace platform {

// The entries of one host folder as a file manager's details view lists
// them: name with the desktop's icon, size, type and time of the last
// change; folders first, then files, each in the order a person reads
// names. Hidden entries are listed too.
class FolderModel : public QStandardItemModel {
public:
    enum Column { Name, Size, Type, Modified };

    explicit FolderModel(QObject* parent = nullptr);

    // Lists `hostFolder` afresh; false (and nothing listed) when it cannot
    // be read.
    bool Load(const std::filesystem::path& hostFolder);

    std::filesystem::path PathAt(int row) const;
    bool IsFolderAt(int row) const;
    // The row of the entry with this name, or -1.
    int RowOf(const QString& name) const;
};

} // namespace platform
