// The modules "Challenge", "ChallengeTimer" and "ChallengeManager" called from Lua in the
// challenge scripts' own state, over the real simulation, the demo disc's challenges and the
// back end: each case runs a line of script and compares its result and what it changed.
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
#include "code/audio/AudioSystem.h"
#include "code/entity/SkaterManager.h"
#include "code/fe/FrontEndManager.h"
#include "vykovoint/OvoIntegration.h"
#include "code/pres/PresentationSingletons.h"
#include "code/sim/NISManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/WipeoutBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/script/tests/RandomModuleCalls.h"
#include "code/wii/challenge/tests/ChallengeTestSupport.h"
#include "luaState/LuaStateManager.h"
#include "trigger/TriggerVolumeManager.h"
#include "vykchallenge/ChallengeStatus.h"
#include "vykchallenge/ChallengeTimerManager.h"
#include "vykchallenge/VisualIndicatorManager.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/attribsys/ValueTypes.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykobjectives/ObjectivesManager.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

using namespace Vyk;
using Challenge::cActivityManager;

std::string Format(const char* format, auto... args) {
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

// What the modules posted, in delivery order per queue.
struct Capture {
    std::vector<std::string> mLog;
    void On(const cMsgSetMarker& m) { mLog.push_back(Format("SetMarker %d", m.fPlayerID)); }
    void On(const cMsgSetSessionMarker& m) { mLog.push_back(Format("SetSessionMarker %d", int(m.fFootForward))); }
    void On(const cMsgOutOfBounds& m) { mLog.push_back(Format("OutOfBounds %d", int(m.fOutOfBounds))); }
    void On(const cMsgOutOfBoundsEffect&) { mLog.push_back("OutOfBoundsEffect"); }
    void On(const cMsgOutOfBoundsEffectOver&) { mLog.push_back("OutOfBoundsEffectOver"); }
    void On(const cMsgSetPlayer& m) { mLog.push_back(Format("SetPlayer %d", m.fPlayerIndex)); }
    void On(const cMsgSpawnPlayer&) { mLog.push_back("SpawnPlayer"); }
    void On(const cMsgUnspawnPlayer&) { mLog.push_back("UnspawnPlayer"); }
};

// A sub-system that notes the activity manager's calls the module makes.
class Recorder : public Challenge::IActivitySubController {
public:
    using IActivitySubController::IActivitySubController;
    void ReevaluateActivityPrereqs(uint32_t) override { ++mReevaluations; }
    void CompleteChallenge(ChallengeRuntime::cActivity*, bool) override { ++mCompletions; }
    uint32_t mReevaluations = 0, mCompletions = 0;
};

class ChallengeModulesTest : public challenge_test::ChallengeSimTest {
public:
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(Contest(), nullptr);
        mRecorder = std::make_unique<Recorder>(*Challenges().ActivityManager);
        ASSERT_TRUE(Challenges().ActivityManager->RegisterSubController(mRecorder.get()));
        Listen<cMsgSetMarker>(sim);
        Listen<cMsgSetSessionMarker>(sim);
        Listen<cMsgSetPlayer>(sim);
        Listen<cMsgSpawnPlayer>(sim);
        Listen<cMsgUnspawnPlayer>(sim);
        Listen<cMsgOutOfBoundsEffect>(pres);
        Listen<cMsgOutOfBoundsEffectOver>(pres);
        Listen<cMsgOutOfBounds>(Challenges().EventBroadcaster);
        mIndex = Progression().FindIndex("demo_score_contest");
        ASSERT_GE(mIndex, 0);
    }
    void TearDown() override {
        for (Postrel::SmartHandle& h : mHandles) h.Release();
        ChallengeSimTest::TearDown();
    }
    template <typename Msg> void Listen(::Events::Queues::ThreadSafeSinglePortBroadcaster& b) {
        mHandles[mHandleCount++].Set(b.AddHandler<Msg, Capture, Capture>(&mCapture, &Capture::On, 0));
    }
    // What the three queues delivered since the last call: simulation, presentation, "Challenge".
    std::string Delivered() {
        mCapture.mLog.clear();
        sim.Dispatch();
        pres.Dispatch();
        Challenges().EventBroadcaster.Dispatch();
        std::string out;
        for (const std::string& m : mCapture.mLog) out += (out.empty() ? "" : ", ") + m;
        return out;
    }

    cProgressionManager& Progression() { return Challenges().GetProgressionManager(); }
    BE::ProfileBackEnd& Profile() { return *BE::BackEndManager::Get<BE::ProfileBackEnd>(); }
    BE::GameBackEnd& Game() { return *BE::BackEndManager::Get<BE::GameBackEnd>(); }
    float Best() { return Profile().GetBestScores(mIndex); }
    Challenge::cVisualIndicatorManager& Indicators() { return *Challenges().VisualIndicatorManager; }
    Challenge::cChallengeTimerManager& Timers() { return *Challenges().TimerManager; }
    Challenge::cChallengeStatus& Status() { return *Challenges().ChallengeStatus; }
    Audio::cPersistentSoundMap& Loops() {
        return *dizov::SingletonHolder<Audio::AudioSystem>::Get()->GetFEPersistentSoundMap();
    }
    Audio::cFeSingleSoundMap& Sounds() { return *dizov::SingletonHolder<Audio::AudioSystem>::Get()->GetFESingleSoundMap(); }
    FE::FrontEndManager& FrontEnd() { return *dizov::SingletonHolder<FE::FrontEndManager>::Get(); }

    // The contest's n-th marker (0-based) in the loaded vault.
    const Challenge::tVisualEditorData* Marker(uint32_t n) {
        return static_cast<const Challenge::tVisualEditorData*>(Contest()->GetChallengeData()->GetAttributePointer(
            Attrib::Gen::challenges::Keys::VisualIndicators, n));
    }
    static void PushHandle(lua_State* L, uint32_t graphHandle, const char* metatable) {
        auto* u = static_cast<tProviderUserdata*>(lua_newuserdata(L, sizeof(tProviderUserdata)));
        *u = tProviderUserdata{nullptr, nullptr, graphHandle};
        luaL_getmetatable(L, metatable);
        lua_setmetatable(L, -2);
    }
    // The globals the cases use: "act" (the activity's handle), "orphan" (a handle of no graph),
    // "foreign" (a userdata of the handle's size with another metatable), "startLocation" (the
    // location record of the contest's first marker, in the vault), "vaultMarker" (its second
    // marker), "fakeMarker" and
    // "fakeLocation" (records outside any vault).
    void SetGlobals(lua_State* L, ChallengeRuntime::cActivity* activity) {
        PushHandle(L, activity->GetStateGraph().GetHandle(), kMultiDataProviderMetaTable);
        lua_setglobal(L, "act");
        PushHandle(L, 0, kMultiDataProviderMetaTable);
        lua_setglobal(L, "orphan");
        PushHandle(L, activity->GetStateGraph().GetHandle(), kRefSpecMetaTable);
        lua_setglobal(L, "foreign");
        lua_pushlightuserdata(L, const_cast<Challenge::tLocationID*>(&Marker(0)->locationData));
        lua_setglobal(L, "startLocation");
        lua_pushlightuserdata(L, const_cast<Challenge::tVisualEditorData*>(Marker(1)));
        lua_setglobal(L, "vaultMarker");
        mFakeMarker = *Marker(1);
        lua_pushlightuserdata(L, &mFakeMarker);
        lua_setglobal(L, "fakeMarker");
        mFakeLocation = Marker(0)->locationData;
        lua_pushlightuserdata(L, &mFakeLocation);
        lua_setglobal(L, "fakeLocation");
    }

    // Runs `code` as a handler of `current` would; the value it returns as text ("nil" for none,
    // "error: ..." when the script failed).
    std::string Run(const std::string& code, ChallengeRuntime::cActivity* current = nullptr) {
        ChallengeRuntime::cActivity* activity = current ? current : Contest();
        SetGlobals(Challenges().ChallengeRuntime->LuaStateManager->GetLuaState(), activity);
        return challenge_test::RunAs(Challenges(), code, activity);
    }

    Challenge::tVisualEditorData mFakeMarker{};
    Challenge::tLocationID mFakeLocation{};
    std::unique_ptr<Recorder> mRecorder;
    Capture mCapture;
    Postrel::SmartHandle mHandles[8];
    uint32_t mHandleCount = 0;
    int32_t mIndex = -1;
};

// One case: what is set first, the script, its result, and what the case reads back afterwards.
using Fixture = ChallengeModulesTest;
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

void RunCase(Fixture& f, const Case& c) {
    c.before(f);
    EXPECT_EQ(f.Run(c.lua), c.result) << c.lua;
    EXPECT_EQ(c.after(f), c.expected) << c.lua;
}

class CaseTest : public Fixture, public ::testing::WithParamInterface<Case> {};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// ---- "Challenge"

void StartContest(Fixture& f) {
    ASSERT_TRUE(f.Challenges().ActivityManager->StartMainChallenge(Attrib::StringToKey("demo_score_contest")));
    f.Delivered();
}
std::function<void(Fixture&)> WithBest(float best, float current, bool start = true) {
    return [=](Fixture& f) {
        if (start) StartContest(f);
        f.Profile().SetBestScores(f.mIndex, best);
        // The contest's points objective keeps its points as its counter, the current score.
        Vyk::Challenge::cChallengeObjectiveGroup* group = f.Challenges().ObjectivesManager->AddObjectiveChallenge(
            f.Contest(), -1, Vyk::Challenge::eObjectiveFlow_AllAtStart, ~0u);
        group->AddPointsObjective(1000);
        group->PointsObjective->SetObjectiveCounter(current);
    };
}
std::string Completion(Fixture& f) {
    const auto& closes = f.Progression().GetCloses();
    return Format("closes=%zu flow=%d best=%g completed=%u reevaluated=%u", closes.size(),
                  closes.empty() ? -1 : closes.back().mFlow, f.Best(), f.mRecorder->mCompletions,
                  f.mRecorder->mReevaluations);
}
std::string BestScore(Fixture& f) { return Format("best=%g", f.Best()); }
std::string AllScores(Fixture& f) {
    double sum = 0;
    for (int32_t i = 0; i < BE::kNumCareerRecords; ++i) sum += f.Profile().GetBestScores(i);
    return Format("sum=%g", sum);
}
std::string Markers(Fixture& f) {
    const auto* start = f.Indicators().FindLocation("demo_contest_start");
    const auto* seven = f.Indicators().FindTrigger(7.0f);
    const auto* nine = f.Indicators().FindTrigger(9.0f);
    return Format("locations=%u triggers=%u start=%d trigger7=%d trigger9=%d/%d", f.Indicators().GetLocationCount(),
                  f.Indicators().GetTriggerCount(), start ? int(start->IndicatorData) : 0, seven ? int(seven->IndicatorData) : 0,
                  nine ? int(nine->IndicatorData) : 0, nine ? nine->TimerValue : 0);
}
void BothMarkers(Fixture& f) { f.Indicators().AddChallengeIndicators(*f.Contest()); }
std::string Queues(Fixture& f) { return f.Delivered(); }
std::string Oob(Fixture& f) {
    return Format("%s | loop=%d oob=%d", f.Delivered().c_str(), int(f.Loops().IsPlaying("ui_x_sec_left_loop")),
                  int(f.Game().mOutOfBound));
}
std::string LastSounds(Fixture& f) {
    std::string out = Format("plays=%u", f.Sounds().GetPlayCount());
    for (uint32_t i = 0; i < Audio::cFeSingleSoundMap::kKept && f.Sounds().GetKept(i)[0]; ++i) out += std::string(" ") + f.Sounds().GetKept(i);
    return out;
}
std::string Groups(Fixture& f) { return Format("groups=%u", f.simulation->GetTriggerVolumeManager()->GetTemporaryGroupCount()); }

const Case kChallengeCases[] = {
    {"WinClosesAndKeepsTheBest", WithBest(300, 500), "Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)", "nil",
     Completion, "closes=1 flow=2 best=300 completed=1 reevaluated=0"},
    {"ExitReevaluatesInsteadOfClosing", WithBest(300, 500), "Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Exit)",
     "nil", Completion, "closes=0 flow=-1 best=300 completed=1 reevaluated=1"},
    {"NoFlowClosesWithTheCount", WithBest(300, 500), "Challenge.CompleteChallenge(act)", "nil", Completion,
     "closes=1 flow=5 best=300 completed=1 reevaluated=0"},
    {"KillStoresAHigherScore", WithBest(300, 500), "Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Kill)", "nil",
     Completion, "closes=1 flow=4 best=500 completed=1 reevaluated=0"},
    {"KillKeepsAHigherBest", WithBest(600, 500), "Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Kill, false)",
     "nil", Completion, "closes=1 flow=4 best=600 completed=1 reevaluated=0"},
    {"KillLowerIsBetterOverZeroKeepsAPositiveScore", WithBest(0, 5),
     "Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Kill, true)", "nil", BestScore, "best=0"},
    // The objectives' current score is never below 0.
    {"KillLowerIsBetterNeverSeesANegativeScore", WithBest(0, -2),
     "Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Kill, true)", "nil", BestScore, "best=0"},
    {"KillWithoutAMainChallengeLeavesTheScores", WithBest(300, 500, false),
     "Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Kill)", "nil", Completion,
     "closes=1 flow=4 best=300 completed=1 reevaluated=0"},
    {"RefusedHandlesDoNothing", WithBest(300, 500),
     "Challenge.CompleteChallenge(nil, 2) Challenge.CompleteChallenge('act', 2) Challenge.CompleteChallenge({}, 2) "
     "Challenge.CompleteChallenge(orphan, 2) Challenge.CompleteChallenge(foreign, 2) Challenge.CompleteChallenge(fakeMarker, 2) "
     "Challenge.CompleteMPChallenge(orphan)",
     "nil", Completion, "closes=0 flow=-1 best=300 completed=0 reevaluated=0"},
    {"MultiplayerCompletionOnlyCompletes", WithBest(300, 500), "Challenge.CompleteMPChallenge(act)", "nil", Completion,
     "closes=0 flow=-1 best=300 completed=1 reevaluated=0"},
    {"LowerIsBetterOverNoTimeIsNew", WithBest(0, 0, false), "return Challenge.IsNewHighscore(5.0, 'demo_score_contest', true)",
     "true", BestScore, "best=5"},
    {"LowerIsBetterSlowerIsNotNew", WithBest(5, 0, false), "return Challenge.IsNewHighscore(6, 'demo_score_contest', true)",
     "false", BestScore, "best=5"},
    {"LowerIsBetterEqualIsNew", WithBest(5, 0, false), "return Challenge.IsNewHighscore(5, 'demo_score_contest', true)",
     "true", BestScore, "best=5"},
    {"AnEqualScoreIsNotNew", WithBest(300, 0, false), "return Challenge.IsNewHighscore(300, 'demo_score_contest', false)",
     "false", BestScore, "best=300"},
    {"AHigherScoreIsNew", WithBest(300, 0, false), "return Challenge.IsNewHighscore(301, 'demo_score_contest', false)",
     "true", BestScore, "best=301"},
    {"AnUnknownChallengeChangesNoScore", Nothing,
     "return Challenge.IsNewHighscore(5, 'no_such_contest', false) or Challenge.IsNewHighscore(5, nil, true)", "false",
     AllScores, "sum=0"},
    {"CheatsAreNeverEnabled", Nothing, "return Challenge.CheckIfCheatEnabled()", "0", Queues, ""},
    {"MarkerByIndexAtTheCountAddsTheLast", Nothing, "Challenge.SetChallengeVisualIndicatorByIndex(act, 2)", "nil", Markers,
     "locations=0 triggers=1 start=0 trigger7=4 trigger9=0/0"},
    {"MarkerByIndexOneAddsTheLocation", Nothing, "Challenge.SetChallengeVisualIndicatorByIndex(act, 1)", "nil", Markers,
     "locations=1 triggers=0 start=11 trigger7=0 trigger9=0/0"},
    {"MarkerByIndexPastTheCountOrZeroDoesNothing", Nothing,
     "Challenge.SetChallengeVisualIndicatorByIndex(act, 3) Challenge.SetChallengeVisualIndicatorByIndex(act, 0) "
     "Challenge.SetChallengeVisualIndicatorByIndex(act, -1) Challenge.SetChallengeVisualIndicatorByIndex(orphan, 1)",
     "nil", Markers, "locations=0 triggers=0 start=0 trigger7=0 trigger9=0/0"},
    {"MarkerRemovedByIndex", BothMarkers,
     "Challenge.RemoveChallengeVisualIndicatorByIndex(act, 1) Challenge.RemoveChallengeVisualIndicatorByIndex(act, 0)", "nil",
     Markers, "locations=0 triggers=1 start=0 trigger7=4 trigger9=0/0"},
    {"AllMarkersOfTheChallenge", Nothing, "Challenge.SetAllChallengeVisualIndicators(act)", "nil", Markers,
     "locations=1 triggers=1 start=11 trigger7=4 trigger9=0/0"},
    {"AllMarkersRemoved", BothMarkers, "Challenge.RemoveAllChallengeVisualIndicators(act)", "nil", Markers,
     "locations=0 triggers=0 start=0 trigger7=0 trigger9=0/0"},
    {"TriggerVisualWithoutAnIndicatorRemoves", BothMarkers, "Challenge.SetTriggerVisual(7)", "nil", Markers,
     "locations=1 triggers=0 start=11 trigger7=0 trigger9=0/0"},
    {"TriggerAndRaceGateVisuals", Nothing,
     "Challenge.SetTriggerVisual(7, Challenge.eChallengeIndicators.Obstacle) "
     "Challenge.SetRaceGateVisual(9, Challenge.eChallengeIndicators.RaceGates, 3)",
     "nil", Markers, "locations=0 triggers=2 start=0 trigger7=4 trigger9=6/3"},
    {"AHundredTriggerMarkersAtMost", Nothing, "for i = 1, 101 do Challenge.SetTriggerVisual(i, 5) end", "nil",
     [](Fixture& f) {
         return Format("triggers=%u last=%d", f.Indicators().GetTriggerCount(), f.Indicators().FindTrigger(101.0f) ? 1 : 0);
     },
     "triggers=100 last=0"},
    {"ClearingNoneDoesNothing", BothMarkers, "Challenge.ClearVisualIndicatorsByType('None') Challenge.ClearVisualIndicatorsByType(0)",
     "nil", Markers, "locations=1 triggers=1 start=11 trigger7=4 trigger9=0/0"},
    {"ClearingAType", BothMarkers, "Challenge.ClearVisualIndicatorsByType(Challenge.eChallengeIndicators.Obstacle)", "nil",
     Markers, "locations=1 triggers=0 start=11 trigger7=0 trigger9=0/0"},
    {"LocationVisualFromVaultData", Nothing, "Challenge.SetLocationVisual(startLocation, 12)", "nil", Markers,
     "locations=1 triggers=0 start=12 trigger7=0 trigger9=0/0"},
    {"LocationVisualWithoutAnIndicatorRemoves", BothMarkers, "Challenge.SetLocationVisual(startLocation)", "nil", Markers,
     "locations=0 triggers=1 start=0 trigger7=4 trigger9=0/0"},
    {"RecordsOutsideTheVaultAreRefused", Nothing,
     "Challenge.SetLocationVisual(fakeLocation, 12) Challenge.AddVisualIndicator(fakeMarker) "
     "Challenge.SetLocationVisual(act, 12) Challenge.AddVisualIndicator('x')",
     "nil", Markers, "locations=0 triggers=0 start=0 trigger7=0 trigger9=0/0"},
    {"EditorDataFromVaultData", Nothing, "Challenge.AddVisualIndicator(vaultMarker)", "nil", Markers,
     "locations=0 triggers=1 start=0 trigger7=4 trigger9=0/0"},
    {"EditorDataRemoved", BothMarkers, "Challenge.RemoveVisualIndicator(vaultMarker) Challenge.RemoveVisualIndicator(fakeMarker)",
     "nil", Markers, "locations=1 triggers=0 start=11 trigger7=0 trigger9=0/0"},
    {"TimerHudShownByDefault", Nothing, "Challenge.ShowTimerHud()", "nil",
     [](Fixture& f) { return Format("visible=%d", int(f.FrontEnd().mTimerHudVisible)); }, "visible=1"},
    {"TimerHudHidden", [](Fixture& f) { f.FrontEnd().mTimerHudVisible = true; }, "Challenge.ShowTimerHud(false)", "nil",
     [](Fixture& f) { return Format("visible=%d", int(f.FrontEnd().mTimerHudVisible)); }, "visible=0"},
    {"OutOfBoundsPostsOnBothQueues", Nothing, "Challenge.SetOOB(true)", "nil", Oob,
     "OutOfBoundsEffect, OutOfBounds 1 | loop=1 oob=1"},
    {"BackInBounds", Nothing, "Challenge.SetOOB(true) Challenge.SetOOB(false)", "nil", Oob,
     "OutOfBoundsEffect, OutOfBoundsEffectOver, OutOfBounds 1, OutOfBounds 0 | loop=0 oob=0"},
    {"OutOfTime", Nothing, "Challenge.SetOutOfTime(true)", "nil",
     [](Fixture& f) {
         return Format("loop=%d flag=%d", int(f.Loops().IsPlaying("ui_x_sec_left_loop")), int(f.Game().mOutOfTime));
     },
     "loop=1 flag=1"},
    {"OutOfTimeOverByDefault", [](Fixture& f) { f.Run("Challenge.SetOutOfTime(true)"); }, "Challenge.SetOutOfTime()", "nil",
     [](Fixture& f) {
         return Format("loop=%d flag=%d", int(f.Loops().IsPlaying("ui_x_sec_left_loop")), int(f.Game().mOutOfTime));
     },
     "loop=0 flag=0"},
    {"OneShotSounds", Nothing,
     "Challenge.PlayHoMSoundOut() Challenge.PlayGatePassedSound() Challenge.PlayElectricWooshSound() "
     "Challenge.PlayOutOfTimeSound()",
     "nil", LastSounds, "plays=4 ui_medical_bill_out ui_gate_pass gen_electric_woosh ui_time_up"},
    {"HallOfMeatScoreSounds", Nothing,
     "Challenge.PlayHoMNewScoreSound(1500) Challenge.PlayHoMNewScoreSound(2000) Challenge.PlayHoMNewScoreSound()", "nil",
     [](Fixture& f) { return LastSounds(f) + Format(" previous=%d", BE::BackEndManager::Get<BE::WipeoutBackEnd>()->mPreviousWipeoutScore); },
     "plays=2 ui_medical_bill_high ui_medical_bill_low previous=2000"},
    {"NewWipeoutForgetsThePreviousScore", [](Fixture&) { BE::BackEndManager::Get<BE::WipeoutBackEnd>()->mPreviousWipeoutScore = 7; },
     "Challenge.NotifyNewWipeout()", "nil",
     [](Fixture&) { return Format("previous=%d", BE::BackEndManager::Get<BE::WipeoutBackEnd>()->mPreviousWipeoutScore); },
     "previous=0"},
    {"HallOfMeatLoop", Nothing, "Challenge.PlayHoMLoopingSound() Challenge.PlayHoMLoopingSound()", "nil",
     [](Fixture& f) { return Format("loop=%d starts=%u", int(f.Loops().IsPlaying("ui_medical_bill_loop")), f.Loops().GetStartCount()); },
     "loop=1 starts=1"},
    {"HallOfMeatLoopStopped", Nothing, "Challenge.PlayHoMLoopingSound() Challenge.StopHoMLoopingSound()", "nil",
     [](Fixture& f) { return Format("loop=%d", int(f.Loops().IsPlaying("ui_medical_bill_loop"))); }, "loop=0"},
    {"GameFlagsTakeOnlyBooleans", Nothing,
     "Challenge.SetChallengeWasRestarted(true) Challenge.SetBailedOrTeleportedInChallenge(true) Challenge.MarkObjectiveFailed(1)",
     "nil",
     [](Fixture& f) {
         return Format("restarted=%d bailed=%d failed=%d", int(f.Game().mChallengeWasRestarted),
                       int(f.Game().mBailedOrTeleportedInChallenge), int(f.Game().mFailedAChallengeObjective));
     },
     "restarted=1 bailed=1 failed=0"},
    {"HighlightReelFlag", Nothing, "Challenge.SetPlayingHighlightReelFlag(true)", "nil",
     [](Fixture& f) { return Format("reel=%d", int(f.simulation->GetNISManager()->IsPlayingHighlightReel())); }, "reel=1"},
    {"FinalChallengeRollsTheCredits", Nothing, "Challenge.OnFinalChallengeComplete()", "nil",
     [](Fixture&) { return Format("state=%d", dizov::SingletonHolder<EndgameManager>::Get()->GetEndgameState()); }, "state=9"},
    {"ObjectivesGetTheBest", WithBest(300, 0, false), "Challenge.SetObjectivesHighscore(act, true)", "nil",
     [](Fixture& f) {
         const Vyk::Challenge::cChallengeObjectiveGroup* group = f.Challenges().ObjectivesManager->AddObjectiveChallenge(
             f.Contest(), -1, Vyk::Challenge::eObjectiveFlow_AllAtStart, ~0u);
         return Format("best=%g", group->PointsObjective->mObjectiveHighscore);
     },
     "best=300"},
    {"MultiplayerUnlocksCounted", Nothing, "return Challenge.IncNumMPChallengePlayed(true)", "false",
     [](Fixture& f) {
         return Format("counted=%u screen=%d", f.Progression().GetMultiplayerChallengesCounted(),
                       int(f.Progression().GetLastUnlockScreenAsked()));
     },
     "counted=1 screen=1"},
    {"TemporaryGroupMadeAndDestroyedOnce", Nothing,
     "local g = Challenge.CreateTemporaryTriggerGroup('gates') local t = type(g) Challenge.AddTriggerVolumeToGroup(g, 7) "
     "Challenge.RemoveTriggerVolumeFromGroup(g, 7) Challenge.DestroyTemporaryTriggerGroup(g) "
     "Challenge.DestroyTemporaryTriggerGroup(g) Challenge.AddTriggerVolumeToGroup(g, 7) return t",
     "userdata", Groups, "groups=0"},
    {"TemporaryGroupKept", Nothing, "return type(Challenge.CreateTemporaryTriggerGroup('gates'))", "userdata", Groups,
     "groups=1"},
    {"ARefusedGroupIsNil", Nothing,
     "for i = 1, 16 do Challenge.CreateTemporaryTriggerGroup('g') end return Challenge.CreateTemporaryTriggerGroup('x')", "nil",
     Groups, "groups=16"},
    {"ForeignGroupsAreLeftAlone", Nothing,
     "Challenge.DestroyTemporaryTriggerGroup(fakeMarker) Challenge.DestroyTemporaryTriggerGroup(act) "
     "Challenge.AddTriggerVolumeToGroup(startLocation, 7)",
     "nil", Groups, "groups=0"},
    {"SessionMarkerReset", Nothing,
     "Challenge.ResetChallengeSessionMarker(2) Challenge.ResetChallengeSessionMarker(4) Challenge.ResetChallengeSessionMarker(-1)",
     "nil", Queues, "SetMarker 2"},
    {"NewSessionMarkerAtTheSkater", [](Fixture& f) { f.LoadLevel(); f.Delivered(); },
     "Challenge.SetNewSessionMarker(0) Challenge.SetNewSessionMarker(3)", "nil", Queues, "SetSessionMarker 0"},
    {"NothingPostedWithoutASkater", Nothing, "Challenge.SetNewSessionMarker(0) Challenge.PostNewABD()", "nil", Queues, ""},
};

class ChallengeCase : public CaseTest {};
TEST_P(ChallengeCase, FromLua) { RunCase(*this, GetParam()); }
INSTANTIATE_TEST_SUITE_P(Challenge, ChallengeCase, ::testing::ValuesIn(kChallengeCases), CaseName);

// ---- "ChallengeTimer"

// The scripts' timers: the challenge status's clock is one of the manager's from GameInit on.
uint32_t ScriptTimers(Fixture& f) {
    const Vyk::Challenge::cChallengeStatus* status = f.Challenges().ChallengeStatus;
    const bool clock = status && f.Timers().FindTimer(status->GetMasterTimerID());
    return f.Timers().GetTimerCount() - (clock ? 1u : 0u);
}

std::string TimerCount(Fixture& f) {
    return Format("timers=%u owned=%u", ScriptTimers(f), f.Timers().GetOwnedCount(f.Contest()->GetUniqueID()));
}
// The time of the global "timer" after `steps` simulation steps.
std::function<std::string(Fixture&)> TimeAfter(uint32_t steps) {
    return [=](Fixture& f) {
        f.Step(steps);
        return f.Run("return ChallengeTimer.GetCountdownTime(timer)");
    };
}

const Case kTimerCases[] = {
    {"ReadsItsTimeBeforeItRuns", Nothing, "return ChallengeTimer.GetCountdownTime(ChallengeTimer.AddCountdownTimer(1.5))", "1.5",
     TimerCount, "timers=1 owned=1"},
    {"ATimeBelowATickIsZero", Nothing, "return ChallengeTimer.GetCountdownTime(ChallengeTimer.AddHUDCountdownTimer(0.01))", "0",
     TimerCount, "timers=1 owned=1"},
    {"NoArgumentIsZero", Nothing, "return ChallengeTimer.GetCountdownTime(ChallengeTimer.AddCountdownTimer())", "0", TimerCount,
     "timers=1 owned=1"},
    {"CountUpIdsFollowEachOther", Nothing,
     "local a = ChallengeTimer.AddCountupTimer() local b = ChallengeTimer.AddCountupTimer() return b - a", "1", TimerCount,
     "timers=2 owned=2"},
    {"ARemovedIdReadsMinusOneFromTheNextStep", Nothing,
     "timer = ChallengeTimer.AddCountupTimer() ChallengeTimer.RemoveCountupTimer(timer) return ChallengeTimer.GetCountupTime(timer)",
     "0", TimeAfter(1), "-1"},
    {"ARemovedTimerIsNoLongerCounted", Nothing,
     "local id = ChallengeTimer.AddCountupTimer() ChallengeTimer.RemoveCountupTimer(id)", "nil", TimerCount,
     "timers=0 owned=0"},
    {"EveryRemoveFormRemoves", Nothing,
     "ChallengeTimer.RemoveCountdownTimer(ChallengeTimer.AddCountdownTimer(2)) "
     "ChallengeTimer.RemoveHUDCountdownTimer(ChallengeTimer.AddHUDCountdownTimer(2)) "
     "ChallengeTimer.RemoveCountupTimer(12345) return ChallengeTimer.GetCountupTime(12345)",
     "-1", TimerCount, "timers=0 owned=0"},
    {"ResetRestartsFromTheTime", Nothing,
     "local id = ChallengeTimer.AddCountdownTimer(1) ChallengeTimer.ResetCountdownTimer(id, 4.25) "
     "ChallengeTimer.ResetCountdownTimer(999, 1) return ChallengeTimer.GetCountdownTime(id)",
     "4.25", TimerCount, "timers=1 owned=1"},
    {"AHugeTimeSaturatesAndNaNIsTheLowest", Nothing,
     "return ChallengeTimer.GetCountdownTime(ChallengeTimer.AddCountdownTimer(1e30)) .. ' ' .. "
     "ChallengeTimer.GetCountdownTime(ChallengeTimer.AddCountdownTimer(0/0)) .. ' ' .. "
     "ChallengeTimer.GetCountdownTime(ChallengeTimer.AddCountdownTimer(-3))",
     "3.57914e+07 -3.57914e+07 -3", TimerCount, "timers=3 owned=3"},
    // The status's clock is the first of the 65.
    {"TheSixtyFifthTimerSpillsPastTheRoomInPlace", Nothing,
     "for i = 1, 63 do ChallengeTimer.AddCountupTimer() end return ChallengeTimer.AddCountupTimer()", "65", TimerCount,
     "timers=64 owned=64"},
    {"CountsDownWithTheSteps", Nothing, "timer = ChallengeTimer.AddCountdownTimer(1)", "nil", TimeAfter(30), "0.5"},
    {"ReadsZeroWhenItRunsOut", Nothing, "timer = ChallengeTimer.AddCountdownTimer(1)", "nil", TimeAfter(60), "0"},
    {"GoesTwoStepsAfterItRunsOut", Nothing, "timer = ChallengeTimer.AddCountdownTimer(1)", "nil", TimeAfter(62), "-1"},
    {"CountsUpWithTheSteps", Nothing, "timer = ChallengeTimer.AddCountupTimer()", "nil", TimeAfter(15), "0.25"},
    {"AnActivitysTimersGoWithIt", Nothing,
     "ChallengeTimer.AddCountdownTimer(3) ChallengeTimer.AddCountupTimer() Challenge.CompleteChallenge(act, 2)", "nil",
     [](Fixture& f) {
         const std::string before = TimerCount(f);
         f.Step();
         return before + " then " + TimerCount(f);
     },
     "timers=2 owned=2 then timers=0 owned=0"},
};

class TimerCase : public CaseTest {};
TEST_P(TimerCase, FromLua) { RunCase(*this, GetParam()); }
INSTANTIATE_TEST_SUITE_P(ChallengeTimer, TimerCase, ::testing::ValuesIn(kTimerCases), CaseName);

// A timer made with no handler running has no owner.
TEST_F(ChallengeModulesTest, ATimerWithoutAnActivityHasNoOwner) {
    lua_State* L = Challenges().ChallengeRuntime->LuaStateManager->GetLuaState();
    ASSERT_EQ(luaL_dostring(L, "ChallengeTimer.AddCountdownTimer(2)"), 0);
    EXPECT_EQ(ScriptTimers(*this), 1u);
    EXPECT_EQ(Timers().GetOwnedCount(Contest()->GetUniqueID()), 0u);
}

// ---- "ChallengeManager"

std::function<void(Fixture&)> Racing(int32_t skaters, bool race = false) {
    return [=](Fixture& f) {
        f.Status().SetupChallenge(skaters, race);
        f.Status().ChallengeStart();
    };
}
std::string Skater(Fixture& f, int32_t i) {
    const Challenge::SkaterInfo& s = f.Status().mSkaterInfo[i];
    return Format("finished=%d dnf=%d dqf=%d time=%g laps=%d next=%d hit=%d missed=%d score=%d", s.mFinished, s.mDNF, s.mDQF,
                  s.mRaceTime, s.mLapsCompleted, s.mNextWayPoint, s.mWayPointsHit, s.mWayPointsMissed, s.mCurrentScore);
}
std::string AllSkaters(Fixture& f) {
    std::string out;
    for (int32_t i = 0; i < 4; ++i) out += (i ? " | " : "") + Skater(f, i);
    return out + Format(" | df=%d", f.Status().mRankingDF);
}
BE::PlayersBackEnd& Players() { return *BE::BackEndManager::Get<BE::PlayersBackEnd>(); }
constexpr char kUntouched[] =
    "finished=0 dnf=0 dqf=0 time=0 laps=0 next=0 hit=0 missed=0 score=0 | "
    "finished=0 dnf=0 dqf=0 time=0 laps=0 next=0 hit=0 missed=0 score=0 | "
    "finished=0 dnf=0 dqf=0 time=0 laps=0 next=0 hit=0 missed=0 score=0 | "
    "finished=0 dnf=0 dqf=0 time=0 laps=0 next=0 hit=0 missed=0 score=0 | df=0";

const Case kManagerCases[] = {
    {"FinishedCopiesTheClock", [](Fixture& f) { Racing(2)(f); f.Step(30); }, "ChallengeManager.NotifyPlayerFinished(1)", "nil",
     [](Fixture& f) {
         const std::string first = Skater(f, 1);
         f.Step(30);
         f.Run("ChallengeManager.NotifyPlayerFinished(1)");
         return first + " then " + Skater(f, 1);
     },
     "finished=1 dnf=0 dqf=0 time=0.5 laps=0 next=0 hit=0 missed=0 score=0 then "
     "finished=1 dnf=0 dqf=0 time=1 laps=0 next=0 hit=0 missed=0 score=0"},
    {"DisqualifiedAndNotFinished", [](Fixture& f) { Racing(4)(f); f.Step(6); },
     "ChallengeManager.NotifyPlayerDNF(2) ChallengeManager.NotifyPlayerDQF(3)", "nil",
     [](Fixture& f) { return Skater(f, 2) + " | " + Skater(f, 3); },
     "finished=0 dnf=1 dqf=0 time=0.1 laps=0 next=0 hit=0 missed=0 score=0 | "
     "finished=0 dnf=0 dqf=1 time=0.1 laps=0 next=0 hit=0 missed=0 score=0"},
    {"APlayerPastTheFourIsRefused", Racing(4),
     "ChallengeManager.NotifyPlayerFinished(4) ChallengeManager.NotifyPlayerDNF(-1) ChallengeManager.NotifyLapFinished(4, 3) "
     "ChallengeManager.SetPlayerScore(4, 9) ChallengeManager.NotifyPlayerHitWayPoint(4, 1) "
     "ChallengeManager.NotifyNumMissedWayPoint(4, 2) ChallengeManager.NotifyPlayerNextWayPoint(7, 2)",
     "nil", AllSkaters, kUntouched},
    {"WayPointsAndLaps", Racing(2),
     "ChallengeManager.NotifyPlayerNextWayPoint(1, 5) ChallengeManager.NotifyPlayerHitWayPoint(1, 3) "
     "ChallengeManager.NotifyNumMissedWayPoint(1, 2) ChallengeManager.NotifyLapFinished(1, 2)",
     "nil", [](Fixture& f) { return Skater(f, 1); },
     "finished=0 dnf=0 dqf=0 time=0 laps=2 next=4 hit=1 missed=2 score=0"},
    // A way point past the course's 40 is refused; a missed count is the latest one told, not a sum.
    {"WayPointCountsSaturateAndFarWayPointsAreRefused", Racing(2),
     "ChallengeManager.NotifyPlayerHitWayPoint(1, 3e9) ChallengeManager.NotifyPlayerHitWayPoint(1, 40) "
     "ChallengeManager.NotifyPlayerHitWayPoint(1, -1) ChallengeManager.NotifyPlayerHitWayPoint(1, 39) "
     "ChallengeManager.NotifyNumMissedWayPoint(1, 3e9) ChallengeManager.NotifyNumMissedWayPoint(1, 5)",
     "nil", [](Fixture& f) { return Skater(f, 1); },
     "finished=0 dnf=0 dqf=0 time=0 laps=0 next=40 hit=1 missed=5 score=0"},
    {"WonAfterAResetIsPlayerZero",
     [](Fixture& f) {
         Racing(3)(f);
         f.Status().SetSkaterScore(2, 100);
         f.Status().mRankingDF = 1;
         f.Status().CalculateRankings();
     },
     "local before = ChallengeManager.GetPlayerWon() ChallengeManager.ChallengeResetProgress() "
     "return before .. ' ' .. ChallengeManager.GetPlayerWon()",
     "2 0", [](Fixture& f) { return Format("round=%d expiring=%d", f.Status().mCurrentRound, f.Status().mExpiringTimerID); },
     "round=1 expiring=-1"},
    {"ScoresRankOnlyWhenRecomputed", Racing(3), "ChallengeManager.SetPlayerScore(2, 50) return ChallengeManager.GetPlayerWon()",
     "0",
     [](Fixture& f) {
         const int df = f.Status().mRankingDF;
         f.Status().CalculateRankings();
         return Format("df=%d won=%d", df, f.Status().mSkaterRanks[0]);
     },
     "df=1 won=2"},
    {"RacesRankByTime",
     [](Fixture& f) {
         Racing(3, true)(f);
         const float times[] = {5.0f, 3.0f, 4.0f};
         for (int i = 0; i < 3; ++i) {
             f.Status().mSkaterInfo[i].mRaceTime = times[i];
             f.Status().mSkaterInfo[i].mFinished = 1;  // a racing skater ranks by its projected time
         }
         f.Status().mRankingDF = 1;
         f.Status().CalculateRankings();
     },
     "return ChallengeManager.GetPlayerWon()", "1",
     [](Fixture& f) { return Format("ranks=%d%d%d", f.Status().mSkaterRanks[0], f.Status().mSkaterRanks[1], f.Status().mSkaterRanks[2]); },
     "ranks=120"},
    {"AllHumansDone", Racing(2),
     "local before = ChallengeManager.GetAllHumanFinished() ChallengeManager.NotifyPlayerFinished(0) "
     "ChallengeManager.NotifyPlayerDQF(1) return tostring(before) .. ' ' .. tostring(ChallengeManager.GetAllHumanFinished())",
     "false true", [](Fixture& f) { return Format("skaters=%d", f.Status().mNumSkater); }, "skaters=2"},
    // Own the spot (type 23): a score from the scripts ranks, and score and rank + 1 reach the players back end.
    {"OwnTheSpotPushesToThePlayers",
     [](Fixture& f) {
         Players().CreatePlayer(0);
         Players().CreatePlayer(1);
         Racing(2)(f);
         f.Status().mChallengeType = 23;
     },
     "ChallengeManager.SetPlayerScore(1, 70)", "nil",
     [](Fixture& f) {
         f.Step(1);  // the status's update ranks
         return Format("p0=%d/%d p1=%d/%d", Players().GetPlayerScore(0), Players().GetPlayerRank(0), Players().GetPlayerScore(1),
                       Players().GetPlayerRank(1));
     },
     "p0=0/2 p1=70/1"},
    {"SetupCountsThePlayers",
     [](Fixture&) {
         Players().CreatePlayer(0);
         Players().CreatePlayer(1);
     },
     "ChallengeManager.SetupChallengeStatus() return ChallengeManager.GetSkaterCount() .. ' ' .. ChallengeManager.GetNumHumanSkaters()",
     "2 2", [](Fixture& f) { return Format("race=%d", int(f.Status().mIsRace)); }, "race=0"},
    {"ClockStartsAndStops", Nothing,
     "ChallengeManager.SetupChallengeStatus() ChallengeManager.ChallengeStart()", "nil",
     [](Fixture& f) {
         f.Step(6);
         f.Run("ChallengeManager.ChallengeStop()");
         f.Step(6);
         const std::string stopped = Format("%g", f.Status().GetChallengeTime());
         f.Run("ChallengeManager.PurgeChallengeStatus()");
         return stopped + Format(" skaters=%d", f.Status().mNumSkater);
     },
     "0.1 skaters=0"},
    {"StatusFields", Nothing,
     "ChallengeManager.SetExpiringTimer(7) ChallengeManager.SetCurrentRound(2) ChallengeManager.SetLastGateTimeBonus(1.5)", "nil",
     [](Fixture& f) {
         return Format("expiring=%d round=%d bonus=%g", f.Status().mExpiringTimerID, f.Status().mCurrentRound,
                       f.Status().mLastGateTimeBonus);
     },
     "expiring=7 round=2 bonus=1.5"},
    {"GameBackEndValues", [](Fixture& f) { f.Game().mEventType = BE::PartyPlayEventType_TimeTrial; },
     "return ChallengeManager.GetEventType() .. ' ' .. ChallengeManager.GetNumMultiplayerRounds()", "2 3", Queues, ""},
    {"SpawnWithoutAnArgumentUnspawns", Nothing,
     "ChallengeManager.SpawnPlayer() ChallengeManager.SpawnPlayer(true) ChallengeManager.SpawnPlayer(false)", "nil", Queues,
     "UnspawnPlayer, SpawnPlayer, UnspawnPlayer"},
    {"SetPlayerPostsForTheFourOnly", Nothing, "ChallengeManager.SetPlayer(3) ChallengeManager.SetPlayer(4)", "nil", Queues,
     "SetPlayer 3"},
    {"PlayerSwitchesTakeTheBooleanFirst", Nothing,
     "ChallengeManager.SetManualsAreConnectors(false, 1) ChallengeManager.SetResetSequence(true, 2) "
     "ChallengeManager.SetMultiplierActive(false, 3) ChallengeManager.SetManualsAreConnectors(false, 4)",
     "nil",
     [](Fixture&) {
         const FE::OvoIntegration* ui = dizov::SingletonHolder<FE::OvoIntegration>::Get();
         return Format("manuals=%d%d reset=%d multiplier=%d display=%d", int(Players().GetManualsAreConnectors(0)),
                       int(Players().GetManualsAreConnectors(1)), int(Players().PopResetSequence(2)),
                       int(Players().GetMultiplierActive(3)), int(ui->GetLastCallIndex() == FE::eASCall_TrickDisplay_SetMultiplierActive));
     },
     "manuals=10 reset=1 multiplier=0 display=0"},
    {"MultiplierReachesALoadedTrickDisplay",
     [](Fixture& f) {
         static_cast<HUD::TrickDisplayHUD*>(f.FrontEnd().GetHUDManager()->GetComponent("TrickDisplayHUD"))->SetLoaded(true);
     },
     "ChallengeManager.SetMultiplierActive(false, 0)", "nil",
     [](Fixture&) {
         const FE::OvoIntegration* ui = dizov::SingletonHolder<FE::OvoIntegration>::Get();
         return Format("call=%d active=%s", ui->GetLastCallIndex(), ui->GetLastArgument(0));
     },
     "call=22 active=0"},
    {"SwitchCameraForTheFourOnly", Nothing, "ChallengeManager.SwitchCamera(1) ChallengeManager.SwitchCamera(4)", "nil",
     [](Fixture& f) { return Format("local=%d", f.simulation->GetSkaterManager()->GetLocalIndex()); }, "local=1"},
};

class ManagerCase : public CaseTest {};
TEST_P(ManagerCase, FromLua) { RunCase(*this, GetParam()); }
INSTANTIATE_TEST_SUITE_P(ChallengeManager, ManagerCase, ::testing::ValuesIn(kManagerCases), CaseName);

// ---- Every function with random arguments

// Calls every function of the three modules many times with arguments drawn from nil, booleans,
// odd numbers, texts, tables, the handles above, and light userdata at random addresses (in and
// out of console memory, and a few bytes off real records). No call may raise an error, and the
// state must stay usable.
TEST_F(ChallengeModulesTest, RandomArgumentsNeverRaiseAnError) {
    LoadLevel();
    lua_State* L = Challenges().ChallengeRuntime->LuaStateManager->GetLuaState();
    SetGlobals(L, Contest());
    script_test::SetRandomPointers(L, Marker(0), 1234);
    Challenges().ChallengeRuntime->LuaStateManager->SetClosureData(Contest());
    const std::string run = script_test::CallEveryFunction(
        L, R"("Challenge", "ChallengeTimer", "ChallengeManager")",
        R"(true, false, 0, -1, 1, 2, 3, 4, 5, 0.5, -2.5, 179, 180, 1e30, -1e30, 3e9, 0/0, 1/0, -1/0, "",
           "demo_score_contest", "None", "x", {}, act, orphan, foreign, startLocation, vaultMarker, fakeMarker,
           fakeLocation, print)",
        77, 40, 4);
    Challenges().ChallengeRuntime->LuaStateManager->SetClosureData(nullptr);
    EXPECT_EQ(run, "76 functions, 3040 calls");
    Delivered();
    Step(3);
    EXPECT_EQ(Run("return ChallengeTimer.GetCountupTime(ChallengeTimer.AddCountupTimer())"), "0") << "still usable";
}

}  // namespace
