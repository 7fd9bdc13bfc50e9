#pragma once
// The grind geometry of the loaded world: spline lists added and removed as arenas come and go,
// and the splines of movable objects, which follow their object's transform. The geometry comes
// with the skater physics; until then the lists are counted by asset id, the movable objects'
// transforms are kept by object id, and each call is named on the call trace.

#include <cstdint>

#include "assman/AssetID.h"
#include "scaffold/BoundedList.h"
#include "ztmath/Matrix.h"

class cVykAssetManager;

namespace Vyk::Physics {

class GrindData {
public:
    static constexpr uint32_t kMaxSplineLists = 64;
    static constexpr uint32_t kMaxDynamicSplines = 32;  // one per movable object

    static void Init();
    static void ShutDown();
    static void AddSplineData(assman::cAssetID id);     // refused (reported once) when full
    static void RemoveSplineData(assman::cAssetID id);  // one entry of the id
    static uint32_t GetSplineDataCount() { return sLists.Count(); }
    // A movable object's splines placed by `transform` (an id already placed moves; a full table
    // refuses, reported once); removal takes the id's entry away.
    static void AddDynamicSplineData(assman::cAssetID id, const zt::math::fpu::Matrix44AffineTemplate<float>* transform);
    static void RemoveDynamicSplineData(assman::cAssetID id);
    static bool GetDynamicSplineTransform(assman::cAssetID id, zt::math::fpu::Matrix44AffineTemplate<float>& out);
    static uint32_t GetDynamicSplineDataCount() { return sDynamic.Count(); }

    static inline cVykAssetManager* sGameAssetManager = nullptr;

private:
    struct DynamicSplines {
        assman::cAssetID id;
        zt::math::fpu::Matrix44AffineTemplate<float> transform;
        bool operator==(const DynamicSplines& o) const { return id == o.id; }
    };
    static inline BoundedList<assman::cAssetID, kMaxSplineLists> sLists{"GrindData"};
    static inline BoundedList<DynamicSplines, kMaxDynamicSplines> sDynamic{"GrindData dynamic splines"};
};

}  // namespace Vyk::Physics
