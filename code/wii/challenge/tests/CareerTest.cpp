// The career over the real simulation: tables from our writer, the demo disc's reward packages,
// the progression manager's closing and completion actions, the points and package unlocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "ChallengeTestSupport.h"
#include "Localizer/LocalizerManager.h"
#include "activity/Activity.h"
#include "challenge/ChallengeSystem.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/audio/tests/SpeechLineCollections.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/IncomingCallManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/challenge/PointsUnlockManager.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/SaveNotices.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "luaState/LuaStateManager.h"
#include "platform/nand/NANDHost.h"
#include "scaffold/CallTrace.h"
#include "scaffold/PauseMan.h"
#include "spch/tests/SpchPostRecorder.h"
#include "tests/support/ProgressionTable.h"
#include "tools/progression/ProgressionTool.h"
#include "vykgenerated/eventsys/Messages.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

using namespace Vyk::Challenge;
using Vyk::BE::UnlockablesBackEnd;
using Vyk::BE::UnlockablesBackEndCore;

using challenge_test::ReadFile;

std::vector<uint8_t> Table(const std::string& source) { return corvalo::test::ProgressionTable(source); }

// A career record in the writer's source form.
std::string Rec(const std::string& name, const std::string& fields = "") { return "record\n  name = \"" + name + "\"\n" + fields + "end\n"; }

// A challenge collection with its global data.
std::string Challenge(const std::string& name, int32_t type, int32_t map = 0) {
    return "collection challenge_global_data " + name + "\n  ChallengeType = " + std::to_string(type) +
           "\n  ChallengeMap = " + std::to_string(map) + "\nend\ncollection challenges " + name + "\n  ChallengeName = \"" + name +
           "\"\n  GlobalData = ref challenge_global_data " + name + "\nend\n";
}

std::vector<std::string>* sTrace = nullptr;
void Record(const char* call) {
    if (sTrace) sTrace->push_back(call);
}

struct Capture {
    std::vector<std::string> mLog;
    void Win(const cMsgWinChallenge&) { mLog.push_back("win"); }
    void Screen(const cMsgOpenInGameScreen& m) { mLog.push_back(std::string("screen ") + (m.fScreenName ? m.fScreenName : "")); }
    void Done(const cMsgProgressActionDone& m) { mLog.push_back("done " + std::to_string(m.fType)); }
};

class CareerTest : public challenge_test::ChallengeSimTest {
public:
    std::string ExtraSources() override {
        return ReadFile(std::string(CORVALO_SOURCE_DIR) + "/tools/disc/db/career.txt") + Challenge("career_a", 3, 1) + Challenge("career_b", 5, 2) +
               Challenge("goto_a", 44, 1) + Challenge("tut_b", 2, 0) + Challenge("hom_sp", 47) +
               "collection unlock_packages reward_board_alder parent generic_package\n  PackageName = \"reward_board_alder\"\n"
               "  GenericUnlockItem = [unlock 1 \"alder_deck\"]\nend\n"
               "collection unlock_packages reward_board_alder_extra parent generic_package\n"
               "  PackageName = \"reward_board_alder_extra\"\n  GenericUnlockItem = [unlock 1 \"alder_wheels\", unlock 11 \"London\", "
               "unlock 8 \"-3\", unlock 12 \"yoln_1_4\"]\nend\n"
               "collection unlock_packages reward_multiplayer02 parent generic_package\n  PackageName = \"reward_multiplayer02\"\n"
               "  GenericUnlockItem = [unlock 0 \"mp_two\"]\nend\n" +
               corvalo::test::SpeechLinesAtChance();
    }
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        progression = dizov::SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System);
        memcard = dizov::SingletonHolder<Vyk::GameMemCardMan>::Create(dizov::kMemCategory_System);
        fe = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
        Profile().SetAutoSave(true);
        ResetCalls();
        trace.clear();
        sTrace = &trace;
        Vyk::SetCallTrace(&Record);
        handles[0].Set(sim.AddHandler<cMsgWinChallenge, Capture, Capture>(&capture, &Capture::Win, 0));
        handles[1].Set(Challenges().EventBroadcaster.AddHandler<cMsgOpenInGameScreen, Capture, Capture>(&capture, &Capture::Screen, 0));
        handles[2].Set(sim.AddHandler<cMsgProgressActionDone, Capture, Capture>(&capture, &Capture::Done, 0));
    }
    void TearDown() override {
        for (auto& h : handles) h.Release();
        Vyk::SetCallTrace(nullptr);
        sTrace = nullptr;
        dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Destroy();
        dizov::SingletonHolder<Vyk::GameMemCardMan>::Destroy();
        dizov::SingletonHolder<cProgressionManager>::Destroy();
        ChallengeSimTest::TearDown();
    }
    Vyk::FE::IncomingCallManager& Calls() { return *fe->GetIncomingCallManager(); }
    // No call released, rung or played.
    void ResetCalls() {
        for (int32_t id = 0; id < Vyk::FE::eIncomingCalls_Count; ++id) Profile().SetIncomingCallStatus(id, 0);
        Calls().mPendingList.clear();
        Calls().mLastPlayedCall = Vyk::FE::eIncomingCalls_Unknown;
        Calls().Init();
    }
    bool Pending(int32_t id) {
        for (const Vyk::FE::sIncomingCallTemplates* call : Calls().mPendingList)
            if (call->mCallID == id) return true;
        return false;
    }
    void Load(const std::string& career, const std::string& tutorials = "table tutorial\n", const std::string& unlocks = "table unlock\n") {
        progression->GetPointsUnlockManager().LoadFromBytes(Table(unlocks));
        progression->LoadFromBytes(Table("table career\n" + career), Table(tutorials));
        progression->InitHandlers();
    }
    // What the queues delivered since the last call.
    std::string Delivered() {
        capture.mLog.clear();
        sim.Dispatch();
        Challenges().EventBroadcaster.Dispatch();
        std::string out;
        for (const std::string& m : capture.mLog) out += (out.empty() ? "" : ", ") + m;
        return out;
    }
    bool Traced(const std::string& call) const { return std::find(trace.begin(), trace.end(), call) != trace.end(); }
    size_t Saves() const {
        size_t n = 0;
        for (const auto& p : memcard->GetPosted()) n += p.mCommand == Vyk::GMCT_SaveProfiles;
        return n;
    }
    // Whether pause state 19 is still pushed (probed by pulling it: a scene's own pause stays).
    bool Held19() {
        Vyk::PauseMan* pause = dizov::SingletonHolder<Vyk::PauseMan>::Get();
        const uint32_t depth = pause->GetStackDepth();
        pause->Pull(Vyk::kPAUSE_STATE_PROGRESSION_FLOW);
        return pause->GetStackDepth() < depth;
    }
    bool ProgressionPaused() { return dizov::SingletonHolder<Vyk::PauseMan>::Get()->IsPaused(Vyk::kPAUSE_FLAG_SIM) && progression->mCachedCompleteChallengeIndex >= 0; }
    Vyk::BE::ProfileBackEnd& Profile() { return *Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>(); }
    UnlockablesBackEnd& Unlocks() { return *Vyk::BE::BackEndManager::Get<UnlockablesBackEnd>(); }
    bool Unlocked(Vyk::BE::eUNLOCK_CATEGORY c, const char* name) { return Unlocks().IsUnlocked(c, name); }
    const cImportedChallengeWrapper& RecordAt(int32_t i) { return *progression->GetChallengeInfos()[size_t(i)].icw; }
    // Answers the screens and scenes a run waits for until it ends (a few at most).
    void Drain() {
        for (int i = 0; i < 8 && progression->mCachedCompleteChallengeIndex >= 0; ++i) {
            if (progression->mActionType == eActionType_Unlock) {
                AnswerUnlockScreen();
                continue;
            }
            cMsgProgressActionDone done(progression->mActionType);
            progression->ReceiveActionDoneMessage(done);
        }
    }
    // The front end's answer to an unlock screen: the new items seen, then done.
    void AnswerUnlockScreen() {
        Unlocks().ResetAllNewUnlocks();
        cMsgProgressActionDone done(eActionType_Unlock);
        progression->ReceiveActionDoneMessage(done);
    }

    cProgressionManager* progression = nullptr;
    Vyk::GameMemCardMan* memcard = nullptr;
    Vyk::FE::FrontEndManager* fe = nullptr;
    std::vector<std::string> trace;
    Capture capture;
    Postrel::SmartHandle handles[3];
};

// ---- Tables ------------------------------------------------------------------------------------

TEST_F(CareerTest, TablesCompleteFromTheDatabaseAndFaultyTablesReadEmpty) {
    Load(Rec("career_a", "  type = 9\n  key = 0x1234\n") + Rec("nowhere", "  type = 9\n  key = 0x1234\n") + Rec("goto_a"),
         "table tutorial\n" + Rec("tut_b") + Rec("demo_tutorial"));
    ASSERT_EQ(progression->HowManyChallenges(), 3);
    EXPECT_EQ(uint64_t(RecordAt(0).mKey), Attrib::StringToKey("career_a"));
    EXPECT_EQ(int32_t(RecordAt(0).mType), 3);
    EXPECT_EQ(progression->GetChallengeInfos()[0].map, 1);
    EXPECT_EQ(uint64_t(RecordAt(1).mKey), Attrib::StringToKey("nowhere")) << "unmatched: its own key";
    EXPECT_EQ(int32_t(RecordAt(1).mType), -1);
    EXPECT_FALSE(cProgressionManager::IsValidCareerChallengeType(RecordAt(1)));
    EXPECT_EQ(int32_t(progression->GetTutorialInfos()[0].icw->mType), 2);
    EXPECT_EQ(progression->FindIndex("goto_a"), 2);
    EXPECT_EQ(progression->FindIndex("demo_tutorial"), 1) << "then the tutorials";
    EXPECT_EQ(progression->FindIndex("absent"), -1);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t count;
    };
    std::vector<uint8_t> truncated = Table("table career\n" + Rec("career_a") + Rec("career_b"));
    truncated.resize(truncated.size() - 1);
    std::vector<uint8_t> huge = Table("table career\n" + Rec("career_a"));
    huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;  // 4 billion records in 296 bytes
    std::string many = "table tutorial\n";
    for (int i = 0; i < 32; ++i) many += Rec("career_a");
    std::vector<uint8_t> over = Table(many);  // 32 records, then the count says 200
    over.resize(8 + 200 * 288);
    over[3] = 200;
    std::vector<uint8_t> noNul = Table("table career\n" + Rec(std::string(31, 'x')));
    noNul[8 + 31] = 'y';  // the name fills its slot
    const Case cases[] = {{"count 0", Table("table career\n"), 0},
                          {"missing file", {}, 0},
                          {"short head", {0, 0, 0}, 0},
                          {"truncated", truncated, 0},
                          {"count past the file in 64 bits", huge, 0},
                          {"200 records", over, 180},
                          {"name without a terminator", noNul, 1}};
    for (const Case& c : cases) {
        progression->LoadFromBytes(c.bytes, {});
        EXPECT_EQ(progression->HowManyChallenges(), c.count) << c.what;
        EXPECT_TRUE(progression->GetOpenChallengeInfos().size() <= size_t(c.count)) << c.what;
    }
    EXPECT_EQ(uint64_t(RecordAt(0).mKey), Attrib::StringToKey((std::string(31, 'x') + "y").c_str())) << "read within its slot";
}

TEST_F(CareerTest, UnlockTableKeepsHeroAndAntiHeroRecordsAndIgnoresOtherTypes) {
    PointsUnlockManager points;
    points.LoadFromBytes(Table("table unlock\nrecord\n  package = \"a\"\n  points_type = 0\n  points = 5\nend\n"
                               "record\n  package = \"b\"\n  points_type = 2\nend\n"
                               "record\n  package = \"c\"\n  points_type = 1\n  points = 4000000000\nend\n"));
    ASSERT_EQ(points.GetList(0).size(), 1u);
    ASSERT_EQ(points.GetList(1).size(), 1u);
    EXPECT_EQ(uint32_t(points.GetList(1)[0].mPointsValue), 4000000000u);
    // Bytes off the records' alignment (a table inside a larger buffer) read the same.
    std::vector<uint8_t> shifted(1, 0xEE);
    const std::vector<uint8_t> table = Table("table unlock\nrecord\n  package = \"d\"\n  points_type = 1\n  points = 7\nend\n");
    shifted.insert(shifted.end(), table.begin(), table.end());
    points.LoadFromBytes(std::span<const uint8_t>(shifted).subspan(1));
    ASSERT_EQ(points.GetList(1).size(), 1u);
    EXPECT_EQ(Vyk::Challenge::SlotText(points.GetList(1)[0].mUnlockName), "d");
    EXPECT_EQ(uint32_t(points.GetList(1)[0].mPointsValue), 7u);
    EXPECT_TRUE(points.GetList(0).empty());
    std::vector<uint8_t> truncated = Table("table unlock\nrecord\nend\n");
    truncated.pop_back();
    points.LoadFromBytes(truncated);
    EXPECT_TRUE(points.GetList(0).empty() && points.GetList(1).empty());
}

// ---- Open challenges ---------------------------------------------------------------------------

TEST_F(CareerTest, OpenChallengesFollowTheGameMode) {
    const std::string career = Rec("career_a", "  required_hero = 10\n") + Rec("career_b", "  rank = 2\n") + Rec("goto_a", "  required_hero = 999\n");
    struct Case {
        Vyk::BE::GameMode mode;
        int32_t hero, rank;
        const char* open;  // by name initial letters of the career records: a, b, g
    };
    const Case cases[] = {{Vyk::BE::GM_Career, 0, 0, "g"},     {Vyk::BE::GM_Career, 10, 0, "ag"}, {Vyk::BE::GM_Career, 10, 2, "abg"},
                          {Vyk::BE::GM_QuickPlay, 10, 2, "g"}, {Vyk::BE::GM_PartyPlay, 10, 2, "g"}};
    for (const Case& c : cases) {
        Vyk::BE::GameBackEnd::sGameInfo.gameMode = c.mode;
        Profile().SetHeroPoints(c.hero);
        Profile().SetHeroRank(Vyk::BE::eProgressionRank(c.rank));
        Load(career, "table tutorial\n" + Rec("tut_b"));
        std::string open;
        for (const auto& info : progression->GetOpenChallengeInfos()) open += Vyk::Challenge::SlotText(info.icw->mName)[info.icw->mName[0] == 'c' ? 7 : 0];
        EXPECT_EQ(open, c.open) << c.mode << " " << c.hero << " " << c.rank;
        EXPECT_EQ(progression->IsChallengeActive(Attrib::StringToKey("goto_a")), true) << c.mode;
        EXPECT_EQ(progression->IsChallengeActive(Attrib::StringToKey("career_a")), std::strchr(c.open, 'a') != nullptr) << c.mode;
    }
    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Tutorial;
    progression->UpdateOpenChallenges();
    ASSERT_EQ(progression->GetOpenChallengeInfos().size(), 1u);
    EXPECT_EQ(Vyk::Challenge::SlotText(progression->GetOpenChallengeInfos()[0].icw->mName), "tut_b");
    Profile().MarkChallengeCompleted(0, eChallengeFlow_Win);
    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
    progression->UpdateOpenChallenges();
    EXPECT_FALSE(progression->IsOpenChallenge(Attrib::StringToKey("career_a"))) << "completed: no longer open";
}

// ---- Closing -----------------------------------------------------------------------------------

TEST_F(CareerTest, ClosingRecordsStatusPointsAndSavesOnceWon) {
    Load(Rec("career_a", "  reward_hero = 30\n  reward_antihero = 7\n  action = \"h:2\"\n") + Rec("career_b", "  reward_hero = 5\n  reward_antihero = 3\n"));
    Delivered();
    struct Step {
        const char* name;
        int32_t flow;
        int32_t status, hero, anti, heroRank;
        const char* delivered;
        size_t saves;
    };
    const Step steps[] = {
        {"career_b", eChallengeFlow_Lose, 0, 0, 0, 0, "", 0},              // losing records nothing
        {"career_a", eChallengeFlow_Win, 2, 30, 0, 2, "win", 1},           // won: points, actions, message, save
        {"career_a", eChallengeFlow_Win, 2, 30, 0, 2, "win", 2},           // again: no points, no actions
        {"career_a", eChallengeFlow_Kill, 4, 30, 7, 2, "win", 3},          // killed after a win: the anti-hero reward only
        {"career_b", eChallengeFlow_Kill, 4, 35, 10, 2, "win", 4},         // killed never won: both rewards
    };
    for (const Step& s : steps) {
        progression->CloseChallenge(s.name, s.flow);
        const int32_t index = progression->FindIndex(s.name);
        EXPECT_EQ(Profile().IsChallengeCompleted(index), s.status) << s.name << " " << s.flow;
        EXPECT_EQ(Profile().GetHeroPoints(), s.hero) << s.name << " " << s.flow;
        EXPECT_EQ(Profile().GetAntiHeroPoints(), s.anti) << s.name << " " << s.flow;
        EXPECT_EQ(int32_t(Profile().GetHeroRank()), s.heroRank) << s.name << " " << s.flow;
        EXPECT_EQ(Delivered().find(s.delivered) != std::string::npos, true) << s.name << " " << s.flow;
        EXPECT_EQ(Saves(), s.saves) << s.name << " " << s.flow;
        // Each finished run leaves the machine idle and the game unpaused.
        Drain();
        EXPECT_EQ(progression->mCachedCompleteChallengeIndex, -1) << s.name;
        EXPECT_FALSE(Held19()) << s.name;
    }
}

TEST_F(CareerTest, SavesWaitInOrderBehindAWaitingCommand) {
    Load(Rec("career_a"));
    memcard->ResetCovers(0);
    progression->SaveProgression();
    progression->SaveProgression();
    ASSERT_EQ(memcard->GetPosted().size(), 3u);
    EXPECT_EQ(memcard->GetPosted()[0].mCommand, Vyk::GMCT_ResetCovers);
    Profile().SetAutoSave(false);
    progression->SaveProgression();
    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Replay;
    Profile().SetAutoSave(true);
    progression->SaveProgression();
    EXPECT_EQ(memcard->GetPosted().size(), 3u) << "no save without auto-save or in a replay";
}

// ---- Completion actions ------------------------------------------------------------------------

TEST_F(CareerTest, ActionsRunInOrderAndWaitOnlyForTheirOwnDoneMessage) {
    Load(Rec("career_a", "  action = \"h:3\"\n  action = \"a:2\"\n  action = \"r:1\"\n  action = \"o:ID_NEXT\"\n"));
    const uint32_t before = Profile().GetCareerObjectiveTextHALHash();
    progression->CloseChallenge("career_a", eChallengeFlow_Win);
    EXPECT_EQ(int32_t(Profile().GetHeroRank()), 3);
    EXPECT_EQ(int32_t(Profile().mProgressionData.mAntiHeroRank), 2);
    EXPECT_EQ(progression->mActionType, eActionType_ROP) << "the cut-scene waits";
    EXPECT_TRUE(ProgressionPaused());
    cMsgProgressActionDone other(eActionType_Screen);
    progression->ReceiveActionDoneMessage(other);
    EXPECT_EQ(progression->mActionType, eActionType_ROP) << "another type's done message is ignored";
    EXPECT_EQ(Profile().GetCareerObjectiveTextHALHash(), before);
    cMsgProgressActionDone rop(eActionType_ROP);
    progression->ReceiveActionDoneMessage(rop);
    EXPECT_EQ(Profile().GetCareerObjectiveTextHALHash(), Qe::Localizer::LocalizerManager::StringHash("ID_NEXT"));
    EXPECT_EQ(progression->mOldCareerObjective, before);
    EXPECT_NE(Delivered().find("screen fe/career/G69_CareerStatus"), std::string::npos) << "a career type: the status screen";
    Drain();
    EXPECT_EQ(progression->mCachedCompleteChallengeIndex, -1);
    EXPECT_FALSE(Held19()) << "state 19 pulled once";
}

// What a win's own actions open counts for that win: once the actions have run, the step reached,
// the objective bar and the career status's new-challenge flag are those of the career as it then
// stands, not as it stood before the actions. career_b (step 21) opens by the win's points, or by
// the rank an action gives when it asks for one, which only an unlock's look at the open
// challenges after the rank sees; "later" (step 22) is the next chapter's challenge.
TEST_F(CareerTest, WhatAWinsActionsOpenIsTheStepTheCareerReportsAfterThem) {
    struct Case {
        const char* what;
        const char* actions;  // career_a's
        int32_t rankOfB;
        int32_t step;
        bool bOpen, newChallenge;
        float bar;
    };
    const Case cases[] = {
        // The win opened career_b, a new chapter: a full bar (not 15 points of the 10 to 60 towards
        // "later"), kept through an unlock that opens nothing.
        {"opened by the points", "  action = \"u:u=g:zz\"\n", 0, 21, true, true, 1.0f},
        {"opened by the rank an action gives", "  action = \"h:2\"\n  action = \"u:u=g:zz\"\n", 2, 21, true, true, 1.0f},
        // The rank comes after the last look at what is open: nothing opens until the next one.
        {"a rank given after the unlock", "  action = \"u:u=g:zz\"\n  action = \"h:2\"\n", 2, 11, false, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
        for (int32_t i = 0; i < 3; ++i) Profile().MarkChallengeCompleted(i, cProgressionManager::kStatusNotCompleted);
        Profile().SetHeroPoints(5);
        Profile().SetHeroRank(Vyk::BE::eProgressionRank(0));
        Load(Rec("career_a", std::string("  chapter = \"11\"\n  reward_hero = 10\n") + c.actions) +
             Rec("career_b", "  chapter = \"21\"\n  required_hero = 10\n  rank = " + std::to_string(c.rankOfB) + "\n") +
             Rec("later", "  chapter = \"22\"\n  required_hero = 60\n"));
        progression->SwitchProfile();
        ASSERT_EQ(progression->GetChapterOpen(), 11);
        progression->CloseChallenge("career_a", eChallengeFlow_Win);
        EXPECT_NE(Delivered().find("screen fe/career/G69_CareerStatus"), std::string::npos) << "the status screen after the actions";
        EXPECT_EQ(progression->GetChapterOpen(), c.step);
        EXPECT_EQ(progression->IsOpenChallenge(Attrib::StringToKey("career_b")), c.bOpen);
        EXPECT_EQ(bool(progression->mIsNewChallengeUnlocked), c.newChallenge) << "the status screen's new-challenge line";
        EXPECT_FLOAT_EQ(progression->mCurrentCareerObjProgress, c.bar);
        Drain();
        EXPECT_EQ(progression->mCachedCompleteChallengeIndex, -1);
        EXPECT_EQ(progression->GetChapterOpen(), c.step) << "after the actions ended";
    }
}

TEST_F(CareerTest, EveryLetterHasItsEffectAndTheNextActionRuns) {
    struct Case {
        const char* action;
        std::function<bool(CareerTest&)> done;
    };
    const Case cases[] = {
        {"u:u=g:zz;u=o:bench", [](CareerTest& t) { return t.Unlocked(Vyk::BE::eUNLOCK_CLOTHING, "zz") && t.Unlocked(Vyk::BE::eUNLOCK_MOVABLEOBJECTS, "bench"); }},
        {"c:yoln_1_7", [](CareerTest& t) { return t.Pending(12); }},
        {"o:ID_X", [](CareerTest& t) { return t.Profile().GetCareerObjectiveTextHALHash() == Qe::Localizer::LocalizerManager::StringHash("ID_X"); }},
        {"a:3", [](CareerTest& t) { return int32_t(t.Profile().mProgressionData.mAntiHeroRank) == 3; }},
        {"h:2", [](CareerTest& t) { return t.Profile().GetHeroRank() == 2; }},
        {"s:signup:goto_a", [](CareerTest& t) { return t.progression->mSignUpActivity != nullptr; }},
        {"f:42", [](CareerTest& t) { return t.Unlocks().IsUnlocked(Vyk::BE::eUNLOCK_FREESKATE, uint64_t(42)); }},
        {"m:kelvo_2_1", [](CareerTest& t) { return t.Calls().mLastPlayedCall == 13; }},
        {"z:1", [](CareerTest&) { return true; }},
    };
    for (const Case& c : cases) {
        Profile().MarkChallengeCompleted(0, 3);
        Unlocks().Lock(Vyk::BE::eUNLOCK_FREESKATE, 0);
        ResetCalls();
        progression->mSignUpActivity = nullptr;
        Load(Rec("career_a", std::string("  action = \"") + c.action + "\"\n  action = \"f:77\"\n"));
        progression->CloseChallenge("career_a", eChallengeFlow_Win);
        Drain();
        EXPECT_TRUE(c.done(*this)) << c.action;
        EXPECT_TRUE(Unlocks().IsUnlocked(Vyk::BE::eUNLOCK_FREESKATE, uint64_t(77))) << c.action << ": the next action ran";
        EXPECT_EQ(progression->mCachedCompleteChallengeIndex, -1) << c.action;
        EXPECT_FALSE(Held19()) << c.action;
    }
}

TEST_F(CareerTest, CutSceneActionsPlayTheirEntryOrContinue) {
    struct Case {
        const char* action;
        bool waits;
    };
    const Case cases[] = {{"r:5", false}, {"r:1", true}, {"r:0", true}, {"r:12", false}, {"r", true}, {"r:x", false}};
    for (const Case& c : cases) {
        Profile().MarkChallengeCompleted(0, 3);
        Load(Rec("career_a", std::string("  action = \"") + c.action + "\"\n  action = \"h:1\"\n"));
        Profile().SetHeroRank(Vyk::BE::eProgressionRank(0));
        progression->CloseChallenge("career_a", eChallengeFlow_Win);
        EXPECT_EQ(progression->mActionType == eActionType_ROP, c.waits) << c.action;
        EXPECT_EQ(int32_t(Profile().GetHeroRank()), c.waits ? 0 : 1) << c.action << ": the next action";
        Drain();
        EXPECT_EQ(int32_t(Profile().GetHeroRank()), 1) << c.action;
        EXPECT_EQ(progression->mCachedCompleteChallengeIndex, -1) << c.action;
        EXPECT_FALSE(Held19()) << c.action;
    }
}

TEST_F(CareerTest, ScreenFormsWaitContinueOrEndTheList) {
    struct Case {
        const char* action;
        bool waits;
        bool next;  // the action after it ran
    };
    const Case cases[] = {{"s:101:endtutorial101", true, true},
                          {"s:signup:goto_a", false, true},
                          {"s:1signup:goto_a", false, true},
                          {"s:bogus", false, false},
                          {"s", false, false}};
    for (const Case& c : cases) {
        Profile().MarkChallengeCompleted(0, 3);
        Load(Rec("career_a", std::string("  action = \"") + c.action + "\"\n  action = \"h:1\"\n"));
        Profile().SetHeroRank(Vyk::BE::eProgressionRank(0));
        progression->mSignUpActivity = nullptr;
        progression->CloseChallenge("career_a", eChallengeFlow_Win);
        const bool waiting = progression->mActionType == eActionType_Screen && progression->mCachedCompleteChallengeIndex >= 0 &&
                             progression->mActionIndex == 1;
        EXPECT_EQ(waiting, c.waits) << c.action;
        if (waiting) {
            EXPECT_NE(Delivered().find("screen fe/career/G25_Generic101"), std::string::npos);
        }
        Drain();
        EXPECT_EQ(int32_t(Profile().GetHeroRank()), c.next ? 1 : 0) << c.action;
        EXPECT_EQ(progression->mCachedCompleteChallengeIndex, -1) << c.action << ": ended through the finishing steps";
        EXPECT_FALSE(Held19()) << c.action;
        if (std::strstr(c.action, "signup")) {
            EXPECT_NE(progression->mSignUpActivity, nullptr) << c.action;
        }
    }
}

TEST_F(CareerTest, UnlockActionsGrantTheirItemsAndSponsorsAnnounceOnlyWhenNew) {
    struct Case {
        const char* what;
        bool boardHeld;
        const char* slot;
        bool announced;
    };
    const Case cases[] = {
        {"board sponsor, none held", false, "u:u=s:Board;u=s:CAS_alder", true},
        {"board sponsor, one held", true, "u:u=s:Board;u=s:CAS_alder", false},
        {"shoe flag then board held", true, "u:u=s:Shoe;u=s:CAS_alder", true},
        {"no flag", false, "u:u=s:CAS_alder", false},
    };
    for (const Case& c : cases) {
        Unlocks().ResetCareerUnlocks();
        if (c.boardHeld) Unlocks().Unlock(Vyk::BE::eUNLOCK_PACKAGES, UnlockablesBackEndCore::GetStringHash("reward_board_birch"));
        trace.clear();
        progression->DoUnlocks(c.slot);
        const bool shown = Traced("CentralHUD::ShowNewSponsor $CAS_alder");
        EXPECT_EQ(shown, c.announced) << c.what;
        EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_SPONSORSHIP, "CAS_alder")) << c.what;
        EXPECT_EQ(progression->mNextSponsorBoard || progression->mNextSponsorShoe, false) << c.what;
        if (std::strstr(c.slot, "s:Board")) {
            EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_SPONSORSHIP, "Board")) << c.what;
        }
    }
    progression->DoUnlocks("u:u=c:7;junk;u=g:hat;u=q:nothing;u=l:park;u=p:reward_demo;u=x");
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_CHARACTERS, "7"));
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_CLOTHING, "HAT")) << "the hash ignores case";
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_LOCATIONS, "park"));
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, "reward_demo"));
    // The package's movable object, under the id the career's own "o:demo_bench" unlock gives and
    // the level's bench record is unlocked by: a package granting another id leaves the bench locked.
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_MOVABLEOBJECTS, "demo_bench")) << "the package's movable object";
    EXPECT_FALSE(Unlocks().IsUnlocked(Vyk::BE::eUNLOCK_CLOTHING, "nothing"));
}

// The disc's first career win offers the board sponsor: its unlock action arms the board flag and
// grants the "Board" sponsorship with the brand, so the new sponsor is announced and the sponsor
// flow has a kind to offer.
TEST_F(CareerTest, TheDiscsSchoolyardContestOffersTheBoardSponsor) {
    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
    progression->LoadFromBytes(Table(ReadFile(std::string(CORVALO_SOURCE_DIR) + "/tools/disc/progression/wii_progress.txt")),
                               Table("table tutorial\n"));
    const int32_t index = progression->FindIndex("schoolyard_contest01");
    ASSERT_GE(index, 0);
    std::string unlockSlot;
    for (const auto& slot : RecordAt(index).mActions)
        if (Vyk::Challenge::SlotText(slot).substr(0, 2) == "u:") unlockSlot = Vyk::Challenge::SlotText(slot);
    ASSERT_FALSE(unlockSlot.empty()) << "the contest unlocks nothing";
    Unlocks().ResetCareerUnlocks();
    trace.clear();
    progression->DoUnlocks(unlockSlot);
    EXPECT_TRUE(Traced("CentralHUD::ShowNewSponsor $CAS_alder")) << unlockSlot;
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_SPONSORSHIP, "Board")) << unlockSlot;
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_SPONSORSHIP, "CAS_alder")) << unlockSlot;
}

TEST_F(CareerTest, OnOpenTokensApplyToTheCompletedRecord) {
    Load(Rec("career_a", "  action = \"m:yoln_4_1\"\n") + Rec("career_b", "  required_hero = 1\n  onopen = \"m=kelvo_4_2;s=101:3;p=reward_demo;o=ID_OPEN;x=1\"\n") +
         Rec("goto_a", "  reward_hero = 1\n") + Rec("demo_next_contest", "  required_hero = 2\n  onopen = \"m=2917;s=101:4\"\n"));
    // goto_a's win opens career_b: its m= is refused (goto_a had no m yet: appended), s=101 appended.
    progression->CloseChallenge("goto_a", eChallengeFlow_Win);
    Drain();
    const cImportedChallengeWrapper& goto_a = RecordAt(2);
    EXPECT_EQ(Vyk::Challenge::SlotText(goto_a.mActions[0]), "m=kelvo_4_2");
    EXPECT_EQ(Vyk::Challenge::SlotText(goto_a.mActions[1]), "s=101:3");
    EXPECT_EQ(goto_a.mActions[2][0], '\0');
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, "reward_demo"));
    EXPECT_EQ(Profile().GetCareerObjectiveTextHALHash(), Qe::Localizer::LocalizerManager::StringHash("ID_OPEN"));
    EXPECT_EQ(progression->mCameramanSpeechCall, Vyk::FE::eIncomingCalls_Unknown) << "commented and cleared at the end";
    EXPECT_EQ(Calls().mLastPlayedCall, Vyk::FE::eIncomingCalls(41)) << "the call kelvo_4_2 played";

    // An "m" action already there: the m= token of the next opening is not appended again.
    cImportedChallengeWrapper& a = const_cast<cImportedChallengeWrapper&>(RecordAt(0));
    progression->ApplyOnOpenActions(RecordAt(3), a);
    EXPECT_EQ(Vyk::Challenge::SlotText(a.mActions[0]), "m:yoln_4_1");
    EXPECT_EQ(Vyk::Challenge::SlotText(a.mActions[1]), "s=101:4");
    // Full slots and long tokens are dropped.
    cImportedChallengeWrapper full = a;
    for (auto& slot : full.mActions) std::strcpy(slot, "h:1");
    cImportedChallengeWrapper opener{};
    std::strcpy(opener.mOnOpenAction, "s=101:5");
    progression->ApplyOnOpenActions(opener, full);
    for (const auto& slot : full.mActions) EXPECT_EQ(Vyk::Challenge::SlotText(slot), "h:1");
    cImportedChallengeWrapper empty{};
    std::strcpy(opener.mOnOpenAction, ("s=101:" + std::string(26, '9')).c_str());  // 32 characters
    progression->ApplyOnOpenActions(opener, empty);
    EXPECT_EQ(empty.mActions[0][0], '\0');
}

TEST_F(CareerTest, SingleInstanceCameramanSpeechesRunOncePerProgram) {
    Load(Rec("career_a"));
    EXPECT_TRUE(progression->ValidCameramanSpeech("2917", false));
    EXPECT_TRUE(progression->ValidCameramanSpeech("2917abc", true));
    EXPECT_FALSE(progression->ValidCameramanSpeech("2917", false));
    EXPECT_TRUE(progression->ValidCameramanSpeech("2918", true));
    EXPECT_TRUE(progression->ValidCameramanSpeech("2918", true));
}

// ---- Queries -----------------------------------------------------------------------------------

TEST_F(CareerTest, ChaptersAndObjectiveProgress) {
    Load(Rec("career_a", "  chapter = \"12\"\n") + Rec("career_b", "  chapter = \"13\"\n  required_hero = 40\n") + Rec("goto_a", "  chapter = \"9\"\n"));
    EXPECT_EQ(progression->GetChapterOpen(), 9) << "chapters compare as text: \"9\" > \"12\"";

    Load(Rec("career_a", "  chapter = \"22\"\n") + Rec("career_b", "  chapter = \"23\"\n  required_hero = 50\n"));
    EXPECT_FALSE(progression->IsMOModeOpen()) << "chapter 22";
    Profile().SetHeroPoints(50);
    progression->UpdateOpenChallenges();
    progression->SwitchProfile();
    EXPECT_TRUE(progression->IsMOModeOpen()) << "chapter 23";

    // The next chapter's challenge waits for rank 3, so its points alone never open it.
    struct Case {
        int32_t hero, base, target;
        float progress;
    };
    const Case cases[] = {{10, 10, 10, 1.0f}, {15, 10, 20, 0.5f}, {30, 10, 20, 1.0f}, {11, 10, 13, 1.0f / 3.0f}};
    for (const Case& c : cases) {
        Profile().SetHeroPoints(c.hero);
        Load(Rec("career_a", "  chapter = \"11\"\n  required_hero = " + std::to_string(c.base) + "\n") +
             Rec("career_b", "  chapter = \"12\"\n  rank = 3\n  required_hero = " + std::to_string(c.target) + "\n"));
        progression->SwitchProfile();
        progression->mCachedCompleteChallengeIndex = 0;
        EXPECT_FLOAT_EQ(progression->CalculateCareerObjectiveProgress(), c.progress) << c.hero << " " << c.base << " " << c.target;
        progression->mCachedCompleteChallengeIndex = -1;
    }
}

// Loading another profile: its chapter, not the one cached for the profile before, and no
// "new chapter" for what was only a change of profile.
TEST_F(CareerTest, AProfileLoadTakesThatProfilesChapter) {
    Load(Rec("career_a", "  chapter = \"5\"\n") + Rec("career_b", "  chapter = \"8\"\n  required_hero = 50\n"));
    Profile().SetHeroPoints(0);
    Vyk::MemCard::AnnounceProfileLoaded(true);
    EXPECT_EQ(progression->GetChapterOpen(), 5);
    Profile().SetHeroPoints(50);  // the second profile's career
    Vyk::MemCard::AnnounceProfileLoaded(true);
    EXPECT_EQ(progression->GetChapterOpen(), 8);
    EXPECT_EQ(progression->mNewChapter, 0);
}

// The same through written profiles on a flash folder: slot 1 (chapter 5), then slot 2 (chapter
// 8); a load refused for its CRC tells the career nothing, so its chapter is not recomputed.
TEST_F(CareerTest, WrittenProfilesLoadTheirChaptersAndARefusedOneRecomputesNothing) {
    namespace fs = std::filesystem;
    Load(Rec("career_a", "  chapter = \"5\"\n") + Rec("career_b", "  chapter = \"8\"\n  required_hero = 50\n"));
    std::string folder = (fs::temp_directory_path() / "corvalo-career-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    ASSERT_TRUE(platform::nand::Mount(folder));
    Vyk::MemCard::FileProfiles file;
    ASSERT_TRUE(file.Create());
    ASSERT_TRUE(file.WriteDefaultDataToDisk());
    for (const auto& [slot, hero] : {std::pair{1, 0}, std::pair{2, 50}}) {
        Profile().mSettingsData.mProfileNumber = slot;
        Profile().SetHeroPoints(hero);
        Profile().SetProfileName(("P" + std::to_string(slot)).c_str(), slot);
        ASSERT_TRUE(file.WriteToDisk()) << slot;
    }
    const auto loadSlot = [&](int32_t slot) {
        Profile().mSettingsData.mProfileNumber = slot;
        return file.ReadFromDisk();
    };
    ASSERT_TRUE(loadSlot(1));
    EXPECT_EQ(progression->GetChapterOpen(), 5);
    ASSERT_TRUE(loadSlot(2));
    EXPECT_EQ(progression->GetChapterOpen(), 8);
    EXPECT_EQ(progression->mNewChapter, 0) << "a change of profile is no new chapter";

    // Slot 1's block damaged behind its CRC: the defaults load silently.
    const std::string host = folder + std::string(platform::nand::kHomeDir) + "/profiles";
    {
        std::fstream f(host, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(Vyk::MemCard::FileProfiles::BlockOffset(1) + 9000));
        f.put(char(0x5A));
    }
    const int changes = Vyk::MemCard::AnnouncedProfileChanges();
    EXPECT_FALSE(loadSlot(1));
    EXPECT_TRUE(file.LastReadWasRefused());
    EXPECT_EQ(Vyk::MemCard::AnnouncedProfileChanges(), changes);
    EXPECT_EQ(Profile().GetHeroPoints(), 0) << "the defaults";
    EXPECT_EQ(progression->GetChapterOpen(), 8) << "not recomputed";
    platform::nand::Unmount();
    std::error_code ec;
    fs::remove_all(folder, ec);
}

TEST_F(CareerTest, SponsorPickedGrantsItsPackageAndIgnoresBadMessages) {
    Load(Rec("board_sponsor_picked"));
    struct Case {
        int32_t type, brand;
        const char* package;  // null: ignored
    };
    const Case cases[] = {{0, 0, "reward_board_alder"}, {1, 8, "reward_shoes_arc"}, {2, 12, "reward_trucks_anvil"},
                          {4, 0, nullptr},              {-1, 0, nullptr},         {0, 39, nullptr}};
    for (const Case& c : cases) {
        const int32_t count = Unlocks().GetUnlockableCount();
        cMsgSponsorPicked picked(c.type, c.brand);
        progression->ReceiveSponsorPickedMessage(picked);
        if (c.package) {
            EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, c.package)) << c.package;
        } else {
            EXPECT_EQ(Unlocks().GetUnlockableCount(), count) << c.type << " " << c.brand;
        }
    }
    EXPECT_EQ(progression->GetBoardSponsor(), 0);
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_BOARDACCESSORIES, "alder_deck"));
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_BOARDACCESSORIES, "alder_wheels")) << "every package the name begins";
    EXPECT_EQ(progression->GetShoesSponsor(), 1) << "arc";
    EXPECT_EQ(progression->GetTrucksSponsor(), 0);
    EXPECT_EQ(Profile().IsChallengeCompleted(0), eChallengeFlow_Win) << "board_sponsor_picked closed as won";
}

// A pick gives its hero rank only to a player below it: a pro (rank 2) who picks a board sponsor
// (rank 1) stays a pro, and career_b, which asks for a pro, stays open through the pick's close.
// The truck and wheel picks give rank 2 only as the second of the pair.
TEST_F(CareerTest, ASponsorPickRaisesTheHeroRankAndNeverLowersIt) {
    struct Case {
        int32_t rankBefore, type, brand;
        int32_t otherOfThePair;  // the truck or wheel sponsor already picked, -1 none
        int32_t rankAfter;
    };
    const Case cases[] = {{0, 0, 0, -1, 1},  {2, 0, 0, -1, 2},  {3, 0, 0, -1, 3},   {1, 1, 8, -1, 3},
                          {1, 2, 12, 16, 2}, {3, 2, 12, 16, 3}, {2, 3, 16, 12, 2},  {0, 2, 12, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rankBefore) + " " + std::to_string(c.type));
        Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
        for (int32_t i = 0; i < 2; ++i) Profile().MarkChallengeCompleted(i, cProgressionManager::kStatusNotCompleted);
        for (int32_t type = 0; type < 4; ++type) Profile().mProgressionData.mSponsor[type] = -1;
        if (c.otherOfThePair >= 0) Profile().mProgressionData.mSponsor[c.type == 2 ? 3 : 2] = c.otherOfThePair;
        Unlocks().ResetCareerUnlocks();
        Profile().SetHeroPoints(0);
        Profile().SetHeroRank(Vyk::BE::eProgressionRank(c.rankBefore));
        Load(Rec("board_sponsor_picked") + Rec("career_b", "  rank = 2\n"));
        const bool proOpen = c.rankBefore >= 2;
        ASSERT_EQ(progression->IsOpenChallenge(Attrib::StringToKey("career_b")), proOpen);
        cMsgSponsorPicked picked(c.type, c.brand);
        progression->ReceiveSponsorPickedMessage(picked);
        Drain();
        EXPECT_EQ(int32_t(Profile().GetHeroRank()), c.rankAfter);
        if (c.type == 0) {
            EXPECT_EQ(Profile().IsChallengeCompleted(0), eChallengeFlow_Win) << "the pick's own record closed";
            EXPECT_EQ(progression->IsOpenChallenge(Attrib::StringToKey("career_b")), c.rankAfter >= 2) << "what the rank opens";
        }
    }
}

// ---- Packages and points -----------------------------------------------------------------------

TEST_F(CareerTest, PackagesGrantTheirItemsOnceAndRulePackagesByRule) {
    Load(Rec("career_a"));
    PackageUnlockManager& packages = progression->GetPointsUnlockManager().GetPackageUnlockManager();
    const int32_t counted = Profile().GetNumPackageUnlocked(Vyk::BE::kCurrentProfile);
    EXPECT_TRUE(packages.Unlock("reward_board"));
    EXPECT_FALSE(packages.Unlock("reward_board")) << "twice: nothing";
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, "reward_board"));
    EXPECT_FALSE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, "reward_board_alder")) << "only the name asked is recorded";
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_BOARDACCESSORIES, "alder_deck"));
    EXPECT_TRUE(Unlocks().IsUnlocked(Vyk::BE::eUNLOCK_FREESKATE, uint64_t(Vyk::BE::GameBackEnd::GetLevelID("London"))));
    EXPECT_TRUE(Unlocks().IsUnlocked(Vyk::BE::eUNLOCK_CHARACTERS, uint64_t(int64_t(-3)))) << "sign-extended";
    EXPECT_FALSE(Unlocks().IsUnlocked(Vyk::BE::eUNLOCK_CELLCALL, "yoln_1_4")) << "a call is queued, not recorded";
    EXPECT_TRUE(Pending(7));
    EXPECT_EQ(Profile().GetNumPackageUnlocked(Vyk::BE::kCurrentProfile), counted + 1);

    EXPECT_FALSE(packages.Unlock("reward_board_special"));
    EXPECT_EQ(Profile().GetNumPackageUnlocked(Vyk::BE::kCurrentProfile), counted + 2) << "counted without a board";
    EXPECT_FALSE(PackageUnlockManager::IsCareerProgressionPackage("reward_default"));
    EXPECT_FALSE(PackageUnlockManager::IsCareerProgressionPackage("reward_multiplayer09"));
    EXPECT_TRUE(PackageUnlockManager::IsCareerProgressionPackage("reward_multiplaye"));
    packages.Unlock("reward_wheels_sponsors");
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_SPONSORSHIP, "Wheel"));
    for (const char* brand : SponsorBrands::kWheel) EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_SPONSORSHIP, (std::string("CAS_") + brand).c_str()));
}

// The sponsor batches and the unlock screen speak through the speech director when there is one.
TEST_F(CareerTest, SponsorBatchesAndTheUnlockScreenSpeak) {
    Load(Rec("career_a"));
    PackageUnlockManager& packages = progression->GetPointsUnlockManager().GetPackageUnlockManager();
    packages.Unlock("reward_wheels_sponsors");  // no director yet: the batch alone
    dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::Instance();
    spchtest::PostRecorder posts;
    packages.Unlock("reward_trucks_sponsors");
    Unlocks().AddNewItem(Vyk::BE::tGenericUnlockItem{});
    Unlocks().ShowFEUnlockScreen();
    std::string said;
    for (size_t i = 0; i < posts.Count(); ++i) {
        said += (said.empty() ? "" : "; ") + std::to_string(posts.Get(i).event);
        for (uint32_t p : posts.Get(i).parms) said += " " + std::to_string(p);
    }
    EXPECT_EQ(said, "37 2048 0 4096 0 32768; 37 4096 0 4096 0 0") << "the truck sponsor, then the mentor's new unlock";
    EXPECT_NE(std::find(trace.begin(), trace.end(), "SpeechSystem::PlayTruckSponsorPicked"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "SpeechSystem::PlayMentorNewUnlock"), trace.end());
    dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::Destroy();
}

TEST_F(CareerTest, PointsMultiplayerAndHallOfMeatRewards) {
    Load(Rec("career_a"), "table tutorial\n",
         "table unlock\nrecord\n  package = \"reward_demo\"\n  points_type = 0\n  points = 0\nend\n"
         "record\n  package = \"reward_rebel\"\n  points_type = 1\n  points = 5\nend\n");
    PointsUnlockManager& points = progression->GetPointsUnlockManager();
    points.DoPointsUnlocks();
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, "reward_demo")) << "threshold 0 at once";
    EXPECT_FALSE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, "reward_rebel"));
    Profile().SetAntiHeroPoints(5);
    points.DoPointsUnlocks();
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, "reward_rebel"));

    struct Case {
        int32_t before;
        const char* granted;
    };
    const Case cases[] = {{8, nullptr}, {9, "reward_multiplayer01"}, {11, "reward_multiplayer02"}, {39, "reward_multiplayer08"}};
    for (const Case& c : cases) {
        Unlocks().ResetCareerUnlocks();
        Profile().mProgressionData.mNumMultChallengeCompleted = c.before;
        const bool result = progression->CheckForMultiplayerUnlocks(false);
        EXPECT_EQ(int32_t(Profile().mProgressionData.mNumMultChallengeCompleted), c.before + 1);
        int32_t packagesHeld = 0;
        for (int32_t i = 0; i < Unlocks().GetUnlockableCount(); ++i) packagesHeld += Unlocks().GetItem(i).mCategory == uint32_t(Vyk::BE::eUNLOCK_PACKAGES);
        EXPECT_EQ(packagesHeld, c.granted ? 1 : 0) << c.before;
        if (c.granted) {
            EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, c.granted)) << c.before;
        }
        EXPECT_EQ(result, c.before == 11) << "only reward_multiplayer02 has items here";
    }

    Vyk::BE::StatsBackEnd& stats = *Vyk::BE::BackEndManager::Get<Vyk::BE::StatsBackEnd>();
    for (int32_t group : {1, 2, 3, 12, 13, 14}) stats.mHOMStatsInfo[group].mStatisticValue = 20u;
    cMsgHoMStatsUpdated update;
    points.OnHoMStatsUpdated(update);
    EXPECT_FALSE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, "skeleton_costume")) << "six of seven";
    stats.mHOMStatsInfo[15].mStatisticValue = 19u;
    points.OnHoMStatsUpdated(update);
    EXPECT_FALSE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, "skeleton_costume")) << "six of seven, the seventh one short";
    stats.mHOMStatsInfo[15].mStatisticValue = 25u;
    points.OnHoMStatsUpdated(update);
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, "skeleton_costume"));
}

TEST_F(CareerTest, ResetCareerDataClearsTheCareerAndPostsASave) {
    Load(Rec("career_a", "  reward_hero = 10\n"));
    progression->CloseChallenge("career_a", eChallengeFlow_Win);
    Drain();
    Profile().SetBestScores(0, 99.0f);
    Profile().SetIncomingCallStatus(5, 1);
    memcard->ClearPosted();
    progression->ResetCareerData();
    EXPECT_EQ(Profile().IsChallengeCompleted(0), 3);
    EXPECT_EQ(Profile().GetHeroPoints(), 0);
    EXPECT_EQ(Profile().GetBestScores(0), 0.0f);
    EXPECT_EQ(Profile().GetIncomingCallStatus(5), 0);
    EXPECT_EQ(Profile().GetSponsor(0), -1);
    EXPECT_EQ(Profile().GetCareerObjectiveTextHALHash(), 0x19E6610Fu);
    EXPECT_FALSE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, "reward_default")) << "packages locked";
    ASSERT_EQ(memcard->GetPosted().size(), 2u);
    EXPECT_EQ(memcard->GetPosted()[0].mCommand, Vyk::GMCT_ResetCovers);
    EXPECT_EQ(memcard->GetPosted()[1].mCommand, Vyk::GMCT_SaveProfiles);
}

TEST_F(CareerTest, TutorialWinRunsItsActionsWithoutPoints) {
    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_CareerTutorial;
    Load(Rec("career_a"), "table tutorial\n" + Rec("demo_tutorial", "  action = \"h:2\"\n  action = \"s:101:endtutorial\"\n  reward_hero = 50\n"));
    progression->CloseChallenge("demo_tutorial", eChallengeFlow_Win);
    EXPECT_EQ(int32_t(Profile().GetHeroRank()), 2);
    EXPECT_FLOAT_EQ(progression->mTutorialChallengeCnt, 1.0f);
    EXPECT_TRUE(Traced("cChallengeFlowManager::SkipTutorials"));
    // No challenge runs here, so the flow starts the career at once: its four hero points, none of
    // the tutorial's 50.
    EXPECT_TRUE(Traced("cChallengeFlowManager::StartCareerFlow"));
    EXPECT_EQ(Vyk::BE::GameBackEnd::sGameInfo.gameMode, Vyk::BE::GM_Career);
    EXPECT_EQ(Profile().GetHeroPoints(), 4);
}

// ---- The demo disc -----------------------------------------------------------------------------

TEST_F(CareerTest, DemoContestWonEndToEnd) {
    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
    progression->GetPointsUnlockManager().LoadFromBytes(Table(ReadFile(std::string(CORVALO_SOURCE_DIR) + "/tools/disc/progression/wii_unlocks.txt")));
    progression->LoadFromBytes(Table(ReadFile(std::string(CORVALO_SOURCE_DIR) + "/tools/disc/progression/wii_progress.txt")),
                               Table(ReadFile(std::string(CORVALO_SOURCE_DIR) + "/tools/disc/progression/wii_tutorials.txt")));
    progression->InitHandlers();
    Delivered();
    const int32_t index = progression->FindIndex("demo_score_contest");
    ASSERT_EQ(index, 0);
    EXPECT_FALSE(progression->IsOpenChallenge(Attrib::StringToKey("demo_next_contest")));
    const int32_t before = Unlocks().GetUnlockableCount();
    // Closed the way the contest's script closes it.
    ChallengeRuntime::cActivity* contest = Contest();
    ASSERT_NE(contest, nullptr);
    lua_State* L = Challenges().ChallengeRuntime->LuaStateManager->GetLuaState();
    auto* handle = static_cast<Vyk::tProviderUserdata*>(lua_newuserdata(L, sizeof(Vyk::tProviderUserdata)));
    *handle = Vyk::tProviderUserdata{nullptr, nullptr, contest->GetStateGraph().GetHandle()};
    luaL_getmetatable(L, Vyk::kMultiDataProviderMetaTable);
    lua_setmetatable(L, -2);
    lua_setglobal(L, "act");
    EXPECT_EQ(challenge_test::RunAs(Challenges(), "Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)", contest), "nil");
    EXPECT_EQ(Profile().GetHeroPoints(), 100);
    EXPECT_EQ(Profile().IsChallengeCompleted(index), eChallengeFlow_Win);
    EXPECT_TRUE(progression->IsOpenChallenge(Attrib::StringToKey("demo_next_contest"))) << "its threshold reached";
    EXPECT_FALSE(progression->IsOpenChallenge(Attrib::StringToKey("demo_far_contest")));
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_CLOTHING, "cl_crew_cap"));
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_LOCATIONS, "demo_east"));
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, "reward_demo")) << "the unlock table's package";
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_CLOTHING, "cl_crew_tee"));
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_LOCATIONS, "demo_park"));
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_MOVABLEOBJECTS, "demo_bench")) << "the package's bench";
    EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_PACKAGES, "reward_next")) << "the neighbour's on-open package";
    EXPECT_EQ(Unlocks().GetUnlockableCount(), before + 7) << "the u action's two, two packages and three items";
    EXPECT_EQ(progression->mActionType, eActionType_Unlock) << "the unlock screen for the new items";
    EXPECT_EQ(Delivered(), "win, screen fe/career/G23_Unlock");
    EXPECT_EQ(Saves(), 1u);
    AnswerUnlockScreen();
    EXPECT_EQ(progression->mCachedCompleteChallengeIndex, -1);
    EXPECT_EQ(Profile().GetCareerObjectiveTextHALHash(), Qe::Localizer::LocalizerManager::StringHash("ID_OBJ_DEMO_NEXT"));
    EXPECT_FALSE(Held19());
    // The opened neighbour's m= token went onto the contest's record.
    EXPECT_EQ(Vyk::Challenge::SlotText(RecordAt(0).mActions[2]), "m=2917");
}

// The disc's career over the disc's own challenges, whose levels come from their collections.
// Only the disc's own collections: its reward packages are the ones the career grants.
class DiscCareerTest : public CareerTest {
public:
    std::string ExtraSources() override {
        const std::string db = std::string(CORVALO_SOURCE_DIR) + "/tools/disc/db/";
        return ReadFile(db + "career.txt") + ReadFile(db + "sponsors.txt") + ReadFile(db + "challenges_career.txt") +
               corvalo::test::SpeechLinesAtChance();
    }
    void LoadDisc() {
        const std::string dir = std::string(CORVALO_SOURCE_DIR) + "/tools/disc/progression/";
        progression->GetPointsUnlockManager().LoadFromBytes(Table(ReadFile(dir + "wii_unlocks.txt")));
        progression->LoadFromBytes(Table(ReadFile(dir + "wii_progress.txt")), Table(ReadFile(dir + "wii_tutorials.txt")));
        progression->InitHandlers();
        Delivered();
    }
};

// Every challenge of a chapter lies in a chapter its level is open in: while it is open, the step
// reached is at least its own, so the map offers its level. A step short of its level's opening
// would leave the challenge open on a level the map never travels to.
TEST_F(DiscCareerTest, EveryChallengeOfAChapterLiesWhereItsLevelIsOpen) {
    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
    progression->LoadFromBytes(Table(ReadFile(std::string(CORVALO_SOURCE_DIR) + "/tools/disc/progression/wii_progress.txt")),
                               Table(ReadFile(std::string(CORVALO_SOURCE_DIR) + "/tools/disc/progression/wii_tutorials.txt")));
    std::vector<int32_t> levels;
    for (const cProgressionManager::ChallengeInfo& info : progression->GetChallengeInfos()) {
        const std::string name(Vyk::Challenge::SlotText(info.icw->mName)), chapter(Vyk::Challenge::SlotText(info.icw->mChapter));
        if (chapter.empty()) continue;
        levels.push_back(info.map);
        EXPECT_GE(std::atoi(chapter.c_str()), Vyk::BE::GameBackEnd::GetLevelChapterUnlock(info.map))
            << name << " (step " << chapter << ") on level " << info.map;
    }
    // The career's own levels were among them: their collections gave the records their levels.
    for (int32_t level : {Vyk::BE::eLevel_Schoolyard, Vyk::BE::eLevel_Matrix, Vyk::BE::eLevel_London, Vyk::BE::eLevel_Ferro})
        EXPECT_NE(std::find(levels.begin(), levels.end(), level), levels.end()) << "no challenge of a chapter on level " << level;
}

// The disc's career won a challenge at a time, in the order of its steps, from the schoolyard's
// contest to the ferro yard's film (London's own-the-spot and own-the-lot left aside: the steps
// go on without them). After each win: the step reached, the next chapter's challenge the
// objective bar counts towards (none once the last chapter is open) and the bar itself. A step
// with no next challenge before the last chapter would leave the bar full for a whole chapter.
// A win of a challenge that is no career kind (the schoolyard's point contest, the hall of meat)
// leaves the bar as it was. When London opens, its map marks a challenge of the step reached.
// Chapter 7's photo and film open with the pro challenge's win, whatever the points before it.
TEST_F(DiscCareerTest, EveryStepBeforeTheLastChapterHasANextChallengeTheBarCountsTowards) {
    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
    Profile().SetHeroPoints(4);
    LoadDisc();
    ASSERT_EQ(progression->GetChapterOpen(), 12);
    constexpr float kLeft = -1.0f;  // the bar left as it was
    struct Step {
        const char* won;
        int32_t reached;
        const char* next;  // null: none
        float bar;
        int32_t marked;  // a level whose map list marks a challenge of the step reached, or 0
        bool lastOpen;   // chapter 7's photo and film open after the win
    };
    const Step steps[] = {
        {"schoolyard_contest01", 22, "matrix_contest01", kLeft, 0, false},
        {"matrix_race01", 22, "matrix_contest01", 0.5f, 0, false},
        {"matrix_linephoto01", 36, "london_linefilm01", 1.0f, Vyk::BE::eLevel_London, false},  // a new chapter: full
        {"matrix_contest01", 36, "london_linefilm01", 0.5f, Vyk::BE::eLevel_London, false},
        {"london_contest01", 41, "london_hallofmeat01", 1.0f, Vyk::BE::eLevel_London, false},
        {"london_linefilm01", 51, "schoolyard_contest02", 1.0f, 0, false},
        {"london_hallofmeat01", 74, "matrix_spotphoto02", kLeft, Vyk::BE::eLevel_Ferro, false},
        // Chapter 6's contest brings the points chapter 7 asks for, not the rank: the photo stays
        // shut until the pro challenge is won.
        {"schoolyard_contest02", 74, "matrix_spotphoto02", 1.0f, Vyk::BE::eLevel_Ferro, false},
        // The pro's rank opens them during its actions: the step reached is the film's.
        {"ferro_pro01", 76, nullptr, 1.0f, 0, true},
        {"matrix_spotphoto02", 76, nullptr, 1.0f, 0, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.won);
        const float before = progression->mCurrentCareerObjProgress;
        const int32_t index = progression->FindIndex(step.won);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(progression->IsOpenChallenge(RecordAt(index).mKey)) << "not open when its turn came";
        progression->CloseChallenge(step.won, eChallengeFlow_Win);
        Drain();
        EXPECT_EQ(progression->mCachedCompleteChallengeIndex, -1) << "the win's actions did not end";
        EXPECT_EQ(progression->GetChapterOpen(), step.reached);
        uint32_t next = 0;
        const bool found = progression->GetNextChapterChallenge(next);
        EXPECT_EQ(found ? Vyk::Challenge::SlotText(RecordAt(int32_t(next)).mName) : std::string("none"),
                  std::string(step.next ? step.next : "none"));
        if (found) {
            EXPECT_GE(std::atoi(std::string(Vyk::Challenge::SlotText(RecordAt(int32_t(next)).mChapter)).c_str()),
                      Vyk::BE::GameBackEnd::GetLevelChapterUnlock(progression->GetChallengeInfos()[next].map))
                << "the next challenge lies on a level not open at its step";
        }
        EXPECT_FLOAT_EQ(progression->mCurrentCareerObjProgress, step.bar == kLeft ? before : step.bar);
        for (const char* last : {"matrix_spotphoto02", "ferro_spotfilm01"}) {
            if (progression->IsChallengeCompleted(last)) continue;
            EXPECT_EQ(progression->IsOpenChallenge(RecordAt(progression->FindIndex(last)).mKey), step.lastOpen) << last;
        }
        if (step.marked) {
            std::vector<cProgressionManager::ChallengeInfo> listed;
            progression->GetCareerChallenges(listed, step.marked, 0x111);
            bool marked = false;
            for (const cProgressionManager::ChallengeInfo& info : listed)
                marked = marked || (std::atoi(std::string(Vyk::Challenge::SlotText(info.icw->mChapter)).c_str()) == step.reached &&
                                    !progression->IsChallengeCompleted(uint64_t(info.icw->mKey)));
            EXPECT_TRUE(marked) << "level " << step.marked << "'s map marks nothing of step " << step.reached;
        }
    }
    EXPECT_TRUE(progression->IsMOModeOpen());
}

// Alder picked as the board sponsor: its reward package unlocks its deck (the display deck and
// the in-play one), so the deck screen no longer shows it locked, and the pick's own record is
// won, whose actions end on the unlock screen with the deck.
TEST_F(DiscCareerTest, PickingAlderUnlocksItsDeckAndShowsItOnTheUnlockScreen) {
    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
    LoadDisc();
    for (const char* deck : {"deck_alder_green_show", "deck_alder_green"})
        ASSERT_FALSE(Unlocked(Vyk::BE::eUNLOCK_BOARDACCESSORIES, deck)) << deck << " unlocked before the pick";
    cMsgSponsorPicked picked(0, 0);
    progression->ReceiveSponsorPickedMessage(picked);
    for (const char* deck : {"deck_alder_green_show", "deck_alder_green"})
        EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_BOARDACCESSORIES, deck)) << deck;
    EXPECT_EQ(progression->GetBoardSponsor(), 0);
    EXPECT_EQ(int32_t(Profile().GetHeroRank()), 1);
    EXPECT_EQ(Profile().IsChallengeCompleted(progression->FindIndex("board_sponsor_picked")), eChallengeFlow_Win);
    EXPECT_EQ(progression->mActionType, eActionType_Unlock);
    EXPECT_NE(Delivered().find("screen fe/career/G23_Unlock"), std::string::npos);
    AnswerUnlockScreen();
    Drain();
    EXPECT_EQ(progression->mCachedCompleteChallengeIndex, -1);
}

// The unlock screen names a clothing item, a board part or a movable object by the text label it
// carries, and leaves out one without: each thing the player gets is labelled once. Of the disc's
// reward packages' items only a deck's in-play half goes without, the deck named "NAME" beside its
// labelled display deck "NAME_show" of the same package, unlocked with it (two labels for the one
// deck showed it twice; a label missing elsewhere would hide what the player got).
TEST_F(DiscCareerTest, TheRewardPackagesLabelEachThingThePlayerGetsOnceAndOnlyADecksInPlayHalfGoesWithout) {
    LoadDisc();
    PackageUnlockManager& packages = progression->GetPointsUnlockManager().GetPackageUnlockManager();
    struct Case {
        const char* package;
        std::vector<std::string> labels;  // of its clothes, board parts and movable objects, in order
    };
    const Case cases[] = {{"reward_demo", {"CAR_UNLOCK_TSHIRT", "CAR_UNLOCK_BENCH"}}, {"reward_board_alder", {"CAR_UNLOCK_BOARD"}}};
    for (const Case& c : cases) {
        Unlocks().mNewItemsList.clear();
        EXPECT_TRUE(packages.Unlock(c.package)) << c.package;
        std::vector<std::string> labels, labelledDecks, unlabelled;
        for (const Vyk::BE::tGenericUnlockItem& item : Unlocks().mNewItemsList) {
            if (item.eType != Vyk::BE::eUNLOCK_CLOTHING && item.eType != Vyk::BE::eUNLOCK_BOARDACCESSORIES &&
                item.eType != Vyk::BE::eUNLOCK_MOVABLEOBJECTS)
                continue;
            const std::string label = item.szUnlockHALID.get() ? item.szUnlockHALID.get() : "";
            const std::string name = item.szItemName.get() ? item.szItemName.get() : "";
            if (!label.empty()) {
                labels.push_back(label);
                if (item.eType == Vyk::BE::eUNLOCK_BOARDACCESSORIES) labelledDecks.push_back(name);
            } else {
                EXPECT_EQ(int32_t(item.eType), int32_t(Vyk::BE::eUNLOCK_BOARDACCESSORIES)) << c.package << ": " << name;
                unlabelled.push_back(name);
            }
        }
        EXPECT_EQ(labels, c.labels) << c.package;
        for (const std::string& name : unlabelled) {
            EXPECT_NE(std::find(labelledDecks.begin(), labelledDecks.end(), name + "_show"), labelledDecks.end())
                << c.package << ": \"" << name << "\" has no label and no labelled display deck beside it";
            EXPECT_TRUE(Unlocked(Vyk::BE::eUNLOCK_BOARDACCESSORIES, name.c_str())) << name;
        }
    }
    Unlocks().mNewItemsList.clear();
}

}  // namespace
