#pragma once
// The hand-held wobble of the game camera: a looping recording of rotation and position offsets
// played faster and stronger with the skater's speed, and one-shot tremors on landings and grinds.
// The recording comes with the shake file's reader; until then there are no key frames, so the
// camera keeps its rotation and the offset stays zero while the tremors and the fade still run.

#include <cstdint>

#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Duvi {

struct GameCameraParameters;

class ShakeEffect {
public:
    using Vector3 = zt::math::fpu::Vector3Template<float>;
    using Matrix44Affine = zt::math::fpu::Matrix44AffineTemplate<float>;

    explicit ShakeEffect(const GameCameraParameters* parameters);

    void Load(const char* name);  // no reader yet: the recording stays empty
    bool Tremor(float magnitude);  // true when it is stronger than the one running
    bool Tremor(const Vector3& groundNormal, const Vector3& velocity);  // a landing
    // The shaken camera; also sets mShakeOffset.
    Matrix44Affine Apply(float dt, float speed, float distance, const Matrix44Affine& camera, bool allowed);

    const GameCameraParameters* mParameters;
    Vector3 mShakeOffset{0.0f, 0.0f, 0.0f};  // world axes
    int32_t mNumKeyframes = 0;
    float mTime = 0.0f;  // key frames
    float mOneShotEffect = 0.0f;
    float mMultiplier = 1.0f;  // 0 ... 1, the fade of the whole effect
    uint8_t mWaitForDrop = 0;
};

}  // namespace Duvi
