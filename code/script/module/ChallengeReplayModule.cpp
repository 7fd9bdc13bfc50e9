#include "code/script/module/ChallengeReplayModule.h"

#include <cmath>

#include "activity/Activity.h"
#include "challenge/ReplayFrameList.h"
#include "code/script/module/ModuleSupport.h"
#include "code/script/module/NISModule.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dataman/DataMan.h"
#include "luabinding/LuaBinding.h"
#include "platform/os/OSReport.h"
#include "vykchallengeassets/ChallengeAssetManager.h"
#include "vykgenerated/eventsys/Messages.h"

extern "C" {
#include "lua.h"
}

namespace Lua {

namespace {

using namespace Lua::Binding;
using namespace Lua::Module;
using ChallengeRuntime::cActivity;
using Vyk::Challenge::cChallengeAssetManager;
using Vyk::Challenge::tReplayFrameList;

constexpr int32_t kFramesKept = 2;  // what clearing the replay buffer leaves
constexpr int32_t kMaxReplayFrames = int32_t(sizeof(tReplayFrameList::Frames) / sizeof(tReplayFrameList::Frames[0]));

DataSystem::DataMan* Frames() {
    Vyk::Simulation* sim = GetSimulation();
    return sim ? sim->GetDataMan() : nullptr;
}

// A frame number from a script: a number truncated toward zero, saturated to 32 bits.
int32_t FrameValue(lua_Number v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(std::trunc(v));
}

int ClearReplayBuffer(lua_State*) {
    if (DataSystem::DataMan* frames = Frames()) frames->EraseAllButLastNFrames(kFramesKept);
    return 0;
}

int EnterPhotoReplay(lua_State* L) {
    const uint32_t start = uint32_t(GetInt(L, 1));
    const uint32_t end = uint32_t(GetInt(L, 2));
    const int32_t autoTime = GetInt(L, 3);
    const int32_t count = GetInt(L, 4);
    const float delay = GetFloat(L, 5);
    tReplayFrameList list{};
    // The list holds ten frames: a larger count is cut to them, and only ten are taken.
    list.Count = count > kMaxReplayFrames ? kMaxReplayFrames : count;
    if (count > kMaxReplayFrames)
        OSReport("ChallengeReplay.EnterPhotoReplay: %d frames asked for, %d kept\n", count, kMaxReplayFrames);
    if (lua_type(L, 6) == LUA_TTABLE) {
        int32_t taken = 0;
        lua_pushnil(L);
        while (lua_next(L, 6) != 0) {
            if (taken < list.Count) list.Frames[taken++] = FrameValue(lua_tonumber(L, -1));
            lua_pop(L, 1);
            if (taken >= list.Count) {
                lua_pop(L, 1);
                break;
            }
        }
    }
    cMsgEnterPhotoReplay replay(start, end, autoTime, list, delay);
    Post(GetPresentationBroadcaster(), replay);
    return 0;
}

int EnterFilmReplay(lua_State* L) {
    cMsgEnterFilmReplay replay(uint32_t(GetInt(L, 1)), 0, 0, false);
    Post(GetPresentationBroadcaster(), replay);
    return 0;
}

int Nothing(lua_State*) { return 0; }

int CameraOutroMovieStart(lua_State* L) {
    const tReplayFrameList none{};
    cMsgEnterPhotoReplay replay(uint32_t(GetInt(L, 1)), uint32_t(GetInt(L, 2)), GetInt(L, 3), none, 0.0f);
    Post(GetPresentationBroadcaster(), replay);
    return 0;
}

int SecurityReplayStart(lua_State* L) {
    cMsgEnterFilmReplay replay(uint32_t(GetInt(L, 1)), uint32_t(GetInt(L, 2)), GetInt(L, 3), true);
    Post(GetPresentationBroadcaster(), replay);
    return 0;
}

// Frame numbers reach scripts as numbers; the store's are 32-bit unsigned.
int ResultFrame(lua_State* L, uint32_t frame) {
    lua_pushnumber(L, lua_Number(frame));
    return 1;
}

int GetLastFrameNumberWritten(lua_State* L) {
    DataSystem::DataMan* frames = Frames();
    return ResultFrame(L, frames ? frames->GetLastFrameNumberWritten() : 0);
}

// Negative counts step nowhere.
uint32_t StepCount(lua_State* L) {
    const int32_t count = GetInt(L, 2);
    return count < 0 ? 0u : uint32_t(count);
}

int AddFrames(lua_State* L) {
    DataSystem::DataMan* frames = Frames();
    return ResultFrame(L, frames ? frames->SkipForward(uint32_t(GetInt(L, 1)), StepCount(L)) : 0);
}

int MinusFrames(lua_State* L) {
    DataSystem::DataMan* frames = Frames();
    return ResultFrame(L, frames ? frames->SkipBackward(uint32_t(GetInt(L, 1)), StepCount(L)) : 0);
}

int ShowReplayPhoto(lua_State* L) {
    if (Vyk::NISManager* nis = GetNIS()) nis->PhotoSelect(GetInt(L, 1));
    return 0;
}

int SelectReplayPhoto(lua_State* L) {
    if (Vyk::NISManager* nis = GetNIS()) nis->SavePhoto(GetInt(L, 1));
    return 0;
}

constexpr BIND kChallengeReplayModule[] = {
    {kBindFunction, "ClearReplayBuffer", ClearReplayBuffer, 0},
    {kBindFunction, "EnterPhotoReplay", EnterPhotoReplay, 0},
    {kBindFunction, "EnterFilmReplay", EnterFilmReplay, 0},
    {kBindFunction, "CameraIntroMovieStart", Nothing, 0},
    {kBindFunction, "CameraIntroMovieStartTest", Nothing, 0},
    {kBindFunction, "CameraIntroMovieEnd", Nothing, 0},
    {kBindFunction, "CameraOutroMovieSetup", Nothing, 0},
    {kBindFunction, "CameraIntroMovie", Nothing, 0},
    {kBindFunction, "CameraOutroMovieStart", CameraOutroMovieStart, 0},
    {kBindFunction, "CameraOutroMovieEnd", Nothing, 0},
    {kBindFunction, "CameraOutroMovieSetupWithCameraInfo", Nothing, 0},
    {kBindFunction, "CameraBlurStart", Nothing, 0},
    {kBindFunction, "CameraBlurEnd", Nothing, 0},
    {kBindFunction, "SecurityCameraTestStart", Nothing, 0},
    {kBindFunction, "SecurityCameraTestEnd", Nothing, 0},
    {kBindFunction, "SecurityCameraFlush", Nothing, 0},
    {kBindFunction, "SecurityCameraAddCamera", Nothing, 0},
    {kBindFunction, "SecurityCameraAddTransition", Nothing, 0},
    {kBindFunction, "SecurityReplayStart", SecurityReplayStart, 0},
    {kBindFunction, "SecurityCameraCheckTransitions", Nothing, 0},
    {kBindFunction, "GetLastFrameNumberWritten", GetLastFrameNumberWritten, 0},
    {kBindFunction, "AddFrames", AddFrames, 0},
    {kBindFunction, "MinusFrames", MinusFrames, 0},
    {kBindFunction, "ShowReplayPhoto", ShowReplayPhoto, 0},
    {kBindFunction, "SelectReplayPhoto", SelectReplayPhoto, 0},
    {0, nullptr, nullptr, 0},
};
static_assert(sizeof(kChallengeReplayModule) / sizeof(kChallengeReplayModule[0]) == 26);

// ---- "ChallengeAsset"

cChallengeAssetManager* Assets() {
    Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges();
    return challenges ? challenges->AssetManager : nullptr;
}

int LoadDefaultChallengeAssets(lua_State* L) {
    cActivity* activity = GetActivityArg(L, 1);
    if (cChallengeAssetManager* assets = Assets(); activity && assets) assets->LoadChallengeAssets(*activity);
    return 0;
}

int UnloadChallengeAssets(lua_State* L) {
    cActivity* activity = GetActivityArg(L, 1);
    if (cChallengeAssetManager* assets = Assets(); activity && assets) assets->UnloadChallengeAssets(*activity);
    return 0;
}

int IsChallengeAssetLoadComplete(lua_State* L) {
    const cActivity* activity = GetActivityArg(L, 1);
    const cChallengeAssetManager* assets = Assets();
    return ResultBool(L, activity && assets && assets->IsAssetLoadComplete(*activity));
}

int IsChallengeAssetUnloadComplete(lua_State* L) {
    const cActivity* activity = GetActivityArg(L, 1);
    const cChallengeAssetManager* assets = Assets();
    return ResultBool(L, activity && assets && assets->IsAssetUnloadComplete(*activity));
}

int ActivateChallengeAssetLoadScreen(lua_State* L) {
    const cActivity* activity = GetActivityArg(L, 1);
    const ChallengeTransition t = ChallengeTransitionFor(GetInt(L, 2, 0));
    if (cChallengeAssetManager* assets = Assets(); activity && assets)
        assets->ActivateChallengeAssetLoadingScreen(*activity, t.end, t.type);
    return 0;
}

int DeactivateChallengeAssetLoadScreen(lua_State* L) {
    const cActivity* activity = GetActivityArg(L, 1);
    if (cChallengeAssetManager* assets = Assets(); activity && assets) assets->DeactivateChallengeAssetLoadingScreen(*activity);
    return 0;
}

int ChallengeAccepted(lua_State* L) {
    cActivity* activity = GetActivityArg(L, 1);
    if (Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges(); activity && challenges)
        challenges->ChallengeAccepted(activity);
    return 0;
}

constexpr BIND kChallengeAssetModule[] = {
    {kBindFunction, "LoadDefaultChallengeAssets", LoadDefaultChallengeAssets, 0},
    {kBindFunction, "UnloadChallengeAssets", UnloadChallengeAssets, 0},
    {kBindFunction, "IsChallengeAssetLoadComplete", IsChallengeAssetLoadComplete, 0},
    {kBindFunction, "IsChallengeAssetUnloadComplete", IsChallengeAssetUnloadComplete, 0},
    {kBindFunction, "ActivateChallengeAssetLoadScreen", ActivateChallengeAssetLoadScreen, 0},
    {kBindFunction, "DeactivateChallengeAssetLoadScreen", DeactivateChallengeAssetLoadScreen, 0},
    {kBindFunction, "ChallengeAccepted", ChallengeAccepted, 0},
    {0, nullptr, nullptr, 0},
};
static_assert(sizeof(kChallengeAssetModule) / sizeof(kChallengeAssetModule[0]) == 8);

}  // namespace

void BindModuleChallengeReplay(lua_State* L, void** closureDataSlot, void* manager) {
    BindModule(L, "ChallengeReplay", closureDataSlot, manager, kChallengeReplayModule);
}

void BindModuleChallengeAsset(lua_State* L, void** closureDataSlot, void* manager) {
    BindModule(L, "ChallengeAsset", closureDataSlot, manager, kChallengeAssetModule);
}

}  // namespace Lua
