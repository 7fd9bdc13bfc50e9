#include "code/script/module/ContestModule.h"

#include <cmath>
#include <cstring>

#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/script/module/ModuleSupport.h"
#include "luabinding/LuaBinding.h"
#include "trigger/TriggerVolumeManager.h"
#include "trigger/TriggerVolumeUtils.h"

namespace Lua {

using namespace Lua::Binding;
using namespace Lua::Module;
using Vyk::Audio::VykSpeechSystem;

namespace ModuleContest {

namespace {
// The marquee characters' display names with their speech bits. The character and speech data
// that will name them is not built; until it is, the pros go by their speaker names.
constexpr EnumName kMarquee[] = {{"Pro1", 1},  {"Pro2", 2},  {"Pro3", 4},  {"Pro4", 8},
                                 {"Pro5", 16}, {"Pro6", 32}, {"Pro7", 64}, {"Pro8", 128}};
}  // namespace

int32_t GetSpeechCharacterFromString(const char* name) {
    if (!name) return 0;
    for (const EnumName& m : kMarquee)
        if (std::strcmp(m.name, name) == 0) return m.value;
    return 0;
}

}  // namespace ModuleContest

namespace {

constexpr int32_t kPlayerCharacter = 1024;

int32_t CharacterArg(lua_State* L, int index) { return ModuleContest::GetSpeechCharacterFromString(GetString(L, index)); }

// Runs one speech call when there is a speech system.
template <typename F> int Speak(F&& line) {
    if (VykSpeechSystem* speech = GetSpeech()) line(*speech);
    return 0;
}

int FillContestType(lua_State* L) {
    static constexpr EnumName k[] = {
        {"Sequence", 0},       {"Sequence_Grab", 1},   {"Sequence_Grind", 2},      {"Sequence_Flip", 3},
        {"Sequence_Footplant", 4}, {"Sequence_Handplant", 5}, {"Sequence_Hippyjump", 6}, {"Grind_Length", 7},
        {"Speed", 8},          {"Air_Distance", 9},    {"Air_Grab_Time", 10},      {"Air_Height", 11},
        {"Air_Spin", 12},      {"Air_Time", 13},       {"Hall_of_Meat", 14},       {"Unknown", 15}};
    return FillEnum(L, k);
}

int PlayProWonRoundSpeech(lua_State* L) {
    const int32_t who = CharacterArg(L, 1);
    return Speak([&](VykSpeechSystem& s) { s.PlayContestLeaderBoard_1stPlaceSpeech(who); });
}
int PlayPlayerWonRoundSpeech(lua_State*) {
    return Speak([](VykSpeechSystem& s) { s.PlayContestLeaderBoard_1stPlaceSpeech(kPlayerCharacter); });
}
int PlayRoundIntroSpeech(lua_State* L) {
    const int32_t round = GetInt(L, 1);
    const bool a = GetBool(L, 2), b = GetBool(L, 3);
    return Speak([&](VykSpeechSystem& s) { s.PlayContestRoundIntroSpeech(round, a, b); });
}
template <void (VykSpeechSystem::*Line)()> int Plain(lua_State*) {
    return Speak([](VykSpeechSystem& s) { (s.*Line)(); });
}
// A line that cuts off whatever is being said.
template <void (VykSpeechSystem::*Line)()> int Interrupting(lua_State*) {
    return Speak([](VykSpeechSystem& s) {
        s.StopAllSpeech();
        (s.*Line)();
    });
}
int Play1stPlaceSpeech(lua_State* L) {
    const int32_t who = GetInt(L, 1);
    if (who != 0 && who != 1) return 0;
    const int32_t character = who == 1 ? kPlayerCharacter : CharacterArg(L, 2);
    return Speak([&](VykSpeechSystem& s) { s.PlayContestLeaderBoard_1stPlaceSpeech(character); });
}
int PlayNewLeaderSpeech(lua_State* L) {
    const int32_t character = GetBool(L, 1) ? kPlayerCharacter : CharacterArg(L, 2);
    return Speak([&](VykSpeechSystem& s) { s.PlayContestLeaderBoard_NewLeaderSpeech(character); });
}
int PlayNoNewLeaderSpeech(lua_State* L) {
    const int32_t character = GetBool(L, 1) ? kPlayerCharacter : CharacterArg(L, 2);
    return Speak([&](VykSpeechSystem& s) { s.PlayContestLeaderBoard_NoNewLeaderSpeech(character); });
}
int PlayFinalScoreSpeech(lua_State* L) {
    const int32_t mode = GetInt(L, 1);
    const int32_t character = mode == 1 ? kPlayerCharacter : CharacterArg(L, 2);
    return Speak([&](VykSpeechSystem& s) { s.PlayContestLeaderBoard_FinalScoreSpeech(mode, character); });
}
int PlayTimesUpSpeech(lua_State* L) {
    const int32_t n = GetInt(L, 1);
    const bool flag = GetBool(L, 2);
    return Speak([&](VykSpeechSystem& s) { s.PlayContestTimesUpSpeech(n, flag); });
}
int Nothing(lua_State*) { return 0; }
int PlayPerformanceSpeech(lua_State* L) {
    const int32_t n = GetInt(L, 1, 0);
    return Speak([&](VykSpeechSystem& s) { s.PlayContestPerformanceSpeech(n); });
}

using Vyk::Audio::eContestState;
template <eContestState State, int32_t Value> int ContestState(lua_State*) {
    if (Vyk::Audio::AudioSystem* audio = GetAudio()) audio->GetUtil()->SetContestState(State, Value);
    return 0;
}
constexpr eContestState kStart = Vyk::Audio::eContestState_StartRound;
constexpr eContestState kFinish = Vyk::Audio::eContestState_FinishRound;
constexpr eContestState kDescend = Vyk::Audio::eContestState_Descend;
constexpr eContestState kOut = Vyk::Audio::eContestState_OutOfCompetition;

constexpr BIND kContestModule[] = {
    {kBindEnum, "eContestType", FillContestType, 0},
    {kBindFunction, "PlayProWonRoundSpeech", PlayProWonRoundSpeech, 0},
    {kBindFunction, "PlayPlayerWonRoundSpeech", PlayPlayerWonRoundSpeech, 0},
    {kBindFunction, "PlayRoundIntroSpeech", PlayRoundIntroSpeech, 0},
    {kBindFunction, "PlayMegaRampRollInSpeech", Plain<&VykSpeechSystem::PlayContestMegaRampRollInSpeech>, 0},
    {kBindFunction, "PlayMegaRampIdleSpeech", Plain<&VykSpeechSystem::PlayContestMegaRampIdleSpeech>, 0},
    {kBindFunction, "PlayJumpGapSpeech", Plain<&VykSpeechSystem::PlayContestJumpGapSpeech>, 0},
    {kBindFunction, "PlayMegaRampSlamSpeech", Interrupting<&VykSpeechSystem::PlayContestMegaRampSlamSpeech>, 0},
    {kBindFunction, "PlayLandGapSpeech", Interrupting<&VykSpeechSystem::PlayContestLandGapSpeech>, 0},
    {kBindFunction, "PlayLandHalfPipeSpeech", Plain<&VykSpeechSystem::PlayContestLandHalfPipeSpeech>, 0},
    {kBindFunction, "Play1stPlaceSpeech", Play1stPlaceSpeech, 0},
    {kBindFunction, "PlayNewLeaderSpeech", PlayNewLeaderSpeech, 0},
    {kBindFunction, "PlayNoNewLeaderSpeech", PlayNoNewLeaderSpeech, 0},
    {kBindFunction, "PlayFinalScoreSpeech", PlayFinalScoreSpeech, 0},
    {kBindFunction, "PlayCountdownSpeech", Plain<&VykSpeechSystem::PlayContestCountdownSpeech>, 0},
    {kBindFunction, "PlayTimeWarningSpeech", Plain<&VykSpeechSystem::PlayContestTimesWarningSpeech>, 0},
    {kBindFunction, "PlayTimesUpSpeech", PlayTimesUpSpeech, 0},
    {kBindFunction, "PlayOutOfBoundSpeech", Plain<&VykSpeechSystem::PlayContestOutofBoundSpeech>, 0},
    {kBindFunction, "PlayMidTimeSpeech", Nothing, 0},
    {kBindFunction, "PlayPerformanceSpeech", PlayPerformanceSpeech, 0},
    {kBindFunction, "OnStartOfRampTrigger", ContestState<kDescend, 0>, 0},
    {kBindFunction, "OnMidRampTrigger", ContestState<kDescend, 1>, 0},
    {kBindFunction, "OnBottomRampTrigger", ContestState<kDescend, 2>, 0},
    {kBindFunction, "OnJumpLedgeMiddleTrigger", ContestState<kDescend, 3>, 0},
    {kBindFunction, "OnJumpLedgeEndTrigger", ContestState<kDescend, 4>, 0},
    {kBindFunction, "OnSideBoxesTrigger", ContestState<kOut, -1>, 0},
    {kBindFunction, "OnHalfPipeJumpTrigger", Nothing, 0},
    {kBindFunction, "OnRoundStart", ContestState<kStart, -1>, 0},
    {kBindFunction, "OnRoundEnd", ContestState<kFinish, -1>, 0},
    {kBindFunction, "OnRestart", ContestState<kFinish, -1>, 0},
    {kBindFunction, "ResetTrickMarker", Plain<&VykSpeechSystem::ResetTrickMarker>, 0},
    {0, nullptr, nullptr, 0},
};
static_assert(sizeof(kContestModule) / sizeof(kContestModule[0]) == 32);  // 1 table, 30 functions, the end

// ---- "Race"

int FillRaceType(lua_State* L) {
    static constexpr EnumName k[] = {{"StandAlone", 0}, {"TrickForTime", 1}, {"FollowMe", 2},
                                     {"Getaway", 3},    {"RandomLegs", 4},   {"GrindRace", 5}};
    return FillEnum(L, k);
}
int FillRaceGateAudio(lua_State* L) {
    static constexpr EnumName k[] = {{"Standard", 0}, {"Shortcut", 1}, {"FinishLap", 2}, {"Finish", 3}};
    return FillEnum(L, k);
}
int FillRaceMusicProgress(lua_State* L) {
    static constexpr EnumName k[] = {{"HALFWAY", 0}, {"THREEQUARTERS", 1}, {"STRAIGHTAWAY", 2}};
    return FillEnum(L, k);
}

int GetRacerDistance(lua_State* L) {
    const int32_t player = GetInt(L, 1);
    Vyk::SkaterManager* skaters = GetSkaters();
    Vyk::cTriggerVolumeManager* triggers = GetTriggers();
    const Vyk::Actor* actor = skaters && ValidPlayer(player) ? skaters->FindByIndex(player) : nullptr;
    const didarez::tTriggerInstance* trigger = triggers ? triggers->GetTriggerInstance(GetFloat(L, 2)) : nullptr;
    if (!actor || !trigger) return ResultFloat(L, 0.0f);
    const auto base = actor->GetBasePosition();
    const auto centre = Vyk::TriggerVolumeUtils::ComputeTriggerVolumeCenter(*trigger);
    const float dx = centre.x - base.x, dy = centre.y - base.y, dz = centre.z - base.z;
    return ResultFloat(L, std::sqrt(dx * dx + dy * dy + dz * dz));
}

int PlayGatePassedSound(lua_State*) {
    PlayFrontEndSound("ui_gate_pass");
    return 0;
}

constexpr BIND kRaceModule[] = {
    {kBindEnum, "eRaceType", FillRaceType, 0},
    {kBindEnum, "eRaceGateAudio", FillRaceGateAudio, 0},
    {kBindEnum, "eRaceMusicProgress", FillRaceMusicProgress, 0},
    {kBindFunction, "TestRace", Nothing, 0},
    {kBindFunction, "UpdateRaceMusic", Nothing, 0},
    {kBindFunction, "UpdateLapRaceMusic", Nothing, 0},
    {kBindFunction, "GetRacerDistance", GetRacerDistance, 0},
    {kBindFunction, "PlayGatePassedSound", PlayGatePassedSound, 0},
    {0, nullptr, nullptr, 0},
};
static_assert(sizeof(kRaceModule) / sizeof(kRaceModule[0]) == 9);  // 3 tables, 5 functions, the end

}  // namespace

void BindModuleContest(lua_State* L, void** closureDataSlot, void* manager) {
    BindModule(L, "Contest", closureDataSlot, manager, kContestModule);
}

void BindModuleRace(lua_State* L, void** closureDataSlot, void* manager) {
    BindModule(L, "Race", closureDataSlot, manager, kRaceModule);
}

}  // namespace Lua
