/*
 * Lets the user pick a directory from a tree of drives. An unopened item that can be expanded
 * holds one blank placeholder child, which gives it its expand button; OnItemExpandingTree swaps
 * that for the real listing on expansion and restores it on collapse. Paths are not stored with
 * the items: GetItemPath rebuilds them from the item texts. Before expanding or collapsing, the
 * handler checks that the disc is the same and the directory still exists.
 */
#include "wizard/CFindDirectory.h"

#include "platform/files/FileSystem.h"
#include "platform/files/WindowsPath.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"

namespace {

// Pictures of bitmap 148.
enum : int {
    kImageFixed = 0,
    kImageRemovable = 1,
    kImageCdRom = 2,
    kImageRemote = 3,
    kImageRamDisk = 4,
    kImageFolder = 5,
    kImageOpenFolder = 6,
};

std::string SearchPattern(const std::string& path) {
    return path + (!path.empty() && path.back() == '\\' ? "" : "\\") + "*.*";
}

// A directory the tree may show: not "." or "..", and a name Windows
// accepts and reads as itself. A host folder named "a:b" would pass for a drive's label, and
// "x " or "x." for the folder "x"; such folders are left out.
bool IsListedDirectory(const win::FindData& entry) {
    const std::string& name = entry.Name();
    return entry.IsDirectory() && platform::IsValidWindowsName(name) && name.back() != ' ' &&
           name.back() != '.';
}

} // namespace

CFindDirectory::CFindDirectory(QWidget* parent) : CDialog(IDD, parent) {
    for (DWORD& serial : m_dwVolumeSerial)
        serial = 0xFFFFFFFF;
    OnNotify(IDC_TREE, TVN_ITEMEXPANDING,
             [this](NMHDR* n, LRESULT* r) { OnItemExpandingTree(n, r); });
}

void CFindDirectory::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TREE, m_tree);
}

BOOL CFindDirectory::OnInitDialog() {
    CDialog::OnInitDialog();
    m_imageList.Create(148, 16, 1, RGB(255, 0, 255));
    m_tree.SetImageList(&m_imageList, TVSIL_NORMAL);
    FillDrives();
    return TRUE;
}

int CFindDirectory::FillDrives() {
    int added = 0;
    DWORD drives = win::GetLogicalDrives();
    // Bit 0 is drive A, bit 1 is B and so on: a mask of 0x0C adds C and D. The loop ends once no
    // set bits remain.
    for (int i = 0; drives != 0; ++i, drives >>= 1) {
        if (!(drives & 1))
            continue;
        std::string root = "?:\\";
        root[0] = static_cast<char>('A' + i);
        if (AddDrive(root))
            ++added;
    }
    return added;
}

BOOL CFindDirectory::AddDrive(const std::string& root) {
    int image = 0;
    bool alwaysPlaceholder = false;
    // The drive's kind as its picture shows it, for those who cannot see it.
    const char* kind = "";
    switch (win::GetDriveType(root)) {
    case win::DRIVE_REMOVABLE:
        image = kImageRemovable, alwaysPlaceholder = true, kind = "Removable Disk";
        break;
    case win::DRIVE_FIXED:
        image = kImageFixed, kind = "Local Disk";
        break;
    case win::DRIVE_REMOTE:
        image = kImageRemote, kind = "Network Drive";
        break;
    case win::DRIVE_CDROM:
        image = kImageCdRom, alwaysPlaceholder = true, kind = "CD Drive";
        break;
    case win::DRIVE_RAMDISK:
        image = kImageRamDisk, kind = "RAM Disk";
        break;
    default:
        return FALSE;
    }
    char label[8];
    // GetItemPath takes the letter back from just before the colon, so the label must keep it
    // there.
    std::snprintf(label, sizeof label, "[%c:]", root[0]);
    HTREEITEM item = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, label, image,
                                       image, 0, 0, 0, TVI_ROOT, TVI_LAST);
    m_tree.SetItemAccessibleName(item, std::string(kind) + " (" + root[0] + ":)");
    // A disc or floppy is not touched until the user opens its drive: that
    // could mean a spin-up or a "not ready" wait for every drive in the list.
    if (alwaysPlaceholder)
        AddPlaceholder(item);
    else
        AddPlaceholderIfSubdirs(item, root);
    return TRUE;
}

void CFindDirectory::AddPlaceholder(HTREEITEM item) {
    m_tree.InsertItem("", 0, 0, item, TVI_LAST);
}

void CFindDirectory::AddPlaceholderIfSubdirs(HTREEITEM item, const std::string& path) {
    if (HasSubdirectories(path))
        AddPlaceholder(item);
}

// Stops at the first match and uses the same filter as AddSubdirectories, so the placeholder and
// the later listing agree. A path that cannot be searched counts as having no subdirectories.
BOOL CFindDirectory::HasSubdirectories(const std::string& path) {
    win::FindFile find;
    if (!find.First(SearchPattern(path)))
        return FALSE;
    do {
        if (IsListedDirectory(find.Data()))
            return TRUE;
    } while (find.Next());
    return FALSE;
}

// Returns the number of directories added; 0 makes the caller cancel the expansion. Each child is
// searched in turn to decide on its expand button, so opening one level also reads the level
// below.
int CFindDirectory::AddSubdirectories(HTREEITEM item, const std::string& path) {
    win::FindFile find;
    if (!find.First(SearchPattern(path))) {
        // An empty or unready drive keeps its expand button, so the user can
        // try again once a disc is in.
        if (IsDriveItem(item))
            AddPlaceholder(item);
        return 0;
    }
    int count = 0;
    const std::string prefix = path + (!path.empty() && path.back() == '\\' ? "" : "\\");
    do {
        const win::FindData& entry = find.Data();
        if (!IsListedDirectory(entry))
            continue;
        HTREEITEM child =
            m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, entry.Name(),
                              kImageFolder, kImageOpenFolder, 0, 0, 0, item, TVI_SORT);
        AddPlaceholderIfSubdirs(child, prefix + entry.Name());
        ++count;
    } while (find.Next());
    return count;
}

// Walks from the item up to its drive, putting each text in front. For "b" inside "a" on drive C
// the result grows from "b" to "a\b" to "C:\a\b"; a drive alone gives "C:\".
std::string CFindDirectory::GetItemPath(HTREEITEM item) {
    std::string result;
    for (; item; item = m_tree.GetParentItem(item)) {
        std::string text = m_tree.GetItemText(item);
        // Only a drive label holds a colon, since IsListedDirectory keeps such names out. "[C:]"
        // has it at index 2, so the letter is at index 1.
        const std::size_t colon = text.find(':');
        if (colon != std::string::npos && colon > 0) {
            char root[4];
            std::snprintf(root, sizeof root, "%c:\\", text[colon - 1]);
            text = root;
        }
        if ((text.empty() || text.back() != '\\') && !result.empty())
            text += '\\';
        result = text + result;
    }
    return result;
}

// Only removable and CD drives are checked; other kinds pass. The first serial read for a drive is
// accepted. A different one later is reported once: it is stored before returning, so the next
// attempt finds the new disc unchanged.
BOOL CFindDirectory::IsMediaUnchanged(const std::string& path) {
    const UINT type = win::GetDriveType(path);
    if (type != win::DRIVE_REMOVABLE && type != win::DRIVE_CDROM)
        return TRUE;
    const std::string root = path.substr(0, 3);
    const int slot = std::toupper(static_cast<unsigned char>(path[0])) - 'A';
    if (slot < 0 || slot >= 26)
        return FALSE;
    DWORD serial = 0;
    if (!win::GetVolumeSerialNumber(root, serial)) {
        // Forgetting the serial lets whichever disc is readable next be accepted as a first one.
        m_dwVolumeSerial[slot] = 0xFFFFFFFF;
        return FALSE;
    }
    const bool unchanged = m_dwVolumeSerial[slot] == serial || m_dwVolumeSerial[slot] == 0xFFFFFFFF;
    m_dwVolumeSerial[slot] = serial;
    return unchanged ? TRUE : FALSE;
}

BOOL CFindDirectory::DirectoryExists(const std::string& path) {
    // Three characters mean a root such as "C:\", which has no directory entry of its own to find.
    // A drive's item is therefore never deleted as vanished.
    if (path.size() == 3)
        return TRUE;
    win::FindFile find;
    if (!find.First(path))
        return FALSE;
    return find.Data().IsDirectory() ? TRUE : FALSE;
}

int CFindDirectory::DeleteChildren(HTREEITEM item) {
    int count = 0;
    HTREEITEM child = m_tree.GetChildItem(item);
    while (child) {
        // Fetched before the delete, after which the child's handle is no longer valid.
        HTREEITEM next = m_tree.GetNextSiblingItem(child);
        m_tree.DeleteItem(child);
        child = next;
        ++count;
    }
    return count;
}

HTREEITEM CFindDirectory::GetDriveItem(HTREEITEM item) {
    while (HTREEITEM parent = m_tree.GetParentItem(item))
        item = parent;
    return item;
}

BOOL CFindDirectory::IsDriveItem(HTREEITEM item) {
    return m_tree.GetParentItem(item) == nullptr;
}

void CFindDirectory::OnItemExpandingTree(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* nm = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    CWaitCursor wait;
    HTREEITEM item = nm->itemNew.hItem;
    const std::string path = GetItemPath(item);
    *pResult = 0;
    // The listing under the drive is stale, so the whole drive goes back to one placeholder. A
    // result of 1 stops the control from carrying out the expansion or collapse.
    if (!IsMediaUnchanged(path)) {
        HTREEITEM drive = GetDriveItem(item);
        m_tree.Expand(drive, TVE_COLLAPSE);
        DeleteChildren(drive);
        AddPlaceholder(drive);
        *pResult = 1;
        return;
    }
    // The item no longer exists after this, so the result must be 1 to keep the control from going
    // on with it.
    if (!DirectoryExists(path)) {
        m_tree.DeleteItem(item);
        *pResult = 1;
        return;
    }
    if (nm->action == TVE_EXPAND) {
        // Removes the placeholder or an older listing, so nothing appears twice.
        DeleteChildren(item);
        if (AddSubdirectories(item, path) == 0)
            *pResult = 1; // an empty directory stays closed and loses its button
        return;
    }
    // Collapsing forgets the listing; the next expansion reads the disk afresh.
    DeleteChildren(item);
    // A drive gets its button back unconditionally; a directory is searched again and loses it if
    // its subdirectories are gone.
    if (IsDriveItem(item))
        AddPlaceholder(item);
    else
        AddPlaceholderIfSubdirs(item, path);
}

void CFindDirectory::OnOK() {
    HTREEITEM selected = m_tree.GetSelectedItem();
    if (!selected) {
        win::MessageBox(GetSafeHwnd(), "There is no directory selected!\nTry Again.", "Error",
                        win::MB_OK | win::MB_ICONERROR);
        return;
    }
    m_strDirectory = GetItemPath(selected);
    CDialog::OnOK();
}
