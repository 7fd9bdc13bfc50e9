#include "physsystems/GrindEngagement.h"

#include "physdata/GrindRecords.h"

namespace Vyk::Physics {

namespace {
constexpr GrindEngagementTuning kGrindEngagement{};
}  // namespace

const GrindEngagementTuning& DefaultGrindEngagementTuning() { return kGrindEngagement; }
GrindEngagementTuning GrindEngagementTuningFromAttributes() { return kGrindEngagement; }

GrindEngagement::GrindEngagement(ProcessedPhysIn* processedPhysIn, class Wipeout* wipeout)
    : mProcessedPhysIn(processedPhysIn), mWipeout(wipeout) {}
GrindEngagement::GrindEngagement(ProcessedPhysIn* processedPhysIn, class Wipeout* wipeout,
                                 const GrindEngagementTuning& tuning)
    : mProcessedPhysIn(processedPhysIn), mWipeout(wipeout), mFixedTuning(tuning) {}

GrindEngagementTuning GrindEngagement::Tuning() const {
    return mFixedTuning ? *mFixedTuning : GrindEngagementTuningFromAttributes();
}

void GrindEngagement::Update(GrindInvestigation& investigation) { investigation.mGrindImpactSpeed = 0.0f; }
bool GrindEngagement::DropCondition() const { return false; }
bool GrindEngagement::CheckForOffBalance(const GrindInvestigation&) const { return false; }
void GrindEngagement::Wipeout(GrindInvestigation& investigation, WipeoutType) { investigation.mIsGrindPossible = false; }
void GrindEngagement::ConsiderGrabbingTipslide(GrindInvestigation&) {}
GrindEngagement::Vec3 GrindEngagement::DecideEngagement(GrindInvestigation&) { return {0.0f, 0.0f, 0.0f}; }
void GrindEngagement::MeasureImpact(GrindInvestigation&, const Vec3&) {}

}  // namespace Vyk::Physics
