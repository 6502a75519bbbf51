#include "engine/CopyInstallation.h"

#include "engine/DirectoryWalk.h"
#include "engine/FileSystemHelpers.h"
#include "platform/base/LastError.h"
#include "platform/files/DirectoryReader.h"
#include "platform/files/DirectoryWriter.h"
#include "platform/files/FileSystem.h"
#include "platform/files/LongWork.h"
#include "platform/files/WindowsPath.h"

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
    // A copy killed part-way may have left its temporary files in a folder
    // that is there already; the copy clears them as it opens the folder.
    if (FileExists(path) || isDirectory())
        return true;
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

namespace {

// The copy of one tree, walked with the source and the target directory
// each held open, so every file costs the same few calls whatever the depth
// and however full its folder: nothing is looked up from the drive's root
// again below the tree's two roots.
class TreeCopy {
public:
    TreeCopy(const std::string& format, const CopyProgress& progress, InstallJournal& journal)
        : m_format(format), m_progress(progress), m_journal(journal) {}

    bool Copy(platform::DirectoryReader& source, const std::string& sourcePath,
              platform::DirectoryWriter& target, const std::string& targetPath) {
        platform::DirectoryReader::Entry entry;
        while (source.Next(entry)) {
            const std::string& name = entry.name;
            if (name.empty() || name[0] == '.')
                continue;
            const std::string from = ChildPath(sourcePath, name);
            const std::string to = ChildPath(targetPath, name);
            // Only what a Windows path can name is copied, as a path would be refused.
            DWORD refusal = from.size() > kMaxPath - 1 || to.size() > kMaxPath - 1
                                ? DWORD{win::ERROR_FILENAME_EXCED_RANGE}
                                : platform::EntryNameError(name);
            if (refusal != win::ERROR_SUCCESS)
                return win::Fail(refusal);
            if (entry.directory) {
                platform::DirectoryWriter targetChild;
                // Recorded before it is made: no directory may exist that the
                // record does not name.
                if (!target.OpenSubdirectory(
                        name, to, [&] { m_journal.DirectoryMade(to); }, targetChild))
                    return false;
                if (NamesADemo(name))
                    Show(m_progress, FormatStatus(m_format, name));
                platform::DirectoryReader sourceChild;
                if (!sourceChild.OpenSubdirectory(source, entry, from) ||
                    !Copy(sourceChild, from, targetChild, to))
                    return false;
                continue;
            }
            // Left with the archive attribute alone, whatever the CD's file
            // carried; set on the copy before it takes its name. The stamp is
            // the copy's own, as its file system keeps it, so Uninstall never
            // takes an untouched file for one the user changed. It is recorded
            // before the file takes its name: a program killed in between
            // leaves a record of a file that is not there, which Uninstall
            // passes over, never a file that no record names.
            if (!target.CopyFrom(
                    source, entry, from, name, to, win::FILE_ATTRIBUTE_ARCHIVE,
                    [&](const win::FileStamp& written) { m_journal.FileWritten(to, written); }))
                return false;
            m_journal.Checkpoint();
            platform::KeepResponsive();
        }
        if (win::GetLastError() != win::ERROR_NO_MORE_FILES)
            return false; // the listing failed part-way: a partial copy is no copy
        if (m_progress.step)
            m_progress.step();
        return true;
    }

private:
    const std::string& m_format;
    const CopyProgress& m_progress;
    InstallJournal& m_journal;
};

} // namespace

bool CopyDirectory(const std::string& source, const std::string& target, const std::string& format,
                   const CopyProgress& progress, InstallJournal& journal) {
    platform::DirectoryReader from;
    platform::DirectoryWriter to;
    if (!from.Open(source) || !to.Open(target))
        return false;
    return TreeCopy(format, progress, journal).Copy(from, source, to, target);
}

namespace {

// The steps of one tree: its root and every directory beneath it, each
// listed once through its own descriptor. A directory that cannot be
// listed counts alone, as a walk takes it for empty.
int CountSteps(platform::DirectoryReader& directory, const std::string& path) {
    int steps = 1;
    platform::DirectoryReader::Entry entry;
    while (directory.Next(entry)) {
        if (entry.name.empty() || entry.name[0] == '.' || !entry.directory)
            continue;
        const std::string child = ChildPath(path, entry.name);
        platform::DirectoryReader reader;
        steps += reader.OpenSubdirectory(directory, entry, child) ? CountSteps(reader, child) : 1;
    }
    return steps;
}

} // namespace

int CountCopySteps(const std::string& programDirectory) {
    int steps = 0;
    for (const char* tree : {"\\bin", "\\src"}) {
        const std::string root = programDirectory + tree;
        platform::DirectoryReader reader;
        steps += reader.Open(root) ? CountSteps(reader, root) : 1;
    }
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
