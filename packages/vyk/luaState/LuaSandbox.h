#pragma once
// The libraries a hosted state offers scripts, and the one way native code calls into a script.
// Scripts reach only the disc: `io` reads disc files, `dofile` and `loadfile` load disc chunks,
// `os` tells the time, `debug` only formats tracebacks, nothing runs host commands or loads
// modules, and no loader a script can reach accepts precompiled chunks.

#include <cstddef>
#include <cstdint>

struct lua_State;

namespace Vyk {

// Opens base, table, string, math and the restricted io, os and debug tables. Runs inside a
// protected call (it may raise a memory error).
void OpenSandboxedLibraries(lua_State* L);

// Where `print` sends its line (without the newline); null restores the report channel.
using LuaPrintHandler = void (*)(const char* line, size_t length);
void SetLuaPrintHandler(LuaPrintHandler handler);

// Loads a disc chunk the way scripts do: through the game's file loader, as "@<name>"; a
// precompiled chunk is refused unless `allowBinary` (the engine's own chunks in disc data may be
// either). Leaves the function, or the error message, on the stack; returns the lua_load status.
int LoadDiscChunk(lua_State* L, const char* name, bool allowBinary);
// The same for a chunk held in memory.
int LoadBufferChunk(lua_State* L, const char* data, size_t size, const char* chunkName, bool allowBinary);

// Calls the function below `nargs` arguments. On an error the message (with the chunk and line
// where it arose) and a traceback go to the report channel, and into `report` when given; the
// stack then holds neither the function nor its arguments and the result is false.
// Callers that report an error themselves (once, say) pass `toChannel` false.
bool LuaProtectedCall(lua_State* L, int nargs, int nresults, char* report = nullptr, size_t reportSize = 0,
                      bool toChannel = true);

// LuaProtectedCall under a budget of `budget` VM instructions, pattern-matching steps counting as
// instructions. Once spent the budget stays spent until the call returns: every further
// instruction raises again, so a script cannot catch the error with pcall and carry on. A call
// made inside another's budget gets at most what is left of it and charges it what it used.
// Coroutines resumed inside the call run under the same budget.
bool LuaBudgetedCall(lua_State* L, int nargs, int nresults, uint32_t budget, char* report = nullptr,
                     size_t reportSize = 0, bool toChannel = true);
// The budget of one call of a script the game runs (a handler, an objective test).
inline constexpr uint32_t kLuaInstructionBudget = 200000;
// The message a spent budget raises.
inline constexpr char kLuaBudgetSpent[] = "script ran past its instruction budget";

}  // namespace Vyk
