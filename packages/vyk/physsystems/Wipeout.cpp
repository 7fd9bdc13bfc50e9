#include "physsystems/Wipeout.h"

#include <algorithm>
#include <cmath>

#include "AttribSys/runtime/Key.h"
#include "physdata/ProcessedPhysIn.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardBody.h"
#include "physskeleton/Skeleton.h"
#include "physskeleton/SkeletonBody.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physsystems/Reckoning.h"
#include "physsystems/TrajectorySelector.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Physics {

namespace {

namespace fpu = zt::math::fpu;
using Vec3 = fpu::Vector3Template<float>;

constexpr int kDeckContactSteps = 4;
constexpr float kSteepGroundNormalY = 0.423f;   // below this the deck-impact check is skipped
constexpr float kFloorLikeNormalY = 0.707f;     // a contact this upright counts for the lean check
constexpr float kWidestLandingAngle = 1.5707964f;

// Ours, for a vault without the class (docs/physics-tuning.md).
constexpr WipeoutTuning kWipeout{
    .mGroundCollisionForceBodyLimit = 900.0f,
    .mGroundCollisionForceArmLimit = 1400.0f,
    .mAirCollisionForceBodyLimit = 700.0f,
    .mAirCollisionForceArmLimit = 1100.0f,
    .mGroundCollisionDistance = 0.55f,
    .mGrindCollisionDistance = 0.6f,
    .mAirCollisionDistance = 0.65f,
    .mSquashDisplacementGround = 0.3f,
    .mSquashDisplacementCoffin = 0.45f,
    .mMaxSquashDisplacement = 0.35f,
    .mSkaterContactCollisionScalar = 1.5f,
    .mAirBodyFlipScalar = 1.25f,
    .mGroundVehicleContact = 3.0f,
    .mGroundVehicleContactSkitching = 6.0f,
    .mDeckFlippedAngleGround = 1.3f,
    .mDeckFlippedAngleGrind = 1.1f,
    .mGroundDeckAccXZ = 9.0f,
    .mGroundDeckAccY = 11.0f,
    .mDangerZoneDeckAccXZ = 5.0f,
    .mDangerZoneDeckAccY = 6.0f,
    .mAirDeckAccXZ = 7.0f,
    .mAirDeckAccY = 9.0f,
    .mDeckAccBoardContactScalar = 1.5f,
    .mDeckAccBoardContactScalarAI = 2.0f,
    .mDeckAccSkitchScalar = 2.5f,
    .mDeckAccBodyFlipScalar = 1.5f,
    .mDangerZoneAirDelaySteps = 10,
    .mGroundBalanceMinSpeed = 1.5f,
    .mGroundBalanceBase = 0.05f,
    .mGroundBalanceTotal = 3.0f,
    .mGroundLeanContactYThresh = 0.5f,
    .mAnimatedOpposingContactLimit = 4.0f,
    .mBadLandingMinSpeed = 2.0f,
    .mBadLandingMaxSpeed = 10.0f,
    .mBadLandingMinAngle = 0.35f,
    .mLandingAngleBySpeedGraph = TuningLine8(0.0f, 1.0f, 1.0f, 0.0f),
    .mMaxSpeedIntoGround = 9.0f,
    .mMaxSpeedIntoStairs = 6.0f,
    .mMaxSpeedIntoGrind = 7.0f,
};

int gMissingSkitchScalarReports = 0;

}  // namespace

const WipeoutTuning& DefaultWipeoutTuning() { return kWipeout; }

uint64_t DeckAccSkitchScalarKey() { return Attrib::StringToKey("kDeckAccSkitchScalar"); }

float DeckAccSkitchScalarFromAttributes() {
    const Attrib::Gen::physics_wipeout a(kDefaultTuningCollectionKey, 0);
    const void* p = a.GetCollectionPtr() ? a.GetAttributePointer(DeckAccSkitchScalarKey(), 0) : nullptr;
    if (!p) {
        if (gMissingSkitchScalarReports++ == 0) {
            OSReport("wipeout: physics_wipeout has no kDeckAccSkitchScalar; the skitching deck limits are not scaled\n");
        }
        return 1.0f;
    }
    return float(*static_cast<const be<float>*>(p));
}

WipeoutTuning WipeoutTuningFromAttributes() {
    const Attrib::Gen::physics_wipeout a(kDefaultTuningCollectionKey, 0);
    if (!a.GetCollectionPtr()) return kWipeout;
    return {
        .mGroundCollisionForceBodyLimit = a.GroundCollisionForceBodyLimit(),
        .mGroundCollisionForceArmLimit = a.GroundCollisionForceArmLimit(),
        .mAirCollisionForceBodyLimit = a.AirCollisionForceBodyLimit(),
        .mAirCollisionForceArmLimit = a.AirCollisionForceArmLimit(),
        .mGroundCollisionDistance = a.GroundCollisionDistance(),
        .mGrindCollisionDistance = a.GrindCollisionDistance(),
        .mAirCollisionDistance = a.AirCollisionDistance(),
        .mSquashDisplacementGround = a.SquashDisplacementGround(),
        .mSquashDisplacementCoffin = a.SquashDisplacementCoffin(),
        .mMaxSquashDisplacement = a.kMaxSquashDisplacement(),
        .mSkaterContactCollisionScalar = a.SkaterContactCollisionScalar(),
        .mAirBodyFlipScalar = a.kAirBodyFlipScalar(),
        .mGroundVehicleContact = a.GroundVehicleContact(),
        .mGroundVehicleContactSkitching = a.GroundVehicleContactSkitching(),
        .mDeckFlippedAngleGround = a.DeckFlippedAngleGround(),
        .mDeckFlippedAngleGrind = a.DeckFlippedAngleGrind(),
        .mGroundDeckAccXZ = a.GroundDeckAccXZ(),
        .mGroundDeckAccY = a.GroundDeckAccY(),
        .mDangerZoneDeckAccXZ = a.DangerZoneDeckAccXZ(),
        .mDangerZoneDeckAccY = a.DangerZoneDeckAccY(),
        .mAirDeckAccXZ = a.AirDeckAccXZ(),
        .mAirDeckAccY = a.AirDeckAccY(),
        .mDeckAccBoardContactScalar = a.DeckAccBoardContactScalar(),
        .mDeckAccBoardContactScalarAI = a.DeckAccBoardContactScalarAI(),
        .mDeckAccSkitchScalar = DeckAccSkitchScalarFromAttributes(),
        .mDeckAccBodyFlipScalar = a.kDeckAccBodyFlipScalar(),
        .mDangerZoneAirDelaySteps = a.DangerZoneAirDelaySteps(),
        .mGroundBalanceMinSpeed = a.kWipeout_GroundBalanceMinSpeed(),
        .mGroundBalanceBase = a.kWipeout_GroundBalanceBase(),
        .mGroundBalanceTotal = a.kWipeout_GroundBalanceTotal(),
        .mGroundLeanContactYThresh = a.kGroundLeanContactYThresh(),
        .mAnimatedOpposingContactLimit = a.AnimatedOpposingContactLimit(),
        .mBadLandingMinSpeed = a.BadLandingMinSpeed(),
        .mBadLandingMaxSpeed = a.BadLandingMaxSpeed(),
        .mBadLandingMinAngle = a.BadLandingMinAngle(),
        .mLandingAngleBySpeedGraph = TuningCurveOf<8>(a.LandingAngleBySpeedGraph()),
        .mMaxSpeedIntoGround = a.kMaxSpeedIntoGround(),
        .mMaxSpeedIntoStairs = a.kMaxSpeedIntoStairs(),
        .mMaxSpeedIntoGrind = a.kMaxSpeedIntoGrind(),
    };
}

Wipeout::Wipeout(TrajectorySelector* selector, Skateboard* skateboard, Skeleton* skeleton, Reckoning* reckoning,
                 ProcessedPhysIn* processedPhysIn)
    : mTrajectorySelector(selector), mSkateboard(skateboard), mSkeleton(skeleton), mReckoning(reckoning),
      mProcessedPhysIn(processedPhysIn) {
    mInvincibleTimer = 0.0f;
    mDeckInContactCounter = 0;
    Reset();
}

Wipeout::Wipeout(TrajectorySelector* selector, Skateboard* skateboard, Skeleton* skeleton, Reckoning* reckoning,
                 ProcessedPhysIn* processedPhysIn, const WipeoutTuning& tuning)
    : Wipeout(selector, skateboard, skeleton, reckoning, processedPhysIn) {
    mFixedTuning = tuning;
}

WipeoutTuning Wipeout::Tuning() const { return mFixedTuning ? *mFixedTuning : WipeoutTuningFromAttributes(); }

void Wipeout::Reset() { mWipeoutState = WIPEOUT_NOSTATE; }

void Wipeout::SetState(eWipeoutState state) {
    if (state == mWipeoutState) return;
    mWipeoutState = state;
    switch (state) {
        case WIPEOUT_GROUND: InitGroundWipeoutTriggers(); break;
        case WIPEOUT_AIR: InitAirWipeoutTriggers(); break;
        case WIPEOUT_GRIND: InitGrindWipeoutTriggers(); break;
        case WIPEOUT_NOSTATE: break;
    }
}

void Wipeout::InitGroundWipeoutTriggers() { mOffBalanceTotal = 0.0f; }
void Wipeout::InitAirWipeoutTriggers() { mDeckInContactCounter = 0; }
void Wipeout::InitGrindWipeoutTriggers() {}

void Wipeout::ClearWipeoutRequests() { std::fill(std::begin(mWipeoutRequest), std::end(mWipeoutRequest), false); }

bool Wipeout::DoesPlayerRequestWipeout() const {
    bool wipeoutRequested = false;
    for (int i = 0; i < kNumWipeoutTypes; ++i) wipeoutRequested |= mWipeoutRequest[i] && kEnabled[i];
    return wipeoutRequested;
}

void Wipeout::CheckForGroundWipeout() {
    SetState(WIPEOUT_GROUND);
    if (mInvincibleTimer > 0.0f) {
        mInvincibleTimer -= mProcessedPhysIn->mTimeDelta;
        return;
    }
    GroundChecks(Tuning());
}

void Wipeout::GroundChecks(const WipeoutTuning& t) {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const SkeletonCollision& skel = mSkeleton->GetSkeletonBody()->GetCollision();
    const float squash = p.mIsGenerallyDoingCoffin ? t.mSquashDisplacementCoffin : t.mSquashDisplacementGround;
    const float s = (!p.mIsAIPathFollowing && skel.mSkaterContact > 0.0f) ? t.mSkaterContactCollisionScalar : 1.0f;
    if (mSkeleton->CheckForSquashedWipeout(squash)) {
        mWipeoutRequest[WIPEOUT_SQUASHED] = true;
    } else if (mSkeleton->CheckForCollisionWipeout(s * t.mGroundCollisionDistance)) {
        mWipeoutRequest[WIPEOUT_COLLISION] = true;
    } else if (mSkeleton->CheckForCollisionForceWipeout(s * t.mGroundCollisionForceBodyLimit,
                                                        t.mGroundCollisionForceArmLimit)) {
        mWipeoutRequest[WIPEOUT_COLLISION_FORCE] = true;
    }

    CheckForVehicleWipeout(t);
    CheckForDeckFlippedWipeout(t.mDeckFlippedAngleGround);

    if (p.mAnimationDangerZone) {
        CheckForDeckAccelerationWipeout(t.mDangerZoneDeckAccXZ, t.mDangerZoneDeckAccY);
    } else {
        float xz = t.mGroundDeckAccXZ, y = t.mGroundDeckAccY;
        if (mSkateboard->GetSkateboardBody()->GetCollisionInfo().inContactWithSkateboard) {
            const float k = p.mIsAIPathFollowing ? t.mDeckAccBoardContactScalarAI : t.mDeckAccBoardContactScalar;
            xz *= k;
            y *= k;
        }
        if (p.mIsGenerallySkitching) {
            xz *= t.mDeckAccSkitchScalar;
            y *= t.mDeckAccSkitchScalar;
        }
        CheckForDeckAccelerationWipeout(xz, y);
    }

    CheckForOffBalanceWipeout(t);
    CheckForAwkwardCollisionWipeout();
    CheckForLeaningContactWipeout(t);
}

void Wipeout::CheckForAnimatedGroundWipeout() {
    CheckForGroundWipeout();
    const WipeoutTuning t = Tuning();
    if (mSkeleton->CheckForCollisionForceWipeout(t.mAirCollisionForceBodyLimit, t.mAirCollisionForceArmLimit)) {
        mWipeoutRequest[WIPEOUT_COLLISION_FORCE] = true;
    }
    if (mSkateboard->GetSkateboardBody()->GetCollisionInfo().upDownOpposingContactDelta >
        t.mAnimatedOpposingContactLimit) {
        mWipeoutRequest[WIPEOUT_OPPOSING_DECK_CONTACT] = true;
    }
}

void Wipeout::CheckForAirWipeout(bool useCOM) {
    SetState(WIPEOUT_AIR);
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const SkateboardBody::CollisionInfo& k = mSkateboard->GetSkateboardBody()->GetCollisionInfo();
    if (k.numPartsInContact != 0) mDeckInContactCounter = kDeckContactSteps;
    if (mDeckInContactCounter > 0) --mDeckInContactCounter;
    const bool wheelInCollision = k.numWheelsInContact != 0;
    if (mInvincibleTimer > 0.0f) {
        mInvincibleTimer -= p.mTimeDelta;
        return;
    }
    const WipeoutTuning t = Tuning();
    CheckForVehicleWipeout(t);

    const float a = p.mIsBodyFlipping ? t.mAirBodyFlipScalar : 1.0f;
    const float b = p.mIsBodyFlipping ? t.mDeckAccBodyFlipScalar : 1.0f;
    if (p.mAnimationDangerZone && p.mFramesSinceJumpCorrect > t.mDangerZoneAirDelaySteps) {
        CheckForDeckAccelerationWipeout(t.mDangerZoneDeckAccXZ, t.mDangerZoneDeckAccY);
    } else if (wheelInCollision) {
        CheckForDeckAccelerationWipeout(b * t.mGroundDeckAccXZ, t.mGroundDeckAccY);
    } else {
        CheckForDeckAccelerationWipeout(b * t.mAirDeckAccXZ, t.mAirDeckAccY);
    }

    if (mSkeleton->CheckForSquashedWipeout(a * t.mMaxSquashDisplacement)) {
        mWipeoutRequest[WIPEOUT_SQUASHED] = true;
    } else if (mSkeleton->CheckForCollisionWipeout(a * t.mAirCollisionDistance)) {
        mWipeoutRequest[WIPEOUT_COLLISION] = true;
    } else if (mSkeleton->CheckForCollisionForceWipeout(a * t.mAirCollisionForceBodyLimit,
                                                        t.mAirCollisionForceArmLimit)) {
        mWipeoutRequest[WIPEOUT_COLLISION_FORCE] = true;
    }

    if (mReckoning && mReckoning->DoesRequestBodyFlipWipeout()) mWipeoutRequest[WIPEOUT_BODY_FLIP] = true;

    CheckForBadLandingWipeout(t, useCOM);
    CheckForLeaningContactWipeout(t);
    CheckForSensitiveCollisionWipeout();
}

void Wipeout::CheckForGrindWipeout() {
    SetState(WIPEOUT_GRIND);
    const WipeoutTuning t = Tuning();
    if (mSkeleton->CheckForCollisionWipeout(t.mGrindCollisionDistance)) {
        mWipeoutRequest[WIPEOUT_COLLISION] = true;
    } else if (mSkeleton->CheckForCollisionForceWipeout(t.mGroundCollisionForceBodyLimit,
                                                        t.mGroundCollisionForceArmLimit)) {
        mWipeoutRequest[WIPEOUT_COLLISION_FORCE] = true;
    }
    CheckForDeckFlippedWipeout(t.mDeckFlippedAngleGrind);
}

void Wipeout::CheckForDeckFlippedWipeout(float maxAngle) {
    const auto board = mSkateboard->GetTransform();
    const auto& anim = mProcessedPhysIn->mSkateboardOrientation;
    float d = std::min({fpu::Dot(board.xAxis, anim.xAxis), fpu::Dot(board.yAxis, anim.yAxis),
                        fpu::Dot(board.zAxis, anim.zAxis)});
    d = std::clamp(d, -1.0f, 1.0f);
    if (std::acos(d) > maxAngle) mWipeoutRequest[WIPEOUT_DECK_FLIPPED] = true;
}

void Wipeout::CheckForDeckAccelerationWipeout(float xzMaxAcceleration, float yMaxAcceleration) {
    const SkateboardBody::CollisionInfo& k = mSkateboard->GetSkateboardBody()->GetCollisionInfo();
    if (k.numPartsInContact == 0) return;
    if (k.averageGroundNormal.y < kSteepGroundNormalY) return;
    const Vec3 v = fpu::TransformVector(k.maxContactVel, mSkeleton->GetWorldToAnimTransform());
    const float errorY = std::fabs(v.y);
    const float errorXZ = std::sqrt(v.x * v.x + v.z * v.z);
    if (errorXZ > xzMaxAcceleration || errorY > yMaxAcceleration) mWipeoutRequest[WIPEOUT_DECK_ACCELERATION] = true;
}

void Wipeout::CheckForVehicleWipeout() { CheckForVehicleWipeout(Tuning()); }

void Wipeout::CheckForVehicleWipeout(const WipeoutTuning& t) {
    const float limit = mProcessedPhysIn->mIsGenerallySkitching ? t.mGroundVehicleContactSkitching : t.mGroundVehicleContact;
    if (mSkeleton->GetSkeletonBody()->GetCollision().mVehicleContact > limit) mWipeoutRequest[WIPEOUT_VEHICLE] = true;
}

void Wipeout::CheckForOffBalanceWipeout() { CheckForOffBalanceWipeout(Tuning()); }

void Wipeout::CheckForOffBalanceWipeout(const WipeoutTuning& t) {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const float pinningScalar = p.mIsPinning ? 0.0f : 1.0f;
    const float grabScalar = p.mIsGrabbing ? 0.0f : 1.0f;
    const float slowness =
        TuningRatio(t.mGroundBalanceMinSpeed - p.mDeckSpeed, t.mGroundBalanceMinSpeed, "kWipeout_GroundBalanceMinSpeed");
    const float offBalanceValue = pinningScalar * grabScalar * slowness * (1.0f - p.mUpVector.y) - t.mGroundBalanceBase;
    if (offBalanceValue > 0.0f) mOffBalanceTotal += offBalanceValue;
    else mOffBalanceTotal = 0.0f;
    if (mOffBalanceTotal > t.mGroundBalanceTotal) mWipeoutRequest[WIPEOUT_OFF_BALANCE] = true;
}

void Wipeout::CheckForAwkwardCollisionWipeout() {
    if (mSkeleton->GetSkeletonBody()->GetCollision().mOpposingContacts) mWipeoutRequest[WIPEOUT_AWKWARD_COLLISION] = true;
}

void Wipeout::CheckForSensitiveCollisionWipeout() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const bool skeletonHit = mSkeleton->IsSkeletonInCollision();
    if (p.mIsBodyFlipping && skeletonHit) mWipeoutRequest[WIPEOUT_SENSITIVE_COLLISION] = true;
    if (p.mIsDoingChristAir &&
        (skeletonHit || mSkateboard->GetSkateboardBody()->GetCollisionInfo().numPartsInContact != 0)) {
        mWipeoutRequest[WIPEOUT_SENSITIVE_COLLISION] = true;
    }
}

void Wipeout::CheckForLeaningContactWipeout() { CheckForLeaningContactWipeout(Tuning()); }

void Wipeout::CheckForLeaningContactWipeout(const WipeoutTuning& t) {
    if (mProcessedPhysIn->mUpVector.y < t.mGroundLeanContactYThresh && mSkeleton->IsSkeletonInCollision() &&
        mSkeleton->GetSkeletonBody()->GetCollision().mMostVerticalContactNormal.y > kFloorLikeNormalY) {
        mWipeoutRequest[WIPEOUT_LEANING_CONTACT] = true;
    }
}

void Wipeout::CheckForBadLandingWipeout(bool useCOM) { CheckForBadLandingWipeout(Tuning(), useCOM); }

void Wipeout::CheckForBadLandingWipeout(const WipeoutTuning& t, bool useCOM) {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const SkateboardBody::CollisionInfo& k = mSkateboard->GetSkateboardBody()->GetCollisionInfo();
    if (k.numPartsInContact < 1) return;
    const float maxSpeedIntoLanding = k.inContactWithStairs ? t.mMaxSpeedIntoStairs : t.mMaxSpeedIntoGround;
    const Vec3 v = useCOM ? p.mCentreOfMassVelocity : p.mVelocity;
    const Vec3 n = k.averageGroundNormal;
    const float landingSpeed = -fpu::Dot(n, v);
    if (mTrajectorySelector && mTrajectorySelector->IsTargetingGrind()) {
        if (landingSpeed > t.mMaxSpeedIntoGrind) mWipeoutRequest[WIPEOUT_GRIND_LANDING_IMPACT] = true;
        return;
    }
    const float surfaceSpeed = fpu::Magnitude(v + n * landingSpeed);
    if (surfaceSpeed > t.mBadLandingMinSpeed) {
        const float normalizedSpeed = TuningRatio(surfaceSpeed - t.mBadLandingMinSpeed,
                                                  t.mBadLandingMaxSpeed - t.mBadLandingMinSpeed,
                                                  "BadLandingMaxSpeed - BadLandingMinSpeed");
        const float maxAngle = t.mBadLandingMinAngle + (kWidestLandingAngle - t.mBadLandingMinAngle) *
                                                           t.mLandingAngleBySpeedGraph.Evaluate(normalizedSpeed);
        if (std::fabs(p.mDeckToSurfaceVelocityAngle) > maxAngle) mWipeoutRequest[WIPEOUT_LANDING_ANGLE] = true;
    }
    if (landingSpeed > maxSpeedIntoLanding) mWipeoutRequest[WIPEOUT_LANDING_IMPACT] = true;
}

}  // namespace Vyk::Physics
