#pragma once
// Aggregates over an array of stored volumes: the simple mapped array (walked in order) and the
// KD-tree mapped array (the volumes indexed by a KD-tree). Both are big-endian overlays whose
// offsets become ptr32 slots at fix-up, like the volumes they hold.

#include <cstdint>

#include "ztcore/Resource.h"
#include "ztphysics_base/collision/Aggregate.h"
#include "ztphysics_base/collision/KDTree.h"

namespace zt::core::arena {
struct ArenaIterator;
}

namespace zt::collision {

struct MappedArray : Aggregate {
    MappedArray(uint32_t numVolumes, const VTable* vtable) : Aggregate(numVolumes, vtable) {}
    Volume* GetVolume(uint32_t i) const { return m_volumes.get() + i; }
    // m_AABB = the union of the members' boxes (unchanged when there are none).
    void UpdateBox();

    ptr32<Volume> m_volumes;
};
static_assert(sizeof(MappedArray) == 44);

struct SimpleMappedArray : MappedArray {
    static const VTable sm_vTable;

    static ResourceDescriptor GetResourceDescriptor(uint32_t n, const VTable* = nullptr, uint32_t = 0) {
        return {80 * n + 44, 4};
    }
    // Null for a null resource. The caller fills the volumes, then calls UpdateThis.
    static SimpleMappedArray* Initialize(const Resource& res, uint32_t n, const VTable* vtable = &sm_vTable,
                                         uint32_t headerSize = sizeof(MappedArray));
    void Release() {}

    uint32_t GetSizeThis() const { return 80 * uint32_t(m_numVolumes) + 44; }
    void UpdateThis() { UpdateBox(); }
    bool LineIntersectionQueryThis(VolumeLineQuery* query, const Matrix44Affine* m) const;
    bool BBoxOverlapQueryThis(VolumeBBoxQuery* query, const Matrix44Affine* m) const;

    // Arena fix-up of 0x80002: the volume offset and every member are checked first.
    static int Fixup(void* object, core::arena::ArenaIterator* it);

private:
    SimpleMappedArray(uint32_t n, const VTable* vtable) : MappedArray(n, vtable) {}
};

struct KDTreeMappedArray : MappedArray {
    static const VTable sm_vTable;

    static ResourceDescriptor GetResourceDescriptor(uint32_t numVolumes, uint32_t numBranchNodes, const AABBox& box,
                                                    const VTable* = nullptr, uint32_t = 0) {
        return {SizeAlign(48 + 80 * numVolumes, 16) +
                    KDTree::GetResourceDescriptor(numBranchNodes, numVolumes, box).GetBaseResourceDescriptor(0).m_size,
                4};
    }

    uint32_t GetSizeThis() const;
    void UpdateThis() { UpdateBox(); }
    bool LineIntersectionQueryThis(VolumeLineQuery* query, const Matrix44Affine* m) const;
    bool BBoxOverlapQueryThis(VolumeBBoxQuery* query, const Matrix44Affine* m) const;

    // Arena fix-up of 0x80004: volumes and tree checked first.
    static int Fixup(void* object, core::arena::ArenaIterator* it);

    ptr32<KDTree> m_map;
};
static_assert(sizeof(KDTreeMappedArray) == 48);

// The fix-ups of every aggregate object type (0x80002, 0x80003, 0x80004, 0x80006).
void RegisterAggregateArenaReadCallbacks();

}  // namespace zt::collision
