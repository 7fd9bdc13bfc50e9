#include "physgrindcollision/GrindData.h"

#include "scaffold/CallTrace.h"

namespace Vyk::Physics {

void GrindData::Init() {
    CallTrace("GrindData::Init");
    sLists.Clear();
}

void GrindData::ShutDown() {
    CallTrace("GrindData::ShutDown");
    sLists.Clear();
    sGameAssetManager = nullptr;
}

void GrindData::AddSplineData(assman::cAssetID id) {
    CallTrace("GrindData::AddSplineData");
    sLists.Add(id);
}

void GrindData::RemoveSplineData(assman::cAssetID id) {
    CallTrace("GrindData::RemoveSplineData");
    sLists.RemoveOne(id);
}

}  // namespace Vyk::Physics
