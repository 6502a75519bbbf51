/*
 * Counts colours into a tree of pooled nodes and folds branches on request, so that the leaves can
 * serve as a palette. A caller adds pixels, calls ReduceOctree while LeafCount is too high, and
 * collects the averages at the end. Each level has a list of its inner nodes, which node creation
 * fills and folding empties.
 */
#include "image/ColorOctree.h"

#include <bit>

namespace {
constexpr std::uint8_t kLevelMask[8] = {128, 64, 32, 16, 8, 4, 2, 1};
}

// The depth must lie between 0 and kMaxDepth, the range that m_reducible and kLevelMask can serve.
// Slot 0 is taken at once so that no real node gets index 0.
ColorOctree::ColorOctree(int depth) : m_depth(depth), m_nodes(1) {}

std::uint32_t ColorOctree::NewOctreeNode(int level) {
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
        m_nodes[index] = OctreeNode{};
    } else {
        index = static_cast<std::uint32_t>(m_nodes.size());
        m_nodes.push_back(OctreeNode{});
    }
    OctreeNode& node = m_nodes[index];
    if (level == m_depth) {
        node.bLeaf = TRUE;
        ++m_nLeafCount;
    } else {
        node.pNextReducible = m_reducible[level];
        m_reducible[level] = index;
    }
    return index;
}

void ColorOctree::AddOctreeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::uint32_t parent = 0;
    int slot = 0;
    std::uint32_t index = m_root;
    for (int level = 0;; ++level) {
        if (index == 0) {
            // The pool may move while growing: link the new node afterwards.
            index = NewOctreeNode(level);
            if (parent == 0)
                m_root = index;
            else
                m_nodes[parent].apChild[slot] = index;
        }
        OctreeNode& node = m_nodes[index];
        // Folding can leave a leaf above the full depth, so the descent ends at whichever leaf it
        // meets first.
        if (node.bLeaf) {
            ++node.nPixels;
            node.nRedTotal += red;
            node.nGreenTotal += green;
            node.nBlueTotal += blue;
            return;
        }
        const std::uint8_t mask = kLevelMask[level];
        // One bit of each channel picks the child. For (200, 100, 50) level 0 gives 4, and level
        // 1, testing 64, gives 4 + 2 = 6.
        slot = ((red & mask) ? 4 : 0) | ((green & mask) ? 2 : 0) | ((blue & mask) ? 1 : 0);
        parent = index;
        index = node.apChild[slot];
    }
}

bool ColorOctree::ReduceOctree() {
    int level = m_depth > 0 ? m_depth - 1 : 0;
    // The deepest level with inner nodes is chosen because its nodes' children are all leaves, so
    // their totals are complete.
    while (level > 0 && m_reducible[level] == 0)
        --level;
    const std::uint32_t index = m_reducible[level];
    if (index == 0)
        return false;
    m_reducible[level] = m_nodes[index].pNextReducible;

    // Folding an only child keeps the leaf count as it was: 5 + 1 - 1 = 5, against 5 + 1 - 3 = 3
    // for three children. One successful call may therefore not be enough.
    std::uint64_t red = 0, green = 0, blue = 0, pixels = 0;
    std::size_t children = 0;
    for (std::uint32_t& child : m_nodes[index].apChild) {
        if (child == 0)
            continue;
        const OctreeNode& c = m_nodes[child];
        red += c.nRedTotal;
        green += c.nGreenTotal;
        blue += c.nBlueTotal;
        pixels += c.nPixels;
        FreeOctree(child);
        child = 0;
        ++children;
    }
    OctreeNode& node = m_nodes[index];
    node.bLeaf = TRUE;
    node.nRedTotal = red;
    node.nGreenTotal = green;
    node.nBlueTotal = blue;
    node.nPixels += pixels;
    // The node itself becomes the leaf that replaces its children.
    m_nLeafCount = m_nLeafCount + 1 - children;
    return true;
}

void ColorOctree::FreeOctree(std::uint32_t index) {
    for (std::uint32_t child : m_nodes[index].apChild) {
        if (child != 0)
            FreeOctree(child);
    }
    m_free.push_back(index);
}

std::vector<win::PALETTEENTRY> ColorOctree::CollectOctreeColors() const {
    std::vector<win::PALETTEENTRY> entries;
    entries.reserve(m_nLeafCount);
    if (m_root != 0)
        CollectOctreeColors(m_root, entries);
    return entries;
}

void ColorOctree::CollectOctreeColors(std::uint32_t index,
                                      std::vector<win::PALETTEENTRY>& entries) const {
    const OctreeNode& node = m_nodes[index];
    if (node.bLeaf) {
        const std::uint64_t n = node.nPixels ? node.nPixels : 1;
        entries.push_back(win::PALETTEENTRY{static_cast<std::uint8_t>(node.nRedTotal / n),
                                            static_cast<std::uint8_t>(node.nGreenTotal / n),
                                            static_cast<std::uint8_t>(node.nBlueTotal / n), 0});
        return;
    }
    for (std::uint32_t child : node.apChild) {
        if (child != 0)
            CollectOctreeColors(child, entries);
    }
}

// For the green mask 0x07E0 the result is 5; with MaskLeftShift giving 8 - 6 = 2, a full channel
// of 63 becomes 252.
int MaskRightShift(DWORD mask) {
    return mask == 0 ? -1 : std::countr_zero(mask);
}

// Negative for a mask of more than 8 bits, so a caller has to check before shifting left.
int MaskLeftShift(DWORD mask) {
    return 8 - std::popcount(mask);
}
