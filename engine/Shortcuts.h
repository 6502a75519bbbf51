#pragma once

#include "engine/InstallJournal.h"
#include "platform/formats/ShellLink.h"

#include <cstdint>
#include <functional>
#include <string>

// The Start Menu shortcuts, as plain functions; the Updating Shortcuts
// dialog only shows their progress.

// Writes one shortcut file: the target, the description, and the target's
// own directory (its path cut at the last backslash) as working directory.
// Returns the first failure, or S_OK.
win::HRESULT CreateShortcut(const std::string& targetPath, const std::string& linkPath,
                            const std::string& description);

// The programs beneath `directory` that get a shortcut: files at any depth
// whose names end in "exe" in any letter case.
std::int64_t CountPrograms(const std::string& directory);

// One shortcut directly in `folder` for every program beneath `directory`
// (a later program of the same name replaces the earlier link). A link that
// cannot be written is skipped without a word; `step` is called once per
// program either way. Links written go into the journal as they are written.
BOOL CreateShortcuts(const std::string& directory, const std::string& folder,
                     const std::function<void()>& step, InstallJournal& journal);

// Creates the Start Menu folder when it is missing (one level, as the
// system's call does). False with the last error set when that fails. The
// journal notes the folder, and whether it was made here.
bool EnsureShortcutFolder(const std::string& folder, InstallJournal& journal);
