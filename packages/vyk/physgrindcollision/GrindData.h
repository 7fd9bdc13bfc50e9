#pragma once
// The grindable rails of the loaded world. Every spline segment of a source asset (an arena's
// spline set, or the grind splines a movable object's instance embeds) becomes one straight
// primitive, its chord; each asset keeps its primitives in an octree of its own, so adding or
// removing one asset never touches another. Queries return at most 20 primitives, visiting the
// assets in ascending asset id, so which 20 come back is the same every run.
//
// Stored data is checked before it is followed: a spline set whose counts or arrays do not fit
// the arena object holding them, or an object whose grind splines are not one contiguous run of
// segments inside its arena, adds no rails and is reported at each refused add.

#include <cstdint>

#include "assman/AssetID.h"
#include "physdata/GrindRecords.h"
#include "ztmath/Matrix.h"

class cVykAssetManager;

namespace didarez {
struct tSplineData;
}
namespace zt::core::arena {
struct Arena;
}

namespace Vyk::Physics {

struct GrindDataQueryResult {
    static constexpr int kMaxResults = 20;
    int mNumResults;  // written by every query
    GrindPrimitive mPrimitives[kMaxResults];
};

class GrindData {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

    class Implementation;

    static void Init();
    static void ShutDown();

    // The static rails of the spline set registered under `id`. `arena`, when given, is the
    // arena the set lies in: its arrays must then lie inside the set's own object.
    static void AddSplineData(assman::cAssetID id, const zt::core::arena::Arena* arena = nullptr);
    static void RemoveSplineData(assman::cAssetID id);
    // The embedded grind splines of the movable object registered under `id`, placed by
    // `transform`. `arena`, when given, is the object's arena: its spline headers and their
    // segment run must lie inside it.
    static void AddDynamicSplineData(assman::cAssetID id, const Mat* transform,
                                     const zt::core::arena::Arena* arena = nullptr);
    static void RemoveDynamicSplineData(assman::cAssetID id);  // the same removal as RemoveSplineData

    // The box query with doubled rails (two parallel edges 1 to 10 cm apart) thinned to the one
    // nearer `reference`.
    static bool TrajectoryBoxTest(const Vec3& min, const Vec3& max, GrindDataQueryResult* result, const Vec3& reference);

    // Record views for tests and tools.
    static uint32_t GetSplineDataCount();         // records built without a transform
    static uint32_t GetDynamicSplineDataCount();  // records built with one
    static bool GetDynamicSplineTransform(assman::cAssetID id, Mat& out);
    static int GetPrimitiveCount(assman::cAssetID id);  // -1 without a record
    static uint32_t GetRefusedCount();                  // sources refused as malformed since Init

    static inline Implementation* mpImpl = nullptr;
    static inline cVykAssetManager* sGameAssetManager = nullptr;
};

// Builds and owns the records; BoxTest is the grind collision's query.
class GrindData::Implementation {
public:
    struct AssetRecord;

    Implementation();
    ~Implementation();
    Implementation(const Implementation&) = delete;
    Implementation& operator=(const Implementation&) = delete;

    // The primitives whose boxes overlap `box` (min, max), at most 20; false with no result.
    bool BoxTest(const Vec3& min, const Vec3& max, GrindDataQueryResult* result) const;

    bool Insert(assman::cAssetID id, const didarez::tSplineData& set, const Mat* transform);
    void Remove(assman::cAssetID id);
    const AssetRecord* Find(assman::cAssetID id) const;
    uint32_t Count(bool dynamic) const;
    void Refused(assman::cAssetID id, const char* why);
    uint32_t RefusedCount() const { return mRefused; }

private:
    struct Map;
    Map* mMap;
    uint32_t mRefused = 0;
};


}  // namespace Vyk::Physics
