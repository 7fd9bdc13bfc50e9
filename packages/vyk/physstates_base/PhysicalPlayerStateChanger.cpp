#include "physstates_base/PhysicalPlayerStateChanger.h"

#include "dizov/tRGBA.h"
#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardBody.h"
#include "physskeleton/Skeleton.h"
#include "physsystems/PhysSystemsTuning.h"
#include "scaffold/AppStubs.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Physics {

namespace {

// Ours, for a vault without the class (docs/physics-tuning.md).
constexpr AirStatesTuning kAirStates{
    .mAirWheelHeightHigh = 0.12f,
    .mAirWheelHeightLow = 0.04f,
    .mAirNoWheelTime = 0.1f,
};

constexpr int32_t Count(bool on, int32_t counter) { return on ? counter + 1 : 0; }

}  // namespace

const AirStatesTuning& DefaultAirStatesTuning() { return kAirStates; }

AirStatesTuning AirStatesTuningFromAttributes() {
    const Attrib::Gen::physics_airstates a(kDefaultTuningCollectionKey, 0);
    if (!a.GetCollectionPtr()) return kAirStates;
    return {a.AirWheelHeightHigh(), a.AirWheelHeightLow(), a.AirNoWheelTime()};
}

PhysicalPlayerStateChanger::PhysicalPlayerStateChanger(const PhysOut* physOut, const ProcessedPhysIn* processedPhysIn,
                                                       Skateboard* skateboard, Skeleton* skeleton)
    : mPhysOut(physOut), mProcessedPhysIn(processedPhysIn), mSkateboard(skateboard), mSkeleton(skeleton) {}

PhysicalPlayerStateChanger::PhysicalPlayerStateChanger(const PhysOut* physOut, const ProcessedPhysIn* processedPhysIn,
                                                       Skateboard* skateboard, Skeleton* skeleton,
                                                       const AirStatesTuning& tuning)
    : PhysicalPlayerStateChanger(physOut, processedPhysIn, skateboard, skeleton) {
    mHasFixedTuning = true;
    mFixedTuning = tuning;
}

AirStatesTuning PhysicalPlayerStateChanger::Tuning() const {
    return mHasFixedTuning ? mFixedTuning : AirStatesTuningFromAttributes();
}

bool PhysicalPlayerStateChanger::ConditionIsInAir(bool somethingColliding) const {
    if (somethingColliding) return false;
    const SkateboardBody& body = *mSkateboard->GetSkateboardBody();
    const float h = body.GetCollisionInfo().wheelHeightToGround;
    const float t = body.GetTimeSinceWheelsTouching();
    const AirStatesTuning tuning = Tuning();
    return h > tuning.mAirWheelHeightHigh || (h > tuning.mAirWheelHeightLow && t > tuning.mAirNoWheelTime);
}

ePhysicsState PhysicalPlayerStateChanger::CheckForGrind() const {
    const GrindInvestigation& g = mProcessedPhysIn->mGrindInvestigation;
    if (!g.mIsGrindPossible) return PHYSICS_STATE_INVALID;
    switch (g.mGrindType) {
        case GRIND_TYPE_5050: return PHYSICS_STATE_GRIND_5050;
        case GRIND_TYPE_BOARDSLIDE: return PHYSICS_STATE_GRIND_BOARDSLIDE;
        case GRIND_TYPE_TIPSLIDE: return PHYSICS_STATE_GRIND_TIPSLIDE;
        case GRIND_TYPE_5_O: return PHYSICS_STATE_GRIND_5_O;
        case GRIND_TYPE_BACKSLASH: return PHYSICS_STATE_GRIND_BACKSLASH;
        default: return PHYSICS_STATE_INVALID;
    }
}

bool PhysicalPlayerStateChanger::WouldPreventGrind() const {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    if (PhysicsCategoryOf(p.mLastPhysicsState) != PHYSICS_CATEGORY_AIR) return false;
    return p.mStateTimer <= kSettleTime || mPostGrindJumpCounter <= 10;
}

bool PhysicalPlayerStateChanger::IsSkateboardAnimated() const { return mSkeleton->IsSkateboardAnimated(); }

ePhysicsState PhysicalPlayerStateChanger::Air() const {
    return mProcessedPhysIn->mTrajectorySelectorReady ? PHYSICS_STATE_KNOWN_AIR : PHYSICS_STATE_PHYSICS_AIR;
}

ePhysicsState PhysicalPlayerStateChanger::CalcSuggestedState(ePhysicsState current) {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    if (mTeleportCountdown > 0) --mTeleportCountdown;
    mCurrentState = current;
    mRevertExitedNormally = false;
    mRequestTeleport = false;
    const int32_t wheels = mSkateboard->GetSkateboardBody()->GetCollisionInfo().numWheelsInContact;
    const bool christ = p.mIsDoingChristAir;
    const bool colliding = p.mNumWheelsInContact > 0 || p.mIsDeckInContact || p.mIsATruckInContact;

    mNonSpecificCollisionFreeFrames = Count(current == PHYSICS_STATE_NONSPECIFIC && !colliding, mNonSpecificCollisionFreeFrames);
    mNonSpecificCollisionFrames = Count(current == PHYSICS_STATE_NONSPECIFIC && colliding, mNonSpecificCollisionFrames);
    mTwoWheelCounter = Count(wheels > 1, mTwoWheelCounter);
    mThreeWheelCounter = Count(wheels > 2, mThreeWheelCounter);
    mSomethingCollidingFrames = Count(colliding, mSomethingCollidingFrames);
    mPostGrindJumpCounter = (p.mPhysicsCategory == PHYSICS_CATEGORY_GRIND && p.mStartJump) ? 0 : mPostGrindJumpCounter + 1;
    mAirFrames = Count(p.mPhysicsCategory == PHYSICS_CATEGORY_AIR, mAirFrames);

    if (p.mExternalPlayerResetActive || p.mPhysicsRequestedTeleport) return PHYSICS_STATE_TELEPORTING;
    if (mAirFrames > kMaxAirFrames) {
        mRequestTeleport = true;
        return current;
    }
    if (p.mAIPhysicsInput.mDoAIAdjust && !p.mAIPhysicsInput.mLocalWorldLoaded) return PHYSICS_STATE_FOLLOW_PATH;
    return ByCurrentState(current, colliding, christ);
}

ePhysicsState PhysicalPlayerStateChanger::ByCurrentState(ePhysicsState current, bool colliding, bool christ) {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const bool wipingOut = p.mIsWipingOut;
    switch (current) {
        case PHYSICS_STATE_PHYSICS_GROUND: {
            if (wipingOut) return PHYSICS_STATE_WIPEOUT_GROUND;
            if (p.mFramesSinceJump == 1) return Air();
            if (p.mStartRevert != 0.0f) return PHYSICS_STATE_REVERT_GROUND;
            if (const ePhysicsState g = CheckForGrind(); g != PHYSICS_STATE_INVALID) return g;
            if (ConditionIsInAir(colliding) && mTeleportCountdown == 0) return PHYSICS_STATE_PHYSICS_AIR;
            if (IsSkateboardAnimated() && mTeleportCountdown == 0) return PHYSICS_STATE_GROUND_ANIMATION;
            if (p.mSlide != 0.0f) return PHYSICS_STATE_SLIDE_GROUND;
            return current;
        }
        case PHYSICS_STATE_SLIDE_GROUND: {
            if (wipingOut) return PHYSICS_STATE_WIPEOUT_GROUND;
            if (p.mStartRevert != 0.0f) return PHYSICS_STATE_REVERT_GROUND;
            if (const ePhysicsState g = CheckForGrind(); g != PHYSICS_STATE_INVALID) return g;
            if (ConditionIsInAir(colliding)) return PHYSICS_STATE_PHYSICS_AIR;
            if (p.mSlide == 0.0f) return PHYSICS_STATE_PHYSICS_GROUND;
            return current;
        }
        case PHYSICS_STATE_REVERT_GROUND: {
            if (ConditionIsInAir(colliding)) return PHYSICS_STATE_PHYSICS_AIR;
            if (p.mIsDeckInContact || p.mIsSkeletonInCollision) return PHYSICS_STATE_PHYSICS_GROUND;
            if (!p.mIsReverting) {
                mRevertExitedNormally = true;
                return PHYSICS_STATE_PHYSICS_GROUND;
            }
            if (wipingOut) return PHYSICS_STATE_WIPEOUT_GROUND;
            return current;
        }
        case PHYSICS_STATE_GROUND_ANIMATION: {
            if (wipingOut) return PHYSICS_STATE_WIPEOUT_GROUND;
            if (p.mFramesSinceJump == 1) return Air();
            if (ConditionIsInAir(colliding)) return PHYSICS_STATE_PHYSICS_AIR;
            if (!IsSkateboardAnimated()) return PHYSICS_STATE_PHYSICS_GROUND;
            return current;
        }
        case PHYSICS_STATE_FOLLOW_PATH:
            return p.mAIPhysicsInput.mLocalWorldLoaded ? PHYSICS_STATE_PHYSICS_GROUND : current;
        case PHYSICS_STATE_PHYSICS_AIR: {
            if (wipingOut) return PHYSICS_STATE_WIPEOUT_GROUND;
            if (christ) {
                if (colliding || p.mIsSkeletonInContact) return PHYSICS_STATE_WIPEOUT_GROUND;
                return p.mTrajectorySelectorReady ? PHYSICS_STATE_KNOWN_AIR : current;
            }
            if (p.mStateTimer > kSettleTime) {
                if (colliding) {
                    if (p.mGrindStartIllegal) return PHYSICS_STATE_PHYSICS_AIR;
                    return IsSkateboardAnimated() ? PHYSICS_STATE_GROUND_ANIMATION : PHYSICS_STATE_PHYSICS_GROUND;
                }
                if (mPostGrindJumpCounter > 10) {
                    if (const ePhysicsState g = CheckForGrind(); g != PHYSICS_STATE_INVALID) return g;
                }
            }
            return p.mTrajectorySelectorReady ? PHYSICS_STATE_KNOWN_AIR : current;
        }
        case PHYSICS_STATE_KNOWN_AIR: {
            if (wipingOut) return PHYSICS_STATE_WIPEOUT_GROUND;
            if (christ) return (colliding || p.mIsSkeletonInContact) ? PHYSICS_STATE_WIPEOUT_GROUND : current;
            if (p.mStateTimer > kSettleTime && mPostGrindJumpCounter > 10) {
                if (const ePhysicsState g = CheckForGrind(); g != PHYSICS_STATE_INVALID) return g;
            }
            if (colliding) {
                if (p.mStateTimer < kEarlyTouchTime) {
                    // Shown only; the touch itself is ignored this early in the flight.
                    Debug::DebugOverlay::DrawText2DPersistent(202, 602, dizov::tRGBA(0.0f, 0.0f, 0.0f, 1.0f), false, 90,
                                                              "WARNING! Skateboard deck hit ground early");
                    Debug::DebugOverlay::DrawText2DPersistent(200, 600, dizov::tRGBA(1.0f, 0.0f, 0.0f, 1.0f), false, 90,
                                                              "WARNING! Skateboard deck hit ground early");
                } else {
                    return p.mGrindStartIllegal ? PHYSICS_STATE_PHYSICS_AIR : PHYSICS_STATE_PHYSICS_GROUND;
                }
            }
            if (p.mTrajCollisionTime < -0.2f) {
                return p.mIsBodyFlipping ? PHYSICS_STATE_KNOWN_AIR : PHYSICS_STATE_PHYSICS_AIR;
            }
            if (p.mIsSkeletonInContact) {
                return p.mIsBodyFlipping ? PHYSICS_STATE_WIPEOUT_GROUND : PHYSICS_STATE_PHYSICS_AIR;
            }
            return current;
        }
        case PHYSICS_STATE_GRIND_BOARDSLIDE:
        case PHYSICS_STATE_GRIND_5050:
        case PHYSICS_STATE_GRIND_TIPSLIDE:
        case PHYSICS_STATE_GRIND_5_O:
        case PHYSICS_STATE_GRIND_BACKSLASH: {
            if (wipingOut) return PHYSICS_STATE_WIPEOUT_GROUND;
            if (p.mGrindJump) return Air();
            if (const ePhysicsState g = CheckForGrind(); g != PHYSICS_STATE_INVALID) return g;
            return PHYSICS_STATE_NONSPECIFIC;
        }
        case PHYSICS_STATE_NONSPECIFIC: {
            if (wipingOut) return PHYSICS_STATE_WIPEOUT_GROUND;
            if (p.mGrindJump) return Air();
            if (p.mStartJump) return current;
            if (p.mGrindIllegal) return PHYSICS_STATE_PHYSICS_AIR;
            if (p.mGrindStartIllegal) return current;
            if (const ePhysicsState g = CheckForGrind(); g != PHYSICS_STATE_INVALID) return g;
            if (p.mGrindInvestigation.mHangPrimitiveExists) {
                if (mThreeWheelCounter > 10) return PHYSICS_STATE_PHYSICS_GROUND;
            } else if (mTwoWheelCounter > 2) {
                return IsSkateboardAnimated() ? PHYSICS_STATE_GROUND_ANIMATION : PHYSICS_STATE_PHYSICS_GROUND;
            }
            if (mNonSpecificCollisionFreeFrames > 2) return PHYSICS_STATE_PHYSICS_AIR;
            if (mNonSpecificCollisionFrames > 60) return PHYSICS_STATE_PHYSICS_GROUND;
            return current;
        }
        default:
            return current;  // wiped out, sleeping, teleporting: left only through the global rules
    }
}

void PhysicalPlayerStateChanger::FillPhysOut(PhysOut* physOut) const {
    physOut->mState->mRevertExitedNormally = mRevertExitedNormally;
    if (mRequestTeleport) physOut->mState->mPhysicsRequestedTeleport = true;
}

void PhysicalPlayerStateChanger::TeleportReset() {
    mNonSpecificCollisionFreeFrames = mNonSpecificCollisionFrames = mSomethingCollidingFrames = 0;
    mTwoWheelCounter = mThreeWheelCounter = mPostGrindJumpCounter = mAirFrames = 0;
    mTeleportCountdown = kTeleportProtectionSteps;
}

}  // namespace Vyk::Physics
