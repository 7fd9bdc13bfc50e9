#pragma once
// "Stats": the statistics and logbook pages: statistics, milestones, personal bests (the new
// ones are reported once: asking clears their tags), past missions by challenge type, coverage,
// injuries and the attempt, success and wipeout counts of the grind, grab and flip tricks.
// Indices are the back ends' to check; an out-of-range one reads as empty or zero.

#include <cstdint>

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#define CORVALO_STATS_METHODS(X)                                                                              \
    X(GetStatCount) X(GetStatTitle) X(GetStatValueText) X(GetMilestoneCount) X(GetMilestoneTitle)              \
    X(GetMilestoneValueText) X(IsMilestoneAchieved) X(GetNewPersonalBests) X(GetPersonalBestCount)             \
    X(GetPersonalBestTitle) X(GetPersonalBestValueText) X(GetPastMissionCount) X(GetPastMissionHeader)         \
    X(GetPastMissionTitle) X(GetPastMissionStatus) X(GetPastMissionScore) X(IsCoverageUnlocked)                \
    X(GetCoverageState) X(GetInjuryCount) X(GetInjuryGroupTextValue) X(GetGrinds) X(GetGrabs) X(GetFlips)

namespace Vyk::FE {

class StatisticCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 23;
    static const char* const kMethodNames[kNumMethods];
    static constexpr int32_t kCoveragePerRow = 7;

    StatisticCmdTranslator() : OvoBaseCmdTranslator("Stats") {}
    void Initialize() override;

#define CORVALO_STATS_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_STATS_METHODS(CORVALO_STATS_DECLARE)
#undef CORVALO_STATS_DECLARE

    // The counts of the tricks of one type, as an indexed list.
    static OvoValue* TrickCounts(int32_t trickType);
};

}  // namespace Vyk::FE
