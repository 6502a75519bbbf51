#pragma once

#include "platform/files/DirectoryReader.h"
#include "platform/files/FileSystem.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

// A directory held open for writing a tree into it: subdirectories are
// made and opened, and files copied in, relative to its descriptor, so each
// costs the same whatever the depth and however many entries the directory
// holds. Names are found without regard to case, as paths are: from the
// names the directory held when it was opened, and those written since
// through this object. An existing entry that is a symbolic link is looked
// up by its whole Windows path, so it is followed only where a path would
// be (never out of the drive's folder). The same Windows rules hold as for
// win::CopyFile and win::CreateDirectory, with the same errors.
class DirectoryWriter {
public:
    DirectoryWriter() = default;
    ~DirectoryWriter();
    DirectoryWriter(const DirectoryWriter&) = delete;
    DirectoryWriter& operator=(const DirectoryWriter&) = delete;

    // Opens an existing directory by its Windows path; a copy killed
    // part-way may have left its temporary files there, and they go.
    bool Open(std::string_view windowsPath);

    // Opens the subdirectory `name` as `child`; when there is none,
    // `aboutToMake` is called and it is made. `windowsPath` is its path.
    bool OpenSubdirectory(const std::string& name, const std::string& windowsPath,
                          const std::function<void()>& aboutToMake, DirectoryWriter& child);

    // Copies the file `entry` of `source` (path `sourcePath`) to `name`
    // here (path `windowsPath`), as win::CopyFile does with bFailIfExists
    // FALSE: a read-only file or a directory of that name refuses it, and
    // the copy takes its name only when complete.
    bool CopyFrom(const DirectoryReader& source, const DirectoryReader::Entry& entry,
                  const std::string& sourcePath, const std::string& name,
                  const std::string& windowsPath, std::optional<DWORD> attributes,
                  const std::function<void(const win::FileStamp&)>& aboutToTakeItsName);

private:
    bool Adopt(int fd, bool readNames);
    void Close();
    std::optional<std::string> Find(const std::string& name) const;
    void Note(const std::string& name);

    int m_fd = -1;
    dev_t m_device = 0;
    std::unordered_map<std::string, std::string> m_names; // case-folded -> real
};

} // namespace platform
