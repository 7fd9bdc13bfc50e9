#pragma once
// One objective condition as a global Lua function of the objectives' state: the source text of
// the attribute value becomes the body of "h_<KEY>_<ROLE>_<INDEX>", compiled on first use and
// again after every heap reset. Calls are protected and bounded: an error, a missing function or
// a script that runs past kInstructionBudget instructions tests false, reported once per
// handler. Handlers of one collection share their names; the state counts the users of each
// name, and the global goes with its last user. Simulation thread.

#include <cstdint>

struct lua_State;

namespace Vyk {
class ILuaStateHolder;
}

namespace Vyk::Challenge {

struct tCompiledLua;
class cChallengeObjective;
class cChallengeObjectiveGroup;

namespace ObjectiveUtils {
// What an objective test hands the module functions, through the state's closure-data slot.
struct tObjectiveClosureData {
    cChallengeObjective* Objective = nullptr;
    cChallengeObjectiveGroup* ObjectiveGroup = nullptr;
    bool IsSequenceComplete = false;
};
// Read through upvalue 1 of the calling function; null or false without a test running.
cChallengeObjective* GetActiveObjective(lua_State* L);
cChallengeObjectiveGroup* GetActiveObjectiveGroup(lua_State* L);
bool IsHandlingObjectiveSequenceComplete(lua_State* L);
}  // namespace ObjectiveUtils

class cChallengeObjectiveScriptHandler {
public:
    static constexpr uint32_t kInstructionBudget = 200000;  // VM instructions of one test (kLuaInstructionBudget)
    static constexpr uint32_t kNameSize = 32;

    cChallengeObjectiveScriptHandler(ILuaStateHolder& holder, const tCompiledLua& source, uint64_t key,
                                     const char* namePart, int32_t index);
    ~cChallengeObjectiveScriptHandler();  // detaches from the holder's state
    cChallengeObjectiveScriptHandler(const cChallengeObjectiveScriptHandler&) = delete;
    cChallengeObjectiveScriptHandler& operator=(const cChallengeObjectiveScriptHandler&) = delete;

    void Attach(lua_State* L);  // wraps and runs the source once; nothing for an empty one
    bool ExecuteScript();       // the function's truth; false on any failure
    void Detach(lua_State* L);  // gives up the name (the global goes with its last user)
    void NotifyCodeFlushed();   // the heap was reset: the function is gone, the state untouched

    const char* GetFunctionName() const { return mFunctionName; }
    bool IsAttached() const { return mAttached; }
    const char* GetAttachedBuffer() const { return mAttachedBuffer; }
    uint32_t GetReportCount() const { return mReports; }
    // The users the state counts for a function name (0 when none).
    static int32_t GetNameUsers(lua_State* L, const char* name);

private:
    void Report(const char* what, const char* detail);
    void FreeBuffer();

    char* mAttachedBuffer = nullptr;
    bool mAttached = false;
    ILuaStateHolder& mLuaStateHolder;
    char mFunctionName[kNameSize] = {};
    const tCompiledLua& SourceLuaScript;
    bool mCountedUser = false;  // this handler's chunk defined the function and is counted
    uint32_t mReports = 0;      // 0 or 1: failures are reported once
};

}  // namespace Vyk::Challenge
