#include "physsystems/GrindAirAdjust.h"

#include "physdata/ProcessedPhysIn.h"

namespace Vyk::Physics {

namespace {
constexpr GrindAirAdjustTuning kGrindAirAdjustDefaults{};
}  // namespace

const GrindAirAdjustTuning& DefaultGrindAirAdjustTuning() { return kGrindAirAdjustDefaults; }

GrindAirAdjustTuning GrindAirAdjustTuningFromAttributes() { return kGrindAirAdjustDefaults; }

GrindAirAdjust::GrindAirAdjust(const PhysOut* physOut, const ProcessedPhysIn* processedPhysIn)
    : mPhysOut(physOut), mProcessedPhysIn(processedPhysIn) {}

GrindAirAdjust::GrindAirAdjust(const PhysOut* physOut, const ProcessedPhysIn* processedPhysIn,
                               const GrindAirAdjustTuning& tuning)
    : GrindAirAdjust(physOut, processedPhysIn) {
    mHasFixedTuning = true;
    mFixedTuning = tuning;
}

void GrindAirAdjust::Start(const GrindAirAdjustIn& in) {
    mStarted = true;
    mGrindAirAdjustIn = in;
}

GrindAirAdjustOut GrindAirAdjust::UpdateGrindAdjust(const Mat&) { return {}; }

}  // namespace Vyk::Physics
