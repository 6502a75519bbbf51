// Our icon reader against Qt's icon plug-in, an independent decoder, on
// icons of every bit depth a bitmap icon may have, each with a palette,
// a transparency mask and a width that pads its rows.
#include "platform/formats/Resources.h"
#include "platform/ui/IconImages.h"
#include "tools/bmp/BmpBytes.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::size_t Stride(int width, int bits) {
    return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

// One bitmap image of `bits` per pixel: pixel values and mask bits follow
// simple patterns of x and y, so every palette entry, channel and mask bit
// is exercised. With 32 bits, `alpha` says whether it carries its own alpha.
Bytes IconImage(int width, int height, int bits, bool alpha) {
    Bytes b;
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(width));
    Put32(b, static_cast<std::uint32_t>(height * 2));
    Put16(b, 1);
    Put16(b, static_cast<unsigned>(bits));
    for (int i = 0; i < 6; ++i)
        Put32(b, 0);
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i) {
            b.push_back(static_cast<std::uint8_t>(i * 37));
            b.push_back(static_cast<std::uint8_t>(255 - i * 11));
            b.push_back(static_cast<std::uint8_t>(i * 5 + 3));
            b.push_back(0);
        }
    for (int y = 0; y < height; ++y) {
        Bytes row(Stride(width, bits), 0);
        for (int x = 0; x < width; ++x) {
            const unsigned v = static_cast<unsigned>(x * 7 + y * 13);
            if (bits >= 24) {
                row[x * (bits / 8) + 0] = static_cast<std::uint8_t>(v);
                row[x * (bits / 8) + 1] = static_cast<std::uint8_t>(v * 3);
                row[x * (bits / 8) + 2] = static_cast<std::uint8_t>(v * 5);
                if (bits == 32)
                    row[x * 4 + 3] = alpha ? static_cast<std::uint8_t>(x * 8) : 0;
            } else {
                const unsigned index = v & ((1u << bits) - 1);
                const int perByte = 8 / bits;
                row[x / perByte] |=
                    static_cast<std::uint8_t>(index << (8 - bits * (x % perByte + 1)));
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    for (int y = 0; y < height; ++y) {
        Bytes row(Stride(width, 1), 0);
        for (int x = 0; x < width; ++x)
            if ((x + y) % 5 == 0)
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

std::vector<QImage> ReadByQt(const Bytes& file) {
    QByteArray data(reinterpret_cast<const char*>(file.data()),
                    static_cast<qsizetype>(file.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    std::vector<QImage> images;
    for (QImage image = reader.read(); !image.isNull(); image = reader.read()) {
        images.push_back(image.convertToFormat(QImage::Format_ARGB32));
        if (!reader.jumpToNextImage())
            break;
    }
    return images;
}

int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// The plug-in's colours are the reference, compared premultiplied (as
// they are painted), within the one step the plug-in's rounding may take. Its transparency is the
// reference too, except where it departs from the system's rule: a picture of 24 bits, or of 32
// bits whose alpha is nowhere set, takes its transparency from the mask (`maskRule`), which the
// plug-in ignores.
void ExpectSamePictures(const Bytes& file, bool maskRule = false) {
    const auto ours = platform::ReadIconImages(file);
    ASSERT_TRUE(ours);
    const std::vector<QImage> theirs = ReadByQt(file);
    ASSERT_EQ(ours->size(), theirs.size());
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        const QImage mine = (*ours)[i].convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(mine.size(), theirs[i].size()) << "image " << i;
        for (int y = 0; y < mine.height(); ++y)
            for (int x = 0; x < mine.width(); ++x) {
                const QRgb a = mine.pixel(x, y);
                QRgb b = theirs[i].pixel(x, y);
                if (maskRule) {
                    // Rows are stored bottom first.
                    const int row = mine.height() - 1 - y;
                    const unsigned v = static_cast<unsigned>(x * 7 + row * 13);
                    b = (x + row) % 5 == 0 ? 0 : qRgb((v * 5) & 0xff, (v * 3) & 0xff, v & 0xff);
                }
                // A transparent pixel's colour is nobody's concern.
                if (qAlpha(a) == 0 && qAlpha(b) == 0)
                    continue;
                ASSERT_LE(Distance(qPremultiply(a), qPremultiply(b)), 1)
                    << "image " << i << " at " << x << "," << y << ": " << std::hex << a
                    << " against " << b;
            }
    }
}

TEST(IconImagesTest, EveryBitDepthReadsAsQtsPlugInReadsIt) {
    struct Case {
        int bits;
        bool alpha;
        int width, height;
    } cases[] = {{1, false, 13, 9},  {4, false, 32, 32},  {4, false, 7, 5}, {8, false, 17, 16},
                 {24, false, 15, 6}, {32, false, 16, 16}, {32, true, 20, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits" << (c.alpha ? " with alpha" : "")
                                        << ", " << c.width << " x " << c.height);
        ExpectSamePictures(
            IconFile({{c.width, c.height, 0, IconImage(c.width, c.height, c.bits, c.alpha)}}),
            c.bits == 24 || (c.bits == 32 && !c.alpha));
    }
    // Several images in one file, as the program's own icon has.
    ExpectSamePictures(IconFile(
        {{32, 32, 0, IconImage(32, 32, 4, false)}, {16, 16, 0, IconImage(16, 16, 8, false)}}));
}

TEST(IconImagesTest, TheProgramsOwnIconReadsAsQtsPlugInReadsIt) {
    const auto bytes = platform::FindResource("ICON", platform::ResourceName::FromId(128));
    if (!bytes)
        GTEST_SKIP() << "this program has no icon of its own";
    ExpectSamePictures(Bytes(bytes->begin(), bytes->end()));
}

TEST(IconImagesTest, DamagedOrUnknownFilesAreLeftToThePlugIn) {
    Bytes good = IconFile({{8, 8, 0, IconImage(8, 8, 4, false)}});
    Bytes cut(good.begin(), good.end() - 3);
    Bytes cursor = good;
    cursor[2] = 2; // a cursor file, not an icon
    Bytes compressed = good;
    compressed[6 + 16 + 16] = 1; // BI_RLE8
    Bytes beyond = good;
    beyond[6 + 12] = 0xff; // the image's offset past the file's end
    for (const Bytes* bad : {&cut, &cursor, &compressed, &beyond})
        EXPECT_FALSE(platform::ReadIconImages(*bad));
    EXPECT_FALSE(platform::ReadIconImages({}));
}

} // namespace
