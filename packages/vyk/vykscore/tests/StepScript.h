#pragma once
// Scripted physics steps for the scoring tests: one row per step, written into a PhysOut after its
// reset, so a test reads as a table of what the skater did. Fields left at their defaults write
// the record's reset values (identity transforms, up vectors up). A row also carries what the
// world tells the scorer that step (pattern requests, vehicles, pedestrians, flags), written into
// the conditioners' external input.

#include <cstdint>

#include "code/entity/Actor.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutConditionerExternalInput.h"
#include "physout/PhysOutSkaters.h"
#include "vykscore/TrickPattern.h"

namespace scoring_test {

// Player 0, the skater whose steps a script writes.
class PlayerZero : public Vyk::Actor {
public:
    PlayerZero() { mPlayerID = 0; }
};

// The output modules' view of the skaters: that one, simulated.
class OneSkater : public Vyk::IPhysOutSkaters {
public:
    explicit OneSkater(Vyk::Actor* actor) : mActor(actor) {}
    uint32_t GetCount() const override { return 1; }
    Vyk::Actor* GetActor(uint32_t i) override { return i == 0 ? mActor : nullptr; }
    Vyk::Actor* GetLocal() override { return mActor; }
    uint32_t GetFlags(const Vyk::Actor&) const override { return Vyk::FLAG_Simulation; }

private:
    Vyk::Actor* mActor;
};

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

// A pattern slot's request in one step.
enum SlotRequest : uint8_t { kKeepSlot, kActivateSlot, kDeactivateSlot };

// The external input of one step, as the challenge layer and the world fill it.
struct StepInput {
    static constexpr uint32_t kMaxNearby = Vyk::Physics::PhysOutConditionerExternalInput::kMaxNearby;

    SlotRequest mSlots[Vyk::Score::kNumTrickPatternSlots] = {};
    Vyk::Score::TrickPattern mPatterns[Vyk::Score::kNumTrickPatternSlots];
    uint32_t mVehicleCount = 0;
    Vyk::Physics::NearbyVehicleData mVehicles[kMaxNearby];
    uint32_t mPedestrianCount = 0;
    Vyk::Physics::NearbyPedestrianData mPedestrians[kMaxNearby];
    bool mMultiplierActive = true;
    bool mManualsAreConnectors = false;
    bool mResetSequence = false;
    bool mResetScoring = false;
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
    // The body: collision records by skeleton part (0..23) and the centre of mass.
    Vyk::Physics::BoneCollisionInfo mBones[Vyk::Physics::SkeletonCollisionInfo::kNumBones] = {};
    Vec3 mCentreOfMass{0.0f, 0.0f, 0.0f};
    StepInput mInput;

    // Every part resting on the world (contact normal up) or every part in the air.
    void SetBodyResting(bool resting) {
        for (Vyk::Physics::BoneCollisionInfo& bone : mBones) {
            bone.mHitWorld = resting;
            bone.mContactNormal = {0.0f, resting ? 1.0f : 0.0f, 0.0f};
        }
    }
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
    for (int part = 0; part < Vyk::Physics::SkeletonCollisionInfo::kNumBones; ++part)
        out.mCollision->mSkeletonCollisionInfo.mBoneCollisionInfo[part] = row.mBones[part];
    out.mSystemReckoning->mCentreOfMass = row.mCentreOfMass;
}

// The row's external input; the ticks are the caller's.
inline void WriteInput(const StepRow& row, uint32_t tick, Vyk::Physics::PhysOutConditionerExternalInput& input) {
    const StepInput& in = row.mInput;
    input = Vyk::Physics::PhysOutConditionerExternalInput{};
    for (int slot = 0; slot < Vyk::Score::kNumTrickPatternSlots; ++slot) {
        input.mActivateTrickPatterns[slot] = in.mSlots[slot] == kActivateSlot;
        input.mDeactivateTrickPatterns[slot] = in.mSlots[slot] == kDeactivateSlot;
        input.mTrickPatterns[slot] = in.mPatterns[slot];
    }
    for (uint32_t i = 0; i < StepInput::kMaxNearby; ++i) {
        input.mNearbyVehicles[i] = in.mVehicles[i];
        input.mNearbyPedestrians[i] = in.mPedestrians[i];
    }
    input.mNearbyVehicleCount = in.mVehicleCount;
    input.mNearbyPedestrianCount = in.mPedestrianCount;
    input.mTick = tick;
    input.mVisualTick = tick;
    input.mLastFrameNumberWritten = tick;
    input.mIsMultiplierActive = in.mMultiplierActive;
    input.mManualsAreConnectors = in.mManualsAreConnectors;
    input.mResetSequence = in.mResetSequence;
    input.mResetScoring = in.mResetScoring;
}

}  // namespace scoring_test
