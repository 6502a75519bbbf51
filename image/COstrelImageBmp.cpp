/*
 * Turns BMP bytes from a file or a resource into one picture. Both ways of loading wrap their
 * source in a CFile and meet in ReadBmp, which checks the headers, reads masks and colours,
 * creates the bitmap and fills its pixels. The list of pictures is emptied only after the headers
 * and colour table have been read, and refilled only when the pixels have been read too. A caller
 * must test the returned value, since the error text can hold a mere warning after a successful
 * load.
 */
#include "image/COstrelImageBmp.h"

#include "image/COstrelDib.h"
#include "platform/base/ByteReader.h"
#include "platform/files/File.h"
#include "platform/formats/IntResource.h"
#include "platform/formats/Resources.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <vector>

IMPLEMENT_DYNAMIC(COstrelImageBmp, COstrelImage)

namespace {

constexpr std::uint16_t kBmpSignature = 0x4D42; // "BM"
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kBitFieldsSize = 12;
constexpr const char* kUnimplemented = "Unimplemeneted Functionality";

// Measures with one pass, then writes with a second. The first pass uses up the argument list it
// is given, hence the copy. A negative length, meaning a formatting error, gives an empty string.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

// Reads exactly `count` bytes at the file's position; false when fewer came.
bool ReadExactly(CFile* pFile, std::uint8_t* buffer, std::size_t count) {
    return pFile->Read(buffer, static_cast<UINT>(count)) == count;
}

// Fields are read one at a time because the file packs them without padding: bfSize lies at offset
// 2, right behind the 16-bit bfType. The reads are not checked, as the caller passes all 14 bytes.
win::BITMAPFILEHEADER ParseFileHeader(std::span<const std::uint8_t> bytes) {
    platform::ByteReader in(bytes);
    win::BITMAPFILEHEADER h;
    in.ReadU16(h.bfType);
    in.ReadU32(h.bfSize);
    in.ReadU16(h.bfReserved1);
    in.ReadU16(h.bfReserved2);
    in.ReadU32(h.bfOffBits);
    return h;
}

win::BITMAPINFOHEADER ParseInfoHeader(std::span<const std::uint8_t> bytes) {
    platform::ByteReader in(bytes);
    win::BITMAPINFOHEADER h;
    in.ReadU32(h.biSize);
    in.ReadI32(h.biWidth);
    in.ReadI32(h.biHeight);
    in.ReadU16(h.biPlanes);
    in.ReadU16(h.biBitCount);
    in.ReadU32(h.biCompression);
    in.ReadU32(h.biSizeImage);
    in.ReadI32(h.biXPelsPerMeter);
    in.ReadI32(h.biYPelsPerMeter);
    in.ReadU32(h.biClrUsed);
    in.ReadU32(h.biClrImportant);
    return h;
}

win::BITMAPCOREHEADER ParseCoreHeader(std::span<const std::uint8_t> bytes) {
    platform::ByteReader in(bytes);
    win::BITMAPCOREHEADER h;
    in.ReadU32(h.bcSize);
    in.ReadU16(h.bcWidth);
    in.ReadU16(h.bcHeight);
    in.ReadU16(h.bcPlanes);
    in.ReadU16(h.bcBitCount);
    return h;
}

// Two to the power of the bit count for palette pictures; 0 for any other depth, which means that
// no table is implied.
DWORD DefaultColourCount(unsigned bitCount) {
    switch (bitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// A default of 0 sets no limit: 300 entries at 4 bits become 16, while 300 at 24 bits stay 300.
DWORD LimitColourCount(unsigned bitCount, DWORD value) {
    const DWORD defaultCount = DefaultColourCount(bitCount);
    return defaultCount != 0 ? std::min(value, defaultCount) : value;
}

// Run-length data are expanded into a plain pixel array, and the bit-field
// masks travel beside the header, so the picture's own description is
// either plain or bit fields.
DWORD StoredCompression(DWORD compression) {
    return compression == win::BI_BITFIELDS ? win::BI_BITFIELDS : win::BI_RGB;
}

} // namespace

COstrelImageBmp::COstrelImageBmp() = default;
COstrelImageBmp::~COstrelImageBmp() = default;

DWORD COstrelImageBmp::ColorTableEntries(const win::BITMAPINFOHEADER& header) {
    const DWORD value =
        header.biClrUsed != 0 ? header.biClrUsed : DefaultColourCount(header.biBitCount);
    return LimitColourCount(header.biBitCount, value);
}

DWORD COstrelImageBmp::ColorTableEntries(const win::BITMAPCOREHEADER& header) {
    return DefaultColourCount(header.bcBitCount);
}

BOOL COstrelImageBmp::LoadFromFile(const char* lpszPathName) {
    CFile file;
    if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite)) {
        m_strError = Format("Failed to load file!\n%s", lpszPathName ? lpszPathName : "");
        return FALSE;
    }
    // Set before the data are parsed, so it names this file even when ReadBmp then fails; a failed
    // open keeps the earlier name.
    m_strSource = lpszPathName;
    return ReadBmp(&file);
}

BOOL COstrelImageBmp::LoadFromResource(UINT nIDResource) {
    // The numbered resource is found by the name overload, as a subclass
    // that overrides it would expect.
    return LoadFromResource(MAKEINTRESOURCE(nIDResource & 0xFFFF));
}

BOOL COstrelImageBmp::LoadFromResource(const char* lpszResourceName) {
    // Number 0 arrives here as a null pointer through the other overload and is refused. Other
    // numbers arrive as small pointer values, so the name must not be read as text before it is
    // converted.
    if (lpszResourceName == nullptr)
        return FALSE;
    const auto bytes =
        platform::FindResource("DIBBMP", platform::ResourceNameFromPointer(lpszResourceName));
    if (!bytes)
        return FALSE;
    // Read in place: the memory file neither copies, grows nor frees the bytes.
    CMemFile file(bytes->data(), bytes->size(), 0);
    m_strSource = "From Resources";
    return ReadBmp(&file);
}

BOOL COstrelImageBmp::Reserved1(DWORD /*dwReserved*/) {
    m_strError = kUnimplemented;
    return FALSE;
}

void COstrelImageBmp::Reserved2(DWORD /*dwReserved*/) {
    m_strError = kUnimplemented;
}

BOOL COstrelImageBmp::ReadBmp(CFile* pFile) {
    if (pFile == nullptr) {
        m_strError = "Failed to read file header!";
        return FALSE;
    }
    // The data may begin inside a longer source; later seeks add this offset, because offsets in
    // the headers count from the first BMP byte.
    const std::uint64_t start = pFile->GetPosition();

    std::array<std::uint8_t, kFileHeaderSize> fileBytes{};
    if (!ReadExactly(pFile, fileBytes.data(), fileBytes.size())) {
        m_strError = "Failed to read file header!";
        return FALSE;
    }
    const win::BITMAPFILEHEADER fileHeader = ParseFileHeader(fileBytes);
    if (fileHeader.bfType != kBmpSignature) {
        m_strError = "Not a BMP file!";
        return FALSE;
    }

    // Forty bytes are read whatever the header's kind, so a core-header file
    // needs at least 54 bytes.
    std::array<std::uint8_t, kInfoHeaderSize> infoBytes{};
    if (!ReadExactly(pFile, infoBytes.data(), infoBytes.size())) {
        m_strError = "Failed to read BITMAPINFOHEADER!";
        return FALSE;
    }
    win::BITMAPINFOHEADER header = ParseInfoHeader(infoBytes);
    bool core = false;
    // biSize comes first in both kinds of header, so it can be tested before the layout is known.
    if (header.biSize == kCoreHeaderSize) {
        core = true;
        // The forty-byte read ran past the core header; going back and reading just 12 bytes
        // leaves the position at the first colour entry.
        pFile->Seek(static_cast<std::int64_t>(start + kFileHeaderSize), CFile::begin);
        std::array<std::uint8_t, kCoreHeaderSize> coreBytes{};
        if (!ReadExactly(pFile, coreBytes.data(), coreBytes.size())) {
            m_strError = "Failed to read BITMAPCOREHEADER!";
            return FALSE;
        }
        const win::BITMAPCOREHEADER coreHeader = ParseCoreHeader(coreBytes);
        // From here a core header is handled as an info header. The cleared fields make it
        // uncompressed, and biClrUsed carries the count so that the general overload returns the
        // same number.
        header = win::BITMAPINFOHEADER{};
        header.biSize = kInfoHeaderSize;
        header.biWidth = coreHeader.bcWidth;
        header.biHeight = coreHeader.bcHeight;
        header.biPlanes = coreHeader.bcPlanes;
        header.biBitCount = coreHeader.bcBitCount;
        header.biClrUsed = header.biClrImportant = ColorTableEntries(coreHeader);
    } else if (header.biSize != kInfoHeaderSize) {
        m_strError = "File is not Windows or PM DIB format!";
        return FALSE;
    }
    const bool bitFields = !core && header.biCompression == win::BI_BITFIELDS;
    const DWORD nColours = ColorTableEntries(header);

    // The pixel count follows from the source's length and what the file
    // stores before its pixels. The arithmetic is 32-bit, as the format's
    // fields are.
    const auto length32 = static_cast<std::uint32_t>(pFile->GetLength());
    // Bytes before the pixels. An 8-bit info header with 256 colours gives 14 + 40 + 1024 = 1078;
    // the same picture with a core header gives 14 + 12 + 768 = 794, its entries having three
    // bytes.
    const std::uint32_t layout =
        core ? static_cast<std::uint32_t>(kFileHeaderSize + kCoreHeaderSize) + 3u * nColours
             : static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize +
                                          (bitFields ? kBitFieldsSize : 0)) +
                   4u * nColours;
    // For a 374-byte file with a 54-byte layout the expected count is 320. A bfSize of 0 with
    // bfOffBits 54 gives -54 instead, so the message is stored as a warning and 320 is used.
    std::int32_t nBits = static_cast<std::int32_t>(fileHeader.bfSize - fileHeader.bfOffBits);
    const auto nExpected = static_cast<std::int32_t>(length32 - layout);
    if (nBits != nExpected) {
        m_strError =
            Format("BmpFileHdr.bfSize is incorrect!\n  Is %d, should be %d", nBits, nExpected);
        if (static_cast<std::int32_t>(length32) <= nExpected) {
            m_strError = "File is corrupt!";
            return FALSE;
        }
        nBits = nExpected;
    }

    // The colour table (and the bit-field masks before it) can only be as
    // long as what is left of the source; a longer one is not worth the
    // memory, it fails to read.
    const std::uint64_t left = pFile->GetLength() - pFile->GetPosition();
    const std::uint64_t tableBytes = static_cast<std::uint64_t>(nColours) * (core ? 3 : 4);
    std::vector<win::RGBQUAD> colours;
    std::array<DWORD, 3> masks{};
    // When the table cannot fit, the vector stays empty, and the size checks below turn that into
    // the read error that fits the header's kind.
    if (tableBytes <= left) {
        try {
            colours.resize(nColours);
        } catch (const std::bad_alloc&) {
            m_strError = "Out of memory for DIB header!";
            return FALSE;
        }
    }
    if (m_pfnProgress)
        m_pfnProgress(1, 3);

    // The three masks lie between the header and the colour table, so they have to be read first.
    if (bitFields) {
        std::array<std::uint8_t, kBitFieldsSize> maskBytes{};
        if (!ReadExactly(pFile, maskBytes.data(), maskBytes.size())) {
            m_strError = "Failed to read color table!";
            return FALSE;
        }
        platform::ByteReader in(maskBytes);
        for (DWORD& mask : masks)
            in.ReadU32(mask);
    }
    if (core) {
        for (DWORD i = 0; i < nColours; ++i) {
            std::array<std::uint8_t, 3> triple{};
            if (colours.size() != nColours || !ReadExactly(pFile, triple.data(), triple.size())) {
                m_strError = "Failed to read RGBTRIPLE!";
                return FALSE;
            }
            // The file's triple and RGBQUAD share the order blue, green, red; the fourth byte is
            // the reserved one.
            colours[i] = win::RGBQUAD{triple[0], triple[1], triple[2], 0};
        }
    } else if (nColours > 0) {
        std::span<const std::uint8_t> table;
        if (colours.size() != nColours || !pFile->Reader().View(tableBytes, table)) {
            m_strError = "Failed to read color table!";
            return FALSE;
        }
        for (DWORD i = 0; i < nColours; ++i)
            colours[i] =
                win::RGBQUAD{table[4 * i], table[4 * i + 1], table[4 * i + 2], table[4 * i + 3]};
    }
    if (m_pfnProgress)
        m_pfnProgress(2, 3);

    // From here on the pictures held before are gone, whatever follows.
    DeleteDibs();

    const DWORD compression = header.biCompression;
    // The bitmap gets a changed copy of the header, because the original compression value still
    // decides below how the pixels are read.
    win::BITMAPINFOHEADER stored = header;
    stored.biCompression = StoredCompression(compression);
    auto pDib = std::make_unique<COstrelDib>();
    pDib->m_hBitmap = platform::DibSection::Create(stored, colours, bitFields ? &masks : nullptr);
    if (!pDib->m_hBitmap) {
        m_strError = "Failed to create DIB section!";
        return FALSE;
    }
    pDib->m_pBits = pDib->m_hBitmap->Bits();

    // Goes by bfOffBits, so bytes between the colour table and the pixels are skipped.
    pFile->Seek(static_cast<std::int64_t>(start + fileHeader.bfOffBits), CFile::begin);
    const bool rle4 =
        header.biBitCount == 4 && (compression == win::BI_RLE8 || compression == win::BI_RLE4);
    const bool rle8 = compression == win::BI_RLE8 && !rle4;
    // Checked before the casts to size_t below, which would turn a negative count into a huge one.
    if (nBits < 0) {
        m_strError = "Failed to read bits!";
        return FALSE;
    }
    if (rle4 || rle8) {
        // The compressed bytes are decoded where they lie in the source.
        std::span<const std::uint8_t> bits;
        if (!pFile->Reader().View(static_cast<std::size_t>(nBits), bits) ||
            !(rle4 ? DecodeRle4(bits, pDib.get()) : DecodeRle8(bits, pDib.get()))) {
            m_strError = "Failed to read bits!";
            return FALSE;
        }
    } else {
        // Straight into the pixel array. The source must hold every byte the
        // count promises, even those that do not fit the array and are
        // therefore left unread.
        const std::uint64_t remaining = pFile->GetLength() - pFile->GetPosition();
        // Ten rows of ten 24-bit pixels take 32 bytes each, 320 in all. With a count of 322, 320
        // are read but 322 must be present; with a smaller count, only that many bytes are filled.
        const std::size_t count =
            std::min(static_cast<std::size_t>(nBits), pDib->m_hBitmap->Pixels().size());
        if (remaining < static_cast<std::uint64_t>(nBits) ||
            !ReadExactly(pFile, pDib->m_pBits, count)) {
            m_strError = "Failed to read bits!";
            return FALSE;
        }
    }

    pDib->SetPalette(COstrelDib::paletteFromImage);
    // Added last, so a failure after DeleteDibs drops the new picture through its unique_ptr and
    // leaves the list empty.
    m_listDibs.push_back(std::move(pDib));
    if (m_pfnProgress)
        m_pfnProgress(3, 3);
    return TRUE;
}
