#include "physout/PhysOutConditioner_Audio.h"

#include <algorithm>

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;

PhysOutConditioner_Audio::PhysOutConditioner_Audio(PhysOut* physOut, const AudioTuning& tuning)
    : IPhysOutConditioner(physOut), mTuning(tuning), mIsWipingOut(physOut->mState->mIsWipingOut) {
    Reset();
}

void PhysOutConditioner_Audio::Reset() {
    for (int i = 0; i < 4; ++i) {
        mWheelInContact[i] = true;
        mNumFramesInAir[i] = 0;
        mWheelVelocity[i] = Vec3(0.0f, 0.0f, 0.0f);
    }
    mDeckTransform = IdentityAffine();
    mTorsoAngularVelocity = Vec3(0.0f, 0.0f, 0.0f);
    for (SkeletonCollisionInfoAudio& info : skeletonCollisionInfo) info.Reset();
    collisionInfoIndex = 0;
    for (float& force : boardCollisionInfo) force = 0.0f;
    boardCollisionInfoIndex = 0;
    mLastGrindImpactSpeed = 0.0f;
    mGrindType = GRIND_TYPE_NONE;
    mGrindAudioSurfaceType = eAudioSurfaceType_Undefined;
}

void PhysOutConditioner_Audio::Update(const PhysOutConditionerExternalInput&) {
    UpdateWheelSlide();
    UpdateWheelLanding();
    UpdateJump();
    UpdateAngularVelocity();
    UpdateGrinds();
    UpdateAveragedCollisionInfo();
    UpdateAveragedBoardCollisionInfo();
    UpdateWipeoutStatus();
}

void PhysOutConditioner_Audio::UpdateWheelSlide() {
    PhysOut_Audio& audio = *mPhysOut->mAudio;
    if (mPhysOut->mCollision->mNumWheelsInContact == 0) {
        audio.mWheelSlide = 0.0f;
        return;
    }
    const Vec3& side = mPhysOut->mSkateboardReckoning->mTransform.xAxis;
    const float x = std::max(std::fabs(fpu::Dot(mPhysOut->mSkateboardMotion->mDeckVelocity, side)) -
                                 mTuning.mWheelSlideThreshold,
                             0.0f);
    audio.mWheelSlide = std::min(TuningRatio(x, mTuning.mWheelSlideRange, "aud_general wheel slide range"), 1.0f);
}

void PhysOutConditioner_Audio::UpdateWheelLanding() {
    PhysOut_Audio& audio = *mPhysOut->mAudio;
    const PhysOut_Collision& collision = *mPhysOut->mCollision;
    audio.mPrevWheelLanding = audio.mWheelLanding;
    for (int i = 0; i < 4; ++i) {
        const bool contact = collision.mIsWheelInContact[i];
        const Vec3& velocity = mPhysOut->mSkateboardMotion->mWheelLinearVelocity[i];
        const bool longInAir = !mWheelInContact[i] && mNumFramesInAir[i] > kLandingAirSteps;
        if (longInAir) audio.mWheelLanding.mLanded[i] = false;
        if (contact && longInAir) {
            const float into = std::max(-fpu::Dot(collision.mWheelContactNormal[i], mWheelVelocity[i]), 0.0f);
            audio.mWheelLanding.mImpactStrength[i] = std::min(
                TuningRatio(into, mTuning.mWheelLandingSpeedRange, "aud_contacts wheel landing speed range"), 1.0f);
            audio.mWheelLanding.mLanded[i] = true;
        }
        mWheelInContact[i] = contact;
        mWheelVelocity[i] = velocity;
        mNumFramesInAir[i] = contact ? 0 : mNumFramesInAir[i] + 1;
    }
}

void PhysOutConditioner_Audio::UpdateJump() {
    constexpr float kFullJumpSpeed = 2.65f;  // m/s of take-off velocity change for a full jump sound
    mPhysOut->mAudio->mJumpFraction = std::min(fpu::Magnitude(mPhysOut->mAir->mJumpDV) / kFullJumpSpeed, 1.0f);
}

void PhysOutConditioner_Audio::UpdateAngularVelocity() {
    PhysOut_Skeleton& skeleton = *mPhysOut->mSkeleton;
    skeleton.mSkeletonTorsoAngularVelDelta = skeleton.mSkeletonTorsoAngularVel - mTorsoAngularVelocity;
    mTorsoAngularVelocity = skeleton.mSkeletonTorsoAngularVel;
    // The board transform is a rotation: its inverse is its transpose.
    const Affine& board = mPhysOut->mSkateboardReckoning->mTransform;
    const Vec3& w = mPhysOut->mSkateboardMotion->mDeckAngularVelocity;
    mPhysOut->mAudio->mDeckLocalXYZAngularSpeed =
        Vec3(fpu::Dot(w, board.xAxis), fpu::Dot(w, board.yAxis), fpu::Dot(w, board.zAxis));
}

void PhysOutConditioner_Audio::UpdateGrinds() {
    const PhysOut_Grinds& grinds = *mPhysOut->mGrinds;
    PhysOut_Audio& audio = *mPhysOut->mAudio;
    if (grinds.mIsGrinding) {
        mGrindType = grinds.mGrindType;
        mGrindAudioSurfaceType = grinds.mGrindAudioSurfaceType;
    }
    const PhysOut_State& state = *mPhysOut->mState;
    audio.mIsGrinding = state.mPhysicsStateCategory == PHYSICS_CATEGORY_GRIND ||
                        (state.mPhysicsState == PHYSICS_STATE_NONSPECIFIC && grinds.mHangPrimitiveExists);
    audio.mGrindType = mGrindType;
    audio.mGrindAudioSurfaceType = mGrindAudioSurfaceType;
    if (grinds.mGrindImpactSpeed > 0.0f) mLastGrindImpactSpeed = grinds.mGrindImpactSpeed;
    audio.mGrindImpactSpeed = mLastGrindImpactSpeed;
}

void PhysOutConditioner_Audio::UpdateAveragedCollisionInfo() {
    const SkeletonCollisionInfoAudio& now = mPhysOut->mCollision->mSkeletonCollisionInfo;
    skeletonCollisionInfo[collisionInfoIndex] = now;
    collisionInfoIndex = (collisionInfoIndex + 1) % kRingSize;
    SkeletonCollisionInfoAudio averaged = now;
    for (int part = 0; part < SkeletonCollisionInfoAudio::kNumCollisionParts; ++part) {
        float largest = skeletonCollisionInfo[0].mContactForce[part];
        for (int slot = 1; slot < kRingSize; ++slot)
            largest = std::max(largest, skeletonCollisionInfo[slot].mContactForce[part]);
        averaged.mContactForce[part] = largest;
    }
    mPhysOut->mAudio->mAveragedSkeletonCollisionInfo = averaged;
}

void PhysOutConditioner_Audio::UpdateAveragedBoardCollisionInfo() {
    boardCollisionInfo[boardCollisionInfoIndex] = mPhysOut->mCollision->mDeckContactForce;
    boardCollisionInfoIndex = (boardCollisionInfoIndex + 1) % kRingSize;
    mPhysOut->mAudio->mAveragedDeckContactForce = *std::max_element(boardCollisionInfo, boardCollisionInfo + kRingSize);
}

void PhysOutConditioner_Audio::UpdateWipeoutStatus() {
    const bool wiping = mPhysOut->mState->mIsWipingOut;
    mPhysOut->mAudio->mJustWipedOut = wiping && !mIsWipingOut;
    mPhysOut->mAudio->mJustRespawned = mIsWipingOut && !wiping;
    mIsWipingOut = wiping;
}

}  // namespace Vyk::Physics
