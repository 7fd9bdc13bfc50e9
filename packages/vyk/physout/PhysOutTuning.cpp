#include "physout/PhysOutTuning.h"

#include <cmath>
#include <cstring>

#include "platform/os/OSReport.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "scaffold/PointGraphEval.h"

namespace Vyk::Physics {

template <int N> float TuningCurve<N>::Evaluate(float x) const { return PointGraphEval::Evaluate(N, mX, mY, x); }
template struct TuningCurve<4>;
template struct TuningCurve<8>;
template struct TuningCurve<16>;

namespace {

constexpr PhysicsAnimationTuning kPhysicsAnimation{
    .mTargetLeanRange = 0.6f,
    .mTurnSpeedRange = 8.0f,
    .mTurnScaleBySpeed = TuningRamp<8>(1.0f, 0.6f),
    .mWobbleLeanReduction = 0.5f,
    .mTargetLeanWeight = 0.7f,
    .mLeanFilter = {0.3f, 0.0f, 0.0f, 0.5f},
    .mLeanFilterSlow = {0.08f, 0.0f, 0.0f, 0.5f},
    .mDirectionFilter = {0.3f, 0.0f, 0.0f, 0.5f},
    .mDirectionFilterSlow = {0.08f, 0.0f, 0.0f, 0.5f},
    .mDirectionRange = 0.2f,
    .mQuicknessSmoothing = 0.2f,
    .mQuicknessRange = 0.1f,
    .mLeanChangeRange = 0.05f,
    .mQuicknessRateLimit = 0.1f,
    .mQuicknessRateByLeanChange = TuningRamp<8>(0.5f, 1.0f),
    .mFastWeightByQuickness = TuningRamp<8>(0.0f, 1.0f),
    .mHoldingSmoothing = 0.1f,
    .mHoldingThreshold = 0.01f,
    .mHoldingRate = 0.05f,
    .mReleaseRate = 0.2f,
    .mHoldingStepLimit = 0.02f,
    .mOutputSmoothingByWobble = TuningRamp<4>(0.5f, 0.2f),
    .mLandingSpinSketchiness = TuningRamp<4>(0.0f, 1.0f),
    .mLandingSideSpeedSketchiness = TuningRamp<4>(0.0f, 1.0f),
};

constexpr AudioTuning kAudio{.mWheelSlideThreshold = 0.5f, .mWheelSlideRange = 3.0f, .mWheelLandingSpeedRange = 4.0f};

// Names already reported; the list is short (one per tuning divisor).
constexpr int kMaxReported = 32;
const char* gReported[kMaxReported];
int gReportedCount = 0;

}  // namespace

const PhysicsAnimationTuning& DefaultPhysicsAnimationTuning() { return kPhysicsAnimation; }
const AudioTuning& DefaultAudioTuning() { return kAudio; }

namespace {

PhysicsControllerData Gains(const Attrib::Gen::ControllerData4& d) { return {d.mPVal, d.mIVal, d.mDVal, d.mIntegralVal}; }

}  // namespace

PhysicsAnimationTuning PhysicsAnimationTuningFrom(const Attrib::Gen::physics_animation& a) {
    return {
        .mTargetLeanRange = a.target_lean_range(),
        .mTurnSpeedRange = a.turn_speed_range(),
        .mTurnScaleBySpeed = TuningCurveOf<8>(a.turn_scale_by_speed()),
        .mWobbleLeanReduction = a.wobble_lean_reduction(),
        .mTargetLeanWeight = a.target_lean_weight(),
        .mLeanFilter = Gains(a.lean_filter()),
        .mLeanFilterSlow = Gains(a.slow_lean_filter()),
        .mDirectionFilter = Gains(a.direction_filter()),
        .mDirectionFilterSlow = Gains(a.slow_direction_filter()),
        .mDirectionRange = a.direction_range(),
        .mQuicknessSmoothing = a.quickness_smoothing(),
        .mQuicknessRange = a.quickness_range(),
        .mLeanChangeRange = a.lean_change_range(),
        .mQuicknessRateLimit = a.quickness_rate_limit(),
        .mQuicknessRateByLeanChange = TuningCurveOf<8>(a.quickness_rate_by_lean_change()),
        .mFastWeightByQuickness = TuningCurveOf<8>(a.fast_weight_by_quickness()),
        .mHoldingSmoothing = a.holding_smoothing(),
        .mHoldingThreshold = a.holding_threshold(),
        .mHoldingRate = a.holding_rate(),
        .mReleaseRate = a.release_rate(),
        .mHoldingStepLimit = a.holding_step_limit(),
        .mOutputSmoothingByWobble = TuningCurveOf<4>(a.output_smoothing_by_wobble()),
        .mLandingSpinSketchiness = TuningCurveOf<4>(a.landing_spin_sketchiness()),
        .mLandingSideSpeedSketchiness = TuningCurveOf<4>(a.landing_side_speed_sketchiness()),
    };
}

AudioTuning AudioTuningFrom(const Attrib::Gen::aud_general& wheelSlide, const Attrib::Gen::aud_contacts& contacts) {
    return {.mWheelSlideThreshold = wheelSlide.WheelSlideThreshold(),
            .mWheelSlideRange = wheelSlide.WheelSlideRange(),
            .mWheelLandingSpeedRange = contacts.WheelLandingSpeedRange()};
}

PhysicsAnimationTuning PhysicsAnimationTuningFromAttributes() {
    const GlobalAttributeCollection* globals = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    if (!globals || !globals->physics_animation_default) return kPhysicsAnimation;
    return PhysicsAnimationTuningFrom(*globals->physics_animation_default);
}

AudioTuning AudioTuningFromAttributes() {
    const GlobalAttributeCollection* globals = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    if (!globals || !globals->aud_general_wheelslide || !globals->aud_contacts_default) return kAudio;
    return AudioTuningFrom(*globals->aud_general_wheelslide, *globals->aud_contacts_default);
}

float TuningRatio(float num, float den, const char* name) {
    if (den > 0.0f && std::isfinite(den)) return num / den;
    for (int i = 0; i < gReportedCount; ++i)
        if (std::strcmp(gReported[i], name) == 0) return 0.0f;
    if (gReportedCount < kMaxReported) gReported[gReportedCount++] = name;
    OSReport("physics output: tuning value %s is %g; its ratio counts as 0\n", name, double(den));
    return 0.0f;
}

}  // namespace Vyk::Physics
