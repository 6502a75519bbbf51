#pragma once

#include "platform/base/WinTypes.h"
#include "platform/pixels/Palette.h"

#include <array>
#include <cstdint>
#include <vector>

// One node of the colour tree. Children and the reducible list are indices
// into the tree's node pool (0 stands for none), so nodes are reused
// instead of allocated one by one; the tree behaves as one of separately
// allocated nodes would.
struct OctreeNode {
    BOOL bLeaf;
    std::uint64_t nPixels; // wide sums: a leaf may count every pixel of a huge picture
    std::uint64_t nRedTotal;
    std::uint64_t nGreenTotal;
    std::uint64_t nBlueTotal;
    std::array<std::uint32_t, 8> apChild;
    std::uint32_t pNextReducible;
};

// The octree colour quantizer: every colour is counted into a tree of a
// given depth whose leaves are colour cells; when there are too many leaves
// the most recently created inner node of the deepest level that has one is
// folded into a leaf. The leaves, in child order, give the palette.
class ColorOctree {
public:
    static constexpr int kMaxDepth = 8;

    explicit ColorOctree(int depth);

    // Counts one pixel. Throws std::bad_alloc when no node can be had.
    void AddOctreeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // Folds one node; false when there is none left to fold.
    bool ReduceOctree();
    std::size_t LeafCount() const { return m_nLeafCount; }
    // One entry per leaf, the average of its colours rounded down, ordered
    // depth first by child index.
    std::vector<win::PALETTEENTRY> CollectOctreeColors() const;

private:
    std::uint32_t NewOctreeNode(int level);
    void FreeOctree(std::uint32_t node);
    void CollectOctreeColors(std::uint32_t node, std::vector<win::PALETTEENTRY>& entries) const;

    int m_depth;
    std::vector<OctreeNode> m_nodes; // m_nodes[0] is unused: index 0 means none
    std::vector<std::uint32_t> m_free;
    std::uint32_t m_root = 0;
    std::size_t m_nLeafCount = 0;
    std::array<std::uint32_t, kMaxDepth + 1> m_reducible{};
};

// The position of the lowest set bit of a channel mask; -1 for an empty mask.
int MaskRightShift(DWORD mask);
// How far a channel's value must move left to fill 8 bits: 8 minus the
// number of bits in the mask.
int MaskLeftShift(DWORD mask);
