// "Game" over the real simulation's challenge system: challenge keys chosen by index or by the
// level's pending event, starts that never interrupt a running challenge, the own-the-lot entry,
// and the messages the challenge and photo methods post on the "Challenge" port.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "TranslatorRuntime.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/fe/FrontEndManager.h"
#include "dizov/SingletonHolder.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/ChallengeFlowManager.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/challenge/tests/ChallengeTestSupport.h"
#include "dizov/MemCategoryMap.h"
#include "eventsys/Postrel.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoObjects.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using namespace translatortest;
using Vyk::BE::GameBackEnd;

struct Capture {
    std::vector<std::string> mLog;
    void Restart(const cMsgRestartChallenge& m) { mLog.push_back("restart " + std::to_string(m.fPlayerID)); }
    void Terminate(const cMsgTerminateChallenge&) { mLog.push_back("terminate"); }
    void Next(const cMsgHUDNextPhoto&) { mLog.push_back("next photo"); }
    void Previous(const cMsgHUDPrevPhoto&) { mLog.push_back("previous photo"); }
    void Selected(const cMsgHUDPhotoSelected&) { mLog.push_back("photo selected"); }
    void Win(const cMsgDebugWin& m) { mLog.push_back(m.fKilled ? "killed" : "owned"); }
    void Loaded(const cMsgHUDLoaded&) { mLog.push_back("loaded"); }
};

std::string Challenge(const std::string& name) {
    return "collection challenge_global_data " + name + "\n  ChallengeType = 3\n  Title = \"" + name +
           " title\"\n  Description = \"" + name + " text\"\nend\ncollection challenges " + name + "\n  ChallengeName = \"" +
           name + "\"\n  GlobalData = ref challenge_global_data " + name + "\nend\n";
}

uint64_t Key(const char* name) { return uint64_t(Attrib::StringToKey(name)); }

class GameChallenges : public challenge_test::ChallengeSimTest {
public:
    std::string ExtraSources() override {
        return Challenge("game_a") + Challenge("game_b") + Challenge("game_c") +
               "collection movableobjectsinstance game_rail\n  ObjectGUID = 0x51\n  MapLevel = 11\nend\n"
               "collection movableobjectsinstance game_box\n  ObjectGUID = 0x52\nend\n";
    }
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(StartRuntime());
        progression = dizov::SingletonHolder<cProgressionManager>::Get();
        if (!progression) ownsProgression = (progression = dizov::SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System));
        ASSERT_NE(progression, nullptr);
        GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
        auto& port = Challenges().EventBroadcaster;
        handles[0].Set(port.AddHandler<cMsgRestartChallenge, Capture, Capture>(&capture, &Capture::Restart, 0));
        handles[1].Set(port.AddHandler<cMsgTerminateChallenge, Capture, Capture>(&capture, &Capture::Terminate, 0));
        handles[2].Set(port.AddHandler<cMsgHUDNextPhoto, Capture, Capture>(&capture, &Capture::Next, 0));
        handles[3].Set(port.AddHandler<cMsgHUDPrevPhoto, Capture, Capture>(&capture, &Capture::Previous, 0));
        handles[4].Set(port.AddHandler<cMsgHUDPhotoSelected, Capture, Capture>(&capture, &Capture::Selected, 0));
        handles[5].Set(port.AddHandler<cMsgDebugWin, Capture, Capture>(&capture, &Capture::Win, 0));
        handles[6].Set(port.AddHandler<cMsgHUDLoaded, Capture, Capture>(&capture, &Capture::Loaded, 0));
    }
    void TearDown() override {
        for (auto& h : handles) h.Release();
        EndUpdate();
        StopRuntime();
        if (ownsProgression) dizov::SingletonHolder<cProgressionManager>::Destroy();
        GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
        ChallengeSimTest::TearDown();
    }
    std::vector<std::string> Delivered() {
        capture.mLog.clear();
        Challenges().EventBroadcaster.Dispatch();
        return capture.mLog;
    }
    Vyk::Challenge::cActivityManager& Activities() { return *Challenges().ActivityManager; }
    Vyk::Challenge::cChallengeFlowManager& Flow() { return *Challenges().ChallengeFlowManager; }
    void RunMain(const char* name) {
        ASSERT_TRUE(Activities().CanStartMainChallenge());
        ASSERT_TRUE(Activities().StartMainChallenge(Key(name))) << name;
        ASSERT_NE(Activities().GetMainChallenge(), nullptr);
        ASSERT_EQ(Activities().GetMainChallenge()->GetUniqueID(), Key(name));
    }

    static std::string T(const char* method, std::initializer_list<OvoValue*> args = {}) { return Text(Call("Game", method, args)); }

    cProgressionManager* progression = nullptr;
    bool ownsProgression = false;
    Capture capture;
    Postrel::SmartHandle handles[7];
};

using Lines = std::vector<std::string>;

TEST_F(GameChallenges, StartChallengeNeverInterruptsAndKeepsTheFirstQueuedKey) {
    RunMain("game_a");
    GameBackEnd::sGameInfo.challengeKey = Key("game_b");
    Call("Game", "StartChallenge");
    EXPECT_EQ(Activities().GetMainChallenge()->GetUniqueID(), Key("game_a")) << "still running";
    EXPECT_EQ(Flow().GetChallengeKeyToStart(), Key("game_b"));
    GameBackEnd::sGameInfo.challengeKey = Key("game_c");
    Call("Game", "StartChallenge");
    EXPECT_EQ(Flow().GetChallengeKeyToStart(), Key("game_b")) << "the first queued key stays";
    EXPECT_EQ(T("IsInAChallenge"), "true");
    OvoValue* info = Call("Game", "GetChallengeInfo");
    EXPECT_EQ(Text(Member(info, "challengeTitle")), "game_a title");
    EXPECT_EQ(Text(Member(info, "challengeDescription")), "game_a text");
}

TEST_F(GameChallenges, StartChallengeWithNothingRunningStartsTheKeyOrNothing) {
    GameBackEnd::sGameInfo.challengeKey = 0;
    Call("Game", "StartChallenge");
    EXPECT_EQ(Activities().GetMainChallenge(), nullptr);
    EXPECT_EQ(Flow().GetChallengeKeyToStart(), 0u);
    EXPECT_EQ(T("IsInAChallenge"), "false");
    // Without a main challenge the info is empty texts, not a crash.
    OvoValue* info = Call("Game", "GetChallengeInfo");
    EXPECT_EQ(Text(Member(info, "challengeTitle")), "");
    EXPECT_EQ(T("GetCurrentChallengeStatus"), "0");
    GameBackEnd::sGameInfo.challengeKey = Key("game_b");
    Call("Game", "StartChallenge");
    ASSERT_NE(Activities().GetMainChallenge(), nullptr);
    EXPECT_EQ(Activities().GetMainChallenge()->GetUniqueID(), Key("game_b"));
}

TEST_F(GameChallenges, TheOwnTheLotEntryRestartsTheRunningChallengeAndEndsAnother) {
    RunMain("game_a");
    Delivered();
    GameBackEnd::sGameInfo.challengeKey = Key("game_a");
    Call("Game", "StartOTLChallenge");
    EXPECT_EQ(Delivered(), (Lines{"restart 0"}));
    EXPECT_EQ(Flow().GetChallengeKeyToStart(), 0u);
    GameBackEnd::sGameInfo.challengeKey = Key("game_c");
    Call("Game", "StartOTLChallenge");
    EXPECT_EQ(Delivered(), (Lines{"terminate"}));
    EXPECT_EQ(Flow().GetChallengeKeyToStart(), Key("game_c"));
}

TEST_F(GameChallenges, RetryAndPhotoMethodsPostOnlyWhatTheyName) {
    struct Case {
        const char* method;
        std::vector<OvoValue*> args;
        Lines posted;
    };
    // Nothing runs: a retry has nothing to restart.
    EXPECT_EQ((Call("Game", "RetryChallenge"), Delivered()), Lines{});
    RunMain("game_a");
    Delivered();
    const Case cases[] = {
        {"RetryChallenge", {}, {"restart 0"}},
        {"SendNavigatePhoto", {Int(1)}, {"next photo"}},
        {"SendNavigatePhoto", {Int(-1)}, {"previous photo"}},
        {"SendNavigatePhoto", {Int(0)}, {}},
        {"SendNavigatePhoto", {Int(2)}, {}},
        {"SendPhotoSelected", {}, {"photo selected"}},
        {"DebugKillChallenge", {}, {"killed"}},
        {"DebugOwnChallenge", {}, {"owned"}},
        {"ScreenReadyToSetup", {}, {"loaded"}},
        {"RetryTutorial", {}, {"restart 0"}},  // no tutorial to go back to: the challenge restarts
    };
    for (const Case& c : cases) {
        OvoValue* self = Global("Game");
        OvoValue* method = Member(self, c.method);
        ASSERT_NE(method, nullptr) << c.method;
        OvoInterp::CallNative(static_cast<OvoNativeFunction*>(method), self, int(c.args.size()), const_cast<OvoValue**>(c.args.data()));
        EXPECT_EQ(Delivered(), c.posted) << c.method << (c.args.empty() ? "" : " " + Text(c.args[0]));
    }
}

TEST_F(GameChallenges, SetChallengeKeyMinusOneTakesTheLevelsPendingEventInCareerOnlyOnceOpened) {
    Vyk::BE::ProfileBackEnd* profile = Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>();
    ASSERT_NE(profile, nullptr);
    profile->mProgressionData.mAllowAutoSignupAtParis = 0;
    struct Case {
        const char* what;
        Vyk::BE::GameMode mode;
        int32_t level;
        std::vector<const char*> completed;
        uint64_t key;
        std::vector<const char*> open = {};  // when given, the career has opened only these
    };
    const Case cases[] = {
        {"Tellon, none done", Vyk::BE::GM_Career, 18, {}, Key("tellon_street01")},
        {"Tellon, street done", Vyk::BE::GM_Career, 18, {"tellon_street01"}, Key("tellon_vert01")},
        {"Tellon, both done", Vyk::BE::GM_Career, 18, {"tellon_street01", "tellon_vert01"}, 0},
        {"Tellon outside the career", Vyk::BE::GM_QuickPlay, 18, {}, 0},
        {"Vuz", Vyk::BE::GM_Career, 20, {"vuz_street01"}, Key("vuz_vert01")},
        {"Ferro", Vyk::BE::GM_Career, 14, {}, Key("ferro_spotfilm01")},
        {"Ferro, its film opened", Vyk::BE::GM_Career, 14, {}, Key("ferro_spotfilm01"), {"ferro_pro01", "ferro_spotfilm01"}},
        {"Ferro, its film not opened yet", Vyk::BE::GM_Career, 14, {}, 0, {"ferro_pro01"}},
        {"Tellon, its vert not opened yet", Vyk::BE::GM_Career, 18, {"tellon_street01"}, 0, {"tellon_street01"}},
        {"Paris without the automatic sign-up", Vyk::BE::GM_Career, 13, {}, 0},
        {"another level", Vyk::BE::GM_Career, 10, {}, 0},
    };
    for (const Case& c : cases) {
        progression->~cProgressionManager();
        new (progression) cProgressionManager();
        for (const char* done : c.completed) progression->SetChallengeCompleted(Key(done));
        if (!c.open.empty()) {
            std::set<uint64_t> open;
            for (const char* name : c.open) open.insert(Key(name));
            progression->SetOpenChallenges(open);
        }
        GameBackEnd::sGameInfo.gameMode = c.mode;
        GameBackEnd::sGameInfo.gameLevel = c.level;
        GameBackEnd::sGameInfo.challengeKey = 12345;
        Call("Game", "SetChallengeKey", {Int(-1)});
        EXPECT_EQ(GameBackEnd::sGameInfo.challengeKey, c.key) << c.what;
        EXPECT_EQ(T("GetLastChallengeIndex"), "-1") << c.what;
    }
    // Paris with the sign-up allowed and its first event done: the second, and its flag.
    progression->SetChallengeCompleted(Key("paris_spotphoto01"));
    profile->mProgressionData.mAllowAutoSignupAtParis = 1;
    profile->mProgressionData.mParisSecondChallengeStarted = 0;
    GameBackEnd::sGameInfo.gameLevel = 13;
    Call("Game", "SetChallengeKey", {Int(-1)});
    EXPECT_EQ(GameBackEnd::sGameInfo.challengeKey, Key("paris_prochallenge01"));
    EXPECT_EQ(profile->mProgressionData.mParisSecondChallengeStarted, 1);
    profile->mProgressionData.mAllowAutoSignupAtParis = 0;
    profile->mProgressionData.mParisSecondChallengeStarted = 0;
}

TEST_F(GameChallenges, SetChallengeKeyOutsideTheListChoosesNoChallenge) {
    const auto& all = progression->GetChallengeInfos();
    const int32_t n = int32_t(all.size());
    for (int32_t bad : {n, n + 10, -2, 1 << 30}) {
        GameBackEnd::sGameInfo.challengeKey = 12345;
        Call("Game", "SetChallengeKey", {Int(bad)});
        EXPECT_EQ(GameBackEnd::sGameInfo.challengeKey, 0u) << bad;
        EXPECT_EQ(T("GetLastChallengeIndex"), std::to_string(bad));
    }
    if (n > 0 && all[0].icw) {
        Call("Game", "SetChallengeKey", {Int(0)});
        EXPECT_EQ(GameBackEnd::sGameInfo.challengeKey, uint64_t(all[0].icw->mKey));
    }
}

// A movable object's unlock entry carries the level whose map shows it; a record without one
// reads as 0, and a reference to no record at all as well.
TEST_F(GameChallenges, MovableObjectUnlocksNameTheirMap) {
    auto* unlocks = Vyk::BE::BackEndManager::Get<Vyk::BE::UnlockablesBackEnd>();
    ASSERT_NE(unlocks, nullptr);
    auto object = [](const char* collection) {
        Vyk::BE::tGenericUnlockItem item{};
        item.eType = Vyk::BE::eUNLOCK_MOVABLEOBJECTS;
        item.movableobjectsinstance = Attrib::RefSpec(uint64_t(Attrib::StringToKey("movableobjectsinstance")), Key(collection));
        return item;
    };
    unlocks->mNewItemsList = {object("game_rail"), object("game_box"), object("game_missing")};
    OvoValue* list = Call("Game", "GetNewUnlocksList");
    EXPECT_EQ(Text(Member(list, "size")), "3");
    const char* const expected[] = {"11", "0", "0"};
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k);
        EXPECT_EQ(Text(Member(list, ("type" + n).c_str())), "4") << k;
        EXPECT_EQ(Text(Member(list, ("map" + n).c_str())), expected[k]) << k;
    }
    unlocks->mNewItemsList.clear();
}

// The screens the career's actions wait on: one the UI does not have is answered with the messages
// its own close sends, and every other screen with none.
struct CloseAnswers {
    std::vector<std::string> mLog;
    void Continue(const cMsgHUDContinue&) { mLog.push_back("challenge: continue"); }
    void Done(const cMsgProgressActionDone& m) { mLog.push_back("sim: done " + std::to_string(m.fType)); }
};

TEST_F(GameChallenges, ARefusedCareerScreenIsAnsweredAsItsCloseWould) {
    Vyk::FE::FrontEndManager* fe = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get();
    ASSERT_NE(fe, nullptr);
    auto* sim = simulation->GetBroadcaster();
    ASSERT_NE(sim, nullptr);
    auto* unlocks = Vyk::BE::BackEndManager::Get<Vyk::BE::UnlockablesBackEnd>();
    ASSERT_NE(unlocks, nullptr);
    CloseAnswers answers;
    Postrel::SmartHandle h[2];
    h[0].Set(Challenges().EventBroadcaster.AddHandler<cMsgHUDContinue, CloseAnswers, CloseAnswers>(&answers, &CloseAnswers::Continue, 0));
    h[1].Set(sim->AddHandler<cMsgProgressActionDone, CloseAnswers, CloseAnswers>(&answers, &CloseAnswers::Done, 0));
    auto take = [&] {
        Challenges().EventBroadcaster.Dispatch();
        sim->Dispatch();
        std::vector<std::string> taken;
        taken.swap(answers.mLog);
        return taken;
    };
    take();
    struct Case {
        const char* screen;
        const char* close;  // the "Game" method the screen's close calls; null for none
    } cases[] = {
        {"fe/career/G23_Unlock", "AcceptUnlocks"},
        {"fe/career/G69_CareerStatus", "CloseCareerStatus"},
        {"fe/career/G25_Generic101", "Close101"},
        {"fe/pausemenu/G50_ChallengePauseMenu", nullptr},
        {"fe/career/G23_Unlock_other", nullptr},
    };
    for (const Case& c : cases) {
        unlocks->mNewItemsList.assign(1, Vyk::BE::tGenericUnlockItem{});
        EXPECT_EQ(fe->AnswerRefusedCareerScreen(c.screen), c.close != nullptr) << c.screen;
        const Lines answered = take();
        EXPECT_EQ(unlocks->mNewItemsList.empty(), c.close && std::string(c.close) == "AcceptUnlocks") << c.screen;
        Lines closed;
        if (c.close) {
            unlocks->mNewItemsList.assign(1, Vyk::BE::tGenericUnlockItem{});
            Call("Game", c.close);
            closed = take();
            EXPECT_FALSE(closed.empty()) << c.close;
        }
        EXPECT_EQ(answered, closed) << c.screen;
    }
    unlocks->mNewItemsList.clear();
}

}  // namespace
