#pragma once
// "OwnTheLot": the career screens' challenge lists (career, milestones, hall of meat and party
// play), a level's or the city's relevance, ownership and completion, which levels may be
// visited, the career objective and the special contest flow. Everything is computed on each
// call from the progression, the profile, the statistics and the challenges' data. A level
// outside 0-21 (21: every level) reads as a level without challenges; an event type outside
// 0-3 selects no challenge type.

#include <cstdint>

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#define CORVALO_OWNTHELOT_METHODS(X)                                                                             \
    X(GetAllCareerChallenges) X(GetAllMilestoneChallenges) X(GetAllHallOfMeatChallenges)                         \
    X(GetLevelRelevantOwnedAndCompletion) X(GetCityRelevantOwnedAndCompletion) X(RelevantInternationalChallenge) \
    X(RelevantChallengeElsewhere) X(IsWorldMapAvailable) X(IsLevelAvailable) X(IsFreeDozozAvailable) X(IsCityLevel) \
    X(GetMultiplayerChallenges) X(IsMultiplayerChallengeTypeAvailable) X(GetCareerObjectiveText)                 \
    X(SetSpecialFlowChallengeKey)

namespace Vyk::FE {

class OwnTheLotCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 15;
    static const char* const kMethodNames[kNumMethods];
    static constexpr uint32_t kTutorialObjectiveHash = 434528527u;  // 0x19E6610F
    static constexpr int32_t kFirstPlayableLevel = 6;
    static constexpr int32_t kLastPlayableLevel = 20;
    static constexpr int32_t kAllLevels = 21;
    static constexpr int32_t kNoType = -1;

    // Counts of one level (or summed over several) that its completion is made of.
    struct Completion {
        int32_t won = 0, owned = 0, all = 0;           // career challenges won, owned (killed), in total
        int32_t ownTheLot = 0, hallOfMeat = 0;          // those two special challenges completed
    };
    struct Relevance {
        bool relevant = false;
        bool special = false;
    };

    OwnTheLotCmdTranslator() : OvoBaseCmdTranslator("OwnTheLot") {}
    void Initialize() override;

#define CORVALO_OWNTHELOT_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_OWNTHELOT_METHODS(CORVALO_OWNTHELOT_DECLARE)
#undef CORVALO_OWNTHELOT_DECLARE

    // (O + W + H + 2K) x 100 / (2N + specialPoints), truncated: a won challenge is worth one
    // point, an owned one two, each special challenge one.
    static int32_t CompletionPercent(const Completion& c, int32_t specialPoints);
    static Completion CountLevel(int32_t level);
    // The relevance scan of one level; true when it found a special challenge (the search stops).
    static bool ScanLevel(int32_t level, Relevance& r);
    // The challenge type a party-play event type selects; kNoType outside 0-3.
    static int32_t EventChallengeType(int32_t eventType);
    static bool IsLevelArgument(int32_t level) { return level >= 0 && level <= kAllLevels; }
};

}  // namespace Vyk::FE
