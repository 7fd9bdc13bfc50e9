// Objective condition sources: the input is the Lua source of one condition, wrapped, compiled
// and run by a script handler in the objectives' state (its sandbox, its modules, the
// instruction budget) with an objective test's closure data set. Whatever the text does, the
// test answers and the state stays usable: the stack is balanced and a sound condition still
// tests true afterwards.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "luaState/LuaStateManager.h"
#include "tests/fuzz/FuzzSupport.h"
#include "vykgenerated/attribsys/ValueTypes.h"
#include "vykobjectives/ObjectivesManager.h"
#include "vykobjectives/handlers/ChallengeObjectiveScriptHandler.h"

extern "C" {
#include "lua.h"
}

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "objective_source: %s\n", what);
    std::abort();
}

// The objectives' modules, with no manager behind them.
class ObjectiveModules : public Vyk::ILuaStateUtility {
public:
    void PerformLuaCBinding(lua_State* L, void** slot) override { Vyk::Challenge::BindObjectiveModules(L, slot, nullptr); }
    void PerformLuaGlobalBinding(lua_State*) override {}
    void PerformChallengeBinding(lua_State*) override {}
};

// A source in game memory, where attribute data lives; returns whether the handler said true.
bool Run(Vyk::cLuaStateManager& state, const char* text, size_t size, uint64_t key) {
    char* source = new (dizov::kMemCategory_Challenge, "ObjectiveSourceFuzz", 0) char[size + 1];
    if (!source) Fail("no memory for the source");
    if (size) std::memcpy(source, text, size);
    source[size] = 0;
    Vyk::Challenge::tCompiledLua compiled{};
    compiled.SourceLua.set(source);
    bool result = false;
    {
        Vyk::Challenge::cChallengeObjectiveScriptHandler handler(state, compiled, key, "Obj", 0);
        Vyk::Challenge::ObjectiveUtils::tObjectiveClosureData closure{};
        closure.IsSequenceComplete = true;
        state.SetClosureData(&closure);
        result = handler.ExecuteScript();
        state.SetClosureData(nullptr);
    }
    dizov::Free(source);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    static ObjectiveModules modules;
    static Vyk::cLuaStateManager* state = [] {
        auto* m = new Vyk::cLuaStateManager(Vyk::kObjectivesLuaPoolSize, &modules);
        if (!m->Init(&modules) || !m->TakeResetSnapshot()) Fail("the state does not start");
        return m;
    }();
    if (size > (1u << 12)) return 0;
    Run(*state, reinterpret_cast<const char*>(data), size, 0x5eed);
    if (lua_gettop(state->GetLuaState()) != 0) Fail("the stack is not balanced");
    if (!Run(*state, "return ObjectivePoints.IsSequenceCompletePoints()", 49, 0x50d)) Fail("a sound condition failed");
    if (state->GetNeedToResetHeap()) state->ResetHeap();
    return 0;
}
