#pragma once
// Scripted physics steps for the scoring tests: one row per step, written into a PhysOut after its
// reset, so a test reads as a table of what the skater did. Fields left at their defaults write
// the record's reset values (identity transforms, up vectors up).

#include <cstdint>

#include "physout/PhysOut.h"

namespace scoring_test {

using Vyk::Physics::Affine;
using Vyk::Physics::Vec3;

// Animation trick bits, to be or-ed in a row.
enum StepBits : uint32_t {
    kFSPowerslide = 1u << 0,
    kBSPowerslide = 1u << 1,
    kFSRevert = 1u << 2,
    kBSRevert = 1u << 3,
    kNoseManual = 1u << 4,
    kTailManual = 1u << 5,
    kGrabbing = 1u << 6,
    kTrick = 1u << 7,
};

struct StepRow {
    Vyk::Physics::eFilteredPhysicsState mState = Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND;
    int32_t mWheels = 4;
    const char* mName = "";   // animation trick name
    const char* mName2 = "";  // its second name (the variant played)
    uint32_t mBits = 0;
    float mTweakX = 0.0f, mTweakY = 0.0f;
    Affine mBoard = Vyk::Physics::IdentityAffine();
    Affine mEffective = Vyk::Physics::IdentityAffine();
    Affine mSkeletonRoot = Vyk::Physics::IdentityAffine();
    Vec3 mDeck{0.0f, 0.0f, 0.0f};
    float mDeckSpeed = 0.0f;
    Vec3 mComVelocity{0.0f, 0.0f, 0.0f};
    Vec3 mUp{0.0f, 1.0f, 0.0f};
    bool mSwitch = false, mFakie = false;
    bool mLandingAnalysed = false;
    Vyk::Physics::eSketchyAnimResult mLanding = Vyk::Physics::SKETCHY_ANIM_STRAIGHT;
    float mSideSpeed = 0.0f;
    int32_t mGrindID = -1;
    uint64_t mPathedGuid = ~0ull, mLocalGuid = ~0ull;
    float mPumping = 0.0f;
    bool mRevertExitedNormally = false;
    bool mFlipping = false, mFrontFlipping = false;  // the body flips (forwards)
    float mTimestep = 1.0f / 60.0f;
};

inline void WriteStep(const StepRow& row, Vyk::Physics::PhysOut& out) {
    out.Reset();
    out.mFiltered->mFilteredPhysicsState = row.mState;
    out.mFiltered->mGrindScorableID = static_cast<Vyk::Score::EScorableID>(row.mGrindID);
    out.mFiltered->mGrindPathedGuid = row.mPathedGuid;
    out.mFiltered->mGrindLocalGuid = row.mLocalGuid;
    out.mCollision->mNumWheelsInContact = row.mWheels;
    Vyk::Physics::AnimOutTrickData& anim = out.mTrick->mCurrentAnimData;
    anim.mName = row.mName;
    anim.mName2 = row.mName2;
    anim.mAnimTrickBits.mIsFSPowerslide = (row.mBits & kFSPowerslide) != 0;
    anim.mAnimTrickBits.mIsBSPowerslide = (row.mBits & kBSPowerslide) != 0;
    anim.mAnimTrickBits.mIsFSRevert = (row.mBits & kFSRevert) != 0;
    anim.mAnimTrickBits.mIsBSRevert = (row.mBits & kBSRevert) != 0;
    anim.mAnimTrickBits.mIsNoseManual = (row.mBits & kNoseManual) != 0;
    anim.mAnimTrickBits.mIsTailManual = (row.mBits & kTailManual) != 0;
    anim.mAnimTrickBits.mIsGrabbing = (row.mBits & kGrabbing) != 0;
    anim.mAnimTrickBits.mIsTrick = (row.mBits & kTrick) != 0;
    anim.mTweakX = row.mTweakX;
    anim.mTweakY = row.mTweakY;
    out.mSkateboardReckoning->mTransform = row.mBoard;
    out.mSkateboardReckoning->mEffectiveTransform = row.mEffective;
    out.mSkateboardReckoning->mDeckPosition = row.mDeck;
    out.mSkeleton->mSkeletonRootMatrix = row.mSkeletonRoot;
    out.mSkateboardMotion->mDeckSpeed = row.mDeckSpeed;
    out.mSystemReckoning->mDampedCentreOfMassVelocity = row.mComVelocity;
    out.mSystemReckoning->mCentreOfMassVelocity = row.mComVelocity;
    out.mSystemReckoning->mUpVector = row.mUp;
    out.mAnimation->mIsRidingSwitch = row.mSwitch;
    out.mAnimation->mIsRidingFakie = row.mFakie;
    out.mAnimation->mJustAnalyzedSketchyness = row.mLandingAnalysed;
    out.mAnimation->mSketchynessAnimResult = row.mLanding;
    out.mAnimation->mSketchynessSideSpeed = row.mSideSpeed;
    out.mGround->mPumpingAcceleration = row.mPumping;
    out.mState->mRevertExitedNormally = row.mRevertExitedNormally;
    out.mAir->mIsSkateboardAirborne = row.mState == Vyk::Physics::FILTERED_PHYSICS_STATE_AIR;
    out.mAir->mIsFlipping = row.mFlipping;
    out.mAir->mIsFrontFlipping = row.mFrontFlipping;
    out.mPhysics->mTimestep = row.mTimestep;
}

}  // namespace scoring_test
