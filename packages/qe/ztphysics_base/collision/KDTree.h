#pragma once
// The KD-tree that spatial aggregates index their members with (stored big-endian, branches at an
// offset resolved to an address by the owner's fix-up), and its line and box traversals.

#include <cstdint>

#include "ztcore/Endian.h"
#include "ztcore/Ptr32.h"
#include "ztcore/Resource.h"
#include "ztphysics_base/collision/AABBox.h"
#include "ztphysics_base/collision/AALineClipper.h"

namespace zt::collision {

struct KDTree {
    static constexpr uint32_t kBranch = 0xFFFFFFFFu;  // NodeRef::m_content of a branch

    struct NodeRef {
        be<uint32_t> m_content;  // kBranch, or the number of entries of a leaf
        be<uint32_t> m_index;    // branch index, or first entry
    };
    struct BranchNode {
        be<uint32_t> m_parent;
        be<uint32_t> m_axis;  // 0 x, 1 y, 2 z
        NodeRef m_childRefs[2];
        be<float> m_extents[2];  // child 0's upper bound, child 1's lower bound along the axis
    };
    static_assert(sizeof(BranchNode) == 32);

    static ResourceDescriptor GetResourceDescriptor(uint32_t numBranchNodes, uint32_t, const AABBox&) {
        return {32 * numBranchNodes + 48, 16};
    }

    ptr32<BranchNode> m_branchNodes;
    be<uint32_t> m_numBranchNodes;  // 0: one leaf of all entries
    be<uint32_t> m_numEntries;
    StoredAABBox m_bbox;
};
static_assert(sizeof(KDTree) == 36);

// What a stored tree's leaves must satisfy: entry indices below a count (mapped arrays, triangle
// trees), or a check of the owner's own (unit references of a clustered mesh).
struct KDTreeLeafRule {
    uint32_t numEntries = 0;
    bool (*check)(const void* ctx, uint32_t first, uint32_t count) = nullptr;  // replaces the range test
    const void* ctx = nullptr;
};

// Checks the tree stored at `treeOffset` of an object of `objectSize` bytes before anything is
// rewritten: the record and its branch array inside the object, m_numEntries as the rule says,
// axes 0-2, every branch reached exactly once from the root (child after parent, its m_parent
// naming the branch that refers to it) and at most 31 deep, and leaves the rule accepts; with
// entry indices, sibling leaves contiguous (child 0's entries right before child 1's).
bool CheckStoredKDTree(const uint8_t* object, uint32_t objectSize, uint32_t treeOffset, const KDTreeLeafRule& rule);
// Resolves the branch offset of a checked tree (null for a tree of no branches).
void FixupStoredKDTree(uint8_t* object, KDTree& tree);

// Walks the leaves a fattened segment passes, near ones first. Holds 32 elements: a tree deeper
// than 31 branch levels, or one whose branches loop, loses the parts that do not fit instead of
// overrunning the stack or walking for ever.
class KDTreeLineQuery {
public:
    static constexpr uint32_t kStackSize = 32;

    // `references`: the entries are the owner's references (unit references), not indices below
    // m_numEntries, so leaf runs are not clamped to it.
    KDTreeLineQuery(const KDTree* tree, const Vector3& start, const Vector3& end, float fatness,
                    bool references = false);
    bool GetNext(uint32_t& index);
    bool GetNext(uint32_t& index, uint32_t& count);  // the rest of the current leaf at once
    void ClipEnd(float t);                            // drops what lies beyond parameter t

private:
    struct StackElement {
        uint32_t content, index;  // a NodeRef, native
        float pa, pb;
    };
    bool NextLeaf();
    void Push(uint32_t content, uint32_t index, float pa, float pb);

    const KDTree* m_tree;
    AALineClipper m_clipper;
    StackElement m_stack[kStackSize];
    uint32_t m_top = 0;
    uint32_t m_leafCount = 0;
    uint32_t m_nextEntry = 0;
    uint32_t m_expansionsLeft;  // a sound tree expands each branch at most once
    bool m_references;
};

// Walks the runs of entries whose leaves the box can overlap; the tree's own box is not tested.
class KDTreeBBoxQuery {
public:
    static constexpr uint32_t kStackSize = 32;

    KDTreeBBoxQuery(const KDTree* tree, const AABBox& box, bool references = false);
    bool GetNext(uint32_t& index);
    bool GetNext(uint32_t& index, uint32_t& count);

private:
    bool NextRun();
    void Push(uint32_t branch);

    const KDTree* m_tree;
    AABBox m_bbox;
    uint32_t m_stack[kStackSize];
    uint32_t m_top = 0;
    uint32_t m_resultCount = 0;
    uint32_t m_nextEntry = 0;
    uint32_t m_expansionsLeft;
    bool m_references;
};

}  // namespace zt::collision
