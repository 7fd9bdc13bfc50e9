#include "physsystems/GrindJumper.h"

#include <algorithm>

#include "dizov/tRGBA.h"
#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physsystems/PhysSystemsTuning.h"
#include "scaffold/AppStubs.h"
#include "scaffold/SyncLog.h"
#include "vykmath/GameMath.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using Vec3 = GrindJumper::Vec3;

namespace {

constexpr float kTipslideTakeOffTilt = 0.291f;    // share of the sideways unit added to the normal
constexpr float kBackslashTakeOffTilt = 0.1093f;  // share taken off it
constexpr float kVerticalJumpScale = 1.03f;
constexpr float kShortestJumpDirection = 0.1f;

}  // namespace

GrindJumper::GrindJumper(ProcessedPhysIn* processedPhysIn, Skateboard* skateboard)
    : mProcessedPhysIn(processedPhysIn), mSkateboard(skateboard) {}

void GrindJumper::Update(const GrindInvestigation& investigation) {
    Update_GrindExits(investigation);
    Update_JumpEnergy();
}

void GrindJumper::Update_GrindExits(const GrindInvestigation& investigation) {
    mJustJumpedFromGrind = false;
    UpdateTrajectoryInput(false);
    if (investigation.mIsGrindPossible) {
        mGrindGeometryType = investigation.mGrindGeometry.mGrindGeometryType;
        mMostVerticalNormal = investigation.mGrindGeometry.mUpmostNormal;
        mHighSideDir = investigation.mGrindGeometry.mHighSideDir;
        mGrindNormal = investigation.mGrindNormal;
        mGrindDir = investigation.mGrindDir;
        mPrimitiveLocation = investigation.mPrimitiveLocation;
    }
    if (mProcessedPhysIn->mGrindType != GRIND_TYPE_NONE) mLastGrindType = mProcessedPhysIn->mGrindType;
}

void GrindJumper::Update_JumpEnergy() { mJumpEnergyFraction = std::min(mJumpEnergyFraction + kJumpEnergyRefill, 1.0f); }

void GrindJumper::UpdateTrajectoryInput(bool jumped) {
    mFramesToAvoidJumpingToGrinds = jumped ? kAvoidGrindFrames : std::max(mFramesToAvoidJumpingToGrinds - 1, 0);
    if (mFramesToAvoidJumpingToGrinds > 0) mProcessedPhysIn->mLowEnergyJumpAvoidGrinds = true;
}

Vec3 GrindJumper::LaunchSkateboard(float sideJumpScalar, float verticalJump) {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const Vec3 toDeck = p.mDeckTransform.wAxis - mPrimitiveLocation;

    // Off a tipslide or backslash the take-off leans away from the rail, toward the deck's side.
    Vec3 direction;
    if (mLastGrindType == GRIND_TYPE_TIPSLIDE || mLastGrindType == GRIND_TYPE_BACKSLASH) {
        Vec3 side = Math::NormalizeSafe(fpu::Cross(mGrindNormal, mGrindDir));
        if (fpu::Dot(side, toDeck) < 0.0f) side = side * -1.0f;
        direction = mLastGrindType == GRIND_TYPE_TIPSLIDE ? mGrindNormal + side * kTipslideTakeOffTilt
                                                          : mGrindNormal - side * kBackslashTakeOffTilt;
    } else {
        direction = mGrindNormal * 0.5f + mMostVerticalNormal * 0.5f;
    }
    const float length = fpu::Magnitude(direction);
    const Vec3 up = length > kShortestJumpDirection ? direction * (1.0f / length) : mGrindNormal;

    Vec3 v = p.mVelocity;
    v = v - up * fpu::Dot(v, up) + up * (kVerticalJumpScale * verticalJump);

    const Vec3 across = fpu::Cross(mGrindDir, up);
    float control = p.mGrindStabilityNudge;
    if (mJumpEnergyFraction < kLowJumpEnergy) {
        // Too tired to hop along the rail: off it to one side, and no grind for a moment.
        if (control < 0.0f) control = std::min(control, -kMinSideJumpControl);
        else if (control > 0.0f) control = std::max(control, kMinSideJumpControl);
        else control = fpu::Dot(across, toDeck) >= 0.0f ? kMinSideJumpControl : -kMinSideJumpControl;
        UpdateTrajectoryInput(true);
        Debug::DebugOverlay::DrawText2D(450, 300, dizov::tRGBA::kRed, false, "avoiding grinds!");
    }
    // A thin rail has no high side to jump away from.
    const float highSideScalar = mGrindGeometryType == GRIND_GEOMETRY_TYPE_THIN_RAIL ? 0.0f : sideJumpScalar;
    Vec3 sideways = across * (kMaxSideJumpSpeed * control) - mHighSideDir * highSideScalar;
    const float sidewaysSpeed = fpu::Magnitude(sideways);
    if (sidewaysSpeed > kMaxSideJumpSpeed) sideways = sideways * (kMaxSideJumpSpeed / sidewaysSpeed);
    v = v + sideways;

    mSkateboard->SetVelocity(v);
    mJustJumpedFromGrind = true;
    mJumpEnergyFraction = std::max(mJumpEnergyFraction - kJumpEnergyCost, 0.0f);
    return v;
}

void GrindJumper::FillPhysOut(PhysOut* out) const { out->mGrinds->mDidJump = mJustJumpedFromGrind; }

void GrindJumper::GetSyncLog(SyncLog& log) const {
    DoCRC(log, uint32_t(mJustJumpedFromGrind ? 1 : 0));
    DoCRC(log, mFramesToAvoidJumpingToGrinds);
    DoCRC(log, int32_t(mGrindGeometryType));
    DoCRC(log, int32_t(mLastGrindType));
    DoCRC(log, mJumpEnergyFraction);
    AddVectorToSyncLog(log, mHighSideDir);
    AddVectorToSyncLog(log, mGrindNormal);
    AddVectorToSyncLog(log, mGrindDir);
    AddVectorToSyncLog(log, mMostVerticalNormal);
    AddVectorToSyncLog(log, mPrimitiveLocation);
}

}  // namespace Vyk::Physics
