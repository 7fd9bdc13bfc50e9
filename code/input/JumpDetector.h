#pragma once
// Spots a jump on the Balance Board from its total weight: a peak well above the rider's weight
// with a clear dip on both sides of it inside the last 20 samples. Main thread, once a step.

#include <cstdint>

namespace Vyk::Input {

class JumpDetector {
public:
    static constexpr uint32_t kWindow = 20;  // samples held, and updates without a report after one
    static constexpr float kCalibrationWeightMultiple = 2.2f;
    static constexpr float kLowestAllowedPeak = 40.0f;  // the threshold without a calibration
    static constexpr float kLeadingEdgeMultiple = 1.0f / 2.2f;
    static constexpr float kTrailingEdgeMultiple = 1.0f / 2.2f;

    JumpDetector() { Reset(); }
    void Reset();                                           // empties the window; no jump for 19 updates
    void Update(float totalWeight, float calibrationWeight);  // one sample of the board's total
    bool JumpDetected() const { return mTicksSinceLastJump == 0; }  // this update found one
    uint32_t GetTicksSinceLastJump() const { return mTicksSinceLastJump; }

private:
    float mValueBuffer[kWindow] = {};  // ring, oldest at mFirst
    uint32_t mFirst = 0;
    uint32_t mCount = 0;
    uint32_t mTicksSinceLastJump = 1;
};

}  // namespace Vyk::Input
