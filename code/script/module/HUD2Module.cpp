#include "code/script/module/HUD2Module.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Localizer/LocalizerManager.h"
#include "activity/Activity.h"
#include "code/fe/FrontEndManager.h"
#include "code/script/module/ModuleSupport.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "luabinding/LuaBinding.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykobjectives/ObjectivesManager.h"
#include "vykovoint/OvoIntegration.h"

extern "C" {
#include "lua.h"
}

namespace Lua {

namespace {

using namespace Lua::Binding;
using namespace Lua::Module;
using Qe::Localizer::LocalizerManager;
namespace HUD = Vyk::HUD;

constexpr float kNoTime = 999999.0f;
enum : int32_t { kRaceTime = 13, kRaceTrick = 14, kHallOfMeatMP = 45, kRaceTimeMP = 50 };
bool IsTimeType(int32_t type) { return type == kRaceTime || type == kRaceTrick || type == kRaceTimeMP; }

// Buffer sizes of the texts.
constexpr uint32_t kShortText = 64;
constexpr uint32_t kBannerText = 128;
constexpr uint32_t kLongText = 256;
constexpr uint32_t kCheckpointText = 32;
constexpr uint32_t kUCS2Text = 120;
constexpr uint32_t kUCS2ShortText = 60;
constexpr uint32_t kUCS2NameText = 100;

// Appends whole UTF-8 characters of `text` to the text in `out` while they fit in `size` bytes.
void Append(char* out, uint32_t size, const char* text) {
    if (size == 0) return;
    uint32_t n = uint32_t(strnlen(out, size - 1));
    const auto* t = reinterpret_cast<const uint8_t*>(text ? text : "");
    while (*t) {
        uint32_t length = 1;
        while (t[length] && (t[length] & 0xc0) == 0x80) ++length;
        if (n + length + 1 > size) break;
        std::memcpy(out + n, t, length);
        n += length;
        t += length;
    }
    out[n] = '\0';
}
void Set(char* out, uint32_t size, const char* text) {
    if (size == 0) return;
    out[0] = '\0';
    Append(out, size, text);
}

// `packed` through a UCS-2 buffer of `ucs2Size` characters into UTF-8 `out`.
void ThroughUCS2(const char* packed, uint32_t ucs2Size, char* out, uint32_t size) {
    std::vector<uint16_t> ucs2(ucs2Size);
    LocalizerManager::PackedToUCS2(ucs2.data(), ucs2Size, packed);
    Vyk::FE::FrontEndManager::UCS2ToUTF8(ucs2.data(), -1, out, size);
}

// The label's packed text, or null when it does not exist.
const char* Packed(const char* label) {
    const uint32_t hash = LocalizerManager::StringHash(label);
    return LocalizerManager::DoesStringExist(hash) ? LocalizerManager::GetPackedString(hash, true) : nullptr;
}

// The label's localised text into `out`; a missing label gives "".
void LabelText(const char* label, char* out, uint32_t size) {
    const char* packed = Packed(label);
    if (size) out[0] = '\0';
    if (packed) ThroughUCS2(packed, kUCS2Text, out, size);
}

// Saturating truncation toward zero; NaN is 0.
int32_t Truncate(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}
int32_t Hundredths(float v) {
    const double whole = std::trunc(double(v));
    return std::isfinite(v) ? int32_t((double(v) - whole) * 100.0) : 0;
}
// Seconds and hundredths in the language's time form, the seconds never broken into minutes
// (75.25 s reads "75.25"); with `prefix` the sign flags put "-" (1) or "+" (2) in front.
void TimeText(char* out, uint32_t size, float v, bool prefix, uint32_t signFlags) {
    const int64_t seconds = std::llabs(int64_t(Truncate(v)));
    const long flags = !prefix ? 0 : signFlags == 1 ? 1 : signFlags == 2 ? 2 : 0;
    LocalizerManager::FormatTime(out, size, 0, 0, long(seconds), std::labs(long(Hundredths(v))), false, flags);
}

const char* SecondsLabel(bool plural) { return plural ? "CMN_SECONDS" : "CMN_SECOND"; }

HUD::HUDManager2* HUDs() {
    Vyk::FE::FrontEndManager* fe = GetFrontEnd();
    return fe ? fe->GetHUDManager() : nullptr;
}
HUD::HUDGroup* GroupArg(lua_State* L, int index) {
    HUD::HUDManager2* huds = HUDs();
    const char* name = GetString(L, index);
    return huds && name ? huds->GetGroup(name) : nullptr;
}
// A fixed-name component of the in-game HUD; null when the HUD lacks it.
template <typename T> T* Component(const char* name) {
    HUD::HUDManager2* huds = HUDs();
    return huds ? static_cast<T*>(huds->GetComponent(name)) : nullptr;
}
HUD::CentralHUD* Central() { return Component<HUD::CentralHUD>("CentralHUD"); }
HUD::OutOfBoundTimerHUD* OutOfBoundTimer() { return Component<HUD::OutOfBoundTimerHUD>("OutOfBoundTimerHUD"); }
HUD::GatePassedHUD* GatePassed() { return Component<HUD::GatePassedHUD>("GatePassedHUD"); }

// The tracker keys a group as the HUD does, by the hash of the name's first 31 characters, so a
// longer name still finds its group.
Vyk::Challenge::cChallengeHudTracker* HudTracker() {
    Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges();
    return challenges ? challenges->HudTracker : nullptr;
}

int FillHUDComponent(lua_State* L) {
    for (int32_t i = 0; i < HUD::eHUDComponent_Count; ++i) {
        lua_pushnumber(L, lua_Number(i));
        lua_setfield(L, 1, HUD::gHUDComponentNames[i]);
    }
    lua_pushnumber(L, lua_Number(HUD::eHUDComponent_Count));
    lua_setfield(L, 1, "Count");
    return 0;
}

int CreateGroup(lua_State* L) {
    HUD::HUDManager2* huds = HUDs();
    const char* group = GetString(L, 1);
    const int32_t count = GetInt(L, 2);
    if (!huds || !group) return 0;
    std::vector<const char*> names;
    names.reserve(8);
    if (lua_type(L, 3) == LUA_TTABLE) {
        lua_pushnil(L);
        while (int32_t(names.size()) < count && lua_next(L, 3) != 0) {
            // A value outside the enumeration names no component.
            if (const char* name = HUD::HUDComponentName(GetInt(L, -1))) names.push_back(name);
            lua_pop(L, 1);
        }
        lua_settop(L, 3);  // drops the key of a traversal stopped at count
    }
    // A refused group (one of that name exists, a standing one perhaps) is not the activity's.
    if (!huds->CreateGroup(group, names.data(), uint32_t(names.size()))) return 0;
    if (Vyk::Challenge::cChallengeHudTracker* tracker = HudTracker(); tracker && GetCurrentActivity(L))
        tracker->AddTrackedAsset(GetCurrentActivity(L)->GetUniqueID(), HUD::HUDManager2::GroupKey(group));
    return 0;
}

int DeleteGroup(lua_State* L) {
    const char* group = GetString(L, 1);
    if (!group) return 0;
    if (Vyk::Challenge::cChallengeHudTracker* tracker = HudTracker(); tracker && GetCurrentActivity(L))
        tracker->ReleaseTrackedAsset(GetCurrentActivity(L)->GetUniqueID(), HUD::HUDManager2::GroupKey(group));
    if (HUD::HUDManager2* huds = HUDs()) huds->DeleteGroup(group);
    return 0;
}

int SetActiveGroup(lua_State* L) {
    if (HUD::HUDManager2* huds = HUDs(); huds && GetString(L, 1)) huds->AddGroupToActive(GetString(L, 1));
    return 0;
}

int RemoveGroupFromActive(lua_State* L) {
    if (HUD::HUDManager2* huds = HUDs(); huds && GetString(L, 1)) huds->RemoveGroupFromActive(GetString(L, 1));
    return 0;
}

// The group's HUD of the component value at `index`; null for no group, a value outside the
// enumeration or a HUD the group lacks.
HUD::HUDInstance* InstanceArg(lua_State* L, int index, HUD::HUDGroup* group) {
    const char* name = HUD::HUDComponentName(GetInt(L, index));
    return group && name ? group->GetHUD(name) : nullptr;
}

int Show(lua_State* L) {
    if (HUD::HUDInstance* hud = InstanceArg(L, 2, GroupArg(L, 1))) hud->Show(GetBool(L, 3, false));
    return 0;
}

int Refresh(lua_State* L) {
    if (HUD::HUDInstance* hud = InstanceArg(L, 2, GroupArg(L, 1))) hud->Refresh();
    return 0;
}

void ShowHUD(HUD::HUDGroup& group, const char* name) {
    if (HUD::HUDInstance* hud = group.GetHUD(name)) hud->Show(true);
}

int StartCountdown(lua_State* L) {
    HUD::HUDGroup* group = GroupArg(L, 1);
    if (!group) return 0;
    // A group without the component has no record to start.
    HUD::CountdownHUDData* data = group->GetHUDData<HUD::CountdownHUDData>();
    if (!data) return 0;
    data->mTimerId = GetInt(L, 2);
    data->mDirty = true;
    ShowHUD(*group, "CountdownHUD");
    return 0;
}

// A timer record of the group: its timer and dirty; then `hud` shown (null: none).
template <typename Data> HUD::HUDGroup* StartTimerOf(lua_State* L, const char* hud) {
    HUD::HUDGroup* group = GroupArg(L, 1);
    if (!group) return nullptr;
    Data* data = group->GetHUDData<Data>();
    if (!data) return nullptr;  // the group lacks the component
    data->mTimerID = GetInt(L, 2);
    data->mDirty = true;
    if (hud) ShowHUD(*group, hud);
    return group;
}

int LookUpOnly(lua_State* L) {
    (void)GroupArg(L, 1);
    return 0;
}

int StartTimer(lua_State* L) {
    if (StartTimerOf<HUD::TimerHUDData>(L, "TimerHUD"))
        if (Vyk::FE::FrontEndManager* fe = GetFrontEnd()) fe->mTimerHudVisible = true;
    return 0;
}

int StartTrickTrialTimer(lua_State* L) {
    StartTimerOf<HUD::TrickTrialTimerHUDData>(L, "TrickTrialTimerHUD");
    return 0;
}

int StartOutOfBoundTimer(lua_State* L) {
    if (StartTimerOf<HUD::OutOfBoundTimerHUDData>(L, nullptr))
        if (HUD::OutOfBoundTimerHUD* timer = OutOfBoundTimer()) timer->mEnabled = true;
    return 0;
}

int StartRaceTimer(lua_State* L) {
    StartTimerOf<HUD::ScoreboardHUDData>(L, nullptr);
    return 0;
}

int SetOutOfBoundText(lua_State* L) {
    if (HUD::OutOfBoundTimerHUD* timer = OutOfBoundTimer()) timer->SetTextBuf(GetString(L, 1));
    return 0;
}

int ShowCentralMessage(lua_State* L) {
    if (HUD::CentralHUD* central = Central()) central->ShowCenteredMessage(GetString(L, 1));
    return 0;
}

int ShowModifiedCentralMessage(lua_State* L) {
    if (HUD::CentralHUD* central = Central()) central->ShowRightMessage(GetString(L, 1));
    return 0;
}

int ShowRoundNumber(lua_State* L) {
    char formatted[kBannerText];
    LocalizerManager::FormatString(formatted, kBannerText, LocalizerManager::StringHash("POP_ROUND"), {GetInt(L, 1)});
    char text[kBannerText];
    ThroughUCS2(formatted, kUCS2Text, text, kBannerText);
    OSReport("fString = %s\n", text);
    if (HUD::CentralHUD* central = Central()) central->ShowCenteredMessage(text);
    return 0;
}

template <void (HUD::CentralHUD::*Message)()> int CentralMessage(lua_State*) {
    if (HUD::CentralHUD* central = Central()) (central->*Message)();
    return 0;
}

// The label of a result by challenge type: time, hall of meat, or score.
const char* ResultLabel(int32_t type, const char* time, const char* hallOfMeat, const char* score) {
    return IsTimeType(type) ? time : type == kHallOfMeatMP ? hallOfMeat : score;
}

int ShowCompleteMessage(lua_State* L) {
    const float value = GetFloat(L, 1);
    const char* extra = GetString(L, 2);
    const int32_t type = GetInt(L, 3);
    const bool flag = GetBool(L, 4, false);
    char valueText[kShortText] = {};
    ModuleHUD2::FormatValueText(valueText, kShortText, type, value, 0);
    char message[kShortText] = {};
    const char* label = ResultLabel(type, "CMN_TIME", "MUL_MEDICALBILL", "CMN_SCORE");
    if (Packed(label)) {
        LabelText(label, message, kShortText);
        Append(message, kShortText, " ");
        Append(message, kShortText, valueText);
    }
    if (HUD::CentralHUD* central = Central()) central->ShowCompleteMessage(message, extra, flag);
    return 0;
}

int ShowEventFinishedMessage(lua_State* L) {
    const char* name = GetString(L, 1);
    char formatted[kLongText] = {};
    if (GetBool(L, 2, false)) {
        LocalizerManager::FormatString(formatted, kLongText, LocalizerManager::StringHash("MUL_DRAW"));
    } else {
        char packedName[kUCS2NameText] = {};
        if (name && name[0] == '$') {
            LocalizerManager::CopyPackedString(packedName, kUCS2NameText, LocalizerManager::GetPackedString(name + 1, true));
        } else {
            uint16_t ucs2[kUCS2NameText];
            LocalizerManager::UTF8ToUCS2(ucs2, kUCS2NameText, name ? name : "");
            LocalizerManager::UCS2ToPacked(packedName, kUCS2NameText, ucs2);
        }
        LocalizerManager::FormatString(formatted, kLongText, LocalizerManager::StringHash("PARTY_PLAY_EVENT_FINISHED"),
                                       {static_cast<const char*>(packedName)});
    }
    char text[kLongText];
    ThroughUCS2(formatted, kUCS2Text, text, kLongText);
    if (auto* party = Component<HUD::PartyPlayCelebrationHUD>("PartyPlayCelebrationHUD")) party->PlayCelebrationMessage(text);
    return 0;
}

int SetupObjectiveHUDData(lua_State* L) {
    const ChallengeRuntime::cActivity* activity = GetActivityArg(L, 1);
    const void* objectiveGroup = lua_type(L, 2) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, 2) : nullptr;
    HUD::HUDGroup* group = GroupArg(L, 3);
    Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges();
    const Attrib::Gen::challenges* data = activity ? activity->GetChallengeData() : nullptr;
    // Only a group the objectives handed out is kept: the HUD reads through the pointer later.
    if (!group || !data || !challenges || !challenges->ObjectivesManager ||
        !challenges->ObjectivesManager->IsObjectiveGroup(objectiveGroup))
        return 0;
    HUD::ObjectiveHUDData* record = group->GetHUDData<HUD::ObjectiveHUDData>();
    if (!record) return 0;
    record->mChallengeKey = data->GetCollection();
    // Checked above to be one of the objective manager's groups.
    record->mObjectiveGroup = static_cast<Vyk::Challenge::cChallengeObjectiveGroup*>(const_cast<void*>(objectiveGroup));
    record->MakeDirty();
    return 0;
}

int ShowTrickDisplay(lua_State* L) {
    if (auto* display = Component<HUD::TrickDisplayHUD>("TrickDisplayHUD")) display->ShowTrickDisplay(GetBool(L, 1));
    return 0;
}

int ShowHUDComponent(lua_State* L) {
    const char* name = GetString(L, 2);
    const bool visible = GetBool(L, 3);
    if (!name) return 0;
    if (std::strcmp(name, "OutOfBoundTimerHUD") == 0) {
        if (HUD::OutOfBoundTimerHUD* timer = OutOfBoundTimer()) timer->mEnabled = visible;
        return 0;
    }
    if (HUD::HUDGroup* group = GroupArg(L, 1))
        if (HUD::HUDInstance* hud = group->GetHUD(name)) hud->Show(visible);
    return 0;
}

int SetMissedGates(lua_State* L) {
    CallUI(Vyk::FE::eASCall_GatesHUD_SetMissedGatesData, {GetString(L, 1), GetString(L, 2)});
    return 0;
}

int SetScoreboardHUDRound(lua_State* L) {
    const char* t1 = GetString(L, 1);
    const char* t2 = GetString(L, 2);
    const char* t3 = GetString(L, 3);
    const float value = GetFloat(L, 4);
    const int32_t type = GetInt(L, 5);
    const int32_t round = GetInt(L, 6);
    char valueText[kShortText] = {};
    ModuleHUD2::FormatValueText(valueText, kShortText, type, value, 0);
    char label[kLongText] = {};  // empty when the type's label does not exist
    LabelText(ResultLabel(type, "MUL_TIMETOBEAT", "CMN_MEDICAL_BILL_TO_BEAT", "MUL_SCORETOBEAT"), label, kLongText);
    char roundText[kShortText] = {};
    std::snprintf(roundText, kShortText, "%d", round);
    CallUI(Vyk::FE::eASCall_ScoreboardHUD_SetRoundInfo, {label, valueText, t1, t2, t3, roundText});
    if (IsTimeType(type)) CallUI(Vyk::FE::eASCall_GatesHUD_ResetMissedGates, {});
    return 0;
}

int SetScoreboardHUDPlayerResult(lua_State* L) {
    const char* t1 = GetString(L, 1);
    const char* t2 = GetString(L, 2);
    const float value = GetFloat(L, 3);
    const int32_t type = GetInt(L, 4);
    const char* t5 = GetString(L, 5);
    char nText[kShortText] = {};
    std::snprintf(nText, kShortText, "%d", GetInt(L, 6));
    char valueText[kShortText] = {};
    ModuleHUD2::FormatValueText(valueText, kShortText, type, value, 0);
    CallUI(Vyk::FE::eASCall_ScoreboardHUD_SetPlayerResult, {t1, t2, valueText, t5, nText});
    return 0;
}

int ShowAddRaceTime(lua_State* L) {
    const int32_t seconds = GetInt(L, 1);
    char packed[kShortText] = {};
    std::snprintf(packed, kShortText, "+%d ", seconds);
    if (const char* label = Packed(SecondsLabel(seconds > 1))) Append(packed, kShortText, label);
    char text[kShortText];
    ThroughUCS2(packed, kUCS2ShortText, text, kShortText);
    if (HUD::CentralHUD* central = Central()) central->ShowCenteredMessage(text);
    if (HUD::GatePassedHUD* gates = GatePassed()) gates->mWaitTicks = 50;
    return 0;
}

int SetPauseMenuAllowed(lua_State* L) {
    if (Vyk::FE::FrontEndManager* fe = GetFrontEnd()) fe->mPauseMenuAllowed = GetBool(L, 1);
    return 0;
}

int DisplayRaceCheckpoint(lua_State* L) {
    const bool leads = GetBool(L, 1);
    const float difference = GetFloat(L, 2);
    char text[kCheckpointText] = {};
    if (difference == 0.0f) {
        Set(text, kCheckpointText, "--");
    } else {
        char time[kCheckpointText];
        TimeText(time, kCheckpointText, difference, true, leads ? 1u : 2u);
        Set(text, kCheckpointText, time);
        Append(text, kCheckpointText, " ");
        if (const char* label = Packed(SecondsLabel(difference > 1.0f))) {
            char seconds[kShortText];
            ThroughUCS2(label, kUCS2ShortText, seconds, kShortText);
            Append(text, kCheckpointText, seconds);
            Append(text, kCheckpointText, " !");
        }
    }
    if (HUD::GatePassedHUD* gates = GatePassed()) gates->DisplayCheckpointMsg(leads, text);
    return 0;
}

int DisplayGatePassedBonus(lua_State* L) {
    const float bonus = GetFloat(L, 1);
    char message[kShortText] = {};
    if (const char* label = Packed("CMN_GATE_PASSED_BONUS")) Set(message, kShortText, label);
    char time[kShortText];
    TimeText(time, kShortText, bonus, true, 2u);
    Append(message, kShortText, time);
    Append(message, kShortText, " ");
    const char* seconds = Packed(SecondsLabel(bonus > 1.0f));
    if (seconds) Append(message, kShortText, seconds);
    char text[kShortText];
    ThroughUCS2(message, kUCS2Text, text, kShortText);
    if (seconds) Append(text, kShortText, " !");
    if (HUD::GatePassedHUD* gates = GatePassed()) gates->DisplayGatePassedBonus(text);
    return 0;
}

template <bool Vyk::FE::FrontEndManager::*Flag> int SetFrontEndFlag(lua_State* L) {
    if (Vyk::FE::FrontEndManager* fe = GetFrontEnd()) fe->*Flag = GetBool(L, 1);
    return 0;
}

int SetScoreboardHUDUpdateTimer(lua_State* L) {
    CallUI(Vyk::FE::eASCall_ScoreboardHUD_SetUpdateTimer, {GetBool(L, 1) ? "true" : "false"});
    return 0;
}

int SetReadyToDisplayNewObjectives(lua_State* L) {
    if (auto* objectives = Component<HUD::ObjectiveHUD>("ObjectiveHUD")) objectives->SetReadyToDisplayNewObjectives(GetBool(L, 1));
    return 0;
}

using Central_ = HUD::CentralHUD;
using FE_ = Vyk::FE::FrontEndManager;

constexpr BIND kHUD2Module[] = {
    {kBindEnum, "eHUDComponent", FillHUDComponent, 0},
    {kBindEnum, "eChallengeTypes", FillChallengeTypes, 0},
    {kBindFunction, "CreateGroup", CreateGroup, 0},
    {kBindFunction, "DeleteGroup", DeleteGroup, 0},
    {kBindFunction, "SetActiveGroup", SetActiveGroup, 0},
    {kBindFunction, "RemoveGroupFromActive", RemoveGroupFromActive, 0},
    {kBindFunction, "Show", Show, 0},
    {kBindFunction, "Refresh", Refresh, 0},
    {kBindFunction, "StartCountdown", StartCountdown, 0},
    {kBindFunction, "SetupDistanceHUDData", LookUpOnly, 0},
    {kBindFunction, "StartTimer", StartTimer, 0},
    {kBindFunction, "StartTrickTrialTimer", StartTrickTrialTimer, 0},
    {kBindFunction, "StartOutOfBoundTimer", StartOutOfBoundTimer, 0},
    {kBindFunction, "SetOutOfBoundText", SetOutOfBoundText, 0},
    {kBindFunction, "ShowCentralMessage", ShowCentralMessage, 0},
    {kBindFunction, "ShowModifiedCentralMessage", ShowModifiedCentralMessage, 0},
    {kBindFunction, "ShowChallengeCompleteMessage", ShowCentralMessage, 0},
    {kBindFunction, "ShowRoundNumber", ShowRoundNumber, 0},
    {kBindFunction, "ShowChallengeKilledMessage", CentralMessage<&Central_::ShowChallengeKilledMessage>, 0},
    {kBindFunction, "ShowChallengeOwnedMessage", CentralMessage<&Central_::ShowChallengeOwnedMessage>, 0},
    {kBindFunction, "ShowChallengeFailedMessage", CentralMessage<&Central_::ShowChallengeFailedMessage>, 0},
    {kBindFunction, "ShowCompleteMessage", ShowCompleteMessage, 0},
    {kBindFunction, "ShowEventFinishedMessage", ShowEventFinishedMessage, 0},
    {kBindFunction, "SetupObjectiveHUDData", SetupObjectiveHUDData, 0},
    {kBindFunction, "SetupDirectionIndicatorHUDData", LookUpOnly, 0},
    {kBindFunction, "ShowTrickDisplay", ShowTrickDisplay, 0},
    {kBindFunction, "ShowHUDComponent", ShowHUDComponent, 0},
    {kBindFunction, "SetMissedGates", SetMissedGates, 0},
    {kBindFunction, "SetScoreboardHUDRound", SetScoreboardHUDRound, 0},
    {kBindFunction, "SetScoreboardHUDPlayerResult", SetScoreboardHUDPlayerResult, 0},
    {kBindFunction, "ShowAddRaceTime", ShowAddRaceTime, 0},
    {kBindFunction, "SetPauseMenuAllowed", SetPauseMenuAllowed, 0},
    {kBindFunction, "DisplayRaceCheckpoint", DisplayRaceCheckpoint, 0},
    {kBindFunction, "DisplayGatePassedBonus", DisplayGatePassedBonus, 0},
    {kBindFunction, "ShowScoreboardHUD", SetFrontEndFlag<&FE_::mScoreboardHudVisible>, 0},
    {kBindFunction, "ShowIntentionalWipeoutHUD", SetFrontEndFlag<&FE_::mIntentionalWipeoutHudVisible>, 0},
    {kBindFunction, "StartRaceTimer", StartRaceTimer, 0},
    {kBindFunction, "SetScoreboardHUDUpdateTimer", SetScoreboardHUDUpdateTimer, 0},
    {kBindFunction, "SetReadyToDisplayNewObjectives", SetReadyToDisplayNewObjectives, 0},
    {0, nullptr, nullptr, 0},
};
static_assert(sizeof(kHUD2Module) / sizeof(kHUD2Module[0]) == 40);  // 2 tables, 37 functions, the end

}  // namespace

namespace ModuleHUD2 {

void FormatValueText(char* out, uint32_t size, int32_t type, float value, int32_t decimals) {
    if (size == 0) return;
    if (IsTimeType(type)) {
        if (value == kNoTime) {
            Set(out, size, "--");
        } else {
            TimeText(out, size, value, false, 0);
        }
    } else if (type == kHallOfMeatMP) {
        LocalizerManager::FormatCurrency(out, size, value, false);
    } else {
        LocalizerManager::FormatNumber(out, size, value, false, decimals < 0 ? 0ul : static_cast<unsigned long>(decimals));
    }
}

}  // namespace ModuleHUD2

void BindModuleHUD2(lua_State* L, void** closureDataSlot, void* manager) {
    BindModule(L, "HUD2", closureDataSlot, manager, kHUD2Module);
}

}  // namespace Lua
