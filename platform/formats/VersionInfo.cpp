#include "platform/formats/VersionInfo.h"

#include "platform/base/ByteReader.h"
#include "platform/base/LastError.h"
#include "platform/files/WindowsPath.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint16_t kRtVersion = 16;
constexpr std::uint32_t kHighBit = 0x80000000u;

struct Section {
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawPointer = 0;
};

// The parts of a PE image the resource lookup needs.
struct PeImage {
    std::span<const std::uint8_t> bytes;
    std::uint32_t sizeOfHeaders = 0;
    std::uint32_t resourceRva = 0;
    std::uint32_t resourceSize = 0;
    std::vector<Section> sections;

    // The bytes at an RVA, `size` of them, as they stand in the file. The
    // data must lie in the raw data of one section (or in the headers):
    // what the loader would fill with zeros is not version information.
    std::optional<ByteReader> At(std::uint32_t rva, std::uint32_t size) const {
        ByteReader whole(bytes);
        ByteReader out;
        for (const Section& s : sections) {
            const std::uint64_t extent = std::max(s.virtualSize, s.rawSize);
            if (rva < s.virtualAddress || rva - s.virtualAddress >= extent)
                continue;
            const std::uint64_t inSection = rva - s.virtualAddress;
            if (inSection + size > s.rawSize)
                return std::nullopt;
            if (!whole.Sub(static_cast<std::size_t>(s.rawPointer + inSection), size, out))
                return std::nullopt;
            return out;
        }
        if (std::uint64_t(rva) + size <= sizeOfHeaders && whole.Sub(rva, size, out))
            return out;
        return std::nullopt;
    }
};

std::optional<PeImage> ReadPeHeaders(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    std::uint16_t mz = 0;
    std::uint32_t peOffset = 0;
    if (!r.ReadU16(mz) || mz != 0x5A4D || !r.Seek(0x3C) || !r.ReadU32(peOffset) ||
        !r.Seek(peOffset))
        return std::nullopt;
    std::uint32_t signature = 0;
    std::uint16_t machine = 0, sectionCount = 0, optionalSize = 0, characteristics = 0;
    if (!r.ReadU32(signature) || signature != 0x00004550 || !r.ReadU16(machine) ||
        !r.ReadU16(sectionCount) || !r.Skip(12) || !r.ReadU16(optionalSize) ||
        !r.ReadU16(characteristics))
        return std::nullopt;

    ByteReader opt;
    const std::size_t optionalStart = r.Position();
    if (!r.Sub(optionalStart, optionalSize, opt))
        return std::nullopt;
    std::uint16_t magic = 0;
    if (!opt.ReadU16(magic))
        return std::nullopt;
    std::size_t countOffset = 0;
    if (magic == kPe32Magic)
        countOffset = 92;
    else if (magic == kPe32PlusMagic)
        countOffset = 108;
    else
        return std::nullopt;

    PeImage image;
    image.bytes = bytes;
    std::uint32_t directoryCount = 0;
    if (!opt.Seek(60) || !opt.ReadU32(image.sizeOfHeaders) || !opt.Seek(countOffset) ||
        !opt.ReadU32(directoryCount))
        return std::nullopt;
    if (directoryCount <= kResourceDirectoryIndex)
        return std::nullopt; // no resource directory entry at all
    if (!opt.Skip(kResourceDirectoryIndex * 8) || !opt.ReadU32(image.resourceRva) ||
        !opt.ReadU32(image.resourceSize))
        return std::nullopt;

    if (!r.Seek(optionalStart + optionalSize))
        return std::nullopt;
    image.sections.reserve(sectionCount);
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        Section s;
        if (!r.Skip(8) || !r.ReadU32(s.virtualSize) || !r.ReadU32(s.virtualAddress) ||
            !r.ReadU32(s.rawSize) || !r.ReadU32(s.rawPointer) || !r.Skip(16))
            return std::nullopt;
        image.sections.push_back(s);
    }
    return image;
}

// Finds the entry with the number `id` in the resource directory at
// `offset` (relative to the resource section). Returns the entry's
// OffsetToData field.
std::optional<std::uint32_t> FindEntry(const ByteReader& resources, std::uint32_t offset,
                                       std::optional<std::uint16_t> id) {
    ByteReader dir;
    if (offset > resources.Size() || !resources.Sub(offset, resources.Size() - offset, dir))
        return std::nullopt;
    std::uint16_t named = 0, numbered = 0;
    if (!dir.Skip(12) || !dir.ReadU16(named) || !dir.ReadU16(numbered))
        return std::nullopt;
    const std::uint32_t total = std::uint32_t(named) + numbered;
    for (std::uint32_t i = 0; i < total; ++i) {
        std::uint32_t name = 0, data = 0;
        if (!dir.ReadU32(name) || !dir.ReadU32(data))
            return std::nullopt;
        if (!id)
            return data; // the first entry, whatever it is named
        if (!(name & kHighBit) && name == *id)
            return data;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::span<const std::uint8_t>>
FindVersionResource(std::span<const std::uint8_t> image, std::uint16_t number) {
    auto pe = ReadPeHeaders(image);
    if (!pe || pe->resourceRva == 0 || pe->resourceSize == 0)
        return std::nullopt;
    // The directory's declared size is often rounded or short; the tree's
    // own offsets are checked against the section's raw data instead.
    std::optional<ByteReader> resources;
    for (const Section& s : pe->sections) {
        if (pe->resourceRva >= s.virtualAddress &&
            pe->resourceRva - s.virtualAddress < std::max(s.virtualSize, s.rawSize)) {
            const std::uint32_t inSection = pe->resourceRva - s.virtualAddress;
            if (inSection < s.rawSize)
                resources = pe->At(pe->resourceRva, s.rawSize - inSection);
            break;
        }
    }
    if (!resources)
        return std::nullopt;

    // Type, then name, then language: three levels, each a subdirectory
    // except the last, which points at the data entry.
    auto type = FindEntry(*resources, 0, kRtVersion);
    if (!type || !(*type & kHighBit))
        return std::nullopt;
    auto name = FindEntry(*resources, *type & ~kHighBit, number);
    if (!name || !(*name & kHighBit))
        return std::nullopt;
    auto language = FindEntry(*resources, *name & ~kHighBit, std::nullopt);
    if (!language || (*language & kHighBit))
        return std::nullopt;

    ByteReader entry;
    std::uint32_t dataRva = 0, dataSize = 0;
    if (!resources->Sub(*language, 16, entry) || !entry.ReadU32(dataRva) ||
        !entry.ReadU32(dataSize))
        return std::nullopt;
    auto data = pe->At(dataRva, dataSize);
    if (!data)
        return std::nullopt;
    return data->Data();
}

namespace {

// One node of a version information block: a length, a value length, a
// type (0 binary, 1 text), a NUL-terminated UTF-16 key, the value and the
// children, each part starting on a 32-bit boundary of the block.
struct Node {
    std::size_t start = 0;
    std::size_t end = 0; // start + its length, within the parent
    std::u16string key;
    std::size_t valueStart = 0;
    std::size_t valueBytes = 0; // as declared, clipped to the node
    bool text = false;
    std::size_t childrenStart = 0; // may equal end
};

std::size_t Align4(std::size_t offset) {
    return (offset + 3) & ~std::size_t(3);
}

std::optional<Node> ReadNode(const ByteReader& block, std::size_t start, std::size_t limit) {
    ByteReader r(block.Data().first(limit));
    std::uint16_t length = 0, valueLength = 0, type = 0;
    if (!r.Seek(start) || !r.ReadU16(length) || !r.ReadU16(valueLength) || !r.ReadU16(type))
        return std::nullopt;
    // A node shorter than its own header would never move the walk on.
    if (length < 6 || length > limit - start)
        return std::nullopt;
    Node node;
    node.start = start;
    node.end = start + length;
    node.text = type != 0; // any non-zero type counts as text, as the system reads it
    ByteReader inNode(block.Data().first(node.end));
    inNode.Seek(start + 6);
    for (;;) {
        std::uint16_t c = 0;
        if (!inNode.ReadU16(c))
            return std::nullopt; // a key without its NUL
        if (c == 0)
            break;
        node.key.push_back(static_cast<char16_t>(c));
    }
    node.valueStart = std::min(Align4(inNode.Position()), node.end);
    const std::size_t declared = node.text ? std::size_t(valueLength) * 2 : valueLength;
    node.valueBytes = std::min(declared, node.end - node.valueStart);
    node.childrenStart = std::min(Align4(node.valueStart + node.valueBytes), node.end);
    return node;
}

char16_t FoldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

bool KeyEquals(const std::u16string& key, std::string_view wanted) {
    if (key.size() != wanted.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (FoldAscii(key[i]) != FoldAscii(static_cast<unsigned char>(wanted[i])))
            return false;
    }
    return true;
}

} // namespace

std::string VersionValue::Text() const {
    QString s;
    ByteReader r(bytes);
    std::uint16_t c = 0;
    while (r.ReadU16(c))
        s.append(QChar(c));
    return s.toStdString();
}

std::optional<VersionValue> QueryVersionValue(std::span<const std::uint8_t> bytes,
                                              std::string_view subBlock) {
    const ByteReader block(bytes);
    auto node = ReadNode(block, 0, block.Size());
    if (!node || !KeyEquals(node->key, "VS_VERSION_INFO"))
        return std::nullopt;

    std::size_t pos = 0;
    while (pos < subBlock.size()) {
        while (pos < subBlock.size() && subBlock[pos] == '\\')
            ++pos;
        if (pos == subBlock.size())
            break;
        const std::size_t next = std::min(subBlock.find('\\', pos), subBlock.size());
        const std::string_view wanted = subBlock.substr(pos, next - pos);
        pos = next;

        std::optional<Node> found;
        for (std::size_t child = node->childrenStart; child < node->end;) {
            auto candidate = ReadNode(block, child, node->end);
            if (!candidate)
                return std::nullopt;
            if (KeyEquals(candidate->key, wanted)) {
                found = std::move(candidate);
                break;
            }
            child = Align4(candidate->end);
        }
        if (!found)
            return std::nullopt;
        node = std::move(found);
    }

    VersionValue value;
    value.text = node->text;
    value.bytes = bytes.subspan(node->valueStart, node->valueBytes);
    if (value.text) {
        // Text stops at its NUL even when the declared length runs on.
        std::size_t chars = 0;
        ByteReader r(value.bytes);
        std::uint16_t c = 0;
        while (r.ReadU16(c) && c != 0)
            ++chars;
        value.bytes = value.bytes.first(chars * 2);
    }
    return value;
}

} // namespace platform

namespace win {

std::optional<std::vector<std::uint8_t>> GetFileVersionInfo(std::string_view path) {
    auto resolved = platform::ResolvePath(path);
    if (!resolved)
        return std::nullopt;
    // Never waits: a pipe or a device in the file's place has no version.
    const int fd = ::open(resolved->host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        FailWithErrno(errno, false, Transfer::Reading);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        ::close(fd);
        Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return std::nullopt;
    }
    // Mapped rather than read: the file may be large, the block is small.
    const auto size = static_cast<std::size_t>(st.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        FailWithErrno(errno, false, Transfer::Reading);
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> result;
    auto block = platform::FindVersionResource({static_cast<const std::uint8_t*>(mapped), size});
    if (block)
        result.emplace(block->begin(), block->end());
    ::munmap(mapped, size);
    if (!result)
        Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
    else
        SetLastError(ERROR_SUCCESS);
    return result;
}

} // namespace win
