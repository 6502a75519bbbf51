#pragma once

#include "platform/base/LastError.h"
#include "platform/base/WinTypes.h"
#include "platform/files/FileStamp.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// The beginning of a copy's temporary name: a dot, so no directory walk sees
// it; six random characters follow.
inline constexpr const char* kCopyTemporaryPrefix = ".~copy-";

// Whether a name is one a copy gives its temporary file: what a copy killed
// part-way leaves behind, and nothing else.
inline bool IsCopyLeftoverName(std::string_view name) {
    const std::string_view prefix = kCopyTemporaryPrefix;
    return name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix;
}

// Where the archive, hidden and system attributes live (as Samba keeps them).
inline constexpr const char* kAttributeStore = "user.DOSATTRIB";

// Told a new file's stamp, as its file system keeps it, just before the file
// takes its name: false keeps the name from it (the file is dropped, and the
// write fails with ECANCELED), so a record that could not be written never
// misses a file that is there.
using StampHook = std::function<bool(const win::FileStamp&)>;

// Writes a new file into the directory open as `dirFd` (on the device
// `dirDevice`) under `name`, relative to that descriptor alone: `write` fills
// it (returning 0 or an errno), and it takes `mode` and then its name only
// when complete. A new name is written as an unnamed file linked into place
// where the file system can make one, so nothing is ever left behind;
// `replacing` (a file of that name is there) writes under a temporary name
// (a copy leftover's name) and renames it over the old one.
// Returns 0, or the errno of the first failure (nothing is left then).
int PublishFile(int dirFd, dev_t dirDevice, const std::string& name, bool replacing, mode_t mode,
                const std::function<int(int out)>& write, const StampHook& aboutToTakeItsName);

// PublishFile in two halves, so that several files may be announced at
// once before any takes its name: WriteUnnamed writes the file and leaves it
// without its name (0, or the errno of the first failure with nothing left);
// then NameFile gives it its name, or DropFile drops it. Until then the file
// holds a descriptor (an unnamed file) or a temporary name.
struct UnnamedFile {
    int fd = -1;
    std::string temporary;
    win::FileStamp stamp;
};
int WriteUnnamed(int dirFd, dev_t dirDevice, bool replacing, mode_t mode,
                 const std::function<int(int out)>& write, UnnamedFile& file);
int NameFile(int dirFd, const std::string& name, UnnamedFile& file);
void DropFile(int dirFd, UnnamedFile& file);

// The errno of a copy's failure (0: none), and whether it came reading the
// source or writing the copy: a read error on the CD is not a write error
// on the disk.
struct CopyError {
    int err = 0;
    win::Transfer transfer = win::Transfer::Writing;
};

// PublishFile with a copy of the open file `in` (whose own description is
// `source`): its contents, mode, modification time and attributes.
// `attributes` as win::CopyFile takes them (nothing: the source's own).
CopyError WriteCopy(int in, const struct stat& source, int dirFd, dev_t dirDevice,
                    const std::string& name, bool replacing, std::optional<DWORD> attributes,
                    const StampHook& aboutToTakeItsName);

// WriteCopy's first half: the copy, left without its name (see WriteUnnamed).
CopyError WriteCopyUnnamed(int in, const struct stat& source, int dirFd, dev_t dirDevice,
                           bool replacing, std::optional<DWORD> attributes, UnnamedFile& file);

// For tests and benchmarks: whether unnamed files may be used (they are
// when the file system supports them); false writes every copy under a
// temporary name, as on a file system without them.
void UseUnnamedFiles(bool use);

} // namespace platform
