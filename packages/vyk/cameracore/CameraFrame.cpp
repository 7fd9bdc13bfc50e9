#include "cameracore/CameraFrame.h"

#include <cmath>

#include "ztmath/Quaternion.h"

namespace Vyk::CameraCore {

namespace fpu = zt::math::fpu;

CameraFrame::CameraFrame(const CameraFrame& from, const CameraFrame& to, float t)
    : mMatrix(Lerp(from.mMatrix, to.mMatrix, t)),
      mFOV(Lerp(from.mFOV, to.mFOV, t)),
      mNearPlane(Lerp(from.mNearPlane, to.mNearPlane, t)),
      mHardCut(to.mHardCut) {}

float CameraFrame::Lerp(float a, float b, float t) { return std::fma(t, b - a, a); }

CameraFrame::Matrix CameraFrame::Lerp(const Matrix& a, const Matrix& b, float t) {
    const fpu::Matrix33Template<float> ra(a.xAxis, a.yAxis, a.zAxis), rb(b.xAxis, b.yAxis, b.zAxis);
    const fpu::QuaternionTemplate<float> q =
        fpu::SLerp(fpu::QuaternionFromMatrix33(ra, 0.0f), fpu::QuaternionFromMatrix33(rb, 0.0f), t);
    Matrix m = fpu::Matrix44AffineFromQuaternion(q);
    m.wAxis = a.wAxis + (b.wAxis - a.wAxis) * t;
    return m;
}

}  // namespace Vyk::CameraCore
