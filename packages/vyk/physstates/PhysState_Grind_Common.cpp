#include "physstates/PhysState_Grind_Common.h"

#include <algorithm>
#include <cmath>

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardBody.h"
#include "physskeleton/Skeleton.h"
#include "physstates/StateSupport.h"
#include "physsystems/GrindJumper.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physsystems/Reckoning.h"
#include "physsystems/Wipeout.h"
#include "physutility/PhysicsUtility.h"
#include "entitytypes/Entity.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "ztmath/Matrix.h"
#include "ztmath/Quaternion.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using namespace StateSupport;

namespace {

// Alignment at full strength while the grind normal points up with the rail's top, fading to a
// quarter as the board is pushed round onto the rail's side.
constexpr GrindStateTuning kGrindStateDefaults = {
    0.1f,
    {{-1.0f, 0.0f, 0.5f, 1.0f}, {0.25f, 0.25f, 0.6f, 1.0f}},
    {{0.0f, 10.0f, 20.0f, 30.0f}, {0.0f, 0.5f, 1.0f, 1.0f}},
};

}  // namespace

const GrindStateTuning& DefaultGrindStateTuning() { return kGrindStateDefaults; }

GrindStateTuning GrindStateTuningFromAttributes() {
    GrindStateTuning t = kGrindStateDefaults;
    const Attrib::Gen::physics_grinds a(kDefaultTuningCollectionKey, 0);
    if (!a.GetCollectionPtr()) return t;
    zt::core::be<float> f;
    if (a.HeadTrackLeadTime(f)) t.mHeadTrackLeadTime = f;
    Attrib::Gen::PointGraph4 g4;
    if (a.AlignmentNormalGraph(g4)) t.mAlignmentNormalGraph = TuningCurveOf<4>(g4);
    if (a.ExitLeanAssistGraph(g4)) t.mExitLeanAssistGraph = TuningCurveOf<4>(g4);
    return t;
}

PhysState_Grind_Common::PhysState_Grind_Common(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning,
                                               Skateboard* skateboard, Skeleton* skeleton, Wipeout* wipeout,
                                               TrajectorySelector* trajectorySelector, GrindJumper* grindJumper)
    : PhysicsState(processedPhysIn, reckoning, skateboard, skeleton, wipeout, trajectorySelector),
      mPrecontactTargetOrientation(fpu::GetMatrix44Affine_IdentityTemplate<float>()),
      mGrindJumper(grindJumper),
      mFixedTuning(kGrindStateDefaults),
      mStepTuning(kGrindStateDefaults) {}

void PhysState_Grind_Common::UseTuning(const GrindStateTuning& tuning) {
    mHasFixedTuning = true;
    mFixedTuning = mStepTuning = tuning;
}

const GrindInvestigation& PhysState_Grind_Common::Investigation() const { return mProcessedPhysIn->mGrindInvestigation; }
PhysState_Grind_Common::Vec3 PhysState_Grind_Common::DeckPosition() const { return mProcessedPhysIn->mDeckTransform.wAxis; }
PhysState_Grind_Common::Vec3 PhysState_Grind_Common::Velocity() const { return mProcessedPhysIn->mVelocity; }

void PhysState_Grind_Common::Apply(const Vec3& force) {
    if (IsZero(force)) return;
    mSkateboard->ApplyWorldSpaceForceToDeck(force, DeckPosition());
}

PhysState_Grind_Common::Vec3 PhysState_Grind_Common::SkewToward(const Vec3& from, const Vec3& to) const {
    return fpu::Dot(to - from, mGrindSkew) < 0.0f ? -mGrindSkew : mGrindSkew;
}

void PhysState_Grind_Common::Enter() {
    mSkeleton->SetUsePhysicsTruckTilt(true);
    mSkeleton->DisableFeetCollision();
    mSkateboard->EnableDeckVolumes();
    mSkateboard->GetSkateboardBody()->SetAngularDamping(kEnterAngularDamping);
    mGrindSubstate = GRIND_SUBSTATE_CONTACT;
    mPrecontactTargetOrientation = mProcessedPhysIn->mDeckTransform;
    mLeavingGrind = false;
    mAlreadyJumped = false;
    mJumpedThisFrame = false;
    mFramesInGrind = 0;
    mInvExitFrames = 0;
    mCrouch = 0.0f;
    mJumpVel = Vec3(0.0f, 0.0f, 0.0f);
}

void PhysState_Grind_Common::Exit() {
    mLeavingGrind = false;
    mSkeleton->EnableFeetCollision();
    mSkateboard->GetSkateboardBody()->SetStandardAngularDamping();
    mSkateboard->DisableBoardAnimation();
    ClearWheelSpin();
}

bool PhysState_Grind_Common::UserTriggeredExit() const { return mProcessedPhysIn->mExitIfInGrind; }

bool PhysState_Grind_Common::ShouldExit() const {
    if (Investigation().mBalanceRequestsAutoExit || UserTriggeredExit()) return true;
    return mFramesInGrind > kSlowExitAfterFrames && mProcessedPhysIn->mDeckSpeed < kSlowExitSpeed;
}

void PhysState_Grind_Common::Update() {
    mStepTuning = mHasFixedTuning ? mFixedTuning : GrindStateTuningFromAttributes();
    ProcessedPhysIn& p = *mProcessedPhysIn;
    const GrindInvestigation& g = Investigation();
    mJumpedThisFrame = false;

    mGrindDir = g.mGrindDir;
    mGrindNormal = g.mGrindNormal;
    mGrindSkew = fpu::Cross(mGrindDir, mGrindNormal);
    mReckoning->UpdateGrindStates(g.mTargetUpVector, p.mDeckTransform.zAxis,
                                  g.mExitTiltAngleDeg > 0.0f ? kReckoningBlendLeaning : kReckoningBlend);

    if (mGrindSubstate == GRIND_SUBSTATE_CONTACT && ShouldExit()) mGrindSubstate = GRIND_SUBSTATE_INVOLUNTARY_EXIT;
    UpdateSubstate();

    mInvExitFrames = mGrindSubstate == GRIND_SUBSTATE_INVOLUNTARY_EXIT ? mInvExitFrames + 1 : 0;
    if (mInvExitFrames > kStuckExitFrames) mWipeout->mWipeoutRequest[WIPEOUT_GRIND_STUCK_EXIT] = true;

    mCrouch = kCrouchScale * std::fabs(fpu::Dot(p.mDeckTransform.zAxis, mGrindNormal));
    mSkateboard->UpdateSteeringTilt(0.0f);
    mSkeleton->StateSetHeadTrackingTarget(g.mPrimitiveLocation + Velocity() * mStepTuning.mHeadTrackLeadTime);
    ++mFramesInGrind;
}

void PhysState_Grind_Common::UpdateSubstate() {
    ProcessedPhysIn& p = *mProcessedPhysIn;
    const GrindInvestigation& g = Investigation();
    bool predicted = false;
    Vec3 prediction(0.0f, 0.0f, 0.0f);

    SkateboardForce collision;
    Vec3 turn(0.0f, 0.0f, 0.0f);
    Vec3 collisionVelocity(0.0f, 0.0f, 0.0f);
    if (mSkateboard->Toolkit_CalcCollisionForce(collision, turn, &collisionVelocity)) {
        mSkateboard->AddSkateboardForce(kCollisionResponseForce, collision);
        prediction = collisionVelocity;
        predicted = true;
    } else if (p.mStartJump) {
        prediction = ApplyJump();
        predicted = true;
        mAlreadyJumped = true;
        mJumpedThisFrame = true;
        mJumpVel = prediction;
    } else if (!mAlreadyJumped) {
        if (g.mShouldGrindStateEngage) {
            mSkateboard->SetVelocity(g.mEngagementVelocity);
            prediction = g.mEngagementVelocity;
            predicted = true;
        } else if (mGrindSubstate == GRIND_SUBSTATE_CONTACT) {
            Update_Contact();
        } else if (mGrindSubstate == GRIND_SUBSTATE_INVOLUNTARY_EXIT) {
            Update_InvoluntaryExit();
        }
    }

    if (predicted) mSkeleton->SetPredictedBoardPos(DeckPosition() + prediction * StepTime(p));
    if (mJumpedThisFrame) {
        mSkeleton->UpdateAnimatedSkateboard(&p, false);
    } else {
        mSkeleton->UpdateGroundSkateboard(&p);
        mSkateboard->UpdatePhysicsError();
    }
}

PhysState_Grind_Common::Vec3 PhysState_Grind_Common::ApplyJump() {
    // Without a jumper the board keeps its velocity: the jump is still marked, so the state
    // changer lets go of the rail.
    if (!mGrindJumper) return Velocity();
    return mGrindJumper->LaunchSkateboard(GetGeometrySideJumpScalar(), GetVerticalJump());
}

void PhysState_Grind_Common::UpdatePostPhysics() { mWipeout->CheckForGrindWipeout(); }

float PhysState_Grind_Common::FrictionMaterialFactor(tPhysicsSurfaceType type) {
    switch (type) {
        case ePhysicsSurfaceType_Rough: return 1.7f;
        case ePhysicsSurfaceType_Slow: return 2.6f;
        case ePhysicsSurfaceType_Slippery: return 0.6f;
        case ePhysicsSurfaceType_VerySlow: return 4.0f;
        case ePhysicsSurfaceType_Unrideable: return 5.0f;
        default: return 1.3f;
    }
}

PhysState_Grind_Common::Vec3 PhysState_Grind_Common::ApplyFriction(float thinRail, float fatRail, float ledge) {
    const GrindInvestigation& g = Investigation();
    const GrindGeometry& geo = g.mGrindGeometry;
    const float coefficient = geo.mGrindGeometryType == GRIND_GEOMETRY_TYPE_LEDGE      ? ledge
                              : geo.mGrindGeometryType == GRIND_GEOMETRY_TYPE_FAT_RAIL ? fatRail
                                                                                       : thinRail;
    const float material = FrictionMaterialFactor(geo.mGrindSurfaceInfo.mPhysicsSurfaceType);
    const float curb = geo.mIsCurb ? kCurbFrictionFactor : 1.0f;
    const Vec3 sliding = Without(Velocity(), mGrindNormal);
    const float s = fpu::Magnitude(sliding);
    if (!(s > kMinSlidingSpeed) || !std::isfinite(s)) return Vec3(0.0f, 0.0f, 0.0f);
    const Vec3 f = sliding * (-coefficient * std::max(geo.mUpmostNormal.y, 0.0f) * kFrictionScale *
                              g.mFrictionTimeScalar * material * curb / s);
    Apply(f);
    return f;
}

PhysState_Grind_Common::Vec3 PhysState_Grind_Common::ApplyAlignment(float stiffness, float along, float below) {
    const GrindInvestigation& g = Investigation();
    const Mat& deck = mProcessedPhysIn->mDeckTransform;
    const Vec3 d = g.mGrindOnFront ? deck.zAxis : -deck.zAxis;
    const Vec3 point = deck.wAxis + d * along - deck.yAxis * below;
    const float e = fpu::Dot(g.mPrimitiveLocation - point, mGrindSkew);
    const Vec3 spring = mGrindSkew * (stiffness * e);
    const Vec3 unit = UnitOrZero(spring);
    if (IsZero(unit)) return Vec3(0.0f, 0.0f, 0.0f);
    // The damper may at most stop the board's speed along the force within the step: stiffer than
    // that (the 5-0's and the backslash's 3000 on a 3 kg board at 60 Hz) it throws the board back
    // across the rail a little faster every step.
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const float damper = std::min(kAlignmentDamping * stiffness, p.mSkateboardMass / StepTime(p));
    const Vec3 damping = unit * (damper * fpu::Dot(Velocity(), unit));
    const float scale = g.mGravityReliefTimer > 0.0f
                            ? 1.0f
                            : mStepTuning.mAlignmentNormalGraph.Evaluate(fpu::Dot(mGrindNormal, g.mGrindGeometry.mUpmostNormal));
    const Vec3 f = (spring - damping) * scale;
    Apply(f);
    return f;
}

PhysState_Grind_Common::Vec3 PhysState_Grind_Common::ApplyCopingAssistance() {
    const GrindInvestigation& g = Investigation();
    if (!(g.mGravityReliefTimer > 0.0f) || !(fpu::Dot(Velocity(), g.mGrindGeometry.mUpmostNormal) < 0.0f)) {
        return Vec3(0.0f, 0.0f, 0.0f);
    }
    const Vec3 f(0.0f, kCopingAssistance, 0.0f);
    Apply(f);
    return f;
}

PhysState_Grind_Common::Vec3 PhysState_Grind_Common::ApplyPinForce() {
    if (!(Investigation().mGravityReliefTimer > 0.0f)) return Vec3(0.0f, 0.0f, 0.0f);
    Vec3 f = mGrindNormal * -kPinForce;
    f.y = 0.0f;
    Apply(f);
    return f;
}

PhysState_Grind_Common::Vec3 PhysState_Grind_Common::ApplyExitLean() {
    const GrindInvestigation& g = Investigation();
    if (!(g.mExitTiltAngleDeg > 0.0f)) return Vec3(0.0f, 0.0f, 0.0f);
    const Vec3 f = g.mGrindGeometry.mHighSideDir *
                   (-kExitLeanForce * mStepTuning.mExitLeanAssistGraph.Evaluate(g.mExitTiltAngleDeg));
    Apply(f);
    return f;
}

PhysState_Grind_Common::Vec3 PhysState_Grind_Common::ApplyTruckControlCompensation() {
    const Vec3 f = mGrindNormal * (-kTruckControlCompensation * std::fabs(Investigation().mTruckGrindControlUD));
    Apply(f);
    return f;
}

PhysState_Grind_Common::Vec3 PhysState_Grind_Common::ApplyExitNudge(float force, float speedLimit, bool addUp,
                                                                    bool sideways, float upScale) {
    const GrindInvestigation& g = Investigation();
    const GrindGeometry& geo = g.mGrindGeometry;
    const Vec3 direction = sideways || geo.mGrindGeometryType == GRIND_GEOMETRY_TYPE_THIN_RAIL
                               ? SkewToward(g.mPrimitiveLocation, DeckPosition())
                               : -geo.mHighSideDir;
    if (!(fpu::Dot(Velocity(), direction) < speedLimit)) return Vec3(0.0f, 0.0f, 0.0f);
    Vec3 f = direction * force;
    if (addUp) f = f + mGrindNormal * (kExitNudgeUp * std::max(mGrindNormal.y, 0.0f) * upScale);
    Apply(f);
    return f;
}

void PhysState_Grind_Common::UpdateWheelSpin() {
    SkateboardBody& body = *mSkateboard->GetSkateboardBody();
    for (uint32_t w = 0; w < kBoardWheelCount; ++w) {
        body.SetPartAngularDrag(w, body.IsPartColliding(w) ? kWheelSpinDrag : 0.0f);
    }
}

void PhysState_Grind_Common::ClearWheelSpin() {
    SkateboardBody& body = *mSkateboard->GetSkateboardBody();
    for (uint32_t w = 0; w < kBoardWheelCount; ++w) body.SetPartAngularDrag(w, 0.0f);
}

PhysicsState::Mat PhysState_Grind_Common::CalcOrientationControlResult(const Mat& frame, float leftRight, float gainLR,
                                                                       float upDown, float gainUD) const {
    Vec3 forward = frame.zAxis;
    if (leftRight != 0.0f) {
        forward = fpu::TransformVector(forward, fpu::QuaternionFromAxisRotationAngle(mGrindNormal, -leftRight * gainLR));
    }
    const Vec3 across = fpu::Cross(mGrindNormal, forward);
    const float length = fpu::Magnitude(across);
    if (!(length > 0.001f)) return frame;
    const Vec3 right = across * (1.0f / length);
    if (mProcessedPhysIn->mSkateboardFlipped) upDown = -upDown;
    if (upDown != 0.0f) forward = fpu::TransformVector(forward, fpu::QuaternionFromAxisRotationAngle(right, upDown * gainUD));
    return Mat(right, fpu::Cross(forward, right), forward, frame.wAxis);
}

PhysicsState::Mat PhysState_Grind_Common::Reorient(const Mat& target, float noise) {
    const Vec3 position = DeckPosition();
    Mat current = fpu::OrthoNormalize(mSkateboard->GetTransform());
    Mat goal = fpu::OrthoNormalize(Mat(target.xAxis, target.yAxis, target.zAxis, position));
    current.wAxis = goal.wAxis = position;
    Mat result = PhysicsUtility::InterpolateMatrix44Affine(current, goal, kOrientationSlerp);
    if (noise > 0.0f) {
        const float a = std::min(mProcessedPhysIn->mDeckSpeed * 0.5f, 1.0f) * kNoiseAngle * noise;
        Entity* owner = mSkateboard->GetOwnerEntity();
        float angles[3];
        for (float& angle : angles) {
            const uint32_t r = owner ? uint32_t(owner->GetRandomInt()) : 0u;
            angle = -a + 2.0f * a * (float(r % 100000u) / 100000.0f);
        }
        Mat turn = fpu::Matrix44AffineFromEulerXYZ(Vec3(angles[0], angles[1], angles[2]));
        result = turn * result;
    }
    result.wAxis = position;
    if (!(std::isfinite(result.xAxis.x + result.xAxis.y + result.xAxis.z + result.yAxis.x + result.yAxis.y +
                        result.yAxis.z + result.zAxis.x + result.zAxis.y + result.zAxis.z))) {
        return mSkateboard->GetTransform();
    }
    mSkateboard->SetTargetOrientation(result, 1.0f);
    return result;
}

void PhysState_Grind_Common::FillPhysOut(PhysOut* out) const {
    const GrindInvestigation& g = Investigation();
    const GrindGeometry& geo = g.mGrindGeometry;
    PhysOut_Grinds& o = *out->mGrinds;
    o.mGrindCrouch = mCrouch;
    o.mIsLeavingGrind = mLeavingGrind;
    o.mGrindPrimitiveDir = mGrindDir;
    o.mGrindNormal = mGrindNormal;
    o.mGrindSkew = mGrindSkew;
    o.mGrindPosition = g.mPrimitiveLocation;
    o.mPrimitiveStartPos = g.mGrindPrimitive.mStartPoint;
    o.mPrimitiveEndPos = g.mGrindPrimitive.mEndPoint;
    o.mGrindImpactSpeed = g.mGrindImpactSpeed;
    o.mGrindAudioSurfaceType = geo.mGrindSurfaceInfo.mAudioSurfaceType;
    o.mGrindSubstate = mGrindSubstate;
    o.mIsGrindingLedge = geo.mGrindGeometryType == GRIND_GEOMETRY_TYPE_LEDGE;
    o.mIsGrindingCurb = geo.mIsCurb;
    // The ids the database copied when it built the primitive: the header itself is only valid
    // while its arena is loaded.
    if (g.mGrindPrimitive.mpSplineHeader) {
        o.mGrindPathedGuid = g.mGrindPrimitive.mSplineGuid;
        o.mGrindLocalGuid = g.mGrindPrimitive.mSplineGuidLocal;
    }
    if (mJumpedThisFrame) {
        out->mAir->mStateTriggeredJump = true;
        out->mAir->mStateIntendedJumpVel = mJumpVel;
    }
    if (o.mIsGrindingLedge) o.mLedgeHighDir = geo.mHighSideDir;
}

void PhysState_Grind_Common::GetSyncLog(SyncLog& log) const {
    AddVectorToSyncLog(log, mGrindDir);
    AddVectorToSyncLog(log, mGrindNormal);
    DoCRC(log, int32_t(mLeavingGrind));
    DoCRC(log, int32_t(mGrindSubstate));
}

}  // namespace Vyk::Physics
