/*
 * Builds the bytes of a Windows shortcut from a target path, a description and a working
 * directory. The setters check and store the strings; Serialize then gathers the target's
 * attributes, size, times and volume into a ShellLinkTarget and hands everything to
 * EncodeShellLink. That function writes the header, location block, strings and terminal block in
 * order through one Writer, the only state the helpers share. A target that cannot be resolved
 * still gives a link, with default target values.
 */
#include "platform/formats/ShellLink.h"

#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/WindowsPath.h"

#include <QString>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// The fixed parts of the format.
constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr std::uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// Header flag bits for the parts that follow. Those parts carry no tags, so a reader depends on
// these bits and the fixed order. A link with a path and a description only has 0x80 | 0x02 | 0x04
// = 0x86.
enum : std::uint32_t {
    kHasLinkInfo = 0x02,
    kHasName = 0x04,
    kHasWorkingDir = 0x10,
    kIsUnicode = 0x80,
};
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr std::uint32_t kShowNormal = 1;
// The location block's header grows by two offsets when the path needs the
// Unicode copy beside the code-page one.
constexpr std::uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr std::uint32_t kLinkInfoHeaderSizeUnicode = 0x24;
constexpr std::uint32_t kVolumeIdHeaderSize = 0x10;

// Appends integers low byte first whatever the machine's byte order, so U16(0x1234) stores 34 12.
class Writer {
public:
    void U16(std::uint16_t v) {
        for (int i = 0; i < 2; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Bytes(const std::uint8_t* data, std::size_t n) {
        m_bytes.insert(m_bytes.end(), data, data + n);
    }
    void Bytes(const std::vector<std::uint8_t>& data) { Bytes(data.data(), data.size()); }
    // Overwrites four bytes already written and never grows the buffer, so at + 4 must not exceed
    // Size().
    void PatchU32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::size_t Size() const { return m_bytes.size(); }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

QString FromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool IsAscii(std::string_view s) {
    // The unsigned type matters: where plain char is signed, bytes from 0x80 up would be negative
    // and pass as ASCII.
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// The code-page copy of a string, NUL-terminated: Latin-1 stands in for the
// Western code page, and what it cannot hold becomes '?', as the system's
// own conversion does. Readers that know better take the Unicode copy.
std::vector<std::uint8_t> CodePageZ(std::string_view s) {
    std::vector<std::uint8_t> out;
    for (QChar c : FromUtf8(s))
        out.push_back(c.unicode() < 0x100 ? static_cast<std::uint8_t>(c.unicode()) : '?');
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> Utf16(std::string_view s, bool terminate) {
    std::vector<std::uint8_t> out;
    QString q = FromUtf8(s);
    for (QChar c : q) {
        out.push_back(static_cast<std::uint8_t>(c.unicode() & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c.unicode() >> 8));
    }
    if (terminate) {
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

void StringData(Writer& w, std::string_view s) {
    std::vector<std::uint8_t> chars = Utf16(s, false);
    // The count is in UTF-16 units and no NUL follows: "abc" is stored as 03 00 61 00 62 00 63 00.
    // Only the low 16 bits are kept, so callers must pass fewer than 65536 units.
    w.U16(static_cast<std::uint16_t>(chars.size() / 2));
    w.Bytes(chars);
}

// Works out the offsets before writing, counted from the start of the block, so the writes below
// must keep the same order and sizes. For C:\a.txt the header takes 28 bytes and the volume part
// 17, which puts the base path at 45; its 9 bytes put the suffix at 54, and the block ends at 55.
void LinkInfo(Writer& w, std::string_view path, const ShellLinkTarget& target) {
    const bool unicode = !IsAscii(path);
    const std::uint32_t headerSize = unicode ? kLinkInfoHeaderSizeUnicode : kLinkInfoHeaderSize;
    const std::vector<std::uint8_t> basePath = CodePageZ(path);
    const std::uint32_t volumeIdSize = kVolumeIdHeaderSize + 1; // an empty label
    const std::uint32_t basePathOffset = headerSize + volumeIdSize;
    const std::uint32_t suffixOffset = basePathOffset + static_cast<std::uint32_t>(basePath.size());
    // Used only when unicode is set. For C:\é the header is 36 bytes, the code-page copy takes 5
    // bytes from 53, the suffix is at 58 and the Unicode copy at 59; its 10 bytes put the Unicode
    // suffix at 69.
    const std::uint32_t basePathUnicodeOffset = suffixOffset + 1;
    const std::vector<std::uint8_t> basePathUnicode =
        unicode ? Utf16(path, true) : std::vector<std::uint8_t>{};
    const std::uint32_t suffixUnicodeOffset =
        basePathUnicodeOffset + static_cast<std::uint32_t>(basePathUnicode.size());

    const std::size_t start = w.Size();
    w.U32(0); // LinkInfoSize, patched below
    w.U32(headerSize);
    w.U32(kVolumeIdAndLocalBasePath);
    w.U32(headerSize); // VolumeIDOffset
    w.U32(basePathOffset);
    w.U32(0); // no network location
    w.U32(suffixOffset);
    if (unicode) {
        w.U32(basePathUnicodeOffset);
        w.U32(suffixUnicodeOffset);
    }
    w.U32(volumeIdSize);
    w.U32(target.driveType);
    w.U32(target.volumeSerial);
    w.U32(kVolumeIdHeaderSize); // the label follows at once
    const std::uint8_t nul[2] = {0, 0};
    w.Bytes(nul, 1); // the empty label
    w.Bytes(basePath);
    w.Bytes(nul, 1); // the common path suffix: the whole path is the base path
    if (unicode) {
        w.Bytes(basePathUnicode);
        w.Bytes(nul, 2);
    }
    // The size includes its own four bytes, because start was taken before the placeholder was
    // written.
    w.PatchU32(start, static_cast<std::uint32_t>(w.Size() - start));
}

} // namespace

std::vector<std::uint8_t> EncodeShellLink(std::string_view targetPath, std::string_view description,
                                          std::string_view workingDirectory,
                                          const ShellLinkTarget& target) {
    Writer w;
    std::uint32_t flags = kIsUnicode;
    if (!targetPath.empty())
        flags |= kHasLinkInfo;
    if (!description.empty())
        flags |= kHasName;
    if (!workingDirectory.empty())
        flags |= kHasWorkingDir;

    // The fixed fields, down to the two closing zero words, add up to the 76 bytes (0x4C)
    // announced first; adding or dropping one would shift everything after the header.
    w.U32(kHeaderSize);
    w.Bytes(kLinkClsid, sizeof kLinkClsid);
    w.U32(flags);
    w.U32(target.attributes);
    w.U64(target.creationTime);
    w.U64(target.accessTime);
    w.U64(target.writeTime);
    w.U32(target.sizeLow);
    w.U32(0); // icon index
    w.U32(kShowNormal);
    w.U16(0); // no hot key
    w.U16(0); // reserved
    w.U32(0);
    w.U32(0);

    if (flags & kHasLinkInfo)
        LinkInfo(w, targetPath, target);
    if (flags & kHasName)
        StringData(w, description);
    if (flags & kHasWorkingDir)
        StringData(w, workingDirectory);
    w.U32(0); // the terminal block: no extra data
    return w.Take();
}

} // namespace platform

namespace win {

namespace {

// The string fields are counted in 16 bits; the shell itself refuses paths
// of MAX_PATH characters (UTF-16 units, as it stores them) and more and
// descriptions of its info-tip size and more.
constexpr std::size_t kMaxDescription = 1023;

bool IsFullDrivePath(std::string_view path) {
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
           path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

std::uint64_t FileTime(const struct timespec& t) {
    // 100-nanosecond intervals since 1 January 1601.
    constexpr std::int64_t kEpochDifference = 11644473600LL;
    // One second and 500 nanoseconds after the Unix epoch gives 11644473601 seconds here and
    // 116444736010000005 as the result. Times before 1601 become 0.
    std::int64_t seconds = static_cast<std::int64_t>(t.tv_sec) + kEpochDifference;
    if (seconds < 0)
        return 0;
    return static_cast<std::uint64_t>(seconds) * 10000000u +
           static_cast<std::uint64_t>(t.tv_nsec) / 100u;
}

} // namespace

// A refused path leaves the stored one untouched. The drive-letter form matters later, since
// Serialize takes the first three characters as the volume root.
HRESULT ShellLink::SetPath(std::string_view path) {
    if (!IsFullDrivePath(path) || platform::WindowsPathLength(path) >= std::size_t{kMaxPath})
        return E_INVALIDARG;
    m_path = path;
    return S_OK;
}

HRESULT ShellLink::SetDescription(std::string_view description) {
    if (description.size() > kMaxDescription)
        return E_INVALIDARG;
    m_description = description;
    return S_OK;
}

HRESULT ShellLink::SetWorkingDirectory(std::string_view directory) {
    if (platform::WindowsPathLength(directory) >= std::size_t{kMaxPath})
        return E_INVALIDARG;
    m_workingDirectory = directory;
    return S_OK;
}

std::vector<std::uint8_t> ShellLink::Serialize() const {
    platform::ShellLinkTarget target;
    if (!m_path.empty()) {
        // The lookups below can change the last error, so it is kept here and put back afterwards;
        // building a link leaves the caller's value as it was.
        const DWORD savedError = GetLastError();
        if (auto host = platform::ResolvePath(m_path)) {
            struct stat st {};
            // When stat fails the attributes, size and times stay zero, but the drive type and
            // serial are still asked for below.
            if (::stat(host->host.c_str(), &st) == 0) {
                DWORD attributes = GetFileAttributes(m_path);
                target.attributes = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes;
                // Only the low 32 bits of the size are recorded: a 5 GiB file gives 1073741824.
                target.sizeLow =
                    S_ISDIR(st.st_mode) ? 0 : static_cast<DWORD>(st.st_size & 0xFFFFFFFFu);
                // The file system keeps no creation time we can rely on:
                // the last change stands in for it.
                target.creationTime = FileTime(st.st_mtim);
                target.accessTime = FileTime(st.st_atim);
                target.writeTime = FileTime(st.st_mtim);
            }
            std::string root = m_path.substr(0, 3);
            target.driveType = GetDriveType(root);
            DWORD serial = 0;
            if (GetVolumeSerialNumber(root, serial))
                target.volumeSerial = serial;
        }
        SetLastError(savedError);
    }
    return platform::EncodeShellLink(m_path, m_description, m_workingDirectory, target);
}

} // namespace win
