#include "ztphysics_base/collision/KDTree.h"

namespace zt::collision {

using math::fpu::Max;
using math::fpu::Min;

namespace {
float Comp(const Vector3& v, uint32_t i) { return (&v.x)[i]; }

// Leaf runs stay inside the entries the tree indexes.
uint32_t ClampedCount(const KDTree* tree, uint32_t first, uint32_t count) {
    const uint32_t n = tree->m_numEntries;
    if (first >= n) return 0;
    return count < n - first ? count : n - first;
}
}  // namespace

KDTreeLineQuery::KDTreeLineQuery(const KDTree* tree, const Vector3& start, const Vector3& end, float fatness)
    : m_tree(tree), m_expansionsLeft(tree->m_numBranchNodes) {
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
            m_leafCount = ClampedCount(m_tree, e.index, e.content);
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

KDTreeBBoxQuery::KDTreeBBoxQuery(const KDTree* tree, const AABBox& box)
    : m_tree(tree), m_bbox(box), m_expansionsLeft(tree->m_numBranchNodes) {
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
        m_resultCount = ClampedCount(m_tree, first, count);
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

}  // namespace zt::collision
