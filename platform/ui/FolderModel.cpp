/*
 * Fills a four-column item model from one directory: reads the entries, sorts them, and adds a row
 * of read-only cells for each. The first cell of a row also carries the entry's absolute path and
 * whether it is a folder, which the lookups by row read back. Rows are a snapshot: a change on
 * disk appears only after the next load.
 */
#include "platform/ui/FolderModel.h"

#include "platform/base/NaturalOrder.h"

#include <QDateTime>
#include <QDir>
#include <QFileIconProvider>
#include <QLocale>

#include <algorithm>

namespace platform {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;

// Sizes as the era's file manager gave them: whole kilobytes, rounded up.
QString SizeText(qint64 bytes) {
    // Integer division after adding 1023 rounds up: 0 bytes give 0, 1 byte gives 1, 1025 bytes
    // give 2048 / 1024 = 2.
    return QLocale::system().toString((bytes + 1023) / 1024) + " KB";
}

QStandardItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

} // namespace

FolderModel::FolderModel(QObject* parent) : QStandardItemModel(parent) {
    setHorizontalHeaderLabels({"Name", "Size", "Type", "Modified"});
}

bool FolderModel::Load(const std::filesystem::path& hostFolder) {
    // removeRows keeps the header labels, which clear() would drop; it comes before the
    // readability check, so a failed load leaves no old rows.
    removeRows(0, rowCount());
    const QDir folder(QString::fromStdString(hostFolder.string()));
    if (!folder.isReadable())
        return false;
    QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        if (a.isDir() != b.isDir())
            return a.isDir();
        return NaturalLess(a.fileName().toStdString(), b.fileName().toStdString());
    });
    static const QFileIconProvider icons;
    for (const QFileInfo& entry : entries) {
        auto* name = Cell(entry.fileName());
        name->setIcon(icons.icon(entry));
        name->setData(entry.absoluteFilePath(), kPathRole);
        name->setData(entry.isDir(), kFolderRole);
        appendRow({name, Cell(entry.isDir() ? QString() : SizeText(entry.size()), Qt::AlignRight),
                   Cell(icons.type(entry)),
                   Cell(QLocale::system().toString(entry.lastModified(), QLocale::ShortFormat))});
    }
    return true;
}

std::filesystem::path FolderModel::PathAt(int row) const {
    // `row` must exist, since item() returns null outside the model.
    return std::filesystem::path(item(row, Name)->data(kPathRole).toString().toStdString());
}

bool FolderModel::IsFolderAt(int row) const {
    return item(row, Name)->data(kFolderRole).toBool();
}

int FolderModel::RowOf(const QString& name) const {
    for (int row = 0; row < rowCount(); ++row)
        if (item(row, Name)->text() == name)
            return row;
    return -1;
}

} // namespace platform
