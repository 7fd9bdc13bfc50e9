#pragma once
// The skater's sense of up and ahead: a smoothed up vector, a heading and a filtered ground
// normal, with the frames built from them (skater, ground and the flip frame of body flips).
// The ground, air and grind states run exactly one of the three updates each step; the board,
// the skeleton and the output read the frames.

#include <cstdint>

#include "physout/PhysOutTuning.h"
#include "physutility/PIDFilter.h"
#include "ztmath/Matrix.h"

namespace Vyk {
class SyncLog;
}

namespace Vyk::Physics {

struct ProcessedPhysIn;
class PhysOut;

struct ReckoningTuning {
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    Vec3 mFlipAxisTilt;                      // y, z: tilt of the flip axis with body spin
    TuningCurve<8> mBodySpinMaxAccelGraph;   // rad/s per step, by state time (s)
    float mBodySpinResponse;                 // share of the spin-speed error per step
    float mBodyFlipResponse;                 // share of the flip-speed error per step
    float mBodyFlipMaxSpeed;                 // rad/s
    float mBodySpinTransformScale;           // spin angle to spin rotation inside a flip
    TuningCurve<8> mAirUpMaxAngleGraph;      // rad per step, by centre-of-mass-to-deck length (m)
    TuningCurve<8> mComUpBlendGraph;         // by the ground normal's y
    TuningCurve<8> mGroundBlendBySlopeGraph; // by slope angle / pi
    int32_t mGroundBlendMinWheels;           // more wheels than this for any ground share
    float mGroundBlendRate;                  // largest share change per step
    TuningCurve<8> mDeckUpBlendGraph;        // by body speed (m/s)
    PhysicsControllerData mUpVectorSlowFilter;
    PhysicsControllerData mUpVectorFastFilter;
    PhysicsControllerData mGroundNormalFilter;
    TuningCurve<8> mUpVectorFastBlendGraph;  // by deck speed / 10
    TuningCurve<8> mUpVectorMaxStepGraph;    // x 0.2, by deck speed / 10
    float mUpVectorMaxAcceleration;          // per second
    float mUpVectorRollDamping;
    float mUpVectorOvershootDamping;
    TuningCurve<8> mGroundTiltRollGraph;
    TuningCurve<8> mGroundTiltInclineGraph;
    TuningCurve<8> mAirTiltRollGraph;
    TuningCurve<8> mAirTiltInclineGraph;
};

const ReckoningTuning& DefaultReckoningTuning();
// physics_reckoning "default" when the vault has it, our defaults otherwise.
ReckoningTuning ReckoningTuningFromAttributes();

class Reckoning {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

    explicit Reckoning(const ProcessedPhysIn* input);  // tuning from the vault
    Reckoning(const ProcessedPhysIn* input, const ReckoningTuning& tuning);
    virtual ~Reckoning() = default;

    void Reset();  // on respawn: vectors and spin back to rest; frames, filters and flip stay
    void UpdateGroundStates(const Vec3& groundNormal, const Vec3& dynamicUp, const Vec3& heading);
    void UpdateGroundStatesFixedHeading(const Vec3& groundNormal, const Vec3& dynamicUp);
    void UpdateAirStates(const Vec3& groundNormal, float blend, float spinSpeed, float flipSpeed);
    void UpdateGrindStates(const Vec3& groundNormal, const Vec3& heading, float blend);
    void UpdateGroundNormal(const Vec3& groundNormal);
    void MaintainFilters();  // keeps the up-vector filters on the up vector while they do not run

    void CalculateTransform();
    void CalculateDynamicLean();
    void CalculateGroundTilt();
    void CalculateAirTilt();
    void CalculateTilt(const TuningCurve<8>& roll, const TuningCurve<8>& incline);

    void ResetBodySpin();
    void UpdateBodySpin(float spinSpeed);
    void UpdateBodyFlip(float flipSpeed);
    void StartFlipping(bool front);  // ignored while a flip runs
    void ResetFlipping();            // bakes the flip into the up vector and heading
    bool DoesRequestBodyFlipWipeout() const;

    void FillPhysOut(PhysOut& out) const;
    void GetSyncLog(SyncLog& log) const;

    const ReckoningTuning& GetTuning() const { return mTuning; }
    const Mat& GetGroundTransform() const { return mGroundTransform; }
    const Mat& GetTransform() const { return mTransform; }
    const Mat& GetTransformNoFlip() const { return mTransformNoFlip; }
    const Mat& GetInverseTransform() const { return mInverseTransform; }
    const Mat& GetFlipTransform() const { return mFlipTransform; }
    const Vec3& GetUpVector() const { return mUpVector; }
    const Vec3& GetUpVectorTarget() const { return mUpVectorTarget; }
    const Vec3& GetUpVectorSpeed() const { return mUpVectorSpeed; }
    const Vec3& GetHeading() const { return mHeading; }
    const Vec3& GetGroundNormal() const { return mGroundNormal; }
    const Vec3& GetFlipAxis() const { return mFlipAxis; }
    const Vec3& GetAnimTilt() const { return mAnimTilt; }
    float GetBodySpinAngle() const { return mBodySpinAngle; }
    float GetBodySpinSpeed() const { return mBodySpinSpeed; }
    float GetDynamicLean() const { return mDynamicLean; }
    float GetGroundBlendValue() const { return mGroundBlendValue; }
    float GetBodyFlipAngle() const { return mBodyFlipAngle; }
    float GetBodyFlipSpeed() const { return mBodyFlipSpeed; }
    bool IsFlipping() const { return mIsFlipping; }
    bool IsFrontFlipping() const { return mIsFrontFlipping; }

private:
    ReckoningTuning mTuning;
    const ProcessedPhysIn* mProcessedPhysIn;
    Mat mGroundTransform;
    Mat mTransform;
    Mat mTransformNoFlip;
    Mat mInverseTransform;
    Mat mFlipTransform;
    Mat mBodySpinTransform;
    Vec3 mDynamicUpVector{0.0f, 1.0f, 0.0f};
    Vec3 mUpVector{0.0f, 1.0f, 0.0f};
    Vec3 mUpVectorTarget{0.0f, 1.0f, 0.0f};
    Vec3 mUpVectorSpeed{0.0f, 0.0f, 0.0f};
    Vec3 mHeading{1.0f, 0.0f, 0.0f};
    Vec3 mGroundNormal{0.0f, 1.0f, 0.0f};
    Vec3 mFlipAxis{1.0f, 0.0f, 0.0f};
    Vec3 mAnimTilt{0.0f, 0.0f, 0.0f};
    Vec3 mAnimTiltSpeed{0.0f, 0.0f, 0.0f};
    PIDFilterVector mGroundNormalFilter;
    PIDFilterVector mUpVectorFilterGroundSlow;
    PIDFilterVector mUpVectorFilterGroundFast;
    float mBodySpinAngle = 0.0f;
    float mBodySpinSpeed = 0.0f;
    float mDynamicLean = 0.0f;
    float mGroundBlendValue = 0.0f;
    float mBodyFlipAngle = 0.0f;
    float mBodyFlipSpeed = 0.0f;
    float mTargetBodyFlipSpeed = 0.0f;
    bool mIsFlipping = false;
    bool mIsFrontFlipping = false;
};

}  // namespace Vyk::Physics
