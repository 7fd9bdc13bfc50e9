#include "physsystems/GrindBalance.h"

#include "physdata/GrindRecords.h"

namespace Vyk::Physics {

namespace {
constexpr GrindBalanceTuning kGrindBalance{};
}  // namespace

const GrindBalanceTuning& DefaultGrindBalanceTuning() { return kGrindBalance; }
GrindBalanceTuning GrindBalanceTuningFromAttributes() { return kGrindBalance; }

GrindBalance::GrindBalance(const ProcessedPhysIn* processedPhysIn) : mProcessedPhysIn(processedPhysIn) {}
GrindBalance::GrindBalance(const ProcessedPhysIn* processedPhysIn, const GrindBalanceTuning& tuning)
    : mProcessedPhysIn(processedPhysIn), mFixedTuning(tuning) {}

GrindBalanceTuning GrindBalance::Tuning() const { return mFixedTuning ? *mFixedTuning : GrindBalanceTuningFromAttributes(); }

void GrindBalance::Update(GrindInvestigation& investigation, const IIsland& island) {
    UpdateTargetUpVector(investigation);
    UpdateExitLean(investigation);
    UpdateForceExit(investigation, island);
}

void GrindBalance::UpdateTargetUpVector(GrindInvestigation&) {}
void GrindBalance::UpdateExitLean(GrindInvestigation&) {}
void GrindBalance::UpdateForceExit(GrindInvestigation&, const IIsland&) const {}

}  // namespace Vyk::Physics
