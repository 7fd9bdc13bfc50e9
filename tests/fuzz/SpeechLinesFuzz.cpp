// The script modules "ChallengeSpeech" and "Contest" called with what the input says: its first
// two bytes set the game the speech director reads (a current challenge or none, which of four,
// whether its run was clean, the level, the board sponsor); then each call is a function of the
// two modules, 0 to 6 arguments of any kind, the director's next draws and the shared generator's
// number. The tuning gives every line a chance of one in two and low retry tiers, so the retry
// map, the shares and the thresholds are all reached. A call must never raise a script error,
// leave the stack unbalanced or keep retry data for a challenge that was never current.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AttribSys/runtime/Vault.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/audio/tests/SpeechLineCollections.h"
#include "code/script/module/ChallengeSpeechModule.h"
#include "code/script/module/ContestModule.h"
#include "dizov/SingletonHolder.h"
#include "luaState/LuaStateManager.h"
#include "speechsystem/SpeechLibrary.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"
#include "tools/cli/HostFiles.h"
#include "tools/vault/VaultFile.h"
#include "tools/vault/VaultSchema.h"

extern "C" {
#include "lua.h"
}

namespace {

using Vyk::Audio::VykSpeechSystem;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "speech_lines: %s\n", what.c_str());
    std::abort();
}

// The bytes of the input, 0 past its end.
struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = w << 8 | Byte();
        return w;
    }
    bool More() const { return at < size; }
};

struct FuzzWorld : Vyk::Audio::SpeechWorld {
    bool inChallenge = false, clean = true;
    uint64_t challenge = 0;
    int32_t level = 0, sponsor = -1;
    uint32_t shared = 0;
    bool everInChallenge = false;
    bool CurrentChallenge(uint64_t* id) const override {
        if (inChallenge) *id = challenge;
        return inChallenge;
    }
    bool ChallengeRunClean() const override { return clean; }
    int32_t GameLevel() const override { return level; }
    int32_t BoardSponsor() const override { return sponsor; }
    uint32_t GeneralRandom() override { return shared; }
};

// The lines' tuning: every chance 50, low retry tiers and thresholds.
void LoadTuning() {
    namespace vault = corvalo::tools::vault;
    const std::string more =
        "  LoseRepeatRetries = 1\n  LoseMediumRetries = 2\n  LoseManyRetries = 3\n  WinMediumRetries = 2\n  WinManyRetries = 3\n"
        "  RepeatChance = 50\n  MediumRetriesChance = 50\n  ManyRetriesChance = 50\n  GeneralFailureChance = 30\n"
        "  ReasonShare = 40\n  FirstTimeChance = 50\n  SuccessChance = 50\n  OutOfBoundsRepeat = 2\n"
        "  CommunicationFirstShare = 30\n  CommunicationSecondShare = 40\n  ProHardFall = 300\n  ProMediumFall = 200\n"
        "  ProLightFall = 100\n  ProHardChance = 50\n  ProMediumChance = 50\n  ProLightChance = 50\n";
    std::string schemaText, error;
    if (!corvalo::tools::ReadHostFile(CORVALO_ATTRIB_SCHEMA, schemaText)) Fail("the schema cannot be read");
    vault::Schema schema;
    std::vector<vault::SourceCollection> sources;
    vault::VaultFiles files;
    if (!vault::ParseSchema(schemaText, schema, error) ||
        !vault::ParseSources(corvalo::test::SpeechLinesAtChance(50, more), sources, error) ||
        !vault::WriteVault(schema, sources, {}, files, error))
        Fail("the tuning does not build: " + error);
    corvalo::fuzz::AttribRuntime();
    std::vector<std::span<const uint8_t>> parts = {files.mVault};
    for (const std::vector<uint8_t>& d : files.mDependencies) parts.push_back(d);
    if (!corvalo::fuzz::LoadVaultParts(parts)) Fail("the tuning does not load");
}

struct Harness {
    Vyk::cNoLuaBinding binding;
    Vyk::cLuaStateManager* manager = nullptr;
    VykSpeechSystem* director = nullptr;
    FuzzWorld world;
    void* closure = nullptr;
    std::vector<std::string> functions;  // "Module.Name", in name order

    Harness() {
        LoadTuning();
        SPCH_SetMemCallbacks([](uint32_t size) { return std::malloc(size); }, [](void* p) { std::free(p); });
        SPCH_Init(nullptr, 0, 44100);
        director = dizov::SingletonHolder<VykSpeechSystem>::Instance();
        director->SetWorld(&world);
        manager = new Vyk::cLuaStateManager(Vyk::kChallengeLuaPoolSize, &binding);
        if (!manager->Init(&binding)) Fail("the state does not start");
        lua_State* L = manager->GetLuaState();
        Lua::BindModuleChallengeSpeech(L, &closure, nullptr);
        Lua::BindModuleContest(L, &closure, nullptr);
        for (const char* module : {"ChallengeSpeech", "Contest"}) {
            lua_getglobal(L, module);
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                if (lua_type(L, -1) == LUA_TFUNCTION && lua_type(L, -2) == LUA_TSTRING)
                    functions.push_back(std::string(module) + "." + lua_tostring(L, -2));
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        std::sort(functions.begin(), functions.end());
        if (functions.size() != 22 + 30) Fail("the modules have " + std::to_string(functions.size()) + " functions");
    }

    void PushFunction(lua_State* L, const std::string& name) {
        const size_t dot = name.find('.');
        lua_getglobal(L, name.substr(0, dot).c_str());
        lua_getfield(L, -1, name.substr(dot + 1).c_str());
        lua_remove(L, -2);
    }

    void PushArgument(lua_State* L, Reader& in) {
        switch (in.Byte() % 6) {
        case 0: lua_pushnil(L); break;
        case 1: lua_pushboolean(L, in.Byte() & 1); break;
        case 2: lua_pushnumber(L, double(int32_t(in.Word()))); break;
        case 3: lua_pushnumber(L, double(int8_t(in.Byte()))); break;
        case 4: {
            const uint32_t bits = in.Word();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            lua_pushnumber(L, double(f));
            break;
        }
        default: {
            char text[17] = {};
            const uint8_t n = in.Byte() % 17;
            for (uint8_t i = 0; i < n; ++i) text[i] = char(in.Byte());
            lua_pushlstring(L, text, n);
            break;
        }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    static Harness h;
    if (size > (1u << 14)) return 0;
    Reader in{data, size};
    const uint8_t game = in.Byte();
    static constexpr int32_t kLevels[] = {10, 14, 18, 20, -1, 0, 21, 13};
    h.world.inChallenge = game & 1;
    h.world.challenge = 0x5000 + ((game >> 1) & 3);
    h.world.clean = (game & 8) != 0;
    h.world.level = kLevels[(game >> 4) & 7];
    h.world.sponsor = int8_t(in.Byte());
    h.world.everInChallenge = h.world.everInChallenge || h.world.inChallenge;
    lua_State* L = h.manager->GetLuaState();
    for (int call = 0; call < 256 && in.More(); ++call) {
        const std::string& name = h.functions[in.Byte() % h.functions.size()];
        const int count = in.Byte() % 7;
        h.director->ScriptDraws({in.Byte(), in.Byte(), in.Byte(), in.Byte()});
        h.world.shared = in.Byte();
        h.PushFunction(L, name);
        for (int i = 0; i < count; ++i) h.PushArgument(L, in);
        if (lua_pcall(L, count, LUA_MULTRET, 0) != 0) Fail(name + ": " + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "an error"));
        lua_settop(L, 0);
        if (h.world.inChallenge && (game & 0x80)) h.world.challenge ^= 1;  // a second challenge between calls
    }
    if (!h.world.everInChallenge && h.director->GetRetryEntryCount() != 0) Fail("retry data without a current challenge");
    if (h.director->GetRetryEntryCount() > 4) Fail("retry data for a challenge that was never current");
    const VykSpeechSystem::tChallengeRetryData* retry = h.director->GetRetryData();
    if (retry && (retry->nbRetry < 0 || retry->nbOOB < 0)) Fail("a negative count");
    return 0;
}
