#pragma once
// A camera's pose for one step, as camera men hand it out and the frame store records it: the
// matrix and the one before it (rows x, y, z axes and position; z is the view direction, y up),
// motion for blur, the lens, and whether this frame cuts hard from the last.

#include <cstdint>

#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Vyk::CameraCore {

struct CameraFrame {
    using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;
    using Vector3 = zt::math::fpu::Vector3Template<float>;

    static constexpr uint32_t kRecordSize = 140;  // as recorded, big-endian, three pad bytes at the end

    // At the origin looking along +z, 60 degrees. The previous matrix and the velocities are the
    // producer's to fill; until then they hold identity and zeros, so a recorded frame is defined.
    CameraFrame() = default;
    // Between two frames: lens and matrix interpolated at t (unclamped), the hard cut of `to`.
    // The fields it does not blend take the same defined values as a default frame.
    CameraFrame(const CameraFrame& from, const CameraFrame& to, float t);

    static float Lerp(float a, float b, float t);  // t * (b - a) + a, one fused multiply-add
    // Rotation by spherical interpolation of the two rotations, position linearly.
    static Matrix Lerp(const Matrix& a, const Matrix& b, float t);

    Matrix mMatrix = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Matrix mMatrixPrevious = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Vector3 mVelocity{0.0f, 0.0f, 0.0f};
    Vector3 mAngularVelocity{0.0f, 0.0f, 0.0f};
    float mFOV = 60.0f;         // degrees
    float mNearPlane = 0.2f;    // world units
    float mMotionBlurMultiplier = 1.0f;
    int32_t mCameraIndexOverride = -1;  // -1: no override
    bool mHardCut = false;
};

}  // namespace Vyk::CameraCore
