#pragma once
// What a launching state knows at take-off, handed to the trajectory selector and copied there.

#include <cstdint>

#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

struct TrajectoryLaunchInfo {
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

    Mat reckoningOrient = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();  // row y is up
    Mat reckoningOrientInverse = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Vec3 startVel{0.0f, 0.0f, 0.0f};
    Vec3 velBeforeJump{0.0f, 0.0f, 0.0f};
    Vec3 comPosAnim{0.0f, 0.0f, 0.0f};
    Vec3 boardPosAnim{0.0f, 0.0f, 0.0f};
    Vec3 boardPos{0.0f, 0.0f, 0.0f};
    Vec3 comPos{0.0f, 0.0f, 0.0f};
    float coneAngleX = 0.0f;  // degrees, sideways half-angle of the fan
    float coneAngleZ = 0.0f;  // degrees, forward half-angle of the fan
    float timeDelta = 0.0f;   // seconds: one step of the start point
    bool playerJumped = false;
    uint16_t numTrajectories = 0;  // 1 to 16 wanted
};

}  // namespace Vyk::Physics
