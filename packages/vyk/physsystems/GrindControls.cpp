#include "physsystems/GrindControls.h"

#include <algorithm>
#include <cmath>

#include "physdata/GrindRecords.h"
#include "physdata/ProcessedPhysIn.h"
#include "physsystems/GrindUtils.h"

namespace Vyk::Physics {

namespace {

namespace fpu = zt::math::fpu;

constexpr float kNoInput = 0.01f;
constexpr float kLooseEndUp = 0.71f;         // the loose end held up when the board pitches toward it
constexpr float kSteepPitch = 0.26f;         // |normal . forward| beyond which only one sign of input counts
constexpr float kPitchedAway = -0.25f;
constexpr float kLooseEndRise = 0.5f;
constexpr float kLeftRightDeadZone = 0.25f;
constexpr float kLeftRightScale = 0.79f;
constexpr float kLeftRightLimit = 0.85f;

float Cube(float x) { return x * x * x; }

float Smooth(float old, float target, float a) {
    const float v = a * old + (1.0f - a) * target;
    return std::fabs(v) < GrindControls::kZeroBelow ? 0.0f : v;
}

}  // namespace

GrindControls::GrindControls(const ProcessedPhysIn* processedPhysIn) : mProcessedPhysIn(processedPhysIn) {}

void GrindControls::UpdateControls(GrindInvestigation& inv) {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    float targetLR = 0.0f, targetUD = 0.0f;
    bool alternative = false;
    if (inv.mIsGrindPossible && inv.mGrindType == GRIND_TYPE_5050) {
        targetUD = Cube(p.mGrindUpDown);
    } else if (inv.mIsGrindPossible && inv.mGrindType == GRIND_TYPE_5_O) {
        const bool flipped = p.mSkateboardFlipped;
        const bool onFront = inv.mGrindOnFront;
        const bool r = flipped ? !onFront : onFront;
        const float flipSign = flipped ? -1.0f : 1.0f;
        const float d = fpu::Dot(inv.mGrindNormal, p.mDeckTransform.zAxis);
        const float pitch = (r ? -d : d) * flipSign;
        float u = p.mGrindUpDown;
        if (pitch > 0.0f && std::fabs(u) <= kNoInput) u = r ? -kLooseEndUp : kLooseEndUp;
        // Any of the rules below bending the input picks the quicker smoothing, even when a later
        // one bends it back.
        auto bend = [&](float v) {
            alternative = alternative || v != u;
            u = v;
        };
        if (std::fabs(d) > kSteepPitch) bend(r ? std::min(u, 0.0f) : std::max(u, 0.0f));
        if (pitch < kPitchedAway) bend(r ? std::max(u, 0.0f) : std::min(u, 0.0f));
        if (inv.mLooseEndMustRise) {
            const float s = flipSign * (onFront ? 1.0f : -1.0f);
            bend(s > 0.0f ? std::min(u + kLooseEndRise, 1.0f) : std::max(u - kLooseEndRise, -1.0f));
        }
        targetUD = Cube(u);
        targetLR = Cube(std::clamp(kLeftRightScale * GrindUtils::AdjustControlForDeadZone(p.mGrindStabilityNudge, kLeftRightDeadZone),
                                   -kLeftRightLimit, kLeftRightLimit));
    }
    mTruckGrindControlLR = Smooth(mTruckGrindControlLR, targetLR, kSmoothing);
    mTruckGrindControlUD = Smooth(mTruckGrindControlUD, targetUD, alternative ? kAlternativeSmoothing : kSmoothing);
    inv.mTruckGrindControlLR = mTruckGrindControlLR;
    inv.mTruckGrindControlUD = mTruckGrindControlUD;
}

}  // namespace Vyk::Physics
