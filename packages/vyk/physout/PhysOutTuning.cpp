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

namespace {

constexpr TuningCurve<8> Ramp8(float y0, float y1) {
    TuningCurve<8> c{};
    for (int i = 0; i < 8; ++i) {
        c.mX[i] = float(i) / 7.0f;
        c.mY[i] = y0 + (y1 - y0) * float(i) / 7.0f;
    }
    return c;
}

constexpr TuningCurve<4> Ramp4(float y0, float y1) {
    TuningCurve<4> c{};
    for (int i = 0; i < 4; ++i) {
        c.mX[i] = float(i) / 3.0f;
        c.mY[i] = y0 + (y1 - y0) * float(i) / 3.0f;
    }
    return c;
}

constexpr PhysicsAnimationTuning kPhysicsAnimation{
    .mTargetLeanRange = 0.6f,
    .mTurnSpeedRange = 8.0f,
    .mTurnScaleBySpeed = Ramp8(1.0f, 0.6f),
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
    .mQuicknessRateByLeanChange = Ramp8(0.5f, 1.0f),
    .mFastWeightByQuickness = Ramp8(0.0f, 1.0f),
    .mHoldingSmoothing = 0.1f,
    .mHoldingThreshold = 0.01f,
    .mHoldingRate = 0.05f,
    .mReleaseRate = 0.2f,
    .mHoldingStepLimit = 0.02f,
    .mOutputSmoothingByWobble = Ramp4(0.5f, 0.2f),
    .mLandingSpinSketchiness = Ramp4(0.0f, 1.0f),
    .mLandingSideSpeedSketchiness = Ramp4(0.0f, 1.0f),
};

constexpr AudioTuning kAudio{.mWheelSlideThreshold = 0.5f, .mWheelSlideRange = 3.0f, .mWheelLandingSpeedRange = 4.0f};

// Names already reported; the list is short (one per tuning divisor).
constexpr int kMaxReported = 32;
const char* gReported[kMaxReported];
int gReportedCount = 0;

}  // namespace

const PhysicsAnimationTuning& DefaultPhysicsAnimationTuning() { return kPhysicsAnimation; }
const AudioTuning& DefaultAudioTuning() { return kAudio; }

AudioTuning AudioTuningFromAttributes() {
    const GlobalAttributeCollection* globals = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    if (!globals || !globals->aud_general_wheelslide || !globals->aud_contacts_default) return kAudio;
    return {.mWheelSlideThreshold = globals->aud_general_wheelslide->WheelSlideThreshold(),
            .mWheelSlideRange = globals->aud_general_wheelslide->WheelSlideRange(),
            .mWheelLandingSpeedRange = globals->aud_contacts_default->WheelLandingSpeedRange()};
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
