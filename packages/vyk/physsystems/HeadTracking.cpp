#include "physsystems/HeadTracking.h"

#include <algorithm>
#include <cmath>

#include "physsystems/PhysSystemsTuning.h"
#include "scaffold/SyncLog.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykmath/GameMath.h"
#include "ztmath/Quaternion.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using Vec3 = HeadTracking::Vec3;
using Mat = HeadTracking::Mat;

namespace {

// Our values (docs/physics-tuning.md gives the reasons; the demo vault carries the same).
const HeadTrackingTuning kHeadTracking{
    .mHeadRotMin = {-0.6f, -1.2f, -0.5f},
    .mHeadRotMax = {0.6f, 1.2f, 0.5f},
    .mHeadRotFilterGains = {0.2f, 0.0f, 0.0f, 0.5f},
    .mMaxEulerAcceleration = 0.01f,
};

constexpr float kMinOffsetSquared = 1.0f / 65536.0f;

}  // namespace

const HeadTrackingTuning& DefaultHeadTrackingTuning() { return kHeadTracking; }

HeadTrackingTuning HeadTrackingTuningFromAttributes() {
    const Attrib::Gen::physics_headtracking a(kDefaultTuningCollectionKey, 0);
    if (!a.GetCollectionPtr()) return kHeadTracking;
    return {
        .mHeadRotMin = Vector3Of(a.HeadRotMin()),
        .mHeadRotMax = Vector3Of(a.HeadRotMax()),
        .mHeadRotFilterGains = ControllerDataOf(a.HeadRotFilterGains()),
        .mMaxEulerAcceleration = a.kMaxEulerAcceleration(),
    };
}

HeadTracking::HeadTracking() : HeadTracking(HeadTrackingTuningFromAttributes()) {}

HeadTracking::HeadTracking(const HeadTrackingTuning& tuning)
    : mTuning(tuning), mEulerHeadRotFilter(tuning.mHeadRotFilterGains, Vec3(0.0f, 0.0f, 0.0f)) {}

void HeadTracking::Reset() {
    mValidTarget = false;
    mEulerRot = mEulerRotVel = mTargetPos = Vec3(0.0f, 0.0f, 0.0f);
}

void HeadTracking::SetTarget(const Vec3& worldTarget) {
    mTargetPos = worldTarget;
    mValidTarget = true;
}

void HeadTracking::Update(const Mat& worldToAnim, Mat& headTransform) {
    const Mat animated = headTransform;
    mEulerHeadRotFilter.SetControlData(mTuning.mHeadRotFilterGains);
    Vec3 target(0.0f, 0.0f, 0.0f);

    if (mValidTarget) {
        const Vec3 toTarget = Math::NormalizeSafe(fpu::TransformPoint(mTargetPos, worldToAnim) - animated.wAxis);
        Mat ideal = animated;
        ideal.yAxis = toTarget;
        ideal.zAxis = Math::NormalizeSafe(fpu::Cross(animated.xAxis, toTarget));
        ideal.xAxis = Math::NormalizeSafe(fpu::Cross(toTarget, ideal.zAxis));
        // A target along the head's own x axis leaves no frame to turn to.
        if (fpu::MagnitudeSquared(ideal.xAxis) * fpu::MagnitudeSquared(ideal.yAxis) *
                fpu::MagnitudeSquared(ideal.zAxis) >
            0.001f) {
            const Mat offset = fpu::Mult(fpu::Inverse(animated), ideal);
            Vec3 axis;
            float angle;
            fpu::QuaternionTemplate<float> q = fpu::QuaternionFromMatrix44Affine(offset, 0.0f);
            if (q.w < 0.0f) q = -q;  // the same turn, the short way round
            q.w = std::min(q.w, 1.0f);
            fpu::AxisAngleFromQuaternion(q, axis, angle);
            const Vec3 rot = axis * angle;
            target = Vec3(std::clamp(rot.x, mTuning.mHeadRotMin.x, mTuning.mHeadRotMax.x),
                          std::clamp(rot.y, mTuning.mHeadRotMin.y, mTuning.mHeadRotMax.y),
                          std::clamp(rot.z, mTuning.mHeadRotMin.z, mTuning.mHeadRotMax.z));
        }
    }

    const Vec3 filtered = mEulerHeadRotFilter.Update(target);
    const Vec3 wanted = (filtered - mEulerRot) - mEulerRotVel;
    const Vec3 accel =
        Math::NormalizeSafe(wanted) * std::min(fpu::Magnitude(wanted), mTuning.mMaxEulerAcceleration);
    const Vec3 next = mEulerRot + mEulerRotVel + accel;
    mEulerRotVel = next - mEulerRot;
    mEulerRot = next;

    Mat offset = fpu::GetMatrix44Affine_IdentityTemplate<float>();
    const float lengthSquared = fpu::MagnitudeSquared(mEulerRot);
    if (lengthSquared > kMinOffsetSquared) {
        const float length = std::sqrt(lengthSquared);
        offset = fpu::Matrix44AffineFromAxisRotationAngle(mEulerRot * (1.0f / length), length);
    }
    // A x (A^-1 x ideal) is the ideal frame; the animated position stays.
    headTransform = fpu::Mult(animated, offset);
    headTransform.wAxis = animated.wAxis;
    mValidTarget = false;
}

void HeadTracking::GetSyncLog(SyncLog& log) const {
    AddVectorToSyncLog(log, mTargetPos);
    AddVectorToSyncLog(log, mEulerRot);
    AddVectorToSyncLog(log, mEulerRotVel);
    DoCRC(log, uint32_t(mValidTarget ? 1 : 0));
}

}  // namespace Vyk::Physics
