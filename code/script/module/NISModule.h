#pragma once
// The script modules "NIS" (cut scenes through the NIS manager) and "Transition" (screen
// transitions through the transition manager), and the two readings of a challenge transition
// kind that they and "ChallengeAsset" share.

#include <cstdint>

#include "code/sim/TransitionManager.h"

struct lua_State;

namespace Lua {

// The transition a scene started for challenge kind `kind` ends with: the load screen for the
// two kinds that go on to a load, none otherwise.
Vyk::eTransitionType SceneCompletion(int32_t kind);

// The transition a challenge of kind `kind` begins (type and how it ends).
struct ChallengeTransition {
    Vyk::eTransitionType type;
    Vyk::eTransitionEndParam end;
};
ChallengeTransition ChallengeTransitionFor(int32_t kind);

void BindModuleNIS(lua_State* L, void** closureDataSlot, void* manager);
void BindModuleTransition(lua_State* L, void** closureDataSlot, void* manager);

}  // namespace Lua
