#include "engine/DirectoryWalk.h"

bool ForEachEntry(const std::string& directory,
                  const std::function<bool(const win::FindData&)>& visit) {
    win::FindFile find;
    if (!find.First(directory + "\\*.*"))
        return true; // unlistable or missing: empty
    do {
        const win::FindData& entry = find.Data();
        if (entry.Name().empty() || entry.Name()[0] == '.')
            continue;
        if (!visit(entry))
            return false;
    } while (find.Next());
    return true;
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
