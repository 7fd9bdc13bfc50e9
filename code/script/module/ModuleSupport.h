#pragma once
// What the script modules of the challenge state share: the services they reach (the running
// simulation and its challenge system, the back end, the front end, sound and presentation), the
// activity a call acts for, the checks on the handles scripts pass back, posting on a
// broadcaster, and the result helpers. A function whose service is missing does nothing and
// answers 0, false or nil; no function raises a Lua error.
//
// Handles from scripts are checked before use:
// - an activity handle is the data-provider userdata the runtime passes to handlers (its
//   metatable, its size) whose graph is alive and is the graph of a live activity;
// - the current activity (upvalue 1's slot) counts only when it is a live activity;
// - a trigger group is a live temporary group of the trigger-volume manager;
// - editor data and locations are light userdata into attribute data: the whole record lies in a
//   dependency block of a loaded vault, and a location's name is a text ending in one.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "event/Broadcaster.h"

struct lua_State;

namespace Attrib {
class Vault;
}

namespace ChallengeRuntime {
class cActivity;
}
namespace Vyk {
class NISManager;
class Simulation;
class SkaterManager;
class cTriggerVolumeManager;
class cTriggerVolumeTemporaryGroup;
}
namespace Vyk::Challenge {
class VykChallengeSystem;
struct tLocationID;
struct tVisualEditorData;
}
namespace Vyk::FE {
class FrontEndManager;
}
namespace Vyk::Audio {
class AudioSystem;
class MusicSystem;
class VykSpeechSystem;
}
namespace Vyk::BE {
class GameBackEnd;
class PlayersBackEnd;
class ProfileBackEnd;
class WipeoutBackEnd;
}
namespace Vyk {
class EndgameManager;
}
class cProgressionManager;

namespace Lua::Module {

using Broadcaster = ::Events::Queues::ThreadSafeSinglePortBroadcaster;

// Services; each null when it does not exist (yet).
Vyk::Simulation* GetSimulation();
Vyk::Challenge::VykChallengeSystem* GetChallenges();  // null until its GameInit has built the runtime
cProgressionManager* GetProgression();                // the challenge system's
Vyk::SkaterManager* GetSkaters();
Vyk::cTriggerVolumeManager* GetTriggers();
Vyk::NISManager* GetNIS();
Broadcaster* GetSimBroadcaster();
Broadcaster* GetPresentationBroadcaster();
Broadcaster* GetChallengeBroadcaster();
Vyk::BE::GameBackEnd* GetGameBackEnd();
Vyk::BE::PlayersBackEnd* GetPlayersBackEnd();
Vyk::BE::ProfileBackEnd* GetProfileBackEnd();
Vyk::BE::WipeoutBackEnd* GetWipeoutBackEnd();
Vyk::FE::FrontEndManager* GetFrontEnd();
Vyk::Audio::AudioSystem* GetAudio();
Vyk::EndgameManager* GetEndgame();
Vyk::Audio::VykSpeechSystem* GetSpeech();
Vyk::Audio::MusicSystem* GetMusic();

// A copy of the message on the broadcaster's queue, under its mutex; false without a broadcaster
// or when the queue took nothing.
template <typename Msg> bool Post(Broadcaster* broadcaster, Msg& message) {
    return broadcaster && broadcaster->Post(message) != nullptr;
}

// Posts a copy of `message` whose text field `field` (a member of `message`) points at a copy of
// the text in the queue right behind the message, so the text outlives the script's string (a
// heap reset may come before the queue is delivered). Nothing is posted when the queue cannot
// take both; false then, or without a broadcaster.
bool PostKeepingText(Broadcaster* broadcaster, Postrel::Message& message, const char* const* field);
template <typename Msg> bool PostKeepingText(Broadcaster* broadcaster, Msg& message, const char* Msg::*field) {
    return PostKeepingText(broadcaster, message, &(message.*field));
}

// The activity of the handle at `index`, or null (see above).
ChallengeRuntime::cActivity* GetActivityArg(lua_State* L, int index);
// The activity whose handler is running, or null.
ChallengeRuntime::cActivity* GetCurrentActivity(lua_State* L);
// Whether `activity` is one the activity manager holds now.
bool IsLiveActivity(const void* activity);

Vyk::cTriggerVolumeTemporaryGroup* GetGroupArg(lua_State* L, int index);
const Vyk::Challenge::tLocationID* GetLocationArg(lua_State* L, int index);
const Vyk::Challenge::tVisualEditorData* GetEditorDataArg(lua_State* L, int index);
// The loaded vault one of whose dependency blocks holds all of [p, p + bytes), or null.
const Attrib::Vault* FindLoadedVault(const void* p, uint32_t bytes);

// Player indexes name the four skaters.
constexpr int32_t kMaxPlayers = 4;
inline bool ValidPlayer(int32_t player) { return player >= 0 && player < kMaxPlayers; }

// The profile's best scores are 180; an index outside them (the career's -1 for a challenge it
// does not list) is reported with the caller's name and refused.
bool ValidBestScoreIndex(int32_t index, const char* caller);

// The front end's sounds by name.
void PlayFrontEndSound(const char* name);
void StartLoopingSound(const char* name);
void StopLoopingSound(const char* name);

// A UI script function by its index (Vyk::FE::eASCall) with text arguments (null ones pass as
// null), no result; nothing without the UI runtime.
void CallUI(int32_t index, std::initializer_list<const char*> arguments);

// Results: each pushes one value and answers 1.
int ResultBool(lua_State* L, bool value);
int ResultInt(lua_State* L, int32_t value);
int ResultFloat(lua_State* L, float value);

// Fills the table on top of the stack with the 53 challenge types ("eChallengeTypes").
int FillChallengeTypes(lua_State* L);

// An enumeration table's rows; FillEnum stores them in the table being bound (stack index 1).
struct EnumName {
    const char* name;
    int32_t value;
};
void FillEnum(lua_State* L, const EnumName* names, size_t count);
template <size_t N> int FillEnum(lua_State* L, const EnumName (&names)[N]) {
    FillEnum(L, names, N);
    return 0;
}

}  // namespace Lua::Module
