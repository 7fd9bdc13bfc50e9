#pragma once
// Where the camera looks for a shot: at the weighted point of the subject the shot frames, turned
// by the shot's framing yaw and pitch, blended between two shots; and the shot's dutch roll eased in.

#include "ztmath/Quaternion.h"
#include "ztmath/Vector.h"

namespace Duvi {

struct GameCameraParameters;
struct Shot;
class ISubject;

class FrameComposer {
public:
    using Vector3 = zt::math::fpu::Vector3Template<float>;
    using Quaternion = zt::math::fpu::QuaternionTemplate<float>;

    explicit FrameComposer(const GameCameraParameters* parameters);

    // The look of `from` blended toward that of `to`; `previous` is not used.
    Quaternion DoFraming(float dt, const Quaternion& previous, const Shot& from, const Shot& to, float blend,
                         const Vector3& anchor, const Vector3& cameraPosition, float aspect, float mirror);
    Quaternion DoSingleFraming(float dt, const Shot& shot, const Vector3& anchor, const Vector3& cameraPosition,
                               float aspect, float mirror);
    // The weighted mean of the reference points lifted along the subject's up; `fallback` when
    // the weights sum to (nearly) nothing.
    Vector3 CalculateReferencePoint(const Vector3& fallback, const float* weights, uint32_t count, const Shot& shot) const;
    Vector3 CalculateReferencePoint(const Vector3& fallback, const Shot& shot) const;
    void InterpolateRoll(float dt, float& roll);

    const GameCameraParameters* mParameters;
    const ISubject* mSubject = nullptr;
    float mLastRoll = 0.0f;
    Quaternion mLastRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 mAnchorPos{0.0f, 0.0f, 0.0f};
    Vector3 mReferencePt{0.0f, 0.0f, 0.0f};
    float mFramingX = 0.0f, mFramingY = 0.0f;
};

}  // namespace Duvi
