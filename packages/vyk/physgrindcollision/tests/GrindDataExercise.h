#pragma once
// One pass of the rail database over a loaded arena, shared by the fuzz target and its seeded
// variant in the tests: every spline set and movable object of the arena is added (the objects
// twice, moved and turned), boxes are queried, and everything is removed again. Whatever the
// arena holds, nothing may crash, no query may return more than 20 primitives or a point that is
// not finite, and no record may stay after its removal. Returns null, or what went wrong.

#include <cmath>
#include <vector>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "didarez/WorldRender.h"
#include "physgrindcollision/GrindData.h"
#include "ztmath/Matrix.h"

namespace grindtest {

inline const char* CheckResult(const Vyk::Physics::GrindDataQueryResult& r, bool said) {
    if (r.mNumResults < 0 || r.mNumResults > Vyk::Physics::GrindDataQueryResult::kMaxResults) return "a count past 20";
    if (said != (r.mNumResults > 0)) return "the answer and the count disagree";
    for (int i = 0; i < r.mNumResults; ++i) {
        const auto& p = r.mPrimitives[i];
        for (float v : {p.mStartPoint.x, p.mStartPoint.y, p.mStartPoint.z, p.mEndPoint.x, p.mEndPoint.y, p.mEndPoint.z})
            if (!std::isfinite(v)) return "a primitive that is not finite";
        const auto d = p.mEndPoint - p.mStartPoint;
        if (!(zt::math::fpu::Dot(d, d) > 0.0f)) return "a primitive of no length";
    }
    return nullptr;
}

inline const char* ExerciseGrindData(cVykAssetManager& manager, cArena& arena) {
    using Vyk::Physics::GrindData;
    using Vec = GrindData::Vec3;
    using Mat = GrindData::Mat;
    std::vector<assman::cAssetID> ids;
    for (auto it = arena.Begin(kAssetType_SplineList); it.Asset(); it.Next(kAssetType_SplineList)) {
        GrindData::AddSplineData(it.Asset()->mAssetID, arena.mRwArena);
        ids.push_back(it.Asset()->mAssetID);
    }
    for (auto it = arena.Begin(kAssetType_DMO); it.Asset(); it.Next(kAssetType_DMO)) {
        const assman::cAssetID id = it.Asset()->mAssetID;
        Mat at = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        at.wAxis = Vec(3.0f, 0.5f, -2.0f);
        GrindData::AddDynamicSplineData(id, &at, arena.mRwArena);
        GrindData::RemoveDynamicSplineData(id);
        const float c = std::cos(0.7f), s = std::sin(0.7f);
        const Mat turned(c, 0, -s, 0, 1, 0, s, 0, c, -4.0f, 0.0f, 6.0f);
        GrindData::AddDynamicSplineData(id, &turned, arena.mRwArena);
        GrindData::AddDynamicSplineData(id, nullptr, arena.mRwArena);  // present: no change
        ids.push_back(id);
    }
    Vyk::Physics::GrindDataQueryResult r;
    const Vec everywhere(1.0e6f, 1.0e6f, 1.0e6f);
    bool said = GrindData::mpImpl->BoxTest(everywhere * -1.0f, everywhere, &r);
    if (const char* why = CheckResult(r, said)) return why;
    const Vyk::Physics::GrindDataQueryResult all = r;
    for (int i = 0; i < all.mNumResults; ++i) {
        const Vec p = all.mPrimitives[i].mStartPoint;
        said = GrindData::mpImpl->BoxTest(p - Vec(0.5f, 0.5f, 0.5f), p + Vec(0.5f, 0.5f, 0.5f), &r);
        if (const char* why = CheckResult(r, said)) return why;
        said = GrindData::TrajectoryBoxTest(p - Vec(1.5f, 1.5f, 1.5f), p + Vec(1.5f, 1.5f, 1.5f), &r, p + Vec(0, 1, 0));
        if (const char* why = CheckResult(r, said)) return why;
    }
    for (assman::cAssetID id : ids) GrindData::RemoveSplineData(id);
    if (GrindData::GetSplineDataCount() != 0 || GrindData::GetDynamicSplineDataCount() != 0)
        return "a record stayed after its removal";
    said = GrindData::mpImpl->BoxTest(everywhere * -1.0f, everywhere, &r);
    if (said || r.mNumResults != 0) return "rails stayed after their removal";
    (void)manager;
    return nullptr;
}

}  // namespace grindtest
