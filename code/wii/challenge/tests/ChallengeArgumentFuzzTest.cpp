#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "ChallengeTestSupport.h"
#include "activitymanager/ActivityManager.h"
#include "challenge/ChallengeSystem.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dataman/DataMan.h"
#include "luaState/LuaStateManager.h"
#include "vykchallenge/ChallengeStatus.h"
#include "vykhighlightreel/HighlightReelManager.h"

extern "C" {
#include "lua.h"
}

namespace {

using Vyk::Challenge::cChallengeStatus;

// What scripts may pass (the numbers past 32 bits are globals set from here, so that the script
// compiler's constant table never holds them): indices at and past the edges, integers past 32 bits, NaN, infinities,
// huge numbers, other types, a real group, a destroyed one and forged light userdata.
const char* const kArguments[] = {
    "0", "1", "3", "4", "5", "-1", "38", "39", "40", "41", "int_max", "int_min", "two32",
    "huge", "-huge", "0/0", "1/0", "-1/0", "0.5", "-0.5", "nil", "'x'", "{}", "{1, 2, 3}", "{reel, 1}", "true",
    "reel", "stale", "forged", "forged", "reel", "'race_gate'", "{0, 1, 0, 1}",
};

const char* const kFunctions[] = {
    "ChallengeManager.SetPlayerScore", "ChallengeManager.NotifyPlayerHitWayPoint", "ChallengeManager.NotifyPlayerNextWayPoint",
    "ChallengeManager.NotifyNumMissedWayPoint", "ChallengeManager.NotifyLapFinished", "ChallengeManager.NotifyPlayerDNF",
    "ChallengeManager.NotifyPlayerDQF", "ChallengeManager.NotifyPlayerFinished", "ChallengeManager.SetCurrentRound",
    "ChallengeManager.SetLastGateTimeBonus", "ChallengeManager.GetPlayerWon", "ChallengeManager.SetupChallengeStatus",
    "ChallengeManager.ChallengeStart", "ChallengeManager.ChallengeStop", "ChallengeManager.ChallengeResetProgress",
    "Random.GetRandomNumber", "Random.GetRandomNumberRange", "Random.GetRandomFloatRange",
    "HighlightReel.AddHighlight", "HighlightReel.RemoveHighlight", "HighlightReel.RemoveAllHighlights",
    "HighlightReel.PlayHighlightReel", "HighlightReel.PlayHighlightReelWithSpecifiedOrder",
};

class ChallengeArgumentFuzz : public challenge_test::ChallengeSimTest {
protected:
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        Challenges().GameLoad();
        LoadLevel();
        for (int i = 0; i < 120; ++i) dataMan->GatherAllData();
        ASSERT_TRUE(Challenges().ActivityManager->StartMainChallenge(Attrib::StringToKey("demo_signup_race")));
        Step(2);
    }
    ChallengeRuntime::cActivity* Race() {
        return Challenges().ActivityManager->GetChallenge(Attrib::StringToKey("demo_signup_race"));
    }
    std::string Lua(const std::string& code) { return challenge_test::RunAs(Challenges(), code, Race()); }
    // A global as the race's handlers see it (their globals are the acting activity's).
    template <typename Push> void SetGlobal(const char* name, Push push) {
        Vyk::cMessageLuaStateManager& state = *Challenges().ChallengeRuntime->LuaStateManager;
        lua_State* L = state.GetLuaState();
        state.SetClosureData(Race());
        push(L);
        lua_setglobal(L, name);
        state.SetClosureData(nullptr);
    }
    void Forge(uintptr_t address) {
        SetGlobal("forged", [&](lua_State* L) { lua_pushlightuserdata(L, reinterpret_cast<void*>(address)); });
    }
    void SetNumber(const char* name, double value) {
        SetGlobal(name, [&](lua_State* L) { lua_pushnumber(L, lua_Number(value)); });
    }
    void Numbers() {
        SetNumber("int_max", 2147483647.0);
        SetNumber("int_min", -2147483648.0);
        SetNumber("two32", 4294967296.0);
        SetNumber("huge", 1e300);
    }
    cChallengeStatus& Status() { return *Challenges().ChallengeStatus; }
};

// A fixed seed: the same calls every run. Every call returns (through pcall), the status keeps
// its records and course within their capacities, and the random numbers stay in their ranges.
TEST_F(ChallengeArgumentFuzz, TheStatusAndTheReelTakeAnyScriptArgument) {
    ASSERT_EQ(Lua("reel = HighlightReel.CreateHighlightGroup() "
                  "stale = HighlightReel.CreateHighlightGroup() return type(reel)"),
              "userdata");
    Numbers();
    Forge(0x10);
    ASSERT_EQ(Lua("return type(forged) .. ' ' .. type(huge)"), "userdata number");
    std::mt19937 random(120);
    const uintptr_t real = uintptr_t(Challenges().HighlightReelManager);
    const uintptr_t forgeries[] = {0, 1, 0x10, 0xDEADBEEF, real, real + 8, ~uintptr_t(0), uintptr_t(&random)};
    for (int call = 0; call < 3000; ++call) {
        Numbers();  // again each time: a step may put the activity's globals away
        Forge(forgeries[random() % std::size(forgeries)]);
        std::string code = "return pcall(" + std::string(kFunctions[random() % std::size(kFunctions)]);
        const int n = int(random() % 5);
        for (int i = 0; i < n; ++i) code += std::string(", ") + kArguments[random() % std::size(kArguments)];
        code += ")";
        const std::string result = Lua(code);
        ASSERT_TRUE(result == "true" || result == "false") << code << ": " << result;
        if (call % 50 == 0) Step();
        if (call == 1500) Lua("HighlightReel.DestroyHighlightGroup(stale)");
    }
    Step(10);

    EXPECT_LE(Status().mNumWayPoints, cChallengeStatus::kMaxWayPoints);
    EXPECT_GE(Status().mNumSkater, 0);
    EXPECT_LE(Status().mNumSkater, cChallengeStatus::kMaxSkaters);
    for (const auto& s : Status().mSkaterInfo) {
        EXPECT_GE(s.mRanking, 0);
        EXPECT_LT(s.mRanking, cChallengeStatus::kMaxSkaters);
        EXPECT_GE(s.mWayPointsHit, 0) << "counts saturate";
    }
    // Checked in the script's own (single-precision) numbers.
    const struct {
        const char* draw;
        const char* lo;
        const char* hi;
    } draws[] = {
        {"Random.GetRandomNumber(6)", "1", "6"},
        {"Random.GetRandomNumber(0/0)", "1", "1"},
        {"Random.GetRandomNumber(-5)", "1", "1"},
        {"Random.GetRandomNumberRange(3, 1)", "3", "3"},
        {"Random.GetRandomNumberRange(int_min, int_max)", "int_min", "int_max"},
        {"Random.GetRandomNumberRange(huge, huge)", "int_max", "int_max"},
        {"Random.GetRandomFloatRange(2, 0/0)", "2", "2"},
        {"Random.GetRandomFloatRange(0/0, 0/0)", "0", "0"},
        {"Random.GetRandomFloatRange(-1/0, 1/0)", "-1/0", "-1/0"},
        {"Random.GetRandomFloatRange(-huge, huge)", "-1/0", "1/0"},
    };
    Numbers();
    for (const auto& d : draws) {
        const std::string check = std::string("for i = 1, 20 do local v = ") + d.draw + " if not (v >= " + d.lo +
                                  " and v <= " + d.hi + ") then return v end end return 'ok'";
        EXPECT_EQ(Lua(check), "ok") << d.draw;
    }
    EXPECT_LE(Challenges().HighlightReelManager->GetGroupCount(), 2u);
    EXPECT_EQ(Lua("HighlightReel.DestroyHighlightGroup(reel) return 1"), "1");
}

}  // namespace
