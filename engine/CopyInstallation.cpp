#include "engine/CopyInstallation.h"

#include "engine/DirectoryWalk.h"
#include "engine/FileSystemHelpers.h"
#include "platform/FileSystem.h"
#include "platform/LongWork.h"

namespace {

void Show(const CopyProgress& progress, const std::string& status) {
    if (progress.showStatus)
        progress.showStatus(status);
}

// Creates a directory unless something of that name is there already. A
// drive root ("E:", which the destination page accepts) is no entry that a
// search finds, so it is asked for as a directory instead.
bool EnsureDirectory(const std::string& path, InstallRecord& record) {
    if (FileExists(path))
        return true;
    const DWORD attributes = win::GetFileAttributes(path);
    if (attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY))
        return true;
    if (!win::CreateDirectory(path))
        return false;
    record.directories.push_back(path);
    return true;
}

} // namespace

bool NamesADemo(const std::string& name) {
    return name != "res" && name != "Template" && name != "Direct3DAppWiz";
}

std::string FormatStatus(const std::string& format, const std::string& name) {
    // The name is put in as text, never read as a format of its own.
    std::string text = format;
    auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

bool CopyDirectory(const std::string& source, const std::string& target, const std::string& format,
                   const CopyProgress& progress, InstallRecord& record) {
    bool ok = ForEachEntry(source, [&](const win::FindData& entry) {
        const std::string& name = entry.Name();
        const std::string to = ChildPath(target, name);
        if (entry.IsDirectory()) {
            if (!EnsureDirectory(to, record))
                return false;
            if (NamesADemo(name))
                Show(progress, FormatStatus(format, name));
            return CopyDirectory(ChildPath(source, name), to, format, progress, record);
        }
        // Left with the archive attribute alone, whatever the CD's file
        // carried; set on the copy before it takes its name.
        if (!win::CopyFile(ChildPath(source, name), to, FALSE, win::FILE_ATTRIBUTE_ARCHIVE))
            return false;
        // The copy keeps the source's size and modification time.
        const struct timespec mtime = entry.LastWriteTime();
        record.files.push_back(
            {to, entry.Size(), std::int64_t{mtime.tv_sec} * 1000000000 + mtime.tv_nsec});
        platform::KeepResponsive();
        return true;
    });
    if (!ok)
        return false;
    if (progress.step)
        progress.step();
    return true;
}

int CountCopySteps(const std::string& programDirectory) {
    int steps = 0;
    auto count = [&](const std::string& root) {
        ++steps;
        WalkTree(root, {.onEnterDirectory = [&](const std::string&, const win::FindData&) {
                     ++steps;
                     return true;
                 }});
    };
    count(programDirectory + "\\bin");
    count(programDirectory + "\\src");
    return steps;
}

bool CopyInstallation(const std::string& programDirectory, const std::string& destination,
                      const CopyProgress& progress, InstallRecord& record) {
    record.installDir = destination;
    const std::string bin = destination + "\\bin";
    const std::string src = destination + "\\src";
    if (!EnsureDirectory(destination, record) || !EnsureDirectory(bin, record) ||
        !EnsureDirectory(src, record))
        return false;
    Show(progress, kInstallingExecutables);
    auto copyTree = [&](const char* name, const std::string& target, const char* format) {
        if (progress.treeBegins)
            progress.treeBegins(format);
        return CopyDirectory(programDirectory + "\\" + name, target, format, progress, record);
    };
    return copyTree("bin", bin, kExecutableFormat) && copyTree("src", src, kSourceFormat);
}
