#pragma once

#include "uninstall/RecordedRemoval.h"

#include <string>
#include <string_view>

// The message that names what the removal of one directory left behind:
// the files that stay (`filesHeading`), the folders the user made there,
// which stay with all they hold, and the installation's own folders that
// stay because they hold either (`foldersHeading`), then `closing`. Each
// list is in the order a person reads it, numbers by their value.
std::string KeptMessage(const RemovalOutcome& outcome, std::string_view filesHeading,
                        std::string_view foldersHeading, std::string_view closing);
