#pragma once
// The script modules "ChallengeReplay" (photo, film and security replays over the recorded
// frames, stepping through them, replay photos, trimming the frame store) and "ChallengeAsset"
// (a challenge's own assets and its loading screen).

struct lua_State;

namespace Lua {

void BindModuleChallengeReplay(lua_State* L, void** closureDataSlot, void* manager);
void BindModuleChallengeAsset(lua_State* L, void** closureDataSlot, void* manager);

}  // namespace Lua
