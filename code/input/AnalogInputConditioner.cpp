#include "code/input/AnalogInputConditioner.h"

#include <algorithm>
#include <cmath>

#include "scaffold/PointGraphEval.h"

namespace Vyk::Input {

namespace {

// NaN and values below 0 give 0.
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace

float Curve8::Eval(float x) const { return PointGraphEval::Evaluate(8, mX, mY, x); }

float AnalogInputConditioner::ApplyAsymmetricScale(float v, float scale) {
    return v * scale > 0.0f ? v * std::fabs(scale) : v;
}

float AnalogInputConditioner::RenormalizeUseSign(float v, float min, float max) {
    if (min == max) return min;
    return std::clamp((v - min) / (max - min), 0.0f, 1.0f);
}

float AnalogInputConditioner::RenormalizeIgnoreSign(float v, float min, float max, float centre) {
    const float t = v - centre;
    if (min == max) return std::fabs(v) < min ? 0.0f : Sgn(v);
    return std::clamp((std::fabs(t) - min) / (max - min), 0.0f, 1.0f) * Sgn(t);
}

float AnalogInputConditioner::ApplyResponseCurve(float previous, float target, const Curve8& response, float exponent) {
    float p = previous;
    if (p != 0.0f && Sgn(p) != Sgn(target)) p = 0.0f;
    const float ap = std::fabs(p);
    // Curve data outside 0..1 (or NaN) would make the power negative or NaN: clamp it first.
    const float k = Clamp01(std::pow(Clamp01(response.Eval(ap)), exponent));
    return std::min(std::fabs(target), ap + (1.0f - ap) * k) * Sgn(target);
}

float AnalogInputConditioner::ApplySmoothing(float previous, float result, float smoothing) {
    return result == 0.0f ? 0.0f : previous + (1.0f - smoothing) * (result - previous);
}

float AnalogInputConditioner::Update(float value, float offset, const PointGraphData8& shape, float deadZone,
                                     float scale, float asymmetricScale, float maximum,
                                     const PointGraphData8& response, float responseExponent, float smoothing) {
    float v = value + offset;
    v = ApplySymmetricScale(v, scale);
    v = ApplyAsymmetricScale(v, asymmetricScale);
    v = ApplyNormalization(v, deadZone, maximum);
    mPreRamp = ApplyShape(v, shape);
    // A result of the other sign starts again from 0, for the ramp and the smoothing alike.
    const float previous = mFinal != 0.0f && Sgn(mFinal) != Sgn(mPreRamp) ? 0.0f : mFinal;
    const float ramped = ApplyResponseCurve(previous, mPreRamp, response, responseExponent);
    mFinal = ApplySmoothing(previous, ramped, smoothing);
    return mFinal;
}

}  // namespace Vyk::Input
