#pragma once
// Turns the skater's head towards a target point (the predicted landing, the board during a flip
// trick) with a filtered, acceleration-limited offset rotation on top of the animated head. A
// target holds for one update; without one the offset eases back to none.

#include "physutility/PIDFilter.h"
#include "ztmath/Matrix.h"

namespace Vyk {
class SyncLog;
}

namespace Vyk::Physics {

struct HeadTrackingTuning {
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    Vec3 mHeadRotMin;                         // per-axis limits of the target offset (axis x angle, rad)
    Vec3 mHeadRotMax;
    PhysicsControllerData mHeadRotFilterGains;
    float mMaxEulerAcceleration;              // rad per step per step
};

const HeadTrackingTuning& DefaultHeadTrackingTuning();
// physics_headtracking "default" when the vault has it, our defaults otherwise.
HeadTrackingTuning HeadTrackingTuningFromAttributes();

class HeadTracking {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

    HeadTracking();  // tuning from the vault
    explicit HeadTracking(const HeadTrackingTuning& tuning);

    void Reset();
    void SetTarget(const Vec3& worldTarget);  // for the next update only
    // headTransform: the animated head bone in animation space, replaced by the tracked one.
    void Update(const Mat& worldToAnim, Mat& headTransform);
    void GetSyncLog(SyncLog& log) const;

    const HeadTrackingTuning& GetTuning() const { return mTuning; }
    const Vec3& GetEulerRot() const { return mEulerRot; }
    const Vec3& GetEulerRotVel() const { return mEulerRotVel; }
    bool HasValidTarget() const { return mValidTarget; }

private:
    HeadTrackingTuning mTuning;
    PIDFilterVector mEulerHeadRotFilter;
    Vec3 mTargetPos{0.0f, 0.0f, 0.0f};
    Vec3 mEulerRot{0.0f, 0.0f, 0.0f};
    Vec3 mEulerRotVel{0.0f, 0.0f, 0.0f};
    bool mValidTarget = false;
};

}  // namespace Vyk::Physics
