#pragma once

#include "engine/InstallRecord.h"
#include "uninstall/RecordedTree.h"
#include "uninstall/RemovalCursor.h"
#include "uninstall/RemovalOutcome.h"

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

// Removes what the installations recorded that they wrote beneath their
// roots (the installation directories, or the Start Menu folders) and
// nothing else: a file only while it still has the size and modification
// time the installation gave it, a directory only when an installation
// created it and it is empty. Each root is reached from the folder that
// holds it, or by its own path when a disk is mounted on it (the user chose
// it so: it is a root like any other); below it no link is ever followed and
// no mount point crossed: a link or a mount found where the record has a
// file or directory is left alone and named. A drive root and the Programs
// folder are never removed.
//
// It goes in two phases, the files and then the directories, and stops at
// the first failure. Whatever stays of the installations' own (a file that
// could not be deleted, what the failure left untried, everything on a
// drive that is away, a directory that still holds something) is added to
// `remaining`; what the user changed is theirs now and is not. `step` is
// called once for every entry dealt with, whether it was removed, kept or
// already gone, so a bar of tree.Steps() steps is full when it ends without
// a failure.
class RecordedRemoval {
public:
    RecordedRemoval(const RecordedTree& tree, std::function<void()> step, InstallRecord& remaining);
    RemovalOutcome Run();

private:
    using Root = RemovalOutcome::Root;
    // Opens every root, telling one that is missing from one whose drive is away.
    void OpenRoots();
    bool RemoveFiles();
    bool RemoveDirectories();
    // Names what the kept directories hold, and the roots that were there before.
    void NameKept();
    // Decides each root's state from what stays beneath it.
    void Conclude();

    Root& RootFor(const platform::WinPath& path);
    bool Available(const Root& root) const { return root.state == Root::State::Removed; }
    // The directory `path`, reached from the deepest root that holds it.
    RemovalCursor::Reached Reach(const platform::WinPath& path);
    void Keep(const std::string& path);
    void Advance();
    void FailAt(const platform::WinPath& where, DWORD error);
    void CollectKept(const platform::WinPath& directory);

    const RecordedTree& m_tree;
    std::function<void()> m_step;
    InstallRecord& m_remaining;
    RemovalOutcome m_outcome;
    RemovalCursor m_cursor;
    std::vector<const InstallRecord::File*> m_leftFiles;
    std::vector<platform::WinPath> m_leftDirectories;
    std::unordered_set<std::string> m_named; // case-folded kept paths
    std::unordered_set<platform::WinPath, platform::WinPath::Hasher> m_made;
    // Roots a disk is mounted on, entered from their own path.
    std::unordered_set<platform::WinPath, platform::WinPath::Hasher> m_mountedRoots;
    bool m_failed = false;
    platform::WinPath m_failedAt;
    DWORD m_failedError = win::ERROR_SUCCESS;
};

// The kept files and directories, for a message: the first ten files by
// their path, then how many more.
std::string DescribeKept(const std::vector<std::string>& paths);
