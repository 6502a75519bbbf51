#include "image/COstrelDib.h"
#include "image/COstrelImageBmp.h"
#include "platform/files/File.h"
#include "platform/formats/Resources.h"
#include "platform/pixels/Display.h"
#include "tests/support/TempMachine.h"
#include "tools/bmp/BmpBytes.h"

#include <QResource>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct LoadCase;
// Most tests take no parameter; the table of loads does.
class COstrelImageBmpTest : public ::testing::TestWithParam<LoadCase> {
protected:
    static BOOL Read(COstrelImageBmp& image, const Bytes& bytes) {
        CMemFile file(bytes.data(), bytes.size());
        return image.ReadBmp(&file);
    }
};

// The shape of the main screen's pictures: 630 x 470, 8 bits, 256 colours.
BmpBytes MainPicture() {
    BmpBytes bmp;
    bmp.width = 630;
    bmp.height = 470;
    bmp.colours = BmpBytes::GreyRamp(256);
    bmp.colours[7] = win::RGBQUAD{1, 2, 3, 0};
    bmp.pixels.resize(632 * 470);
    for (std::size_t i = 0; i < bmp.pixels.size(); ++i)
        bmp.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 632);
    return bmp;
}

TEST_F(COstrelImageBmpTest, MainPictureLoadsFromResourceWithoutWarning) {
    const Bytes bytes = MainPicture().Build();
    ASSERT_EQ(bytes.size(), 298118u);
    ASSERT_EQ(ReadU32At(bytes, 10), 1078u);
    platform::OverrideResource("DIBBMP", "DIB_MAIN256", bytes);

    COstrelImageBmp image;
    image.m_strError = "earlier text";
    ASSERT_TRUE(image.LoadFromResource("DIB_MAIN256"));
    EXPECT_EQ(image.m_strError, "earlier text");
    EXPECT_EQ(image.m_strSource, "From Resources");
    COstrelDib* dib = image.GetDib(0);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(image.GetDib(1), nullptr);
    EXPECT_EQ(image.GetDib(-1), nullptr);
    ASSERT_TRUE(dib->m_hBitmap);
    EXPECT_EQ(dib->m_hBitmap->Width(), 630);
    EXPECT_EQ(dib->m_hBitmap->Header().biHeight, 470);
    EXPECT_EQ(dib->m_hBitmap->Stride(), 632u);
    EXPECT_EQ(dib->m_pBits, dib->m_hBitmap->Bits());
    EXPECT_EQ(Bytes(dib->m_pBits, dib->m_pBits + 632 * 470),
              Bytes(bytes.begin() + 1078, bytes.end()));
    ASSERT_EQ(dib->m_hBitmap->ColorTable().size(), 256u);
    EXPECT_EQ(dib->m_hBitmap->ColorTable()[7].rgbRed, 3);
    // A display without palettes: none is made and the type is never set.
    EXPECT_FALSE(dib->m_hPalette);
    EXPECT_EQ(dib->m_nPaletteType, -1);
}

TEST_F(COstrelImageBmpTest, MainPictureOnPaletteDisplayGetsItsColourTable) {
    platform::SetDisplayUsesPalette(true);
    COstrelImageBmp image;
    ASSERT_TRUE(Read(image, MainPicture().Build()));
    COstrelDib* dib = image.GetDib(0);
    ASSERT_TRUE(dib->m_hPalette);
    EXPECT_EQ(dib->m_nPaletteType, COstrelDib::paletteFromImage);
    const auto entries = dib->m_hPalette->Entries();
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(entries[7].peRed, 3);
    EXPECT_EQ(entries[7].peGreen, 2);
    EXPECT_EQ(entries[7].peBlue, 1);
    EXPECT_EQ(entries[200].peRed, 200);
}

TEST_F(COstrelImageBmpTest, ResourcesByNumberAndMissingOnes) {
    COstrelImageBmp image;
    // The high 16 bits of a number are dropped: 0x10005 is resource 5.
    ASSERT_TRUE(image.LoadFromResource(0x10005u));
    COstrelDib* five = image.GetDib(0);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->m_hBitmap->Width(), 5);
    EXPECT_EQ(five->m_pBits[2 * 8 + 4], 24);

    // Misses change neither the text nor the pictures.
    image.m_strError = "kept";
    EXPECT_FALSE(image.LoadFromResource(0u));
    EXPECT_FALSE(image.LoadFromResource("NO_SUCH_PICTURE"));
    EXPECT_FALSE(image.LoadFromResource(static_cast<const char*>(nullptr)));
    EXPECT_EQ(image.m_strError, "kept");
    EXPECT_EQ(image.GetDib(0), five);

    // By name, read in place: the uncompressed resource is what the reader saw.
    ASSERT_TRUE(image.LoadFromResource("dib_five"));
    QResource embedded(":/res/DIBBMP/DIB_FIVE");
    ASSERT_TRUE(embedded.isValid());
    EXPECT_EQ(Bytes(image.GetDib(0)->m_pBits, image.GetDib(0)->m_pBits + 24),
              Bytes(embedded.data() + 1078, embedded.data() + 1078 + 24));
}

// A format that finds its pictures by name elsewhere still gets the numbered
// ones: the number overload goes through the name overload, virtually.
class NamedElsewhere : public COstrelImageBmp {
public:
    using COstrelImageBmp::LoadFromResource;
    BOOL LoadFromResource(const char* lpszResourceName) override {
        m_names.push_back(reinterpret_cast<std::uintptr_t>(lpszResourceName));
        return TRUE;
    }
    std::vector<std::uintptr_t> m_names;
};

TEST_F(COstrelImageBmpTest, NumberedResourcesGoThroughTheNameOverload) {
    NamedElsewhere image;
    COstrelImage& base = image;
    EXPECT_TRUE(base.LoadFromResource(0x12345u));
    EXPECT_EQ(image.m_names, (std::vector<std::uintptr_t>{0x2345}));
}

TEST_F(COstrelImageBmpTest, LoadFromFileByWindowsPath) {
    TempMachine machine;
    const Bytes bytes = MainPicture().Build();
    std::filesystem::create_directories(machine.DriveC() / "Pictures");
    std::ofstream(machine.DriveC() / "Pictures" / "main.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    COstrelImageBmp image;
    ASSERT_TRUE(image.LoadFromFile("C:\\pictures\\MAIN.BMP")) << image.m_strError;
    EXPECT_EQ(image.m_strSource, "C:\\pictures\\MAIN.BMP");
    EXPECT_EQ(image.GetDib(0)->m_hBitmap->Width(), 630);

    COstrelDib* held = image.GetDib(0);
    EXPECT_FALSE(image.LoadFromFile("C:\\pictures\\missing.bmp"));
    EXPECT_EQ(image.m_strError, "Failed to load file!\nC:\\pictures\\missing.bmp");
    EXPECT_EQ(image.m_strSource, "C:\\pictures\\MAIN.BMP");
    EXPECT_EQ(image.GetDib(0), held);

    // A named pipe in a picture's place is refused, never waited on.
    ASSERT_EQ(::mkfifo((machine.DriveC() / "Pictures" / "pipe.bmp").c_str(), 0644), 0);
    EXPECT_FALSE(image.LoadFromFile("C:\\pictures\\pipe.bmp"));
    EXPECT_EQ(image.GetDib(0), held);
}

// What a load leaves behind: the text, the result and whether the picture
// held before survives, is gone, or was replaced.
enum class After { Kept, None, Replaced };

struct LoadCase {
    const char* name;
    Bytes bytes;
    const char* text; // nullptr: the text is not changed
    bool result;
    After after;
};

BmpBytes Small(int bitCount = 8) {
    BmpBytes bmp;
    bmp.bitCount = static_cast<std::uint16_t>(bitCount);
    bmp.colours = bitCount <= 8 ? BmpBytes::GreyRamp(1 << bitCount) : std::vector<win::RGBQUAD>{};
    bmp.pixels = Bytes(platform::DibStride(4, bitCount) * 2, 0x11);
    return bmp;
}

template <typename Fn> Bytes Edited(BmpBytes bmp, Fn edit) {
    edit(bmp);
    return bmp.Build();
}

Bytes Truncated(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

std::vector<LoadCase> LoadCases() {
    const Bytes good = Small().Build();
    std::vector<LoadCase> cases = {
        {"Empty", {}, "Failed to read file header!", false, After::Kept},
        {"ShorterThanFileHeader", Truncated(good, 13), "Failed to read file header!", false,
         After::Kept},
        {"NotBM", Edited(Small(), [](BmpBytes& b) { b.type = 0x4142; }), "Not a BMP file!", false,
         After::Kept},
        {"ShortInfoHeader", Truncated(good, 53), "Failed to read BITMAPINFOHEADER!", false,
         After::Kept},
        {"Header108", Edited(Small(), [](BmpBytes& b) { b.headerSize = 108; }),
         "File is not Windows or PM DIB format!", false, After::Kept},
        {"Header124", Edited(Small(), [](BmpBytes& b) { b.headerSize = 124; }),
         "File is not Windows or PM DIB format!", false, After::Kept},
        // Too short for its colour table: the size check warns first, then
        // the table cannot be read.
        {"ShortColourTable", Truncated(good, 54 + 1000), "Failed to read color table!", false,
         After::Kept},
        {"HugeColourCount", Edited(Small(24), [](BmpBytes& b) { b.clrUsed = 0x10000000u; }),
         "Failed to read color table!", false, After::Kept},
        // 4 x n wraps in the format's 32-bit arithmetic and the computed size
        // comes out beyond the source's length.
        {"WrappingColourCount", Edited(Small(24), [](BmpBytes& b) { b.clrUsed = 0xFFFFFFF0u; }),
         "File is corrupt!", false, After::Kept},
        {"ShortRgbTriple",
         Truncated(Edited(Small(), [](BmpBytes& b) { b.core = true; }), 26 + 3 * 255 + 2),
         "Failed to read RGBTRIPLE!", false, After::Kept},
        // Pixels start past the header: fewer bytes than the computed count.
        {"OffBitsBeyondTable", Edited(Small(), [](BmpBytes& b) { b.offBits = 1078 + 4; }),
         "Failed to read bits!", false, After::None},
        // The same with more pixel bytes than the picture holds: what is left
        // after bfOffBits is still short of the count, so it fails as well.
        {"OffBitsBeyondTableWithExtraPixels",
         Edited(Small(),
                [](BmpBytes& b) {
                    b.pixels.resize(100, 0x22);
                    b.offBits = 1078 + 4;
                }),
         "Failed to read bits!", false, After::None},
        {"OffBitsPastEnd", Edited(Small(), [](BmpBytes& b) { b.offBits = 0x7FFFFFF0; }),
         "Failed to read bits!", false, After::None},
        {"ZeroWidth", Edited(Small(), [](BmpBytes& b) { b.width = 0; }),
         "Failed to create DIB section!", false, After::None},
        {"NegativeWidth", Edited(Small(), [](BmpBytes& b) { b.width = -4; }),
         "Failed to create DIB section!", false, After::None},
        {"AbsurdSize", Edited(Small(24), [](BmpBytes& b) { b.width = b.height = 0x7FFFFFFF; }),
         "Failed to create DIB section!", false, After::None},
        {"UnknownBitCount", Edited(Small(), [](BmpBytes& b) { b.bitCount = 7; }),
         "Failed to create DIB section!", false, After::None},
        {"RleWithDelta",
         Edited(Small(),
                [](BmpBytes& b) { b.compression = 1, b.pixels = {1, 5, 0, 2, 1, 0, 0, 1}; }),
         "Failed to read bits!", false, After::None},
        {"RleRunningOut",
         Edited(Small(),
                [](BmpBytes& b) {
                    b.compression = 1, b.pixels = {2, 5, 0, 0, 3};
                }),
         "Failed to read bits!", false, After::None},
        {"RleOverrunningPicture",
         Edited(Small(), [](BmpBytes& b) { b.compression = 1, b.pixels = {0, 0, 9, 5, 0, 1}; }),
         "Failed to read bits!", false, After::None},
        // One byte too many in bfSize: warned about, loaded with the true size.
        {"FileSizeOneTooLarge",
         Edited(Small(), [](BmpBytes& b) { b.fileSize = 14 + 40 + 1024 + 9; }),
         "BmpFileHdr.bfSize is incorrect!\n  Is 9, should be 8", true, After::Replaced},
        // Cut short: warned about, and what is there is read.
        {"TruncatedPixels", Truncated(good, good.size() - 3),
         "BmpFileHdr.bfSize is incorrect!\n  Is 8, should be 5", true, After::Replaced},
        // More pixel bytes than the picture holds: only what fits is read.
        {"ExtraPixelBytes", Edited(Small(), [](BmpBytes& b) { b.pixels.resize(100, 0x22); }),
         nullptr, true, After::Replaced},
    };
    return cases;
}

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(COstrelImageBmpTest, LeavesTextResultAndPictures) {
    const LoadCase& c = GetParam();
    COstrelImageBmp image;
    ASSERT_TRUE(Read(image, Small().Build()));
    COstrelDib* before = image.GetDib(0);
    image.m_strError = "untouched";
    // Exactly sized, so the sanitizers see any read past the data.
    auto block = std::make_unique<std::uint8_t[]>(c.bytes.size() + 1);
    std::copy(c.bytes.begin(), c.bytes.end(), block.get());
    CMemFile file(block.get(), c.bytes.size());
    EXPECT_EQ(image.ReadBmp(&file), c.result ? TRUE : FALSE);
    EXPECT_EQ(image.m_strError, c.text ? c.text : "untouched");
    switch (c.after) {
    case After::Kept:
        EXPECT_EQ(image.GetDib(0), before);
        break;
    case After::None:
        EXPECT_EQ(image.GetDib(0), nullptr);
        break;
    case After::Replaced:
        ASSERT_NE(image.GetDib(0), nullptr);
        EXPECT_EQ(image.GetDib(1), nullptr);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, COstrelImageBmpTest, ::testing::ValuesIn(LoadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(COstrelImageBmpTest, TruncatedPicturesKeepTheRestBlank) {
    Bytes bytes = Small().Build();
    bytes.resize(bytes.size() - 3);
    COstrelImageBmp image;
    ASSERT_TRUE(Read(image, bytes));
    const std::uint8_t* bits = image.GetDib(0)->m_pBits;
    EXPECT_EQ(Bytes(bits, bits + 8), (Bytes{0x11, 0x11, 0x11, 0x11, 0x11, 0, 0, 0}));
}

TEST_F(COstrelImageBmpTest, ColourTableEntries) {
    struct Row {
        int bits;
        std::uint32_t clrUsed;
        DWORD expected;
    };
    const Row rows[] = {{8, 0, 256}, {8, 300, 256}, {8, 20, 20},  {4, 0, 16}, {4, 17, 16},
                        {1, 0, 2},   {24, 0, 0},    {24, 16, 16}, {16, 0, 0}, {32, 3, 3}};
    for (const Row& r : rows) {
        win::BITMAPINFOHEADER h;
        h.biBitCount = static_cast<std::uint16_t>(r.bits);
        h.biClrUsed = r.clrUsed;
        EXPECT_EQ(COstrelImageBmp::ColorTableEntries(h), r.expected)
            << r.bits << " bits, biClrUsed " << r.clrUsed;
    }
    win::BITMAPCOREHEADER core;
    core.bcBitCount = 8;
    EXPECT_EQ(COstrelImageBmp::ColorTableEntries(core), 256u);
    core.bcBitCount = 24;
    EXPECT_EQ(COstrelImageBmp::ColorTableEntries(core), 0u);
}

TEST_F(COstrelImageBmpTest, ClrUsedAboveTheBitCountReadsTheDefaultTable) {
    // 300 entries declared, 256 read: the pixels follow the 256th entry.
    BmpBytes bmp = Small();
    bmp.clrUsed = 300;
    COstrelImageBmp image;
    ASSERT_TRUE(Read(image, bmp.Build()));
    EXPECT_EQ(image.GetDib(0)->m_hBitmap->ColorTable().size(), 256u);
    EXPECT_EQ(image.GetDib(0)->m_pBits[0], 0x11);
}

TEST_F(COstrelImageBmpTest, CoreHeaderFilesReadTheirTriplesWithoutWarning) {
    BmpBytes bmp = Small();
    bmp.core = true;
    bmp.colours[9] = win::RGBQUAD{10, 20, 30, 0};
    bmp.pixels = {9, 1, 2, 3, 4, 5, 6, 7};
    const Bytes bytes = bmp.Build();
    ASSERT_EQ(ReadU32At(bytes, 10), 14u + 12 + 768);
    COstrelImageBmp image;
    image.m_strError = "untouched";
    ASSERT_TRUE(Read(image, bytes));
    EXPECT_EQ(image.m_strError, "untouched");
    const platform::DibSection& dib = *image.GetDib(0)->m_hBitmap;
    EXPECT_EQ(dib.Header().biSize, 40u);
    EXPECT_EQ(dib.Header().biClrUsed, 256u);
    EXPECT_EQ(dib.Header().biClrImportant, 256u);
    const win::RGBQUAD c = dib.ColorTable()[9];
    EXPECT_EQ((std::array<int, 4>{c.rgbBlue, c.rgbGreen, c.rgbRed, c.rgbReserved}),
              (std::array<int, 4>{10, 20, 30, 0}));
    // Every pixel byte arrived, the last one included.
    EXPECT_EQ(Bytes(dib.Bits(), dib.Bits() + 8), bmp.pixels);
}

TEST_F(COstrelImageBmpTest, ReaderStartsAtTheSourcesPosition) {
    // BMP data inside a larger block: offsets count from where it starts,
    // while the size check measures the whole source. The prefix makes the
    // computed pixel count larger than what is left, so after the warning
    // the pixel read comes up short.
    static std::vector<std::pair<int, int>> calls;
    struct Row {
        const char* name;
        BmpBytes bmp;
    };
    BmpBytes core = Small();
    core.core = true;
    for (const Row& row : {Row{"windows header", Small()}, Row{"core header", core}}) {
        SCOPED_TRACE(row.name);
        const Bytes bmp = row.bmp.Build();
        // The prefix is a BMP of another kind, so a header looked for at
        // the block's offsets instead of the data's would read it instead.
        BmpBytes other = Small(24);
        other.core = !row.bmp.core;
        Bytes block = other.Build();
        const std::size_t start = block.size();
        block.insert(block.end(), bmp.begin(), bmp.end());

        COstrelImageBmp image;
        calls.clear();
        image.m_pfnProgress = [](int step, int steps) { calls.emplace_back(step, steps); };
        // Loaded on its own first, so there is a picture to lose.
        ASSERT_TRUE(Read(image, bmp));
        EXPECT_EQ(image.GetDib(0)->m_hBitmap->ColorTable().size(), 256u);
        calls.clear();
        CMemFile file(block.data(), block.size());
        file.Seek(static_cast<std::int64_t>(start), CFile::begin);
        EXPECT_FALSE(image.ReadBmp(&file));
        // The header and the 256-entry colour table were read from the
        // data's own offsets; only the pixels failed.
        EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}}));
        EXPECT_EQ(image.m_strError, "Failed to read bits!");
        EXPECT_EQ(image.GetDib(0), nullptr);
    }
}

TEST_F(COstrelImageBmpTest, ThirtyTwoBitMasksWiderThanEightBitsKeepTheirTopBits) {
    struct Row {
        std::array<DWORD, 3> masks;
        std::uint32_t pixel;
        QRgb shown;
    };
    const Row rows[] = {
        // 10 bits a channel: the top 8 of each are shown.
        {{0x3FF00000, 0x000FFC00, 0x000003FF}, 0x3FF00000, qRgb(255, 0, 0)},
        {{0x3FF00000, 0x000FFC00, 0x000003FF}, 0x200FFC01, qRgb(128, 255, 0)},
        {{0x3FF00000, 0x000FFC00, 0x000003FF}, 0x000001FF, qRgb(0, 0, 127)},
        // 16 bits of red in the high half, 8 each of green and blue.
        {{0xFFFF0000, 0x0000FF00, 0x000000FF}, 0x12345678, qRgb(0x12, 0x56, 0x78)},
        // Red over the whole pixel.
        {{0xFFFFFFFF, 0, 0}, 0xAB000000, qRgb(0xAB, 0, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.masks[0] << " " << r.pixel);
        BmpBytes bmp = Small(32);
        bmp.width = 1;
        bmp.height = 1;
        bmp.compression = 3;
        bmp.masks = {r.masks[0], r.masks[1], r.masks[2]};
        bmp.pixels = {static_cast<std::uint8_t>(r.pixel), static_cast<std::uint8_t>(r.pixel >> 8),
                      static_cast<std::uint8_t>(r.pixel >> 16),
                      static_cast<std::uint8_t>(r.pixel >> 24)};
        COstrelImageBmp image;
        ASSERT_TRUE(Read(image, bmp.Build())) << image.m_strError;
        const platform::DibSection& dib = *image.GetDib(0)->m_hBitmap;
        EXPECT_EQ(dib.BitFields(), r.masks);
        EXPECT_EQ(dib.Image().convertToFormat(QImage::Format_RGB32).pixel(0, 0), r.shown);
    }
}

TEST_F(COstrelImageBmpTest, ProgressIsReportedInThreeSteps) {
    static std::vector<std::pair<int, int>> calls;
    calls.clear();
    COstrelImageBmp image;
    image.m_pfnProgress = [](int step, int steps) { calls.emplace_back(step, steps); };
    ASSERT_TRUE(Read(image, Small().Build()));
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    calls.clear();
    EXPECT_FALSE(Read(image, Edited(Small(), [](BmpBytes& b) { b.offBits = 5000; })));
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}}));
}

TEST_F(COstrelImageBmpTest, ReservedOperationsSayUnimplemented) {
    COstrelImageBmp image;
    ASSERT_TRUE(Read(image, Small().Build()));
    COstrelDib* dib = image.GetDib(0);
    EXPECT_FALSE(image.Reserved1(1));
    EXPECT_EQ(image.m_strError, "Unimplemeneted Functionality");
    image.m_strError.clear();
    image.Reserved2(2);
    EXPECT_EQ(image.m_strError, "Unimplemeneted Functionality");
    EXPECT_EQ(image.GetDib(0), dib);
    EXPECT_FALSE(dib->Reserved(1, 2));
    EXPECT_EQ(dib->m_strError, "Unimplemeneted Functionality");
}

TEST_F(COstrelImageBmpTest, RunLengthFilesDecodeIntoPlainPictures) {
    // 8 bits: a run, an absolute run with filler, end of row, end of picture.
    BmpBytes rle8 = Small();
    rle8.compression = 1;
    rle8.pixels = {3, 9, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};
    COstrelImageBmp image;
    ASSERT_TRUE(Read(image, rle8.Build())) << image.m_strError;
    const platform::DibSection& dib8 = *image.GetDib(0)->m_hBitmap;
    EXPECT_EQ(dib8.Header().biCompression, win::BI_RGB);
    EXPECT_EQ(Bytes(dib8.Bits(), dib8.Bits() + 8), (Bytes{9, 9, 9, 0, 1, 2, 3, 0}));

    // 4 bits, with either compression value: nibbles, high first.
    for (std::uint32_t compression : {1u, 2u}) {
        BmpBytes rle4 = Small(4);
        rle4.width = 5;
        rle4.compression = compression;
        rle4.pixels = {5, 0x12, 0, 0, 0, 3, 0xAB, 0xC0, 0, 1};
        ASSERT_TRUE(Read(image, rle4.Build())) << image.m_strError;
        const platform::DibSection& dib4 = *image.GetDib(0)->m_hBitmap;
        EXPECT_EQ(dib4.Header().biCompression, win::BI_RGB);
        EXPECT_EQ(Bytes(dib4.Bits(), dib4.Bits() + 8),
                  (Bytes{0x12, 0x12, 0x10, 0, 0xAB, 0xC0, 0, 0}))
            << "compression " << compression;
    }
}

TEST_F(COstrelImageBmpTest, BitFieldMasksAreReadAfterTheHeader) {
    BmpBytes bmp = Small(16);
    bmp.compression = 3;
    bmp.masks = {0xF800, 0x07E0, 0x001F};
    bmp.pixels = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    COstrelImageBmp image;
    image.m_strError = "untouched";
    ASSERT_TRUE(Read(image, bmp.Build()));
    EXPECT_EQ(image.m_strError, "untouched");
    const platform::DibSection& dib = *image.GetDib(0)->m_hBitmap;
    EXPECT_EQ(dib.BitFields(), (std::array<DWORD, 3>{0xF800, 0x07E0, 0x001F}));
    const QImage shown = dib.Image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(3, 0), qRgb(255, 255, 255));
}

TEST_F(COstrelImageBmpTest, OsFileLayerRefusesDirectories) {
    TempMachine machine;
    std::filesystem::create_directories(machine.DriveC() / "folder.bmp");
    COstrelImageBmp image;
    EXPECT_FALSE(image.LoadFromFile("C:\\folder.bmp"));
    EXPECT_EQ(image.m_strError, "Failed to load file!\nC:\\folder.bmp");
}

TEST_F(COstrelImageBmpTest, RuntimeClassRecords) {
    COstrelImageBmp image;
    const CRuntimeClass* cls = image.GetRuntimeClass();
    EXPECT_STREQ(cls->m_lpszClassName, "COstrelImageBmp");
    EXPECT_EQ(cls->m_wSchema, 0xFFFFu);
    EXPECT_EQ(cls->m_pfnCreateObject, nullptr);
    EXPECT_STREQ(cls->m_pBaseClass->m_lpszClassName, "COstrelImage");
    EXPECT_STREQ(cls->m_pBaseClass->m_pBaseClass->m_lpszClassName, "CObject");
    COstrelDib dib;
    EXPECT_STREQ(dib.GetRuntimeClass()->m_lpszClassName, "CObject");
}

} // namespace
