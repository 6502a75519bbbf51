/*
 * Puts a tree-view interface of item handles and notifications on top of a Qt tree widget. The
 * control class is registered with a factory that makes the widget, and each call then reaches it
 * through the bound window and fails quietly when there is none. An expand or collapse asked for
 * by mouse or keyboard is first sent to the dialog, which can refuse it, while the same change
 * made from code is applied directly. Items carry their picture numbers and caller's value as item
 * data, so icons can be rebuilt whenever an image list is set.
 */
#include "platform/ui/CTreeCtrl.h"

#include "platform/ui/CDialog.h"
#include "platform/ui/CImageList.h"
#include "platform/ui/DialogControls.h"

#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {

// The picture numbers are stored beside the icon because the icon can only be made once an image
// list is set.
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;

// The window of a tree view. Qt would expand and collapse items on its own;
// here every such request by the user is first offered to the dialog.
class TreeWidget : public QTreeWidget {
public:
    explicit TreeWidget(QWidget* parent) : QTreeWidget(parent) {
        setHeaderHidden(true);
        setColumnCount(1);
        setRootIsDecorated(true);
        setAnimated(false);
        // Qt's own double-click expansion must stay off: mouseDoubleClickEvent sends that request
        // itself, and Qt's would bypass the dialog.
        setExpandsOnDoubleClick(false);
        setUniformRowHeights(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setDragEnabled(false);
        setFocusPolicy(Qt::StrongFocus);
        setIconSize(QSize(16, 15));
        // The single column grows with its longest visible label, so long labels scroll sideways
        // instead of being cut off.
        header()->setStretchLastSection(false);
        header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    }

    // Borrowed, not deleted here; it must stay alive while it is set, since each insertion reads
    // it.
    CImageList* m_images = nullptr;

    void ApplyIcon(QTreeWidgetItem* item) {
        if (!m_images)
            return;
        QIcon icon;
        icon.addPixmap(m_images->Picture(item->data(0, kImageRole).toInt()), QIcon::Normal);
        icon.addPixmap(m_images->Picture(item->data(0, kSelectedImageRole).toInt()),
                       QIcon::Selected);
        item->setIcon(0, icon);
    }

    void ApplyIcons() {
        // The iterator also visits items inside collapsed branches, so they have the right icon
        // when they are opened.
        QTreeWidgetItemIterator it(this);
        for (; *it; ++it)
            ApplyIcon(*it);
    }

    // Asks the dialog, then does what it allowed. Returns whether it happened.
    bool RequestExpand(QTreeWidgetItem* item, UINT action) {
        if (!item || item->childCount() == 0)
            return false;
        // A toggle is resolved before the notification, so the handler sees the direction that
        // will really happen.
        if (action == TVE_TOGGLE)
            action = item->isExpanded() ? TVE_COLLAPSE : TVE_EXPAND;
        NMTREEVIEW nm;
        nm.hdr.hwndFrom = this;
        nm.hdr.idFrom = static_cast<UINT_PTR>(platform_id());
        nm.hdr.code = TVN_ITEMEXPANDING;
        nm.action = action;
        nm.itemNew.hItem = item;
        nm.itemNew.lParam = item->data(0, kDataRole).value<qintptr>();
        // Any result but 0 refuses the change, and a dialog without a handler yields 0, which
        // allows it. The handler may add or remove children, but must not delete this item, which
        // is used again below.
        if (CDialog::SendNotify(this, nm.hdr) != 0)
            return false;
        item->setExpanded(action == TVE_EXPAND);
        return true;
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // A press on the expand button goes no further, so it neither changes the selection nor
        // reaches Qt's own expanding.
        if (QTreeWidgetItem* item = BranchAt(e->position().toPoint())) {
            if (e->button() == Qt::LeftButton)
                RequestExpand(item, TVE_TOGGLE);
            return;
        }
        QTreeWidget::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Some styles make Qt expand on release rather than press, so the release is held back
        // too.
        if (BranchAt(e->position().toPoint()))
            return;
        QTreeWidget::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // The second of two quick clicks arrives as a double click, so on the expand button it
        // counts as one more toggle.
        if (QTreeWidgetItem* item = BranchAt(e->position().toPoint())) {
            RequestExpand(item, TVE_TOGGLE);
            return;
        }
        QTreeWidget::mouseDoubleClickEvent(e);
        // The point may lie on no item or on one without children; RequestExpand turns both away.
        if (e->button() == Qt::LeftButton)
            RequestExpand(itemAt(e->position().toPoint()), TVE_TOGGLE);
    }
    void keyPressEvent(QKeyEvent* e) override {
        QTreeWidgetItem* item = currentItem();
        switch (e->key()) {
        case Qt::Key_Plus:
            if (item && !item->isExpanded())
                RequestExpand(item, TVE_EXPAND);
            // The key ends here even when nothing was expanded, since Qt would otherwise act on it
            // without asking.
            return;
        case Qt::Key_Minus:
            if (item && item->isExpanded())
                RequestExpand(item, TVE_COLLAPSE);
            return;
        // Qt would open the whole subtree on this key, with no notification for its items.
        case Qt::Key_Asterisk:
            return;
        case Qt::Key_Right:
            // Only a closed item with children needs the dialog's consent; in other cases Qt's
            // normal handling of the arrow cannot expand anything.
            if (item && !item->isExpanded() && item->childCount() > 0) {
                RequestExpand(item, TVE_EXPAND);
                return;
            }
            break;
        case Qt::Key_Left:
            if (item && item->isExpanded()) {
                RequestExpand(item, TVE_COLLAPSE);
                return;
            }
            break;
        default:
            break;
        }
        QTreeWidget::keyPressEvent(e);
    }

private:
    int platform_id() const { return property("velmora_ctrl_id").toInt(); }

    // The item whose expand button is under the point, if any.
    QTreeWidgetItem* BranchAt(const QPoint& pos) const {
        QTreeWidgetItem* item = itemAt(pos);
        if (!item || item->childCount() == 0)
            return nullptr;
        // The item's rectangle starts after its indentation, and the button fills the last step
        // before it. With a left edge of 40 and an indentation of 20, x from 20 to 39 hits, while
        // 19 belongs to an outer level.
        const QRect rect = visualItemRect(item);
        if (pos.x() < rect.left() && pos.x() >= rect.left() - indentation())
            return item;
        return nullptr;
    }
};

// Null when there is no window or it is another kind of widget; callers check for this before
// using the tree.
TreeWidget* Tree(const CWnd& wnd) {
    return dynamic_cast<TreeWidget*>(wnd.GetSafeHwnd());
}

// Finds the place before the first sibling that sorts later, ignoring case, so equal labels keep
// their order of insertion. Among "Apple" and "Cherry", "banana" gets index 1. This relies on the
// siblings being sorted already.
int SortedIndex(QTreeWidgetItem* parent, QTreeWidget* tree, const QString& text) {
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* sibling = parent ? parent->child(i) : tree->topLevelItem(i);
        if (QString::compare(sibling->text(0), text, Qt::CaseInsensitive) > 0)
            return i;
    }
    return count;
}

} // namespace

CTreeCtrl::CTreeCtrl() {
    // The static makes the registration run once, when the first CTreeCtrl is constructed, however
    // many follow.
    static const bool registered = [] {
        platform::RegisterControlClass(
            "SysTreeView32", [](QWidget* parent, const platform::ControlTemplate& t) -> QWidget* {
                auto* tree = new TreeWidget(parent);
                tree->setFrameStyle(t.HasStyle("WS_BORDER") ? QFrame::StyledPanel | QFrame::Sunken
                                                            : QFrame::NoFrame);
                // Without this style top-level items have no expand button, and open only by
                // double click or key.
                tree->setRootIsDecorated(t.HasStyle("TVS_LINESATROOT"));
                return tree;
            });
        return true;
    }();
    (void)registered;
}

// Values whose bit is absent from `mask` are replaced by an empty label, picture 0 or a zero
// lParam. The tree owns the new item, and the returned handle is valid until that item is deleted.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, std::string_view text, int image, int selectedImage,
                                UINT state, UINT stateMask, LPARAM lParam, HTREEITEM parent,
                                HTREEITEM insertAfter) {
    (void)state, (void)stateMask;
    TreeWidget* tree = Tree(*this);
    if (!tree)
        return nullptr;
    // TVI_ROOT is a marker, not an item, so it must become null before anything is called on it.
    QTreeWidgetItem* parentItem = (parent == TVI_ROOT || parent == nullptr) ? nullptr : parent;
    const QString label = (mask & TVIF_TEXT)
                              ? QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                              : QString();
    auto* item = new QTreeWidgetItem(QStringList{label});
    item->setData(0, kImageRole, (mask & TVIF_IMAGE) ? image : 0);
    item->setData(0, kSelectedImageRole, (mask & TVIF_SELECTEDIMAGE) ? selectedImage : 0);
    item->setData(0, kDataRole, QVariant::fromValue<qintptr>((mask & TVIF_PARAM) ? lParam : 0));

    const int count = parentItem ? parentItem->childCount() : tree->topLevelItemCount();
    // The end is also the fallback when `insertAfter` is not a child of this parent. After a
    // sibling at index 2 the new item gets 3.
    int index = count;
    if (insertAfter == TVI_FIRST) {
        index = 0;
    } else if (insertAfter == TVI_SORT) {
        index = SortedIndex(parentItem, tree, label);
    } else if (insertAfter != TVI_LAST && insertAfter != nullptr) {
        const int at = parentItem ? parentItem->indexOfChild(insertAfter)
                                  : tree->indexOfTopLevelItem(insertAfter);
        if (at >= 0)
            index = at + 1;
    }
    if (parentItem)
        parentItem->insertChild(index, item);
    else
        tree->insertTopLevelItem(index, item);
    // Does nothing until a list is set; SetImageList then catches up, so items and list may come
    // in either order.
    tree->ApplyIcon(item);
    return item;
}

HTREEITEM CTreeCtrl::InsertItem(std::string_view text, int image, int selectedImage,
                                HTREEITEM parent, HTREEITEM insertAfter) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0,
                      0, parent, insertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
    TreeWidget* tree = Tree(*this);
    if (!tree || !item)
        return FALSE;
    // The marker has to be caught before the delete below, which would treat it as a real item.
    if (item == TVI_ROOT) {
        tree->clear();
        return TRUE;
    }
    // The item's destructor takes it out of the tree and deletes its children, so handles to the
    // whole branch become invalid.
    delete item;
    return TRUE;
}

// Sends no TVN_ITEMEXPANDING, so a handler of that notification can call it without being entered
// again. After a toggle is resolved, every code but TVE_EXPAND collapses.
BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
    if (!Tree(*this) || !item)
        return FALSE;
    if (code == TVE_TOGGLE)
        code = item->isExpanded() ? TVE_COLLAPSE : TVE_EXPAND;
    item->setExpanded(code == TVE_EXPAND);
    return TRUE;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
    TreeWidget* tree = Tree(*this);
    if (!tree)
        return nullptr;
    switch (code) {
    case TVGN_ROOT:
        return tree->topLevelItem(0);
    case TVGN_CARET: {
        // The caret is the selected item, not Qt's current one, which can remain after the
        // selection is cleared.
        const QList<QTreeWidgetItem*> selected = tree->selectedItems();
        return selected.isEmpty() ? nullptr : selected.first();
    }
    case TVGN_PARENT:
        return item ? item->parent() : nullptr;
    case TVGN_CHILD:
        if (!item || item == TVI_ROOT)
            return tree->topLevelItem(0);
        return item->child(0);
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        if (!item)
            return nullptr;
        // Qt returns null for an index out of range, which ends a walk at either end: of three
        // siblings, the last asks for index 3 and the first for -1.
        const int step = code == TVGN_NEXT ? 1 : -1;
        if (QTreeWidgetItem* parent = item->parent())
            return parent->child(parent->indexOfChild(item) + step);
        return tree->topLevelItem(tree->indexOfTopLevelItem(item) + step);
    }
    default:
        return nullptr;
    }
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    TreeWidget* tree = Tree(*this);
    if (!tree)
        return FALSE;
    if (!item) {
        // Qt's current item stays where it was, so the keyboard keeps its place.
        tree->clearSelection();
        return TRUE;
    }
    tree->setCurrentItem(item);
    item->setSelected(true);
    return TRUE;
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const {
    return item ? item->text(0).toStdString() : std::string();
}

BOOL CTreeCtrl::SetItemAccessibleName(HTREEITEM item, std::string_view name) {
    if (!item)
        return FALSE;
    // Kept under a separate role, so the visible label and GetItemText are unaffected.
    item->setData(0, Qt::AccessibleTextRole,
                  QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    // On failure both output arguments keep their earlier values.
    if (!item)
        return FALSE;
    image = item->data(0, kImageRole).toInt();
    selectedImage = item->data(0, kSelectedImageRole).toInt();
    return TRUE;
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int which) {
    TreeWidget* tree = Tree(*this);
    if (!tree || which != TVSIL_NORMAL)
        return nullptr;
    // The previous list is handed back undeleted; null can mean that there was none or that the
    // call was refused.
    CImageList* old = tree->m_images;
    tree->m_images = list;
    tree->ApplyIcons();
    return old;
}
