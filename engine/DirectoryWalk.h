#pragma once

#include "platform/files/Directory.h"

#include <functional>
#include <string>

// The walk by which the size count, the file counts and the shortcuts list a
// tree: every name beginning with a dot skipped, entries in the file
// system's own order, depth first, and whatever is not a directory counted
// as a file. A link is taken for what it leads to only where links are
// followed and a path could follow it (never out of its drive); anywhere
// else it is a file of no size that cannot be read. The copy skips the same
// names but walks the tree itself, and fails where this walk would take a
// folder for empty; the removal goes by the record, not by a walk.

// Whether the walk passes over an entry of this name.
bool IsSkippedByWalks(const std::string& name);

// The file visitor of a walk: the directory holding the file, and the file.
// False reports a failure, which ends the walk of every enclosing directory.
using FileVisitor =
    std::function<bool(const platform::Directory& directory, const platform::DirectoryEntry& file)>;

// Walks the tree of an open directory. A subdirectory that cannot be opened
// or listed is taken as empty.
bool WalkTree(const platform::Directory& directory, const FileVisitor& onFile);

// The same from a Windows path; a directory that cannot be opened is empty.
bool WalkTree(const std::string& directory, platform::Directory::Below below,
              const FileVisitor& onFile);
