#include "ztphysics_base/physics/Constraint.h"

namespace zt::physics {

namespace {
Quaternion Orientation(const Matrix44Affine& m) { return math::fpu::QuaternionFromMatrix44Affine(m, 0.0f); }
}  // namespace

void JointFrames::SetChildAngularFrame(const Matrix44Affine& m) { mQuatA = Orientation(m); }
void JointFrames::SetParentAngularFrame(const Matrix44Affine& m) { mQuatB = Orientation(m); }
void JointFrames::SetParentLinearFrame(const Matrix44Affine& m) { mQuatL = Orientation(m); }

void JointLimits::SetSwingAngle(float a) { mSwinga = a, mSwingc = math::fpu::detail::CosF(a); }
void JointLimits::SetTwistAngle(float a) { mTwista = a, mTwistc = math::fpu::detail::CosF(a); }

void DriveFrames::SetChildFrame(const Matrix44Affine& m) { mQuatA = Orientation(m), mPosA = m.wAxis; }
void DriveFrames::SetParentFrame(const Matrix44Affine& m) { mQuatB = Orientation(m), mPosB = m.wAxis; }
void DriveFrames::SetParentOrientation(const Matrix44Affine& m) { mQuatB = Orientation(m); }

}  // namespace zt::physics
