#include "duvi/ShakeEffect.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "duvi/GameCameraParameters.h"
#include "vykmath/BezierLite.h"
#include "vykmath/GameMath.h"
#include "ztcore/TokenFile.h"

namespace Duvi {

namespace fpu = zt::math::fpu;

namespace {

// A whole token as a number; anything else (a word, trailing letters, the end of the file) fails.
bool ReadFloat(TokenFile& file, float& out) {
    const char* token = file.ReadStr();
    if (!token) return false;
    char* end = nullptr;
    out = std::strtof(token, &end);
    return end != token && *end == '\0' && std::isfinite(out);
}

bool ReadCount(TokenFile& file, int32_t& out) {
    const char* token = file.ReadStr();
    if (!token) return false;
    char* end = nullptr;
    const long n = std::strtol(token, &end, 10);
    if (end == token || *end != '\0' || n <= 0 || n > ShakeEffect::kMaxKeyframes) return false;
    out = static_cast<int32_t>(n);
    return true;
}

ShakeEffect::Vector3* NewKeys(int32_t n, const char* tag) {
    return new (dizov::kMemCategory_Camera, tag, 0) ShakeEffect::Vector3[static_cast<size_t>(n)];
}

void RemoveMean(ShakeEffect::Vector3* keys, int32_t n) {
    ShakeEffect::Vector3 sum(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < n; ++i) sum = sum + keys[i];
    const ShakeEffect::Vector3 mean = sum * (1.0f / static_cast<float>(n));
    for (int32_t i = 0; i < n; ++i) keys[i] = keys[i] - mean;
}

}  // namespace

ShakeEffect::ShakeEffect(const GameCameraParameters* parameters) : mParameters(parameters) {}

ShakeEffect::~ShakeEffect() { Clear(); }

void ShakeEffect::Clear() {
    dizov::Free(mPositions);
    dizov::Free(mRotations);
    mPositions = mRotations = nullptr;
    mNumKeyframes = 0;
}

bool ShakeEffect::Load(const char* name) {
    char path[256];
    std::snprintf(path, sizeof path, "data\\%s", name ? name : "");
    TokenFile file;
    if (!file.Open(path)) {
        Clear();
        return false;
    }
    return Read(file);
}

bool ShakeEffect::Read(TokenFile& file) {
    Clear();
    int32_t n = 0;
    if (!ReadCount(file, n)) return false;
    mPositions = NewKeys(n, "ShakePositions");
    mRotations = NewKeys(n, "ShakeRotations");
    if (!mPositions || !mRotations) {
        Clear();
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        float v[8];
        for (float& x : v)
            if (!ReadFloat(file, x)) {
                Clear();  // a short or broken file: no recording rather than half of one
                return false;
            }
        mRotations[i] = Vector3(v[0], v[1], v[2]);
        mPositions[i] = Vector3(v[4], v[5], v[6]);
    }
    RemoveMean(mPositions, n);
    RemoveMean(mRotations, n);
    mNumKeyframes = n;
    return true;
}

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

float ShakeEffect::EvaluateCurve(const Matrix44& curve, float minimum, float maximum, float x, float xMax) {
    if (xMax == 0.0f) return minimum;
    const float y = Math::BezierLite::EvaluateYatX(curve, fpu::Clamp(x / xMax, 0.0f, 1.0f));
    return minimum + y * (maximum - minimum);
}

ShakeEffect::Matrix44Affine ShakeEffect::Apply(float dt, float speed, float distance, const Matrix44Affine& camera, bool allowed) {
    const GameCameraParameters& p = *mParameters;
    mMultiplier = fpu::Clamp(mMultiplier + (allowed ? 5.0f : -5.0f) * dt, 0.0f, 1.0f);
    const float amplitude =
        (EvaluateCurve(p.mShakeAmplitudeCurve, p.mShakeAmplitudeMin, p.mShakeAmplitudeMax, speed, p.mShakeAmplitudeTopSkaterSpeed) +
         mOneShotEffect) *
        mMultiplier;
    float frequency =
        EvaluateCurve(p.mShakeFrequencyCurve, p.mShakeFrequencyMin, p.mShakeFrequencyMax, speed, p.mShakeFrequencyTopSkaterSpeed);
    if (mOneShotEffect > 0.0f) frequency = p.mShakeOneShotFrequency;
    const float distanceFactor = fpu::Clamp((3.4f - distance) / 0.6f, 0.0f, 1.0f);
    mTime += dt * frequency * p.mShakeDataFPS;

    Matrix44Affine result = camera;
    mShakeOffset = Vector3(0.0f, 0.0f, 0.0f);
    if (mNumKeyframes > 0 && std::isfinite(mTime)) {
        const float whole = std::floor(mTime);
        const float frac = mTime - whole;
        const int32_t n = mNumKeyframes;
        double wrapped = std::fmod(static_cast<double>(whole), static_cast<double>(n));  // the recording loops
        if (wrapped < 0.0) wrapped += n;
        const int32_t i0 = static_cast<int32_t>(wrapped) % n;
        const int32_t i1 = (i0 + 1) % n;
        Vector3 rotation = mRotations[i0] + (mRotations[i1] - mRotations[i0]) * frac;
        Vector3 position = mPositions[i0] + (mPositions[i1] - mPositions[i0]) * frac;
        position = position * p.mShakeTranslationMultiplier;
        rotation = rotation * (amplitude * distanceFactor * p.mShakeRotationMultiplier);
        rotation.z *= p.mShakeDutchMultiplier;
        Matrix44Affine r = fpu::Matrix44AffineFromEulerXYZ(rotation);
        r.wAxis = Vector3(0.0f, 0.0f, 0.0f);
        mShakeOffset = fpu::TransformVector(position * (amplitude * distanceFactor), camera);  // into world axes
        result = r;
        result *= camera;  // the wobble in the camera's own axes
        result.wAxis = camera.wAxis;
    }
    mOneShotEffect *= 1.0f - p.mShakeOneShotDecay;
    if (mOneShotEffect < 0.005f) mOneShotEffect = 0.0f;
    return result;
}

}  // namespace Duvi
