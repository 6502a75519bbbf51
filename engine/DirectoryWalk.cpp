#include "engine/DirectoryWalk.h"

#include "platform/base/LastError.h"

namespace {

bool List(const std::string& directory, const std::function<bool(const win::FindData&)>& visit,
          bool unlistableFails) {
    win::FindFile find;
    if (!find.First(directory + "\\*.*")) // unlistable, missing or empty
        return !unlistableFails || win::GetLastError() == win::ERROR_FILE_NOT_FOUND;
    do {
        const win::FindData& entry = find.Data();
        if (entry.Name().empty() || entry.Name()[0] == '.')
            continue;
        if (!visit(entry))
            return false;
    } while (find.Next());
    return !unlistableFails || win::GetLastError() == win::ERROR_NO_MORE_FILES;
}

} // namespace

bool ForEachEntry(const std::string& directory,
                  const std::function<bool(const win::FindData&)>& visit) {
    return List(directory, visit, false);
}

bool ForEachEntryOrFail(const std::string& directory,
                        const std::function<bool(const win::FindData&)>& visit) {
    return List(directory, visit, true);
}

bool WalkTree(const std::string& directory, const TreeVisitor& visitor) {
    bool ok = ForEachEntry(directory, [&](const win::FindData& entry) {
        if (entry.IsDirectory()) {
            std::string path = ChildPath(directory, entry.Name());
            if (visitor.onEnterDirectory && !visitor.onEnterDirectory(path, entry))
                return false;
            return WalkTree(path, visitor);
        }
        return !visitor.onFile || visitor.onFile(directory, entry);
    });
    if (ok && visitor.onLeaveDirectory)
        ok = visitor.onLeaveDirectory(directory);
    return ok;
}

std::string ChildPath(const std::string& directory, const std::string& name) {
    return directory + "\\" + name;
}
