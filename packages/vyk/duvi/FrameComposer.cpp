#include "duvi/FrameComposer.h"

#include "duvi/GameCameraParameters.h"
#include "duvi/Shot.h"
#include "duvi/Subject.h"
#include "vykmath/GameMath.h"

namespace Duvi {

namespace fpu = zt::math::fpu;

FrameComposer::FrameComposer(const GameCameraParameters* parameters) : mParameters(parameters) {}

FrameComposer::Vector3 FrameComposer::CalculateReferencePoint(const Vector3& fallback, const float* weights,
                                                              uint32_t count, const Shot& shot) const {
    if (!mSubject) return fallback;
    Vector3 sum(0.0f, 0.0f, 0.0f);
    float total = 0.0f;
    const Vector3 lift = mSubject->GetUpVector() * shot.mReferenceBoardOffset;
    for (uint32_t i = 0; i < count; ++i) {
        sum = sum + (mSubject->GetReferencePosition(i) + lift) * weights[i];
        total += weights[i];
    }
    if (fpu::Abs(total) < 0.0001f) return fallback;
    return sum * (1.0f / total);
}

FrameComposer::Vector3 FrameComposer::CalculateReferencePoint(const Vector3& fallback, const Shot& shot) const {
    const float weights[7] = {shot.mReferenceWeightHead,  shot.mReferenceWeightHips,       shot.mReferenceWeightGrind,
                              shot.mReferenceWeightCOM,   shot.mReferenceWeightBoard,      shot.mReferenceWeightTrajectory,
                              shot.mReferenceWeightAnchor};
    const uint32_t available = mSubject ? mSubject->GetReferencePositionCount() : 0;
    return CalculateReferencePoint(fallback, weights, available < 7 ? available : 7, shot);
}

FrameComposer::Quaternion FrameComposer::DoSingleFraming(float, const Shot& shot, const Vector3& anchor,
                                                         const Vector3& cameraPosition, float, float mirror) {
    mReferencePt = CalculateReferencePoint(anchor, shot);
    mFramingX = mirror * shot.mFramingYaw;
    mFramingY = -shot.mFramingPitch;
    const fpu::Matrix33Template<float> f = fpu::Matrix33FromEulerXYZ(Vector3(-shot.mFramingPitch, mirror * shot.mFramingYaw, 0.0f));
    const Vector3 d = mReferencePt - cameraPosition;
    const float e = 1.192093e-07f;
    Vector3 dir(0.0f, 0.0f, 1.0f);
    if (!(fpu::Abs(d.x) <= e && fpu::Abs(d.y) <= e && fpu::Abs(d.z) <= e)) dir = d * fpu::MagnitudeRecip(d);
    // Straight up or down has no look-at frame: keep the last look.
    if (!(dir.x * dir.x + dir.z * dir.z > 1e-8f)) return mLastRotation;
    mLastRotation = fpu::QuaternionFromMatrix33(f * Math::Matrix33FromLookAt(dir), 0.0f);
    return mLastRotation;
}

FrameComposer::Quaternion FrameComposer::DoFraming(float dt, const Quaternion&, const Shot& from, const Shot& to,
                                                   float blend, const Vector3& anchor, const Vector3& cameraPosition,
                                                   float aspect, float mirror) {
    const Quaternion q1 = DoSingleFraming(dt, to, anchor, cameraPosition, aspect, mirror);
    const Quaternion q0 = DoSingleFraming(dt, from, anchor, cameraPosition, aspect, mirror);
    float roll = to.mFramingRoll;
    if (dt > 0.0f) InterpolateRoll(dt, roll);
    else mLastRoll = roll;
    return fpu::SLerp(q0, q1, blend);
}

void FrameComposer::InterpolateRoll(float dt, float& roll) {
    roll = mLastRoll + mParameters->mDutchInterpolationSpeed * dt * (roll - mLastRoll);
    mLastRoll = roll;
}

}  // namespace Duvi
