#include "physsystems/GrindBalance.h"

#include <cmath>

#include "physdata/GrindRecords.h"
#include "physdata/ProcessedPhysIn.h"
#include "physgrindcollision/GrindGeometry.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physutility/PhysicsUtility.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykmath/GameMath.h"

namespace Vyk::Physics {

namespace {

namespace fpu = zt::math::fpu;
using Vec3 = GrindBalance::Vec3;

constexpr float kDegToRad = 0.017453292f;
constexpr float kShortLength = 0.001f;
// The record's normal follows last step's normal closely; tipslides and backslashes take more of
// the rail's own up, since their board is tilted against it.
constexpr float kNormalMemory = 0.925f;
constexpr float kTipNormalMemory = 0.85f;
constexpr float kTargetSkaterUpShare = 0.8f;
// Lean delays by how the grind was entered (seconds).
constexpr float kIntoCopingDelay = 0.1f;
constexpr float kFromBelowDelay = 0.8f;
constexpr float kDefaultDelay = 2.0f;
constexpr float kProbeSideStep = 0.1f;
constexpr float kProbeDepth = 5.0f;
constexpr float kProbeFaceDot = -0.1f;  // a hit normal facing the low side more than this is the ledge's face

// The lean starts slowly and ends past the automatic exit within four seconds.
constexpr GrindBalanceTuning kGrindBalance{
    .mExitTiltGraph = {{0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f}, {0.0f, 2.0f, 5.0f, 9.0f, 14.0f, 20.0f, 27.0f, 35.0f}},
};

// v turned by angle (radians) about the unit axis, counter-clockwise seen from the axis' tip.
Vec3 Rotate(const Vec3& v, const Vec3& axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return v * c + fpu::Cross(axis, v) * s + axis * (fpu::Dot(axis, v) * (1.0f - c));
}

Vec3 AgreeWith(const Vec3& v, const Vec3& previous) { return fpu::Dot(v, previous) < 0.0f ? -v : v; }

bool IsGrindCategory(const ProcessedPhysIn& p) { return p.mPhysicsCategory == PHYSICS_CATEGORY_GRIND; }

}  // namespace

const GrindBalanceTuning& DefaultGrindBalanceTuning() { return kGrindBalance; }

GrindBalanceTuning GrindBalanceTuningFromAttributes() {
    GrindBalanceTuning t = kGrindBalance;
    const Attrib::Gen::physics_grinds a(kDefaultTuningCollectionKey, 0);
    if (!a.GetCollectionPtr()) return t;
    Attrib::Gen::PointGraph8 g;
    if (a.ExitTiltGraph(g)) t.mExitTiltGraph = TuningCurveOf<8>(g);
    return t;
}

GrindBalance::GrindBalance(const ProcessedPhysIn* processedPhysIn) : mProcessedPhysIn(processedPhysIn) {}
GrindBalance::GrindBalance(const ProcessedPhysIn* processedPhysIn, const GrindBalanceTuning& tuning)
    : mProcessedPhysIn(processedPhysIn), mFixedTuning(tuning) {}

GrindBalanceTuning GrindBalance::Tuning() const { return mFixedTuning ? *mFixedTuning : GrindBalanceTuningFromAttributes(); }

void GrindBalance::Update(GrindInvestigation& investigation, const IIsland& island) {
    UpdateTargetUpVector(investigation);
    UpdateExitLean(investigation);
    UpdateForceExit(investigation, island);
}

void GrindBalance::UpdateTargetUpVector(GrindInvestigation& inv) {
    if (!inv.mIsGrindPossible) return;
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const Vec3& upmost = inv.mGrindGeometry.mUpmostNormal;
    Vec3 desired = p.mUpVector;
    if (IsGrindCategory(p)) {
        if (p.mPhysicsState == PHYSICS_STATE_GRIND_TIPSLIDE || p.mPhysicsState == PHYSICS_STATE_GRIND_BACKSLASH) {
            desired = mGrindNormal * kTipNormalMemory + upmost * (1.0f - kTipNormalMemory);
        } else {
            desired = mGrindNormal * kNormalMemory +
                      GrindPrediction::CalcTiltedUpmostNormal(inv.mGrindGeometry) * (1.0f - kNormalMemory);
        }
    }
    const Vec3& d = inv.mGrindDir;
    const Vec3 across = fpu::Cross(fpu::Cross(d, desired), d);
    const float acrossLength = fpu::Magnitude(across);
    const Vec3 n = acrossLength > kShortLength ? across * (1.0f / acrossLength) : upmost;
    inv.mGrindNormal = n;
    mGrindNormal = n;

    Vec3 target = Math::NormalizeSafe(p.mUpVector * kTargetSkaterUpShare + upmost * (1.0f - kTargetSkaterUpShare));
    if (Math::AngleBetweenVectors(target, n) > kMaxTargetAngleRad) {
        const Vec3 axis = fpu::Cross(n, target);
        const float axisLength = fpu::Magnitude(axis);
        target = axisLength > kShortLength ? Rotate(n, axis * (1.0f / axisLength), kMaxTargetAngleRad) : n;
    }
    inv.mTargetUpVector = target;
}

void GrindBalance::UpdateExitLean(GrindInvestigation& inv) {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const eGrindGeometryType geometry = inv.mGrindGeometry.mGrindGeometryType;
    const bool active = IsGrindCategory(p) || p.mPhysicsState == PHYSICS_STATE_NONSPECIFIC || inv.mIsGrindPossible;
    const bool droppable = inv.mGrindType == GRIND_TYPE_TIPSLIDE ? active && geometry != GRIND_GEOMETRY_TYPE_THIN_RAIL
                                                                 : geometry == GRIND_GEOMETRY_TYPE_LEDGE;
    mNonGrindFrames = active ? 0 : mNonGrindFrames + 1;
    if (mNonGrindFrames > kResetAfterFrames) {
        mTimeInDroppableGrind = 0.0f;
        mExitTiltAngleDeg = 0.0f;
        mExitStartTime = kDefaultDelay;
    } else if (mTimeInDroppableGrind > 0.0f || (active && droppable && inv.mIsGrindPossible)) {
        const bool starting = mTimeInDroppableGrind == 0.0f;
        if (starting) {
            switch (inv.mGrindEntryType) {
                case GRIND_ENTRY_RIDE_INTO_COPING: mExitStartTime = kIntoCopingDelay; break;
                case GRIND_ENTRY_RIDE_FROM_BELOW: mExitStartTime = kFromBelowDelay; break;
                default: mExitStartTime = kDefaultDelay; break;
            }
        }
        if (p.mGrindSubstate != GRIND_SUBSTATE_INVOLUNTARY_EXIT) mTimeInDroppableGrind += p.mTimeDelta;

        if (mTimeInDroppableGrind > 0.0f) {
            mExitTiltAngleDeg = mTimeInDroppableGrind > mExitStartTime
                                    ? Tuning().mExitTiltGraph.Evaluate(mTimeInDroppableGrind - mExitStartTime)
                                    : 0.0f;
            if (inv.mIsGrindPossible) {
                if (geometry == GRIND_GEOMETRY_TYPE_THIN_RAIL) {
                    const Vec3 side = Math::NormalizeSafe(
                        fpu::Cross(inv.mGrindGeometry.mUpmostNormal, inv.mPrimitiveTangent), mHighSideDir);
                    mHighSideDir = AgreeWith(side, mHighSideDir);
                } else {
                    const Vec3& side = inv.mGrindGeometry.mHighSideDir;
                    mHighSideDir = starting ? side : AgreeWith(side, mHighSideDir);
                }
                if (mExitTiltAngleDeg > 0.0f) {
                    const Vec3& d = inv.mGrindDir;
                    const Vec3 axis = fpu::Cross(d, mHighSideDir).y > 0.0f ? d : -d;
                    const float angle = mExitTiltAngleDeg * kDegToRad;
                    inv.mTargetUpVector = Rotate(inv.mTargetUpVector, axis, angle);
                    inv.mGrindNormal = Rotate(inv.mGrindNormal, axis, angle);
                }
            }
        }
    }
    inv.mExitTiltAngleDeg = mExitTiltAngleDeg;
}

void GrindBalance::UpdateForceExit(GrindInvestigation& inv, const IIsland& island) const {
    bool exit = mExitTiltAngleDeg > kAutoExitTiltDeg;
    if (!exit && mExitTiltAngleDeg > kProbeTiltDeg) {
        const Vec3 start = inv.mPrimitiveLocation - mHighSideDir * kProbeSideStep;
        const Vec3 end = start - Vec3(0.0f, kProbeDepth, 0.0f);
        PhysicsUtility::CollTestResult hit;
        const bool found = PhysicsUtility::LineWorldCollisionTest(start, end, island, &hit);
        exit = !found || fpu::Dot(hit.mNormal, mHighSideDir) > kProbeFaceDot;
    }
    inv.mBalanceRequestsAutoExit = exit;
}

}  // namespace Vyk::Physics
