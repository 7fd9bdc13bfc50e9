// The modules "HUD2", "FrontEnd", "ChallengeSpeech", "Contest" and "Race" called from Lua in the
// challenge scripts' own state, over the real simulation, the demo disc's challenges (with a few
// more of the types the speech and HUD texts depend on), the front end's HUD and a localiser
// filled with the labels the texts use: each case runs a line of script and compares what the
// HUD, the UI calls, the speech director or the sound were asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "AttribSys/runtime/Key.h"
#include "Localizer/LocalizerManager.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "challenge/ChallengeSystem.h"
#include "code/audio/AudioSingletons.h"
#include "code/script/tests/RandomModuleCalls.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/tests/SpeechLineCollections.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/script/module/ContestModule.h"
#include "code/script/module/HUD2Module.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ReplayBackEnd.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "code/wii/be/WipeoutBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/challenge/tests/ChallengeTestSupport.h"
#include "luaState/LuaStateManager.h"
#include "physout/PhysOut.h"
#include "spch/tests/SpchPostRecorder.h"
#include "scaffold/HashName.h"
#include "vykchallenge/ChallengeHudTracker.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykobjectives/ObjectivesManager.h"
#include "vykovoint/OvoIntegration.h"
#include "tools/worlddata/LevelArena.h"
#include "trigger/TriggerVolumeManager.h"
#include "trigger/TriggerVolumeUtils.h"
#include "ztmath/Random.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}
#include "tests/support/TestLabels.h"

namespace {

using namespace Vyk;
using Qe::Localizer::LocalizerManager;

std::string Format(const char* format, auto... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

// The labels the texts are built from; "MUL_SCORETOBEAT" is left out on purpose.
struct Label {
    const char* name;
    const char* text;
};
constexpr Label kLabels[] = {
    {"CMN_TIME", "Time"},
    {"CMN_SCORE", "Score"},
    {"MUL_MEDICALBILL", "Bill"},
    {"MUL_TIMETOBEAT", "Time to beat"},
    {"CMN_MEDICAL_BILL_TO_BEAT", "Bill to beat"},
    {"POP_ROUND", "Round {0:d}"},
    {"MUL_DRAW", "Draw!"},
    {"PARTY_PLAY_EVENT_FINISHED", "{0:s} wins"},
    {"CMN_SECONDS", "seconds"},
    {"CMN_SECOND", "second"},
    {"CMN_GATE_PASSED_BONUS", "Bonus "},
    {"MUL_TEAM_RED", "\xc3\x89quipe rouge"},
};

// A spot-photo challenge that selects its photo from the replay, a race, an anywhere film and two
// tutorials.
constexpr char kExtraChallenges[] = R"(
collection challenge_global_data demo_spot_photo
  ChallengeType = 7
end
collection challenges demo_spot_photo
  ChallengeName = "demo_spot_photo"
  GlobalData = ref challenge_global_data demo_spot_photo
  SelectReplayPhoto = true
end
collection challenges demo_spot_photo_plain
  ChallengeName = "demo_spot_photo_plain"
  GlobalData = ref challenge_global_data demo_spot_photo
end
collection challenge_global_data demo_race
  ChallengeType = 13
end
collection challenges demo_race
  ChallengeName = "demo_race"
  GlobalData = ref challenge_global_data demo_race
end
collection challenge_global_data demo_anywhere_film
  ChallengeType = 6
end
collection challenges demo_anywhere_film
  ChallengeName = "demo_anywhere_film"
  GlobalData = ref challenge_global_data demo_anywhere_film
end
collection challenges schoolyard_tutorial05
  ChallengeName = "schoolyard_tutorial05"
end
collection challenges schoolyard_tutorial20
  ChallengeName = "schoolyard_tutorial20"
end
)";

// What the "Challenge" queue delivered of the in-game screens.
struct Screens {
    std::string mLog;
    void On(const cMsgOpenInGameScreen& m) {
        mLog += Format("%s%s/%d", mLog.empty() ? "" : ", ", m.fScreenName ? m.fScreenName : "(null)", int(m.fShowCursor));
    }
};

class PresentationModulesTest : public challenge_test::ChallengeSimTest {
public:
    // Every speech line speaks (its chance 101); a pro's wipeout past 2000 is the loudest.
    std::string ExtraSources() override {
        return kExtraChallenges + corvalo::test::SpeechLinesAtChance(101, "  ProHardFall = 2000\n  ProHardChance = 101\n");
    }
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        dizov::SingletonHolder<FE::OvoIntegration>::Instance();
        dizov::SingletonHolder<Audio::VykSpeechSystem>::Instance();
        dizov::SingletonHolder<Audio::MusicSystem>::Instance();
        corvalo::test::ClearLabels();
        for (const Label& l : kLabels) ASSERT_TRUE(corvalo::test::SetLabel(l.name, l.text));
        mScreens.Set(Challenges().EventBroadcaster.AddHandler<cMsgOpenInGameScreen, Screens, Screens>(&mScreenLog, &Screens::On, 0));
        ASSERT_NE(Activity("demo_spot_photo"), nullptr);
    }
    void TearDown() override {
        mScreens.Release();
        corvalo::test::ClearLabels();
        dizov::SingletonHolder<Audio::MusicSystem>::Destroy();
        dizov::SingletonHolder<Audio::VykSpeechSystem>::Destroy();
        dizov::SingletonHolder<FE::OvoIntegration>::Destroy();
        ChallengeSimTest::TearDown();
    }

    ChallengeRuntime::cActivity* Activity(const char* name) {
        return Challenges().ActivityManager->GetChallenge(Attrib::StringToKey(name));
    }
    void StartMain(const char* name) { ASSERT_TRUE(Challenges().ActivityManager->StartMainChallenge(Attrib::StringToKey(name))); }

    FE::FrontEndManager& FrontEnd() { return *dizov::SingletonHolder<FE::FrontEndManager>::Get(); }
    HUD::HUDManager2& HUDs() { return *FrontEnd().GetHUDManager(); }
    template <typename T> T& Component(const char* name) { return *static_cast<T*>(HUDs().GetComponent(name)); }
    HUD::CentralHUD& Central() { return Component<HUD::CentralHUD>("CentralHUD"); }
    HUD::GatePassedHUD& Gates() { return Component<HUD::GatePassedHUD>("GatePassedHUD"); }
    FE::OvoIntegration& UI() { return *dizov::SingletonHolder<FE::OvoIntegration>::Get(); }
    Audio::VykSpeechSystem& Speech() { return *dizov::SingletonHolder<Audio::VykSpeechSystem>::Get(); }
    Audio::MusicSystem& Music() { return *dizov::SingletonHolder<Audio::MusicSystem>::Get(); }
    Audio::AudioSystemUtil& SoundUtil() { return *dizov::SingletonHolder<Audio::AudioSystem>::Get()->GetUtil(); }
    Audio::cFeSingleSoundMap& Sounds() { return *dizov::SingletonHolder<Audio::AudioSystem>::Get()->GetFESingleSoundMap(); }

    // The last UI call: its index and texts.
    std::string LastUICall() {
        std::string out = Format("calls=%u #%d", UI().GetCallCount(), UI().GetLastCallIndex());
        for (uint32_t i = 0; i < UI().GetLastArgumentCount(); ++i) out += std::string(" [") + UI().GetLastArgument(i) + "]";
        return out;
    }
    // The lines the speech director was asked for.
    std::string Kept() {
        std::string out;
        for (uint32_t i = 0; Speech().GetKept(i)[0]; ++i) out += (out.empty() ? "" : ", ") + std::string(Speech().GetKept(i));
        return out.empty() ? "(nothing)" : out;
    }
    // What reached the speech library ("11 4000 0 800", parameters in hex), and the one-shot sounds played.
    std::string Said() {
        std::string out;
        for (size_t i = 0; i < mPosts.Count(); ++i) {
            out += (out.empty() ? "" : ", ") + std::to_string(mPosts.Get(i).event);
            for (uint32_t p : mPosts.Get(i).parms) out += Format(" %x", p);
        }
        return out.empty() ? "(nothing)" : out;
    }
    std::string SaidAndSounds() {
        std::string out = Said() + " |";
        for (uint32_t i = 0; Sounds().GetKept(i)[0]; ++i) out += std::string(" ") + Sounds().GetKept(i);
        return out;
    }

    void PushHandle(lua_State* L, ChallengeRuntime::cActivity* activity, const char* global) {
        auto* u = static_cast<tProviderUserdata*>(lua_newuserdata(L, sizeof(tProviderUserdata)));
        *u = tProviderUserdata{nullptr, nullptr, activity ? activity->GetStateGraph().GetHandle() : 0};
        luaL_getmetatable(L, kMultiDataProviderMetaTable);
        lua_setmetatable(L, -2);
        lua_setglobal(L, global);
    }
    // Globals: "act" (the contest), "photo", "tutorial05", "tutorial20" (their activities'
    // handles), "orphan" (a handle of no graph), "objectives" (an objective group the objectives
    // know) and "stranger" (light userdata they do not).
    void SetGlobals(lua_State* L) {
        PushHandle(L, Contest(), "act");
        PushHandle(L, Activity("demo_spot_photo"), "photo");
        PushHandle(L, Activity("schoolyard_tutorial05"), "tutorial05");
        PushHandle(L, Activity("schoolyard_tutorial20"), "tutorial20");
        PushHandle(L, nullptr, "orphan");
        mObjectiveGroup = Challenges().ObjectivesManager->AddObjectiveChallenge(
            Contest(), -1, Vyk::Challenge::eObjectiveFlow_AllAtStart, ~0u);
        lua_pushlightuserdata(L, mObjectiveGroup);
        lua_setglobal(L, "objectives");
        lua_pushlightuserdata(L, &mStranger);
        lua_setglobal(L, "stranger");
    }

    // Runs `code` as a handler of `current` would (none for null); what it returns as text.
    std::string Run(const std::string& code, ChallengeRuntime::cActivity* current) {
        SetGlobals(Challenges().ChallengeRuntime->LuaStateManager->GetLuaState());
        return challenge_test::RunAs(Challenges(), code, current);
    }
    std::string Run(const std::string& code) { return Run(code, Contest()); }

    Screens mScreenLog;
    Postrel::SmartHandle mScreens;
    spchtest::PostRecorder mPosts;
    Vyk::Challenge::cChallengeObjectiveGroup* mObjectiveGroup = nullptr;
    int mStranger = 0;
};

using Fixture = PresentationModulesTest;
struct Case {
    const char* name;
    std::function<void(Fixture&)> before;
    const char* lua;
    std::function<std::string(Fixture&)> after;
    const char* expected;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }
void Nothing(Fixture&) {}

class CaseTest : public Fixture, public ::testing::WithParamInterface<Case> {};
void RunCase(Fixture& f, const Case& c) {
    c.before(f);
    EXPECT_EQ(f.Run(c.lua), "nil") << c.lua;
    EXPECT_EQ(c.after(f), c.expected) << c.lua;
}

std::function<void(Fixture&)> Main(const char* name) {
    return [=](Fixture& f) {
        f.StartMain(name);
        f.Speech().ClearKept();
        f.mPosts.Clear();
    };
}
std::function<void(Fixture&)> Labelled(const char* label, const char* text) {
    return [=](Fixture&) { corvalo::test::SetLabel(label, text); };
}

// ---- "HUD2"

std::string GroupOf(Fixture& f, const char* name) {
    HUD::HUDGroup* g = f.HUDs().GetGroup(name);
    if (!g) return "none";
    std::string out = Format("%u:", g->GetHUDCount());
    g->ForEachInstance([&](uint32_t, HUD::HUDInstance& instance) { out += std::string(" ") + instance.GetComponent().GetName(); });
    return out;
}
std::function<std::string(Fixture&)> Group(const char* name) { return [=](Fixture& f) { return GroupOf(f, name); }; }
std::string Tracked(Fixture& f) {
    const Challenge::cChallengeHudTracker& t = *f.Challenges().HudTracker;
    return Format("tracked=%u g=%d", t.GetCount(), int(t.IsTracked(f.Contest()->GetUniqueID(), GetHashValue32("g"))));
}
// The central and checkpoint messages go to the screen's script: the last call and its texts.
std::string CentralText(Fixture& f) {
    std::string out = Format("#%d", f.UI().GetLastCallIndex());
    for (uint32_t i = 0; i < f.UI().GetLastArgumentCount(); ++i) out += std::string(" [") + f.UI().GetLastArgument(i) + "]";
    return out;
}
std::string Checkpoint(Fixture& f) { return CentralText(f); }
void MakeGroup(Fixture& f) {
    const char* names[] = {"TimerHUD", "CountdownHUD", "TrickTrialTimerHUD", "ScoreboardHUD", "OutOfBoundTimerHUD"};
    ASSERT_TRUE(f.HUDs().CreateGroup("g", names, 5));
}
void MakeObjectiveGroup(Fixture& f) {
    const char* names[] = {"ObjectiveHUD"};
    ASSERT_TRUE(f.HUDs().CreateGroup("g", names, 1));
}
HUD::HUDGroup& G(Fixture& f) { return *f.HUDs().GetGroup("g"); }
std::string UICalls(Fixture& f) {
    std::string out = f.LastUICall() + " |";
    for (uint32_t i = 0; f.UI().GetKeptCallIndex(i) >= 0; ++i) out += Format(" %d", f.UI().GetKeptCallIndex(i));
    return out;
}

const Case kHUD2Cases[] = {
    {"CreateGroupTakesCountNames", Nothing,
     "HUD2.CreateGroup('g', 2, {HUD2.eHUDComponent.TimerHUD, HUD2.eHUDComponent.CentralHUD, HUD2.eHUDComponent.ScoreboardHUD})",
     [](Fixture& f) { return GroupOf(f, "g") + " " + Tracked(f); }, "2: TimerHUD CentralHUD tracked=1 g=1"},
    {"CountZeroIsAnEmptyGroup", Nothing, "HUD2.CreateGroup('g', 0, {1, 2})", Group("g"), "0:"},
    // A text reads as 0, the first component.
    {"ValuesOutsideTheEnumerationNameNothing", Nothing, "HUD2.CreateGroup('g', 5, {-1, 23, 22, 1e9, 'x'})", Group("g"),
     "2: PartyPlayCelebrationHUD TimerHUD"},
    {"NoTableIsAnEmptyGroup", Nothing, "HUD2.CreateGroup('g', 3)", Group("g"), "0:"},
    {"DeleteReleasesTheTracker", Nothing, "HUD2.CreateGroup('g', 1, {0}) HUD2.DeleteGroup('g')",
     [](Fixture& f) { return GroupOf(f, "g") + " " + Tracked(f); }, "none tracked=0 g=0"},
    {"DeletingAMissingGroupLeavesTheOthers", MakeGroup, "HUD2.DeleteGroup('missing')", Group("g"),
     "5: TimerHUD CountdownHUD TrickTrialTimerHUD ScoreboardHUD OutOfBoundTimerHUD"},
    {"ShowOfAMissingGroupDoesNothing", MakeGroup, "HUD2.Show('missing', 0, true) HUD2.Refresh('missing', 0)",
     [](Fixture& f) { return Format("shown=%d", int(G(f).GetHUD("TimerHUD")->IsShown())); }, "shown=0"},
    {"ShowAndRefresh", MakeGroup,
     "HUD2.Show('g', HUD2.eHUDComponent.TimerHUD, true) HUD2.Refresh('g', 0) HUD2.Show('g', 4) HUD2.Show('g', 99, true)",
     [](Fixture& f) {
         return Format("timer=%d countdown=%d", int(G(f).GetHUD("TimerHUD")->IsShown()), int(G(f).GetHUD("CountdownHUD")->IsShown()));
     },
     "timer=1 countdown=0"},
    {"TimersGoToTheirRecords", MakeGroup,
     "HUD2.StartCountdown('g', 3) HUD2.StartTimer('g', 4) HUD2.StartTrickTrialTimer('g', 5) HUD2.StartOutOfBoundTimer('g', 6) "
     "HUD2.StartRaceTimer('g', 7) HUD2.StartTimer('missing', 9)",
     [](Fixture& f) {
         HUD::HUDGroup& g = G(f);
         return Format("ids=%d%d%d%d%d dirty=%d%d%d%d%d shown=%d%d%d timerHud=%d oob=%d", g.GetHUDData<HUD::CountdownHUDData>()->mTimerId,
                       g.GetHUDData<HUD::TimerHUDData>()->mTimerID, g.GetHUDData<HUD::TrickTrialTimerHUDData>()->mTimerID,
                       g.GetHUDData<HUD::OutOfBoundTimerHUDData>()->mTimerID, g.GetHUDData<HUD::ScoreboardHUDData>()->mTimerID,
                       g.GetHUDData<HUD::CountdownHUDData>()->mDirty, g.GetHUDData<HUD::TimerHUDData>()->mDirty,
                       g.GetHUDData<HUD::TrickTrialTimerHUDData>()->mDirty, g.GetHUDData<HUD::OutOfBoundTimerHUDData>()->mDirty,
                       g.GetHUDData<HUD::ScoreboardHUDData>()->mDirty, int(g.GetHUD("CountdownHUD")->IsShown()),
                       int(g.GetHUD("TimerHUD")->IsShown()), int(g.GetHUD("TrickTrialTimerHUD")->IsShown()),
                       int(f.FrontEnd().mTimerHudVisible), int(f.Component<HUD::OutOfBoundTimerHUD>("OutOfBoundTimerHUD").mEnabled));
     },
     "ids=34567 dirty=11111 shown=111 timerHud=1 oob=1"},
    {"OutOfBoundComponentByNameWhateverTheGroup", [](Fixture& f) { f.Component<HUD::OutOfBoundTimerHUD>("OutOfBoundTimerHUD").mEnabled = true; },
     "HUD2.ShowHUDComponent('no such group', 'OutOfBoundTimerHUD', false)",
     [](Fixture& f) { return Format("enabled=%d", int(f.Component<HUD::OutOfBoundTimerHUD>("OutOfBoundTimerHUD").mEnabled)); },
     "enabled=0"},
    {"ShowHUDComponentByName", MakeGroup, "HUD2.ShowHUDComponent('g', 'ScoreboardHUD', true) HUD2.ShowHUDComponent('g', 'Nope', true)",
     [](Fixture& f) { return Format("shown=%d", int(G(f).GetHUD("ScoreboardHUD")->IsShown())); }, "shown=1"},
    {"NoTimeIsTwoDashes", Nothing, "HUD2.ShowCompleteMessage(999999.0, '', HUD2.eChallengeTypes.RaceTime)", CentralText,
     "#53 [Time --] []"},
    {"RaceTimesInSeconds", Nothing, "HUD2.ShowCompleteMessage(75.25, 'x', 14, true)", CentralText,
     "#52 [Time 75.25] [x]"},
    {"HallOfMeatAsCurrency", Nothing, "HUD2.ShowCompleteMessage(1234.0, '', 45)", CentralText,
     "#53 [Bill $1,234] []"},
    {"ScoresAsWholeNumbers", Nothing, "HUD2.ShowCompleteMessage(1500.4, '', 15)", CentralText,
     "#53 [Score 1,500] []"},
    {"WithoutTheLabelTheMessageIsEmpty", [](Fixture&) { corvalo::test::ClearLabels(); }, "HUD2.ShowCompleteMessage(12, 'e', 15)",
     CentralText, "#53 [] [e]"},
    {"CentralMessages", Nothing,
     "HUD2.ShowCentralMessage('a') HUD2.ShowModifiedCentralMessage('b') HUD2.ShowChallengeKilledMessage() "
     "HUD2.ShowChallengeOwnedMessage() HUD2.ShowChallengeFailedMessage() HUD2.ShowChallengeFailedMessage()",
     UICalls, "calls=6 #51 | 48 47 49 50 51 51"},
    {"RoundBanner", Nothing, "HUD2.ShowRoundNumber(3)", CentralText, "#48 [Round 3]"},
    {"OneSecondAdded", Nothing, "HUD2.ShowAddRaceTime(1)",
     [](Fixture& f) { return CentralText(f) + Format(" wait=%d", f.Gates().mWaitTicks); },
     "#48 [+1 second] wait=50"},
    {"SecondsAdded", Nothing, "HUD2.ShowAddRaceTime(2)", CentralText, "#48 [+2 seconds]"},
    {"CheckpointLevelIsDashesAlone", Nothing, "HUD2.DisplayRaceCheckpoint(true, 0.0)", Checkpoint, "#32 [true] [--]"},
    {"CheckpointOneSecondBehind", Nothing, "HUD2.DisplayRaceCheckpoint(false, 1.0)", Checkpoint, "#32 [false] [+01.00 second !]"},
    {"CheckpointAhead", Nothing, "HUD2.DisplayRaceCheckpoint(true, 2.5)", Checkpoint, "#32 [true] [-02.50 seconds !]"},
    {"CheckpointWithoutTheLabel", [](Fixture&) { corvalo::test::ClearLabels(); }, "HUD2.DisplayRaceCheckpoint(true, 2.5)",
     Checkpoint, "#32 [true] [-02.50 ]"},
    // 9 bytes of time and space, then two-byte letters: the 32 bytes end before a letter that
    // would not fit whole.
    {"ALongCheckpointIsCutCleanly", Labelled("CMN_SECONDS", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"),
     "HUD2.DisplayRaceCheckpoint(false, 3.0)",
     [](Fixture& f) { return Format("bytes=%zu", std::strlen(f.UI().GetLastArgument(1))) + " " + Checkpoint(f); },
     "bytes=31 #32 [false] [+03.00 \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9]"},
    {"GateBonus", Nothing, "HUD2.DisplayGatePassedBonus(2.0)", CentralText, "#33 [Bonus +02.00 seconds !]"},
    {"ScoreboardRoundOfATimeTypeResetsTheGates", Nothing, "HUD2.SetScoreboardHUDRound('a', 'b', 'c', 61.5, 14, 2)", UICalls,
     "calls=2 #31 | 34 31"},
    {"ScoreboardRoundLine", Nothing, "HUD2.SetScoreboardHUDRound('a', 'b', 'c', 61.5, 13, 2) HUD2.SetScoreboardHUDUpdateTimer(false)",
     [](Fixture& f) {
         const std::string round = Format("%s|%s|%s|%s|%s|%s", f.UI().GetLastArgument(0), f.UI().GetLastArgument(1), f.UI().GetLastArgument(2),
                                          f.UI().GetLastArgument(3), f.UI().GetLastArgument(4), f.UI().GetLastArgument(5));
         return round;
     },
     "false|||||"},
    {"ScoreboardRoundOfAScoreTypeDoesNotReset", Nothing, "HUD2.SetScoreboardHUDRound('a', 'b', nil, 1500, 11, 3)", UICalls,
     "calls=1 #34 [] [1,500] [a] [b] [] [3] | 34"},
    {"ScoreboardRoundOfTheHallOfMeat", Nothing, "HUD2.SetScoreboardHUDRound('a', 'b', 'c', 999999, 45, 1)", UICalls,
     "calls=1 #34 [Bill to beat] [$999,999] [a] [b] [c] [1] | 34"},
    {"ScoreboardPlayerResult", Nothing, "HUD2.SetScoreboardHUDPlayerResult('p', 'q', 999999.0, 50, 'r', 4)", UICalls,
     "calls=1 #35 [p] [q] [--] [r] [4] | 35"},
    {"MissedGates", Nothing, "HUD2.SetMissedGates('1', '7')", UICalls, "calls=1 #29 [1] [7] | 29"},
    {"FrontEndFlags", Nothing, "HUD2.SetPauseMenuAllowed(true) HUD2.ShowScoreboardHUD(true) HUD2.ShowIntentionalWipeoutHUD(true)",
     [](Fixture& f) {
         return Format("pause=%d scoreboard=%d wipeout=%d", int(f.FrontEnd().mPauseMenuAllowed), int(f.FrontEnd().mScoreboardHudVisible),
                       int(f.FrontEnd().mIntentionalWipeoutHudVisible));
     },
     "pause=1 scoreboard=1 wipeout=1"},
    {"ComponentCalls", Nothing,
     "HUD2.SetOutOfBoundText('oob') HUD2.ShowTrickDisplay(false) HUD2.SetReadyToDisplayNewObjectives(true)",
     [](Fixture& f) {
         // The text goes to the out-of-bounds screen's script (the last UI call).
         return Format("text=#%d %s display=%d ready=%d", f.UI().GetLastCallIndex(), f.UI().GetLastArgument(0),
                       int(f.Component<HUD::TrickDisplayHUD>("TrickDisplayHUD").IsVisible()),
                       int(f.Component<HUD::ObjectiveHUD>("ObjectiveHUD").mReadyToDisplayNewObjectives));
     },
     "text=#39 oob display=0 ready=1"},
    {"EventFinishedByName", Nothing, "HUD2.ShowEventFinishedMessage('Ann')", CentralText, "#57 [Ann wins]"},
    {"EventFinishedByLabel", Nothing, "HUD2.ShowEventFinishedMessage('$MUL_TEAM_RED')", CentralText,
     "#57 [\xc3\x89quipe rouge wins]"},
    {"EventFinishedDrawn", Nothing, "HUD2.ShowEventFinishedMessage('Ann', true)", CentralText, "#57 [Draw!]"},
    {"ObjectiveRecordOfAKnownGroup", MakeObjectiveGroup, "HUD2.SetupObjectiveHUDData(act, objectives, 'g')",
     [](Fixture& f) {
         const HUD::ObjectiveHUDData* d = G(f).GetHUDData<HUD::ObjectiveHUDData>();
         return Format("key=%d group=%d dirty=%d", int(d->mChallengeKey == f.Contest()->GetChallengeData()->GetCollection()),
                       int(d->mObjectiveGroup == f.mObjectiveGroup), int(d->mDirty));
     },
     "key=1 group=1 dirty=1"},
    {"ObjectiveRecordRefusesStrangers", MakeObjectiveGroup,
     "HUD2.SetupObjectiveHUDData(act, stranger, 'g') HUD2.SetupObjectiveHUDData(orphan, objectives, 'g') "
     "HUD2.SetupObjectiveHUDData(act, objectives, 'missing')",
     [](Fixture& f) {
         const HUD::ObjectiveHUDData* d = G(f).GetHUDData<HUD::ObjectiveHUDData>();
         return Format("key=%llu group=%p dirty=%d", (unsigned long long)d->mChallengeKey, static_cast<const void*>(d->mObjectiveGroup),
                       int(d->mDirty));
     },
     "key=0 group=(nil) dirty=1"},  // a new objective record is dirty
    {"ActiveGroups", MakeGroup,
     "HUD2.CreateGroup('h', 1, {0}) HUD2.SetActiveGroup('g') HUD2.SetActiveGroup('h') HUD2.RemoveGroupFromActive('h') "
     "HUD2.SetActiveGroup('missing')",
     [](Fixture& f) {
         return Format("g=%d h=%d active=%u", int(f.HUDs().IsGroupActive(&G(f))), int(f.HUDs().IsGroupActive(f.HUDs().GetGroup("h"))),
                       f.HUDs().GetActiveGroupCount());
     },
     "g=1 h=0 active=1"},
};

class HUD2Case : public CaseTest {};
TEST_P(HUD2Case, FromLua) { RunCase(*this, GetParam()); }
INSTANTIATE_TEST_SUITE_P(HUD2, HUD2Case, ::testing::ValuesIn(kHUD2Cases), CaseName);

// A group made with no handler running is not tracked, and a second group of the same name is
// refused.
TEST_F(PresentationModulesTest, GroupsWithoutAnActivityAreNotTracked) {
    EXPECT_EQ(Run("HUD2.CreateGroup('g', 1, {0}) HUD2.CreateGroup('g', 1, {3})", nullptr), "nil");
    EXPECT_EQ(GroupOf(*this, "g"), "1: TimerHUD");
    EXPECT_EQ(Challenges().HudTracker->GetCount(), 0u);
}

// The tracker holds 64 pairs; the 65th group is still made, but not tracked.
TEST_F(PresentationModulesTest, TheTrackerHoldsSixtyFour) {
    Challenge::cChallengeFixedAssetTracker<64> tracker;
    for (uint32_t i = 0; i < 64; ++i) EXPECT_TRUE(tracker.AddTrackedAsset(7, i));
    EXPECT_FALSE(tracker.AddTrackedAsset(7, 64));
    EXPECT_FALSE(tracker.AddTrackedAsset(7, 3)) << "a pair is tracked once";
    EXPECT_TRUE(tracker.AddTrackedAsset(8, 3) == false) << "full for every activity";
    uint32_t keys[4];
    EXPECT_EQ(tracker.ReleaseActivity(7, keys, 4), 64u);
    EXPECT_EQ(tracker.GetCount(), 0u);
    EXPECT_TRUE(tracker.AddTrackedAsset(8, 3));
}

// However a challenge ends, the groups its scripts made leave the HUD; the standing groups, a
// standing group's name a script asked for again, groups made outside a handler and (but when
// the game goes) another challenge's stay.
struct WayOut {
    const char* name;
    std::function<void(Fixture&)> out;
    const char* expected;
};
const WayOut kWaysOut[] = {
    {"Completed", [](Fixture& f) { f.Challenges().ActivityManager->CompleteChallenge(f.Contest()); },
     "g=0 contest=0 MainHUDs=1 free=1 other=1 tracked=1"},
    {"ReplacedAsTheMainChallenge", [](Fixture& f) { f.StartMain("demo_spot_photo"); },
     "g=0 contest=0 MainHUDs=1 free=1 other=1 tracked=1"},
    {"TheGameGoing", [](Fixture& f) { f.Challenges().ActivityManager->GameUnload(); },
     "g=0 contest=0 MainHUDs=1 free=1 other=0 tracked=0"},
};
TEST_F(PresentationModulesTest, AChallengesHUDGroupsGoWithItWhicheverWayItEnds) {
    for (const WayOut& w : kWaysOut) {
        SCOPED_TRACE(w.name);
        if (!HUDs().GetGroup("MainHUDs")) MakeStandingHUDGroups();
        // The contest's own start makes "demo_score_contest".
        StartMain("demo_score_contest");
        Step();
        ASSERT_NE(HUDs().GetGroup("demo_score_contest"), nullptr);
        EXPECT_EQ(Run("HUD2.CreateGroup('g', 1, {0}) HUD2.CreateGroup('MainHUDs', 1, {3})"), "nil");
        EXPECT_EQ(Run("HUD2.CreateGroup('other', 1, {0})", Activity("demo_race")), "nil");
        EXPECT_EQ(Run("HUD2.CreateGroup('free', 1, {0})", nullptr), "nil");
        w.out(*this);
        Step();
        auto has = [&](const char* name) { return int(HUDs().GetGroup(name) != nullptr); };
        EXPECT_EQ(Format("g=%d contest=%d MainHUDs=%d free=%d other=%d tracked=%u", has("g"), has("demo_score_contest"),
                         has("MainHUDs"), has("free"), has("other"), Challenges().HudTracker->GetCount()),
                  w.expected);
        for (const char* name : {"g", "demo_score_contest", "free", "other"}) HUDs().DeleteGroup(name);
        Challenges().HudTracker->Clear();
        if (Challenges().ActivityManager->GetMainChallenge()) Challenges().ActivityManager->CompleteChallenge(Challenges().ActivityManager->GetMainChallenge());
        Step();
    }
}

// A group name past 31 characters is kept to its first 31, and the tracker finds the group by
// that key too.
TEST_F(PresentationModulesTest, ALongGroupNameGoesWithItsChallenge) {
    EXPECT_EQ(Run("HUD2.CreateGroup('a_group_name_well_past_thirty_one_characters', 1, {0})"), "nil");
    ASSERT_NE(HUDs().GetGroup("a_group_name_well_past_thirty_one_characters"), nullptr);
    Challenges().ActivityManager->CompleteChallenge(Contest());
    Step();
    EXPECT_EQ(HUDs().GetGroup("a_group_name_well_past_thirty_one_characters"), nullptr);
    EXPECT_EQ(Challenges().HudTracker->GetCount(), 0u);
}

// ---- "FrontEnd"

std::function<std::string(Fixture&)> LastCall() { return [](Fixture& f) { return f.LastUICall(); }; }

const Case kFrontEndCases[] = {
    {"BestTrickHasNoDecimals", Nothing, "FrontEnd.SetScoreboardPlayerResult('a', 'b', 'c', 'd', 48, 1500.5)", LastCall(),
     "calls=1 #25 [a] [b] [c] [1,501] [d]"},
    {"OtherTypesHaveTwoDecimals", Nothing, "FrontEnd.SetScoreboardPlayerResult('a', 'b', 'c', 'd', 22, 1500.5)", LastCall(),
     "calls=1 #25 [a] [b] [c] [1,500.50] [d]"},
    {"NoRaceTimeIsTwoDashes", Nothing, "FrontEnd.SetScoreboardPlayerResult('a', nil, 'c', 'd', 13, 999999.0)", LastCall(),
     "calls=1 #25 [a] [] [c] [--] [d]"},
    {"CoverNumbersStartAtZero", Nothing, "FrontEnd.SetCoverMag(FrontEnd.eChallengePhotoCoverType.Cover3)",
     [](Fixture&) { return Format("cover=%d", BE::BackEndManager::Get<BE::ScreenshotBackEnd>()->GetCoverNumber()); }, "cover=2"},
    {"NoCoverIsMinusOne", [](Fixture&) { BE::BackEndManager::Get<BE::ScreenshotBackEnd>()->SetCoverNumber(4); }, "FrontEnd.SetCoverMag()",
     [](Fixture&) { return Format("cover=%d", BE::BackEndManager::Get<BE::ScreenshotBackEnd>()->GetCoverNumber()); }, "cover=-1"},
    {"ACoverOutsideTheSixIsRefused", Nothing, "FrontEnd.SetCoverMag(-2^31)",
     [](Fixture&) { return Format("cover=%d", BE::BackEndManager::Get<BE::ScreenshotBackEnd>()->GetCoverNumber()); },
     "cover=-1"},
    {"TutorialAnimationNumber", Nothing, "FrontEnd.ShowTutorialHUD(12)", LastCall(), "calls=1 #73 [12]"},
    {"TutorialAnimationDefault", Nothing, "FrontEnd.ShowTutorialHUD()", LastCall(), "calls=1 #73 [-1]"},
    {"TextCalls", Nothing,
     "FrontEnd.SetScoreboardNumPlayers('2') FrontEnd.SetScoreboardEventType('x') FrontEnd.SetReadyScreenRound('r') "
     "FrontEnd.SetReadyScreenPlayer('p') FrontEnd.CharacterLoaded() FrontEnd.SetScoreboardChallengeInfo('a', 'b', 'c', 'd')",
     UICalls, "calls=6 #26 [a] [b] [c] [d] | 23 24 27 28 66 26"},
    {"ChallengeStatusDefaultsToTheCount", Nothing, "FrontEnd.SetChallengeStatus(2) local a = 0 FrontEnd.SetChallengeStatus()",
     [](Fixture& f) { return Format("status=%d", f.Challenges().GetProgressionManager().mCurrentChallengeStatus); }, "status=5"},
    {"HallOfMeatBlockedByDefault", Nothing, "FrontEnd.BlockHOMScreen()",
     [](Fixture&) { return Format("block=%d", int(BE::BackEndManager::Get<BE::WipeoutBackEnd>()->mChallengeRequestedBlock)); },
     "block=1"},
    {"CloseShowsTheTrickDisplayAndStopsSpeech",
     [](Fixture& f) { f.Component<HUD::TrickDisplayHUD>("TrickDisplayHUD").Show(false); }, "FrontEnd.CloseInGameFEScreen()",
     [](Fixture& f) {
         return Format("display=%d closes=%u ", int(f.Component<HUD::TrickDisplayHUD>("TrickDisplayHUD").IsVisible()),
                       f.FrontEnd().GetScreenCloses()) + f.Kept();
     },
     "display=1 closes=1 StopAllSpeech"},
};

class FrontEndCase : public CaseTest {};
TEST_P(FrontEndCase, FromLua) { RunCase(*this, GetParam()); }
INSTANTIATE_TEST_SUITE_P(FrontEnd, FrontEndCase, ::testing::ValuesIn(kFrontEndCases), CaseName);

TEST_F(PresentationModulesTest, Show101TakesTheActivitysType) {
    EXPECT_EQ(Run("return FrontEnd.Show101(photo)"), "true");
    EXPECT_EQ(Format("%d/%d", FrontEnd().GetLast101Type(), FrontEnd().GetLast101Index()), "7/-1");
    EXPECT_EQ(Run("return FrontEnd.Show101(photo, 3, 9)"), "true");
    EXPECT_EQ(Format("%d/%d", FrontEnd().GetLast101Type(), FrontEnd().GetLast101Index()), "9/3");
    EXPECT_EQ(Run("return FrontEnd.Show101(orphan, 1, 1) or FrontEnd.Show101('photo') or FrontEnd.Show101()"), "false");
    EXPECT_EQ(FrontEnd().Get101Count(), 2u) << "a handle of no activity shows nothing";
}

TEST_F(PresentationModulesTest, IsHUDReadyReadsTheFrontEnd) {
    EXPECT_EQ(Run("return FrontEnd.IsHUDReady()"), "false");
    FrontEnd().mHUDReady = true;
    EXPECT_EQ(Run("return FrontEnd.IsHUDReady()"), "true");
}

// Opening a screen stops the rumble and hides two components; the screen's name reaches the
// front end even when the scripts' heap was reset before the queue was delivered.
TEST_F(PresentationModulesTest, AScreenNameOutlivesAHeapReset) {
    Component<HUD::TrickDisplayHUD>("TrickDisplayHUD").Show(true);
    Component<HUD::ObjectiveHUD>("ObjectiveHUD").Show(true);
    EXPECT_EQ(Run("local n = string.rep('fe/career/', 2) .. tostring(42) FrontEnd.OpenInGameFEScreen(n) "
                  "FrontEnd.OpenInGameFEScreen(n .. '/b', false) FrontEnd.OpenInGameFEScreen()"),
              "nil");
    Vyk::cMessageLuaStateManager& state = *Challenges().ChallengeRuntime->LuaStateManager;
    state.ResetHeap();
    lua_State* L = state.GetLuaState();
    ASSERT_EQ(luaL_dostring(L, "local t = {} for i = 1, 200 do t[i] = string.rep('x', 40) .. i end"), 0);
    Challenges().EventBroadcaster.Dispatch();
    EXPECT_EQ(mScreenLog.mLog, "fe/career/fe/career/42/1, fe/career/fe/career/42/b/0, (null)/1");
    EXPECT_FALSE(Component<HUD::TrickDisplayHUD>("TrickDisplayHUD").IsVisible());
    EXPECT_FALSE(Component<HUD::ObjectiveHUD>("ObjectiveHUD").IsVisible());
}

// ---- "ChallengeSpeech"

std::function<std::string(Fixture&)> Speech() { return [](Fixture& f) { return f.SaidAndSounds(); }; }

const Case kSpeechCases[] = {
    {"MentorDoesNotWipeOut", Nothing, "ChallengeSpeech.WipeOut(10, 3)", Speech(), "(nothing) |"},
    {"ProWipesOut", Nothing, "ChallengeSpeech.WipeOut(7, 3)", Speech(), "3 40 1 0 |"},
    {"AnnouncerWipesOutMildly", Nothing, "ChallengeSpeech.WipeOut(ChallengeSpeech.eCharacter.Announcer)", Speech(),
     "3 100 1 0 |"},
    {"SpeakersPastTheEnumerationArePros", Nothing, "ChallengeSpeech.ObjectiveFailed(11)", Speech(),
     "6 4000 1000 2000 0 8000 1000 |"},  // a pro whose bit the table has not: 0
    {"MentorObjectiveFailed", Nothing, "ChallengeSpeech.ObjectiveFailed(10) ChallengeSpeech.ObjectiveFailed(0)", Speech(),
     "11 4000 0 2000 |"},
    {"NoSpeakerSaysNothing", Nothing,
     "ChallengeSpeech.WipeOut() ChallengeSpeech.WinChallenge(0, true) ChallengeSpeech.AcceptChallenge(0) "
     "ChallengeSpeech.TimeWarning('x')",
     Speech(), "(nothing) |"},
    {"MazzoLineForAReplayPhoto", Main("demo_spot_photo"), "ChallengeSpeech.WinChallenge(10, true)", Speech(),
     "11 8000000 0 0 |"},
    {"PlainPhotoLineOtherwise", Main("demo_spot_photo_plain"), "ChallengeSpeech.WinChallenge(10, false)", Speech(), "12 1 |"},
    {"ProWinsKilled", Main("demo_spot_photo"), "ChallengeSpeech.WinChallenge(2, true)", Speech(), "6 8000 1000 2000 2 8000 1000 |"},
    {"NoMainChallengeNoMentorLine", Nothing,
     "ChallengeSpeech.WinChallenge(10, true) ChallengeSpeech.ObjectiveComplete(10, true) ChallengeSpeech.KeepFilm(10) "
     "ChallengeSpeech.LoseRaceOther(10)",
     Speech(), "(nothing) |"},
    // The win, then a loss counted against the race: the lose-race line's draw gives "out of time".
    {"RaceLines", Main("demo_race"),
     "ChallengeSpeech.WinChallenge(10, false) ChallengeSpeech.LoseRaceOther(10) ChallengeSpeech.LoseChallengeOOT(10)", Speech(),
     "11 10000000 400000 0, 11 4000 400000 0, 11 2000 0 0 | ui_time_up"},
    {"FilmLines", Main("demo_anywhere_film"),
     "ChallengeSpeech.ObjectiveComplete(10, true) ChallengeSpeech.KeepFilm(10) ChallengeSpeech.TossFilm(3) "
     "ChallengeSpeech.ObjectiveGroupComplete(10, true, 2) ChallengeSpeech.WinChallenge(10, true)",
     Speech(), "10 40 2000 2 10 1000, 12 2, 12 20 |"},
    {"CountdownStartsTheMusicThenThePro", Nothing, "ChallengeSpeech.Countdown(3)",
     [](Fixture& f) { return Format("music=%u ", f.Music().GetChallengeEntries()) + f.SaidAndSounds(); },
     "music=1 6 20 1000 2000 4 8000 1000 |"},
    {"AcceptingWithoutASpeakerStillStartsTheMusic", Nothing, "ChallengeSpeech.AcceptChallenge(0) ChallengeSpeech.AcceptChallenge(10)",
     [](Fixture& f) { return Format("music=%u ", f.Music().GetChallengeEntries()) + f.SaidAndSounds(); },
     "music=2 11 20 0 0 |"},
    {"OutOfBoundsWithoutASpeakerOnlyTheSound", Nothing, "ChallengeSpeech.LoseChallengeOOB(0)", Speech(), "(nothing) | ui_time_up"},
    // No current challenge: no retry context; the bail is the mentor's slam line.
    {"LosingLines", Nothing,
     "ChallengeSpeech.LoseChallengeOOB(4) ChallengeSpeech.LoseChallengeBail(10) ChallengeSpeech.LoseChallengeOOT(10) "
     "ChallengeSpeech.DeclineChallenge(5)",
     Speech(),
     "6 4000 1000 2000 8 8000 1000, 10 1 2000 2 11 1000, 11 2000 0 0, 6 40 1000 2000 10 8000 1000 | ui_time_up ui_time_up"},
    {"MentorOnlyLines", Nothing,
     "ChallengeSpeech.TimeWarning(10) ChallengeSpeech.OutOfBounds(10) ChallengeSpeech.PickPhoto(10) ChallengeSpeech.PickPhoto(1)",
     Speech(), "11 1000 0 0, 11 4000000 0 1, 12 8 |"},
    {"TutorialLessonByName", Nothing,
     "ChallengeSpeech.TutorialOneOnOne(tutorial05) ChallengeSpeech.TutorialOneOnOne(act) ChallengeSpeech.TutorialOneOnOne(orphan) "
     "ChallengeSpeech.TutorialWipeOut()",
     Speech(), "17 800 1, 18 1 |"},
    {"TutorialSuccessByName", Nothing,
     "ChallengeSpeech.PlayTutorialSucess(tutorial05) ChallengeSpeech.PlayTutorialSucess(tutorial20) "
     "ChallengeSpeech.PlayTutorialSucess()",
     Speech(), "18 40, 19, 18 40 |"},
    {"ContestScore", Nothing, "ChallengeSpeech.UpdateContestScore(1234.5)",
     [](Fixture& f) { return Format("score=%d", f.SoundUtil().mContestScore); }, "score=1234"},
};

class SpeechCase : public CaseTest {};
TEST_P(SpeechCase, FromLua) { RunCase(*this, GetParam()); }
INSTANTIATE_TEST_SUITE_P(ChallengeSpeech, SpeechCase, ::testing::ValuesIn(kSpeechCases), CaseName);

// The early wipe-out line carries the local skater's running hall-of-meat score; with no local
// skater nothing is said.
TEST_F(PresentationModulesTest, EarlyWipeOutTakesTheRunningScore) {
    EXPECT_EQ(Run("ChallengeSpeech.EarlyWipeOutSpeech(4)"), "nil");
    EXPECT_EQ(Said(), "(nothing)") << "no skater yet";
    LoadLevel();
    const Actor* actor = simulation->GetSkaterManager()->GetLocal();
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->GetPhysOut()->mScoring2, nullptr);
    const_cast<Physics::PhysOut*>(actor->GetPhysOut())->mScoring2->mHoM_IncrementingScore = 2500;
    EXPECT_EQ(Run("ChallengeSpeech.EarlyWipeOutSpeech(4) ChallengeSpeech.EarlyWipeOutSpeech(10)"), "nil");
    EXPECT_EQ(Said(), "3 8 1 4") << "past 2000: the loudest";
}

// ---- "Contest" and "Race"

std::string ContestState(Fixture& f) { return Format("state=%d/%d", int(f.SoundUtil().mContestState), f.SoundUtil().mContestStateStage); }

const Case kContestCases[] = {
    {"FirstPlaceOfWhoTwoIsNothing", Nothing, "Contest.Play1stPlaceSpeech(2, 'Pro1')", Speech(), "(nothing) |"},
    {"FirstPlaceOfThePlayer", Nothing, "Contest.Play1stPlaceSpeech(1, 'Pro1') Contest.PlayPlayerWonRoundSpeech()", Speech(),
     "25 400, 25 400 |"},
    {"FirstPlaceOfAMarqueeCharacter", Nothing, "Contest.Play1stPlaceSpeech(0, 'Pro3') Contest.PlayProWonRoundSpeech('Pro8')", Speech(),
     "25 4, 25 80 |"},
    // The leader lines name nobody, whoever leads.
    {"AnUnknownNameSpeaksAsNone", Nothing, "Contest.PlayNewLeaderSpeech(false, 'pro3') Contest.PlayNoNewLeaderSpeech(false)", Speech(),
     "32, 33 |"},
    {"LeaderLinesOfThePlayer", Nothing, "Contest.PlayNewLeaderSpeech(true, 'Pro2') Contest.PlayNoNewLeaderSpeech(true)",
     [](Fixture& f) { return f.Kept() + " / " + f.Said(); },
     "PlayContestLeaderBoard_NewLeaderSpeech 1024, StopAllSpeech, PlayContestLeaderBoard_NoNewLeaderSpeech 1024, StopAllSpeech / 32, 33"},
    {"FinalScoreByMode", Nothing, "Contest.PlayFinalScoreSpeech(1, 'Pro2') Contest.PlayFinalScoreSpeech(3, 'Pro2')", Speech(),
     "26 0, 24 2 |"},
    {"SlamsInterrupt", Nothing, "Contest.PlayJumpGapSpeech() Contest.PlayMegaRampSlamSpeech() Contest.PlayLandGapSpeech()",
     [](Fixture& f) { return f.Kept() + " / " + f.Said(); },
     "PlayContestJumpGapSpeech, StopAllSpeech, PlayContestMegaRampSlamSpeech, StopAllSpeech, PlayContestLandGapSpeech / 21 1, 21 20, 21 2"},
    // The shared generator seeded with 1: its first number mod 100 (83) picks the third times-up line.
    {"LinesWithArguments", [](Fixture&) { zt::math::SeedRandom(1); },
     "Contest.PlayRoundIntroSpeech(2, true, false) Contest.PlayTimesUpSpeech(3, true) Contest.PlayPerformanceSpeech() "
     "Contest.PlayMidTimeSpeech() Contest.ResetTrickMarker()",
     [](Fixture& f) { return f.Kept() + " / " + f.Said(); },
     "PlayContestRoundIntroSpeech 2 1 0, PlayContestTimesUpSpeech 3 1, PlayContestPerformanceSpeech 0, ResetTrickMarker / 34 2 0 2, 31 4 1"},
    {"RampTrigger", Nothing, "Contest.OnJumpLedgeEndTrigger()", ContestState, "state=3/4"},
    {"SideBoxes", Nothing, "Contest.OnSideBoxesTrigger()", ContestState, "state=5/-1"},
    {"RoundStart", Nothing, "Contest.OnRoundStart()", ContestState, "state=1/-1"},
    {"RestartFinishesTheRound", Nothing, "Contest.OnRoundStart() Contest.OnRestart()", ContestState, "state=2/-1"},
    {"HalfPipeJumpChangesNothing", Nothing, "Contest.OnMidRampTrigger() Contest.OnHalfPipeJumpTrigger()", ContestState, "state=3/1"},
    {"GateSound", Nothing, "Race.PlayGatePassedSound() Race.TestRace() Race.UpdateRaceMusic()", Speech(), "(nothing) | ui_gate_pass"},
};

class ContestCase : public CaseTest {};
TEST_P(ContestCase, FromLua) { RunCase(*this, GetParam()); }
INSTANTIATE_TEST_SUITE_P(ContestAndRace, ContestCase, ::testing::ValuesIn(kContestCases), CaseName);

TEST(ContestModule, MarqueeNamesAreOneBitEach) {
    const struct {
        const char* name;
        int32_t bit;
    } cases[] = {{"Pro1", 1}, {"Pro2", 2}, {"Pro3", 4}, {"Pro4", 8}, {"Pro5", 16}, {"Pro6", 32}, {"Pro7", 64}, {"Pro8", 128},
                 {"Pro9", 0}, {"", 0},     {nullptr, 0}, {"PRO1", 0}, {"Pro1 ", 0}};
    for (const auto& c : cases) EXPECT_EQ(Lua::ModuleContest::GetSpeechCharacterFromString(c.name), c.bit) << (c.name ? c.name : "null");
}

TEST_F(PresentationModulesTest, EnumerationTables) {
    EXPECT_EQ(Run("return HUD2.eHUDComponent.Count .. ' ' .. HUD2.eHUDComponent.PartyPlayCelebrationHUD .. ' ' .. "
                  "HUD2.eChallengeTypes.RaceTime_MP .. ' ' .. Contest.eContestType.Unknown .. ' ' .. Race.eRaceType.GrindRace .. ' ' .. "
                  "Race.eRaceGateAudio.Finish .. ' ' .. Race.eRaceMusicProgress.STRAIGHTAWAY .. ' ' .. "
                  "ChallengeSpeech.eCharacter.CameraMan .. ' ' .. FrontEnd.eChallengePhotoCoverType.Cover6 .. ' ' .. "
                  "FrontEnd.eChallengeTypes.BestTrick_MP"),
              "23 22 50 15 5 3 2 10 6 48");
}

// The distance from the racer's deck to the trigger's centre; an unknown trigger or skater is 0.
TEST_F(PresentationModulesTest, RacerDistance) {
    using corvalo::tools::worlddata::BuildLevelArena;
    corvalo::tools::worlddata::LevelArenaDesc level;
    level.boxes = {{{20.0f, 0.5f, 20.0f}, {0.0f, -0.5f, 0.0f}}};
    level.instances = {{"floor", {0}}};
    level.locations = {{"freeskate_spawn_locator", {0, 0, 0}}};
    corvalo::tools::worlddata::LevelArenaDesc::Trigger gate("gate");
    gate.min = {6, 0, 6};
    gate.max = {8, 2, 8};
    level.triggers = {gate};
    lua_State* L = Challenges().ChallengeRuntime->LuaStateManager->GetLuaState();
    lua_pushnumber(L, TriggerVolumeUtils::ConvertTriggerIDtoVolumeID(0x7000));
    lua_setglobal(L, "gate");
    EXPECT_EQ(Run("return Race.GetRacerDistance(0, gate)"), "0") << "no skater yet";
    ASSERT_NE(LoadArena(0x7002, BuildLevelArena(0x7002, level).file), nullptr);
    cMsgAssetSimRegArena registration(0x7002);
    sim.Post(registration);
    Step(2);
    ASSERT_EQ(simulation->GetTriggerVolumeManager()->GetTriggerCount(), 1u);
    RideTo(3.0f, 4.0f);
    // From the deck at (3, 0.1, 4) to the box's middle (7, 1, 7).
    EXPECT_EQ(Run("return string.format('%.4f', Race.GetRacerDistance(0, gate))"), "5.0804");
    EXPECT_EQ(Run("return Race.GetRacerDistance(0, 123456)"), "0");
    EXPECT_EQ(Run("return Race.GetRacerDistance(3, gate) + Race.GetRacerDistance(-1, gate) + Race.GetRacerDistance(9, gate)"), "0");
}

// ---- Every function with random arguments

// Calls every function of the five modules many times with arguments drawn from nil, booleans,
// odd numbers, long and multibyte texts, tables, the handles and light userdata; no call may
// raise an error and the state must stay usable.
TEST_F(PresentationModulesTest, RandomArgumentsNeverRaiseAnError) {
    LoadLevel();
    const char* names[] = {"TimerHUD", "CentralHUD"};
    ASSERT_TRUE(HUDs().CreateGroup("g", names, 2));
    lua_State* L = Challenges().ChallengeRuntime->LuaStateManager->GetLuaState();
    SetGlobals(L);
    script_test::SetRandomPointers(L, Contest(), 99);
    Challenges().ChallengeRuntime->LuaStateManager->SetClosureData(Contest());
    const std::string run = script_test::CallEveryFunction(
        L, R"("HUD2", "FrontEnd", "ChallengeSpeech", "Contest", "Race")",
        R"(true, false, 0, -1, 1, 2, 3, 7, 9, 10, 11, 13, 14, 22, 23, 45, 48, 50, 0.5, -2.5, 999999, 1e30, -1e30,
           3e9, 0/0, 1/0, -1/0, "", "g", "MainHUDs", "$CMN_TIME", "$", "OutOfBoundTimerHUD", "Pro1",
           string.rep("\195\169", 200), "%s%d%n", {}, {1, 2, 3, 99, -4}, act, photo, orphan, objectives, stranger, print)",
        99, 40, 6);
    Challenges().ChallengeRuntime->LuaStateManager->SetClosureData(nullptr);
    EXPECT_EQ(run, "111 functions, 4440 calls");
    Challenges().EventBroadcaster.Dispatch();
    Step(3);
    EXPECT_LE(Challenges().HudTracker->GetCount(), Challenge::cChallengeHudTracker::kCapacity);
    EXPECT_EQ(Run("return Race.GetRacerDistance(0, 123456)"), "0") << "still usable";
}

}  // namespace
