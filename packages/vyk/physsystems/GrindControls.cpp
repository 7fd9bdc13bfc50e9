#include "physsystems/GrindControls.h"

#include "physdata/GrindRecords.h"

namespace Vyk::Physics {

GrindControls::GrindControls(const ProcessedPhysIn* processedPhysIn) : mProcessedPhysIn(processedPhysIn) {}

void GrindControls::UpdateControls(GrindInvestigation& investigation) {
    investigation.mTruckGrindControlLR = mTruckGrindControlLR;
    investigation.mTruckGrindControlUD = mTruckGrindControlUD;
}

}  // namespace Vyk::Physics
