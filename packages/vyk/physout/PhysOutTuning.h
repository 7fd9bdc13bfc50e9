#pragma once
// Tuning of the audio and animation conditioners (docs/physics-tuning.md lists our values with
// their reasons, and the demo vault carries the same). Conditioners take them by value at
// construction, from the global tuning collection when the game has one.

#include "physutility/PIDFilter.h"

namespace Attrib::Gen {
class physics_animation;
class aud_general;
class aud_contacts;
}  // namespace Attrib::Gen

namespace Vyk::Physics {

// An n-point piecewise-linear curve, clamped to its end values.
template <int N> struct TuningCurve {
    float mX[N];
    float mY[N];
    float Evaluate(float x) const;
};
extern template struct TuningCurve<4>;
extern template struct TuningCurve<8>;
extern template struct TuningCurve<16>;

// N points evenly over [0, 1], from y0 to y1.
template <int N> constexpr TuningCurve<N> TuningRamp(float y0, float y1) {
    TuningCurve<N> c{};
    for (int i = 0; i < N; ++i) {
        c.mX[i] = float(i) / float(N - 1);
        c.mY[i] = y0 + (y1 - y0) * float(i) / float(N - 1);
    }
    return c;
}

// The points of an attribute point graph (big-endian x and y arrays).
template <int N, typename Graph> TuningCurve<N> TuningCurveOf(const Graph& graph) {
    TuningCurve<N> c{};
    for (int i = 0; i < N; ++i) {
        c.mX[i] = graph.mX[i];
        c.mY[i] = graph.mY[i];
    }
    return c;
}

struct PhysicsAnimationTuning {
    float mTargetLeanRange;        // divides the target lean angle (radians)
    float mTurnSpeedRange;         // divides the deck speed (m/s)
    TuningCurve<8> mTurnScaleBySpeed;
    float mWobbleLeanReduction;
    float mTargetLeanWeight;
    PhysicsControllerData mLeanFilter;
    PhysicsControllerData mLeanFilterSlow;
    PhysicsControllerData mDirectionFilter;
    PhysicsControllerData mDirectionFilterSlow;
    float mDirectionRange;
    float mQuicknessSmoothing;
    float mQuicknessRange;
    float mLeanChangeRange;
    float mQuicknessRateLimit;
    TuningCurve<8> mQuicknessRateByLeanChange;
    TuningCurve<8> mFastWeightByQuickness;
    float mHoldingSmoothing;
    float mHoldingThreshold;
    float mHoldingRate;
    float mReleaseRate;
    float mHoldingStepLimit;
    TuningCurve<4> mOutputSmoothingByWobble;
    TuningCurve<4> mLandingSpinSketchiness;
    TuningCurve<4> mLandingSideSpeedSketchiness;
};

struct AudioTuning {
    float mWheelSlideThreshold;    // aud_general "wheelslide", m/s of sideways deck speed
    float mWheelSlideRange;        // m/s above the threshold for a full slide
    float mWheelLandingSpeedRange; // aud_contacts, m/s into the ground for a full impact
};

const PhysicsAnimationTuning& DefaultPhysicsAnimationTuning();
const AudioTuning& DefaultAudioTuning();
// The values of attribute instances (a field the collection lacks reads 0).
PhysicsAnimationTuning PhysicsAnimationTuningFrom(const Attrib::Gen::physics_animation& atts);
AudioTuning AudioTuningFrom(const Attrib::Gen::aud_general& wheelSlide, const Attrib::Gen::aud_contacts& contacts);
// From the global tuning collection (physics_animation "default"; aud_general "wheelslide",
// aud_contacts "default") when the game has made it; our defaults otherwise.
PhysicsAnimationTuning PhysicsAnimationTuningFromAttributes();
AudioTuning AudioTuningFromAttributes();

// num / den, or 0 when den is 0, negative or not finite (reported once per name).
float TuningRatio(float num, float den, const char* name);

}  // namespace Vyk::Physics
