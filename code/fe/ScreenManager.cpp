#include "code/fe/ScreenManager.h"

#include <cstdio>
#include <cstdlib>

#include "code/audio/AudioSingletons.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Vyk::FE {

const sScreenTemplates gScreenTemplate[eVykFEScreenState_Max] = {
    {"Ignore", nullptr, eTransitionType_None, 0},
    {"SignUp_Poster", "fe/hud/challenge_signup.swf", eTransitionType_None, 0},
    {"HUD_Photo_Challenge_Overlay", "fe/hud/hud_photo_challenge_overlay.swf", eTransitionType_None, 0},
    {"TimerHUD", "fe/hud/hudtimer.swf", eTransitionType_None, 0},
    {"TrickTrialTimerHUD", "fe/hud/hudtricktrialtimer.swf", eTransitionType_None, 0},
    {"OutOfBoundTimerHUD", "fe/hud/hudoutofboundtimer.swf", eTransitionType_None, 0},
    {"CentralHUD", "fe/hud/hudcentral.swf", eTransitionType_None, 0},
    {"CountdownHUD", "fe/hud/hudcountdown.swf", eTransitionType_None, 0},
    {"ObjectiveHUD", "fe/hud/hudobjective.swf", eTransitionType_None, 0},
    {"TrickDisplay", "fe/hud/hudtrickdisplay.swf", eTransitionType_None, 0},
    {"SignUpHUD", "fe/hud/hudsignup.swf", eTransitionType_None, 0},
    {"AnywhereToggleHUD", "fe/hud/hudanywheretoggle.swf", eTransitionType_None, 0},
    {"AnywhereBrowserHUD", "fe/hud/hudanywherebrowser.swf", eTransitionType_None, 0},
    {"GatesHUD", "fe/hud/hudgates.swf", eTransitionType_None, 0},
    {"GatePassedHUD", "fe/hud/hudgatepassed.swf", eTransitionType_None, 0},
    {"ScoreboardHUD", "fe/hud/hudscoreboard.swf", eTransitionType_None, 0},
    {"CellmoIconHUD", "fe/hud/hudcellmoicon.swf", eTransitionType_None, 0},
    {"LowBatteryHUD", "fe/hud/hudlowbattery.swf", eTransitionType_None, 0},
    {"CommentHUD", "fe/hud/hudcomment.swf", eTransitionType_None, 0},
    {"MOIconHUD", "fe/hud/hudMOicon.swf", eTransitionType_None, 0},
    {"SubtitleHUD", "fe/hud/hudsubtitles.swf", eTransitionType_None, 0},
    {"TutorialHUD", "fe/hud/hudtutorial.swf", eTransitionType_None, 0},
    {"WipeoutHUD", "fe/hud/hudwipeout.swf", eTransitionType_None, 0},
    {"IntentionalWipeoutHUD", "fe/hud/hudintentionalwipeout.swf", eTransitionType_None, 0},
    {"BalanceBoardTricksHUD", "fe/hud/hudbalanceboardtricks.swf", eTransitionType_None, 0},
    {"SessionMarkerHUD", "fe/hud/hudsessionmarker.swf", eTransitionType_None, 0},
    {"PartyPlayCelebrationHUD", "fe/hud/hudpartyplaycelebration.swf", eTransitionType_None, 0},
    {"MOMacroManagement", "fe/hud/MOMacroManagement.swf", eTransitionType_None, 0},
    {"IntroTest", "fe/example/introtest.swf", eTransitionType_None, 0},
    {"BootScreen", "fe/main/BootScreen.swf", eTransitionType_None, 0},
    {"MainMenu", "fe/main/F01_MainMenu.swf", eTransitionType_None, 0},
    {"DemoMainMenu", "fe/main/F01_DemoMainMenu.swf", eTransitionType_None, 0},
    {"CreateASkater", "fe/createaskater/F02_CreateASkater.swf", eTransitionType_None, 0},
    {"MultiplayerSummary", "fe/multiplayer/F37_Multiplayer.swf", eTransitionType_None, 0},
    {"MyReplays", "fe/media/F41_MyReplays.swf", eTransitionType_None, 0},
};

const sScreenTemplates* GetScreenTemplate(int32_t state) {
    return state >= 0 && state < eVykFEScreenState_Max ? &gScreenTemplate[state] : nullptr;
}

ScreenManagerBase::~ScreenManagerBase() {
    for (RecordMap* map : {&mPendingLoadedCallback, &mIntroDoneCallback, &mOutroDoneCallback}) {
        for (auto& [id, record] : *map) Release(record);
        map->clear();
    }
}

void ScreenManagerBase::Enter(RecordMap& map, int32_t id, Record* record) {
    ++record->references;
    auto [it, added] = map.emplace(id, record);
    if (added) return;
    Record* old = it->second;  // replaced: the old record lets go of this map
    it->second = record;
    Release(old);
}

ScreenManagerBase::Record* ScreenManagerBase::Take(RecordMap& map, int32_t id) {
    auto it = map.find(id);
    if (it == map.end()) return nullptr;
    Record* record = it->second;
    map.erase(it);
    return record;
}

void ScreenManagerBase::Release(Record* record) {
    if (!record || --record->references > 0) return;
    dizov::Delete(record);
    --mLiveRecords;
}

int32_t ScreenManagerBase::OpenScreen(int32_t templateIndex, const sScreenCallBack* callbacks, const char* layer) {
    if (!mScreenTemplatesTable || templateIndex < 0 || templateIndex >= eVykFEScreenState_Max) return -1;
    const sScreenTemplates& row = mScreenTemplatesTable[templateIndex];
    if (row.mTransitionType != eTransitionType_None) return -1;  // no row of the table has one
    char answer[32] = {};
    const char* const arguments[2] = {row.mScreenTemplate, layer ? layer : DEFAULT_SCREEN_LAYER};
    CallASFunction(eASCall(mOpenScreen), true, answer, sizeof answer, nullptr, 2, arguments);
    char* end = nullptr;
    const long id = std::strtol(answer, &end, 10);
    // No answer (the binding is down, or the script has no screen manager): no screen, so no
    // callback may ever fire for it.
    if (end == answer || id < INT32_MIN || id > INT32_MAX) return -1;
    if (!callbacks) return int32_t(id);
    Record* record = new (dizov::kMemCategory_FE, "sScreenCallBack", 0) Record{*callbacks, 0};
    if (!record) return int32_t(id);
    ++mLiveRecords;
    Enter(mPendingLoadedCallback, int32_t(id), record);
    if (callbacks->mIntroCallBack) Enter(mIntroDoneCallback, int32_t(id), record);
    if (callbacks->mOutroCallBack) Enter(mOutroDoneCallback, int32_t(id), record);
    return int32_t(id);
}

void ScreenManagerBase::OnScreenLoaded(int32_t screenId) {
    Record* record = Take(mPendingLoadedCallback, screenId);
    if (!record) return;
    const sScreenCallBack& cb = record->callbacks;
    if (cb.mScreenId) *cb.mScreenId = screenId;
    if (cb.mLoadedCallBack) cb.mLoadedCallBack(screenId, cb.mpObject);
    Release(record);
}

void ScreenManagerBase::OnScreenIntroComplete(int32_t screenId, bool skip) {
    Record* record = Take(mIntroDoneCallback, screenId);
    if (!record) return;
    if (!skip && record->callbacks.mIntroCallBack) record->callbacks.mIntroCallBack(screenId, record->callbacks.mpObject);
    Release(record);
}

void ScreenManagerBase::OnScreenOutroComplete(int32_t screenId, bool skip) {
    Record* record = Take(mOutroDoneCallback, screenId);
    if (!record) return;
    if (!skip && record->callbacks.mOutroCallBack) record->callbacks.mOutroCallBack(screenId, record->callbacks.mpObject);
    Release(record);
}

void ScreenManagerBase::DestroyScreen(int32_t screenId) {
    char id[128];
    std::snprintf(id, sizeof id, "%d", int(screenId));
    const char* const arguments[1] = {id};
    CallASFunction(eASCall(mDestroyScreen), false, nullptr, 0, nullptr, 1, arguments);
    for (RecordMap* map : {&mPendingLoadedCallback, &mIntroDoneCallback, &mOutroDoneCallback}) Release(Take(*map, screenId));
}

void ScreenManagerBase::SetScreenState(int32_t screenId, int32_t state) {
    char id[128], value[128];
    std::snprintf(id, sizeof id, "%d", int(screenId));
    std::snprintf(value, sizeof value, "%d", int(state));
    const char* const arguments[2] = {id, value};
    CallASFunction(eASCall(mSetScreenState), false, nullptr, 0, nullptr, 2, arguments);
}

ScreenManager::ScreenManager() {
    mScreenTemplatesTable = gScreenTemplate;
    mOpenScreen = 4;
    mTransitionToScreen = 6;
    mCloseScreen = 5;
    mDestroyScreen = 8;
    mShowScreen = 11;
    mSetScreenState = 9;
    mUpdateInput = 10;
    mSwapDepths = 12;
    mMultiTransitionToScreen = 7;
}

void ScreenManager::EnableAudioAsyncLoads() {
    if (Audio::AudioAssetManager* assets = dizov::SingletonHolder<Audio::AudioAssetManager>::Get()) assets->EnableAsyncLoads();
}

void ScreenManager::DisableAudioAsyncLoads() {
    if (Audio::AudioAssetManager* assets = dizov::SingletonHolder<Audio::AudioAssetManager>::Get()) assets->DisableAysncLoads();
}

void ScreenManager::CallASFunction(eASCall index, bool flag, char* result, uint32_t resultSize, const char* target,
                                   uint32_t count, const char* const* arguments) {
    if (result && resultSize) result[0] = '\0';
    if (OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get())
        ovo->CallFunction(index, flag, result, resultSize, target, count, arguments);
}

}  // namespace Vyk::FE
