#include "engine/Shortcuts.h"

#include "engine/CopyInstallation.h"
#include "engine/DirectoryWalk.h"
#include "engine/FileSystemHelpers.h"
#include "platform/base/LastError.h"
#include "platform/files/LongWork.h"

using platform::Directory;
using platform::DirectoryEntry;

namespace {

bool IsProgram(const std::string& name) {
    return EndsInExtension(name, "exe");
}

win::ShellLink MakeLink(const std::string& targetPath, const std::string& description) {
    // A field that cannot be set is left out; the link is written all the
    // same.
    win::ShellLink link;
    link.SetPath(targetPath);
    link.SetDescription(description);
    auto slash = targetPath.rfind('\\');
    link.SetWorkingDirectory(slash == std::string::npos ? std::string()
                                                        : targetPath.substr(0, slash));
    return link;
}

} // namespace

win::HRESULT CreateShortcut(const std::string& targetPath, Directory& folder,
                            const std::string& linkName, const std::string& description,
                            InstallJournal& journal, platform::Result& recorded) {
    const std::string link = folder.ChildPath(linkName);
    const std::vector<std::uint8_t> bytes = MakeLink(targetPath, description).Serialize();
    // Recorded before it takes its name, with its own stamp; a link written
    // again (a later program of the same name, or a reinstallation) is one
    // entry with the newest stamp, which keeps the one it replaces until it
    // is named as having taken its place: a program killed in between
    // leaves the old link, still ours.
    recorded = {};
    const platform::Result written =
        folder.WriteFile(linkName, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                         [&](const win::FileStamp& stamp) {
                             recorded = journal.Write(RecordLine::Link(link, stamp));
                             return recorded;
                         });
    if (recorded && written)
        recorded = journal.Write(RecordLine::Named(link));
    return written ? win::S_OK : win::HResultFromWin32(written.Error());
}

std::int64_t CountPrograms(const std::string& directory) {
    std::int64_t count = 0;
    WalkTree(directory, Directory::Below::Confine,
             [&](const Directory&, const DirectoryEntry& file) {
                 count += IsProgram(file.name);
                 return true;
             });
    return count;
}

platform::Result CreateShortcuts(const std::string& directory, Directory& folder,
                                 const std::function<void()>& step, InstallJournal& journal) {
    platform::Result recorded;
    WalkTree(directory, Directory::Below::Confine,
             [&](const Directory& dir, const DirectoryEntry& file) {
                 const std::string& name = file.name;
                 if (!IsProgram(name))
                     return true;
                 // "x.exe" loses its last four characters for the link's
                 // name. A name of four characters or fewer would leave the
                 // link nameless or, with the folder's backslash cut off,
                 // put it beside the folder instead of in it: it gets none.
                 // A link whose path Windows would refuse as too long is
                 // one that cannot be written: passed over like any other.
                 const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : "";
                 // Named as the folder holds it when it is there already,
                 // however the program's name is spelt.
                 const std::string linkName = stem.empty() ? "" : folder.NameAsHeld(stem + ".lnk");
                 if (!stem.empty() && folder.ChildPath(linkName).size() <= kMaxPath - 1) {
                     // Its own result is passed over: a link that cannot
                     // be written is skipped. A record that cannot be
                     // written ends the walk.
                     (void)CreateShortcut(dir.ChildPath(name), folder, linkName, stem, journal,
                                          recorded);
                     if (!recorded)
                         return false;
                 }
                 if (step)
                     step();
                 platform::KeepResponsive();
                 return true;
             });
    return recorded;
}

platform::Result OpenShortcutFolder(const std::string& folder, InstallJournal& journal,
                                    Directory& opened) {
    // Recorded as made before it is made, so a program killed in between
    // leaves no folder that the record does not name.
    std::string recorded;
    bool made = false;
    const platform::Result ok = opened.OpenOrMake(
        folder, Directory::Below::Confine,
        [&](const std::string& path) {
            recorded = path;
            return journal.Write(RecordLine::Folder(path, true));
        },
        made);
    if (platform::Result finished = FinishRecordedMaking(ok, made, recorded, journal); !finished)
        return finished;
    // There already (or made a moment ago by another program): not ours.
    if (made)
        return {};
    return journal.Write(RecordLine::Folder(opened.Path(), false));
}
