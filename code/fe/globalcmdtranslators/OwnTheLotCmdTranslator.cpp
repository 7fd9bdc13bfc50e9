#include "code/fe/globalcmdtranslators/OwnTheLotCmdTranslator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "Localizer/LocalizerManager.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "activitymanager/ActivityUtils.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/LanguageManager.h"
#include "code/fe/globalcmdtranslators/TranslatorText.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/challenge/ChallengeFlowManager.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/StringPool.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztcore/Stdc.h"

namespace Vyk::FE {

const char* const OwnTheLotCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_OWNTHELOT_NAME(name) #name,
    CORVALO_OWNTHELOT_METHODS(CORVALO_OWNTHELOT_NAME)
#undef CORVALO_OWNTHELOT_NAME
};

namespace {

using Info = cProgressionManager::ChallengeInfo;
using Loc = Qe::Localizer::LocalizerManager;

constexpr uint32_t kOpen = 0x1, kWon = 0x10, kOwned = 0x100, kEvery = 0x1000;
constexpr int32_t kTypeRaceTime = 13, kTypeRaceTrick = 14;

enum class Score { Number, Time, Currency };

cProgressionManager* Progression() { return dizov::SingletonHolder<cProgressionManager>::Get(); }
Challenge::VykChallengeSystem* Challenges() { return Simulation::GetChallengeSystem(); }

Attrib::Gen::challenge_global_data GlobalData(uint64_t key) { return ChallengeRuntime::cActivity::GetGlobalDataFromChallenge(key); }

const char* TextOf(const ptr32<const char>& text) { return text.get() ? text.get() : ""; }

bool Completed(int32_t status) { return status == Challenge::eChallengeFlow_Win || status == Challenge::eChallengeFlow_Kill; }

// A score truncated toward zero; a value no long holds (a damaged save) reads as 0.
long Truncate(float value) { return std::fabs(value) < 2.0e9f ? long(value) : 0; }

// The chapter a record names, from its fixed text (not always terminated in a damaged table).
int32_t ChapterOf(const cProgressionManager::Record& record) {
    char text[sizeof record.mChapter + 1] = {};
    std::memcpy(text, record.mChapter, sizeof record.mChapter);
    return int32_t(std::atoi(text));
}

float BestScore(uint64_t key) {
    const cProgressionManager* progression = Progression();
    const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    return progression && profile ? profile->GetBestScores(progression->FindIndex(key)) : 0.0f;
}

void ScoreText(float best, Score kind, char* out, uint32_t size) {
    const long whole = Truncate(best);
    if (whole == 0) {
        LocalisedText("CMN_HYPHEN", {}, out, size);
        return;
    }
    switch (kind) {
    case Score::Time: Loc::FormatTime(out, size, 0, 0, whole, Truncate(100.0f * best) % 100, false, 0); break;
    case Score::Currency: Loc::FormatCurrency(out, size, best, false); break;
    case Score::Number: Loc::FormatNumber(out, size, whole, false); break;
    }
}

void Member(OvoObject* object, const char* format, int32_t index, const char* value) {
    char name[32];
    zt::core::stdc::Snprintf(name, sizeof name, format, int(index));
    OvoBaseCmdTranslator::AddReturnParam(object, name, value);
}

void Member(OvoObject* object, const char* format, int32_t index, int32_t value) {
    char name[32];
    zt::core::stdc::Snprintf(name, sizeof name, format, int(index));
    OvoBaseCmdTranslator::AddReturnParam(object, name, value);
}

bool IsCity(int32_t level) {
    for (int32_t i = 0; i < int32_t(BE::OrlimarLevels.size()); ++i)
        if (BE::GameBackEnd::GetCityLevel(i) == level) return true;
    return false;
}

bool ChapterReaches(int32_t level) {
    if (!Challenge::ActivityUtils::EnableProgression()) return true;
    cProgressionManager* progression = Progression();
    return progression && progression->GetChapterOpen() >= BE::GameBackEnd::GetLevelChapterUnlock(level);
}

OvoValue* RelevanceObject(const OwnTheLotCmdTranslator::Relevance& r) {
    OvoObject* result = OvoBaseCmdTranslator::CreateNewOvoObject(2);
    if (!result) return OvoBaseCmdTranslator::GetUndefinedValue();
    OvoBaseCmdTranslator::AddReturnParam(result, "relevant", r.relevant);
    OvoBaseCmdTranslator::AddReturnParam(result, "specialRelevant", r.special);
    return result;
}

OvoValue* OwnershipObject(const OwnTheLotCmdTranslator::Relevance& r, bool owned, int32_t completion) {
    OvoObject* result = OvoBaseCmdTranslator::CreateNewOvoObject(5);
    if (!result) return OvoBaseCmdTranslator::GetUndefinedValue();
    OvoBaseCmdTranslator::AddReturnParam(result, "relevant", r.relevant);
    OvoBaseCmdTranslator::AddReturnParam(result, "specialRelevant", r.special);
    OvoBaseCmdTranslator::AddReturnParam(result, "owned", owned);
    OvoBaseCmdTranslator::AddReturnParam(result, "completion", completion);
    char text[kTranslatorTextBytes] = {};
    LocalisedText("CMN_PERCENTAGE", {completion}, text, sizeof text);
    OvoBaseCmdTranslator::AddReturnParam(result, "completionPercentage", text);
    return result;
}

// The milestone or hall-of-meat list of a level: the requirements of its special challenge.
OvoValue* RequirementList(int32_t level, bool hallOfMeat) {
    const int32_t type = hallOfMeat ? Challenge::kCareerType_HallOfMeat_SP : Challenge::kCareerType_OwnTheLot;
    uint64_t key = 0;
    cProgressionManager* progression = Progression();
    if (progression && OwnTheLotCmdTranslator::IsLevelArgument(level)) {
        std::vector<Info> open, completed;
        progression->GetOpenChallenges(open, level);
        for (const Info& i : open)
            if (int32_t(i.icw->mType) == type) {
                key = i.icw->mKey;
                break;
            }
        progression->GetCompletedChallengesOfLevel(completed, level);
        for (const Info& i : completed)
            if (int32_t(i.icw->mType) == type) {
                key = i.icw->mKey;
                break;
            }
    }
    const Attrib::Gen::challenges data(key, 0);
    const uint32_t n = key ? (hallOfMeat ? data.Num_HallOfMeatRequirements() : data.Num_OwnTheLotRequirements()) : 0;
    OvoObject* list = OvoBaseCmdTranslator::CreateNewOvoObject(int(3 * n + 1));
    if (!list) return OvoBaseCmdTranslator::GetUndefinedValue();
    OvoBaseCmdTranslator::AddReturnParam(list, "size", int32_t(n));
    BE::StatsBackEnd* stats = BE::BackEndManager::Get<BE::StatsBackEnd>();
    for (uint32_t i = 0; i < n; ++i) {
        const char* label = "";
        const char* arguments = "";
        if (hallOfMeat) {
            BE::tHallOfMeatRequirements req{};
            data.HallOfMeatRequirements(req, i);
            label = TextOf(req.HALString);
            arguments = TextOf(req.HALStringArguments);
        } else {
            BE::tOwnTheLotRequirements req{};
            data.OwnTheLotRequirements(req, i);
            label = TextOf(req.HALString);
            arguments = TextOf(req.HALStringArguments);
        }
        char packed[2 * 250 + 8] = {};
        LanguageManager::FormatStringWithArguments(packed, sizeof packed, label, arguments);
        uint16_t wide[251] = {};
        Loc::PackedToUCS2(wide, 251, packed);
        char title[kTranslatorTextBytes] = {};
        FrontEndManager::UCS2ToUTF8(wide, 250, title, sizeof title);
        Member(list, "title%d", int32_t(i), title);
        const char* completion = "";
        bool done = false;
        if (stats) {
            completion = hallOfMeat ? stats->GetHallOfMeatCompletionString(key, level, int32_t(i))
                                    : stats->GetOwnTheLotCompletionString(key, level, int32_t(i));
            done = hallOfMeat ? stats->IsHallOfMeatRequirementComplete(level, int32_t(i))
                              : stats->IsOwnTheLotRequirementComplete(level, int32_t(i));
        }
        Member(list, "completion%d", int32_t(i), completion);
        Member(list, "status%d", int32_t(i), done ? 3 : 0);
    }
    return list;
}

bool CandidateUnlocked(uint64_t key) {
    const BE::UnlockablesBackEnd* unlocks = BE::BackEndManager::Get<BE::UnlockablesBackEnd>();
    const Attrib::Gen::challenges data(key, 0);
    return unlocks && unlocks->IsUnlocked(BE::eUNLOCK_CHALLENGES, BE::UnlockablesBackEndCore::GetStringHash(TextOf(data.ChallengeName())));
}

}  // namespace

void OwnTheLotCmdTranslator::Initialize() {
#define CORVALO_OWNTHELOT_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_OWNTHELOT_METHODS(CORVALO_OWNTHELOT_ADD)
#undef CORVALO_OWNTHELOT_ADD
}

int32_t OwnTheLotCmdTranslator::CompletionPercent(const Completion& c, int32_t specialPoints) {
    const int64_t points = int64_t(c.ownTheLot) + c.won + c.hallOfMeat + 2 * int64_t(c.owned);
    return int32_t(points * 100 / (2 * int64_t(c.all) + specialPoints));
}

OwnTheLotCmdTranslator::Completion OwnTheLotCmdTranslator::CountLevel(int32_t level) {
    Completion c;
    cProgressionManager* progression = Progression();
    if (!progression || !IsLevelArgument(level)) return c;
    std::vector<Info> list;
    progression->GetCareerChallenges(list, level, kWon);
    c.won = int32_t(list.size());
    list.clear();
    progression->GetCareerChallenges(list, level, kOwned);
    c.owned = int32_t(list.size());
    list.clear();
    progression->GetCareerChallenges(list, level, kEvery);
    c.all = int32_t(list.size());
    list.clear();
    progression->GetCompletedChallengesOfLevel(list, level);
    for (const Info& i : list) {
        c.ownTheLot += int32_t(i.icw->mType) == Challenge::kCareerType_OwnTheLot ? 1 : 0;
        c.hallOfMeat += int32_t(i.icw->mType) == Challenge::kCareerType_HallOfMeat_SP ? 1 : 0;
    }
    return c;
}

bool OwnTheLotCmdTranslator::ScanLevel(int32_t level, Relevance& r) {
    cProgressionManager* progression = Progression();
    if (!progression || !IsLevelArgument(level)) return false;
    std::vector<Info> list;
    progression->GetCareerChallenges(list, level, kOpen);
    const int32_t chapter = progression->GetChapterOpen();
    for (const Info& i : list) {
        if (Completed(progression->ChallengeCompletionStatus(uint64_t(i.icw->mKey))) || ChapterOf(*i.icw) != chapter) continue;
        r.relevant = true;
        if (GlobalData(i.icw->mKey).SpecialChallenge()) {
            r.special = true;
            return true;
        }
    }
    return false;
}

int32_t OwnTheLotCmdTranslator::EventChallengeType(int32_t eventType) {
    static constexpr int32_t kTypes[4] = {Challenge::kCareerType_BestTrick_MP, Challenge::kCareerType_BestLine_MP,
                                          Challenge::kCareerType_RaceTime_MP, Challenge::kCareerType_HallOfMeat_MP};
    return eventType >= 0 && eventType < 4 ? kTypes[eventType] : kNoType;
}

OvoValue* OwnTheLotCmdTranslator::sMethod_GetAllCareerChallenges(OvoValue*, int) {
    const int32_t level = GetIntParam(0);
    cProgressionManager* progression = Progression();
    std::vector<Info> list;
    if (progression && IsLevelArgument(level)) progression->GetCareerChallenges(list, level, kOpen | kWon | kOwned);
    OvoObject* result = CreateNewOvoObject(int(5 * list.size() + 1));
    if (!result) return GetUndefinedValue();
    static const uint64_t kNeverListed = Attrib::StringToKey("ferro_spotfilm01");
    struct Gate {
        uint64_t hidden, until;
    };
    static const Gate kGates[] = {{Attrib::StringToKey("vuz_vert01"), Attrib::StringToKey("vuz_street01")},
                                  {Attrib::StringToKey("tellon_vert01"), Attrib::StringToKey("tellon_street01")}};
    const int32_t chapter = progression ? progression->GetChapterOpen() : 0;
    int32_t entries = 0;
    for (const Info& i : list) {
        const uint64_t key = i.icw->mKey;
        if (key == kNeverListed) continue;
        bool gated = false;
        for (const Gate& g : kGates) gated = gated || (key == g.hidden && !progression->IsChallengeCompleted(g.until));
        if (gated) continue;
        const int32_t type = int32_t(i.icw->mType);
        char score[64] = {};
        ScoreText(BestScore(key), type == kTypeRaceTime || type == kTypeRaceTrick ? Score::Time : Score::Number, score, sizeof score);
        const Attrib::Gen::challenge_global_data global = GlobalData(key);
        const int32_t status = progression->ChallengeCompletionStatus(key);
        const int32_t shown = status == Challenge::eChallengeFlow_Win    ? 2
                              : status == Challenge::eChallengeFlow_Kill ? 3
                              : ChapterOf(*i.icw) == chapter              ? 1
                                                                          : 0;
        Member(result, "highscore%d", entries, score);
        Member(result, "index%d", entries, progression->FindIndex(key));
        Member(result, "title%d", entries, TextOf(global.Title()));
        Member(result, "description%d", entries, TextOf(global.Description()));
        Member(result, "status%d", entries, shown);
        ++entries;
    }
    AddReturnParam(result, "size", entries);
    return result;
}

OvoValue* OwnTheLotCmdTranslator::sMethod_GetAllMilestoneChallenges(OvoValue*, int) { return RequirementList(GetIntParam(0), false); }

OvoValue* OwnTheLotCmdTranslator::sMethod_GetAllHallOfMeatChallenges(OvoValue*, int) { return RequirementList(GetIntParam(0), true); }

OvoValue* OwnTheLotCmdTranslator::sMethod_GetLevelRelevantOwnedAndCompletion(OvoValue*, int) {
    const int32_t level = GetIntParam(0);
    Relevance r;
    ScanLevel(level, r);
    const Completion c = CountLevel(level);
    const bool owned = c.ownTheLot == 1 && c.hallOfMeat == 1 && c.owned == c.all;
    return OwnershipObject(r, owned, CompletionPercent(c, 2));
}

OvoValue* OwnTheLotCmdTranslator::sMethod_GetCityRelevantOwnedAndCompletion(OvoValue*, int) {
    Relevance r;
    Completion sum;
    bool scanning = true;
    const int32_t cities = int32_t(BE::OrlimarLevels.size());
    for (int32_t i = 0; i < cities; ++i) {
        const int32_t level = BE::GameBackEnd::GetCityLevel(i);
        if (scanning && ScanLevel(level, r)) scanning = false;
        const Completion c = CountLevel(level);
        sum.won += c.won;
        sum.owned += c.owned;
        sum.all += c.all;
        sum.ownTheLot += c.ownTheLot;
        sum.hallOfMeat += c.hallOfMeat;
    }
    const bool owned = sum.ownTheLot == cities && sum.hallOfMeat == cities && sum.owned == sum.all;
    return OwnershipObject(r, owned, CompletionPercent(sum, 2 * cities));
}

OvoValue* OwnTheLotCmdTranslator::sMethod_RelevantInternationalChallenge(OvoValue*, int) {
    Relevance r;
    for (int32_t level = kFirstPlayableLevel; level <= kLastPlayableLevel; ++level)
        if (!IsCity(level) && ScanLevel(level, r)) break;
    return RelevanceObject(r);
}

OvoValue* OwnTheLotCmdTranslator::sMethod_RelevantChallengeElsewhere(OvoValue*, int) {
    Relevance r;
    const int32_t current = BE::GameBackEnd::sGameInfo.gameLevel;
    for (int32_t level = kFirstPlayableLevel; level <= kLastPlayableLevel; ++level)
        if (level != current && ScanLevel(level, r)) break;
    return RelevanceObject(r);
}

OvoValue* OwnTheLotCmdTranslator::sMethod_IsWorldMapAvailable(OvoValue*, int) {
    return OvoValueFactory::CreateBoolean(ChapterReaches(BE::eLevel_Paris) ? 1 : 0);
}

OvoValue* OwnTheLotCmdTranslator::sMethod_IsLevelAvailable(OvoValue*, int) {
    const int32_t level = GetIntParam(0);
    return OvoValueFactory::CreateBoolean(level >= 0 && level < kAllLevels && ChapterReaches(level) ? 1 : 0);
}

OvoValue* OwnTheLotCmdTranslator::sMethod_IsFreeDozozAvailable(OvoValue*, int) {
    const int32_t level = GetIntParam(0);
    bool available = !Challenge::ActivityUtils::EnableProgression();
    if (!available && level >= 0 && level < kAllLevels)
        if (const BE::UnlockablesBackEnd* unlocks = BE::BackEndManager::Get<BE::UnlockablesBackEnd>())
            available = unlocks->IsUnlocked(BE::eUNLOCK_FREESKATE, uint64_t(level));
    return OvoValueFactory::CreateBoolean(available ? 1 : 0);
}

OvoValue* OwnTheLotCmdTranslator::sMethod_IsCityLevel(OvoValue*, int) {
    return OvoValueFactory::CreateBoolean(IsCity(GetIntParam(0)) ? 1 : 0);
}

OvoValue* OwnTheLotCmdTranslator::sMethod_GetMultiplayerChallenges(OvoValue*, int) {
    const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    const int32_t type = EventChallengeType(game ? int32_t(game->mEventType) : kNoType);
    const cProgressionManager* progression = Progression();
    static const std::vector<uint64_t> kNone;
    const std::vector<uint64_t>& all = progression ? progression->GetMultiplayerChallenges() : kNone;
    const size_t candidates = std::min<size_t>(all.size(), cProgressionManager::kMaxMultiplayer);
    OvoObject* result = CreateNewOvoObject(int(5 * candidates + 1));
    if (!result) return GetUndefinedValue();
    int32_t entries = 0;
    for (int pass = 0; pass < 2 && type != kNoType; ++pass) {
        const bool locked = pass == 1;
        for (size_t c = 0; c < candidates; ++c) {
            const uint64_t key = all[c];
            const Attrib::Gen::challenge_global_data global = GlobalData(key);
            if (int32_t(global.ChallengeType()) != type || CandidateUnlocked(key) == locked) continue;
            char score[64] = {};
            const Score kind = locked                                           ? Score::Number
                               : type == Challenge::kCareerType_RaceTime_MP    ? Score::Time
                               : type == Challenge::kCareerType_HallOfMeat_MP ? Score::Currency
                                                                              : Score::Number;
            ScoreText(BestScore(key), kind, score, sizeof score);
            Member(result, "index%d", entries, progression->FindIndex(key));
            Member(result, "location%d", entries, int32_t(global.Location()));
            Member(result, "highscore%d", entries, score);
            Member(result, "title%d", entries, TextOf(global.Title()));
            Member(result, "locked%d", entries, locked ? "1" : "0");
            ++entries;
        }
    }
    AddReturnParam(result, "size", entries);
    return result;
}

OvoValue* OwnTheLotCmdTranslator::sMethod_IsMultiplayerChallengeTypeAvailable(OvoValue*, int) {
    const int32_t type = EventChallengeType(GetIntParam(0));
    bool available = !Challenge::ActivityUtils::EnableProgression();
    const cProgressionManager* progression = Progression();
    if (!available && type != kNoType && progression) {
        const std::vector<uint64_t>& all = progression->GetMultiplayerChallenges();
        const size_t candidates = std::min<size_t>(all.size(), cProgressionManager::kMaxMultiplayer);
        for (size_t c = 0; c < candidates && !available; ++c)
            available = int32_t(GlobalData(all[c]).ChallengeType()) == type && CandidateUnlocked(all[c]);
    }
    return OvoValueFactory::CreateBoolean(available ? 1 : 0);
}

OvoValue* OwnTheLotCmdTranslator::sMethod_GetCareerObjectiveText(OvoValue*, int) {
    const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    const uint32_t hash = BE::GameBackEnd::sGameInfo.gameMode == BE::GM_Tutorial ? kTutorialObjectiveHash
                          : profile                                            ? profile->GetCareerObjectiveTextHALHash()
                                                                               : 0;
    char text[kTranslatorTextBytes] = {};
    LocalisedText(hash, {}, text, sizeof text);
    return OvoValueFactory::CreateString(text);
}

OvoValue* OwnTheLotCmdTranslator::sMethod_SetSpecialFlowChallengeKey(OvoValue*, int) {
    cProgressionManager* progression = Progression();
    BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    if (!progression) return OvoValueFactory::CreateUndefined();
    uint64_t key = 0;
    switch (BE::GameBackEnd::sGameInfo.gameLevel) {
    case BE::eLevel_Tellon: key = progression->IsTellonComplete(); break;
    case BE::eLevel_Ferro: key = progression->IsFerroGamesComplete(); break;
    case BE::eLevel_Vuz: key = progression->IsVuzGamesComplete(); break;
    case BE::eLevel_Paris:
        if (!profile || !profile->mProgressionData.mAllowAutoSignupAtParis) return OvoValueFactory::CreateUndefined();
        key = progression->IsParisGamesComplete();
        break;
    default: return OvoValueFactory::CreateUndefined();
    }
    Challenge::VykChallengeSystem* challenges = Challenges();
    const ChallengeRuntime::cActivity* main = challenges && challenges->ActivityManager ? challenges->ActivityManager->GetMainChallenge() : nullptr;
    if (main && main->GetUniqueID() == key) {
        cMsgRestartChallenge restart(0);
        challenges->EventBroadcaster.Post(restart);  // under the broadcaster's mutex, into queue 4
        return OvoValueFactory::CreateUndefined();
    }
    if (key == 0) return OvoValueFactory::CreateUndefined();
    if (challenges && challenges->ChallengeFlowManager) challenges->ChallengeFlowManager->SetChallengeKeyToStart(key);
    static const uint64_t kParisProChallenge = Attrib::StringToKey("paris_prochallenge01");
    if (BE::GameBackEnd::sGameInfo.gameLevel == BE::eLevel_Paris && key == kParisProChallenge && profile)
        profile->mProgressionData.mParisSecondChallengeStarted = 1;
    return OvoValueFactory::CreateUndefined();
}

}  // namespace Vyk::FE
