#pragma once

#include "platform/formats/DialogTemplate.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/WinMessages.h"

#include <cstdint>
#include <string>
#include <string_view>

class QTreeWidgetItem;
class CImageList;

using HTREEITEM = QTreeWidgetItem*;

// Insertion places and item relations, with the tree view's values.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST =
    reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));

enum : UINT {
    TVE_COLLAPSE = 1,
    TVE_EXPAND = 2,
    TVE_TOGGLE = 3,
    TVGN_ROOT = 0,
    TVGN_NEXT = 1,
    TVGN_PREVIOUS = 2,
    TVGN_PARENT = 3,
    TVGN_CHILD = 4,
    TVGN_CARET = 9,
    TVSIL_NORMAL = 0,
    TVIF_TEXT = 0x01,
    TVIF_IMAGE = 0x02,
    TVIF_PARAM = 0x04,
    TVIF_STATE = 0x08,
    TVIF_SELECTEDIMAGE = 0x20,
    TVN_ITEMEXPANDING = static_cast<UINT>(-405),
};

struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    LPARAM lParam = 0;
};

// TVN_ITEMEXPANDING: sent to the dialog before the user expands or
// collapses an item (`action` is TVE_EXPAND or TVE_COLLAPSE). A nonzero
// result refuses the change; the handler may rebuild the item's children or
// delete the item first.
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
};

// The tree view control. Its window comes from a dialog template (class
// "SysTreeView32") and is bound with DDX_Control. Items keep a label, an
// image and a selected image from the image list, and a data value.
// Expansions by the user (branch button, double click, keys + - left right)
// go through TVN_ITEMEXPANDING; Expand() by the program does not.
class CTreeCtrl : public CWnd {
public:
    // The first one registers the tree as the widget of the template's tree
    // views, before its dialog makes them.
    CTreeCtrl();

    HTREEITEM InsertItem(UINT mask, std::string_view text, int image, int selectedImage, UINT state,
                         UINT stateMask, LPARAM lParam, HTREEITEM parent, HTREEITEM insertAfter);
    HTREEITEM InsertItem(std::string_view text, int image, int selectedImage,
                         HTREEITEM parent = TVI_ROOT, HTREEITEM insertAfter = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item); // TVI_ROOT deletes every item
    BOOL Expand(HTREEITEM item, UINT code);
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    BOOL SelectItem(HTREEITEM item);
    std::string GetItemText(HTREEITEM item) const;
    // What assistive technology reads for the item instead of its label,
    // where the label alone does not say what its picture shows.
    BOOL SetItemAccessibleName(HTREEITEM item, std::string_view name);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    // The list stays the caller's; it must outlive the tree's use of it.
    CImageList* SetImageList(CImageList* list, int which);
};
