#pragma once

#include "engine/InstallJournal.h"
#include "platform/files/Directory.h"

#include <functional>
#include <string>

// The copy of the CD's "bin" and "src" trees, as plain functions that report
// their progress; the Copying dialog only shows what they report. Every
// failure returns at once with its error, which the dialog hands to
// ShowLastError, and nothing after it is copied.

struct CopyProgress {
    // A new text for the status line.
    std::function<void(const std::string& status)> showStatus;
    // One directory finished (the bar's step).
    std::function<void()> step;
    // The status format of the tree whose copy begins.
    std::function<void(const std::string& format)> treeBegins;
};

// The status line's texts.
inline constexpr const char* kInstallingExecutables = "Installing Demo Executables...";
inline constexpr const char* kExecutableFormat = "Installing %s executable...";
inline constexpr const char* kSourceFormat = "Installing %s source...";

// Whether a directory of this name changes the status line: resource,
// template and wizard folders are parts of a demo, not demos, so they leave
// it as it was. The names are compared exactly, letter case included.
bool NamesADemo(const std::string& name);

// `format` with its one "%s" replaced by `name`.
std::string FormatStatus(const std::string& format, const std::string& name);

// Opens the subdirectory `name` of `parent`, made when missing and then
// recorded in the journal before it is made. Fails when it cannot be made
// or opened, or the journal cannot be written.
platform::Result MakeRecordedSubdirectory(platform::Directory& parent, const std::string& name,
                                          InstallJournal& journal, platform::Directory& child);

// After a directory's making was recorded as `recorded` (empty: it was not
// asked to be made): takes the entry back when it was not made after all.
// The result is `opened`, or the journal's failure.
platform::Result FinishRecordedMaking(platform::Result opened, bool made,
                                      const std::string& recorded, InstallJournal& journal);

// Copies the tree `source` into the open directory `target`: every
// subdirectory created when missing and announced through showStatus (see
// NamesADemo), every file copied over an existing one and left with the
// archive attribute alone, one step after the last entry of every directory
// (the root included). Dot-names are not copied. A source directory that
// cannot be listed, and an entry that is neither a file nor a directory,
// fail the copy. Every directory and every file goes into the journal
// before it takes its name.
platform::Result CopyDirectory(const platform::Directory& source, platform::Directory& target,
                               const std::string& format, const CopyProgress& progress,
                               InstallJournal& journal);

// The steps a copy of the program directory's trees takes: every directory
// of P\bin and P\src at every depth, the two roots included.
int CountCopySteps(const std::string& programDirectory);

// The whole installation copy: creates the destination, D\bin and D\src
// when missing (only the last level: a missing parent fails), then copies
// P\bin into D\bin and P\src into D\src; a tree that the CD lacks, or that
// is a file there, is empty. The journal gets the destination, every
// directory created (parents first) and every file written, each as the
// file system made it, and a failure to write it fails the copy.
platform::Result CopyInstallation(const std::string& programDirectory,
                                  const std::string& destination, const CopyProgress& progress,
                                  InstallJournal& journal);
