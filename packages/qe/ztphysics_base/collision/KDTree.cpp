#include "ztphysics_base/collision/KDTree.h"

namespace zt::collision {

using math::fpu::Max;
using math::fpu::Min;

namespace {
float Comp(const Vector3& v, uint32_t i) { return (&v.x)[i]; }

// Leaf runs stay inside the entries the tree indexes.
uint32_t ClampedCount(const KDTree* tree, uint32_t first, uint32_t count, bool references) {
    if (references) return count;
    const uint32_t n = tree->m_numEntries;
    if (first >= n) return 0;
    return count < n - first ? count : n - first;
}
}  // namespace

KDTreeLineQuery::KDTreeLineQuery(const KDTree* tree, const Vector3& start, const Vector3& end, float fatness,
                                 bool references)
    : m_tree(tree), m_expansionsLeft(tree->m_numBranchNodes), m_references(references) {
    const AABBox box = tree->m_bbox.Get();
    m_clipper = AALineClipper(start, end, Vector3(fatness, fatness, fatness), box);
    float pa = 0.0f, pb = 1.0f;
    if (!m_clipper.ClipToAABBox(pa, pb, box)) return;
    if (uint32_t(tree->m_numBranchNodes) > 0) Push(KDTree::kBranch, 0, pa, pb);
    else m_nextEntry = 0, m_leafCount = tree->m_numEntries;
}

void KDTreeLineQuery::Push(uint32_t content, uint32_t index, float pa, float pb) {
    if (m_top < kStackSize) m_stack[m_top++] = {content, index, pa, pb};
}

bool KDTreeLineQuery::NextLeaf() {
    while (m_leafCount == 0) {
        if (m_top == 0) return false;
        const StackElement e = m_stack[--m_top];
        if (e.content != KDTree::kBranch) {
            m_nextEntry = e.index;
            m_leafCount = ClampedCount(m_tree, e.index, e.content, m_references);
            continue;
        }
        if (e.index >= uint32_t(m_tree->m_numBranchNodes) || m_expansionsLeft == 0 || !m_tree->m_branchNodes) continue;
        --m_expansionsLeft;
        const KDTree::BranchNode& b = m_tree->m_branchNodes.get()[e.index];
        const uint32_t a = uint32_t(b.m_axis) % 3;
        const float o = Comp(m_clipper.m_origin, a), r = Comp(m_clipper.m_recip, a), d = Comp(m_clipper.m_padding, a);
        const float t0 = r * (float(b.m_extents[0]) + d - o), t1 = r * (float(b.m_extents[1]) - d - o);
        const KDTree::NodeRef& c0 = b.m_childRefs[0];
        const KDTree::NodeRef& c1 = b.m_childRefs[1];
        // The far child goes on first so that the near one is popped first.
        if (r > 0.0f) {
            if (e.pb > t1) Push(c1.m_content, c1.m_index, Max(e.pa, t1), e.pb);
            if (e.pa < t0) Push(c0.m_content, c0.m_index, e.pa, Min(e.pb, t0));
        } else {
            if (e.pb > t0) Push(c0.m_content, c0.m_index, Max(e.pa, t0), e.pb);
            if (e.pa < t1) Push(c1.m_content, c1.m_index, e.pa, Min(e.pb, t1));
        }
    }
    return true;
}

bool KDTreeLineQuery::GetNext(uint32_t& index) {
    if (!NextLeaf()) return false;
    index = m_nextEntry++;
    --m_leafCount;
    return true;
}

bool KDTreeLineQuery::GetNext(uint32_t& index, uint32_t& count) {
    if (!NextLeaf()) return false;
    index = m_nextEntry;
    count = m_leafCount;
    m_leafCount = 0;
    return true;
}

void KDTreeLineQuery::ClipEnd(float t) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_top; ++i) {
        if (m_stack[i].pa > t) continue;
        m_stack[kept] = m_stack[i];
        m_stack[kept].pb = Min(m_stack[kept].pb, t);
        ++kept;
    }
    m_top = kept;
}

KDTreeBBoxQuery::KDTreeBBoxQuery(const KDTree* tree, const AABBox& box, bool references)
    : m_tree(tree), m_bbox(box), m_expansionsLeft(tree->m_numBranchNodes), m_references(references) {
    if (uint32_t(tree->m_numBranchNodes) > 0) Push(0);
    else m_nextEntry = 0, m_resultCount = tree->m_numEntries;
}

void KDTreeBBoxQuery::Push(uint32_t branch) {
    if (m_top < kStackSize) m_stack[m_top++] = branch;
}

bool KDTreeBBoxQuery::NextRun() {
    while (m_resultCount == 0) {
        if (m_top == 0) return false;
        const uint32_t n = m_stack[--m_top];
        if (n >= uint32_t(m_tree->m_numBranchNodes) || m_expansionsLeft == 0 || !m_tree->m_branchNodes) continue;
        --m_expansionsLeft;
        const KDTree::BranchNode& b = m_tree->m_branchNodes.get()[n];
        const uint32_t a = uint32_t(b.m_axis) % 3;
        const KDTree::NodeRef& c0 = b.m_childRefs[0];
        const KDTree::NodeRef& c1 = b.m_childRefs[1];
        uint32_t count = 0, first = 0;
        if (float(b.m_extents[1]) <= Comp(m_bbox.m_max, a)) {
            if (uint32_t(c1.m_content) == KDTree::kBranch) Push(c1.m_index);
            else first = c1.m_index, count = c1.m_content;
        }
        if (float(b.m_extents[0]) >= Comp(m_bbox.m_min, a)) {
            // Both leaves: child 0's entries come right before child 1's, one run.
            if (uint32_t(c0.m_content) == KDTree::kBranch) Push(c0.m_index);
            else first = c0.m_index, count += c0.m_content;
        }
        m_nextEntry = first;
        m_resultCount = ClampedCount(m_tree, first, count, m_references);
    }
    return true;
}

bool KDTreeBBoxQuery::GetNext(uint32_t& index) {
    if (!NextRun()) return false;
    index = m_nextEntry++;
    --m_resultCount;
    return true;
}

bool KDTreeBBoxQuery::GetNext(uint32_t& index, uint32_t& count) {
    if (!NextRun()) return false;
    index = m_nextEntry;
    count = m_resultCount;
    m_resultCount = 0;
    return true;
}

// ---- Stored trees ----

namespace {
bool LeafAccepted(const KDTreeLeafRule& rule, uint32_t first, uint32_t count) {
    if (rule.check) return rule.check(rule.ctx, first, count);
    return uint64_t(first) + count <= rule.numEntries;
}
}  // namespace

bool CheckStoredKDTree(const uint8_t* object, uint32_t objectSize, uint32_t treeOffset, const KDTreeLeafRule& rule) {
    if (treeOffset % 4 != 0 || objectSize < sizeof(KDTree) || treeOffset > objectSize - sizeof(KDTree)) return false;
    const auto& tree = *reinterpret_cast<const KDTree*>(object + treeOffset);
    const uint32_t nb = tree.m_numBranchNodes;
    if (!rule.check && uint32_t(tree.m_numEntries) != rule.numEntries) return false;
    if (nb == 0) return LeafAccepted(rule, 0, tree.m_numEntries);
    const uint32_t at = tree.m_branchNodes.address();
    if (at % 4 != 0 || at > objectSize || nb > (objectSize - at) / sizeof(KDTree::BranchNode)) return false;
    const auto* nodes = reinterpret_cast<const KDTree::BranchNode*>(object + at);
    // Depth-first from the root. Every reference goes to a later branch whose m_parent names the
    // referring one, so no branch is reached twice and nothing loops; the count shows all were reached.
    struct Item {
        uint32_t branch, depth;
    };
    Item stack[2 * 32];
    uint32_t top = 0, reached = 0;
    stack[top++] = {0, 1};
    while (top > 0) {
        const Item it = stack[--top];
        if (it.depth > 31) return false;
        ++reached;
        const KDTree::BranchNode& b = nodes[it.branch];
        if (uint32_t(b.m_axis) > 2) return false;
        const KDTree::NodeRef* c = b.m_childRefs;
        const bool leaf0 = uint32_t(c[0].m_content) != KDTree::kBranch;
        const bool leaf1 = uint32_t(c[1].m_content) != KDTree::kBranch;
        for (int k = 0; k < 2; ++k) {
            const uint32_t content = c[k].m_content, index = c[k].m_index;
            if (content != KDTree::kBranch) {
                if (!LeafAccepted(rule, index, content)) return false;
                continue;
            }
            if (index <= it.branch || index >= nb || uint32_t(nodes[index].m_parent) != it.branch) return false;
            if (top >= 2 * 32) return false;
            stack[top++] = {index, it.depth + 1};
        }
        if (!leaf0 && !leaf1 && uint32_t(c[0].m_index) == uint32_t(c[1].m_index)) return false;
        if (!rule.check && leaf0 && leaf1 &&
            uint32_t(c[0].m_index) + uint32_t(c[0].m_content) != uint32_t(c[1].m_index))
            return false;
    }
    return reached == nb;
}

void FixupStoredKDTree(uint8_t* object, KDTree& tree) {
    if (uint32_t(tree.m_numBranchNodes) == 0) tree.m_branchNodes.setAddress(0);
    else tree.m_branchNodes.setAddress(core::ToConsoleAddress(object) + tree.m_branchNodes.address());
}

}  // namespace zt::collision
