#include "physgrindcollision/GrindData.h"

#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

namespace Vyk::Physics {

void GrindData::Init() {
    CallTrace("GrindData::Init");
    sCount = 0;
    sReportedFull = false;
}

void GrindData::ShutDown() {
    CallTrace("GrindData::ShutDown");
    sCount = 0;
    sGameAssetManager = nullptr;
}

void GrindData::AddSplineData(assman::cAssetID id) {
    CallTrace("GrindData::AddSplineData");
    if (sCount == kMaxSplineLists) {
        if (!sReportedFull) OSReport("GrindData: more than %u spline lists; the rest are left out\n", kMaxSplineLists);
        sReportedFull = true;
        return;
    }
    sLists[sCount++] = id;
}

void GrindData::RemoveSplineData(assman::cAssetID id) {
    CallTrace("GrindData::RemoveSplineData");
    for (uint32_t i = 0; i < sCount; ++i) {
        if (sLists[i] != id) continue;
        sLists[i] = sLists[--sCount];
        return;
    }
}

}  // namespace Vyk::Physics
