#include "code/input/WhipMotionDetector.h"

#include <cmath>

namespace Vyk::Input {

void WhipMotionDetector::Reset() {
    mLastPrincipalAccPeak = 0.0f;
    mWhipTimeout = 0;
    mCentrifugalAccMeetsThresholdTimer = 0;
}

float WhipMotionDetector::Update(float principal, float centrifugal, bool /*flag*/) {
    float& peak = mLastPrincipalAccPeak;
    // A peak cleared by the end of a lock-out takes the next value of either sign; otherwise a
    // zero peak would have no sign to match and the gate could never arm again.
    if (centrifugal >= mParameters.mCentrifugalThreshold) {
        ++mCentrifugalAccMeetsThresholdTimer;
        if (mCentrifugalAccMeetsThresholdTimer == 1 || peak == 0.0f ||
            (principal * peak > 0.0f && std::fabs(principal) > std::fabs(peak)))
            peak = principal;
    } else {
        peak = 0.0f;
        mCentrifugalAccMeetsThresholdTimer = 0;
    }
    if (mWhipTimeout > 0) {
        if (--mWhipTimeout == 0) peak = 0.0f;
        return 0.0f;
    }
    if (mCentrifugalAccMeetsThresholdTimer > mParameters.mGateSteps && std::fabs(peak) > mParameters.mPrincipalThreshold) {
        mWhipTimeout = mParameters.mTimeoutSteps;
        return peak > 0.0f ? 1.0f : -1.0f;
    }
    return 0.0f;
}

}  // namespace Vyk::Input
