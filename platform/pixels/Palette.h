#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace win {

struct PALETTEENTRY {
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
};

} // namespace win

namespace platform {

// A logical palette: the colours a picture asks a palette display for.
class Palette {
public:
    explicit Palette(std::vector<win::PALETTEENTRY> entries) : m_entries(std::move(entries)) {}

    std::span<const win::PALETTEENTRY> Entries() const { return m_entries; }
    std::size_t Size() const { return m_entries.size(); }

    // The entry nearest to a colour (smallest squared distance, the first of
    // equals), as a palette display shows that colour.
    QRgb Nearest(QRgb colour) const;

    // What a palette display shows of an image once this palette is
    // realised: every colour replaced by its nearest entry.
    QImage Realize(const QImage& image) const;

private:
    std::vector<win::PALETTEENTRY> m_entries;
    mutable std::unordered_map<QRgb, QRgb> m_cache;
};

// The palette a palette display offers for pictures that bring none of their
// own: a 6 x 6 x 6 colour cube, a ramp of greys between its steps, and the
// display's pure and half-intensity colours, 256 entries in all.
std::vector<win::PALETTEENTRY> HalftoneEntries();

} // namespace platform

// The owning handle a picture holds; resetting it deletes the palette.
using HPALETTE = std::unique_ptr<platform::Palette>;

namespace platform {
HPALETTE CreatePalette(std::vector<win::PALETTEENTRY> entries);
HPALETTE CreateHalftonePalette();
} // namespace platform
