#pragma once
// The script module "ChallengeSpeech": the line a challenge's speaker says at its moments (the
// mentor's chosen by the running main challenge's type, a pro's, or none), the tutorial lessons,
// and the contest score the contest music follows.

struct lua_State;

namespace Lua {

void BindModuleChallengeSpeech(lua_State* L, void** closureDataSlot, void* manager);

}  // namespace Lua
