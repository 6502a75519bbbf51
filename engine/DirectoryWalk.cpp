/*
 * Walks a directory tree depth first, handing each entry that is not a directory to a visitor. The
 * path overload only opens the root and passes it to the recursive one, where a false from the
 * visitor unwinds through every level.
 */
#include "engine/DirectoryWalk.h"

bool IsSkippedByWalks(const std::string& name) {
    return name.empty() || name[0] == '.';
}

bool WalkTree(const platform::Directory& directory, const FileVisitor& onFile) {
    std::vector<platform::DirectoryEntry> entries;
    (void)directory.List(entries); // what it could not list is taken as empty
    for (const platform::DirectoryEntry& entry : entries) {
        if (IsSkippedByWalks(entry.name))
            continue;
        if (entry.kind == platform::EntryKind::Directory) {
            platform::Directory child;
            // The open is tested first, so a folder that will not open is passed over and only a
            // visitor's refusal ends the walk.
            if (directory.OpenSubdirectory(entry.name, child) == platform::Directory::Opened::Yes &&
                !WalkTree(child, onFile))
                return false;
        } else if (!onFile(directory, entry)) {
            return false;
        }
    }
    return true;
}

bool WalkTree(const std::string& directory, platform::Directory::Below below,
              const FileVisitor& onFile) {
    platform::Directory root;
    if (root.Open(directory, below) != platform::Directory::Opened::Yes)
        return true;
    return WalkTree(root, onFile);
}
