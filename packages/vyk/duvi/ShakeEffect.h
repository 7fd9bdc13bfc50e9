#pragma once
// The hand-held wobble of the game camera: a looping recording of rotation and position offsets
// played faster and stronger with the skater's speed, and one-shot tremors on landings and grinds.
// The recording is the shake file "data\camera/1.shk": a key-frame count, then per key frame a
// rotation (x, y, z, one unused number) and a position (x, y, z, one unused number), as text. A
// file that does not load or does not hold its count of records gives no recording: the camera
// then keeps its rotation and the offset stays zero, while the tremors and the fade still run.

#include <cstdint>

#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

class TokenFile;

namespace Duvi {

struct GameCameraParameters;

class ShakeEffect {
public:
    using Vector3 = zt::math::fpu::Vector3Template<float>;
    using Matrix44Affine = zt::math::fpu::Matrix44AffineTemplate<float>;
    using Matrix44 = zt::math::fpu::Matrix44Template<float>;

    // More key frames than this is not a recording but a broken count.
    static constexpr int32_t kMaxKeyframes = 10000;

    explicit ShakeEffect(const GameCameraParameters* parameters);
    ~ShakeEffect();
    ShakeEffect(const ShakeEffect&) = delete;
    ShakeEffect& operator=(const ShakeEffect&) = delete;

    bool Load(const char* name);          // "data\" + name; false leaves no recording
    bool Read(TokenFile& file);           // the records from an open token file
    void Clear();                         // frees the recording
    bool Tremor(float magnitude);  // true when it is stronger than the one running
    bool Tremor(const Vector3& groundNormal, const Vector3& velocity);  // a landing
    // The shaken camera; also sets mShakeOffset.
    Matrix44Affine Apply(float dt, float speed, float distance, const Matrix44Affine& camera, bool allowed);
    static float EvaluateCurve(const Matrix44& curve, float minimum, float maximum, float x, float xMax);

    const GameCameraParameters* mParameters;
    Vector3* mPositions = nullptr;  // m, mean removed
    Vector3* mRotations = nullptr;  // Euler x, y, z in radians, mean removed
    Vector3 mShakeOffset{0.0f, 0.0f, 0.0f};  // world axes
    int32_t mNumKeyframes = 0;
    float mTime = 0.0f;  // key frames
    float mOneShotEffect = 0.0f;
    float mMultiplier = 1.0f;  // 0 ... 1, the fade of the whole effect
    uint8_t mWaitForDrop = 0;
};

}  // namespace Duvi
