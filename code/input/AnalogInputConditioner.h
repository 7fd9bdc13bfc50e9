#pragma once
// Conditioning of an analogue input (the Remote's roll, a stick) into a turn value: offset and
// scales, renormalising to a range, shaping through an 8-point curve, a response ramp that limits
// how fast the result may grow, then smoothing. Curves are 8 x positions and 8 y values.

#include <cstdint>

#include "code/input/WhipMotionDetector.h"
#include "ztcore/Endian.h"

namespace Vyk::Input {

// An 8-point curve as attribute data holds it: a view of its 8 x values and 8 y values.
struct Curve8 {
    const be<float>* mX;
    const be<float>* mY;
    float Eval(float x) const;
};
using PointGraphData8 = Curve8;

class AnalogInputConditioner {
public:
    AnalogInputConditioner() { Reset(0.0f); }
    void Reset(float v = 0.0f) { mPreRamp = mFinal = v; }

    // One step in the conditioning order; returns the final result (also in mFinal).
    float Update(float value, float offset, const PointGraphData8& shape, float deadZone, float scale,
                 float asymmetricScale, float maximum, const PointGraphData8& response, float responseExponent,
                 float smoothing);
    // The same step with the skater listener's argument order.
    float Update(float value, float offset, float deadZone, float scale, float asymmetricScale, float maximum,
                 float responseExponent, float smoothing, const Curve8& shape, const Curve8& response) {
        return Update(value, offset, shape, deadZone, scale, asymmetricScale, maximum, response, responseExponent, smoothing);
    }

    static float Sgn(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
    static float ApplySymmetricScale(float v, float scale) { return v * scale; }
    // v times |scale| when v has scale's sign, else v.
    static float ApplyAsymmetricScale(float v, float scale);
    static float ApplyNormalization(float v, float deadZone, float maximum) { return RenormalizeIgnoreSign(v, deadZone, maximum, 0.0f); }
    static float ApplyShape(float v, const Curve8& curve) { return curve.Eval(v < 0.0f ? -v : v) * Sgn(v); }
    // From the previous result towards `target`, by the response curve's fraction of what is left.
    static float ApplyResponseCurve(float previous, float target, const Curve8& response, float exponent);
    static float ApplySmoothing(float previous, float result, float smoothing);
    // min when min = max, else (v - min)/(max - min) clamped to [0, 1].
    static float RenormalizeUseSign(float v, float min, float max);
    // With t = v - centre: when min = max, 0 for |v| < min and Sgn(v) otherwise; else
    // (|t| - min)/(max - min) clamped to [0, 1], with t's sign.
    static float RenormalizeIgnoreSign(float v, float min, float max, float centre);

    float mPreRamp = 0.0f;  // the shaped target of the last update (its pre-time-ramp result)
    float mFinal = 0.0f;    // the ramped and smoothed result
};

}  // namespace Vyk::Input
