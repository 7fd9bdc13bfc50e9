#pragma once
// A collision volume: one 80-byte plain record, big-endian, the same for volumes loaded from an
// arena and volumes built at run time. The method-table slot holds the volume type's number, and
// behaviour by type goes through constant tables indexed by it.

#include <cstdint>

#include "ztcore/Endian.h"
#include "ztcore/Ptr32.h"
#include "ztcore/Resource.h"
#include "ztmath/Matrix.h"
#include "ztphysics_base/collision/AABBox.h"

namespace zt::core::arena {
struct ArenaIterator;
}

namespace zt::collision {

struct Aggregate;
class GPInstance;
struct VolumeLineSegIntersectResult;

enum VolumeType : uint32_t {
    VOLUMETYPENULL = 0,
    VOLUMETYPESPHERE = 1,
    VOLUMETYPECAPSULE = 2,
    VOLUMETYPETRIANGLE = 3,
    VOLUMETYPEBOX = 4,
    VOLUMETYPECYLINDER = 5,
    VOLUMETYPEAGGREGATE = 6,
    VOLUMETYPENUMINTERNALTYPES = 7,
};

// Arena object types of the collision library.
enum ObjectType : uint32_t {
    ZTCOBJECTTYPE_NA = 0x80000,
    ZTCOBJECTTYPE_VOLUME = 0x80001,
    ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY = 0x80002,
    ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL = 0x80003,
    ZTCOBJECTTYPE_KDTREEMAPPEDARRAY = 0x80004,
    ZTCOBJECTTYPE_BBOX = 0x80005,
    ZTCOBJECTTYPE_CLUSTEREDMESH = 0x80006,
    ZTCOBJECTTYPE_MESHOPAGGREGATE = 0x80007,
    ZTCOBJECTTYPE_OCTREE = 0x80008,
};

// Volume flag bits.
inline constexpr uint32_t kVolumeFlagEnabled = 0x1;
inline constexpr uint32_t kVolumeFlagNormalStale = 0x2;     // triangles: row 3 needs recomputing
inline constexpr uint32_t kVolumeFlagOneSided = 0x10;       // triangles
inline constexpr uint32_t kVolumeFlagEdgeConvex0 = 0x20;    // triangles: 0x20 << edge
inline constexpr uint32_t kVolumeFlagEdgeDataValid = 0x100; // triangles
inline constexpr uint32_t kVolumeFlagVertex0 = 0x200;       // triangles: 0x200 << vertex

inline constexpr float kSingleEpsilon = 1.1920929e-07f;

struct Volume {
    struct VTable;

    explicit Volume(VolumeType type);  // enabled, radius 0, ids 0, identity transform
    Volume() = default;                // leaves the fields as they are (stored and pooled volumes)

    VolumeType Type() const { return VolumeType(uint32_t(vTable)); }
    const VTable* GetVTable() const;   // null for a number outside 1-6
    Matrix44Affine GetTransform() const;
    void SetTransform(const Matrix44Affine& m);
    Vector3 GetRow(int row) const { return {transform[row][0], transform[row][1], transform[row][2]}; }
    void SetRow(int row, const Vector3& v) { transform[row][0] = v.x, transform[row][1] = v.y, transform[row][2] = v.z; }

    bool IsEnabled() const { return (uint32_t(m_flags) & kVolumeFlagEnabled) != 0; }
    void SetEnabled(uint32_t flag);

    // Dispatch through the type's table.
    bool GetBBox(const Matrix44Affine* parent, uint32_t tightFlag, AABBox& out) const;
    Vector3 GetBBoxDiag() const;
    // False at once for a disabled volume or a type without a line test (aggregates).
    bool LineSegIntersect(const Vector3& start, const Vector3& end, const Matrix44Affine* parent,
                          VolumeLineSegIntersectResult& result, float fatness) const;
    void Release() {}

    // Start-up: the tables are constant, so these only report success.
    static bool InitializeVTable();
    static void ReleaseVTable();

    // Arena support: registers Fixup for type 0x80001 and the box fix-up for 0x80005.
    static void RegisterArenaReadCallbacks();
    // Refuses a type number outside 1-6, an aggregate slot that names no aggregate object of the
    // arena, and an object shorter than a volume.
    static int Fixup(void* object, core::arena::ArenaIterator* it);
    // For aggregates that hold stored volumes: the checks of Fixup without the size check, and
    // the rewrite on its own, so that a whole array is checked before any member changes.
    static bool CheckStored(const Volume& v, core::arena::Arena* arena);
    static void FixupStored(Volume& v, core::arena::Arena* arena);

    be<float> transform[4][3];  // rows x, y, z, position; a triangle's vertices and its normal
    be<uint32_t> vTable;        // the VolumeType number
    union {
        be<uint32_t> reserved[3];
        struct {
            be<float> hh;
            be<uint32_t> pad[2];
        } capsuleData;
        struct {
            be<float> edgeCos0, edgeCos1, edgeCos2;
        } triangleData;
        struct {
            be<float> hx, hy, hz;
        } boxData;
        struct {
            be<float> hh, innerRadius;
            be<uint32_t> pad;
        } cylinderData;
        struct {
            ptr32<Aggregate> agg;  // an arena id in the file
            be<uint32_t> pad[2];
        } aggregateData;
    };
    be<float> radius;
    be<uint32_t> groupID;
    be<uint32_t> surfaceID;
    be<uint32_t> m_flags;
};
static_assert(sizeof(Volume) == 80);
static_assert(offsetof(Volume, vTable) == 48 && offsetof(Volume, radius) == 64 && offsetof(Volume, m_flags) == 76);

// Shape-less names of the kinds; each builds a volume of its type in caller memory.
struct SphereVolume : Volume {
    static ResourceDescriptor GetResourceDescriptor(float = 0.0f) { return {80, 4}; }
    static SphereVolume* Initialize(const Resource& res, float radius);
};
struct CapsuleVolume : Volume {
    static ResourceDescriptor GetResourceDescriptor(float = 0.0f, float = 0.0f) { return {80, 4}; }
    static CapsuleVolume* Initialize(const Resource& res, float radius, float halfHeight);
};
struct BoxVolume : Volume {
    static ResourceDescriptor GetResourceDescriptor(float = 0.0f, float = 0.0f, float = 0.0f) { return {80, 4}; }
    static BoxVolume* Initialize(const Resource& res, float hx, float hy, float hz);
    void SetDimensions(const Vector3& halfExtents);
};
struct CylinderVolume : Volume {
    static ResourceDescriptor GetResourceDescriptor(float = 0.0f, float = 0.0f, float = 0.0f) { return {80, 4}; }
    static CylinderVolume* Initialize(const Resource& res, float cylinderRadius, float halfHeight, float fatness);
};
struct AggregateVolume : Volume {
    static ResourceDescriptor GetResourceDescriptor(const Aggregate* = nullptr) { return {80, 4}; }
    static AggregateVolume* Initialize(const Resource& res, Aggregate* agg);
    Aggregate* GetAggregate() const { return aggregateData.agg.get(); }
};
struct TriangleVolume : Volume {
    static ResourceDescriptor GetResourceDescriptor() { return {80, 4}; }
    static TriangleVolume* Initialize(const Resource& res, const Vector3& p0, const Vector3& p1, const Vector3& p2);
    void SetPoints(const Vector3& p0, const Vector3& p1, const Vector3& p2);  // marks the normal stale
    void SetEdgeCos(float c0, float c1, float c2);
    void GetPoints(Vector3& p0, Vector3& p1, Vector3& p2, const Matrix44Affine* parent) const;
    // Recomputes a stale normal into row 3 (hence not const), then rotates it by the parent.
    void GetNormal(Vector3& out, const Matrix44Affine* parent);
};

inline const TriangleVolume& AsTriangle(const Volume& v) { return static_cast<const TriangleVolume&>(v); }

struct Volume::VTable {
    VolumeType typeID;
    bool (*getBBox)(const Volume&, const Matrix44Affine* parent, uint32_t tightFlag, AABBox& out);
    Vector3 (*getBBoxDiag)(const Volume&);
    bool (*lineSegIntersect)(const Volume&, const Vector3& start, const Vector3& end, const Matrix44Affine* parent,
                             VolumeLineSegIntersectResult& result, float fatness);  // null for aggregates
    const char* name;
    uint32_t flags;
    // Fills a generic primitive instance placed by the volume and the parent; null for aggregates.
    bool (*createGPInstance)(const Volume&, const Matrix44Affine* parent, GPInstance& out);
};

// Indexed by VolumeType; entry 0 is null.
extern const Volume::VTable* const vTableArray[VOLUMETYPENUMINTERNALTYPES];
extern const Volume::VTable globalSphereVTable, globalCapsuleVTable, globalTriangleVTable, globalBoxVTable,
    globalCylinderVTable, globalAggregateVolumeVTable;

bool InitializeVTables();

// The volume's transform followed by the parent's, or the transform alone.
Matrix44Affine ComposeWithParent(const Volume& v, const Matrix44Affine* parent);

}  // namespace zt::collision
