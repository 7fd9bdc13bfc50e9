#pragma once
// Conditioning of an analogue input (the Remote's roll, a stick) into a turn value: renormalising
// to a range, shaping through an 8-point curve, and a response ramp that limits how fast the
// result may grow, followed by smoothing. Curves are 8 x positions and 8 y values.

#include <cstdint>

#include "ztcore/Endian.h"

namespace Vyk::Input {

struct Curve8 {
    const be<float>* mX;
    const be<float>* mY;
    float Eval(float x) const;
};

class AnalogInputConditioner {
public:
    static float Sgn(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
    // lo when lo = hi, else (v - lo)/(hi - lo) clamped to [0, 1].
    static float RenormalizeUseSign(float v, float lo, float hi);
    // With t = v - offset: when lo = hi, 0 for |v| < lo and Sgn(v) otherwise; else
    // (|t| - lo)/(hi - lo) clamped to [0, 1], with t's sign.
    static float RenormalizeIgnoreSign(float v, float lo, float hi, float offset);
    static float ApplyShape(float v, const Curve8& curve) { return curve.Eval(v < 0.0f ? -v : v) * Sgn(v); }

    // One step towards the conditioned value of `value`; returns the final result.
    float Update(float value, float offset, float normLow, float symmetricScale, float asymmetricScale, float normHigh,
                 float responseExponent, float smoothing, const Curve8& shape, const Curve8& response);
    void Reset() { mPreRamp = mFinal = 0.0f; }

    float mPreRamp = 0.0f;  // the shaped target of the last update
    float mFinal = 0.0f;    // the ramped and smoothed result
};

// Detects a whip of the Remote: a peak of the principal acceleration while the centrifugal
// acceleration holds the gate open long enough, then a time-out before the next.
class WhipMotionDetector {
public:
    struct Parameters {
        float mPrincipalThreshold = 0.0f;
        float mCentrifugalThreshold = 0.0f;
        uint32_t mTimeoutSteps = 0;
        uint32_t mGateSteps = 0;
    };

    void SetParameters(const Parameters& p) { mParams = p; }
    const Parameters& GetParameters() const { return mParams; }
    // -1, 0 or +1: the direction of a whip that completes this step. The flag is not read.
    int32_t Update(float principal, float centrifugal, bool flag);

private:
    Parameters mParams;
    float mPeak = 0.0f;
    uint32_t mGateCount = 0;
    uint32_t mTimeout = 0;
};

}  // namespace Vyk::Input
