#include "vykhuddata/HUDDataFactory.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "vykhuddata/HUDData.h"

namespace Vyk::HUD {

namespace {

template <typename T> IHUDData* Make() { return new (dizov::kMemCategory_FE, "hud_data", 0) T; }

struct Maker {
    const char* name;
    IHUDData* (*make)();
};
// Compared in this order; the first match makes the record.
constexpr Maker kMakers[] = {
    {TimerHUDData::kHUDName, &Make<TimerHUDData>},
    {TrickTrialTimerHUDData::kHUDName, &Make<TrickTrialTimerHUDData>},
    {OutOfBoundTimerHUDData::kHUDName, &Make<OutOfBoundTimerHUDData>},
    {CentralHUDData::kHUDName, &Make<CentralHUDData>},
    {CountdownHUDData::kHUDName, &Make<CountdownHUDData>},
    {ObjectiveHUDData::kHUDName, &Make<ObjectiveHUDData>},
    {SignUpData::kHUDName, &Make<SignUpData>},
    {TrickDisplayHUDData::kHUDName, &Make<TrickDisplayHUDData>},
    {AnywhereToggleHUDData::kHUDName, &Make<AnywhereToggleHUDData>},
    {AnywhereBrowserHUDData::kHUDName, &Make<AnywhereBrowserHUDData>},
    {MOMacroManagementData::kHUDName, &Make<MOMacroManagementData>},
    {GatesHUDData::kHUDName, &Make<GatesHUDData>},
    {GatePassedHUDData::kHUDName, &Make<GatePassedHUDData>},
    {ScoreboardHUDData::kHUDName, &Make<ScoreboardHUDData>},
    {CellmoIconHUDData::kHUDName, &Make<CellmoIconHUDData>},
    {MOIconHUDData::kHUDName, &Make<MOIconHUDData>},
    {LowBatteryHUDData::kHUDName, &Make<LowBatteryHUDData>},
    {SubtitleHUDData::kHUDName, &Make<SubtitleHUDData>},
    {CommentHUDData::kHUDName, &Make<CommentHUDData>},
    {TutorialHUDData::kHUDName, &Make<TutorialHUDData>},
    {WipeoutHUDData::kHUDName, &Make<WipeoutHUDData>},
    {IntentionalWipeoutHUDData::kHUDName, &Make<IntentionalWipeoutHUDData>},
    {SessionMarkerHUDData::kHUDName, &Make<SessionMarkerHUDData>},
    {BalanceBoardTricksHUDData::kHUDName, &Make<BalanceBoardTricksHUDData>},
    {PartyPlayCelebrationHUDData::kHUDName, &Make<PartyPlayCelebrationHUDData>},
};
constexpr uint32_t kRecordClasses = sizeof kMakers / sizeof kMakers[0];
static_assert(kRecordClasses == 25);

}  // namespace

IHUDData* HUDDataFactory::CreateHUDData(const char* componentName) {
    struct Hashes {
        uint32_t of[kRecordClasses];
        Hashes() {
            for (uint32_t i = 0; i < kRecordClasses; ++i) of[i] = GetHashValue32(kMakers[i].name);
        }
    };
    static const Hashes kHashes;  // each name hashed once, on first use
    if (!componentName || !componentName[0]) return nullptr;
    const uint32_t key = GetHashValue32(componentName);
    for (uint32_t i = 0; i < kRecordClasses; ++i)
        if (kHashes.of[i] == key) return kMakers[i].make();
    return nullptr;
}

}  // namespace Vyk::HUD
