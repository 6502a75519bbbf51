/*
 * Serves a file's bytes from a read-only mapping: Open resolves the path, checks and maps the
 * file, and hands the bytes to the reader that Read and Seek use. Close releases the mapping and
 * descriptor, so the same object can be opened again. CMemFile attaches the caller's block to that
 * reader instead and has nothing to release.
 */
#include "platform/files/File.h"

#include "platform/base/LastError.h"
#include "platform/files/WindowsPath.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

CFile::~CFile() {
    Close();
}

BOOL CFile::Open(const char* lpszFileName, UINT nOpenFlags) {
    Close();
    if (lpszFileName == nullptr)
        return win::Fail(win::ERROR_INVALID_PARAMETER);
    const auto path = platform::ResolvePath(lpszFileName);
    if (!path)
        return FALSE;
    // Never waits on a pipe or a device, which is refused below.
    const int fd = ::open(path->host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return win::FailWithErrno(errno, false, win::Transfer::Reading);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first, as close may overwrite errno.
        const int err = errno;
        ::close(fd);
        return win::FailWithErrno(err, false, win::Transfer::Reading);
    }
    if (!S_ISREG(info.st_mode)) {
        // Windows refuses to open a directory (or a device) as a file.
        ::close(fd);
        return win::Fail(win::ERROR_ACCESS_DENIED);
    }
    // LOCK_NB fails at once instead of waiting. The lock lasts as long as the descriptor, which is
    // why m_fd stays open until Close.
    if ((nOpenFlags & shareDenyWrite) && ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return win::Fail(win::ERROR_SHARING_VIOLATION);
    }
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    void* mapping = nullptr;
    // mmap rejects a length of zero, so an empty file opens with no mapping and an empty span.
    if (size > 0) {
        mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping == MAP_FAILED) {
            const int err = errno;
            ::close(fd);
            return win::FailWithErrno(err, false, win::Transfer::Reading);
        }
    }
    m_fd = fd;
    m_mapping = mapping;
    m_mappingSize = size;
    Attach(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(mapping), size));
    win::SetLastError(win::ERROR_SUCCESS);
    return TRUE;
}

void CFile::Close() {
    if (m_mapping != nullptr)
        ::munmap(m_mapping, m_mappingSize);
    if (m_fd >= 0)
        ::close(m_fd);
    m_mapping = nullptr;
    m_mappingSize = 0;
    m_fd = -1;
    // The old reader's span points into the memory just unmapped.
    m_reader = platform::ByteReader();
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    // With 10 bytes left, a request for 16 copies and returns 10.
    const std::size_t count = std::min<std::size_t>(nCount, m_reader.Remaining());
    m_reader.ReadBytes(std::span<std::uint8_t>(static_cast<std::uint8_t*>(lpBuf), count));
    return static_cast<UINT>(count);
}

std::uint64_t CFile::Seek(std::int64_t lOff, UINT nFrom) {
    std::int64_t base = 0;
    if (nFrom == current)
        base = static_cast<std::int64_t>(m_reader.Position());
    else if (nFrom == end)
        base = static_cast<std::int64_t>(m_reader.Size());
    // At position 30 of 100, an offset of -50 from current gives -20 and lands on 0; +20 from end
    // gives 120 and lands on 100.
    std::int64_t target = base + lOff;
    if (target < 0)
        target = 0;
    const std::size_t pos =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(target), m_reader.Size());
    m_reader.Seek(pos);
    return pos;
}

CMemFile::CMemFile(const std::uint8_t* data, std::size_t size, UINT /*nGrowBytes*/) {
    // Null data gives an empty view, whatever the size.
    Attach(std::span<const std::uint8_t>(data, data ? size : 0));
}
