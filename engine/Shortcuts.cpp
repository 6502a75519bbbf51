#include "engine/Shortcuts.h"

#include "engine/DirectoryWalk.h"
#include "engine/FileSystemHelpers.h"
#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/LongWork.h"
#include "platform/files/WindowsPath.h"

namespace {

bool IsProgram(const std::string& name) {
    std::string_view tail = name;
    if (tail.size() > 3)
        tail = tail.substr(tail.size() - 3);
    return platform::NamesEqualIgnoringCase(tail, "exe");
}

// The link's stamp as its file system keeps it; a link written again (a
// later program of the same name) is one entry with the newest stamp.
void RecordShortcut(InstallJournal& journal, const std::string& link) {
    journal.ShortcutWritten(link, win::GetFileStamp(link).value_or(win::FileStamp{}));
    journal.Checkpoint();
}

} // namespace

win::HRESULT CreateShortcut(const std::string& targetPath, const std::string& linkPath,
                            const std::string& description) {
    // A field that cannot be set is left out; the link is written all the
    // same, and only the save's result counts.
    win::ShellLink link;
    link.SetPath(targetPath);
    link.SetDescription(description);
    auto slash = targetPath.rfind('\\');
    link.SetWorkingDirectory(slash == std::string::npos ? std::string()
                                                        : targetPath.substr(0, slash));
    return link.Save(linkPath);
}

std::int64_t CountPrograms(const std::string& directory) {
    std::int64_t count = 0;
    CountFiles(directory, "exe", count);
    return count;
}

BOOL CreateShortcuts(const std::string& directory, const std::string& folder,
                     const std::function<void()>& step, InstallJournal& journal) {
    WalkTree(directory, {.onFile = [&](const std::string& dir, const win::FindData& file) {
                 const std::string& name = file.Name();
                 if (!IsProgram(name))
                     return true;
                 // "x.exe" loses its last four characters for the
                 // link's name. A name of four characters or
                 // fewer would leave the link nameless or, with
                 // the folder's backslash cut off, put it beside
                 // the folder instead of in it: it gets none.
                 if (name.size() > 4) {
                     const std::string stem = name.substr(0, name.size() - 4);
                     const std::string link = ChildPath(folder, stem) + ".lnk";
                     if (win::Succeeded(CreateShortcut(ChildPath(dir, name), link, stem)))
                         RecordShortcut(journal, link);
                 }
                 if (step)
                     step();
                 platform::KeepResponsive();
                 return true;
             }});
    return TRUE;
}

bool EnsureShortcutFolder(const std::string& folder, InstallJournal& journal) {
    if (FileExists(folder)) {
        journal.FolderUsed(folder, false);
        return true;
    }
    if (!win::CreateDirectory(folder)) {
        // Made a moment ago by another program: it is there, but not ours.
        const DWORD error = win::GetLastError();
        if (error != win::ERROR_ALREADY_EXISTS || !FileExists(folder)) {
            win::SetLastError(error);
            return false;
        }
        journal.FolderUsed(folder, false);
        return true;
    }
    journal.FolderUsed(folder, true);
    return true;
}
