#include "ChallengeFixture.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/Vault.h"
#include "challenge/ActivityStateManager.h"
#include "challenge/LuaPostOffice.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/XAllocator.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "tools/vault/VaultFile.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace challenge_test {

namespace vault = corvalo::tools::vault;

uint64_t Key(const std::string& name) { return Attrib::StringToKey(name.c_str()); }

void EnsureRuntime() {
    dizov::XAllocator::Instance();
    static Events::cEventManager manager(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static bool started = manager.InitEventSystem();
    ASSERT_TRUE(started);
    corvalo::test::MountVaultDisc();
}

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

Attrib::Vault* WriteAndLoad(const std::vector<vault::SourceCollection>& sources, const std::string& folder) {
    vault::Schema schema;
    std::string error;
    EXPECT_TRUE(vault::ParseSchema(ReadFile(CORVALO_ATTRIB_SCHEMA), schema, error)) << error;
    vault::VaultFiles files;
    if (!vault::WriteVault(schema, sources, {}, files, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    corvalo::test::PutOnVaultDisc(folder + "/data/db/", files);
    Vyk::AttribSys system;
    Attrib::Vault* loaded = system.LoadAttributeSystemVault((folder + "/data/db/skater.vlt").c_str());
    EXPECT_NE(loaded, nullptr);
    return loaded;
}

}  // namespace

Attrib::Vault* LoadSourceFileVault(const std::string& path, const std::string& folder) {
    EnsureRuntime();
    std::vector<vault::SourceCollection> sources;
    std::string error;
    const std::string dir = path.substr(0, path.rfind('/'));
    if (!vault::ParseSources(ReadFile(path), sources, error) || !vault::LoadLuaFiles(sources, dir, error)) {
        ADD_FAILURE() << path << ": " << error;
        return nullptr;
    }
    return WriteAndLoad(sources, folder);
}

Attrib::Vault* LoadFixtureVault(const FixtureDefs& defs, const std::string& folder) {
    EnsureRuntime();
    std::string error;
    std::string text;
    for (const HandlerDef& h : defs.handlers) {
        text += "collection challenge_messagehandlers " + h.name + "\n  LuaBlob = " +
                (h.rawBlob.empty() ? "lua \"" + h.name + ".lua\"" : h.rawBlob) + "\n";
        text += "  ChunkName = \"" + h.name + ".lua\"\n  MessageId = " + std::to_string(h.messageId) + "\nend\n";
    }
    for (const StateDef& s : defs.states) {
        text += "collection challenge_states " + s.name + "\n  StateName = \"" + s.stateName + "\"\n";
        text += "  MessageHandlers = [";
        for (size_t i = 0; i < s.handlers.size(); ++i)
            text += (i ? ", " : "") + std::string("ref challenge_messagehandlers ") + s.handlers[i];
        text += "]\nend\n";
    }
    for (const ChallengeDef& c : defs.challenges) {
        text += "collection challenges " + c.name + (c.parent.empty() ? "" : " parent " + c.parent) +
                "\n  ChallengeName = \"" + c.name + "\"\n" + c.extra;
        text += std::string("  Persistent = ") + (c.persistent ? "true" : "false") + "\n  StateNodes = [";
        for (size_t i = 0; i < c.states.size(); ++i)
            text += (i ? ", " : "") + std::string("ref challenge_states ") + c.states[i];
        text += "]\nend\n";
    }
    text += defs.extraSources;
    std::vector<vault::SourceCollection> sources;
    EXPECT_TRUE(vault::ParseSources(text, sources, error)) << error;
    // The chunks come from "files": the handlers' bodies.
    for (vault::SourceCollection& s : sources) {
        for (vault::SourceValue& v : s.mValues) {
            if (v.mField != "LuaBlob") continue;
            for (const HandlerDef& h : defs.handlers)
                if (h.name == s.mName && h.rawBlob.empty()) v.mItems[0] = vault::LuaItem(h.name + ".lua", h.body);
        }
    }
    return WriteAndLoad(sources, folder);
}

void ReleaseVault(Attrib::Vault* vault) {
    if (!vault) return;
    vault->Deinitialize(false);
    vault->Release();
}

Runtime::Runtime() {
    EnsureRuntime();
    EventSys::ClearQueues(-1);
    mBroadcaster = std::make_unique<Vyk::Challenge::cChallengeEventBroadcaster>();
    mSystem = std::make_unique<ChallengeRuntime::cChallengeSystem>(0x19000, &mUtility);
    EXPECT_TRUE(mSystem->Init(&mUtility));
    mFactory = std::make_unique<ChallengeRuntime::cStateGraphFactory>(*mSystem->LuaStateManager,
                                                                      *mSystem->ActivityStateManager, *mSystem->LuaPostOffice);
}

Runtime::~Runtime() {
    EventSys::ClearQueues(-1);
    mFactory.reset();
    mSystem.reset();
    mBroadcaster.reset();
}

lua_State* Runtime::L() { return mSystem->LuaStateManager->GetLuaState(); }

std::string Runtime::Eval(const ChallengeRuntime::cStateGraph& graph, const std::string& expression) {
    lua_State* state = L();
    const int top = lua_gettop(state);
    char key[17];
    std::snprintf(key, sizeof key, "%016" PRIX64, graph.GetUniqueID());
    const std::string chunk = "local v = ...; return tostring(" + expression + ")";
    std::string out = "error";
    if (luaL_loadstring(state, chunk.c_str()) == 0) {
        lua_getfield(state, LUA_REGISTRYINDEX, ChallengeRuntime::kActivityVarsRegistryTable);
        if (lua_istable(state, -1)) lua_getfield(state, -1, key);
        else lua_pushnil(state);
        lua_remove(state, -2);
        if (lua_pcall(state, 1, 1, 0) == 0 && lua_isstring(state, -1)) out = lua_tostring(state, -1);
        else if (lua_isstring(state, -1)) out = std::string("error ") + lua_tostring(state, -1);
    }
    lua_settop(state, top);
    return out;
}

std::string Runtime::Var(const ChallengeRuntime::cStateGraph& graph, const char* field) {
    return Eval(graph, std::string("v and v.") + field);
}

}  // namespace challenge_test
