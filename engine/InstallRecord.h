#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// What an installation step wrote, in the order it wrote it: the directories
// it created (not those that were there already) and the files it wrote with
// their size and modification time as they were left. Removal later deletes
// only what this names, and only while it is unchanged.
class InstallRecord {
public:
    struct File {
        std::string path; // Windows path
        std::uint64_t size = 0;
        std::int64_t mtimeNs = 0; // nanoseconds since 1970
        bool operator==(const File&) const = default;
    };

    void AddDirectory(const std::string& path) { m_directories.push_back(path); }
    // Stamps the file as it is on disk now; a file that cannot be stamped
    // is recorded with a zero stamp rather than lost.
    void AddFile(const std::string& path);
    // A file whose stamp the caller knows already.
    void AddFile(const std::string& path, std::uint64_t size, std::int64_t mtimeNs);

    const std::vector<std::string>& Directories() const { return m_directories; }
    const std::vector<File>& Files() const { return m_files; }
    bool Empty() const { return m_directories.empty() && m_files.empty(); }

private:
    std::vector<std::string> m_directories;
    std::vector<File> m_files;
    std::unordered_map<std::string, std::size_t> m_fileIndex;
};
