// The modules "AI", "NIS", "Transition", "ChallengeReplay", "ChallengeAsset" and the small
// modules called from Lua in the challenge scripts' own state, over the real simulation, a
// fixture level (a floor and a race start with four spawn points above it), the demo disc's
// challenges and a race with two competitors: each case runs a line of script and compares its
// result and what it changed or posted.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "challenge/ChallengeSystem.h"
#include "code/assets/SkaterAssetManager.h"
#include "code/entity/SkaterManager.h"
#include "code/script/LuaManager.h"
#include "code/sim/NISManager.h"
#include "code/sim/TransitionManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/script/tests/RandomModuleCalls.h"
#include "code/wii/challenge/tests/ChallengeTestSupport.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "dataman/DataMan.h"
#include "dizov/FileLoader.h"
#include "event/Broadcaster.h"
#include "eventsys/EventSys.h"
#include "locations/LocationManager.h"
#include "luaState/LuaStateManager.h"
#include "platform/dvd/DiscHost.h"
#include "scaffold/PauseMan.h"
#include "tests/support/TestPlatform.h"
#include "tools/worlddata/LevelArena.h"
#include "vykbreadcrumb/BreadCrumbManager.h"
#include "trigger/TriggerVolumeUtils.h"
#include "vykchallenge/ChallengeStatus.h"
#include "vykchallenge/VisualIndicatorManager.h"
#include "vykchallengeassets/ChallengeAssetManager.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/attribsys/ValueTypes.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"
#include "vykrecipes/CharacterAssetManager.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

using namespace Vyk;

std::string Format(const char* format, auto... args) {
    char buffer[200];
    std::snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;
std::string At(const Matrix& m) { return Format("(%g %g %g)", m.wAxis.x, m.wAxis.y, m.wAxis.z); }

// What the modules posted, in delivery order per queue.
struct Capture {
    std::vector<std::string> mLog;
    void On(const cMsgTeleport& m) { mLog.push_back("Teleport " + At(m.fTransform)); }
    void On(const cMsgSetSessionMarker& m) {
        mLog.push_back(Format("SessionMarker %s %d", At(m.fTransform).c_str(), int(m.fFootForward)));
    }
    void On(const cMsgPinPlayer& m) { mLog.push_back(Format("Pin %d", int(m.fPin))); }
    void On(const cMsgSetSpawnStance& m) { mLog.push_back(Format("SpawnStance %d", int(m.fFootForward))); }
    void On(const cMsgEnableUseMarker& m) { mLog.push_back(Format("UseMarker %d", int(m.fUseMarker))); }
    void On(const cMsgEnableSetMarker& m) { mLog.push_back(Format("SetMarker %d", int(m.fSetMarker))); }
    void On(const cMsgEnterPhotoReplay& m) {
        std::string frames;
        const int32_t n = m.fReplayFrames.Count < 0 ? 0 : std::min(m.fReplayFrames.Count, 10);
        for (int32_t i = 0; i < n; ++i) frames += Format(" %d", m.fReplayFrames.Frames[i]);
        mLog.push_back(Format("Photo %u-%u id=%d delay=%g count=%d frames:", m.fStartFrameNumber, m.fEndFrameNumber,
                              m.fAutoTimeID, m.fFreezeFrameDelay, m.fReplayFrames.Count) +
                       frames);
    }
    void On(const cMsgEnterFilmReplay& m) {
        mLog.push_back(Format("Film %u-%u id=%d security=%d", m.fStartFrameNumber, m.fEndFrameNumber, m.fAutoTimeID,
                              int(m.fIsSecurityFilm)));
    }
    void On(const cMsgNISEnterBasic& m) {
        mLog.push_back(Format("Basic '%s' hide=%d hold=%d", m.fSceneName ? m.fSceneName : "(none)", int(m.fHideSkaterDuringNIS),
                              int(m.fCameraHoldAtEnd)));
    }
    void On(const cMsgNISEnterReplay& m) {
        mLog.push_back(Format("Replay '%s' %u-%u", m.fSceneName ? m.fSceneName : "(none)", m.fStartFrameNumber, m.fEndFrameNumber));
    }
    void On(const cMsgNISKill&) { mLog.push_back("Kill"); }
    void On(const cMsgNISSetup& m) { mLog.push_back(Format("Setup '%s'", m.fSceneName)); }
    void On(const cMsgNISPhotoSelect& m) { mLog.push_back(Format("PhotoSelect %d", m.fPhotoIndex)); }
    void On(const cMsgNISSaveReplayPhoto& m) { mLog.push_back(Format("SavePhoto %d", m.fPhotoIndex)); }
};

// Two racer profiles share a name; a third has another; a race names one racer that exists and
// one that does not. The race's markers give the fixture a location handle of the race start
// and one whose name is empty.
constexpr char kExtraSources[] = R"(
collection ai_characters default
end
collection ai_characters racer_first parent default
  ProfileName = "Racer"
  Race_Score_Min = 1.5
  Race_Score_Max = 2.5
end
collection ai_characters racer_second parent default
  ProfileName = "Racer"
  Race_Score_Min = 3.5
  Race_Score_Max = 4.5
end
collection ai_characters slow_one parent default
  ProfileName = "Slow"
  Race_Score_Min = 0.25
  Race_Score_Max = 0.75
end
collection challenge_global_data demo_race
  LocationName = "ai_race_start"
  ActivityKind = 3
  ChallengeType = 13
end
collection challenges demo_race
  ChallengeName = "demo_race"
  GlobalData = ref challenge_global_data demo_race
  StateNodes = [ref challenge_states demo_score_initial]
  VisualIndicators = [visual location "ai_race_start" 11, visual location "" 11]
  Competitors = [competitor "Racer" 0, competitor "Nobody" 1]
  IsLooping = true
  NumLaps = 3
  StartLine = bytes 00 00 00 00 00 00 00 00 00 00 00 00 00 00 90 01
  FinishLine = bytes 00 00 00 00 00 00 00 00 00 00 00 00 00 00 90 09
  CheckPoints = [bytes 00 00 00 00 00 00 00 00 00 00 00 00 00 00 90 02, bytes 00 00 00 00 00 00 00 00 00 00 00 00 00 00 90 03]
  PenaltyPerMissedGate = 2.5
  CheckPointBonusTime = [0.0, 4.5, 0.0]
end
)";

class ScriptModulesTest : public challenge_test::ChallengeSimTest {
public:
    std::string ExtraSources() override { return kExtraSources; }

    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(Race(), nullptr);
        dizov::SingletonHolder<GameMemCardMan>::Instance();
        dizov::SingletonHolder<FE::OvoIntegration>::Instance();
        Listen<cMsgTeleport>(sim);
        Listen<cMsgSetSessionMarker>(sim);
        Listen<cMsgPinPlayer>(sim);
        Listen<cMsgSetSpawnStance>(sim);
        Listen<cMsgEnableUseMarker>(sim);
        Listen<cMsgEnableSetMarker>(sim);
        Listen<cMsgEnterPhotoReplay>(pres);
        Listen<cMsgEnterFilmReplay>(pres);
        Listen<cMsgNISEnterBasic>(pres);
        Listen<cMsgNISEnterReplay>(pres);
        Listen<cMsgNISKill>(pres);
        Listen<cMsgNISSetup>(pres);
        Listen<cMsgNISPhotoSelect>(pres);
        Listen<cMsgNISSaveReplayPhoto>(pres);
        LoadRaceLevel();
        Delivered();
    }
    void TearDown() override {
        for (Postrel::SmartHandle& h : mHandles) h.Release();
        dizov::SingletonHolder<FE::OvoIntegration>::Destroy();
        dizov::SingletonHolder<GameMemCardMan>::Destroy();
        BE::GameBackEnd::sGameInfo = BE::GameInfo{};
        ChallengeSimTest::TearDown();
    }
    template <typename Msg> void Listen(::Events::Queues::ThreadSafeSinglePortBroadcaster& b) {
        ASSERT_LT(mHandleCount, kMaxHandles);
        mHandles[mHandleCount++].Set(b.AddHandler<Msg, Capture, Capture>(&mCapture, &Capture::On, 0));
    }
    // What the simulation and presentation queues delivered since the last call.
    std::string Delivered() {
        mCapture.mLog.clear();
        sim.Dispatch();
        pres.Dispatch();
        std::string out;
        for (const std::string& m : mCapture.mLog) out += (out.empty() ? "" : ", ") + m;
        return out;
    }

    // The floor's top at y = 0 over x, z in -20..20; the race start at (5, 0, 5) with spawn
    // points 0-3 at (i + 1, 3, i + 1); the contest start as the demo level has it.
    void LoadRaceLevel() {
        using corvalo::tools::worlddata::BuildLevelArena;
        corvalo::tools::worlddata::LevelArenaDesc level;
        level.boxes = {{{20.0f, 0.5f, 20.0f}, {0.0f, -0.5f, 0.0f}}};
        level.instances = {{"floor", {0}}};
        level.locations = {{"freeskate_spawn_locator", {0, 0, 0}},
                           {"demo_contest_start", {10, 0, 10}},
                           {"ai_race_start", {5, 0, 5}, {{1, 3, 1}, {2, 3, 2}, {3, 3, 3}, {4, 3, 4}}}};
        ASSERT_NE(LoadArena(0x7001, BuildLevelArena(0x7001, level).file), nullptr);
        cMsgAssetSimRegArena registration(0x7001);
        sim.Post(registration);
        Step(2);
    }

    ChallengeRuntime::cActivity* Race() {
        return Challenges().ActivityManager->GetChallenge(Attrib::StringToKey("demo_race"));
    }
    const Challenge::tLocationID* RaceLocation(uint32_t n) {
        return &static_cast<const Challenge::tVisualEditorData*>(
                    Race()->GetChallengeData()->GetAttributePointer(Attrib::Gen::challenges::Keys::VisualIndicators, n))
                    ->locationData;
    }
    SkaterManager& Skaters() { return *simulation->GetSkaterManager(); }
    cLocationManager& Locations() { return *simulation->GetLocationManager(); }
    NISManager& NIS() { return *simulation->GetNISManager(); }
    TransitionManager& Transitions() { return *simulation->GetTransitionManager(); }
    BE::PlayersBackEnd& Players() { return *BE::BackEndManager::Get<BE::PlayersBackEnd>(); }
    BE::GameBackEnd& Game() { return *BE::BackEndManager::Get<BE::GameBackEnd>(); }
    Challenge::cChallengeAssetManager& Assets() { return *Challenges().AssetManager; }
    PauseMan& Pause() { return *dizov::SingletonHolder<PauseMan>::Get(); }
    FE::OvoIntegration& UI() { return *dizov::SingletonHolder<FE::OvoIntegration>::Get(); }
    GameMemCardMan& MemCard() { return *dizov::SingletonHolder<GameMemCardMan>::Get(); }
    std::string ActiveLocation() {
        const didarez::tLocationDesc* active = Locations().GetActiveLocation();
        return active ? At(Locations().GetSpawnLocation(0)) : "none";
    }

    static void PushHandle(lua_State* L, uint32_t graphHandle, const char* metatable) {
        auto* u = static_cast<tProviderUserdata*>(lua_newuserdata(L, sizeof(tProviderUserdata)));
        *u = tProviderUserdata{nullptr, nullptr, graphHandle};
        luaL_getmetatable(L, metatable);
        lua_setmetatable(L, -2);
    }
    // The globals the cases use: "act" (the race's handle), "orphan" (a handle of no graph),
    // "raceStart" (the race start's record in the vault), "unnamed" (a vault record whose name is
    // empty), "offByOne" (a byte into the race start's record), "fakeLocation" (a copy of the race
    // start outside any vault).
    void SetGlobals(lua_State* L) {
        PushHandle(L, Race()->GetStateGraph().GetHandle(), kMultiDataProviderMetaTable);
        lua_setglobal(L, "act");
        PushHandle(L, 0, kMultiDataProviderMetaTable);
        lua_setglobal(L, "orphan");
        lua_pushlightuserdata(L, const_cast<Challenge::tLocationID*>(RaceLocation(0)));
        lua_setglobal(L, "raceStart");
        lua_pushlightuserdata(L, const_cast<Challenge::tLocationID*>(RaceLocation(1)));
        lua_setglobal(L, "unnamed");
        lua_pushlightuserdata(L, const_cast<char*>(reinterpret_cast<const char*>(RaceLocation(0)) + 1));
        lua_setglobal(L, "offByOne");
        mFakeLocation = *RaceLocation(0);
        lua_pushlightuserdata(L, &mFakeLocation);
        lua_setglobal(L, "fakeLocation");
    }

    // Runs `code` as a handler of the race would; the value it returns as text ("nil" for
    // none, "error: ..." when the script failed).
    std::string Run(const std::string& code) {
        cMessageLuaStateManager& state = *Challenges().ChallengeRuntime->LuaStateManager;
        lua_State* L = state.GetLuaState();
        SetGlobals(L);
        state.SetClosureData(Race());
        std::string out;
        const int top = lua_gettop(L);
        if (luaL_loadbuffer(L, code.data(), code.size(), "case") != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            out = std::string("error: ") + lua_tostring(L, -1);
        } else if (lua_gettop(L) == top) {
            out = "none";
        } else if (lua_isboolean(L, top + 1)) {
            out = lua_toboolean(L, top + 1) ? "true" : "false";
        } else if (lua_isnumber(L, top + 1)) {
            out = Format("%g", double(lua_tonumber(L, top + 1)));
        } else if (lua_isstring(L, top + 1)) {
            out = lua_tostring(L, top + 1);
        } else {
            out = luaL_typename(L, top + 1);
        }
        lua_settop(L, top);
        state.SetClosureData(nullptr);
        return out;
    }

    static constexpr uint32_t kMaxHandles = 16;
    Challenge::tLocationID mFakeLocation{};
    Capture mCapture;
    Postrel::SmartHandle mHandles[kMaxHandles];
    uint32_t mHandleCount = 0;
};

// One case: what is set first, the script, its result, and what the case reads back afterwards.
using Fixture = ScriptModulesTest;
struct Case {
    const char* name;
    std::function<void(Fixture&)> before;
    const char* lua;
    const char* result;
    std::function<std::string(Fixture&)> after;
    const char* expected;
};

void Nothing(Fixture&) {}
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

class CaseTest : public Fixture, public ::testing::WithParamInterface<Case> {};
TEST_P(CaseTest, FromLua) {
    const Case& c = GetParam();
    c.before(*this);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Run(c.lua), c.result) << c.lua;
    EXPECT_EQ(c.after(*this), c.expected) << c.lua;
}

std::string Queues(Fixture& f) { return f.Delivered(); }
std::string QueuesAndLocation(Fixture& f) { return f.Delivered() + " | active " + f.ActiveLocation(); }

std::function<void(Fixture&)> WithSkaters(std::vector<int32_t> indexes) {
    return [=](Fixture& f) {
        for (int32_t i : indexes) ASSERT_TRUE(f.Skaters().SpawnPlayer(i, zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>()) || f.Skaters().FindByIndex(i));
        f.Delivered();
    };
}
std::string Crumbs(Fixture& f, int32_t player) {
    const Skater::BreadCrumbManager* crumbs = f.Skaters().FindByIndex(player)->GetBreadCrumbSystem();
    std::string out = Format("crumbs=%u", crumbs->GetNumBreadCrumbs());
    for (uint32_t i = 0; i < crumbs->GetNumBreadCrumbs(); ++i) out += " " + At(crumbs->GetBreadCrumb(i).transform);
    return out;
}

// ---- "AI"

const Case kAICases[] = {
    {"ResetWithoutAFirstUsesTheFallback", WithSkaters({0, 2}), "AI.ResetPlayersPosition(nil, raceStart)", "none",
     QueuesAndLocation, "Teleport (1 3 1), Teleport (3 3 3) | active (1 3 1)"},
    {"ResetWithAnUnnamedHandleMovesNoLocation", WithSkaters({0, 1}), "AI.ResetPlayersPosition(unnamed)", "none",
     QueuesAndLocation, "Teleport (0 0.5 -5), Teleport (0 0.5 -10) | active none"},
    {"ResetRefusesRecordsOutsideTheVault", WithSkaters({3}), "AI.ResetPlayersPosition(fakeLocation, fakeLocation)", "none",
     QueuesAndLocation, "Teleport (0 0.5 -5), Teleport (0 0.5 -20) | active none"},
    {"ResetTeleportsOnlyTheLocalSkater", Nothing, "AI.ResetPlayersPosition(raceStart)", "none", QueuesAndLocation,
     "Teleport (1 3 1) | active (1 3 1)"},
    {"RepositionUsesThePlayersSpawnWithoutAMarker", WithSkaters({2}), "AI.RepositionAI(2, raceStart)", "none",
     [](Fixture& f) { return Queues(f) + " | " + Crumbs(f, 2); }, "Teleport (3 3 3) | crumbs=1 (3 0.5 3)"},
    {"RepositionTeleportsThenMarks", WithSkaters({2}), "AI.RepositionAI(2, raceStart, 0, true)", "none", Queues,
     "Teleport (1 3 1), SessionMarker (1 3 1) 0"},
    {"RepositionWithoutAnActorStillTeleports", Nothing, "AI.RepositionAI(1, raceStart, 3, true)", "none", Queues,
     "Teleport (4 3 4)"},
    {"RepositionTakesAFallbackInTheFourth", WithSkaters({0}), "AI.RepositionAI(0, nil, 1, raceStart)", "none", QueuesAndLocation,
     "Teleport (2 3 2) | active (1 3 1)"},
    {"RepositionEndsTheTeleportWait", [](Fixture& f) { f.Game().SetWaitForSkaterTeleport(true); },
     "AI.RepositionAI(0, raceStart)", "none", [](Fixture& f) { return Format("wait=%d", int(f.Game().mWaitForSkaterTeleport)); },
     "wait=0"},
    {"CrumbOutsideTheFloorStaysAtTheSpawn", WithSkaters({1}), "AI.RepositionAI(1, nil, 30)", "none",
     [](Fixture& f) { return Crumbs(f, 1); }, "crumbs=1 (0 0.5 -155)"},
    {"StreamTeleportMarksTheActivePlayersSpawn",
     [](Fixture& f) {
         WithSkaters({1})(f);
         f.Players().mActivePlayerIndex = 1;
     },
     "AI.StreamTeleportLocalPlayer(raceStart, 3, true)", "none", QueuesAndLocation,
     "SessionMarker (4 3 4) 0 | active (1 3 1)"},
    {"StreamTeleportDefaultsToTheActiveIndex",
     [](Fixture& f) {
         WithSkaters({1})(f);
         f.Players().mActivePlayerIndex = 1;
     },
     "AI.StreamTeleportLocalPlayer(raceStart, nil, true)", "none", Queues, "SessionMarker (2 3 2) 0"},
    {"StreamTeleportWithoutTheActivePlayersActorDoesNothing", [](Fixture& f) { f.Players().mActivePlayerIndex = 3; },
     "AI.StreamTeleportLocalPlayer(raceStart, 2, true)", "none", QueuesAndLocation, " | active none"},
    {"StreamTeleportRefusesABadLocation", WithSkaters({0}), "AI.StreamTeleportLocalPlayer(unnamed, 0, true)", "none",
     QueuesAndLocation, " | active none"},
    {"Pins", Nothing,
     "AI.ForceLocalPlayerStop(true) AI.ForceLocalPlayerAndAIStop(false) AI.PinAI() AI.UnpinAI() AI.ForceLocalPlayerStop()",
     "none", Queues, "Pin 1, Pin 0, Pin 1, Pin 0, Pin 0"},
    {"UnpinEndsTheTeleportWait", [](Fixture& f) { f.Game().SetWaitForSkaterTeleport(true); }, "AI.UnpinAI()", "none",
     [](Fixture& f) { return Queues(f) + Format(" wait=%d", int(f.Game().mWaitForSkaterTeleport)); }, "Pin 0 wait=0"},
    {"StanceOfAHumanIsPosted", WithSkaters({1}), "AI.SpawnSkaterRegular(1, true) AI.SpawnSkaterRegular(1, false)", "none",
     Queues, "SpawnStance 1, SpawnStance 0"},
    {"StanceOfAComputerSkaterIsSet",
     [](Fixture& f) {
         WithSkaters({2})(f);
         static int controller;
         f.Skaters().FindByIndex(2)->SetAIController(&controller);
     },
     "AI.SpawnSkaterRegular(2, true)", "none",
     [](Fixture& f) { return Queues(f) + Format("stance=%d", int(f.Skaters().FindByIndex(2)->GetLastSetFootForward())); },
     "stance=1"},
    {"StanceWithoutAnActorDoesNothing", Nothing, "AI.SpawnSkaterRegular(3, true) AI.SpawnSkaterRegular(9, true)", "none",
     Queues, ""},
    {"NoActorIsRegular", Nothing, "return AI.GetIfSkaterIsRegularStance(2)", "true", Queues, ""},
    {"ABareActorIsGoofy", WithSkaters({2}), "return AI.GetIfSkaterIsRegularStance(2)", "false", Queues, ""},
    {"PartyPlayNamesThePlayerBelow",
     [](Fixture& f) {
         BE::GameBackEnd::sGameInfo.gameMode = BE::GM_PartyPlay;
         f.Players().CreatePlayer(0);
         f.Players().SetPlayerName(0, "Ana");
     },
     "return AI.GetCharacterName(1) .. '|' .. AI.GetCharacterName(0) .. '|' .. AI.GetCharacterName(5)", "Ana||", Queues,
     ""},
    {"CareerNamesTheProfile",
     [](Fixture&) { BE::BackEndManager::Get<BE::ProfileBackEnd>()->SetCareerNickName("Sk8", BE::kCurrentProfile); },
     "return AI.GetCharacterName(3)", "Sk8", Queues, ""},
    {"ValidLocations", Nothing,
     "return tostring(AI.IsValidLocation(raceStart)) .. tostring(AI.IsValidLocation(unnamed)) .. "
     "tostring(AI.IsValidLocation(fakeLocation)) .. tostring(AI.IsValidLocation(act)) .. tostring(AI.IsValidLocation()) .. "
     "tostring(AI.IsValidLocation(offByOne))",
     "truefalsefalsefalsefalsefalse", Queues, ""},
    {"TalentOfAnUnknownRacerIsZero", Nothing,
     "return AI.GetAIRaceTalent(1, true) + AI.GetAIRaceTalent(2, true) + AI.GetAIRaceTalent(-1, false)", "0", Queues, ""},
};
INSTANTIATE_TEST_SUITE_P(AI, CaseTest, ::testing::ValuesIn(kAICases), CaseName);

// Of two profiles with the racer's name the one listed later (the higher key) counts.
TEST_F(ScriptModulesTest, TalentComesFromTheLaterOfTwoSameNamedProfiles) {
    const bool secondLater = Attrib::StringToKey("racer_second") > Attrib::StringToKey("racer_first");
    EXPECT_EQ(Run("return AI.GetAIRaceTalent(0, false)"), secondLater ? "3.5" : "1.5");
    EXPECT_EQ(Run("return AI.GetAIRaceTalent(0, true)"), secondLater ? "4.5" : "2.5");
}

// The race's definition becomes the status's course: a looping start-and-finish line, its two
// check points, three laps (no triggers are registered, so every distance is 0), the penalty.
TEST_F(ScriptModulesTest, SettingUpTheStatusBuildsTheRaceCourse) {
    ASSERT_TRUE(Challenges().ActivityManager->StartMainChallenge(Attrib::StringToKey("demo_race")));
    Run("ChallengeManager.SetupChallengeStatus()");
    const Challenge::cChallengeStatus& status = *Challenges().ChallengeStatus;
    EXPECT_TRUE(status.mIsRace);
    EXPECT_EQ(status.mChallengeType, 13);
    ASSERT_EQ(status.mNumWayPoints, 3);
    EXPECT_EQ(status.mWayPoints[0].mTriggerID, 0x9001u);
    EXPECT_EQ(status.mWayPoints[0].mWayPointType, Challenge::kWayPointType_StartAndFinishLine);
    EXPECT_EQ(status.mWayPoints[1].mTriggerID, 0x9002u);
    EXPECT_EQ(status.mWayPoints[2].mTriggerID, 0x9003u);
    EXPECT_EQ(status.mWayPoints[2].mWayPointType, Challenge::kWayPointType_CheckPoint);
    EXPECT_EQ(status.mNumLaps, 3);
    EXPECT_FLOAT_EQ(status.mPenaltyPerMissedGate, 2.5f);
    Run("ChallengeManager.ChallengeStart() ChallengeManager.NotifyNumMissedWayPoint(0, 2)");
    EXPECT_FLOAT_EQ(status.mSkaterInfo[0].mPenaltyTime, 5.0f);
    // Leaving the start marks check point 1 (its 4.5 s bonus); check point 2 has no bonus and no
    // marker, and the start-and-finish line just reached is not shown again.
    Run("ChallengeManager.NotifyPlayerHitWayPoint(0, 0)");
    const Challenge::cVisualIndicatorManager& indicators = *Challenges().VisualIndicatorManager;
    const auto* next = indicators.FindTrigger(TriggerVolumeUtils::ConvertTriggerIDtoVolumeID(0x9002));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->IndicatorData, Challenge::eVykChallengeIndicators_RaceNextGate);
    EXPECT_EQ(next->TimerValue, 4);
    EXPECT_EQ(indicators.FindTrigger(TriggerVolumeUtils::ConvertTriggerIDtoVolumeID(0x9003)), nullptr);
    EXPECT_EQ(indicators.FindTrigger(TriggerVolumeUtils::ConvertTriggerIDtoVolumeID(0x9001)), nullptr);
    EXPECT_EQ(status.mWayPoints[1].mState, Challenge::kWayPointState_FirstTarget);
    EXPECT_EQ(status.mWayPoints[0].mState, Challenge::kWayPointState_Inactive);
    Run("ChallengeManager.PurgeChallengeStatus()");
    EXPECT_EQ(indicators.FindTrigger(TriggerVolumeUtils::ConvertTriggerIDtoVolumeID(0x9002)), nullptr);
}

// ---- "NIS" and "Transition"

std::string Scene(Fixture& f) {
    return Queues(f) + Format(" | completion=%d wait=%d", int(f.NIS().GetExitNISTransition()), int(f.NIS().IsWaitingForSkaterTeleport()));
}
std::string Transition(Fixture& f) {
    return Format("in=%d type=%d releases=%u", int(f.Transitions().IsInTransition()), int(f.Transitions().GetTransitionType()),
                  f.Transitions().GetRequiredReleaseCount());
}

const Case kSceneCases[] = {
    {"OutroToAnAssetLoadEndsOnTheLoadScreen", Nothing, "NIS.EnterOutroWinNIS('win', 4)", "none", Scene,
     "Basic 'win' hide=0 hold=0 | completion=4 wait=0"},
    {"OutroToACutSceneEndsWithNone", Nothing, "NIS.EnterOutroWinNIS('win', 1)", "none", Scene,
     "Basic 'win' hide=0 hold=0 | completion=0 wait=0"},
    {"GameplayLoadScreenAndOtherKinds", Nothing, "NIS.EnterOutroLoseNIS('lose', Transition.eChallengeTransitionType.ToGameplayLoadScreen)",
     "none", Scene, "Basic 'lose' hide=0 hold=0 | completion=4 wait=0"},
    {"BasicSceneNameIsTheSecondArgument", Nothing, "NIS.EnterBasicNIS('intro')", "none", Scene,
     "Basic '' hide=0 hold=0 | completion=0 wait=0"},
    {"BasicSceneWithItsName", Nothing, "NIS.EnterExtendedNIS(nil, 'story', 3)", "none", Scene,
     "Basic 'story' hide=0 hold=0 | completion=4 wait=0"},
    {"FlythroughHidesAndPauses", Nothing, "NIS.EnterFlythroughNIS('fly', 0, true, true)", "none", Scene,
     "Basic 'fly' hide=1 hold=0 | completion=0 wait=1"},
    {"AcceptTakesTheFlags", Nothing, "NIS.EnterIntroAcceptNIS('a', 0, true)", "none", Scene,
     "Basic 'a' hide=1 hold=0 | completion=0 wait=0"},
    {"OfferTakesNoFlags", Nothing, "NIS.EnterIntroOfferNIS('o', 0, true, true)", "none", Scene,
     "Basic 'o' hide=0 hold=0 | completion=0 wait=0"},
    {"ReplayScene", Nothing, "NIS.EnterReplayNIS('replay', 10, 40, 4)", "none", Scene,
     "Replay 'replay' 10-40 | completion=4 wait=0"},
    {"SetupAsksForTheCamera", Nothing, "NIS.SetupFlythroughNIS('fly')", "none", Queues, "Setup 'fly'"},
    {"KillOutsideASceneDoesNothing", Nothing, "NIS.KillNIS()", "none", Queues, ""},
    {"KillInAScene", [](Fixture& f) { f.Run("NIS.EnterIntroDeclineNIS('no')"); f.Delivered(); }, "NIS.KillNIS()", "none", Queues,
     "Kill"},
    {"SkaterAlpha", Nothing, "NIS.SetSkaterAlpha(0.25)", "none",
     [](Fixture& f) { return Format("alpha=%g", f.NIS().GetSkaterAlpha()); }, "alpha=0.25"},
    {"EnumerationsAsListed", Nothing,
     "return NIS.eSceneType.SCENE_TYPE_VIEW_MODE .. NIS.eNISChallengeNotification.NIS_FE_NOTIFY_PLAYING_KILLABLE .. "
     "Transition.eChallengeTransitionType.ToFESignup .. Transition.eTransitionType.NISLOADSCREEN .. "
     "Transition.eTransitionEndParam.ACTIVATEONLY",
     "213552", Queues, ""},
    {"ChallengeTransitionToACutScene", Nothing, "Transition.BeginChallengeTransition(1)", "none", Transition,
     "in=1 type=5 releases=2"},
    {"ChallengeTransitionToGameplay", Nothing, "Transition.BeginChallengeTransition(3)", "none", Transition,
     "in=1 type=4 releases=2"},
    {"ChallengeTransitionOfOtherKinds", Nothing, "Transition.BeginChallengeTransition(5) Transition.BeginChallengeTransition(-1)",
     "none", Transition, "in=1 type=4 releases=2"},
    {"ChallengeTransitionDefault", Nothing, "Transition.BeginChallengeTransition()", "none", Transition, "in=1 type=4 releases=1"},
    {"PlainTransitionDefaultsToNone", Nothing, "Transition.BeginTransition()", "none", Transition, "in=0 type=0 releases=0"},
    {"PlainTransitionEndsNormallyByDefault", Nothing, "Transition.BeginTransition(Transition.eTransitionType.TELEPORT)", "none",
     Transition, "in=1 type=3 releases=1"},
    {"EndingCountsDownOneHold", Nothing, "Transition.BeginTransition(4, 1) Transition.EndTransition()", "none", Transition,
     "in=1 type=4 releases=1"},
};
INSTANTIATE_TEST_SUITE_P(Scenes, CaseTest, ::testing::ValuesIn(kSceneCases), CaseName);

// ---- "ChallengeReplay" and "ChallengeAsset"

// The frames in the store, oldest to newest.
uint32_t StoredFrames(Fixture& f) {
    DataSystem::DataMan& frames = *f.simulation->GetDataMan();
    const uint32_t last = frames.GetLastFrameNumberWritten();
    uint32_t n = 1;
    for (uint32_t at = frames.GetOldestFrameNumberWritten(); at != last && n < 1000; at = frames.SkipForward(at, 1)) ++n;
    return n;
}
void Record(Fixture& f) {
    f.Step(12);
    f.Delivered();
}
std::string Assets(Fixture& f) {
    const Challenge::cChallengeAssetManager::tChallengeLoadInfo* info = f.Assets().FindLoadInfo("demo_race");
    return Format("entries=%u state=%d accepted=%d unload=%d screen=%d type=%d end=%d", f.Assets().GetLoadInfoCount(),
                  info ? int(info->State) : -1, info ? int(info->ChallengeAccepted) : -1, info ? int(info->RequestedUnload) : -1,
                  int(f.Assets().IsLoadingScreenActive()), int(f.Assets().GetLoadingScreenType()),
                  int(f.Assets().GetLoadingScreenEnd()));
}

const Case kReplayCases[] = {
    {"ClearingKeepsTwoFrames", Record, "ChallengeReplay.ClearReplayBuffer()", "none",
     [](Fixture& f) { return Format("frames=%u", StoredFrames(f)); }, "frames=2"},
    {"NoStepsIsTheClosestFrame", Record,
     "local f = ChallengeReplay.MinusFrames(ChallengeReplay.GetLastFrameNumberWritten(), 3) "
     "return ChallengeReplay.AddFrames(f, 0) - f",
     "0", Queues, ""},
    {"SteppingForwardStopsAtTheNewest", Record,
     "local last = ChallengeReplay.GetLastFrameNumberWritten() "
     "return ChallengeReplay.AddFrames(ChallengeReplay.MinusFrames(last, 3), 1000) - last",
     "0", Queues, ""},
    {"SteppingBackAndForth", Record,
     "local last = ChallengeReplay.GetLastFrameNumberWritten() "
     "return ChallengeReplay.AddFrames(ChallengeReplay.MinusFrames(last, 4), 3) - ChallengeReplay.MinusFrames(last, 1)",
     "0", Queues, ""},
    {"PhotoTakesTheFirstCount", Nothing, "ChallengeReplay.EnterPhotoReplay(1, 90, 7, 3, 0.5, {11, 22, 33, 44, 55})", "none", Queues,
     "Photo 1-90 id=7 delay=0.5 count=3 frames: 11 22 33"},
    {"PhotoWithFewerFramesKeepsTheCount", Nothing, "ChallengeReplay.EnterPhotoReplay(1, 90, 7, 5, 0, {11, 22})", "none", Queues,
     "Photo 1-90 id=7 delay=0 count=5 frames: 11 22 0 0 0"},
    {"PhotoFramesTruncate", Nothing, "ChallengeReplay.EnterPhotoReplay(0, 0, 0, 2, 0, {12.9, -3.7})", "none", Queues,
     "Photo 0-0 id=0 delay=0 count=2 frames: 12 -3"},
    {"PhotoOfMoreThanTenKeepsTen", Nothing,
     "ChallengeReplay.EnterPhotoReplay(0, 0, 0, 12, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})", "none", Queues,
     "Photo 0-0 id=0 delay=0 count=10 frames: 1 2 3 4 5 6 7 8 9 10"},
    {"PhotoWithoutATable", Nothing, "ChallengeReplay.EnterPhotoReplay(5, 6, 1, 2, 1)", "none", Queues,
     "Photo 5-6 id=1 delay=1 count=2 frames: 0 0"},
    {"Film", Nothing, "ChallengeReplay.EnterFilmReplay(100)", "none", Queues, "Film 100-0 id=0 security=0"},
    {"SecurityFilmAndOutro", Nothing, "ChallengeReplay.SecurityReplayStart(3, 9, 2) ChallengeReplay.CameraOutroMovieStart(4, 8, 1)",
     "none", Queues, "Film 3-9 id=2 security=1, Photo 4-8 id=1 delay=0 count=0 frames:"},
    {"TheIdleFunctionsDoNothing", Nothing,
     "ChallengeReplay.CameraIntroMovieStart() ChallengeReplay.CameraBlurEnd() ChallengeReplay.SecurityCameraFlush() "
     "return ChallengeReplay.SecurityCameraCheckTransitions()",
     "none", Queues, ""},
    {"PhotosOutsideASceneDoNothing", Nothing, "ChallengeReplay.ShowReplayPhoto(1) ChallengeReplay.SelectReplayPhoto(2)", "none",
     Queues, ""},
    {"PhotosInAScene", [](Fixture& f) { f.Run("NIS.EnterReplayNIS('r', 1, 2)"); f.Delivered(); },
     "ChallengeReplay.ShowReplayPhoto(1) ChallengeReplay.SelectReplayPhoto(2)", "none", Queues, "PhotoSelect 1, SavePhoto 2"},
    {"AssetsLoadAndUnload", Nothing,
     "local before = ChallengeAsset.IsChallengeAssetLoadComplete(act) ChallengeAsset.LoadDefaultChallengeAssets(act) "
     "return tostring(before) .. tostring(ChallengeAsset.IsChallengeAssetLoadComplete(act)) .. "
     "tostring(ChallengeAsset.IsChallengeAssetUnloadComplete(act))",
     "truefalsefalse", Assets, "entries=1 state=0 accepted=0 unload=0 screen=0 type=0 end=0"},
    {"AssetsUnloaded", Nothing,
     "ChallengeAsset.LoadDefaultChallengeAssets(act) ChallengeAsset.UnloadChallengeAssets(act) "
     "return ChallengeAsset.IsChallengeAssetUnloadComplete(act)",
     "true", Assets, "entries=1 state=12 accepted=0 unload=1 screen=0 type=0 end=0"},
    {"AssetLoadScreenOfAnAssetLoad", Nothing, "ChallengeAsset.ActivateChallengeAssetLoadScreen(act, 4)", "none",
     [](Fixture& f) { return Assets(f) + " | " + Transition(f); },
     "entries=0 state=-1 accepted=-1 unload=-1 screen=1 type=4 end=0 | in=1 type=4 releases=1"},
    {"AssetLoadScreenToACutScene", Nothing,
     "ChallengeAsset.ActivateChallengeAssetLoadScreen(act, 1) ChallengeAsset.DeactivateChallengeAssetLoadScreen(act)", "none",
     [](Fixture& f) { return Assets(f) + " | " + Transition(f); },
     "entries=0 state=-1 accepted=-1 unload=-1 screen=0 type=5 end=1 | in=1 type=5 releases=1"},
    {"Accepted", Nothing, "ChallengeAsset.ChallengeAccepted(act) ChallengeAsset.LoadDefaultChallengeAssets(act) "
     "ChallengeAsset.ChallengeAccepted(act)", "none", Assets,
     "entries=1 state=0 accepted=1 unload=0 screen=0 type=0 end=0"},
    {"BadHandlesAreRefused", Nothing,
     "ChallengeAsset.LoadDefaultChallengeAssets(orphan) ChallengeAsset.UnloadChallengeAssets(raceStart) "
     "ChallengeAsset.ChallengeAccepted('demo_race') ChallengeAsset.ActivateChallengeAssetLoadScreen(nil, 1) "
     "ChallengeAsset.DeactivateChallengeAssetLoadScreen({}) return ChallengeAsset.IsChallengeAssetLoadComplete(orphan)",
     "false", Assets, "entries=0 state=-1 accepted=-1 unload=-1 screen=0 type=0 end=0"},
};
INSTANTIATE_TEST_SUITE_P(Replay, CaseTest, ::testing::ValuesIn(kReplayCases), CaseName);

// ---- The small modules

void Seed(Fixture& f) { f.Challenges().ChallengeStatus->mRandom.SetSeed(99); }
std::function<void(Fixture&)> Character(BE::eCharacter player, int32_t profile, BE::eCharacter loaded, int32_t loadedCAC) {
    return [=](Fixture& f) {
        f.Players().CreatePlayer(0);
        f.Players().SetPlayerCharacter(0, player);
        f.Players().SetPlayerProfileNumber(0, profile);
        BE::GameBackEnd::sGameInfo.character = loaded;
        BE::GameBackEnd::sGameInfo.currentCACNumber = loadedCAC;
    };
}
std::string Loading(Fixture& f) {
    return Format("ui=%u/%d toLoad=%d cac=%d memcard=%u/%d", f.UI().GetCallCount(), f.UI().GetLastCallIndex(),
                  int(BE::GameBackEnd::sGameInfo.character), BE::GameBackEnd::sGameInfo.currentCACNumber,
                  f.MemCard().GetCACRequestCount(), f.MemCard().GetRequestedCAC());
}

const Case kSmallCases[] = {
    {"OneIsAlwaysOne", Seed, "for i = 1, 200 do if Random.GetRandomNumber(1) ~= 1 then return i end end return 'ok'", "ok",
     Queues, ""},
    {"BelowOneCountsAsOne", Seed, "return Random.GetRandomNumber(0) + Random.GetRandomNumber(-5)", "2", Queues, ""},
    {"AOneWideRange", Seed, "for i = 1, 200 do if Random.GetRandomNumberRange(3, 3) ~= 3 then return i end end return 'ok'",
     "ok", Queues, ""},
    {"AnUpsideDownRangeIsItsLow", Seed, "return Random.GetRandomNumberRange(8, 2)", "8", Queues, ""},
    {"DiceStayOnTheirFaces", Seed,
     "local seen = {} for i = 1, 600 do local n = Random.GetRandomNumberRange(1, 6) "
     "if n < 1 or n > 6 or n ~= math.floor(n) then return n end seen[n] = true end "
     "local faces = 0 for _ in pairs(seen) do faces = faces + 1 end return faces",
     "6", Queues, ""},
    {"NumbersUpToN", Seed,
     "for i = 1, 600 do local n = Random.GetRandomNumber(4) if n < 1 or n > 4 or n ~= math.floor(n) then return n end end "
     "return 'ok'",
     "ok", Queues, ""},
    {"FullIntegerRange", Seed,
     // The ends are made at run time: the scripts' numbers are floats, and a constant of -2^31
     // would be a key of Lua's constant table that its integer lookup cannot take.
     "local two = 2 local low, high = -(two ^ 31), two ^ 31 - 1 "
     "for i = 1, 200 do local n = Random.GetRandomNumberRange(low, high) "
     "if n < low or n > high then return n end end return 'ok'",
     "ok", Queues, ""},
    {"FloatsWithinTheirRange", Seed,
     "for i = 1, 400 do local x = Random.GetRandomFloatRange(-1, 3) if x < -1 or x > 3 then return x end end return 'ok'",
     "ok", Queues, ""},
    {"TheSameSeedTheSameNumbers", Seed, "return Random.GetRandomNumberRange(1, 1000000)", "*",
     [](Fixture& f) {
         Seed(f);
         const std::string first = f.Run("return Random.GetRandomNumberRange(1, 1000000)");
         Seed(f);
         return first == f.Run("return Random.GetRandomNumberRange(1, 1000000)") ? "same" : "different";
     },
     "same"},
    {"UseMarkerEnabledByDefault", Nothing,
     "SessionMarker.EnableUseMarker() SessionMarker.EnableUseMarker(false) SessionMarker.EnableSetMarker() "
     "SessionMarker.EnableSetMarker(false)",
     "none", Queues, "UseMarker 1, UseMarker 0, SetMarker 1, SetMarker 0"},
    {"LoadedProOnlyTellsTheUI", Character(BE::eCharacter(3), 0, BE::eCharacter(3), 0), "CharacterManager.LoadPlayerCharacter(0)",
     "none", Loading, "ui=1/66 toLoad=3 cac=0 memcard=0/-1"},
    {"AnotherProIsLoaded", Character(BE::eCharacter(4), 0, BE::eCharacter(3), 0), "CharacterManager.LoadPlayerCharacter(0)",
     "none", Loading, "ui=0/-1 toLoad=4 cac=0 memcard=0/-1"},
    {"AnotherProfilesCreatedSkaterIsLoaded", Character(BE::eCharacter_Custom, 2, BE::eCharacter_Custom, 1),
     "CharacterManager.LoadPlayerCharacter(0)", "none", Loading, "ui=0/-1 toLoad=1 cac=2 memcard=0/-1"},
    {"TheSameCreatedSkaterIsLoaded", Character(BE::eCharacter_Custom, 1, BE::eCharacter_Custom, 1),
     "CharacterManager.LoadPlayerCharacter(0)", "none", Loading, "ui=1/66 toLoad=1 cac=1 memcard=0/-1"},
    {"AProHasNoCreatedSkater", Character(BE::eCharacter(3), 2, BE::eCharacter_Custom, 1), "return CharacterManager.LoadPlayerCAC(0)",
     "false", Loading, "ui=0/-1 toLoad=1 cac=1 memcard=0/-1"},
    {"AnotherProfilesCreatedSkaterIsRead", Character(BE::eCharacter_Custom, 2, BE::eCharacter_Custom, 1),
     "return CharacterManager.LoadPlayerCAC(0)", "true", Loading, "ui=0/-1 toLoad=1 cac=1 memcard=1/2"},
    {"TheLoadedCreatedSkaterIsNotReadAgain", Character(BE::eCharacter_Custom, 1, BE::eCharacter_Custom, 1),
     "return CharacterManager.LoadPlayerCAC(0)", "false", Loading, "ui=0/-1 toLoad=1 cac=1 memcard=0/-1"},
    {"LoadingFlag", Nothing, "CharacterManager.SetLoadingCharacterFlag(true)", "none",
     [](Fixture& f) {
         const int set = f.Game().mLoadingCharacter;
         f.Run("CharacterManager.SetLoadingCharacterFlag()");
         return Format("set=%d then=%d", set, int(f.Game().mLoadingCharacter));
     },
     "set=1 then=0"},
    {"BoardUseFollowsTheScheme",
     [](Fixture&) { BE::GameBackEnd::sGameInfo.controlScheme = BE::eControlScheme_BalanceBoard; },
     "BalanceBoard.SetUseBalanceBoard(false) return BalanceBoard.GetUseBalanceBoard()", "true",
     [](Fixture&) { return Format("using=%d", int(BE::GameBackEnd::sGameInfo.usingBalanceBoard)); }, "using=0"},
    {"BoardUseOffOtherwise", [](Fixture&) { BE::GameBackEnd::sGameInfo.controlScheme = BE::eControlScheme_WiiRemote; },
     "BalanceBoard.SetUseBalanceBoard(true) return BalanceBoard.GetUseBalanceBoard()", "false",
     [](Fixture&) { return Format("using=%d", int(BE::GameBackEnd::sGameInfo.usingBalanceBoard)); }, "using=1"},
    {"NoInputIsNoBoard", Nothing, "return BalanceBoard.IsBalanceBoardConnected()", "false", Queues, ""},
    {"TheBoardReadingsHandBackNothing", Nothing,
     "BalanceBoard.ResetBalanceBoardCenterCalibration() return BalanceBoard.IsBalanceBoardUnderLoad()", "none", Queues, ""},
    {"PauseAndUnpausePair", Nothing, "Pause.PauseSimulation()", "none",
     [](Fixture& f) {
         const uint32_t paused = f.Pause().GetStackDepth();
         const bool sim = f.Pause().IsPaused(kPAUSE_FLAG_SIM);
         f.Run("Pause.UnpauseSimulation()");
         return Format("depth=%u sim=%d then depth=%u sim=%d", paused, int(sim), f.Pause().GetStackDepth(),
                       int(f.Pause().IsPaused(kPAUSE_FLAG_SIM)));
     },
     "depth=2 sim=1 then depth=1 sim=0"},
    {"LocalPlayer", [](Fixture& f) { f.Skaters().SetLocalIndex(2); }, "return Online.GetLocalPlayerID()", "2", Queues, ""},
    {"GameTick", [](Fixture& f) { f.Step(3); }, "return Time.GetVisualGameTick()", "*",
     [](Fixture& f) {
         const std::string before = f.Run("return Time.GetVisualGameTick()");
         f.Step(4);
         return Format("%d", std::stoi(f.Run("return Time.GetVisualGameTick()")) - std::stoi(before));
     },
     "4"},
    {"UnknownTriggerIsIgnored", Nothing, "Trigger.ResetTriggerVolumeState(12345) Trigger.ResetTriggerVolumeState()", "none",
     Queues, ""},
};

class SmallCase : public Fixture, public ::testing::WithParamInterface<Case> {};
TEST_P(SmallCase, FromLua) {
    const Case& c = GetParam();
    c.before(*this);
    if (HasFatalFailure()) return;
    const std::string result = Run(c.lua);
    if (std::string(c.result) != "*") {
        EXPECT_EQ(result, c.result) << c.lua;
    }
    EXPECT_EQ(c.after(*this), c.expected) << c.lua;
}
INSTANTIATE_TEST_SUITE_P(Small, SmallCase, ::testing::ValuesIn(kSmallCases), CaseName);

// The skater asset manager over a skater id 77 that must be rebuilt; what a case changed of it.
class CharacterTest : public ScriptModulesTest {
public:
    void SetUp() override {
        ScriptModulesTest::SetUp();
        if (HasFatalFailure()) return;
        // "pro_skater_04", a recipe of no parts, is on the disc; the manager keeps no registry, so a
        // recipe is never waited for on unload.
        static const bool written = [] {
            corvalo::test::WriteDiscFile("vaultdisc/data/content/recipe/marquee/pro_skater_04.xml",
                                         std::string_view("<compositeasset name=\"pro_skater_04\"></compositeasset>"));
            platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "vaultdisc").string());
            return true;
        }();
        (void)written;
        CharacterAssetManager* characters = dizov::SingletonHolder<CharacterAssetManager>::Create(dizov::kMemCategory_Asset);
        ASSERT_NE(characters, nullptr);
        Vyk::PresThreadBroadcaster* fe = dizov::SingletonHolder<Vyk::PresThreadBroadcaster>::Instance();
        characters->Init(nullptr, fe, fe, dizov::FileLoaderHolder::Get(), assman::cAssetID(0));
        characters->SetIsInFEFunction([] { return false; });
        dizov::SingletonHolder<cSkaterAssetManager>::Instance()->SetAssetIDAndFlagRecreateSkater(77);
    }
    void TearDown() override {
        dizov::SingletonHolder<cSkaterAssetManager>::Destroy();
        dizov::SingletonHolder<CharacterAssetManager>::Destroy();
        EventSys::ClearQueues(-1);
        ScriptModulesTest::TearDown();
    }
    std::string Skater() {
        const cSkaterAssetManager& assets = *dizov::SingletonHolder<cSkaterAssetManager>::Get();
        return Format("id=%llu recreate=%d", static_cast<unsigned long long>(assets.GetSkaterAssetID()),
                      int(assets.MustRecreateSkater()));
    }
};

// The player's own character is loaded: nothing is unloaded.
TEST_F(CharacterTest, UnloadingTheLoadedCharacterDoesNothing) {
    Character(BE::eCharacter(3), 0, BE::eCharacter(3), 0)(*this);
    EXPECT_EQ(Run("CharacterManager.UnloadCurrentCharacter(0)"), "none");
    EXPECT_EQ(Skater(), "id=77 recreate=1");
}

// Another character: the skater is released, and the call returns (nothing was loaded, so there
// is nothing to wait for and the handler does not hang on the clock).
TEST_F(CharacterTest, UnloadingForAnotherCharacterReleasesTheSkater) {
    Character(BE::eCharacter(4), 0, BE::eCharacter(3), 0)(*this);
    EXPECT_EQ(Run("CharacterManager.UnloadCurrentCharacter(0)"), "none");
    EXPECT_EQ(Skater(), Format("id=%llu recreate=0", static_cast<unsigned long long>(assman::kNullAssetID)));
}

// A handler loads the player's pro, then unloads it for another: the unload waits inside the
// handler while the skater asset manager serves the request, and returns once it is released.
TEST_F(CharacterTest, AHandlerLoadsAndThenWaitsForTheUnload) {
    cSkaterAssetManager& assets = *dizov::SingletonHolder<cSkaterAssetManager>::Get();
    Character(BE::eCharacter(4), 0, BE::eCharacter(3), 0)(*this);
    EXPECT_EQ(Run("CharacterManager.LoadPlayerCharacter(0)"), "none");
    ASSERT_TRUE(assets.WaitUntilAssetsLoaded());
    EXPECT_EQ(uint64_t(assets.GetSkaterAssetID()), uint64_t(assman::cAssetID(BE::PRO_NAMES[4])));
    EXPECT_EQ(int(BE::GameBackEnd::sGameInfo.character), 4);
    EXPECT_EQ(UI().GetCallCount(), 0u);
    EXPECT_EQ(Run("CharacterManager.LoadPlayerCharacter(0)"), "none");
    EXPECT_EQ(UI().GetLastCallIndex(), int(FE::eASCall_gblCharacterLoaded)) << "already loaded: the UI is told";
    Players().SetPlayerCharacter(0, BE::eCharacter(5));
    EXPECT_EQ(Run("CharacterManager.UnloadCurrentCharacter(0)"), "none");
    EXPECT_FALSE(assets.IsLoaded());
    EXPECT_EQ(uint64_t(assets.GetSkaterAssetID()), uint64_t(assman::kNullAssetID));
}

TEST_F(CharacterTest, RecreatingKeepsTheSkatersAsset) {
    dizov::SingletonHolder<cSkaterAssetManager>::Get()->ResumeSkaterRendering();
    EXPECT_EQ(Skater(), "id=77 recreate=0");
    EXPECT_EQ(Run("CharacterManager.SetAssetIDAndFlagRecreateSkater()"), "none");
    EXPECT_EQ(Skater(), "id=77 recreate=1");
}

// ---- The module list

// Each of these modules holds its entries in the listed order: functions by name, and the
// enumeration tables as tables.
TEST_F(ScriptModulesTest, ModulesHoldTheirEntries) {
    struct Module {
        const char* name;
        std::vector<const char*> tables;
        std::vector<const char*> functions;
    };
    const Module modules[] = {
        {"AI",
         {},
         {"StreamTeleportLocalPlayer", "ResetPlayersPosition", "ForceLocalPlayerStop", "ForceLocalPlayerAndAIStop", "RepositionAI",
          "PinAI", "UnpinAI", "GetCharacterName", "GetIfSkaterIsRegularStance", "SpawnSkaterRegular", "GetAIRaceTalent",
          "IsValidLocation"}},
        {"NIS",
         {"eSceneType", "eNISChallengeNotification"},
         {"EnterBasicNIS", "EnterReplayNIS", "SetupFlythroughNIS", "EnterFlythroughNIS", "EnterIntroOfferNIS",
          "EnterIntroAcceptNIS", "EnterIntroDeclineNIS", "EnterOutroWinNIS", "EnterOutroLoseNIS", "EnterExtendedNIS", "KillNIS",
          "SetSkaterAlpha"}},
        {"Transition",
         {"eChallengeTransitionType", "eTransitionType", "eTransitionEndParam"},
         {"BeginTransition", "BeginChallengeTransition", "EndTransition"}},
        {"ChallengeReplay",
         {},
         {"ClearReplayBuffer", "EnterPhotoReplay", "EnterFilmReplay", "CameraIntroMovieStart", "CameraIntroMovieStartTest",
          "CameraIntroMovieEnd", "CameraOutroMovieSetup", "CameraIntroMovie", "CameraOutroMovieStart", "CameraOutroMovieEnd",
          "CameraOutroMovieSetupWithCameraInfo", "CameraBlurStart", "CameraBlurEnd", "SecurityCameraTestStart",
          "SecurityCameraTestEnd", "SecurityCameraFlush", "SecurityCameraAddCamera", "SecurityCameraAddTransition",
          "SecurityReplayStart", "SecurityCameraCheckTransitions", "GetLastFrameNumberWritten", "AddFrames", "MinusFrames",
          "ShowReplayPhoto", "SelectReplayPhoto"}},
        {"ChallengeAsset",
         {},
         {"LoadDefaultChallengeAssets", "UnloadChallengeAssets", "IsChallengeAssetLoadComplete", "IsChallengeAssetUnloadComplete",
          "ActivateChallengeAssetLoadScreen", "DeactivateChallengeAssetLoadScreen", "ChallengeAccepted"}},
        {"Random", {}, {"GetRandomNumber", "GetRandomNumberRange", "GetRandomFloatRange"}},
        {"Trigger", {}, {"ResetTriggerVolumeState"}},
        {"SessionMarker", {}, {"EnableUseMarker", "EnableSetMarker"}},
        {"CharacterManager",
         {},
         {"UnloadCurrentCharacter", "LoadPlayerCharacter", "SetAssetIDAndFlagRecreateSkater", "LoadPlayerCAC",
          "SetLoadingCharacterFlag"}},
        {"BalanceBoard",
         {},
         {"IsBalanceBoardConnected", "SetUseBalanceBoard", "GetUseBalanceBoard", "IsBalanceBoardUnderLoad",
          "ResetBalanceBoardCenterCalibration"}},
        {"Online", {}, {"GetLocalPlayerID"}},
        {"Pause", {}, {"PauseSimulation", "UnpauseSimulation"}},
        {"Time", {}, {"GetVisualGameTick"}},
    };
    lua_State* L = Challenges().ChallengeRuntime->LuaStateManager->GetLuaState();
    for (const Module& m : modules) {
        lua_getglobal(L, m.name);
        ASSERT_TRUE(lua_istable(L, -1)) << m.name;
        size_t entries = 0;
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            ++entries;
            lua_pop(L, 1);
        }
        EXPECT_EQ(entries, m.tables.size() + m.functions.size()) << m.name;
        for (const char* t : m.tables) {
            lua_getfield(L, -1, t);
            EXPECT_TRUE(lua_istable(L, -1)) << m.name << "." << t;
            lua_pop(L, 1);
        }
        for (const char* f : m.functions) {
            lua_getfield(L, -1, f);
            EXPECT_TRUE(lua_iscfunction(L, -1)) << m.name << "." << f;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
}

// The list binds these modules at their places among the others.
TEST(ScriptModuleList, ModulesInBindingOrder) {
    std::string order;
    for (const Lua::ModuleEntry& m : Lua::sModuleList()) order += std::string(order.empty() ? "" : " ") + m.name;
    EXPECT_EQ(order,
              "AI Challenge ChallengeManager ChallengeReplay ChallengeTimer Contest FrontEnd HUD2 NIS Online Pause Random "
              "Transition Trick Trigger ChallengeAsset Race SessionMarker Time ChallengeSpeech CharacterManager BalanceBoard");
}

// ---- Every function with random arguments

// Calls every function of these modules many times with arguments drawn from nil, booleans,
// odd numbers, texts, tables, the handles above, and light userdata at random addresses. No call
// may raise an error, and the state must stay usable.
TEST_F(ScriptModulesTest, RandomArgumentsNeverRaiseAnError) {
    WithSkaters({0, 2})(*this);
    lua_State* L = Challenges().ChallengeRuntime->LuaStateManager->GetLuaState();
    SetGlobals(L);
    script_test::SetRandomPointers(L, RaceLocation(0), 4321);
    Challenges().ChallengeRuntime->LuaStateManager->SetClosureData(Race());
    const std::string run = script_test::CallEveryFunction(
        L,
        R"("AI", "NIS", "Transition", "ChallengeReplay", "ChallengeAsset", "Random", "Trigger", "SessionMarker",
           "CharacterManager", "BalanceBoard", "Online", "Pause", "Time")",
        R"(true, false, 0, -1, 1, 2, 3, 4, 5, 11, 12, 0.5, -2.5, 12.9, 1e30, -1e30, 3e9, 0/0, 1/0, -1/0, "", "Racer", "x",
           {}, { 1, 2, 3 }, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "a", {} }, act, orphan, raceStart, unnamed,
           fakeLocation, print)",
        91, 30, 6);
    Challenges().ChallengeRuntime->LuaStateManager->SetClosureData(nullptr);
    EXPECT_EQ(run, "79 functions, 2370 calls");
    Delivered();
    Pause().Clear();
    Step(3);
    EXPECT_EQ(Run("return Random.GetRandomNumber(1)"), "1") << "still usable";
}

}  // namespace
