#pragma once

#include "engine/InstallRecord.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Removes what an installation recorded that it wrote beneath one directory
// (the installation directory, or the Start Menu folder) and nothing else:
// a file only while it still has the size and modification time the
// installation gave it, a directory only when the installation created it
// and it is empty. A drive root and the Programs folder are never removed.
struct RemovalOutcome {
    enum class Result {
        Removed,       // everything the installation wrote is gone
        KeptUserFiles, // it is gone, but `keptIn` still holds files the user made or changed
        Failed,        // a file or directory could not be removed; the last error tells why
    };
    Result result = Result::Removed;
    std::string keptIn;           // with KeptUserFiles: the directory that still holds them
    bool systemTextShown = false; // with Failed: whether the failing call was a file deletion
};

// The part of a record that lies beneath one directory: only these entries
// may be removed there. Made by RecordedTreeBeneath, which leaves out every
// path outside the directory, and a drive root or the Programs folder among
// the directories.
struct RecordedTree {
    std::string root;
    std::vector<InstallRecord::File> files;      // in the order they were written
    std::vector<std::string> createdDirectories; // removable ones only

    // What removing the tree steps through: every file and every directory.
    int Steps() const;
};

RecordedTree RecordedTreeBeneath(const std::string& root,
                                 const std::vector<InstallRecord::File>& files,
                                 const std::vector<std::string>& createdDirectories);

// The record's part for the installation directory or for the Start Menu
// folder the settings name. None without a record, or when the record is of
// an installation into another directory: then nothing there is known to be
// the installation's own.
std::optional<RecordedTree> InstalledTree(const std::optional<InstallRecord>& record,
                                          const std::string& installDir);
std::optional<RecordedTree> ShortcutTree(const std::optional<InstallRecord>& record,
                                         const std::string& folder);

// `step` is called once for every entry of the tree dealt with, whether it
// was removed, kept or already gone, so a bar of tree.Steps() steps is full
// when the removal ends without a failure.
RemovalOutcome RemoveRecordedTree(const RecordedTree& tree, const std::function<void()>& step);

// The same for a record's lists and a directory of choice.
RemovalOutcome RemoveRecordedTree(const std::string& root,
                                  const std::vector<InstallRecord::File>& files,
                                  const std::vector<std::string>& createdDirectories,
                                  const std::function<void()>& step);

// Whether `path` is `root` or lies beneath it, compared as Windows compares.
bool IsSameOrBeneath(const std::string& path, const std::string& root);

// Whether two paths name the same place, compared as Windows compares.
bool IsSamePath(const std::string& a, const std::string& b);
