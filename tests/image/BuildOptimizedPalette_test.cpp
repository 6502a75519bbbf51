/*
 * Checks the palette that COstrelDib::BuildOptimizedPalette derives from a picture's pixels.
 * Expected palettes are either written out by hand or computed by ReferencePalette, which feeds
 * the same colours in the same order to a simple octree. Picture24 and Deep lay the colours out in
 * a bitmap, the quantizer runs on it, and PaletteOf turns the result into a plain list.
 * Comparisons cover the order of the entries as well as their values, so the tree's traversal
 * order is part of what is tested.
 */
#include "image/COstrelDib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

namespace {

using Colour = std::tuple<int, int, int>;

// The octree as the algorithm states it, one separately allocated node at a
// time, kept as simple as possible so the product's pooled tree can be
// checked against it palette for palette.
class ReferenceOctree {
    // An interior node keeps zero sums until Reduce folds its children into it. Its next pointer
    // links it to the other interior nodes of its level; leaves are on no list.
    struct Node {
        bool leaf = false;
        std::uint64_t pixels = 0, red = 0, green = 0, blue = 0;
        Node* child[8] = {};
        Node* next = nullptr;
    };

public:
    explicit ReferenceOctree(int depth) : m_depth(depth) {}
    ~ReferenceOctree() { Free(m_root); }

    // Walks down from the root by way of a pointer to the link being followed, so a missing node
    // can be hung in place without treating the root as a special case.
    void Add(int r, int g, int b) {
        Node** slot = &m_root;
        for (int level = 0;; ++level) {
            if (*slot == nullptr) {
                *slot = new Node;
                // Nodes at full depth start as leaves. Shallower ones go to the front of their
                // level's list, so Reduce takes the newest first.
                if (level == m_depth) {
                    (*slot)->leaf = true;
                    ++m_leaves;
                } else {
                    (*slot)->next = m_lists[level];
                    m_lists[level] = *slot;
                }
            }
            Node* node = *slot;
            // The walk can also stop above m_depth, at a node that Reduce has made a leaf; later
            // pixels of that region are then added to its sums.
            if (node->leaf) {
                ++node->pixels;
                node->red += r;
                node->green += g;
                node->blue += b;
                return;
            }
            // Each level uses the next lower bit of every channel, red as the high bit of the
            // index. For (200, 100, 50), level 0 reads bits 1, 0, 0 and takes child 4; level 1
            // reads 1, 1, 0 and takes child 6.
            const int bit = 7 - level;
            slot =
                &node->child[(((r >> bit) & 1) << 2) | (((g >> bit) & 1) << 1) | ((b >> bit) & 1)];
        }
    }

    // Turns the newest interior node of the deepest occupied level into a leaf. With no interior
    // node further down, its children must all be leaves, so adding their sums loses no pixel. At
    // least one interior node must exist when this is called.
    void Reduce() {
        int level = m_depth - 1;
        while (level > 0 && m_lists[level] == nullptr)
            --level;
        Node* node = m_lists[level];
        m_lists[level] = node->next;
        int children = 0;
        for (Node*& c : node->child) {
            if (!c)
                continue;
            node->red += c->red;
            node->green += c->green;
            node->blue += c->blue;
            node->pixels += c->pixels;
            Free(c);
            c = nullptr;
            ++children;
        }
        node->leaf = true;
        // Three children become one leaf, so the count drops by two. A lone child leaves the count
        // as it was, which is why the caller loops.
        m_leaves -= children - 1;
    }

    std::size_t Leaves() const { return m_leaves; }

    std::vector<Colour> Palette() const {
        std::vector<Colour> out;
        Collect(m_root, out);
        return out;
    }

private:
    static void Free(Node* n) {
        if (!n)
            return;
        for (Node* c : n->child)
            Free(c);
        delete n;
    }
    // Visiting children from 0 to 7 yields the leaves in order of their interleaved colour bits,
    // and that fixes the palette order.
    static void Collect(const Node* n, std::vector<Colour>& out) {
        if (!n)
            return;
        if (n->leaf) {
            // Integer division rounds the averages down. The divisor is not zero: Add counts a
            // pixel in every leaf it creates, and a reduced node inherits its children's counts.
            out.emplace_back(n->red / n->pixels, n->green / n->pixels, n->blue / n->pixels);
            return;
        }
        for (const Node* c : n->child)
            Collect(c, out);
    }

    int m_depth;
    Node* m_root = nullptr;
    std::size_t m_leaves = 0;
    // List heads by level. Interior levels run from 0 to m_depth - 1, so depth 8 uses entries 0 to
    // 7.
    Node* m_lists[9] = {};
};

std::vector<Colour> ReferencePalette(const std::vector<Colour>& pixels, std::size_t maxColours,
                                     int depth) {
    // The tree is cut back after each pixel rather than once at the end, so the order of the
    // pixels can affect the result. maxColours must be at least 1, as the tree cannot shrink below
    // one leaf.
    ReferenceOctree tree(depth);
    for (const auto& [r, g, b] : pixels) {
        tree.Add(r, g, b);
        while (tree.Leaves() > maxColours)
            tree.Reduce();
    }
    return tree.Palette();
}

// A 24-bit picture whose pixels, in memory order, are the given colours.
COstrelDib Picture24(const std::vector<Colour>& pixels, int width) {
    COstrelDib dib;
    // The number of pixels must be a multiple of width, because the loop below writes every one of
    // them.
    const int height = static_cast<int>(pixels.size()) / width;
    EXPECT_TRUE(dib.Create(width, height, 24));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Rows are a stride apart, pixels three bytes. At width 12 the stride is 36, so pixel 13
        // is row 1, column 1, at byte 39.
        std::uint8_t* p = dib.m_pBits + (i / width) * dib.m_hBitmap->Stride() + (i % width) * 3;
        const auto [r, g, b] = pixels[i];
        p[0] = static_cast<std::uint8_t>(b);
        p[1] = static_cast<std::uint8_t>(g);
        p[2] = static_cast<std::uint8_t>(r);
    }
    return dib;
}

std::vector<Colour> PaletteOf(const COstrelDib& dib) {
    std::vector<Colour> out;
    if (dib.m_hPalette)
        for (const win::PALETTEENTRY& e : dib.m_hPalette->Entries())
            out.emplace_back(e.peRed, e.peGreen, e.peBlue);
    return out;
}

// Smooth gradients with noise: thousands of colours, like a photograph.
std::vector<Colour> PhotoLike(int width, int height, unsigned seed) {
    // The exact noise may differ between standard libraries. That does no harm, since the
    // reference is computed from the same vector as the picture.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    std::vector<Colour> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto clamp = [](int v) { return std::clamp(v, 0, 255); };
            out.emplace_back(clamp(x * 255 / width + noise(random)),
                             clamp(y * 255 / height + noise(random)),
                             clamp(128 + (x - y) / 2 + noise(random)));
        }
    return out;
}

// The 236 colours differ in their top six bits, so each has a cell of its own and the limit of 236
// is met without any merging.
TEST(BuildOptimizedPalette, SeparableColoursComeOutExactlyInInterleavedBitOrder) {
    std::vector<Colour> colours;
    for (int i = 0; i < 236; ++i)
        colours.emplace_back((i * 37 % 64) * 4 + 3, (i / 64) * 60 + 2, (i % 64) * 4 + 1);
    // Each colour several times, scattered, so the averages are exact.
    std::vector<Colour> pixels;
    // 101 and 236 share no factor, so each round visits every colour once. Three rounds give 708
    // pixels, or 59 rows of 12.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 236; ++i)
            pixels.push_back(colours[(i * 101 + round * 7) % 236]);
    COstrelDib dib = Picture24(pixels, 12);
    ASSERT_TRUE(dib.BuildOptimizedPalette(236));

    // Rebuilds the octree's order by packing bits 7 to 2 of the channels into 18 bits, red before
    // green before blue. The two lowest bits are left out because they do not choose a cell.
    auto key = [](const Colour& c) {
        const auto [r, g, b] = c;
        int k = 0;
        for (int bit = 7; bit >= 2; --bit)
            k = (k << 3) | (((r >> bit) & 1) << 2) | (((g >> bit) & 1) << 1) | ((b >> bit) & 1);
        return k;
    };
    std::vector<Colour> expected = colours;
    std::sort(expected.begin(), expected.end(),
              [&](const Colour& a, const Colour& b) { return key(a) < key(b); });
    EXPECT_EQ(PaletteOf(dib), expected);
}

TEST(BuildOptimizedPalette, SmallPictures) {
    struct Case {
        const char* name;
        std::vector<Colour> pixels;
        std::vector<Colour> palette;
    };
    // In the second case the sums are 304, 148 and 604 over three pixels, giving 101, 49 and 201.
    // In the third, 0 and 1 average to 0, and 255 and 254 to 254.
    const Case cases[] = {
        {"one colour", std::vector<Colour>(6, {17, 99, 250}), {{17, 99, 250}}},
        // Colours that differ only in their two lowest bits share a cell:
        // one entry, the average rounded down.
        {"one six-bit cell", {{100, 48, 200}, {103, 51, 201}, {101, 49, 203}}, {{101, 49, 201}}},
        {"two cells",
         {{0, 0, 0}, {255, 255, 255}, {1, 1, 1}, {254, 254, 254}},
         {{0, 0, 0}, {254, 254, 254}}},
    };
    for (const Case& c : cases) {
        COstrelDib dib = Picture24(c.pixels, 1);
        ASSERT_TRUE(dib.BuildOptimizedPalette(236)) << c.name;
        EXPECT_EQ(PaletteOf(dib), c.palette) << c.name;
    }
}

TEST(BuildOptimizedPalette, MatchesTheAlgorithmOnPhotographs) {
    const std::vector<Colour> photo = PhotoLike(96, 64, 1);
    struct Run {
        UINT maxColours;
        int depth;
    };
    // The runs include the extremes: a limit of one colour, all eight bits of each channel, and
    // depth 0, where the root itself is the only leaf and the palette is the average of the whole
    // picture.
    for (const Run run :
         {Run{236, 6}, Run{16, 6}, Run{1, 6}, Run{7, 8}, Run{236, 3}, Run{5, 1}, Run{3, 0}}) {
        COstrelDib dib = Picture24(photo, 96);
        dib.m_nColorBits = run.depth;
        ASSERT_TRUE(dib.BuildOptimizedPalette(run.maxColours));
        const auto palette = PaletteOf(dib);
        EXPECT_LE(palette.size(), run.maxColours);
        EXPECT_EQ(palette, ReferencePalette(photo, run.maxColours, run.depth))
            << run.maxColours << " colours, depth " << run.depth;
    }
    // The full limit is used on a picture of thousands of colours.
    COstrelDib dib = Picture24(photo, 96);
    ASSERT_TRUE(dib.BuildOptimizedPalette(236));
    // One reduction merges at most eight leaves, so a count of 237 falls to 230 at worst. A much
    // smaller palette would mean too much was merged.
    EXPECT_GT(PaletteOf(dib).size(), 200u);
}

COstrelDib Deep(int bits, std::vector<std::uint8_t> bytes,
                const std::array<DWORD, 3>* masks = nullptr) {
    win::BITMAPINFOHEADER header;
    // One row, as wide as the bytes allow: four bytes at 16 bits make two pixels.
    header.biWidth = static_cast<int>(bytes.size()) / (bits / 8);
    header.biHeight = 1;
    header.biBitCount = static_cast<std::uint16_t>(bits);
    header.biCompression = masks ? win::BI_BITFIELDS : win::BI_RGB;
    COstrelDib dib;
    dib.m_hBitmap = platform::DibSection::Create(header, {}, masks);
    EXPECT_TRUE(dib.m_hBitmap);
    // The section is made directly instead of through Create, so the pixel pointer has to be set
    // here to match it.
    dib.m_pBits = dib.m_hBitmap->Bits();
    std::copy(bytes.begin(), bytes.end(), dib.m_pBits);
    return dib;
}

TEST(BuildOptimizedPalette, SixteenAndThirtyTwoBitChannels) {
    {
        // The words are 0x7FFF and 0x001F. Five bits widen by a shift, 31 << 3 = 248, and blue
        // sorts before white although it comes second in memory.
        COstrelDib dib = Deep(16, {0xFF, 0x7F, 0x1F, 0x00});
        ASSERT_TRUE(dib.BuildOptimizedPalette(236));
        EXPECT_EQ(PaletteOf(dib), (std::vector<Colour>{{0, 0, 248}, {248, 248, 248}}));
    }
    {
        // Green has six bits here, so its maximum is 63 << 2 = 252.
        const std::array<DWORD, 3> masks{0xF800, 0x07E0, 0x001F};
        COstrelDib dib = Deep(16, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}, &masks);
        ASSERT_TRUE(dib.BuildOptimizedPalette(236));
        EXPECT_EQ(PaletteOf(dib), (std::vector<Colour>{{0, 0, 248}, {0, 252, 0}, {248, 0, 0}}));
    }
    {
        // A mask wider than 8 bits cannot be widened: that channel is 0.
        const std::array<DWORD, 3> masks{0xFF80, 0x0070, 0x000F};
        COstrelDib dib = Deep(16, {0xFF, 0xFF}, &masks);
        ASSERT_TRUE(dib.BuildOptimizedPalette(236));
        EXPECT_EQ(PaletteOf(dib), (std::vector<Colour>{{0, 0xE0, 0xF0}}));
    }
    {
        COstrelDib dib = Deep(32, {0x56, 0x34, 0x12, 0x00});
        ASSERT_TRUE(dib.BuildOptimizedPalette(236));
        EXPECT_EQ(PaletteOf(dib), (std::vector<Colour>{{0x12, 0x34, 0x56}}));
    }
    {
        // Red is taken from the lowest byte, the reverse of the default layout, and the empty blue
        // mask yields 0.
        const std::array<DWORD, 3> masks{0x000000FF, 0x0000FF00, 0x00000000};
        COstrelDib dib = Deep(32, {0x56, 0x34, 0x12, 0x00}, &masks);
        ASSERT_TRUE(dib.BuildOptimizedPalette(236));
        EXPECT_EQ(PaletteOf(dib), (std::vector<Colour>{{0x56, 0x34, 0}}));
    }
}

TEST(BuildOptimizedPalette, RefusalsKeepThePalette) {
    auto withPalette = [](COstrelDib dib) {
        dib.m_hPalette = platform::CreatePalette({{9, 9, 9, 0}});
        return dib;
    };
    struct Case {
        const char* name;
        COstrelDib dib;
        UINT maxColours;
    };
    COstrelDib eight;
    ASSERT_TRUE(eight.Create(2, 2, 8));
    COstrelDib tooDeep = Picture24({{1, 2, 3}}, 1);
    tooDeep.m_nColorBits = 9;
    COstrelDib negative = Picture24({{1, 2, 3}}, 1);
    negative.m_nColorBits = -1;
    Case cases[] = {
        {"8 bits", withPalette(std::move(eight)), 236},
        {"depth 9", withPalette(std::move(tooDeep)), 236},
        {"negative depth", withPalette(std::move(negative)), 236},
        {"no colours allowed", withPalette(Picture24({{1, 2, 3}}, 1)), 0},
        {"no bitmap", withPalette(COstrelDib()), 236},
    };
    for (Case& c : cases) {
        // Comparing pointers also catches a palette that was replaced by an equal one.
        const platform::Palette* before = c.dib.m_hPalette.get();
        EXPECT_FALSE(c.dib.BuildOptimizedPalette(c.maxColours)) << c.name;
        EXPECT_EQ(c.dib.m_hPalette.get(), before) << c.name;
    }
}

} // namespace
