#include "duvi/ShakeEffect.h"

#include "duvi/GameCameraParameters.h"
#include "vykmath/GameMath.h"

namespace Duvi {

namespace fpu = zt::math::fpu;

ShakeEffect::ShakeEffect(const GameCameraParameters* parameters) : mParameters(parameters) {}

void ShakeEffect::Load(const char*) {}

bool ShakeEffect::Tremor(float magnitude) {
    const float a = magnitude * mParameters->mShakeOneShotMagnitude;
    if (!(a > mOneShotEffect)) return false;
    mOneShotEffect = a;
    return true;
}

bool ShakeEffect::Tremor(const Vector3& groundNormal, const Vector3& velocity) {
    const float s = fpu::Magnitude(velocity);
    if (!(s >= 1e-05f)) return false;
    const float angle = Math::AngleBetweenVectors(-groundNormal, velocity * (1.0f / s));
    const float f = fpu::Clamp(angle * (2.0f / fpu::kPi), 0.0f, 1.0f);
    const float impact = (1.0f - f) * s;
    if (!(impact > 0.0f)) return false;
    const GameCameraParameters& p = *mParameters;
    const float k = fpu::Clamp((impact - p.mShakeOneShotMinVelocity) / (p.mShakeOneShotMaxVelocity - p.mShakeOneShotMinVelocity),
                               0.0f, 1.0f);
    return Tremor(k * k);
}

ShakeEffect::Matrix44Affine ShakeEffect::Apply(float dt, float, float, const Matrix44Affine& camera, bool allowed) {
    mMultiplier = fpu::Clamp(mMultiplier + (allowed ? 5.0f : -5.0f) * dt, 0.0f, 1.0f);
    mShakeOffset = Vector3(0.0f, 0.0f, 0.0f);  // nothing recorded to play
    mOneShotEffect *= 1.0f - mParameters->mShakeOneShotDecay;
    if (mOneShotEffect < 0.005f) mOneShotEffect = 0.0f;
    return camera;
}

}  // namespace Duvi
