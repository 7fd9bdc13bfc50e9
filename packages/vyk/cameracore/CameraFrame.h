#pragma once
// A camera's pose for one step, as camera men hand it out and the frame store records it: the
// matrix and the one before it (rows x, y, z axes and position), motion for blur, the lens, and
// whether this frame cuts hard from the last.

#include <cstdint>

#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Vyk::CameraCore {

struct CameraFrame {
    using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;
    using Vector3 = zt::math::fpu::Vector3Template<float>;

    static constexpr uint32_t kRecordSize = 140;  // as recorded, big-endian, three pad bytes at the end

    Matrix mMatrix = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Matrix mMatrixPrevious = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Vector3 mVelocity{0.0f, 0.0f, 0.0f};
    Vector3 mAngularVelocity{0.0f, 0.0f, 0.0f};
    float mFOV = 1.0f;
    float mNearPlane = 0.1f;
    float mMotionBlurMultiplier = 0.0f;
    int32_t mCameraIndexOverride = -1;
    bool mHardCut = false;
};

}  // namespace Vyk::CameraCore

namespace Duvi {

// A camera man as the game asks it for its view; the camera system's men come with it.
class ICameraMan {
public:
    virtual ~ICameraMan() = default;
    virtual const Vyk::CameraCore::CameraFrame& GetFrame() const = 0;
};

}  // namespace Duvi
