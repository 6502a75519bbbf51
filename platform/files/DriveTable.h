#pragma once

#include "platform/base/WinTypes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Drive {
    char letter = 0;            // 'A' to 'Z'
    std::filesystem::path root; // the host folder that is the drive's root
    UINT type = win::DRIVE_UNKNOWN;
};

// The drives of the emulated machine: C: (the machine directory's drive_c,
// fixed), Z: (the host's /, fixed), a letter from D: upward for every mounted
// CD-ROM, removable, network or RAM file system, and whatever the table file
// adds or overrides. Lines of the table file read
//     D:  cdrom  /path/to/folder
// with the types fixed, removable, cdrom, remote, ramdisk, or "none" to take
// a letter away; '#' at the start of a line or after a blank starts a
// comment, while a '#' inside a folder name is part of it.
class DriveTable {
public:
    // The current drives in letter order. Mounts and the table file are read
    // again on every call, so a disc that came or went is seen.
    static std::vector<Drive> Drives();

    // One drive by letter (either case), from the cached table.
    static std::optional<Drive> Find(char letter);

    // The drive whose root holds a host path (the longest root that is a
    // prefix of it), from the cached table.
    static std::optional<Drive> Holding(const std::filesystem::path& canonicalHostPath);

    // The drive type a mount of `type` from `source` on the folder `dir`
    // gets a letter as (as /proc/self/mounts gives the three), or nothing
    // when it gets no letter of its own.
    static std::optional<UINT> TypeOfMount(const std::string& source, const std::string& dir,
                                           const std::string& type);

    static const char* TypeName(UINT type);
    static std::optional<UINT> TypeFromName(const std::string& name);
};

} // namespace platform
