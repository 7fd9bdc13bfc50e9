#include "physout/PhysOutConditioner_Animation.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;

namespace {

using TrickName = Util::FastString<36>;

// Animation names that are riding, not tricks (names compare case-insensitively).
constexpr TrickName kNonTrickNames[] = {"ridingidle", "wipeout", "land", "tailmanual", "nosemanual", "switching"};

float ZeroSmall(float lean, float limit) { return std::fabs(lean) <= limit ? 0.0f : lean; }

}  // namespace

PhysOutConditioner_Animation::PhysOutConditioner_Animation(PhysOut* physOut, const PhysicsAnimationTuning& tuning)
    : IPhysOutConditioner(physOut), mTuning(tuning), mDirectionFilter(tuning.mDirectionFilter, 0.0f),
      mDirectionFilterSlow(tuning.mDirectionFilterSlow, 0.0f), mLeanFilter(tuning.mLeanFilter, 0.0f),
      mLeanFilterSlow(tuning.mLeanFilterSlow, 0.0f) {
    Reset();
}

void PhysOutConditioner_Animation::Reset() {
    mPreviousFrameAnimData.Reset();
    mLastNoseDir = Vec3(1.0f, 0.0f, 0.0f);
    mLastBodyTilt = Vec3(0.0f, 0.0f, 0.0f);
    mLastAnimLean = mLastActualLean = mInputQuickness = mLastNormalizedQuickness = 0.0f;
    mLastHolding = mHoldingIntegral = mlastHoldingDelta = mLastOutputLean = 0.0f;
    mDirectionFilter.Reset(0.0f);
    mDirectionFilterSlow.Reset(0.0f);
    mLeanFilter.Reset(0.0f);
    mLeanFilterSlow.Reset(0.0f);
}

void PhysOutConditioner_Animation::Update(const PhysOutConditionerExternalInput&) {
    UpdateCurrentTrick();
    UpdateCompletedTrick();
    UpdateAnimationTurn();
    UpdateBodyTilt();
    UpdateDeckGroundAcceleration();
}

void PhysOutConditioner_Animation::UpdateCurrentTrick() {
    PhysOut_Trick& trick = *mPhysOut->mTrick;
    const TrickName& name = trick.mCurrentAnimData.mName;
    const bool riding = std::find(std::begin(kNonTrickNames), std::end(kNonTrickNames), name) != std::end(kNonTrickNames);
    trick.mCurrentTrickName = riding ? AnimOutTrickData::kInvalidTrick : name;
}

void PhysOutConditioner_Animation::UpdateCompletedTrick() {
    PhysOut_Trick& trick = *mPhysOut->mTrick;
    const TrickName& previous = mPreviousFrameAnimData.mName;
    trick.mHasCompletedTrick = previous != AnimOutTrickData::kInvalidTrick && previous != trick.mCurrentAnimData.mName;
    trick.mCompletedTrickName = trick.mHasCompletedTrick ? previous : AnimOutTrickData::kInvalidTrick;
    mPreviousFrameAnimData = trick.mCurrentAnimData;
}

void PhysOutConditioner_Animation::UpdateAnimationTurn() {
    const PhysicsAnimationTuning& k = mTuning;
    const PhysOut_SkateboardMotion& motion = *mPhysOut->mSkateboardMotion;
    const float t = std::clamp(
        TuningRatio(mPhysOut->mSystemReckoning->mTargetLeanAngle, k.mTargetLeanRange, "physics_animation target lean range"),
        -1.0f, 1.0f);
    const float s =
        std::clamp(TuningRatio(motion.mDeckSpeed, k.mTurnSpeedRange, "physics_animation turn speed range"), 0.0f, 1.0f);
    const float r = mPhysOut->mGround->mTurn;
    const float u = r * k.mTurnScaleBySpeed.Evaluate(s);

    const float lean = t * k.mTargetLeanWeight * (1.0f - (1.0f - k.mWobbleLeanReduction) * motion.mSpeedWobbleEffect) +
                       (1.0f - k.mTargetLeanWeight) * u;

    mLeanFilter.SetControlData(k.mLeanFilter);
    mLeanFilterSlow.SetControlData(k.mLeanFilterSlow);
    const float fast = ZeroSmall(mLeanFilter.Update(lean), kZeroLean);
    const float slow = ZeroSmall(mLeanFilterSlow.Update(lean), kZeroLean);

    mDirectionFilter.SetControlData(k.mDirectionFilter);
    mDirectionFilterSlow.SetControlData(k.mDirectionFilterSlow);
    const float d = TuningRatio(lean - fast, k.mDirectionRange, "physics_animation direction range");
    const float dirFast = mDirectionFilter.Update(d);
    const float dirSlow = mDirectionFilterSlow.Update(d);

    const float leanChange = std::fabs(fast - mLastActualLean);
    mLastActualLean = fast;
    const float turnChange = std::fabs(r - mLastAnimLean);
    mLastAnimLean = r;

    const float rateLimit =
        k.mQuicknessRateLimit *
        k.mQuicknessRateByLeanChange.Evaluate(TuningRatio(leanChange, k.mLeanChangeRange, "physics_animation lean change range"));

    mInputQuickness = k.mQuicknessSmoothing * turnChange + (1.0f - k.mQuicknessSmoothing) * mInputQuickness;
    const float ratio = TuningRatio(mInputQuickness, k.mQuicknessRange, "physics_animation quickness range");
    const float q = std::min(ratio * ratio, 1.0f);
    mLastNormalizedQuickness = std::clamp(q, mLastNormalizedQuickness - rateLimit, mLastNormalizedQuickness + rateLimit);

    const float w = std::clamp(k.mFastWeightByQuickness.Evaluate(mLastNormalizedQuickness), 0.0f, 1.0f);
    const float direction = (1.0f - w) * dirSlow + w * dirFast;

    mHoldingIntegral = k.mHoldingSmoothing * leanChange + (1.0f - k.mHoldingSmoothing) * mHoldingIntegral;
    const float h = mHoldingIntegral < k.mHoldingThreshold ? 1.0f : 0.0f;
    const float rate = h * k.mHoldingRate + (1.0f - h) * k.mReleaseRate;
    const float change = std::clamp(rate * h + (1.0f - rate) * mLastHolding - mLastHolding,
                                    mlastHoldingDelta - k.mHoldingStepLimit, mlastHoldingDelta + k.mHoldingStepLimit);
    mlastHoldingDelta = change;
    mLastHolding += change;

    const float b = k.mOutputSmoothingByWobble.Evaluate(motion.mSpeedWobbleEffect);
    mLastOutputLean = b * (w * fast + (1.0f - w) * slow) + (1.0f - b) * mLastOutputLean;
    mLastHolding = std::clamp(mLastHolding, 0.0f, 1.0f);

    PhysOut_Animation& animation = *mPhysOut->mAnimation;
    animation.mAnimationTurn = std::clamp(mLastOutputLean, -1.0f, 1.0f);
    animation.mAnimationTargetLean = std::clamp(lean, -1.0f, 1.0f);
    animation.mAnimationInputLean = u;
    animation.mAnimationLeanQuickness = w;
    animation.mAnimationLeanDirection = std::clamp(direction, -1.0f, 1.0f);
    animation.mAnimationHolding = mLastHolding;
}

void PhysOutConditioner_Animation::UpdateBodyTilt() {
    PhysOut_Animation& animation = *mPhysOut->mAnimation;
    animation.mLastAnimTilt = mLastBodyTilt;
    mLastBodyTilt = animation.mAnimTilt;
}

void PhysOutConditioner_Animation::UpdateDeckGroundAcceleration() {
    const Affine& board = mPhysOut->mSkateboardReckoning->mTransform;
    const Affine& ground = mPhysOut->mGround->mGroundTransform;
    const Vec3& acc = mPhysOut->mSkateboardMotion->mDeckAcceleration;
    // In board axes without the board's up part, back in world axes; then the same on the ground.
    const Vec3 local(fpu::Dot(acc, board.xAxis), 0.0f, fpu::Dot(acc, board.zAxis));
    const Vec3 world = board.xAxis * local.x + board.zAxis * local.z;
    mPhysOut->mAnimation->mDeckGroundAcceleration =
        Vec3(fpu::Dot(world, ground.xAxis), 0.0f, fpu::Dot(world, ground.zAxis));
}

}  // namespace Vyk::Physics
