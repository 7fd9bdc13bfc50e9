#include "physgrindcollision/GrindData.h"

#include "scaffold/CallTrace.h"

namespace Vyk::Physics {

void GrindData::Init() {
    CallTrace("GrindData::Init");
    sLists.Clear();
    sDynamic.Clear();
}

void GrindData::ShutDown() {
    CallTrace("GrindData::ShutDown");
    sLists.Clear();
    sDynamic.Clear();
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

void GrindData::AddDynamicSplineData(assman::cAssetID id, const zt::math::fpu::Matrix44AffineTemplate<float>* transform) {
    CallTrace("GrindData::AddDynamicSplineData");
    if (!transform) return;
    sDynamic.RemoveOne({id, {}});
    sDynamic.Add({id, *transform});
}

void GrindData::RemoveDynamicSplineData(assman::cAssetID id) {
    CallTrace("GrindData::RemoveDynamicSplineData");
    sDynamic.RemoveOne({id, {}});
}

bool GrindData::GetDynamicSplineTransform(assman::cAssetID id, zt::math::fpu::Matrix44AffineTemplate<float>& out) {
    for (const DynamicSplines& d : sDynamic) {
        if (d.id != id) continue;
        out = d.transform;
        return true;
    }
    return false;
}

}  // namespace Vyk::Physics
