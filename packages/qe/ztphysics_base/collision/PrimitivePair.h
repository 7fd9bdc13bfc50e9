#pragma once
// Whether two primitive volumes touch, and where: each primitive becomes a generic instance
// (position, face normals, edge directions, dimensions, fatness) with its own four operations; a
// separating-axis search over candidate directions finds the direction and the gap, and the two
// shapes' maximum features intersected across that direction give up to 16 point pairs.
// Instances are runtime records (host layout): mVolumeTag is a host pointer.

#include <cstdint>

#include "ztmath/Vector.h"
#include "ztphysics_base/collision/AABBox.h"
#include "ztphysics_base/collision/Volume.h"

namespace zt::collision {

struct VolRef1xN;

inline constexpr uint32_t kMaxContactPoints = 16;
inline constexpr float ztc_TriangleFaceNormalTolerance = 0.99985f;
inline constexpr float ztc_TriangleEdgeCullingTolerance = 0.99985f;

struct Interval {
    Interval() = default;
    Interval(float a, float b) : min(a < b ? a : b), max(a < b ? b : a) {}
    float min = 0.0f, max = 0.0f;
    float reserved[2] = {0.0f, 0.0f};
};

struct FeatureEdge {
    Vector3 base, dir, pn;
    float length = 0.0f;

    void Make(const Vector3& a, const Vector3& b);
    void build_plane(const Vector3& faceNormal);
    // 1: clamped to the start, 2: inside, 3: clamped to the end.
    int constrain_point(Vector3& p) const;
    Vector3 endpoint() const { return base + dir * length; }
};

struct Feature {
    uint32_t region = 0;
    FeatureEdge edges[8];
    Vector3 ownNormal, pt;
    int32_t numedges = 0;  // 0 a point, 1 an edge, 3 or more a face

    void BuildEdgePlanes(uint32_t flip, const Vector3& normal);
};

struct ztc_FeatureIntersectionPrism {
    Vector3 m_ptsOn1[kMaxContactPoints], m_ptsOn2[kMaxContactPoints];
    Vector3 normal;
    int32_t m_numpts = 0;
    uint32_t normalOverride = 0;

    // False (and nothing written) when all 16 pairs are taken.
    bool Add(const Vector3& on1, const Vector3& on2);
};

class GPInstance {
public:
    struct VolumeMethods {
        void (GPInstance::*mGetMaximumFeature)(uint32_t flip, const Vector3& n, Feature& out) const;
        Interval (GPInstance::*mGetInterval)(const Vector3& n) const;
        void (GPInstance::*mGetIntervals)(const Vector3* dirs, uint32_t count, Interval* out) const;
        void (GPInstance::*mGetBBox)(AABBox& out) const;
    };
    static const VolumeMethods sVolumeMethods[6];

    struct PointPair {
        Vector3 p1, p2;
    };
    struct ContactPoints {
        const Volume* volumeTag1 = nullptr;
        const Volume* volumeTag2 = nullptr;
        uint32_t userTag1 = 0, userTag2 = 0;
        uint32_t numPoints = 0;
        Vector3 normal;
        PointPair pointPairs[kMaxContactPoints];
    };

    void GetMaximumFeature(uint32_t flip, const Vector3& n, Feature& out) const {
        (this->*mVolumeMethods.mGetMaximumFeature)(flip, n, out);
    }
    Interval GetInterval(const Vector3& n) const { return (this->*mVolumeMethods.mGetInterval)(n); }
    void GetIntervals(const Vector3* dirs, uint32_t count, Interval* out) const {
        (this->*mVolumeMethods.mGetIntervals)(dirs, count, out);
    }
    void GetBBox(AABBox& out) const { (this->*mVolumeMethods.mGetBBox)(out); }

    Vector3 mPos;
    Vector3 mFaceNormals[3];
    Vector3 mEdgeDirections[3];
    Vector3 mDimensions;
    float mFatness = 0.0f;
    const Volume* mVolumeTag = nullptr;
    uint32_t mUserTag = 0;
    uint8_t mNumFaceNormals = 0;
    uint8_t mNumEdgeDirections = 0;
    VolumeType mVolumeType = VOLUMETYPENULL;
    uint32_t mFlags = 0;
    float mEdgeData[3] = {-1.0f, -1.0f, -1.0f};
    VolumeMethods mVolumeMethods{};

protected:
    void SetType(VolumeType t);

private:
    void SphereMaximumFeature(uint32_t flip, const Vector3& n, Feature& out) const;
    void CapsuleMaximumFeature(uint32_t flip, const Vector3& n, Feature& out) const;
    void TriangleMaximumFeature(uint32_t flip, const Vector3& n, Feature& out) const;
    void BoxMaximumFeature(uint32_t flip, const Vector3& n, Feature& out) const;
    void CylinderMaximumFeature(uint32_t flip, const Vector3& n, Feature& out) const;
    Interval SphereInterval(const Vector3& n) const;
    Interval CapsuleInterval(const Vector3& n) const;
    Interval TriangleInterval(const Vector3& n) const;
    Interval BoxInterval(const Vector3& n) const;
    Interval CylinderInterval(const Vector3& n) const;
    template <Interval (GPInstance::*F)(const Vector3&) const>
    void Intervals(const Vector3* dirs, uint32_t count, Interval* out) const;
    void BoxIntervals(const Vector3* dirs, uint32_t count, Interval* out) const;
    void CoreBBox(AABBox& out) const;
};

struct GPSphere : GPInstance {
    void Initialize(const Vector3& pos, float radius, uint32_t flags, const Volume* volume, uint32_t userTag);
};
struct GPCapsule : GPInstance {
    void Initialize(const Vector3& pos, float radius, const Vector3& axis, float halfHeight, uint32_t flags,
                    const Volume* volume, uint32_t userTag);
};
struct GPBox : GPInstance {
    void Initialize(const Vector3& pos, const Vector3& x, const Vector3& y, const Vector3& z, const Vector3& halfExtents,
                    uint32_t flags, const Volume* volume, float radius, uint32_t userTag);
};
struct GPCylinder : GPInstance {
    void Initialize(const Vector3& pos, float radius, const Vector3& axis, uint32_t flags, const Volume* volume,
                    uint32_t userTag, const Vector3& y, const Vector3& x, float halfHeight, float cylinderRadius);
};
struct GPTriangle : GPInstance {
    void Initialize(const Vector3& p0, const Vector3& p1, const Vector3& p2, uint32_t flags, const Volume* volume,
                    uint32_t userTag, const Vector3& normal, float radius, float edgeCos0, float edgeCos1,
                    float edgeCos2);
};

// The instance of a primitive volume placed by its transform and the parent's, through the type's
// table slot; false (nothing made) for an aggregate or an unknown type.
bool createGPInstance(GPInstance& out, const Volume& v, const Matrix44Affine* parent);
// The slot of the five primitive types' tables.
bool MakeGPInstance(const Volume& v, const Matrix44Affine* parent, GPInstance& out);

struct PrimitivePairIntersectResult {
    const Volume* v1 = nullptr;
    uint32_t tag1 = 0;
    const Volume* v2 = nullptr;
    uint32_t tag2 = 0;
    int32_t vNindex = 0;
    Feature f1, f2;
    Vector3 sepDir;
    float sepDist = 0.0f;
    Vector3 normal, pointOn1, pointOn2;
    float distance = 0.0f;
    Vector3 pointsOn1[kMaxContactPoints], pointsOn2[kMaxContactPoints];
    float distances[kMaxContactPoints] = {};
    uint32_t numPoints = 0;
};

// Best axis (from a towards b) and its signed gap (negative: overlap depth).
float FindBestSeparatingDirection(Vector3& dir, const GPInstance& a, const GPInstance& b);
float FindBestSepDirWithCylinder(Vector3& dir, const GPInstance& cylinder, const GPInstance& other);
// The cylinder rule included: the search either instance's type asks for.
float FindSeparation(Vector3& dir, const GPInstance& a, const GPInstance& b);
int FindFeatureIntersectionPrism(ztc_FeatureIntersectionPrism& prism, const Feature& f1, const Feature& f2,
                                 const Vector3& dir);

bool PrimitivePairIntersect(PrimitivePairIntersectResult& result, const Volume* volume1, const Matrix44Affine* tm1,
                            const Volume* volume2, const Matrix44Affine* tm2, bool applyEdgeCulling, float padding,
                            const math::fpu::Vector4Template<float>* sepHint = nullptr);
// True as soon as one pair of the volume-volume query's records collides.
bool PrimitiveBatchIsColliding(GPInstance* scratch, const VolRef1xN* records, uint32_t count, float padding);
bool ComputeContactPoints(const GPInstance& a, const GPInstance& b, float padding, GPInstance::ContactPoints& out,
                          bool applyEdgeCulling, float concaveLimit, float convexSlack);

}  // namespace zt::collision
