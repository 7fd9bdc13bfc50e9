#pragma once
// The developers' free camera: flies through the world or orbits the skater of player 0, steered
// by player 0's debug-camera actions (home held with the stick, Z to move instead of turn, A to put
// the skater 2 m in front of it). It steers only while player 0 holds a Remote with its Nunchuk
// (device type 1); any other pad freezes it. It is off until home + one cycles it on.

#include <cstdint>

#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Vyk {

class SkaterManager;
struct PointGraphData8;

namespace Camera {

class DebugCamera {
public:
    using Vector3 = zt::math::fpu::Vector3Template<float>;
    using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;

    enum eMode : int32_t { eMode_Off = 0, eMode_WorldSpace = 1, eMode_Orbit = 2, eMode_Count = 3 };

    // One step's controls: the stick's four directions (0 ... 1) and the two buttons.
    struct Controls {
        float left = 0.0f, right = 0.0f, up = 0.0f, down = 0.0f;
        bool translation = false;  // move instead of turn
        bool teleport = false;     // the skater to the camera
    };

    static constexpr uint32_t kDeviceType = 1;  // a Remote with its Nunchuk
    static constexpr float kPitchLimit = 1.5608f;

    // `shape`: the stick's reshaping curve (x, y), null for none; `skaters`: player 0's manager,
    // null for none (orbit then circles the origin, the teleport does nothing).
    void Update(const Controls& controls, uint32_t deviceType, const PointGraphData8* shape, SkaterManager* skaters);
    void CycleMode() { mMode = static_cast<eMode>((mMode + 1) % eMode_Count); }

    Matrix mMatrix = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Vector3 mPosition{0.0f, 0.0f, 0.0f};
    float mHeading = 0.0f;  // radians
    float mPitch = 0.0f;    // within +-kPitchLimit
    float mSpeed = 0.0f;    // 0.1 ... 2.0 while flying, 0 at rest
    float mDistance = 1.0f;  // orbit, 1 ... 5
    eMode mMode = eMode_Off;

private:
    void UpdateWorldSpace(float sx, float sy, const Controls& c, const PointGraphData8* shape, SkaterManager* skaters);
    void UpdateOrbit(float sx, float sy, const Controls& c, const PointGraphData8* shape, SkaterManager* skaters);
};

}  // namespace Camera
}  // namespace Vyk
