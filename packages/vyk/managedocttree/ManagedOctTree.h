#pragma once
// The game's spatial index of up to N items of pointer type T, each placed by a box. The
// collision library's octree keeps numbered entries and their boxes; this tree maps entry
// numbers (slots) to items, reuses freed slots last in first out, sorts query results by slot,
// lets owners refine a box overlap into a real collision, and works out which items a tester
// entered and left since its previous query. All storage is fixed: the slot table and the lists
// live in place, the octree in one block taken at Init and kept across Reset. Main thread.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ztcore/ResourceAllocator.h"
#include "ztphysics_base/collision/AABBox.h"
#include "ztphysics_base/collision/Octree.h"
#include "ztphysics_base/collision/Volume.h"

namespace Vyk {

namespace Debug {
class DebugOverlay;
}

// A list of at most Capacity values held in place; a value past the capacity is refused.
template <typename E, uint32_t Capacity> class cFixedList {
public:
    bool push_back(const E& value) {
        if (mCount >= Capacity) return false;
        mItems[mCount++] = value;
        return true;
    }
    void clear() { mCount = 0; }
    uint32_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    static constexpr uint32_t capacity() { return Capacity; }
    E& operator[](uint32_t i) { return mItems[i]; }
    const E& operator[](uint32_t i) const { return mItems[i]; }
    E* begin() { return mItems; }
    E* end() { return mItems + mCount; }
    const E* begin() const { return mItems; }
    const E* end() const { return mItems + mCount; }
    E& back() { return mItems[mCount - 1]; }
    void pop_back() { --mCount; }
    // Erases the first element equal to value, keeping the others' order; false when absent.
    bool erase_first(const E& value) {
        E* at = std::find(begin(), end(), value);
        if (at == end()) return false;
        std::copy(at + 1, end(), at);
        --mCount;
        return true;
    }

private:
    E mItems[Capacity];
    uint32_t mCount = 0;
};

template <typename T, uint32_t N> class cManagedOctTree {
public:
    using Box = zt::collision::AABBox;
    using Matrix = zt::collision::Matrix44Affine;
    using tSlotList = cFixedList<uint32_t, N>;
    using tDataList = cFixedList<T, N>;

    struct tManagedOctTreeCollisionInfo {
        tDataList Data;     // in the order of Indices
        tSlotList Indices;  // ascending
    };

    static constexpr uint32_t kCapacity = N;

    explicit cManagedOctTree(const T& invalidEntry) : InvalidEntry(invalidEntry) { Reset(); }
    virtual ~cManagedOctTree() = default;
    cManagedOctTree(const cManagedOctTree&) = delete;
    cManagedOctTree& operator=(const cManagedOctTree&) = delete;

    // Builds the octree for N entries over boundingBox in memory from the allocator; without
    // memory the tree stays without an octree and its queries find nothing.
    virtual void Init(const Box& boundingBox, zt::IResourceAllocator* allocator) {
        BoundingBox = boundingBox;
        if (OctTreeBase || !allocator) return;
        Build(allocator);
    }
    // The octree over a new box, for a world whose extent became known after entries were added:
    // every held entry is filed again in its own slot (lists of slots stay valid), with the box
    // `boxOf`(entry) gives. A tree without an octree only takes the box for a later Init.
    template <class BoxOf> void Rebound(const Box& boundingBox, zt::IResourceAllocator* allocator, BoxOf boxOf) {
        if (!OctTreeBase || !allocator) {
            BoundingBox = boundingBox;
            return;
        }
        OctTreeBase->Release();
        OctTreeBase = nullptr;
        allocator->DoFree(mOctTreeMemory);
        mOctTreeMemory = zt::Resource();
        BoundingBox = boundingBox;
        Build(allocator);
        if (!OctTreeBase) return;
        for (uint32_t slot = 0; slot < EntryFillIndex; ++slot) {
            if (OctTreeDataEntries[slot] == InvalidEntry) continue;
            const Box box = boxOf(OctTreeDataEntries[slot]);
            if (IsUsableBox(box)) OctTreeBase->Insert(slot, box);
        }
    }
    virtual void DeInit(zt::IResourceAllocator* allocator) {
        if (OctTreeBase) OctTreeBase->Release();
        OctTreeBase = nullptr;
        if (mOctTreeMemory.m_baseResources[0] && allocator) allocator->DoFree(mOctTreeMemory);
        mOctTreeMemory = zt::Resource();
        EntryFillIndex = 0;
        FreeDataEntryIndexices.clear();
    }
    virtual bool CollisionValid(const Box&, const T&) const { return true; }
    virtual bool CollisionValid(const zt::collision::Volume&, const Matrix&, const T&) const { return true; }
    virtual bool CustomDebugDraw(Debug::DebugOverlay*, const Box&, const T&, uint32_t) const { return true; }

    // Empties the tree; an existing octree is built again in its own memory.
    void Reset() {
        if (OctTreeBase) {
            OctTreeBase->Release();
            OctTreeBase = zt::collision::Octree::Initialize(mOctTreeMemory, N, BoundingBox);
        } else {
            BoundingBox = Box(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
            BoundingBox.Scale(1000.0f);
        }
        EntryFillIndex = 0;
        FreeDataEntryIndexices.clear();
        for (T& entry : OctTreeDataEntries) entry = T();
    }

    // The item's slot, or N when all N slots are taken (nothing changes then). A box that is not
    // finite or is inverted keeps its slot but is never filed in the octree: no query finds it.
    uint32_t Insert(const T& item, const Box& bbox) {
        uint32_t slot;
        if (!FreeDataEntryIndexices.empty()) {
            slot = FreeDataEntryIndexices.back();
            FreeDataEntryIndexices.pop_back();
        } else if (EntryFillIndex < N) {
            slot = EntryFillIndex++;
        } else {
            return N;
        }
        OctTreeDataEntries[slot] = item;
        if (OctTreeBase && IsUsableBox(bbox)) OctTreeBase->Insert(slot, bbox);
        return slot;
    }

    void Remove(uint32_t index, tSlotList* previousCollidingData, uint32_t count, bool* removedFromPrevious) {
        if (index >= EntryFillIndex || OctTreeDataEntries[index] == InvalidEntry) return;  // not held
        OctTreeDataEntries[index] = InvalidEntry;
        FreeDataEntryIndexices.push_back(index);
        if (OctTreeBase) OctTreeBase->Remove(index);
        for (uint32_t i = 0; previousCollidingData && i < count; ++i) {
            const bool present = previousCollidingData[i].erase_first(index);
            if (removedFromPrevious) removedFromPrevious[i] = present;
        }
    }
    uint32_t Remove(const T& item, tSlotList* previousCollidingData, uint32_t count, bool* removedFromPrevious) {
        const uint32_t slot = GetEntryIndex(item);
        if (slot != N) Remove(slot, previousCollidingData, count, removedFromPrevious);
        return slot;
    }
    uint32_t Remove(const T& item, tSlotList& previousCollidingData, bool* removedFromPrevious) {
        return Remove(item, &previousCollidingData, 1, removedFromPrevious);
    }
    uint32_t Remove(const T& item) { return Remove(item, nullptr, 0, nullptr); }

    uint32_t GetEntryIndex(const T& item) const {
        for (uint32_t slot = 0; slot < EntryFillIndex; ++slot)
            if (OctTreeDataEntries[slot] == item) return slot;
        return N;
    }
    bool IsValidEntry(const T& item) const { return !(item == InvalidEntry); }

    void GetCollisions(const Box& bbox, tManagedOctTreeCollisionInfo& collidingData) const {
        if (!OctTreeBase) return;
        zt::collision::Octree::BBoxQuery query(OctTreeBase, bbox);
        uint32_t slot;
        while (query.GetNext(slot))
            if (slot < N && CollisionValid(bbox, OctTreeDataEntries[slot])) collidingData.Indices.push_back(slot);
        Finish(collidingData);
    }
    void GetCollisions(const zt::collision::Volume& volume, const Matrix& transform,
                       tManagedOctTreeCollisionInfo& collidingData, bool flag) const {
        if (!OctTreeBase) return;
        Box bbox;
        if (!volume.GetBBox(&transform, flag ? 1u : 0u, bbox)) return;
        zt::collision::Octree::BBoxQuery query(OctTreeBase, bbox);
        uint32_t slot;
        while (query.GetNext(slot))
            if (slot < N && CollisionValid(volume, transform, OctTreeDataEntries[slot]))
                collidingData.Indices.push_back(slot);
        Finish(collidingData);
    }
    void GetCollisions(const Box& bbox, const tSlotList& previousCollidingData,
                       tManagedOctTreeCollisionInfo& collidingData, tManagedOctTreeCollisionInfo& enteredData,
                       tManagedOctTreeCollisionInfo& exitedData) const {
        GetCollisions(bbox, collidingData);
        GenerateEnterExitData(previousCollidingData, collidingData, enteredData, exitedData);
    }
    void GetCollisions(const zt::collision::Volume& volume, const Matrix& transform,
                       const tSlotList& previousCollidingData, tManagedOctTreeCollisionInfo& collidingData,
                       tManagedOctTreeCollisionInfo& enteredData, tManagedOctTreeCollisionInfo& exitedData,
                       bool flag) const {
        GetCollisions(volume, transform, collidingData, flag);
        GenerateEnterExitData(previousCollidingData, collidingData, enteredData, exitedData);
    }

    // Exited = previous − current, then entered = current − previous; both lists are ascending.
    void GenerateEnterExitData(const tSlotList& previousCollidingData, const tManagedOctTreeCollisionInfo& collidingData,
                               tManagedOctTreeCollisionInfo& enteredData,
                               tManagedOctTreeCollisionInfo& exitedData) const {
        if (!previousCollidingData.empty()) {
            Difference(previousCollidingData, collidingData.Indices, exitedData.Indices);
            FillDataVector(exitedData.Indices, exitedData.Data);
        }
        if (!collidingData.Indices.empty()) {
            Difference(collidingData.Indices, previousCollidingData, enteredData.Indices);
            FillDataVector(enteredData.Indices, enteredData.Data);
        }
    }
    void FillDataVector(const tSlotList& fillie, tDataList& data) const {
        for (uint32_t slot : fillie) data.push_back(slot < N ? OctTreeDataEntries[slot] : InvalidEntry);
    }
    void DebugDraw(Debug::DebugOverlay*, uint32_t) const {}

    // Inspection.
    const zt::collision::Octree* GetOctTree() const { return OctTreeBase; }
    const void* GetOctTreeMemory() const { return mOctTreeMemory.m_baseResources[0]; }
    const Box& GetBoundingBox() const { return BoundingBox; }
    uint32_t GetEntryFillIndex() const { return EntryFillIndex; }
    const T& GetEntry(uint32_t slot) const { return OctTreeDataEntries[slot]; }
    const T& GetInvalidEntry() const { return InvalidEntry; }

    static bool IsUsableBox(const Box& b) {
        const float v[6] = {b.m_min.x, b.m_min.y, b.m_min.z, b.m_max.x, b.m_max.y, b.m_max.z};
        for (float f : v)
            if (!std::isfinite(f)) return false;
        return b.m_min.x <= b.m_max.x && b.m_min.y <= b.m_max.y && b.m_min.z <= b.m_max.z;
    }

private:
    void Build(zt::IResourceAllocator* allocator) {
        const zt::ResourceDescriptor descriptor = zt::collision::Octree::GetResourceDescriptor(N, BoundingBox);
        mOctTreeMemory = allocator->DoAllocate(descriptor, "cManagedOctTree");
        if (!mOctTreeMemory.m_baseResources[0]) return;
        OctTreeBase = zt::collision::Octree::Initialize(mOctTreeMemory, N, BoundingBox);
        if (!OctTreeBase) {
            allocator->DoFree(mOctTreeMemory);
            mOctTreeMemory = zt::Resource();
        }
    }
    void Finish(tManagedOctTreeCollisionInfo& info) const {
        std::sort(info.Indices.begin(), info.Indices.end());
        FillDataVector(info.Indices, info.Data);
    }
    // Both inputs ascending.
    static void Difference(const tSlotList& a, const tSlotList& b, tSlotList& out) {
        const uint32_t* j = b.begin();
        for (uint32_t v : a) {
            while (j != b.end() && *j < v) ++j;
            if (j == b.end() || *j != v) out.push_back(v);
        }
    }

    zt::collision::Octree* OctTreeBase = nullptr;
    zt::Resource mOctTreeMemory;
    Box BoundingBox;
    T OctTreeDataEntries[N] = {};
    uint32_t EntryFillIndex = 0;
    tSlotList FreeDataEntryIndexices;
    T InvalidEntry;
};

}  // namespace Vyk
