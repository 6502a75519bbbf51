#pragma once

#include "engine/InstallJournal.h"
#include "platform/files/Directory.h"
#include "platform/formats/ShellLink.h"

#include <cstdint>
#include <functional>
#include <string>

// The Start Menu shortcuts, as plain functions; the Updating Shortcuts
// dialog only shows their progress.

// Writes one shortcut file, `linkName` in the open `folder`: the target, the
// description, and the target's own directory (its path cut at the last
// backslash) as working directory. Returns S_OK or the write's failure.
// The link goes into the journal before it takes its name; `recorded` is
// the journal's result, and a failure there must end the caller's work.
win::HRESULT CreateShortcut(const std::string& targetPath, platform::Directory& folder,
                            const std::string& linkName, const std::string& description,
                            InstallJournal& journal, platform::Result& recorded);

// The programs beneath `directory` that get a shortcut: files at any depth
// whose names end in "exe" in any letter case.
std::int64_t CountPrograms(const std::string& directory);

// One shortcut directly in the open `folder` for every program beneath
// `directory` (a later program of the same name replaces the earlier link).
// A link that cannot be written is skipped without a word; `step` is called
// once per program either way. Each link goes into the journal before it
// takes its name; the journal's failure when it cannot be written (nothing
// more is made then).
platform::Result CreateShortcuts(const std::string& directory, platform::Directory& folder,
                                 const std::function<void()>& step, InstallJournal& journal);

// Opens the Start Menu folder, made when it is missing (one level, as the
// system's call does), or why not. The journal notes the folder, as the
// file system made it, and whether it was made here, before it is made.
platform::Result OpenShortcutFolder(const std::string& folder, InstallJournal& journal,
                                    platform::Directory& opened);
