#pragma once
// The grind geometry of the loaded world: spline lists added and removed as arenas come and go.
// The geometry comes with the skater physics; until then the lists are counted by asset id and
// each call is named on the call trace.

#include <cstdint>

#include "assman/AssetID.h"
#include "scaffold/BoundedList.h"

class cVykAssetManager;

namespace Vyk::Physics {

class GrindData {
public:
    static constexpr uint32_t kMaxSplineLists = 64;

    static void Init();
    static void ShutDown();
    static void AddSplineData(assman::cAssetID id);     // refused (reported once) when full
    static void RemoveSplineData(assman::cAssetID id);  // one entry of the id
    static uint32_t GetSplineDataCount() { return sLists.Count(); }

    static inline cVykAssetManager* sGameAssetManager = nullptr;

private:
    static inline BoundedList<assman::cAssetID, kMaxSplineLists> sLists{"GrindData"};
};

}  // namespace Vyk::Physics
