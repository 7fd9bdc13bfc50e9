#pragma once
// The player's grind inputs as two smoothed truck controls of the grind record: left-right yaws the
// board on the rail, up-down pitches it. Only the 50-50 and the 5-0 use them.

#include "ztmath/Vector.h"

namespace Vyk::Physics {

struct GrindInvestigation;
struct ProcessedPhysIn;

class GrindControls {
public:
    static constexpr float kSmoothing = 0.91f;
    static constexpr float kAlternativeSmoothing = 0.76f;  // when the 5-0's rules bent the input
    static constexpr float kZeroBelow = 0.0001f;

    explicit GrindControls(const ProcessedPhysIn* processedPhysIn);

    void UpdateControls(GrindInvestigation& investigation);  // writes the record's truck controls

    float GetTruckGrindControlLR() const { return mTruckGrindControlLR; }
    float GetTruckGrindControlUD() const { return mTruckGrindControlUD; }

private:
    const ProcessedPhysIn* mProcessedPhysIn;
    float mTruckGrindControlLR = 0.0f;
    float mTruckGrindControlUD = 0.0f;
};

}  // namespace Vyk::Physics
