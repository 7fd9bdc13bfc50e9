#pragma once
// First conditioner of the chain: prepares the record's audio section for game sound and the
// rumble (wheel slide and landings, jump strength, grind sound held after the grind, body and
// deck contact forces as the largest of the last four steps, wipeout edges).

#include "physout/IPhysOutConditioner.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutTuning.h"

namespace Vyk::Physics {

class PhysOutConditioner_Audio : public IPhysOutConditioner {
public:
    static constexpr int kRingSize = 4;
    static constexpr int kLandingAirSteps = 5;  // more steps than this without contact make a landing

    explicit PhysOutConditioner_Audio(PhysOut* physOut, const AudioTuning& tuning = AudioTuningFromAttributes());
    void Update(const PhysOutConditionerExternalInput& input) override;
    void Reset() override;  // leaves mIsWipingOut

private:
    void UpdateWheelSlide();
    void UpdateWheelLanding();
    void UpdateJump();
    void UpdateAngularVelocity();
    void UpdateGrinds();
    void UpdateAveragedCollisionInfo();
    void UpdateAveragedBoardCollisionInfo();
    void UpdateWipeoutStatus();

    AudioTuning mTuning;
    bool mWheelInContact[4];
    int mNumFramesInAir[4];
    Vec3 mWheelVelocity[4];
    Affine mDeckTransform;
    Vec3 mTorsoAngularVelocity;
    SkeletonCollisionInfoAudio skeletonCollisionInfo[kRingSize];
    int collisionInfoIndex;
    float boardCollisionInfo[kRingSize];
    int boardCollisionInfoIndex;
    float mLastGrindImpactSpeed;
    bool mIsWipingOut;
    eGrindType mGrindType;
    tAudioSurfaceType mGrindAudioSurfaceType;
};

}  // namespace Vyk::Physics
