#include "physout/PhysOutConditioner_Physics.h"

#include <algorithm>
#include <cmath>

#include "dizov/tRGBA.h"
#include "scaffold/AppStubs.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;

PhysOutConditioner_Physics::PhysOutConditioner_Physics(PhysOut* physOut, const PhysicsAnimationTuning& tuning)
    : IPhysOutConditioner(physOut), mTuning(tuning) {
    Reset();
}

void PhysOutConditioner_Physics::Reset() {
    const Vec3 zero(0.0f, 0.0f, 0.0f);
    mDampedSystemVelocity = mDeckPosition = mLastDeckPosition = mVelocity = mLastGrindPos = zero;
    mLastFilteredPhysicsState = mFilteredPhysicsState = FILTERED_PHYSICS_STATE_INVALID;
    mLastPhysicsState = PHYSICS_STATE_INVALID;
    mGrindType = GRIND_TYPE_NONE;
    mGrindScorableID = Score::eScorableID_INVALID;
    mFramesSinceReset = mAirCount = mNonspecificCount = 0;
    mNonSpecificCollisionFreeCount = mNonSpecificCollisionCount = mFramesSinceGroundStairs = 0;
    mMustChangeFilteredState = true;
    mIsGrindOnFront = mWasGrinding = false;
    mCurrentGrindDist = mLastGrindDist = mGrindCrouch = 0.0f;
    mGrindPathedGuid = mGrindLocalGuid = kNoSplineGuid;
    mSkatingGrindName = mSkatingGrindName_Scoring = NULL_SKATINGGRINDNAME;
}

void PhysOutConditioner_Physics::Update(const PhysOutConditionerExternalInput&) {
    UpdateSystemVelocity();
    UpdateEmpericalMeasurements();
    UpdateFilteredPhysicsState();
    UpdateGrindLength();
    CalcFootSideOfDeck();
    CalcLandingQuality();
    WatchForStairs();
}

void PhysOutConditioner_Physics::UpdateSystemVelocity() {
    PhysOut_SystemReckoning& system = *mPhysOut->mSystemReckoning;
    mDampedSystemVelocity = system.mCentreOfMassVelocity * 0.25f + mDampedSystemVelocity * 0.75f;
    system.mDampedCentreOfMassVelocity = mDampedSystemVelocity;
}

void PhysOutConditioner_Physics::UpdateEmpericalMeasurements() {
    const Vec3 p = mPhysOut->mSkateboardReckoning->mDeckPosition;
    const float dt = mPhysOut->mPhysics->mTimestep;
    Vec3 v(0.0f, 0.0f, 0.0f), a(0.0f, 0.0f, 0.0f);
    // A step of no time measures nothing.
    const bool timed = dt > 0.0f && std::isfinite(dt);
    if (timed && mFramesSinceReset >= 1) v = (p - mDeckPosition) / dt;
    if (timed && mFramesSinceReset >= 2) a = (v - mVelocity) / dt;
    ++mFramesSinceReset;
    mVelocity = v;
    mLastDeckPosition = mDeckPosition;
    mDeckPosition = p;
    mPhysOut->mState->mFramesSinceReset = mFramesSinceReset;
    mPhysOut->mSkateboardMotion->mEmpericalDeckVelocity = v;
    mPhysOut->mSkateboardMotion->mEmpericalDeckAcceleration = a;
}

void PhysOutConditioner_Physics::UpdateFilteredPhysicsState() {
    const PhysOut_State& state = *mPhysOut->mState;
    const ePhysicsState s = state.mPhysicsState;
    const ePhysicsCategory c = state.mPhysicsStateCategory;
    const bool contact = mPhysOut->mCollision->mIsAnythingInContact;

    mLastFilteredPhysicsState = mFilteredPhysicsState;
    const bool onStairs =
        c == PHYSICS_CATEGORY_GROUND && mPhysOut->mCollision->mPhysicsSurfaceType == ePhysicsSurfaceType_Stair;
    mMustChangeFilteredState = mFilteredPhysicsState == FILTERED_PHYSICS_STATE_WIPEOUT ||
                               mFilteredPhysicsState == FILTERED_PHYSICS_STATE_INVALID ||
                               (mLastPhysicsState == PHYSICS_STATE_TELEPORTING && s != PHYSICS_STATE_TELEPORTING);
    mAirCount = c == PHYSICS_CATEGORY_AIR ? mAirCount + 1 : 0;
    const bool nonspecific = s == PHYSICS_STATE_NONSPECIFIC;
    mNonspecificCount = nonspecific ? mNonspecificCount + 1 : 0;
    mNonSpecificCollisionFreeCount = nonspecific && !contact ? mNonSpecificCollisionFreeCount + 1 : 0;
    mNonSpecificCollisionCount = nonspecific && contact ? mNonSpecificCollisionCount + 1 : 0;
    mFramesSinceGroundStairs = onStairs ? 0 : mFramesSinceGroundStairs + 1;

    if (s == PHYSICS_STATE_PHYSICS_GROUND) {
        mFilteredPhysicsState =
            mPhysOut->mGround->mWallRideExit ? FILTERED_PHYSICS_STATE_AIR : FILTERED_PHYSICS_STATE_GROUND;
    } else if (s >= PHYSICS_STATE_SLIDE_GROUND && s <= PHYSICS_STATE_FOLLOW_PATH) {
        mFilteredPhysicsState = FILTERED_PHYSICS_STATE_GROUND;
    } else if (s == PHYSICS_STATE_PHYSICS_AIR) {
        if (mMustChangeFilteredState ||
            (mAirCount > kHopSteps && (mFilteredPhysicsState != FILTERED_PHYSICS_STATE_GROUND ||
                                       mFramesSinceGroundStairs > kStairsClearSteps)))
            mFilteredPhysicsState = FILTERED_PHYSICS_STATE_AIR;
    } else if (s == PHYSICS_STATE_KNOWN_AIR) {
        mFilteredPhysicsState = contact && !mPhysOut->mAir->mIsTargetingGrind ? FILTERED_PHYSICS_STATE_GROUND
                                                                                : FILTERED_PHYSICS_STATE_AIR;
    } else if (s == PHYSICS_STATE_WIPEOUT_GROUND) {
        mFilteredPhysicsState = FILTERED_PHYSICS_STATE_WIPEOUT;
    } else if (s >= PHYSICS_STATE_GRIND_BOARDSLIDE && s <= PHYSICS_STATE_GRIND_BACKSLASH) {
        mFilteredPhysicsState = FILTERED_PHYSICS_STATE_GRIND;
        const PhysOut_Grinds& grinds = *mPhysOut->mGrinds;
        mGrindScorableID = grinds.mGrindScorableID;
        mSkatingGrindName = grinds.mSkatingGrindName;
        mSkatingGrindName_Scoring = grinds.mSkatingGrindName_Scoring;
        mGrindType = grinds.mGrindType;
        mIsGrindOnFront = grinds.mIsGrindOnFront;
        mGrindCrouch = grinds.mGrindCrouch;
        mGrindPathedGuid = grinds.mGrindPathedGuid;
        mGrindLocalGuid = grinds.mGrindLocalGuid;
    } else if (s == PHYSICS_STATE_TELEPORTING) {
        mFilteredPhysicsState = FILTERED_PHYSICS_STATE_TELEPORT;
    }
    mLastPhysicsState = s;
    WriteFilteredSection();
}

void PhysOutConditioner_Physics::WriteFilteredSection() {
    PhysOut_Filtered& filtered = *mPhysOut->mFiltered;
    filtered.mFilteredPhysicsState = mFilteredPhysicsState;
    filtered.mLastGrindDist = mLastGrindDist;
    const bool grinding = mFilteredPhysicsState == FILTERED_PHYSICS_STATE_GRIND;
    filtered.mIsGrinding = grinding;
    filtered.mGrindType = grinding ? mGrindType : GRIND_TYPE_NONE;
    filtered.mIsGrindOnFront = grinding && mIsGrindOnFront;
    filtered.mSkatingGrindName = grinding ? mSkatingGrindName : NULL_SKATINGGRINDNAME;
    filtered.mSkatingGrindName_Scoring = grinding ? mSkatingGrindName_Scoring : NULL_SKATINGGRINDNAME;
    filtered.mGrindScorableID = grinding ? mGrindScorableID : Score::eScorableID_INVALID;
    filtered.mGrindCrouch = grinding ? mGrindCrouch : 0.0f;
    filtered.mGrindPathedGuid = grinding ? mGrindPathedGuid : kNoSplineGuid;
    filtered.mGrindLocalGuid = grinding ? mGrindLocalGuid : kNoSplineGuid;
}

void PhysOutConditioner_Physics::CalcFootSideOfDeck() {
    const Vec3& side = mPhysOut->mSkateboardReckoning->mTransform.xAxis;
    const PhysOut_Skeleton& skeleton = *mPhysOut->mSkeleton;
    const Vec3 feet = skeleton.mSkeletonFootRightLook + skeleton.mSkeletonFootLeftLook;
    mPhysOut->mSystemReckoning->mFootSideOfDeck = fpu::Dot(side, feet) > 0.0f ? side : -side;
}

void PhysOutConditioner_Physics::CalcLandingQuality() {
    if (mFilteredPhysicsState != FILTERED_PHYSICS_STATE_GROUND ||
        mLastFilteredPhysicsState == FILTERED_PHYSICS_STATE_GROUND)
        return;
    constexpr float kMinSpin = 0.1f;        // rad/s of body spin that counts
    constexpr float kSpinSpan = 6.9f;       // rad/s above kMinSpin for the curve's end
    constexpr float kMinSideSpeed = 0.1f;   // m/s
    constexpr float kSideSpeedSpan = 9.9f;  // m/s above kMinSideSpeed for the curve's end
    constexpr float kMinLandingSpeed = 2.0f;
    constexpr float kAlignedY = 0.2f;
    constexpr float kMinSpinScalar = 0.3f;

    const Vec3& n = mPhysOut->mCollision->mAverageGroundNormal;
    const Vec3& v = mPhysOut->mSkateboardMotion->mDeckVelocity;
    const Vec3& a = mPhysOut->mSkateboardReckoning->mTransform.zAxis;
    Vec3 vp = v - n * fpu::Dot(n, v);
    Vec3 ap = a - n * fpu::Dot(n, a);
    float cosine = std::fabs(fpu::Dot(vp, ap));
    float sideSpeed = std::fabs(fpu::Dot(fpu::Cross(ap, n), v));
    eSketchyAnimResult result = SKETCHY_ANIM_STRAIGHT;
    float scalar = 0.0f;
    const float vpLength = fpu::Magnitude(vp), apLength = fpu::Magnitude(ap);
    if (vpLength * apLength < 0.00001f) {
        cosine = 0.0f;
        sideSpeed = 0.0f;
    } else {
        vp = vp / vpLength;
        ap = ap / apLength;
        const bool flipped = mPhysOut->mSkateboardMotion->mSkateboardFlipped;
        float y = fpu::Cross(ap, vp).y;
        if (flipped) y = -y;
        const float w = -mPhysOut->mAir->mBodySpinSpeed;
        const float spinScore = mTuning.mLandingSpinSketchiness.Evaluate(std::min((std::fabs(w) - kMinSpin) / kSpinSpan, 1.0f));
        const float sideScore =
            mTuning.mLandingSideSpeedSketchiness.Evaluate(std::min((sideSpeed - kMinSideSpeed) / kSideSpeedSpan, 1.0f));
        if (vpLength >= kMinLandingSpeed) {
            const bool forward = fpu::Dot(flipped ? -ap : ap, vp) >= 0.0f;
            float amount;
            if (std::fabs(w) > kMinSpin) {
                result = ((w * y > 0.0f) == forward) ? SKETCHY_ANIM_SKETCHY : SKETCHY_ANIM_SPIN;
                amount = std::max(spinScore, sideScore);
            } else {
                result = SKETCHY_ANIM_SKETCHY;
                amount = sideScore;
            }
            scalar = w >= 0.0f ? amount : -amount;
            if (std::fabs(y) < kAlignedY &&
                (result == SKETCHY_ANIM_SKETCHY || std::fabs(scalar) <= kMinSpinScalar)) {
                result = SKETCHY_ANIM_STRAIGHT;
                scalar = 0.0f;
            }
        }
    }
    PhysOut_Animation& animation = *mPhysOut->mAnimation;
    animation.mJustAnalyzedSketchyness = true;
    animation.mSketchynessAnimResult = result;
    animation.mSketchyness = scalar;
    animation.mSketchynessAnimScalar = scalar;
    animation.mSketchynessCosine = cosine;
    animation.mSketchynessSideSpeed = sideSpeed;
}

void PhysOutConditioner_Physics::WatchForStairs() {
    constexpr float kMinStairSpeed = 1.5f;  // m/s
    constexpr float kMinStairSlope = 0.2f;  // |y| of the board's long axis
    const PhysOut_State& state = *mPhysOut->mState;
    if (state.mPhysicsState != PHYSICS_STATE_PHYSICS_GROUND || state.mIsManual ||
        mPhysOut->mCollision->mPhysicsSurfaceType != ePhysicsSurfaceType_Stair ||
        mPhysOut->mSkateboardMotion->mDeckSpeed <= kMinStairSpeed ||
        std::fabs(mPhysOut->mSkateboardReckoning->mTransform.zAxis.y) <= kMinStairSlope)
        return;
    mPhysOut->mAnimation->mShouldDisallowTricksDueToStairs = true;
    Debug::DebugOverlay::DrawText2D(450, 450, dizov::tRGBA::kGreen, false, "No Trick On Stairs!");
}

}  // namespace Vyk::Physics
