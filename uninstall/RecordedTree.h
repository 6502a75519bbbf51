#pragma once

#include "engine/InstallRecord.h"
#include "platform/files/WinPath.h"

#include <utility>
#include <vector>

// The part of a record that lies beneath some roots (the installation
// directories, or the Start Menu folders): only these entries may be
// removed there. Every path outside the roots is left out, and so are a
// drive root and the Programs folder among the directories, which are never
// removed.
struct RecordedTree {
    struct Root {
        platform::WinPath path;
        bool made = false; // an installation made it: it goes when it is empty
    };
    enum class Kind { Files, Shortcuts };
    Kind kind = Kind::Files;                // which of the record's lists its files came from
    std::vector<Root> roots;                // in the record's order
    std::vector<InstallRecord::File> files; // in the order they were written
    std::vector<platform::WinPath> createdDirectories; // removable ones only, deepest first

    // Made from a record's lists: a root is made when it is among the
    // directories made. The files are taken over (a large record's are
    // moved, not copied).
    static RecordedTree Beneath(const std::vector<std::string>& roots,
                                std::vector<InstallRecord::File> files,
                                const std::vector<std::string>& createdDirectories);

    // What removing the tree steps through: every file and every directory.
    int Steps() const;
    // The deepest root that holds `path` (or is it): none for a path outside.
    const Root* RootOf(const platform::WinPath& path) const;
    // Likewise for a path in normal form, looked at where it is.
    const Root* RootHolding(std::string_view normalPath) const;
};

// Everything the record's installations copied, beneath every installation
// directory it names, and every shortcut they wrote, beneath the Start Menu
// folders they used: the record's files and shortcuts are taken over, and it
// keeps only its directories and folders.
std::pair<RecordedTree, RecordedTree> TakeTrees(InstallRecord& record);
