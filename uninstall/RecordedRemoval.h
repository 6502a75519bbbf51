#pragma once

#include "engine/InstallRecord.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Removes what the installations recorded that they wrote beneath their
// directories (the installation directories, or the Start Menu folders) and
// nothing else: a file only while it still has the size and modification
// time the installation gave it, a directory only when an installation
// created it and it is empty. No link is ever followed and no mount point
// crossed below the folder an installation was made in: a link or a mount
// found where the record has a file or directory is left alone and named.
// A drive root and the Programs folder are never removed.
struct RemovalOutcome {
    enum class Result {
        Removed,       // everything the installation wrote is gone
        KeptUserFiles, // it is gone, but the kept lists name what stays
        Failed,        // a file or directory could not be removed; the last error tells why
    };
    Result result = Result::Removed;
    // Files (and links, and the user's own folders) that stay: the user's,
    // or changed since they were installed. Windows paths.
    std::vector<std::string> keptFiles;
    // Directories the installation made that stay because they hold those.
    std::vector<std::string> keptDirectories;
    bool systemTextShown = false; // with Failed: whether the failing call was a file deletion
    std::string failedRoot;       // with Failed: the installation root it failed in
};

// The part of a record that lies beneath some directories: only these
// entries may be removed there. Made by RecordedTreeBeneath, which leaves
// out every path outside the directories, and a drive root or the Programs
// folder among the directories.
struct RecordedTree {
    std::vector<std::string> roots;
    std::vector<InstallRecord::File> files;      // in the order they were written
    std::vector<std::string> createdDirectories; // removable ones only, deepest first

    // What removing the tree steps through: every file and every directory.
    int Steps() const;
};

// The files are taken over (a large record's are moved, not copied).
RecordedTree RecordedTreeBeneath(const std::vector<std::string>& roots,
                                 std::vector<InstallRecord::File> files,
                                 const std::vector<std::string>& createdDirectories);

// Everything the record's installations copied, beneath every installation
// directory it names, and every shortcut they wrote, beneath the Start Menu
// folders they made: the record's files and shortcuts are taken over, and
// it keeps only its directories and folders.
std::pair<RecordedTree, RecordedTree> TakeTrees(InstallRecord& record);

// `step` is called once for every entry of the tree dealt with, whether it
// was removed, kept or already gone, so a bar of tree.Steps() steps is full
// when the removal ends without a failure. The removal stops at the first
// failure. What stays of the installation's own (a file that could not be
// deleted, what the failure left untried, a directory it made that still
// holds something) is added to `remaining`; what the user changed is theirs
// now and is not.
RemovalOutcome RemoveRecordedTree(const RecordedTree& tree, const std::function<void()>& step,
                                  InstallRecord& remaining);

// The same for a record's lists and one directory of choice.
RemovalOutcome RemoveRecordedTree(const std::string& root,
                                  const std::vector<InstallRecord::File>& files,
                                  const std::vector<std::string>& createdDirectories,
                                  const std::function<void()>& step);

// Whether `path` is `root` or lies beneath it, compared as Windows compares.
bool IsSameOrBeneath(const std::string& path, const std::string& root);

// Whether two paths name the same place, compared as Windows compares.
bool IsSamePath(const std::string& a, const std::string& b);

// The kept files and directories, for a message: the first ten files by
// their path, then how many more.
std::string DescribeKept(const std::vector<std::string>& paths);
