#pragma once

#include "engine/InstallRecord.h"

#include <functional>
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

// `step` is called once for every file deleted and every directory removed.
RemovalOutcome RemoveRecordedTree(const std::string& root,
                                  const std::vector<InstallRecord::File>& files,
                                  const std::vector<std::string>& createdDirectories,
                                  const std::function<void()>& step);

// How many steps removing this record's trees takes at most, for the bar.
int CountRemovalSteps(const InstallRecord& record);

// Whether `path` is `root` or lies beneath it, compared as Windows compares.
bool IsSameOrBeneath(const std::string& path, const std::string& root);
