#pragma once
// The script module "ChallengeManager": the challenge status of races, contests and multiplayer
// challenges (way points, laps, finishes, scores, ranks, rounds, the clock) and a few per-player
// switches of the players back end and the skater manager.

struct lua_State;

namespace Lua {

void BindModuleChallengeManager(lua_State* L, void** closureDataSlot, void* manager);

}  // namespace Lua
