#pragma once

#include "platform/base/Result.h"
#include "platform/base/WinTypes.h"
#include "platform/files/FileCopy.h"
#include "platform/files/FileStamp.h"
#include "platform/files/WinPath.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace platform {

// What an entry of a directory is. A link counts as a link in a directory
// that follows none; where links are followed, one that leads somewhere
// allowed counts as what it leads to, and one that does not (out of the
// drive, or nowhere) stays a link that cannot be used.
enum class EntryKind { File, Directory, Link, Other };

struct DirectoryEntry {
    std::string name;
    EntryKind kind = EntryKind::File;
    bool link = false; // a symbolic link, whatever it counts as
};

// A directory held open: every walk, copy, shortcut and removal reaches its
// files through one of these, opened once from a Windows path and then
// going down by names, so each entry costs the same whatever the depth and
// nothing is looked up from the drive's root again. Names are found without
// regard to case, as paths are, through one index of the names the
// directory holds, read once when first needed and kept up to date with
// what is made or removed through this object. Nothing is held open
// beyond the object's life.
//
// A directory opened as `Below::Confine` (an installation and everything
// beneath it) never follows a link on the way from its drive's root, and
// no link and no mount point below it is ever crossed: whatever is written
// or removed there is where the record says. `Below::Follow` (the CD being
// read) follows a link only as far as a path would be followed, never out of
// its drive.
class Directory {
public:
    enum class Below { Follow, Confine };
    enum class Opened { Yes, Missing, NotDirectory, Link, Mount, Failed };

    Directory() = default;
    ~Directory();
    Directory(Directory&& other) noexcept;
    Directory& operator=(Directory&& other) noexcept;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // Every call gives its error in its result and leaves the thread's last
    // error alone.

    // Opens a directory by its Windows path. The file work (walks, copy,
    // shortcuts, removal) looks a path up only here and goes on by names
    // from what it opened. Outside the file work, the Windows-style calls,
    // the folder view, the version and shortcut readers, the library
    // loader and the kept-files message look their paths up themselves.
    // Link: a link stands on the way or in its place (where links are not
    // followed) or leads out of the drive. Missing and Failed come with
    // their error; a directory its owner may not read or enter fails with
    // ERROR_ACCESS_DENIED, whoever asks.
    Outcome<Opened> Open(std::string_view windowsPath, Below below);

    // Opens the directory of a Windows path, making its last level when it
    // is missing (a missing parent fails with ERROR_PATH_NOT_FOUND). Before
    // it is made, `aboutToMake` gets the path as it will be made; a failure
    // from it stops with nothing made, and is the result. `made` says
    // whether it was made here. One that is there already is opened for
    // writing: the temporary files a killed copy or save left in it go.
    using MakeHook = std::function<Result(const std::string& path)>;
    // Told a new file's stamp, as its file system keeps it, just before the
    // file takes its name: a failure from it keeps the name from the file
    // (which is dropped) and is the write's result, so a record that could
    // not be written never misses a file that is there.
    using NamingHook = std::function<Result(const win::FileStamp& stamp)>;
    Result OpenOrMake(std::string_view windowsPath, Below below, const MakeHook& aboutToMake,
                      bool& made);

    // Another object for the same directory, for another thread to work in
    // while this one goes on being used here: a descriptor of its own and an
    // index of its own, read when first needed. Fails when no descriptor is
    // left.
    Result Duplicate(Directory& copy) const;

    bool IsOpen() const { return m_fd >= 0; }
    // The Windows path, each name as the file system holds it.
    const std::string& Path() const { return m_path; }
    // The same, as a value to compare and combine.
    WinPath Location() const { return WinPath(m_path); }
    // The name of the entry `name` as this directory holds it (found
    // without regard to case), or `name` itself when there is none.
    std::string NameAsHeld(std::string_view name) const;
    // "%s\%s" of this directory's path and a name.
    std::string ChildPath(std::string_view name) const;

    // Every entry but "." and "..", in the file system's own order, dot-names
    // included (they are somebody's files too). A listing that fails
    // part-way fails: a partial listing is no listing.
    Result List(std::vector<DirectoryEntry>& entries) const;

    // The subdirectory `name`, found without regard to case.
    Outcome<Opened> OpenSubdirectory(std::string_view name, Directory& child) const;
    // The same, made when missing: `aboutToMake` as for OpenOrMake.
    Result OpenOrMakeSubdirectory(std::string_view name, const MakeHook& aboutToMake,
                                  Directory& child, bool& made);

    // OpenOrMakeSubdirectory in two halves, for a subdirectory that is not
    // there yet, so its making may be left to another thread as the copy of
    // a file may. The first, on the owner's thread, says whether `name` is
    // missing (false: it is there, or cannot be looked up: open it with
    // OpenOrMakeSubdirectory); when it is, `child` becomes the directory it
    // will be, with its path and an empty index of names that the owner may
    // go on using, and the name is noted as taken. The second, on any thread
    // and before anything is written into `child`, makes it and opens it, as
    // OpenOrMakeSubdirectory would; it touches neither index, nor anything
    // of `child` but its descriptor. Both objects must live until it returns.
    bool PrepareSubdirectory(std::string_view name, Directory& child);
    Result MakePreparedSubdirectory(const MakeHook& aboutToMake, Directory& child,
                                    bool& made) const;

    // Opens the regular file `entry` (as List gave it, by its exact name) for
    // reading, with its description in `st`, never waiting on what is not a
    // regular file: its descriptor in `fd`, which the caller closes.
    Result OpenFile(const DirectoryEntry& entry, struct stat& st, int& fd) const;
    // The size of a file entry as List gave it; 0 for what is not a
    // regular file or cannot be read.
    std::uint64_t FileSize(const DirectoryEntry& entry) const;

    // Copies the file `entry` of `source` here, as win::CopyFile does with
    // bFailIfExists FALSE (a read-only file, a directory or a link of that
    // name refuses it; a link is neither followed nor replaced; the copy
    // takes its name only when complete, `aboutToTakeItsName` first), in two
    // halves, so the copying may be left to other threads. The first alone reads and changes this
    // object's index of names, so it stays with the thread that owns the object: it finds the name
    // the copy will take (noting it as taken) and whether it may be replaced. The second touches
    // neither directory's index and may run on any thread while the owner goes on with other names;
    // both objects must live until it returns.
    struct CopyTarget {
        std::string name;
        bool replacing = false;
        DWORD refusal = 0; // a directory, a link or a read-only file in its place
        dev_t device = 0;  // what is replaced, so the source is never truncated
        ino_t inode = 0;
    };
    CopyTarget PrepareCopyIn(std::string_view as);
    Result WriteCopyIn(const Directory& source, const DirectoryEntry& entry,
                       const CopyTarget& target, std::optional<DWORD> attributes,
                       const NamingHook& aboutToTakeItsName) const;

    // WriteCopyIn in two halves again, so the copies of several files may be
    // announced at once: the copy, written under no name yet (see
    // platform::WriteUnnamed), then given `target`'s name, or dropped.
    // Neither touches an index.
    Result WriteCopyUnnamed(const Directory& source, const DirectoryEntry& entry,
                            const CopyTarget& target, std::optional<DWORD> attributes,
                            UnnamedFile& file) const;
    Result NameCopy(const CopyTarget& target, UnnamedFile& file) const;
    void DropCopy(UnnamedFile& file) const;

    // Writes `contents` as the file `name`, replacing a file of that name
    // that is neither read-only nor a link; it takes its name only when complete
    // (`aboutToTakeItsName` first).
    Result WriteFile(std::string_view name, std::string_view contents,
                     const NamingHook& aboutToTakeItsName);

    enum class Removal { Deleted, Changed, Missing, Link, Mount, Failed };
    // Deletes the file `name` only while it still has this size and
    // modification time, or the `other` one when given, compared to the
    // precision its file system keeps (a FAT drive keeps times to 2 s). A
    // link in its place is left alone (Link); a read-only file fails as
    // DeleteFile does, with its error.
    Outcome<Removal>
    DeleteFileIfUnchanged(std::string_view name, const win::FileStamp& stamp,
                          const std::optional<win::FileStamp>& other = std::nullopt);
    // Removes the empty subdirectory `name`; one that holds anything, or is a
    // link or a mount point, stays. A read-only one fails as RemoveDirectory
    // does, with its error.
    Outcome<Removal> RemoveSubdirectory(std::string_view name);
    // Removes the temporary files a killed copy or save left here.
    void RemoveCopyLeftovers();

private:
    Result Adopt(int fd, std::string path, Below below, char drive);
    void Close();
    // The entry's real name, with its own description in `st` (a link is not followed).
    std::optional<std::string> Find(std::string_view name, struct stat& st) const;
    void Note(const std::string& name);
    void Forget(const std::string& name);
    // OpenChild for a directory that files will be written into, found
    // there already: a link or a mount in its place refuses it.
    Result OpenForWriting(const std::string& real, const struct stat& st, Directory& child) const;
    Outcome<Opened> OpenChild(const std::string& real, const struct stat& st,
                              Directory& child) const;
    // The precision of modification times here, found once.
    std::int64_t Granularity() const;

    int m_fd = -1;
    dev_t m_device = 0;
    std::string m_path;
    Below m_below = Below::Follow;
    char m_drive = 0;
    mutable std::int64_t m_granularityNs = 0;
    mutable int m_foldsCase = -1; // whether names are found in any case; -1: not known yet
    mutable bool m_namesRead = false;
    mutable std::unordered_map<std::string, std::string> m_names; // case-folded -> real
};

// For tests: the precision of modification times on a drive (nothing: what
// its file system keeps).
void OverrideTimeGranularity(char letter, std::optional<std::int64_t> nanoseconds);

} // namespace platform
