// The reader against an independent one: ImageMagick writes each BMP variant
// it can, decodes it itself, and our decoding of the same bytes must show the
// same colours pixel for pixel.

#include "image/COstrelDib.h"
#include "image/COstrelImageBmp.h"
#include "platform/files/File.h"
#include "tools/bmp/BmpBytes.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 37; // odd, so every row has padding
constexpr int kHeight = 23;

struct Variant;
// Most tests take no parameter; those that ask ImageMagick for each variant do.
class ImageMagickTest : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        m_convert = QStandardPaths::findExecutable("convert");
        if (m_convert.isEmpty())
            GTEST_SKIP() << "ImageMagick's convert is not installed (Debian package imagemagick); "
                            "the cross-check needs it";
        ASSERT_TRUE(m_dir.isValid());
        // A deterministic picture with many colours.
        Convert({"-size", QString("%1x%2").arg(kWidth).arg(kHeight), "-seed", "7", "plasma:fractal",
                 Path("source.png")});
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    Bytes Convert(const QStringList& args) {
        QProcess process;
        process.start(m_convert, args);
        EXPECT_TRUE(process.waitForFinished(120000)) << args.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), 0)
            << args.join(' ').toStdString() << ": " << process.readAllStandardError().toStdString();
        const QByteArray out = process.readAllStandardOutput();
        return Bytes(out.begin(), out.end());
    }

    static Bytes ReadAll(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray data = file.readAll();
        return Bytes(data.begin(), data.end());
    }

    // ImageMagick's own decoding: 8-bit RGB, top row first.
    Bytes Decoded(const QString& path) { return Convert({path, "-depth", "8", "rgb:-"}); }

    QString m_convert;
    QTemporaryDir m_dir;
};

// Our decoding, top row first, 8-bit RGB.
Bytes OurPixels(const Bytes& bmp, std::string& error, int& bitCount) {
    CMemFile file(bmp.data(), bmp.size());
    COstrelImageBmp image;
    if (!image.ReadBmp(&file)) {
        error = image.m_strError;
        return {};
    }
    const platform::DibSection& dib = *image.GetDib(0)->m_hBitmap;
    bitCount = dib.Header().biBitCount;
    QImage shown = dib.Image().convertToFormat(QImage::Format_RGB32);
    if (dib.RowsBottomUp())
        shown = shown.mirrored(false, true);
    Bytes out;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb c = shown.pixel(x, y);
            out.insert(out.end(),
                       {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                        static_cast<std::uint8_t>(qBlue(c))});
        }
    return out;
}

// Later header versions (which ImageMagick uses for 16-bit and bit-field
// pictures) re-wrapped as a 40-byte header followed by the three masks; the
// pixel bytes stay exactly as ImageMagick wrote them.
Bytes AsInfoHeaderWithMasks(const Bytes& v5) {
    const std::uint32_t offBits = ReadU32At(v5, 10);
    Bytes out(v5.begin(), v5.begin() + 14 + 40);
    WriteU32At(out, 14, 40);
    out.insert(out.end(), v5.begin() + 14 + 40, v5.begin() + 14 + 52); // red, green, blue masks
    out.insert(out.end(), v5.begin() + offBits, v5.end());
    WriteU32At(out, 2, static_cast<std::uint32_t>(out.size()));
    WriteU32At(out, 10, 14 + 40 + 12);
    return out;
}

struct Variant {
    const char* name;
    QStringList options; // between the source and the output
    const char* format;  // bmp3, bmp2 or bmp (later header versions, re-wrapped)
    int bitCount;        // what ImageMagick must have written
    std::uint32_t compression;
};

void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.name;
}

TEST_P(ImageMagickTest, DecodesAsImageMagickDoes) {
    const Variant& v = GetParam();
    const QString file = Path(QString(v.name) + ".bmp");
    Convert(QStringList{Path("source.png")} + v.options +
            QStringList{QString(v.format) + ":" + file});
    Bytes bytes = ReadAll(file);
    ASSERT_GE(bytes.size(), 54u);
    const bool core = ReadU32At(bytes, 14) == 12;
    ASSERT_EQ(core, std::string(v.format) == "bmp2");
    const int written = core ? bytes[24] | (bytes[25] << 8) : bytes[28] | (bytes[29] << 8);
    ASSERT_EQ(written, v.bitCount) << "ImageMagick wrote another variant than this case is about";
    if (!core) {
        ASSERT_EQ(ReadU32At(bytes, 30), v.compression);
    }
    if (std::string(v.format) == "bmp")
        bytes = AsInfoHeaderWithMasks(bytes);

    std::string error;
    int bitCount = 0;
    const Bytes ours = OurPixels(bytes, error, bitCount);
    ASSERT_FALSE(ours.empty()) << error;
    EXPECT_EQ(bitCount, v.bitCount);
    const Bytes theirs = Decoded(file);
    ASSERT_EQ(ours.size(), theirs.size());
    if (v.bitCount != 16) {
        EXPECT_EQ(ours, theirs);
        return;
    }
    // 5- and 6-bit channels widen to 8 bits differently (bit repetition here,
    // rounding there): compare the stored channel values themselves.
    const std::uint32_t greenMask = ReadU32At(bytes, 58);
    const int bits[3] = {5, greenMask == 0x07E0 ? 6 : 5, 5};
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const int n = bits[i % 3];
        const int mine = ours[i] >> (8 - n);
        const int theirValue = static_cast<int>(std::lround(theirs[i] * ((1 << n) - 1) / 255.0));
        ASSERT_EQ(mine, theirValue) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Variants, ImageMagickTest,
    ::testing::Values(
        Variant{"OneBit", {"-type", "palette", "-colors", "2"}, "bmp3", 1, 0},
        Variant{"FourBits", {"-type", "palette", "-colors", "16"}, "bmp3", 4, 0},
        Variant{
            "EightBits", {"-type", "palette", "-colors", "200", "-compress", "None"}, "bmp3", 8, 0},
        // ImageMagick compresses every palette picture as 8-bit run-length data.
        Variant{"RunLengthTwoColours",
                {"-type", "palette", "-colors", "2", "-compress", "RLE"},
                "bmp3",
                8,
                1},
        Variant{"RunLengthSixteenColours",
                {"-type", "palette", "-colors", "16", "-compress", "RLE"},
                "bmp3",
                8,
                1},
        Variant{
            "RunLength", {"-type", "palette", "-colors", "200", "-compress", "RLE"}, "bmp3", 8, 1},
        Variant{"TwentyFour", {"-type", "truecolor"}, "bmp3", 24, 0},
        Variant{"ThirtyTwo", {"-alpha", "set", "-define", "bmp3:alpha=true"}, "bmp3", 32, 0},
        Variant{"SixteenRgb555", {"-define", "bmp:subtype=RGB555"}, "bmp", 16, 3},
        Variant{"SixteenRgb565", {"-define", "bmp:subtype=RGB565"}, "bmp", 16, 3},
        Variant{"ThirtyTwoBitFields", {"-alpha", "set"}, "bmp", 32, 3},
        Variant{"Os2OneBit", {"-type", "palette", "-colors", "2"}, "bmp2", 1, 0},
        Variant{"Os2FourBits", {"-type", "palette", "-colors", "16"}, "bmp2", 4, 0},
        Variant{"Os2EightBits", {"-type", "palette", "-colors", "200"}, "bmp2", 8, 0},
        Variant{"Os2TwentyFour", {"-type", "truecolor"}, "bmp2", 24, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ImageMagick writes no 4-bit run-length files, but it reads them: encode one
// here, with runs, absolute runs of odd and even length and their filler.
TEST_F(ImageMagickTest, RunLengthFourBitsDecodesAsImageMagickDoes) {
    BmpBytes bmp;
    bmp.width = kWidth;
    bmp.height = kHeight;
    bmp.bitCount = 4;
    bmp.compression = win::BI_RLE4;
    for (int i = 0; i < 16; ++i)
        bmp.colours.push_back(win::RGBQUAD{static_cast<std::uint8_t>(i * 16),
                                           static_cast<std::uint8_t>(255 - i * 9),
                                           static_cast<std::uint8_t>(i * i), 0});
    for (int y = 0; y < kHeight; ++y) { // bottom row first
        std::vector<std::uint8_t> row;
        for (int x = 0; x < kWidth; ++x)
            row.push_back(static_cast<std::uint8_t>(x < 9 ? (y % 16) : ((x * 7 + y * 3) / 5) % 16));
        const Bytes codes = RunLengthRow(row, 4);
        bmp.pixels.insert(bmp.pixels.end(), codes.begin(), codes.end());
    }
    bmp.pixels.insert(bmp.pixels.end(), {0, 1});
    const Bytes bytes = bmp.Build();
    const QString file = Path("rle4.bmp");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    out.close();

    std::string error;
    int bitCount = 0;
    const Bytes ours = OurPixels(bytes, error, bitCount);
    ASSERT_FALSE(ours.empty()) << error;
    EXPECT_EQ(bitCount, 4);
    EXPECT_EQ(ours, Decoded(file));
}

} // namespace
