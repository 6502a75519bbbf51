#pragma once

#include "uninstall/RemovalOutcome.h"

#include <string>
#include <string_view>

// The message that names what the removal of one stage left behind: the
// files that stay (`filesHeading`), the folders the user made there, which
// stay with all they hold, the installation's own folders that stay because
// they hold either (`foldersHeading`), and the folders that were there
// before the installation used them (`rootsHeading`), then `closing` when
// there is one. Each list is in the order a person reads it, numbers by
// their value. A list too long for the box names its first paths and how
// many more; then `details` names every path of every list, for the box's
// details, so each kept path can be read.
struct KeptText {
    std::string text;
    std::string details; // empty when the text names every path
};
KeptText KeptMessage(const RemovalOutcome& outcome, std::string_view filesHeading,
                     std::string_view foldersHeading, std::string_view rootsHeading,
                     std::string_view closing);
