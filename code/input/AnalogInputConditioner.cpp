#include "code/input/AnalogInputConditioner.h"

#include <algorithm>
#include <cmath>

#include "scaffold/PointGraphEval.h"

namespace Vyk::Input {

float Curve8::Eval(float x) const { return PointGraphEval::Evaluate(8, mX, mY, x); }

float AnalogInputConditioner::RenormalizeUseSign(float v, float lo, float hi) {
    if (lo == hi) return lo;
    return std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
}

float AnalogInputConditioner::RenormalizeIgnoreSign(float v, float lo, float hi, float offset) {
    const float t = v - offset;
    if (lo == hi) return std::fabs(v) < lo ? 0.0f : Sgn(v);
    return std::clamp((std::fabs(t) - lo) / (hi - lo), 0.0f, 1.0f) * Sgn(t);
}

float AnalogInputConditioner::Update(float value, float offset, float normLow, float symmetricScale,
                                     float asymmetricScale, float normHigh, float responseExponent, float smoothing,
                                     const Curve8& shape, const Curve8& response) {
    float v = (value + offset) * symmetricScale;
    if (v * asymmetricScale > 0.0f) v *= std::fabs(asymmetricScale);
    v = RenormalizeIgnoreSign(v, normLow, normHigh, 0.0f);
    mPreRamp = ApplyShape(v, shape);

    const float target = mPreRamp;
    float p = mFinal;
    if (p != 0.0f && Sgn(p) != Sgn(target)) p = 0.0f;
    const float ap = std::fabs(p);
    const float step = ap + (1.0f - ap) * std::pow(response.Eval(ap), responseExponent);
    const float ramped = std::min(std::fabs(target), step) * Sgn(target);
    mFinal = ramped == 0.0f ? 0.0f : p + (ramped - p) * (1.0f - smoothing);
    return mFinal;
}

int32_t WhipMotionDetector::Update(float principal, float centrifugal, bool /*flag*/) {
    // A cleared peak (after a time-out) takes the next value of either sign.
    if (centrifugal >= mParams.mCentrifugalThreshold) {
        ++mGateCount;
        if (mGateCount == 1 || mPeak == 0.0f || (principal * mPeak > 0.0f && std::fabs(principal) > std::fabs(mPeak)))
            mPeak = principal;
    } else {
        mPeak = 0.0f;
        mGateCount = 0;
    }
    if (mTimeout > 0) {
        if (--mTimeout == 0) mPeak = 0.0f;
        return 0;
    }
    if (mGateCount > mParams.mGateSteps && std::fabs(mPeak) > mParams.mPrincipalThreshold) {
        mTimeout = mParams.mTimeoutSteps;
        return mPeak > 0.0f ? 1 : -1;
    }
    return 0;
}

}  // namespace Vyk::Input
