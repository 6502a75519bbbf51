#pragma once

#include "platform/ui/CDialog.h"
#include "platform/ui/CImageList.h"
#include "platform/ui/CTreeCtrl.h"

#include <string>

// Finds a directory in a tree of the machine's drives. The tree is read
// lazily, one level at a time as the user expands items; a drive whose disc
// changed starts again from its bare label, and a directory that vanished
// disappears when the user tries to open or close it.
class CFindDirectory : public CDialog {
public:
    enum { IDD = 130, IDC_TREE = 1006 };

    explicit CFindDirectory(QWidget* parent = nullptr);

    CTreeCtrl m_tree;
    std::string m_strDirectory; // the selected item's path, after IDOK
    CImageList m_imageList;
    DWORD m_dwVolumeSerial[26]; // per drive letter; 0xFFFFFFFF: not seen yet

    BOOL OnInitDialog() override;
    void OnOK() override;

    int FillDrives();
    BOOL AddDrive(const std::string& root);
    void AddPlaceholder(HTREEITEM item);
    void AddPlaceholderIfSubdirs(HTREEITEM item, const std::string& path);
    BOOL HasSubdirectories(const std::string& path);
    int AddSubdirectories(HTREEITEM item, const std::string& path);
    std::string GetItemPath(HTREEITEM item);
    BOOL IsMediaUnchanged(const std::string& path);
    BOOL DirectoryExists(const std::string& path);
    int DeleteChildren(HTREEITEM item);
    HTREEITEM GetDriveItem(HTREEITEM item);
    BOOL IsDriveItem(HTREEITEM item);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnItemExpandingTree(NMHDR* pNMHDR, LRESULT* pResult);
};
