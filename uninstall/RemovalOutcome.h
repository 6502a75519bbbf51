#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/WinPath.h"

#include <string>
#include <vector>

// What the removal of a recorded tree did, root by root, and what it left.
struct RemovalOutcome {
    enum class Result {
        Removed,       // everything the installations wrote is gone
        KeptUserFiles, // it is gone, but the kept lists name what stays
        Failed,        // something the record names stays; the roots say where
    };
    struct Root {
        enum class State {
            Removed,  // nothing the record names stays beneath it
            Missing,  // it was not there at all (deleted by hand)
            NotReady, // its drive is away: all it holds stays recorded
            Failed,   // something the record names stays beneath it
        };
        platform::WinPath path;
        State state = State::Removed;
        // The system's error to tell right before this root's failure: the
        // failing file's, or the drive's that is not ready; none for a
        // directory that could not be removed, as that call has no text.
        DWORD error = win::ERROR_SUCCESS;
    };

    Result result = Result::Removed;
    std::vector<Root> roots; // in the record's order
    // Files (and links, and the user's own folders) that stay: the user's,
    // or changed since they were installed.
    std::vector<std::string> keptFiles;
    // Directories the installations made that stay because they hold those.
    std::vector<std::string> keptDirectories;
    // Roots that were there before an installation used them: never
    // removed, as they are somebody else's.
    std::vector<std::string> keptRoots;

    bool Failed() const { return result == Result::Failed; }
    bool KeptAnything() const {
        return !keptFiles.empty() || !keptDirectories.empty() || !keptRoots.empty();
    }
    const Root* Find(const platform::WinPath& path) const {
        for (const Root& root : roots)
            if (root.path == path)
                return &root;
        return nullptr;
    }
};
