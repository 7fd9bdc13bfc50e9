#pragma once
// The headings shots measure their arm from: the skater's travel on the ground (steadied by a dead
// zone that grows as the skater slows), the slope's, a jump's and the hips'. Heading of a direction
// d: atan2(-d.x, d.z), 0 along +z.

#include <cstdint>

#include "duvi/CameraAngle.h"
#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Duvi {
struct GameCameraParameters;
}

namespace Vyk {

// A point that follows its target only once the target leaves a zone of the given size round it.
template <typename V> class AdaptiveDeadzone {
public:
    explicit AdaptiveDeadzone(const V& start) : mPosition(start), mVelocity(start) {}
    void Update(float dt, const V& target, const V& velocityWhenStill) {
        const V previous = mPosition;
        const V d = target - mPosition;
        const float distance = zt::math::fpu::Magnitude(d);
        if (distance > mDeadzoneSize) mPosition = mPosition + d * ((distance - mDeadzoneSize) / distance);
        mVelocity = dt == 0.0f ? velocityWhenStill : (mPosition - previous) * (1.0f / dt);
    }

    V mPosition;
    V mVelocity;
    float mDeadzoneSize = 0.0f;
};

}  // namespace Vyk

namespace Vyk::Camera {

using Vector3 = zt::math::fpu::Vector3Template<float>;
using Vector2 = zt::math::fpu::Vector2Template<float>;

struct CameraCompassInput {
    Vector3 mInclineNormal{0.0f, 0.0f, 0.0f};
    Vector3 mLandingInclineNormal{0.0f, 1.0f, 0.0f};
    zt::math::fpu::Matrix44AffineTemplate<float> mSubjectTransform = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Vector3 mSubjectAngularVelocity{0.0f, 0.0f, 0.0f};
    Vector3 mTrajectoryTargetHeading{0.0f, 0.0f, 1.0f};
    Vector3 mTrajectoryStart{0.0f, 0.0f, 0.0f}, mTrajectoryEnd{0.0f, 0.0f, 0.0f};
    Vector3 mGrindDir{0.0f, 0.0f, 1.0f};
    Vector3 mHipsDir{0.0f, 0.0f, 1.0f};
    float mTrajectoryFraction = 0.0f;
    uint8_t mSubjectIsOnGround = 1;
    uint8_t mOverrideVelocity = 0;
    uint8_t mZeroVelocity = 0;
    uint8_t mIsWipingOut = 0, mIsWipeOutOver = 0, mIsGrinding = 0, mIsMirrored = 0;
};

struct CameraCompassOutput {
    Duvi::CameraAngle mVelocityBasedHeading, mInclineBasedHeading, mTrajectoryBasedHeading, mOffboardHeading;
};

class CameraCompass {
public:
    explicit CameraCompass(const Duvi::GameCameraParameters* parameters);
    void Update(float dt);  // dt 0 on a teleport step

    static float HeadingFromDirection(const Vector3& d);  // 0 pointing straight up

    CameraCompassInput mInput;
    CameraCompassOutput mOutput;
    const Duvi::GameCameraParameters* mParameters;
    Duvi::CameraAngle mGroundVelocityBasedHeading, mVelocityBasedHeading, mInclineBasedHeading, mTrajectoryBasedHeading,
        mOffboardHeading;
    Vector3 mSubjectVelocity{0.0f, 0.0f, 0.0f}, mDeadzoneVelocity{0.0f, 0.0f, 0.0f}, mLastPosition{0.0f, 0.0f, 0.0f};
    uint8_t mTeleportedLastFrame = 1;
    float mTimeSinceDirectionChange = 0.0f;
    float mDeadzoneSize = 0.0f;
    AdaptiveDeadzone<Vector2> mAdaptiveDeadzone{Vector2(0.0f, 0.0f)};

private:
    void UpdateVelocity(float dt);
    void UpdateGroundVelocityBasedHeading(float dt);
    void UpdateInclineBasedHeading();
    void UpdateVelocityBasedHeading(float dt);
    void UpdateTrajectoryBasedHeading(float dt);
    void UpdateOffboardHeading();
};

}  // namespace Vyk::Camera
