#include "physsystems/GrindJumper.h"

#include <algorithm>
#include <cmath>

#include "physdata/ProcessedPhysIn.h"
#include "physskateboard/Skateboard.h"
#include "scaffold/AppStubs.h"

namespace Vyk::Physics {

namespace {
namespace fpu = zt::math::fpu;
using Vec3 = fpu::Vector3Template<float>;

Vec3 Unit(const Vec3& v) {
    const float l = fpu::Magnitude(v);
    return l > 1e-6f ? v * (1.0f / l) : Vec3(0.0f, 0.0f, 0.0f);
}
}  // namespace

GrindJumper::GrindJumper(ProcessedPhysIn* processedPhysIn, Skateboard* skateboard)
    : mProcessedPhysIn(processedPhysIn), mSkateboard(skateboard) {}

Vec3 GrindJumper::LaunchSkateboard(float sideJumpScalar, float verticalJump) {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    Vec3 v = p.mVelocity;
    const Vec3 deck = mSkateboard->GetTransform().wAxis;
    const Vec3 toDeck = deck - mPrimitiveLocation;

    Vec3 d = mGrindNormal * 0.5f + mMostVerticalNormal * 0.5f;
    if (mLastGrindType == GRIND_TYPE_TIPSLIDE || mLastGrindType == GRIND_TYPE_BACKSLASH) {
        Vec3 s = Unit(fpu::Cross(mGrindNormal, mGrindDir));
        if (fpu::Dot(s, toDeck) < 0.0f) s = -s;
        d = mLastGrindType == GRIND_TYPE_TIPSLIDE ? mGrindNormal + s * 0.291f : mGrindNormal - s * 0.1093f;
    }
    const float dl = fpu::Magnitude(d);
    const Vec3 u = dl > 0.1f ? d * (1.0f / dl) : mGrindNormal;
    v = v - u * fpu::Dot(v, u) + u * (1.03f * verticalJump);

    const Vec3 w = fpu::Cross(mGrindDir, u);
    float c = p.mGrindStabilityNudge;
    if (mJumpEnergyFraction < kLowJumpEnergy) {
        if (c < 0.0f) c = std::min(c, -kMinSideJumpControl);
        else if (c > 0.0f) c = std::max(c, kMinSideJumpControl);
        else c = fpu::Dot(w, toDeck) >= 0.0f ? kMinSideJumpControl : -kMinSideJumpControl;
        mFramesToAvoidJumpingToGrinds = kAvoidGrindSteps;
        mProcessedPhysIn->mLowEnergyJumpAvoidGrinds = true;
        Debug::DebugOverlay::DrawText2D(400, 400, dizov::tRGBA::kRed, false, "avoiding grinds!");
    }
    const float side = mGrindGeometryType == GRIND_GEOMETRY_TYPE_THIN_RAIL ? 0.0f : sideJumpScalar;
    Vec3 sideways = w * (kMaxSideJumpSpeed * c) - mHighSideDir * side;
    const float sl = fpu::Magnitude(sideways);
    if (sl > kMaxSideJumpSpeed) sideways = sideways * (kMaxSideJumpSpeed / sl);
    v = v + sideways;

    mSkateboard->SetVelocity(v);
    mJustJumpedFromGrind = true;
    mJumpEnergyFraction = std::max(mJumpEnergyFraction - kJumpEnergyCost, 0.0f);
    return v;
}

}  // namespace Vyk::Physics
