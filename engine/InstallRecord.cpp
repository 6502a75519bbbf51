#include "engine/InstallRecord.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"

void InstallRecord::AddFile(const std::string& path) {
    // Recording must not disturb the last error a caller is about to show.
    const DWORD savedError = win::GetLastError();
    File file{path, 0, 0};
    if (auto stamp = win::GetFileStamp(path)) {
        file.size = stamp->size;
        file.mtimeNs = stamp->mtimeNs;
    }
    AddFile(path, file.size, file.mtimeNs);
    win::SetLastError(savedError);
}

void InstallRecord::AddFile(const std::string& path, std::uint64_t size, std::int64_t mtimeNs) {
    // A file written twice (a later program of the same name) is one file.
    auto [it, added] = m_fileIndex.try_emplace(path, m_files.size());
    if (added)
        m_files.push_back({path, size, mtimeNs});
    else
        m_files[it->second] = {path, size, mtimeNs};
}
