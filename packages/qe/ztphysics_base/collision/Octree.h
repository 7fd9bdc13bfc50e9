#pragma once
// A loose octree over a fixed number of items known by index and box. One block of caller memory
// holds the header, the item boxes, the nodes and the entries; the header keeps the three arrays
// as 32-bit offsets from itself so that it stays 48 bytes on every host.

#include <cstdint>

#include "ztcore/Resource.h"
#include "ztphysics_base/collision/AABBox.h"

namespace zt::collision {

class Octree {
public:
    static constexpr uint16_t kEnd = 0xFFFF;            // no node, no entry
    static constexpr uint8_t kStuck = 255;              // an entry held by its node, not a leaf
    static constexpr uint32_t kMaxEntries = 0xFFFF;     // item indices must stay below kEnd
    static constexpr uint32_t kStackSize = 211;
    // Each processed node pops one element and pushes at most eight, so a query over nodes at
    // most this deep needs 7·depth + 1 stack elements: 211 at depth 30.
    static constexpr uint32_t kMaxNodeDepth = 30;

    struct Node {
        uint16_t m_parent;        // in a free node: the next free node
        uint16_t m_childOfParent;
        uint16_t m_stuckEntries;
        uint16_t m_childTypes;    // bit i set: child i is a leaf
        uint16_t m_childRefs[8];  // node index, or first entry of the leaf
        uint8_t m_pushCounts[8];  // leaf items that would fit one level down, up to 255

        void Init(uint16_t parent, uint16_t childOfParent);
    };
    static_assert(sizeof(Node) == 32);

    struct Entry {
        uint16_t m_group;  // always 0
        uint16_t m_next;
        uint16_t m_node;   // kEnd while the index is not in the tree
        uint8_t m_child;   // leaf slot, or kStuck
        uint8_t m_corner;  // 1 when the item would fit one level below its leaf
    };
    static_assert(sizeof(Entry) == 8);

    class BBoxQuery {
    public:
        BBoxQuery(const Octree* octree, const AABBox& box);
        bool GetNext(uint32_t& index);  // next item whose box overlaps the query box

    private:
        struct StackElement {
            AABBox box;
            uint16_t node;
        };
        void ProcessNode();
        bool GetNextInIntersectedNodes(uint32_t& index);

        const Octree* m_octree;
        AABBox m_bbox;
        StackElement m_stack[kStackSize];
        uint32_t m_top;
        uint16_t m_results[9];  // list heads of the node being read
        int32_t m_numResults;
        int32_t m_curResult;    // next list to read, -1 none
        uint16_t m_nextEntry;
    };

    static ResourceDescriptor GetResourceDescriptor(uint32_t maxEntries, const AABBox& extent);
    // Null for a resource without memory or a capacity above kMaxEntries.
    static Octree* Initialize(const Resource& resource, uint32_t maxEntries, const AABBox& extent);
    void Release() {}

    // False, nothing changed, for an index at or past the capacity or one already in the tree.
    bool Insert(uint32_t index, const AABBox& box);
    // False, nothing changed, for an index not in the tree.
    bool Remove(uint32_t index);

    const AABBox& GetExtent() const { return m_extent; }
    uint32_t GetMaxEntries() const { return m_maxEntries; }
    uint32_t GetMaxNodes() const { return m_maxNodes; }
    uint32_t CountFreeNodes() const;
    const Node& GetNode(uint32_t i) const { return Nodes()[i]; }
    const Entry& GetEntry(uint32_t i) const { return Entries()[i]; }

    static AABBox GenerateInBox(const AABBox& box);
    static AABBox NodeBBoxGetChildBBox(const AABBox& node, const AABBox& inner, uint32_t child);
    static uint32_t FindChildContainingBBox(AABBox& out, const AABBox& nodeBox, const AABBox& itemBox);
    static bool BBoxInCorner(const AABBox& itemBox, const AABBox& box);
    static uint32_t NodeBBoxGetChildOverlaps(const AABBox& query, const AABBox& inner);

private:
    Octree(uint32_t maxEntries, const AABBox& extent);
    void SplitLeaf(uint16_t node, uint32_t child, const AABBox& leafBox);
    void PushOnList(uint16_t& head, uint32_t index, uint16_t node, uint8_t child, uint8_t corner);

    Node* Nodes() { return reinterpret_cast<Node*>(reinterpret_cast<uint8_t*>(this) + m_nodes); }
    const Node* Nodes() const { return reinterpret_cast<const Node*>(reinterpret_cast<const uint8_t*>(this) + m_nodes); }
    Entry* Entries() { return reinterpret_cast<Entry*>(reinterpret_cast<uint8_t*>(this) + m_entries); }
    const Entry* Entries() const {
        return reinterpret_cast<const Entry*>(reinterpret_cast<const uint8_t*>(this) + m_entries);
    }
    AABBox* Boxes() { return reinterpret_cast<AABBox*>(reinterpret_cast<uint8_t*>(this) + m_bboxes); }
    const AABBox* Boxes() const { return reinterpret_cast<const AABBox*>(reinterpret_cast<const uint8_t*>(this) + m_bboxes); }

    AABBox m_extent;
    uint32_t m_maxEntries;
    uint32_t m_maxNodes;
    uint32_t m_nodeFreeList;
    uint32_t m_nodes;    // offsets from the header
    uint32_t m_entries;
    uint32_t m_bboxes;
};
static_assert(sizeof(Octree) == 48);

}  // namespace zt::collision
