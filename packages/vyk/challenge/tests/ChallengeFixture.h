#pragma once
// Challenge fixtures for tests: challenge, state and handler collections written by our vault
// writer onto the test disc and loaded, and a challenge system with the "Challenge" broadcaster.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "challenge/ChallengeSystem.h"
#include "challenge/StateGraph.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/script/LuaManager.h"

namespace Attrib { class Vault; }

namespace challenge_test {

struct HandlerDef {
    std::string name;       // collection name
    uint32_t messageId;
    std::string body;       // Lua, a bare body or a whole chunk
    std::string rawBlob{};  // instead of a chunk: the record's 8 bytes as "bytes HH ..."
};
struct StateDef {
    std::string name;       // collection name
    std::string stateName;  // the state's name
    std::vector<std::string> handlers;
};
struct ChallengeDef {
    std::string name;
    bool persistent = false;
    std::vector<std::string> states;
    std::string extra{};   // further source lines of the collection, each ending in a newline
    std::string parent{};  // a parent collection of the class, or none
};

// The sources text and the chunk items of the definitions.
struct FixtureDefs {
    std::vector<HandlerDef> handlers;
    std::vector<StateDef> states;
    std::vector<ChallengeDef> challenges;
    std::string extraSources;  // further collections in the writer's source form
};

// Writes the vault with the game's schema under `folder` of the test disc and loads it; null
// with a test failure when any step fails.
Attrib::Vault* LoadFixtureVault(const FixtureDefs& defs, const std::string& folder);
void ReleaseVault(Attrib::Vault* vault);
// The same for a sources file of ours (its chunks read beside it).
Attrib::Vault* LoadSourceFileVault(const std::string& path, const std::string& folder);

// The event system and category allocator, once per process.
void EnsureRuntime();

// A challenge system over the game's bindings, its factory and the "Challenge" broadcaster.
class Runtime {
public:
    Runtime();
    ~Runtime();
    ChallengeRuntime::cChallengeSystem& System() { return *mSystem; }
    ChallengeRuntime::cStateGraphFactory& Factory() { return *mFactory; }
    Vyk::Challenge::cChallengeEventBroadcaster& Broadcaster() { return *mBroadcaster; }
    Vyk::cMessageLuaStateManager& Manager() { return *mSystem->LuaStateManager; }
    ChallengeRuntime::cLuaPostOffice& PostOffice() { return *mSystem->LuaPostOffice; }
    lua_State* L();

    // A field of a graph's variable table as text ("nil" when absent), read from the registry.
    std::string Var(const ChallengeRuntime::cStateGraph& graph, const char* field);
    // A Lua expression over the graph's variables (`v`), evaluated as text.
    std::string Eval(const ChallengeRuntime::cStateGraph& graph, const std::string& expression);

private:
    Lua::Manager mUtility;
    std::unique_ptr<Vyk::Challenge::cChallengeEventBroadcaster> mBroadcaster;
    std::unique_ptr<ChallengeRuntime::cChallengeSystem> mSystem;
    std::unique_ptr<ChallengeRuntime::cStateGraphFactory> mFactory;
};

uint64_t Key(const std::string& name);

}  // namespace challenge_test
