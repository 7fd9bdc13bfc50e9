#pragma once
// The world's compact static collision geometry: triangles and quads ("units") grouped into
// clusters that share a vertex array (floats, or integers on a grid), one code byte per edge,
// optional one- or two-byte group and surface ids, and a KD-tree over unit references. Stored
// big-endian inside an arena (object type 0x80006) and read in place; queries decode only the
// units they reach, into triangle volumes in their pool.

#include <cstdint>

#include "ztphysics_base/collision/KDTree.h"
#include "ztphysics_base/collision/TriangleKDTreeProcedural.h"

namespace zt::core::arena {
struct ArenaIterator;
}

namespace zt::collision {

// Bits needed to write x: 0 for 0, 1 for 1, 2 for 2 and 3, 3 for 4.
uint32_t HowManyBits(uint32_t x);

// The cosine of edge code k (bits 0-4 of a code byte).
float EdgeCosFromCode(uint32_t code);
// Cosine and convexity flag (0x20) of a quad's diagonal p1-p2.
float ComputeEdgeCos(uint32_t& flag, const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3);
// Triangle volume flags from the three edge code bytes.
uint32_t ComputeTriangleFlags(uint32_t a, uint32_t b, uint32_t c, uint32_t meshFlags);

struct ClusterParams {
    be<float> mVertexCompressionGranularity;
    be<uint16_t> mFlags;  // 0x4: 20-bit unit offsets in tree entries; 0x10: copied into triangle flags
    uint8_t mGroupIdSize;
    uint8_t mSurfaceIdSize;
};
static_assert(sizeof(ClusterParams) == 8);

class GPInstance;

struct ClusteredMeshCluster {
    enum UnitKind : uint32_t { kTriangleFlags = 0, kTriangle = 1, kQuad = 2, kTriStrip = 3 };
    static constexpr uint32_t kEdgeCodes = 0x20, kGroupId = 0x40, kSurfaceId = 0x80;

    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    const uint8_t* UnitData() const { return Bytes() + 16 + 16 * uint32_t(unitDataStart); }
    Vector3 GetVertex(uint32_t i, float g) const;
    void Get3Vertices(Vector3 out[3], const uint8_t* indices, float g) const;
    void Get4Vertices(Vector3 out[4], const uint8_t* indices, float g) const;
    // Size of the unit at `offset` (bytes within the unit data).
    uint32_t GetUnitSize(uint32_t offset, const ClusterParams& p) const;
    uint32_t NumVolumesInUnit(uint32_t offset) const;
    // Decodes the unit's triangles whose vertex box overlaps `box` (mesh frame) straight into
    // generic instances placed by `m`: no volume, user tag group | surface << 16.
    void UnitGetOverlappingGPInstances(uint32_t offset, const AABBox& box, const Matrix44Affine* m, GPInstance* out,
                                       uint32_t& count, const ClusterParams& params) const;

    be<uint16_t> unitCount;
    be<uint16_t> unitDataSize;
    be<uint16_t> unitDataStart;  // 16-byte blocks after the header
    be<uint16_t> normalStart;    // 16-byte blocks after the header
    be<uint16_t> totalSize;
    uint8_t vertexCount;
    uint8_t normalCount;
    uint8_t compressionMode;  // 0 floats, 1 base offsets and u16 steps, 2 s32 steps
    uint8_t padding[3];
};
static_assert(sizeof(ClusteredMeshCluster) == 16);

struct ClusteredMesh : Procedural {
    static const VTable sm_vTable;
    static constexpr uint32_t kVersion = 2;
    static constexpr uint32_t kMaxUnitVolumes = 2;  // triangles a decoded unit makes (kind 3 makes none)

    uint32_t GetSizeThis() const { return mSizeOfThis; }
    void UpdateThis() { m_AABB = mKDTree->m_bbox; }
    bool LineIntersectionQueryThis(VolumeLineQuery* query, const Matrix44Affine* m) const;
    bool BBoxOverlapQueryThis(VolumeBBoxQuery* query, const Matrix44Affine* m) const;

    const ClusteredMeshCluster* GetCluster(uint32_t i) const {
        return reinterpret_cast<const ClusteredMeshCluster*>(reinterpret_cast<const uint8_t*>(this) +
                                                             uint32_t(mCluster.get()[i]));
    }
    // Decodes a unit into `count` triangle volumes at `out` (room for kMaxUnitVolumes); returns
    // the unit's size.
    uint32_t GetUnitVolumes(const ClusteredMeshCluster& c, uint32_t offset, Volume* out, uint32_t& count) const;
    // The box of the unit's vertices; false for a unit that makes no triangles.
    bool GetUnitBBox(const ClusteredMeshCluster& c, uint32_t offset, AABBox& out) const;
    uint32_t NumVolumesInUnit(const ClusteredMeshCluster& c, uint32_t offset) const { return c.NumVolumesInUnit(offset); }
    // The unit tag of the unit that ends at `nextOffset` in cluster `cluster`.
    uint32_t UnitTag(uint32_t cluster, uint32_t nextOffset) const;
    uint32_t ReferenceShift() const { return (uint32_t(mClusterParams.mFlags) & 0x4) ? 20 : 16; }

    // Arena fix-up of 0x80006: every count, offset and size is checked against the object first.
    static int Fixup(void* object, core::arena::ArenaIterator* it);

    ptr32<KDTree> mKDTree;
    ptr32<be<uint32_t>> mCluster;  // cluster offsets from the mesh start
    ClusterParams mClusterParams;
    be<uint32_t> mNumClusters, mMaxClusters;
    be<uint32_t> mNumUnits, mMaxUnits;
    be<uint32_t> mSizeOfThis;
    be<uint16_t> mDefaultGroupId, mDefaultSurfaceId;  // not read: a unit without an id gets 0
    uint8_t mDefaultEdgeAngle;
    uint8_t pad2[3];
};
static_assert(sizeof(ClusteredMesh) == 84);

// Walk state a mesh keeps in a query's scratch: the tree traversal and the run being reported.
struct ClusteredMeshLineWalk {
    KDTreeLineQuery tree;
    uint32_t cluster = 0, offset = 0, left = 0;  // the run: next unit and units still to do
    uint32_t secondPending = 0;                   // the unit's second triangle is still to be tested
};
struct ClusteredMeshBoxWalk {
    KDTreeBBoxQuery tree;
    uint32_t cluster = 0, offset = 0, left = 0;
};

}  // namespace zt::collision
