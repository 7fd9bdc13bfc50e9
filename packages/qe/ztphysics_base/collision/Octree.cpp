#include "ztphysics_base/collision/Octree.h"

#include <new>

namespace zt::collision {

using math::fpu::Max;

namespace {
constexpr float kInBoxFactor = -0.4f;  // the inner box leaves 0.4 of the width on each side
uint32_t NumNodes(uint32_t maxEntries) { return maxEntries / 2 + 1; }
}  // namespace

void Octree::Node::Init(uint16_t parent, uint16_t childOfParent) {
    m_parent = parent;
    m_childOfParent = childOfParent;
    m_stuckEntries = kEnd;
    m_childTypes = 0xFF;
    for (int i = 0; i < 8; ++i) m_childRefs[i] = kEnd, m_pushCounts[i] = 0;
}

ResourceDescriptor Octree::GetResourceDescriptor(uint32_t maxEntries, const AABBox&) {
    return {maxEntries * 32 + NumNodes(maxEntries) * 32 + 48, 4};
}

Octree* Octree::Initialize(const Resource& resource, uint32_t maxEntries, const AABBox& extent) {
    void* at = resource.m_baseResources[0];
    if (!at || maxEntries > kMaxEntries) return nullptr;
    return new (at) Octree(maxEntries, extent);
}

Octree::Octree(uint32_t maxEntries, const AABBox& extent) {
    m_maxEntries = maxEntries;
    m_maxNodes = NumNodes(maxEntries);
    m_bboxes = sizeof(Octree);
    m_nodes = m_bboxes + maxEntries * uint32_t(sizeof(AABBox));
    m_entries = m_nodes + m_maxNodes * uint32_t(sizeof(Node));
    const Vector3 c = (extent.m_min + extent.m_max) * 0.5f;
    const Vector3 s = (extent.m_max - extent.m_min) * 0.5f;
    const float h = Max(Max(s.x, s.y), s.z);
    m_extent = AABBox(c - h, c + h);
    Node* nodes = Nodes();
    nodes[0].Init(0, 0);
    for (uint32_t i = 1; i < m_maxNodes; ++i) nodes[i].m_parent = uint16_t(i + 1 < m_maxNodes ? i + 1 : kEnd);
    m_nodeFreeList = m_maxNodes > 1 ? 1 : kEnd;
    Entry* entries = Entries();
    for (uint32_t i = 0; i < maxEntries; ++i) entries[i] = {0, kEnd, kEnd, kStuck, 0};
}

uint32_t Octree::CountFreeNodes() const {
    uint32_t n = 0;
    for (uint32_t i = m_nodeFreeList; i != kEnd && n <= m_maxNodes; i = Nodes()[i].m_parent) ++n;
    return n;
}

AABBox Octree::GenerateInBox(const AABBox& box) {
    const Vector3 s = (box.m_max - box.m_min) * kInBoxFactor;
    return {box.m_min - s, box.m_max + s};
}

AABBox Octree::NodeBBoxGetChildBBox(const AABBox& node, const AABBox& inner, uint32_t child) {
    AABBox out;
    for (int k = 0; k < 3; ++k) {
        const bool upper = (child >> k) & 1;
        (&out.m_min.x)[k] = upper ? (&inner.m_min.x)[k] : (&node.m_min.x)[k];
        (&out.m_max.x)[k] = upper ? (&node.m_max.x)[k] : (&inner.m_max.x)[k];
    }
    return out;
}

uint32_t Octree::FindChildContainingBBox(AABBox& out, const AABBox& nodeBox, const AABBox& itemBox) {
    const AABBox inner = GenerateInBox(nodeBox);
    const Vector3 a = itemBox.m_min - inner.m_min, b = inner.m_max - itemBox.m_max;
    uint32_t child = 0;
    for (int k = 0; k < 3; ++k) {
        const float ak = (&a.x)[k], bk = (&b.x)[k];
        if (ak < 0.0f && bk < 0.0f) return kStuck;  // spans the inner box: fits no child
        if (ak > bk) child |= 1u << k;               // the side it is deeper in; lower on a tie
    }
    out = NodeBBoxGetChildBBox(nodeBox, inner, child);
    return child;
}

bool Octree::BBoxInCorner(const AABBox& itemBox, const AABBox& box) {
    const AABBox inner = GenerateInBox(box);
    for (int k = 0; k < 3; ++k)
        if (!((&itemBox.m_min.x)[k] > (&inner.m_min.x)[k] || (&itemBox.m_max.x)[k] < (&inner.m_max.x)[k]))
            return false;
    return true;
}

uint32_t Octree::NodeBBoxGetChildOverlaps(const AABBox& q, const AABBox& inner) {
    static constexpr uint32_t kUpper[3] = {0xAA, 0xCC, 0xF0}, kLower[3] = {0x55, 0x33, 0x0F};
    uint32_t mask = 0xFF;
    for (int k = 0; k < 3; ++k) {
        if ((&q.m_min.x)[k] > (&inner.m_max.x)[k]) mask &= kUpper[k];
        if ((&q.m_max.x)[k] < (&inner.m_min.x)[k]) mask &= kLower[k];
    }
    return mask;
}

void Octree::PushOnList(uint16_t& head, uint32_t index, uint16_t node, uint8_t child, uint8_t corner) {
    Entries()[index] = {0, head, node, child, corner};
    head = uint16_t(index);
}

bool Octree::Insert(uint32_t index, const AABBox& box) {
    if (index >= m_maxEntries || Entries()[index].m_node != kEnd) return false;
    Boxes()[index] = box;
    Node* nodes = Nodes();
    uint16_t node = 0;
    uint32_t depth = 0;
    AABBox nodeBox = m_extent;
    if (m_extent.Contains(box)) {
        for (;;) {
            AABBox childBox;
            const uint32_t child = FindChildContainingBBox(childBox, nodeBox, box);
            if (child == kStuck) break;
            Node& n = nodes[node];
            if (n.m_childTypes & (1u << child)) {
                const uint8_t corner = BBoxInCorner(box, childBox) ? 1 : 0;
                PushOnList(n.m_childRefs[child], index, node, uint8_t(child), corner);
                if (corner && n.m_pushCounts[child] != 255) ++n.m_pushCounts[child];
                // Deeper nodes would let a query's stack overflow.
                if (n.m_pushCounts[child] > 3 && m_nodeFreeList != kEnd && depth + 1 <= kMaxNodeDepth)
                    SplitLeaf(node, child, childBox);
                return true;
            }
            node = n.m_childRefs[child];
            nodeBox = childBox;
            ++depth;
        }
    }
    PushOnList(nodes[node].m_stuckEntries, index, node, kStuck, 0);
    return true;
}

void Octree::SplitLeaf(uint16_t node, uint32_t child, const AABBox& leafBox) {
    Node* nodes = Nodes();
    Entry* entries = Entries();
    const uint16_t m = uint16_t(m_nodeFreeList);
    m_nodeFreeList = nodes[m].m_parent;
    nodes[m].Init(node, uint16_t(child));
    Node& parent = nodes[node];
    uint16_t e = parent.m_childRefs[child];
    parent.m_childTypes = uint16_t(parent.m_childTypes & ~(1u << child));
    parent.m_childRefs[child] = m;
    parent.m_pushCounts[child] = 0;
    while (e != kEnd) {
        const uint16_t next = entries[e].m_next;
        const AABBox& box = Boxes()[e];
        if (entries[e].m_corner) {
            AABBox childBox;
            const uint32_t c = FindChildContainingBBox(childBox, leafBox, box);
            const uint8_t corner = BBoxInCorner(box, childBox) ? 1 : 0;
            PushOnList(nodes[m].m_childRefs[c], e, m, uint8_t(c), corner);
            if (corner && nodes[m].m_pushCounts[c] != 255) ++nodes[m].m_pushCounts[c];
        } else {
            PushOnList(nodes[m].m_stuckEntries, e, m, kStuck, 0);
        }
        e = next;
    }
}

bool Octree::Remove(uint32_t index) {
    if (index >= m_maxEntries) return false;
    Entry* entries = Entries();
    Entry& entry = entries[index];
    if (entry.m_node == kEnd) return false;
    Node* nodes = Nodes();
    const uint16_t nodeIndex = entry.m_node;
    Node& node = nodes[nodeIndex];
    uint16_t& head = entry.m_child == kStuck ? node.m_stuckEntries : node.m_childRefs[entry.m_child];
    if (head == index) {
        head = entry.m_next;
    } else {
        uint16_t p = head;
        while (p != kEnd && entries[p].m_next != index) p = entries[p].m_next;
        if (p == kEnd) return false;  // not on its list: leave everything as it is
        entries[p].m_next = entry.m_next;
    }
    if (entry.m_child != kStuck && entry.m_corner) {
        uint8_t& count = node.m_pushCounts[entry.m_child];
        if (count != 255) {
            --count;
        } else {
            uint32_t n = 0;
            for (uint16_t p = head; p != kEnd && n < 255; p = entries[p].m_next) n += entries[p].m_corner;
            count = uint8_t(n);
        }
    }
    entry = {0, kEnd, kEnd, kStuck, 0};
    if (nodeIndex == 0 || node.m_stuckEntries != kEnd || node.m_childTypes != 0xFF) return true;
    for (uint16_t ref : node.m_childRefs)
        if (ref != kEnd) return true;
    Node& parent = nodes[node.m_parent];
    const uint32_t slot = node.m_childOfParent;
    parent.m_childTypes = uint16_t(parent.m_childTypes | (1u << slot));
    parent.m_childRefs[slot] = kEnd;
    parent.m_pushCounts[slot] = 0;
    node.m_parent = uint16_t(m_nodeFreeList);
    m_nodeFreeList = nodeIndex;
    return true;
}

// ---- Box query ----

Octree::BBoxQuery::BBoxQuery(const Octree* octree, const AABBox& box)
    : m_octree(octree), m_bbox(box), m_top(1), m_numResults(0), m_curResult(-1), m_nextEntry(kEnd) {
    m_stack[0] = {octree->m_extent, 0};
}

void Octree::BBoxQuery::ProcessNode() {
    const StackElement top = m_stack[--m_top];
    const Node& node = m_octree->Nodes()[top.node];
    m_numResults = 0;
    if (node.m_stuckEntries != kEnd) m_results[m_numResults++] = node.m_stuckEntries;
    const AABBox inner = GenerateInBox(top.box);
    const uint32_t mask = NodeBBoxGetChildOverlaps(m_bbox, inner);
    for (uint32_t i = 0; i < 8; ++i) {
        if (!(mask & (1u << i))) continue;
        const uint16_t ref = node.m_childRefs[i];
        if (node.m_childTypes & (1u << i)) {
            if (ref != kEnd) m_results[m_numResults++] = ref;
        } else if (m_top < kStackSize) {  // always true while nodes stay within kMaxNodeDepth
            m_stack[m_top++] = {NodeBBoxGetChildBBox(top.box, inner, i), ref};
        }
    }
    m_curResult = m_numResults - 1;
}

bool Octree::BBoxQuery::GetNextInIntersectedNodes(uint32_t& index) {
    for (;;) {
        if (m_nextEntry != kEnd) {
            index = m_nextEntry;
            m_nextEntry = m_octree->Entries()[index].m_next;
            return true;
        }
        if (m_curResult >= 0) {
            m_nextEntry = m_results[m_curResult--];
            continue;
        }
        if (m_top == 0) return false;
        ProcessNode();
    }
}

bool Octree::BBoxQuery::GetNext(uint32_t& index) {
    uint32_t i;
    while (GetNextInIntersectedNodes(i)) {
        if (m_octree->Boxes()[i].Overlaps(m_bbox)) {
            index = i;
            return true;
        }
    }
    return false;
}

}  // namespace zt::collision
