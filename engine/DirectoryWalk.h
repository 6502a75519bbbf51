#pragma once

#include "platform/files/FileSystem.h"

#include <functional>
#include <string>

// The one rule by which every size count, file count, copy, shortcut walk and
// removal lists a directory: the pattern "\*.*", every name beginning with a
// dot skipped, entries in the file system's own order, a directory that
// cannot be listed treated as empty, and the first failure ending the walk.

// Lists one directory without descending. `visit` returns false to report a
// failure, which ends the listing; the result is false then.
bool ForEachEntry(const std::string& directory,
                  const std::function<bool(const win::FindData&)>& visit);

// The same, except that a directory that cannot be listed, or whose listing
// fails part-way, is a failure (the last error tells why) instead of an
// empty one: a copy that passed over it would report a partial copy as done.
bool ForEachEntryOrFail(const std::string& directory,
                        const std::function<bool(const win::FindData&)>& visit);

struct TreeVisitor {
    // A file in `directory`. False reports a failure.
    std::function<bool(const std::string& directory, const win::FindData& file)> onFile{};
    // A subdirectory `path` about to be walked. False reports a failure.
    std::function<bool(const std::string& path, const win::FindData& entry)> onEnterDirectory{};
    // After the last entry of `directory` (the walked one included).
    std::function<bool(const std::string& directory)> onLeaveDirectory{};
};

// Walks a tree depth first: each subdirectory's whole subtree is finished
// before the next entry is taken. A failure inside a subdirectory ends the
// walk of every directory that encloses it.
bool WalkTree(const std::string& directory, const TreeVisitor& visitor);

// "%s\%s": a child path.
std::string ChildPath(const std::string& directory, const std::string& name);
