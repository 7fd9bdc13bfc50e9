#pragma once
// A procedural aggregate of indexed triangles: one shared vertex array, triangles of three vertex
// indices and an id, four flag bits per triangle, and a KD-tree over triangle numbers. Triangles
// become volumes in the query's pool only when a query reaches them.

#include <cstdint>

#include "ztcore/Resource.h"
#include "ztphysics_base/collision/Aggregate.h"
#include "ztphysics_base/collision/KDTree.h"

namespace zt::core::arena {
struct ArenaIterator;
}

namespace zt::collision {

struct Procedural : Aggregate {
    Procedural(uint32_t numVolumes, const VTable* vtable) : Aggregate(numVolumes, vtable) {}
};

struct StoredVector3 {
    be<float> x, y, z;
    Vector3 Get() const { return {x, y, z}; }
};
static_assert(sizeof(StoredVector3) == 12);

struct TriangleKDTreeProcedural : Procedural {
    static const VTable sm_vTable;

    struct Triangle {
        be<uint32_t> indices[3];
        be<uint32_t> id;  // group and surface id alike
    };
    static_assert(sizeof(Triangle) == 16);

    static ResourceDescriptor GetResourceDescriptor(uint32_t numVerts, uint32_t numTris, uint32_t numBranchNodes,
                                                    const AABBox& box, const VTable* = nullptr, uint32_t = 0) {
        return {DataSize(numVerts, numTris) +
                    KDTree::GetResourceDescriptor(numBranchNodes, numTris, box).GetBaseResourceDescriptor(0).m_size,
                16};
    }
    // Record, vertices, triangles and flag words, padded to 16: where the tree starts.
    static constexpr uint32_t DataSize(uint32_t numVerts, uint32_t numTris) {
        return (16 + 12 * numVerts + 16 * numTris + 4 * ((numTris + 7) / 8) + 63) & ~15u;
    }

    uint32_t GetSizeThis() const;
    void UpdateThis() { m_AABB = m_map->m_bbox; }
    uint32_t GetTriangleFlags(uint32_t i) const { return ((m_flags.get()[i / 8] >> (4 * (i % 8)) & 0xF) << 4) | 0x3; }
    void GetTriangle(uint32_t i, Vector3& p0, Vector3& p1, Vector3& p2) const;
    bool LineIntersectionQueryThis(VolumeLineQuery* query, const Matrix44Affine* m) const;
    bool BBoxOverlapQueryThis(VolumeBBoxQuery* query, const Matrix44Affine* m) const;

    // Arena fix-up of 0x80003: offsets, counts, vertex indices and the tree are checked first.
    static int Fixup(void* object, core::arena::ArenaIterator* it);

    be<uint32_t> m_numVerts;
    ptr32<Triangle> m_tris;
    ptr32<StoredVector3> m_verts;
    ptr32<KDTree> m_map;
    ptr32<be<uint32_t>> m_flags;
};
static_assert(sizeof(TriangleKDTreeProcedural) == 60);

}  // namespace zt::collision
