#include "code/input/JumpDetector.h"

namespace Vyk::Input {

void JumpDetector::Reset() {
    mFirst = mCount = 0;
    mTicksSinceLastJump = 1;
}

void JumpDetector::Update(float totalWeight, float calibrationWeight) {
    if (mCount < kWindow) {
        mValueBuffer[(mFirst + mCount++) % kWindow] = totalWeight;
    } else {
        mValueBuffer[mFirst] = totalWeight;
        mFirst = (mFirst + 1) % kWindow;
    }
    if (mTicksSinceLastJump < kWindow) {
        ++mTicksSinceLastJump;
        return;
    }
    const float threshold = calibrationWeight > 0.0f ? calibrationWeight * kCalibrationWeightMultiple : kLowestAllowedPeak;
    auto at = [&](uint32_t i) { return mValueBuffer[(mFirst + i) % kWindow]; };

    // The first maximum; it can have a sample on each side only when it is neither end.
    uint32_t peak = 0;
    for (uint32_t i = 1; i < mCount; ++i)
        if (at(i) > at(peak)) peak = i;
    bool jump = false;
    if (peak > 0 && peak + 1 < mCount) {
        const float p = at(peak);
        float before = at(0), lowBefore = at(0), lowAfter = at(peak + 1);
        for (uint32_t i = 1; i < peak; ++i) {
            if (at(i) > before) before = at(i);
            if (at(i) < lowBefore) lowBefore = at(i);
        }
        for (uint32_t i = peak + 2; i < mCount; ++i)
            if (at(i) < lowAfter) lowAfter = at(i);
        jump = p > threshold && before > threshold && lowBefore < p * kLeadingEdgeMultiple &&
               lowAfter < p * kTrailingEdgeMultiple;
    }
    if (jump) {
        mTicksSinceLastJump = 0;
        mFirst = mCount = 0;
    } else {
        ++mTicksSinceLastJump;
    }
}

}  // namespace Vyk::Input
