#include "engine/CopyInstallation.h"

#include "engine/DirectoryWalk.h"
#include "engine/FileSystemHelpers.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/LongWork.h"

namespace {

void Show(const CopyProgress& progress, const std::string& status) {
    if (progress.showStatus)
        progress.showStatus(status);
}

// Creates a directory unless something of that name is there already. A
// drive root ("E:", which the destination page accepts) is no entry that a
// search finds, so it is asked for as a directory instead. Another program
// making the same directory first is no failure.
bool EnsureDirectory(const std::string& path, InstallJournal& journal) {
    auto isDirectory = [&] {
        const DWORD attributes = win::GetFileAttributes(path);
        return attributes != win::INVALID_FILE_ATTRIBUTES &&
               (attributes & win::FILE_ATTRIBUTE_DIRECTORY);
    };
    if (FileExists(path) || isDirectory()) {
        // A copy killed part-way may have left its temporary files here.
        win::RemoveCopyLeftovers(path);
        return true;
    }
    // Recorded first, for the same reason as a file: no directory may exist
    // that the record does not name.
    journal.DirectoryMade(path);
    if (!win::CreateDirectory(path)) {
        const DWORD error = win::GetLastError();
        if (error == win::ERROR_ALREADY_EXISTS && isDirectory())
            return true;
        win::SetLastError(error);
        return false;
    }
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
                   const CopyProgress& progress, InstallJournal& journal) {
    bool ok = ForEachEntryOrFail(source, [&](const win::FindData& entry) {
        const std::string& name = entry.Name();
        const std::string to = ChildPath(target, name);
        if (entry.IsDirectory()) {
            if (!EnsureDirectory(to, journal))
                return false;
            if (NamesADemo(name))
                Show(progress, FormatStatus(format, name));
            return CopyDirectory(ChildPath(source, name), to, format, progress, journal);
        }
        // Left with the archive attribute alone, whatever the CD's file
        // carried; set on the copy before it takes its name. The stamp is
        // the copy's own, as its file system keeps it, so Uninstall never
        // takes an untouched file for one the user changed. It is recorded
        // before the file takes its name: a program killed in between leaves
        // a record of a file that is not there, which Uninstall passes over,
        // never a file that no record names.
        if (!win::CopyFile(
                ChildPath(source, name), to, FALSE, win::FILE_ATTRIBUTE_ARCHIVE,
                [&](const win::FileStamp& written) { journal.FileWritten(to, written); }))
            return false;
        journal.Checkpoint();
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
                      const CopyProgress& progress, InstallJournal& journal) {
    journal.BeginInstallation(destination);
    const std::string bin = destination + "\\bin";
    const std::string src = destination + "\\src";
    if (!EnsureDirectory(destination, journal) || !EnsureDirectory(bin, journal) ||
        !EnsureDirectory(src, journal))
        return false;
    Show(progress, kInstallingExecutables);
    auto copyTree = [&](const char* name, const std::string& target, const char* format) {
        if (progress.treeBegins)
            progress.treeBegins(format);
        const std::string source = programDirectory + "\\" + name;
        // A disc without this tree has nothing of it to install; a folder
        // that goes missing during the copy is another matter.
        if (win::GetFileAttributes(source) == win::INVALID_FILE_ATTRIBUTES &&
            (win::GetLastError() == win::ERROR_FILE_NOT_FOUND ||
             win::GetLastError() == win::ERROR_PATH_NOT_FOUND)) {
            if (progress.step)
                progress.step();
            return true;
        }
        return CopyDirectory(source, target, format, progress, journal);
    };
    return copyTree("bin", bin, kExecutableFormat) && copyTree("src", src, kSourceFormat);
}
