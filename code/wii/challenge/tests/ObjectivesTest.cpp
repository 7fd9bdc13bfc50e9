// The trick groups and patterns, the objectives manager, its groups, objectives and scripts, and
// the "Objectives" script module, over the demo disc's challenges with fixture objectives in the
// same vault, in the real challenge system of the simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/entity/Actor.h"
#include "code/fe/FrontEndManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/challenge/tests/ChallengeTestSupport.h"
#include "interfaces/SkaterInterfaces.h"
#include "luaState/LuaStateManager.h"
#include "physout/PhysOut.h"
#include "platform/os/Host.h"
#include "challenge/ChallengeSystem.h"
#include "skater/SkaterAnim.h"
#include "skater/SkaterLibrary.h"
#include "vykchallenge/ChallengeTrickGroupManager.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykobjectives/ObjectivesManager.h"
#include "code/script/tests/RandomModuleCalls.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include <random>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}
#include "tests/support/SoiledStack.h"
#include "tests/support/TestLabels.h"
#include "Localizer/LocalizerManager.h"

namespace {

using namespace Vyk::Challenge;
using Vyk::cLuaStateManager;
using challenge_test::ChallengeSimTest;

uint64_t Key(const char* name) { return Attrib::StringToKey(name); }

// Objective sources: `name`, tracking type, activation mode, the six trigger bytes, the
// completion source (inline) and extra lines.
std::string Objective(const std::string& name, int tracking, int mode, const std::string& triggers,
                      const std::string& source, const std::string& extra = "") {
    std::string s = "collection challenge_objective " + name + "\n";
    s += "  TrackingType = " + std::to_string(tracking) + "\n";
    s += "  ActivationMode = " + std::to_string(mode) + "\n";
    s += "  ObjectiveTriggers = bytes " + triggers + "\n";
    if (!source.empty()) s += "  ObjectiveDefinition = objective \"T_" + name + "\" \"\" inline \"" + source + "\"\n";
    return s + extra + "end\n";
}

constexpr char kOnSequence[] = "00 01 00 00 00 00";
constexpr char kOnSibling[] = "00 00 00 01 00 00";
constexpr char kOnNothing[] = "00 00 00 00 00 00";

std::string FixtureSources() {
    std::string s;
    // Tricks, trick groups and patterns. trick_bc is in two groups.
    s += "collection challenge_trick_group tg1\n  ScoringTricks = [ref challenge_objective trick_a]\nend\n";
    s += "collection challenge_trick_group tg2\n  ScoringTricks = [ref challenge_objective trick_b, ref challenge_objective trick_bc]\nend\n";
    s += "collection challenge_trick_group tg3\n  ScoringTricks = [ref challenge_objective trick_c, ref challenge_objective trick_bc]\nend\n";
    s += "collection challenge_trick_group tg9\n  ScoringTricks = [ref challenge_objective trick_z]\nend\n";
    s += "collection challenge_trick_pattern tp123\n  TrickGroups = [ref challenge_trick_group tg1, ref challenge_trick_group tg2, "
         "ref challenge_trick_group tg3]\n  IgnoredTrickGroups = [ref challenge_trick_group tg9]\nend\n";
    s += "collection challenge_trick_pattern tp1\n  TrickGroups = [ref challenge_trick_group tg1]\nend\n";
    s += "collection challenge_trick_pattern tp6\n  TrickGroups = [ref challenge_trick_group tg1, ref challenge_trick_group tg1, "
         "ref challenge_trick_group tg1, ref challenge_trick_group tg1, ref challenge_trick_group tg1, ref challenge_trick_group tg2]\nend\n";
    // Objectives.
    s += Objective("ob_true", 0, 0, kOnSequence, "return true");
    s += Objective("ob_never", 0, 0, kOnSequence, "return false");
    s += Objective("ob_sibling", 0, 0, kOnSibling, "return true");
    s += Objective("ob_counter", 3, 0, kOnSequence, "return ObjectivePoints.GetObjectiveCounter() > 3");
    s += Objective("ob_nothing", 0, 0, kOnSequence, "local x = 1");
    s += Objective("ob_empty", 0, 0, kOnSequence, "");
    s += Objective("ob_tally", 0, 0, kOnSequence, "ObjectivePoints.AddToObjectiveCounter(1) return false");
    s += Objective("ob_error", 0, 0, kOnSequence, "error('broken objective')");
    s += Objective("ob_loop", 0, 0, kOnSequence, "while true do end");
    s += Objective("ob_osexec", 0, 0, kOnSequence, "return os.execute('true') ~= nil");
    s += Objective("ob_syntax", 0, 0, kOnSequence, "return (");
    s += Objective("ob_grind", 1, 0, kOnNothing, "return false");
    s += Objective("ob_grind2", 1, 0, kOnNothing, "return false");
    s += Objective("ob_spin", 4, 0, kOnNothing, "return false");
    s += Objective("ob_mode3", 0, 3, kOnNothing, "return false");
    s += Objective("ob_boundary", 0, 1, kOnNothing, "return false",
                   "  ScoringBoundary = bytes 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 4d\n");
    s += Objective("ob_boundary_fail", 0, 1, "00 00 00 00 01 00", "return false",
                   "  ScoringBoundary = bytes 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 4d\n");
    s += "collection challenge_objective ob_score\n  TrackingType = 6\n  ObjectiveTriggers = bytes 00 01 00 00 00 00\n"
         "  ObjectiveDefinition = objective \"T_SCORE\" \"d:5 points\" inline \"return false\"\nend\n";
    s += "collection challenge_objective ob_failing\n  ObjectiveTriggers = bytes 00 01 00 00 00 00\n"
         "  ObjectiveDefinition = objective \"T_FAILING\" \"\" inline \"return false\"\n"
         "  FailureObjectives = [objective \"F_ZERO\" \"\" inline \"return false\", objective \"F_ONE\" \"\" inline \"return true\"]\n"
         "  HighlightDefinition = highlight 2.5 \"scene_a\" \"scene_killed\"\nend\n";
    // Challenges with flows and objective groups of their own.
    s += "collection challenges obj_together\n  ChallengeName = \"obj_together\"\n  ObjectiveFlow = 2\nend\n";
    s += Objective("ob_g1", 0, 0, kOnSequence, "return false", "  ObjectiveGroupID = 1\n");
    s += Objective("ob_g2", 0, 0, kOnSequence, "return false", "  ObjectiveGroupID = 2\n");
    s += "collection challenges obj_groups\n  ChallengeName = \"obj_groups\"\n  Objectives = [ref challenge_objective ob_true, "
         "ref challenge_objective ob_g1, ref challenge_objective ob_g2]\nend\n";
    return s;
}

// Skater 0 exists with a physics output the tests write.
class ObjectiveSkaters : public Vyk::ISkaterManager {
public:
    ObjectiveSkaters() { mActor.SetPhysicsOutput(&mOut); }
    uint32_t GetCount() const override { return 1; }
    Vyk::Actor* GetActor(uint32_t i) override { return i == 0 ? &mActor : nullptr; }
    const Vyk::Actor* GetActor(uint32_t i) const override { return i == 0 ? &mActor : nullptr; }
    const Vyk::Actor* GetLocal() const override { return &mActor; }
    const Vyk::Actor* FindByIndex(int32_t index) const override { return index == 0 ? &mActor : nullptr; }
    Vyk::Actor* FindByIndex(int32_t index) override { return index == 0 ? &mActor : nullptr; }
    int32_t GetLocalIndex() const override { return 0; }
    void SetLocalIndex(int32_t) override {}
    bool IsInAnOnlineGame() const override { return false; }
    Vyk::Skater::GestureTrickMapping& GetGestureTrickMapping() override { return mMapping; }
    Vyk::Skater::SkaterAnimShared& GetSkaterAnimShared() override { return mShared; }

    Vyk::Physics::PhysOut mOut;
    Vyk::Actor mActor;
    Vyk::Skater::GestureTrickMapping mMapping;
    Vyk::Skater::SkaterAnimShared mShared;
};

// What the objectives and trick managers post, as text.
struct Results {
    std::vector<std::string> mLog;
    void Complete(const cMsgObjectiveComplete& m) {
        mLog.push_back("complete " + std::to_string(m.fObjectiveIndex) + (m.fKilled ? " killed" : " owned"));
    }
    void Failed(const cMsgObjectiveFailed& m) {
        mLog.push_back("failed " + std::to_string(m.fObjectiveIndex) + " by " + std::to_string(m.fFailedIndex));
    }
    void All(const cMsgAllObjectiveComplete& m) { mLog.push_back(std::string("all ") + (m.fKilled ? "killed" : "owned")); }
    void Short(const cMsgDidNotGetEnoughPoints& m) { mLog.push_back("short " + std::to_string(m.fPlayerID)); }
    void Left(const cMsgLeftObjectiveScoringBoundary&) { mLog.push_back("left"); }
    void Group(const cMsgTrickGroupComplete& m) { mLog.push_back("group " + std::to_string(m.fTrickGroupKey)); }
    void Pattern(const cMsgTrickPatternComplete& m) { mLog.push_back("pattern " + std::to_string(m.fTrickPatternKey)); }
    std::string Take() {
        std::string s;
        for (const std::string& line : mLog) s += (s.empty() ? "" : ", ") + line;
        mLog.clear();
        return s;
    }
};

void KeepReport(std::string_view text, void* reports) { static_cast<std::vector<std::string>*>(reports)->emplace_back(text); }

class ObjectivesTest : public ChallengeSimTest {
protected:
    std::string ExtraSources() override { return FixtureSources(); }
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        // After the base: a physics output takes game memory, which the base sets up.
        mSkaters = std::make_unique<ObjectiveSkaters>();
        Objectives().SetSkaterManager(mSkaters.get());
        cChallengeEventBroadcaster& b = Challenges().EventBroadcaster;
        mHandles[0].Set(b.AddHandler<cMsgObjectiveComplete, Results, Results>(&mResults, &Results::Complete, 0));
        mHandles[1].Set(b.AddHandler<cMsgObjectiveFailed, Results, Results>(&mResults, &Results::Failed, 0));
        mHandles[2].Set(b.AddHandler<cMsgAllObjectiveComplete, Results, Results>(&mResults, &Results::All, 0));
        mHandles[3].Set(b.AddHandler<cMsgDidNotGetEnoughPoints, Results, Results>(&mResults, &Results::Short, 0));
        mHandles[4].Set(b.AddHandler<cMsgLeftObjectiveScoringBoundary, Results, Results>(&mResults, &Results::Left, 0));
        mHandles[5].Set(b.AddHandler<cMsgTrickGroupComplete, Results, Results>(&mResults, &Results::Group, 0));
        mHandles[6].Set(b.AddHandler<cMsgTrickPatternComplete, Results, Results>(&mResults, &Results::Pattern, 0));
    }
    void TearDown() override {
        platform::os::SetReportSink(nullptr, nullptr);
        for (Postrel::SmartHandle& h : mHandles) h.Release();
        ChallengeSimTest::TearDown();
        mSkaters.reset();
    }

    cChallengeObjectivesManager& Objectives() { return *Challenges().ObjectivesManager; }
    cActivity* Activity(const char* name) { return Challenges().ActivityManager->GetChallenge(Key(name)); }
    cChallengeObjectiveGroup& Group(std::initializer_list<const char*> objectives, int32_t player = 0,
                                    eObjectiveFlow flow = eObjectiveFlow_AllAtStart, cActivity* activity = nullptr,
                                    uint32_t mask = ~0u) {
        cChallengeObjectiveGroup* group =
            Objectives().AddObjectiveChallenge(activity ? activity : Contest(), player, flow, mask);
        for (const char* name : objectives) group->AddObjective(Key(name));
        return *group;
    }
    // Posts on "Challenge" and runs the step's end: the dispatch, then the kept sequence end.
    template <typename Msg> void Post(Msg m) { Challenges().EventBroadcaster.Post(m); }
    void Deliver() {
        Challenges().PostUpdate();
        Challenges().EventBroadcaster.Dispatch();  // what the groups posted
    }
    void SequenceEnd(int32_t player = 0, int32_t score = 100, bool wipedout = false) {
        Post(cMsgSequenceComplete(player, score, 0, 0, 1, 1, wipedout, 0));
    }
    static std::string States(const cChallengeObjectiveGroup& group) {
        std::string s;
        for (uint32_t i = 0; i < group.GetNumObjectives(); ++i)
            s += (i ? " " : "") + std::to_string(int(group.GetObjectives(i)->mState));
        return s;
    }
    void KeepReports() { platform::os::SetReportSink(&KeepReport, &mReports); }
    size_t ReportsWith(const char* text) const {
        size_t n = 0;
        for (const std::string& r : mReports) n += r.find(text) != std::string::npos;
        return n;
    }

    std::unique_ptr<ObjectiveSkaters> mSkaters;
    Results mResults;
    Postrel::SmartHandle mHandles[7];
    std::vector<std::string> mReports;
};

// ---- Trick groups and patterns

TEST_F(ObjectivesTest, TrickInTwoGroupsPostsOnePerGroup) {
    Post(cMsgTrickComplete(Util::FastString<36>(), 0, 0, 2, 100, 0, 0, Key("trick_bc")));
    Challenges().EventBroadcaster.Dispatch();  // the trick
    mResults.Take();                           // the group messages are delivered in the same dispatch
    Post(cMsgTrickComplete(Util::FastString<36>(), 0, 0, 2, 100, 0, 0, Key("trick_bc")));
    Challenges().EventBroadcaster.Dispatch();
    const std::string log = mResults.Take();
    EXPECT_EQ(log.find("group " + std::to_string(Key("tg2"))) != std::string::npos, true) << log;
    EXPECT_EQ(log.find("group " + std::to_string(Key("tg3"))) != std::string::npos, true) << log;
    EXPECT_EQ(log.find("group " + std::to_string(Key("tg1"))), std::string::npos) << log;
}

TEST_F(ObjectivesTest, PatternWithMoreThanFiveGroupsIsRefused) {
    const cChallengeTrickPatternManager& patterns = *Challenges().TrickPatternManager;
    EXPECT_EQ(patterns.GetPatternCount(), 2u) << "tp1 and tp123; tp6 refused";
    for (uint32_t i = 0; i < patterns.GetPatternCount(); ++i)
        EXPECT_NE(patterns.GetItem(i)->pTrickPattern->GetCollection(), Key("tp6"));
}

struct PatternCase {
    const char* name;
    std::vector<const char*> steps;  // group names, or "end" for a sequence end
    int completions;                  // of tp123
};

class TrickPatternTest : public ObjectivesTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(TrickPatternTest, CompletesOnlyInOrderWithinASequence) {
    int completions = 0;
    for (const char* step : GetParam().steps) {
        if (std::strcmp(step, "end") == 0) SequenceEnd(2);
        else Post(cMsgTrickGroupComplete(2, Key(step)));
        Challenges().EventBroadcaster.Dispatch();
    }
    const std::string log = mResults.Take();
    for (size_t at = log.find("pattern " + std::to_string(Key("tp123"))); at != std::string::npos;
         at = log.find("pattern " + std::to_string(Key("tp123")), at + 1))
        ++completions;
    EXPECT_EQ(completions, GetParam().completions) << log;
}

const PatternCase kPatternCases[] = {
    {"InOrder", {"tg1", "tg2", "tg3"}, 1},
    {"RepeatedGroupIsHarmless", {"tg1", "tg1", "tg2", "tg3"}, 1},
    {"EarlierGroupBreaksIt", {"tg1", "tg2", "tg1", "tg3"}, 0},
    {"BrokenThenStartedOver", {"tg1", "tg2", "tg1", "tg1", "tg2", "tg3"}, 1},
    {"SequenceEndResets", {"tg1", "end", "tg2", "tg3"}, 0},
    {"IgnoredGroupNeitherAdvancesNorBreaks", {"tg1", "tg9", "tg2", "tg9", "tg3"}, 1},
    {"TwiceInOneSequence", {"tg1", "tg2", "tg3", "tg1", "tg2", "tg3"}, 2},
};
INSTANTIATE_TEST_SUITE_P(Patterns, TrickPatternTest, ::testing::ValuesIn(kPatternCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectivesTest, SingleGroupPatternCompletesEveryTime) {
    for (int i = 0; i < 3; ++i) {
        Post(cMsgTrickGroupComplete(2, Key("tg1")));
        Challenges().EventBroadcaster.Dispatch();
    }
    const std::string log = mResults.Take();
    const std::string done = "pattern " + std::to_string(Key("tp1"));
    int n = 0;
    for (size_t at = log.find(done); at != std::string::npos; at = log.find(done, at + 1)) ++n;
    EXPECT_EQ(n, 3) << log;
}

// ---- Script handlers

TEST_F(ObjectivesTest, FunctionNamesFromKeyRoleAndIndex) {
    const tCompiledLua none{};
    cLuaStateManager& state = *Objectives().GetLuaStateManager();
    const cChallengeObjectiveScriptHandler obj(state, none, 0x1234, "Obj", 0);
    EXPECT_STREQ(obj.GetFunctionName(), "h_0000000000001234_Obj_0");
    const cChallengeObjectiveScriptHandler failure(state, none, 0xFEDCBA9876543210ull, "Failure", 1234567);
    EXPECT_STREQ(failure.GetFunctionName(), "h_FEDCBA9876543210_Failure_1234") << "cut to 31 characters";
}

struct ScriptCase {
    const char* name;
    const char* objective;
    float counter;
    bool expected;
};

class ObjectiveScriptTest : public ObjectivesTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ObjectiveScriptTest, TestIsTheTruthOfTheSource) {
    KeepReports();
    cChallengeObjectiveGroup& group = Group({GetParam().objective});
    cChallengeObjective& objective = *group.GetObjectives(0);
    objective.SetObjectiveCounter(GetParam().counter);
    ObjectiveUtils::tObjectiveClosureData closure{&objective, &group, true};
    EXPECT_EQ(objective.EvaluateCompletionObjective(closure) == kObjectiveTestComplete, GetParam().expected);
    // A second run reports nothing new, and the state still serves a sound script.
    objective.EvaluateCompletionObjective(closure);
    EXPECT_LE(objective.GetCompletionHandler().GetReportCount(), 1u);
    cChallengeObjectiveGroup& sound = Group({"ob_true"}, 3);
    ObjectiveUtils::tObjectiveClosureData check{sound.GetObjectives(0), &sound, true};
    EXPECT_EQ(sound.GetObjectives(0)->EvaluateCompletionObjective(check), kObjectiveTestComplete);
}

const ScriptCase kScriptCases[] = {
    {"CounterBelow", "ob_counter", 3.0f, false},
    {"CounterJustPast", "ob_counter", 3.0001f, true},
    {"ReturnsNothing", "ob_nothing", 0, false},
    {"EmptySource", "ob_empty", 0, false},
    {"RaisesAnError", "ob_error", 0, false},
    {"NeverReturns", "ob_loop", 0, false},
    {"AsksForAHostCommand", "ob_osexec", 0, false},
    {"DoesNotLoad", "ob_syntax", 0, false},
};
INSTANTIATE_TEST_SUITE_P(Scripts, ObjectiveScriptTest, ::testing::ValuesIn(kScriptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectivesTest, FailuresAreReportedOncePerHandler) {
    KeepReports();
    cChallengeObjectiveGroup& group = Group({"ob_error", "ob_loop"});
    for (int i = 0; i < 3; ++i) {
        SequenceEnd();
        Deliver();
    }
    EXPECT_EQ(ReportsWith("broken objective"), 1u);
    EXPECT_EQ(ReportsWith("instruction budget"), 1u);
    EXPECT_EQ(States(group), "4 4") << "both stay active";
}

TEST_F(ObjectivesTest, EmptySourceDefinesNothing) {
    cChallengeObjectiveGroup& group = Group({"ob_empty"});
    cChallengeObjective& objective = *group.GetObjectives(0);
    ObjectiveUtils::tObjectiveClosureData closure{&objective, &group, true};
    objective.EvaluateCompletionObjective(closure);
    EXPECT_FALSE(objective.GetCompletionHandler().IsAttached());
    lua_State* L = Objectives().GetLuaStateManager()->GetLuaState();
    lua_getglobal(L, objective.GetCompletionHandler().GetFunctionName());
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(ObjectivesTest, HeapResetReloadsTheText) {
    cChallengeObjectiveGroup& group = Group({"ob_true"});
    cChallengeObjective& objective = *group.GetObjectives(0);
    cChallengeObjectiveScriptHandler& handler = objective.GetCompletionHandler();
    ObjectiveUtils::tObjectiveClosureData closure{&objective, &group, true};
    ASSERT_EQ(objective.EvaluateCompletionObjective(closure), kObjectiveTestComplete);
    ASSERT_NE(handler.GetAttachedBuffer(), nullptr);
    Objectives().GetLuaStateManager()->ResetHeap();
    EXPECT_FALSE(handler.IsAttached());
    EXPECT_EQ(handler.GetAttachedBuffer(), nullptr);
    objective.SetObjectiveStatus(eObjectiveStatus_Active);
    EXPECT_EQ(objective.EvaluateCompletionObjective(closure), kObjectiveTestComplete) << "compiled again";
    EXPECT_NE(handler.GetAttachedBuffer(), nullptr);
}

// Two players' groups of one activity share the objective's functions; the function stays for
// as long as one of them uses it.
TEST_F(ObjectivesTest, SharedFunctionGoesWithItsLastUser) {
    cChallengeObjectiveGroup& first = Group({"ob_true"}, 0);
    cChallengeObjectiveGroup& second = Group({"ob_true"}, 1);
    const std::string name = first.GetObjectives(0)->GetCompletionHandler().GetFunctionName();
    for (cChallengeObjectiveGroup* g : {&first, &second}) {
        ObjectiveUtils::tObjectiveClosureData closure{g->GetObjectives(0), g, true};
        ASSERT_EQ(g->GetObjectives(0)->EvaluateCompletionObjective(closure), kObjectiveTestComplete);
    }
    lua_State* L = Objectives().GetLuaStateManager()->GetLuaState();
    EXPECT_EQ(cChallengeObjectiveScriptHandler::GetNameUsers(L, name.c_str()), 2);
    Objectives().DeleteObjectiveGroup(&first);
    cChallengeObjective& left = *second.GetObjectives(0);
    left.SetObjectiveStatus(eObjectiveStatus_Active);
    ObjectiveUtils::tObjectiveClosureData closure{&left, &second, true};
    EXPECT_EQ(left.EvaluateCompletionObjective(closure), kObjectiveTestComplete) << "the other still has it";
    Objectives().DeleteObjectiveGroup(&second);
    lua_getglobal(L, name.c_str());
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(ObjectivesTest, ModuleFunctionsOutsideATestAnswerNothing) {
    lua_State* L = Objectives().GetLuaStateManager()->GetLuaState();
    const char* calls[] = {"return ObjectivePoints.GetSequencePoints()", "return ObjectivePoints.AddToObjectiveCounter(5)",
                           "return ObjectiveTrigger.EnteredVolume(3)", "return ObjectiveRound.GetRoundScore(2)",
                           "return ObjectiveTricks.DidSpecificTrickGroup('tg1')", "return ObjectiveHOM.GetBoneState(4)",
                           "return ObjectivePoints.IsSequenceCompletePoints()"};
    const char* expected[] = {"0", "nil", "false", "0", "false", "0", "false"};
    for (size_t i = 0; i < std::size(calls); ++i) {
        ASSERT_EQ(luaL_loadstring(L, calls[i]), 0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << calls[i];
        const std::string got = lua_isnil(L, -1) ? "nil" : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                                                  : lua_tostring(L, -1);
        EXPECT_EQ(got, expected[i]) << calls[i];
        lua_pop(L, 1);
    }
}

// ---- Manager, groups and objectives

TEST_F(ObjectivesTest, TwoSequenceEndsInAStepEvaluateOnce) {
    cChallengeObjectiveGroup& group = Group({"ob_tally"});
    SequenceEnd(0, 100);
    SequenceEnd(0, 900);
    Deliver();
    EXPECT_EQ(group.GetObjectives(0)->mObjectiveCounter, 1.0f);
    EXPECT_EQ(group.GetObjectives(0)->mLastSequencePoints, 100u) << "the first of the step";
    Deliver();
    EXPECT_EQ(group.GetObjectives(0)->mObjectiveCounter, 1.0f) << "nothing kept for the next step";
}

TEST_F(ObjectivesTest, SuspendedGroupsStillRecordResults) {
    cChallengeObjectiveGroup& group = Group({"ob_tally"});
    Objectives().SuspendGlobalActivity(Contest());
    Post(cMsgPlayerResult(0, 2, 3, 400));
    Post(cMsgPlayerOverallResult(0, 4));
    Post(cMsgPlayerResult(0, 9, 1, 1));  // no such round
    Post(cMsgSequenceBegin(0));
    SequenceEnd();
    Deliver();
    const cChallengeObjective& o = *group.GetObjectives(0);
    EXPECT_EQ(o.mRoundScore[1], 400);
    EXPECT_EQ(o.mRoundRank[1], 3);
    EXPECT_EQ(o.mOverallRank, 4);
    EXPECT_FALSE(o.mIsInSequence);
    EXPECT_EQ(o.mObjectiveCounter, 0.0f);
    Objectives().ResumeGlobalActivity(Contest());
    SequenceEnd();
    Deliver();
    EXPECT_EQ(o.mObjectiveCounter, 1.0f);
}

TEST_F(ObjectivesTest, SameActivityAndPlayerIsTheSameGroup) {
    cChallengeObjectiveGroup& a = Group({});
    EXPECT_EQ(&Group({}), &a);
    EXPECT_NE(&Group({}, 1), &a);
    EXPECT_EQ(Objectives().GetGroupCount(), 2u);
    Objectives().ShutdownActivity(Contest());
    EXPECT_EQ(Objectives().GetGroupCount(), 0u);
}

struct FlowCase {
    const char* name;
    const char* activity;
    eObjectiveFlow flow;
    std::vector<const char*> objectives;
    uint32_t points;       // a points objective of this requirement, or none
    std::string before;    // states before the sequence end
    std::string after;     // and after
    std::string results;   // what was posted
};

class FlowTest : public ObjectivesTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowTest, SequenceEndTestsByFlow) {
    const FlowCase& c = GetParam();
    cChallengeObjectiveGroup& group = Group({}, 0, c.flow, Activity(c.activity));
    for (const char* name : c.objectives) group.AddObjective(Key(name));
    if (c.points) group.AddPointsObjective(c.points);
    EXPECT_EQ(States(group), c.before);
    SequenceEnd();
    Deliver();
    EXPECT_EQ(States(group), c.after);
    EXPECT_EQ(mResults.Take(), c.results);
}

const FlowCase kFlowCases[] = {
    {"SequencedGoesOnToTheNext", "demo_score_contest", eObjectiveFlow_Sequenced, {"ob_true", "ob_sibling", "ob_never"}, 0,
     "4 1 1", "16 16 4", "complete 0 killed, complete 1 killed"},
    {"AllAtStartEachOnItsOwn", "demo_score_contest", eObjectiveFlow_AllAtStart, {"ob_true", "ob_never"}, 0, "4 4", "16 4",
     "complete 0 killed"},
    {"AllTogetherFailsTheRest", "obj_together", eObjectiveFlow_AllTogether, {"ob_true", "ob_never"}, 0, "4 4", "16 32",
     "complete 0 killed, failed 1 by 0"},
    {"AllTogetherRestoresWhenNothingChanged", "obj_together", eObjectiveFlow_AllTogether, {"ob_never", "ob_mode3"}, 0,
     "4 2", "4 2", ""},
    {"AllDoneIsKilled", "demo_score_contest", eObjectiveFlow_AllAtStart, {"ob_true"}, 0, "4", "16",
     "complete 0 killed, all killed, all killed"},  // the sibling pass finds the group done too
    {"NotEnoughPoints", "demo_score_contest", eObjectiveFlow_AllAtStart, {"ob_true"}, 5000, "4 4", "16 4",
     "complete 0 killed, short 0"},
    {"FailureScriptNamesItsIndex", "demo_score_contest", eObjectiveFlow_AllAtStart, {"ob_failing"}, 0, "4", "4",
     "failed 0 by 1"},
};
INSTANTIATE_TEST_SUITE_P(Flows, FlowTest, ::testing::ValuesIn(kFlowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectivesTest, GroupResults) {
    EXPECT_EQ(Group({}, 5).GetChallengeResult(), kChallengeKilled) << "an empty group";
    cChallengeObjectiveGroup& group = Group({"ob_true", "ob_never"});
    group.GetObjectives(0)->SetObjectiveStatus(eObjectiveStatus_Owned);
    EXPECT_EQ(group.GetChallengeResult(), kChallengeFailed);
    group.GetObjectives(1)->SetObjectiveStatus(eObjectiveStatus_Complete);
    EXPECT_EQ(group.GetChallengeResult(), kChallengeOwned);
}

TEST_F(ObjectivesTest, DisplayedObjectivesFollowTheMask) {
    cChallengeObjectiveGroup& group =
        Group({"ob_true", "ob_never", "ob_mode3"}, 0, eObjectiveFlow_AllAtStart, nullptr,
              eObjectiveStatus_Active | eObjectiveStatus_Complete);
    group.AddPointsObjective(100);
    group.GetObjectives(0)->SetObjectiveStatus(eObjectiveStatus_Complete);
    const cChallengeObjective* shown[4];
    ASSERT_EQ(group.GetDisplayedObjectives(4, shown), 2u);
    EXPECT_EQ(shown[0], group.GetObjectives(0));
    EXPECT_EQ(shown[1], group.GetObjectives(1));
    EXPECT_EQ(shown[2], nullptr);
    EXPECT_EQ(group.GetDisplayedObjectives(1, shown), 1u);
}

// ---- Live counters and volumes

TEST_F(ObjectivesTest, TwoGrindsAreSummedAsADistance) {
    ASSERT_TRUE(corvalo::test::SetLabel("CMN_METRIC_FEET", "{0:d}ft"));
    cChallengeObjectiveGroup& group = Group({"ob_grind", "ob_grind2"});
    Vyk::Physics::PhysOut_Scoring2& scoring = *mSkaters->mOut.mScoring2;
    for (float length : {1.0f, 2.5f, 4.0f, 0.5f, 3.0f}) {  // a second grind starts at 0.5
        scoring.mCurrentGrindLength = length;
        Post(cMsgGrinding(0));
        Challenges().EventBroadcaster.Dispatch();
    }
    for (uint32_t i = 0; i < 2; ++i) {
        const cChallengeObjective& o = *group.GetObjectives(i);
        EXPECT_FLOAT_EQ(o.mObjectiveCounter, 7.0f) << "each objective keeps its own previous length";
        EXPECT_EQ(o.mObjectiveResultStyle, 0);
        EXPECT_STREQ(o.mResult, "21ft") << "three feet a metre, truncated";
    }
    corvalo::test::ClearLabels();
}

TEST_F(ObjectivesTest, SpinOnlyAddsWhatIsNew) {
    cChallengeObjectiveGroup& group = Group({"ob_spin"});
    const int32_t counts[] = {1, 2, 1, -1, 0};
    const float expected[] = {180, 360, 360, 360, 360};
    for (size_t i = 0; i < std::size(counts); ++i) {
        mSkaters->mOut.mScoring2->mAirPlayerSpin180Count = counts[i];
        Post(cMsgIsMidAir(0));
        Challenges().EventBroadcaster.Dispatch();
        EXPECT_EQ(group.GetObjectives(0)->mObjectiveCounter, expected[i]) << i;
    }
}

struct BoundaryCase {
    const char* name;
    const char* objective;
    bool inSequence;
    std::string states;  // after entering, after leaving, after the sequence end
    std::string results;
};

class BoundaryTest : public ObjectivesTest, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(BoundaryTest, LeavingTheScoringBoundary) {
    cChallengeObjectiveGroup& group = Group({GetParam().objective});
    cChallengeObjective& o = *group.GetObjectives(0);
    std::string states = std::to_string(int(o.mState));
    Post(cMsgTriggerEnterCollision(9, 0));  // another volume first: not recorded
    Post(cMsgTriggerEnterCollision(0x4d, 0));
    Challenges().EventBroadcaster.Dispatch();
    EXPECT_FALSE(o.HasEnteredVolume(9.0f));
    states += " " + std::to_string(int(o.mState));
    if (GetParam().inSequence) Post(cMsgSequenceBegin(0));
    Post(cMsgTriggerExitCollision(0x4d, 0));
    Challenges().EventBroadcaster.Dispatch();
    states += " " + std::to_string(int(o.mState));
    SequenceEnd();
    Deliver();
    states += " " + std::to_string(int(o.mState));
    EXPECT_EQ(states, GetParam().states);
    EXPECT_EQ(mResults.Take(), GetParam().results);
}

const BoundaryCase kBoundaryCases[] = {
    {"OutsideASequenceBackToEnabled", "ob_boundary", false, "2 4 2 2", ""},
    {"DuringASequenceLiveUntilItEnds", "ob_boundary", true, "2 4 4 2", ""},
    {"WithFailureFails", "ob_boundary_fail", false, "2 4 32 32", "left"},
};
INSTANTIATE_TEST_SUITE_P(Boundaries, BoundaryTest, ::testing::ValuesIn(kBoundaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectivesTest, HighscoreRewritesTheTitleArguments) {
    struct Case {
        float highscore;
        const char* args;
    };
    const Case cases[] = {{7.0f, "d:8 points"},
                          {4.5f, "d:5 points"},
                          {5.0f, "d:6 points"},
                          {std::numeric_limits<float>::quiet_NaN(), "d:5 points"},
                          {1e30f, "d:2147483647 points"}};
    cChallengeObjectiveGroup& group = Group({"ob_score"});
    for (const Case& c : cases) {
        Objectives().SetObjectivesHighscore(*Contest(), c.highscore);
        group.GetObjectives(0)->ResetObjectiveTitle();
        EXPECT_STREQ(group.GetObjectives(0)->mTitleArgs, c.args) << c.highscore;
    }
    EXPECT_STREQ(group.GetObjectives(0)->mTitle, "T_SCORE");
}

// Without language packs an objective's title reads as empty, whatever the stack held before.
TEST_F(ObjectivesTest, WithoutLanguagePacksTheTitleIsEmpty) {
    cChallengeObjectiveGroup& group = Group({"ob_score"});
    Qe::Localizer::LocalizerManager::Shutdown();
    corvalo::test::SoilStack();
    group.GetObjectives(0)->ResetObjectiveTitle();
    EXPECT_STREQ(group.GetObjectives(0)->mTitleLocalized, "");
}

TEST_F(ObjectivesTest, WipedOutGrindIsIgnored) {
    cChallengeObjectiveGroup& group = Group({"ob_grind"});
    Post(cMsgGrindCompleted(0, 1, 5.0f, 11, 12));
    Challenges().EventBroadcaster.Dispatch();
    EXPECT_EQ(group.GetObjectives(0)->mGrindData.mGrindLength, 0.0f);
    EXPECT_FALSE(group.GetObjectives(0)->DidSpecificGrind(11.0f));
    Post(cMsgGrindCompleted(0, 0, 5.0f, 11, 12));
    Challenges().EventBroadcaster.Dispatch();
    EXPECT_EQ(group.GetObjectives(0)->mGrindData.mGrindLength, 5.0f);
    EXPECT_TRUE(group.GetObjectives(0)->DidSpecificGrind(12.0f));
}

TEST_F(ObjectivesTest, PointsQueries) {
    EXPECT_EQ(Objectives().GetCurrentPointsScore(*Contest()), 0.0f) << "no groups";
    cChallengeObjectiveGroup& group = Group({"ob_score"});
    group.GetObjectives(0)->SetObjectiveCounter(-50.0f);
    EXPECT_EQ(Objectives().GetCurrentPointsScore(*Contest()), 0.0f) << "never below 0";
    group.GetObjectives(0)->SetObjectiveCounter(250.0f);
    EXPECT_EQ(Objectives().GetCurrentPointsScore(*Contest()), 250.0f);
    group.AddPointsObjective(1000);
    SequenceEnd(0, 300);
    Deliver();
    EXPECT_EQ(Objectives().GetAccumulatedPoints(*Contest(), 0), 300u) << "the demo points objective accepts them";
    EXPECT_EQ(Objectives().GetAccumulatedPoints(*Contest(), 7), 0u);
}

// ---- The "Objectives" module

struct ModuleCase {
    const char* name;
    const char* activity;
    const char* code;
    const char* expected;
};

class ObjectivesModuleTest : public ObjectivesTest, public ::testing::WithParamInterface<ModuleCase> {};

TEST_P(ObjectivesModuleTest, Answers) {
    lua_State* L = Challenges().ChallengeRuntime->LuaStateManager->GetLuaState();
    int stranger = 0;
    lua_pushlightuserdata(L, &stranger);
    lua_setglobal(L, "stranger");
    EXPECT_EQ(challenge_test::RunAs(Challenges(), GetParam().code, Activity(GetParam().activity)), GetParam().expected);
    EXPECT_EQ(challenge_test::RunAs(Challenges(), "return Random ~= nil", Activity(GetParam().activity)), "true")
        << "the state stays usable";
}

const ModuleCase kModuleCases[] = {
    {"MakeObjectivesWithThePointsObjective", "demo_score_contest",
     "local g = Objectives.MakeObjectives() return Objectives.GetTotalNumObjectives(g)", "2"},
    {"MakeObjectivesIsPlayerMinusOnesGroup", "demo_score_contest",
     "return Objectives.MakeObjectives() == Objectives.MakeObjectives(-1)", "true"},
    {"OnlineBonusPastTheListUsesEntryZero", "obj_groups",
     "local g = Objectives.MakeOnlineBonusObjective(1, 99) return Objectives.GetObjectiveHALText(g, 0)", "T_ob_true"},
    {"SetObjectiveGroupOneWithALaterGroup", "obj_groups",
     "local g = Objectives.MakeObjectives() return Objectives.SetObjectiveGroup(g, 1)", "1"},
    {"SetObjectiveGroupTwoReturnsNothing", "obj_groups",
     "local g = Objectives.MakeObjectives() return select('#', Objectives.SetObjectiveGroup(g, 2))", "0"},
    {"SetObjectiveGroupAddsItsObjectives", "obj_groups",
     "local g = Objectives.MakeObjectives() Objectives.SetObjectiveGroup(g, 1) Objectives.SetObjectiveGroup(g, 2) "
     "return Objectives.GetTotalNumObjectives(g)", "3"},
    {"BadGroupAnswersNil", "obj_groups", "return Objectives.SetObjectiveGroup(stranger, 1)", "nil"},
    {"DeletedGroupAnswersNil", "obj_groups",
     "local g = Objectives.MakeObjectives() Objectives.DeleteObjectiveGroup(g) "
     "Objectives.ForceObjectiveComplete(g, 0) Objectives.ResetObjectives(g) return Objectives.GetTotalNumObjectives(g)", "nil"},
    {"BadIndicesAnswerNil", "obj_groups",
     "local g = Objectives.MakeObjectives() return tostring(Objectives.GetObjectiveHALText(g, 5)) .. "
     "tostring(Objectives.GetObjectiveHighlightInfo(g, -1)) .. tostring(Objectives.ForceObjectiveComplete(g, 9)) .. "
     "tostring(Objectives.SetObjectiveGroup(g, -3))", "nilnilnilnil"},
    {"ForceCompleteCounts", "obj_groups",
     "local g = Objectives.MakeObjectives() Objectives.ForceObjectiveComplete(g, 0) "
     "return Objectives.GetCurrentNumCompletedObjectives(g)", "1"},
    {"OnlineBonusDefaultsToEntryZero", "demo_score_contest",
     "local g = Objectives.MakeOnlineBonusObjective() return Objectives.GetObjectiveHALText(g, 0)", "OBJ_GRIND_DISTANCE"},
    {"PersonalBest", "demo_score_contest", "Objectives.SetPersonalBestScore(5) return Objectives.GetPersonalBestScore()", "100"},
};
INSTANTIATE_TEST_SUITE_P(Module, ObjectivesModuleTest, ::testing::ValuesIn(kModuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectivesTest, HighlightAndFailureTexts) {
    cChallengeObjectiveGroup& group = Group({"ob_failing"});
    lua_State* L = Challenges().ChallengeRuntime->LuaStateManager->GetLuaState();
    lua_pushlightuserdata(L, &group);
    lua_setglobal(L, "g");
    EXPECT_EQ(challenge_test::RunAs(Challenges(),
                                    "local h = Objectives.GetObjectiveHighlightInfo(g, 0) "
                                    "return h.SceneName .. ' ' .. h.SceneNameKilled .. ' ' .. h.RewindDuration",
                                    Contest()),
              "scene_a scene_killed 150");
    EXPECT_EQ(challenge_test::RunAs(Challenges(), "return Objectives.GetObjectiveFailureHALText(g, 0, 1)", Contest()), "F_ONE");
    EXPECT_EQ(challenge_test::RunAs(Challenges(), "return Objectives.GetObjectiveFailureHALText(g, 0, 2)", Contest()), "nil");
}

// The HUD group named after the activity lists the selected group's objectives; a deleted group
// leaves no record pointing at its objectives.
TEST_F(ObjectivesTest, ObjectiveRecordFollowsTheSelectedGroupAndForgetsADeletedOne) {
    Vyk::HUD::HUDManager2* huds = Objectives().GetHUDManager();
    ASSERT_NE(huds, nullptr);
    cActivity* activity = Activity("obj_groups");
    const char* const components[] = {"ObjectiveHUD"};
    ASSERT_TRUE(huds->CreateGroup(activity->GetName(), components, 1));
    Vyk::HUD::ObjectiveHUDData& record = *huds->GetGroup(activity->GetName())->GetHUDData<Vyk::HUD::ObjectiveHUDData>();
    EXPECT_EQ(challenge_test::RunAs(Challenges(),
                                    "g = Objectives.MakeObjectives() return Objectives.SetObjectiveGroup(g, 1)", activity),
              "1");
    EXPECT_TRUE(record.mNewObjectiveGroup);
    EXPECT_EQ(record.mNumObjectives, 1);
    ASSERT_NE(record.mObjectives[0], nullptr);
    EXPECT_NE(record.mObjectives[1], nullptr) << "the group's first four: ob_true, then ob_g1";
    EXPECT_TRUE(record.mObjectives[1]->mDirty);
    EXPECT_TRUE(record.mDirty);
    // Clean itself, the record is dirty while a listed objective is; ResetDirty cleans both.
    record.mDirty = false;
    ASSERT_TRUE(record.mObjectives[0]->mDirty);
    EXPECT_TRUE(record.IsDirty());
    record.ResetDirty();
    EXPECT_FALSE(record.IsDirty());
    EXPECT_FALSE(record.mObjectives[0]->mDirty);
    EXPECT_EQ(challenge_test::RunAs(Challenges(), "Objectives.DeleteObjectiveGroup(g) return true", activity), "true");
    EXPECT_EQ(record.mObjectives[0], nullptr);
    EXPECT_EQ(record.mNumObjectives, 0);
    huds->DeleteGroup(activity->GetName());
}

// ---- Seeded fuzz

// Every function of the "Objectives" module with random arguments (groups real, deleted and
// forged among them), then random condition sources run as objective scripts: nothing raises
// into the host, and both states stay usable.
TEST_F(ObjectivesTest, RandomArgumentsAndSourcesLeaveTheStatesUsable) {
    KeepReports();
    cChallengeObjectiveGroup& group = Group({"ob_true", "ob_failing"});
    // The scripts may delete this one: it is not touched after the run.
    cChallengeObjectiveGroup* scripted = &Group({"ob_true"}, 9, eObjectiveFlow_AllAtStart, Activity("obj_groups"));
    lua_State* L = Challenges().ChallengeRuntime->LuaStateManager->GetLuaState();
    lua_pushlightuserdata(L, scripted);
    lua_setglobal(L, "g");
    script_test::SetRandomPointers(L, scripted, 1161);
    Challenges().ChallengeRuntime->LuaStateManager->SetClosureData(Activity("obj_groups"));
    const std::string run = script_test::CallEveryFunction(
        L, R"("Objectives")",
        R"(true, false, 0, -1, 1, 2, 3, 5, 0.5, 1e30, -1e30, 0/0, 1/0, "", "x", {}, g, print)", 116, 40, 4);
    Challenges().ChallengeRuntime->LuaStateManager->SetClosureData(nullptr);
    EXPECT_EQ(run.rfind("18 functions", 0), 0u) << run;

    const char* const pieces[] = {
        "return ", "ObjectivePoints.AddToObjectiveCounter(", "ObjectiveHOM.GetBoneState(", "ObjectiveRound.GetRoundRank(",
        "ObjectiveTricks.DidSpecificTrickGroup(", "ObjectiveTrigger.EnteredVolume(", "1e30", "0/0", "-1", "nil", "'tg1'",
        ")", "(", " end ", " function ", "while true do end ", "error('x') ", "os.execute('true') ", "io.open('/etc/passwd') ",
        "string.rep('x', 4096) ", "local t = {} for i = 1, 500 do t[i] = {} end ", "..", "]]", "[[", "\"", ",", "{}", "\n",
        " and ", " or ", " not ", "ObjectivePoints.GetObjectiveCounter() > 2 "};
    std::mt19937 random(116);
    cLuaStateManager& state = *Objectives().GetLuaStateManager();
    for (int round = 0; round < 300; ++round) {
        std::string source;
        for (uint32_t n = random() % 8; n > 0; --n) source += pieces[random() % std::size(pieces)];
        // The source in game memory, where attribute data lives.
        char* text = new (dizov::kMemCategory_Challenge, "ObjectivesTest", 0) char[source.size() + 1];
        ASSERT_NE(text, nullptr);
        std::memcpy(text, source.c_str(), source.size() + 1);
        tCompiledLua compiled{};
        compiled.SourceLua.set(text);
        {
            cChallengeObjectiveScriptHandler handler(state, compiled, 0xF00D0000u + uint32_t(round), "Fuzz", round);
            ObjectiveUtils::tObjectiveClosureData closure{group.GetObjectives(0), &group, true};
            state.SetClosureData(&closure);
            handler.ExecuteScript();
            state.SetClosureData(nullptr);
        }
        dizov::Free(text);
        if (state.GetNeedToResetHeap()) Objectives().Update(nullptr);
    }
    EXPECT_EQ(lua_gettop(state.GetLuaState()), 0);
    cChallengeObjective& sound = *group.GetObjectives(0);
    sound.SetObjectiveStatus(eObjectiveStatus_Active);
    ObjectiveUtils::tObjectiveClosureData closure{&sound, &group, true};
    EXPECT_EQ(sound.EvaluateCompletionObjective(closure), kObjectiveTestComplete);
    lua_pushlightuserdata(L, &group);
    lua_setglobal(L, "g");
    EXPECT_EQ(challenge_test::RunAs(Challenges(), "return Objectives.GetTotalNumObjectives(g)", Contest()), "2");
}

// ---- End to end

// The demo contest through the real challenge system: its script makes the objectives, scripted
// grinds and sequence ends complete them, and the game back end shows both results.
TEST_F(ObjectivesTest, DemoContestObjectivesReachTheGameBackEnd) {
    Vyk::BE::GameBackEnd* game = Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>();
    ASSERT_NE(game, nullptr);
    game->InitHandlers(&Challenges());
    ASSERT_TRUE(Challenges().ActivityManager->StartMainChallenge(Key("demo_score_contest")));
    Step();
    ASSERT_EQ(Objectives().GetGroupCount(), 1u) << "the contest's script made its group";
    Post(cMsgSequenceBegin(0));
    Post(cMsgGrindCompleted(0, 0, 6.0f, 21, 22));
    Post(cMsgGrindCompleted(0, 0, 5.0f, 23, 24));
    SequenceEnd(0, 600);
    Step(2);  // the step that evaluates, then the one that delivers the results
    EXPECT_EQ(game->GetObjectiveResult(0, 0), Vyk::HUD::eOS_Complete) << "11 m of grinding";
    EXPECT_EQ(game->GetObjectiveResult(0, 1), Vyk::HUD::eOS_Failed) << "600 of 1000 points";
    SequenceEnd(0, 500);
    Step(2);
    EXPECT_EQ(game->GetObjectiveResult(0, 1), Vyk::HUD::eOS_Complete);
}

}  // namespace
