/*
 * Maps colours to palette entries by a linear search whose answers are cached. Realizing an image
 * sends its colour table or its pixels through that search, so a repeated colour usually costs one
 * look-up. The cache changes inside const methods without a lock, so threads must not share a
 * palette unguarded.
 */
#include "platform/pixels/Palette.h"

#include <limits>

namespace platform {

QRgb Palette::Nearest(QRgb colour) const {
    // Colours differing only in alpha share one cache entry, and the result is opaque. With no
    // entries the answer stays black.
    colour |= 0xFF000000u;
    if (auto it = m_cache.find(colour); it != m_cache.end())
        return it->second;
    QRgb best = qRgb(0, 0, 0);
    int bestDistance = std::numeric_limits<int>::max();
    for (const win::PALETTEENTRY& e : m_entries) {
        const int dr = qRed(colour) - e.peRed;
        const int dg = qGreen(colour) - e.peGreen;
        const int db = qBlue(colour) - e.peBlue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = qRgb(e.peRed, e.peGreen, e.peBlue);
        }
    }
    // Pictures of millions of colours would grow the cache without end.
    if (m_cache.size() >= 65536)
        m_cache.clear();
    m_cache.emplace(colour, best);
    return best;
}

QImage Palette::Realize(const QImage& image) const {
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono) {
        // Mapping the colour table maps every pixel.
        QImage out = image.copy();
        QList<QRgb> table = out.colorTable();
        for (QRgb& c : table)
            c = Nearest(c);
        out.setColorTable(table);
        return out;
    }
    // One 32-bit layout lets each pixel be read and replaced in place as a QRgb.
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = Nearest(line[x]);
    }
    return out;
}

std::vector<win::PALETTEENTRY> HalftoneEntries() {
    std::vector<win::PALETTEENTRY> entries;
    entries.reserve(256);
    auto add = [&](int r, int g, int b) {
        entries.push_back({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                           static_cast<std::uint8_t>(b), 0});
    };
    // Steps of 51 run from 0 to 255, giving 216 entries with blue changing fastest.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                add(r * 51, g * 51, b * 51);
    // Thirty greys between the cube's own, then the dark and light tints a
    // palette display keeps for its windows.
    for (int k = 1; k <= 30; ++k) {
        // Adding 15 before dividing by 31 rounds to the nearest: k = 1 gives 8 and k = 30 gives
        // 247, so black and white are not repeated.
        const int v = (k * 255 + 15) / 31;
        add(v, v, v);
    }
    const int tints[10][3] = {{128, 0, 0},     {0, 128, 0},    {128, 128, 0},   {0, 0, 128},
                              {128, 0, 128},   {0, 128, 128},  {192, 192, 192}, {128, 128, 128},
                              {192, 220, 192}, {166, 202, 240}};
    for (const auto& t : tints)
        add(t[0], t[1], t[2]);
    // 216 + 30 + 10 is already 256, so this neither cuts nor pads unless a group above changes.
    entries.resize(256);
    return entries;
}

HPALETTE CreatePalette(std::vector<win::PALETTEENTRY> entries) {
    // Null for an empty list or more than 65535 entries, so callers must check the handle.
    if (entries.empty() || entries.size() > 0xFFFF)
        return nullptr;
    return std::make_unique<Palette>(std::move(entries));
}

HPALETTE CreateHalftonePalette() {
    return CreatePalette(HalftoneEntries());
}

} // namespace platform
