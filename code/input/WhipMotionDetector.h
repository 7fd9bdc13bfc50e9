#pragma once
// Detects a whip of the Remote: a peak of the principal acceleration while the centrifugal
// acceleration holds the gate open long enough, then a lock-out before the next. Main thread.

#include <cstdint>

namespace Vyk::Input {

class WhipMotionDetector {
public:
    struct Parameters {  // four words, in this order, from the caller's attribute data
        float mPrincipalThreshold = 0.0f;
        float mCentrifugalThreshold = 0.0f;
        uint32_t mTimeoutSteps = 0;  // the lock-out, in updates
        uint32_t mGateSteps = 0;     // gated samples that must be exceeded
    };

    WhipMotionDetector() { Reset(); }
    void Reset();
    void SetParameters(const Parameters& p) { mParameters = p; }
    const Parameters& GetParameters() const { return mParameters; }
    // +1 or -1 (the peak's sign) on the update that completes a whip, else 0. The flag is unused.
    float Update(float principalAcc, float centrifugalAcc, bool flag);

    Parameters mParameters;  // filled by the caller

private:
    float mLastPrincipalAccPeak = 0.0f;
    uint32_t mWhipTimeout = 0;
    uint32_t mCentrifugalAccMeetsThresholdTimer = 0;  // gated samples so far
};

}  // namespace Vyk::Input
