#pragma once
// Sixth conditioner: a debounced coarse state (ground, air, grind, wipeout, teleport) with the
// identity of the current grind, the board's measured velocity and acceleration, a damped centre
// of mass velocity, the side of the deck the feet are on, the judgement of each landing and the
// ban on tricks while riding down stairs.

#include "physout/IPhysOutConditioner.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutTuning.h"

namespace Vyk::Physics {

class PhysOutConditioner_Physics : public IPhysOutConditioner {
public:
    static constexpr int kHopSteps = 3;          // air steps that do not leave GROUND
    static constexpr int kStairsClearSteps = 9;  // steps after stairs before a hop may count as air

    explicit PhysOutConditioner_Physics(PhysOut* physOut,
                                        const PhysicsAnimationTuning& tuning = PhysicsAnimationTuningFromAttributes());
    void Update(const PhysOutConditionerExternalInput& input) override;
    void Reset() override;

private:
    void UpdateSystemVelocity();
    void UpdateEmpericalMeasurements();
    void UpdateFilteredPhysicsState();
    void UpdateGrindLength() {}
    void CalcFootSideOfDeck();
    void CalcLandingQuality();
    void WatchForStairs();
    void WriteFilteredSection();

    PhysicsAnimationTuning mTuning;
    Vec3 mDampedSystemVelocity;
    Vec3 mDeckPosition;
    Vec3 mLastDeckPosition;
    Vec3 mVelocity;
    Vec3 mLastGrindPos;
    eFilteredPhysicsState mLastFilteredPhysicsState;
    eFilteredPhysicsState mFilteredPhysicsState;
    ePhysicsState mLastPhysicsState;
    eGrindType mGrindType;
    Score::EScorableID mGrindScorableID;
    int mFramesSinceReset;
    int mAirCount;
    int mNonspecificCount;
    int mNonSpecificCollisionFreeCount;
    int mNonSpecificCollisionCount;
    int mFramesSinceGroundStairs;
    bool mMustChangeFilteredState;
    bool mIsGrindOnFront;
    bool mWasGrinding;
    float mCurrentGrindDist;
    float mLastGrindDist;
    float mGrindCrouch;
    uint64_t mGrindPathedGuid;
    uint64_t mGrindLocalGuid;
    SkatingGrindName mSkatingGrindName;
    SkatingGrindName mSkatingGrindName_Scoring;
};

}  // namespace Vyk::Physics
