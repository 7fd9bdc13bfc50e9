#pragma once
// Seventh conditioner: the current and just-completed trick names of the animation, and a small
// network of PID filters that turns the physics' lean target and turn into a smooth lean for the
// animation, with how quickly and which way the skater leans and whether a lean is held.

#include "physout/IPhysOutConditioner.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutTuning.h"
#include "physutility/PIDFilter.h"

namespace Vyk::Physics {

class PhysOutConditioner_Animation : public IPhysOutConditioner {
public:
    static constexpr float kZeroLean = 0.01f;  // filtered leans of this magnitude or less read as 0

    explicit PhysOutConditioner_Animation(PhysOut* physOut,
                                          const PhysicsAnimationTuning& tuning = PhysicsAnimationTuningFromAttributes());
    void Update(const PhysOutConditionerExternalInput& input) override;
    void Reset() override;

private:
    void UpdateCurrentTrick();
    void UpdateCompletedTrick();
    void UpdateAnimationTurn();
    void UpdateBodyTilt();
    void UpdateDeckGroundAcceleration();

    PhysicsAnimationTuning mTuning;
    AnimOutTrickData mPreviousFrameAnimData;
    Vec3 mLastNoseDir;
    Vec3 mLastBodyTilt;
    float mLastAnimLean;
    float mLastActualLean;
    float mInputQuickness;
    float mLastNormalizedQuickness;
    float mLastHolding;
    float mHoldingIntegral;
    float mlastHoldingDelta;
    float mLastOutputLean;
    PIDFilter<float> mDirectionFilter;
    PIDFilter<float> mDirectionFilterSlow;
    PIDFilter<float> mLeanFilter;
    PIDFilter<float> mLeanFilterSlow;
};

}  // namespace Vyk::Physics
