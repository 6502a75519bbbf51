#pragma once

#include "platform/base/ByteReader.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <span>

// The framework's byte sources, read only. CFile maps a whole file into
// memory when it is opened; CMemFile is a view of a fixed block the caller
// owns. Both keep their position in a ByteReader, so a parser may read typed
// little-endian values through Reader() or plain bytes through Read().
class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        shareDenyWrite = 0x0020,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens a file, named by its Windows path, for reading. Only modeRead is
    // offered; shareDenyWrite takes a shared lock, which writers that lock
    // respect. FALSE with the last error set when it cannot be opened.
    BOOL Open(const char* lpszFileName, UINT nOpenFlags);
    void Close();

    // Copies up to nCount bytes from the position on; fewer at the end.
    UINT Read(void* lpBuf, UINT nCount);
    // Moves the position; a position past the end reads as the end.
    std::uint64_t Seek(std::int64_t lOff, UINT nFrom);
    std::uint64_t GetPosition() const { return m_reader.Position(); }
    std::uint64_t GetLength() const { return m_reader.Size(); }

    // The cursor itself, over every byte of the source.
    platform::ByteReader& Reader() { return m_reader; }

protected:
    void Attach(std::span<const std::uint8_t> bytes) { m_reader = platform::ByteReader(bytes); }

private:
    platform::ByteReader m_reader;
    void* m_mapping = nullptr;
    std::size_t m_mappingSize = 0;
    int m_fd = -1;
};

class CMemFile : public CFile {
public:
    // A read-only view of `size` bytes at `data`; growth is not offered (the
    // block neither grows nor is freed by the view).
    CMemFile(const std::uint8_t* data, std::size_t size, UINT nGrowBytes = 0);
    explicit CMemFile(std::span<const std::uint8_t> bytes) : CMemFile(bytes.data(), bytes.size()) {}
};
