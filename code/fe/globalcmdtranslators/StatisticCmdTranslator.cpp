#include "code/fe/globalcmdtranslators/StatisticCmdTranslator.h"

#include <array>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/LogBookBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/TricksBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/StringPool.h"
#include "vykchallenge/ChallengeTemplate.h"
#include "vykbecore/StatsData.h"
#include "vykscore/ScorableID.h"
#include "vykscore/TrickDatabase.h"
#include "vykscore/TrickScoringSettings.h"
#include "ztcore/Stdc.h"

namespace Vyk::FE {

const char* const StatisticCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_STATS_NAME(name) #name,
    CORVALO_STATS_METHODS(CORVALO_STATS_NAME)
#undef CORVALO_STATS_NAME
};

namespace {

BE::StatsBackEnd* Stats() { return BE::BackEndManager::Get<BE::StatsBackEnd>(); }
BE::LogBookBackend* LogBook() { return BE::BackEndManager::Get<BE::LogBookBackend>(); }
OvoValue* Text(const char* text) { return OvoValueFactory::CreateString(text ? text : ""); }
OvoValue* Int(int32_t n) { return OvoValueFactory::CreateInteger(n); }
OvoValue* Bool(bool b) { return OvoValueFactory::CreateBoolean(b ? 1 : 0); }

}  // namespace

void StatisticCmdTranslator::Initialize() {
#define CORVALO_STATS_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_STATS_METHODS(CORVALO_STATS_ADD)
#undef CORVALO_STATS_ADD
}

OvoValue* StatisticCmdTranslator::sMethod_GetStatCount(OvoValue*, int) {
    const BE::StatsBackEnd* stats = Stats();
    return Int(stats ? stats->GetStatsCount() : 0);
}

OvoValue* StatisticCmdTranslator::sMethod_GetStatTitle(OvoValue*, int) {
    const BE::StatsBackEnd* stats = Stats();
    return Text(stats ? stats->GetStatsName(BE::eStatistic(GetIntParam(0))) : "");
}

OvoValue* StatisticCmdTranslator::sMethod_GetStatValueText(OvoValue*, int) {
    BE::StatsBackEnd* stats = Stats();
    return Text(stats ? stats->GetStatsValue(BE::eStatistic(GetIntParam(0))) : "");
}

OvoValue* StatisticCmdTranslator::sMethod_GetMilestoneCount(OvoValue*, int) {
    const BE::StatsBackEnd* stats = Stats();
    return Int(stats ? stats->mNumMilestones : 0);
}

OvoValue* StatisticCmdTranslator::sMethod_GetMilestoneTitle(OvoValue*, int) {
    BE::StatsBackEnd* stats = Stats();
    return Text(stats ? stats->GetMilestoneName(GetIntParam(0)) : "");
}

OvoValue* StatisticCmdTranslator::sMethod_GetMilestoneValueText(OvoValue*, int) {
    BE::StatsBackEnd* stats = Stats();
    return Text(stats ? stats->GetMilestoneValue(GetIntParam(0)) : "");
}

OvoValue* StatisticCmdTranslator::sMethod_IsMilestoneAchieved(OvoValue*, int) {
    const BE::StatsBackEnd* stats = Stats();
    return Bool(stats && stats->IsMilestoneAchieved(GetIntParam(0)));
}

OvoValue* StatisticCmdTranslator::sMethod_GetNewPersonalBests(OvoValue*, int) {
    BE::StatsBackEnd* stats = Stats();
    std::array<OvoValue*, 2 * BE::kNumPersonalBests + 1> values{};
    int32_t m = 0;
    if (stats)
        for (int32_t id = 0; id < BE::kNumPersonalBests; ++id) m += stats->HasPersonalBestBeenTaggedForUI(id) ? 1 : 0;
    values[0] = Int(m);
    int32_t n = 1;
    if (stats) {
        for (int32_t id = 0; id < BE::kNumPersonalBests; ++id) {
            if (!stats->HasPersonalBestBeenTaggedForUI(id)) continue;
            stats->ClearPersonalBestUITag(id);
            values[size_t(n++)] = Text(stats->GetPersonalBestsName(id));  // both texts share a scratch buffer:
            values[size_t(n++)] = Text(stats->GetPersonalBestsValue(id));  // each is copied before the next
        }
    }
    OvoValue* array = OvoValueFactory::CreateArray(n, values.data());
    return array ? array : GetUndefinedValue();
}

OvoValue* StatisticCmdTranslator::sMethod_GetPersonalBestCount(OvoValue*, int) {
    const BE::StatsBackEnd* stats = Stats();
    return Int(stats ? stats->mNumPersonalBests : 0);
}

OvoValue* StatisticCmdTranslator::sMethod_GetPersonalBestTitle(OvoValue*, int) {
    BE::StatsBackEnd* stats = Stats();
    return Text(stats ? stats->GetPersonalBestsName(GetIntParam(0)) : "");
}

OvoValue* StatisticCmdTranslator::sMethod_GetPersonalBestValueText(OvoValue*, int) {
    BE::StatsBackEnd* stats = Stats();
    return Text(stats ? stats->GetPersonalBestsValue(GetIntParam(0)) : "");
}

OvoValue* StatisticCmdTranslator::sMethod_GetPastMissionCount(OvoValue*, int) {
    BE::LogBookBackend* logbook = LogBook();
    return Int(logbook ? logbook->GetPastMissionCount(GetIntParam(0)) : 0);
}

OvoValue* StatisticCmdTranslator::sMethod_GetPastMissionHeader(OvoValue*, int) {
    // The type's title label as the table holds it: the script's text field translates it. A type
    // outside the table has no header.
    const int32_t type = GetIntParam(0);
    const bool known = type >= 0 && type < Challenge::kNumChallengeTemplates;
    return Text(known ? Challenge::gChallengeTemplate[type].mTitle : "");
}

OvoValue* StatisticCmdTranslator::sMethod_GetPastMissionTitle(OvoValue*, int) {
    BE::LogBookBackend* logbook = LogBook();
    return Text(logbook ? logbook->GetMissionTitle(GetIntParam(0), GetIntParam(1)) : "");
}

OvoValue* StatisticCmdTranslator::sMethod_GetPastMissionStatus(OvoValue*, int) {
    BE::LogBookBackend* logbook = LogBook();
    const bool completed = logbook && logbook->GetMissionStatus(GetIntParam(0), GetIntParam(1));
    return Text(completed ? "ID_LOGBOOK_COMPLETED" : "ID_LOGBOOK_NOT_COMPLETED");  // labels: the script translates
}

OvoValue* StatisticCmdTranslator::sMethod_GetPastMissionScore(OvoValue*, int) {
    BE::LogBookBackend* logbook = LogBook();
    return Text(logbook ? logbook->GetMissionBestScore(GetIntParam(0), GetIntParam(1)) : "");
}

OvoValue* StatisticCmdTranslator::sMethod_IsCoverageUnlocked(OvoValue*, int) {
    const BE::UnlockablesBackEnd* unlocks = BE::BackEndManager::Get<BE::UnlockablesBackEnd>();
    const int64_t id = int64_t(GetIntParam(0)) * kCoveragePerRow + int64_t(GetIntParam(1));
    return Bool(unlocks && unlocks->IsUnlocked(BE::eUNLOCK_COVERAGE, uint64_t(id)));
}

OvoValue* StatisticCmdTranslator::sMethod_GetCoverageState(OvoValue*, int) {
    const BE::LogBookBackend* logbook = LogBook();
    return Int(logbook ? int32_t(logbook->GetCoverageStatus()) : 0);
}

OvoValue* StatisticCmdTranslator::sMethod_GetInjuryCount(OvoValue*, int) {
    const BE::StatsBackEnd* stats = Stats();
    return Int(stats ? int32_t(stats->GetInjuryCount(GetIntParam(0), GetIntParam(1))) : 0);
}

OvoValue* StatisticCmdTranslator::sMethod_GetInjuryGroupTextValue(OvoValue*, int) {
    BE::StatsBackEnd* stats = Stats();
    return Text(stats ? stats->GetInjuryGroupTextValue(GetIntParam(0), GetIntParam(1)) : "");
}

OvoValue* StatisticCmdTranslator::TrickCounts(int32_t trickType) {
    const Score::TrickDatabase* database = Score::TrickScoringSettings::sTrickDatabase;
    const uint32_t count = database ? database->GetNumTricksInAttribulator() : 0;
    OvoObject* list = CreateNewOvoObject(int(4 * count + 1));
    if (!list) return GetUndefinedValue();
    const BE::TricksBackEnd* tricks = BE::BackEndManager::Get<BE::TricksBackEnd>();
    int32_t selected = 0;
    char name[32];
    for (uint32_t t = 0; t < count; ++t) {
        const Score::TrickScoringSettings settings(t);
        if (!settings.IsValid() || int32_t(settings.mTrickType) != trickType) continue;
        // The back end counts a trick under its scorable name; the list shows its name label.
        const char* key = settings.GetTrickName();
        zt::core::stdc::Snprintf(name, sizeof name, "trickName%d", int(selected));
        AddReturnParam(list, name, settings.mTrickNameHal ? settings.mTrickNameHal : "");
        zt::core::stdc::Snprintf(name, sizeof name, "trickAttempt%d", int(selected));
        AddReturnParam(list, name, int32_t(tricks ? tricks->GetTrickAttemptCount(key) : 0));
        zt::core::stdc::Snprintf(name, sizeof name, "trickSuccess%d", int(selected));
        AddReturnParam(list, name, int32_t(tricks ? tricks->GetTrickSuccessCount(key) : 0));
        zt::core::stdc::Snprintf(name, sizeof name, "trickFail%d", int(selected));
        AddReturnParam(list, name, int32_t(tricks ? tricks->GetTrickWipeoutCount(key) : 0));
        ++selected;
    }
    AddReturnParam(list, "size", selected);
    return list;
}

OvoValue* StatisticCmdTranslator::sMethod_GetGrinds(OvoValue*, int) { return TrickCounts(Score::eTrickTypeGrind); }
OvoValue* StatisticCmdTranslator::sMethod_GetGrabs(OvoValue*, int) { return TrickCounts(Score::eTrickTypeGrab); }
OvoValue* StatisticCmdTranslator::sMethod_GetFlips(OvoValue*, int) { return TrickCounts(Score::eTrickTypeFlip); }

}  // namespace Vyk::FE
