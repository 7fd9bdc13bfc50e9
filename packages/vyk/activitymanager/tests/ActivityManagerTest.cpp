#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AttribSys/runtime/Vault.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "activitymanager/ActivityUtils.h"
#include "challenge/ActivityStateManager.h"
#include "challenge/LuaPostOffice.h"
#include "event/Broadcaster.h"
#include "eventsys/EventSys.h"
#include "luaState/LuaStateManager.h"
#include "packages/vyk/challenge/tests/ChallengeFixture.h"
#include "trigger/TriggerTester.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using ChallengeRuntime::cActivity;
using challenge_test::Key;
using Vyk::Challenge::cActivityManager;

constexpr uint32_t kStateEnterId = 4040627377u;
constexpr uint32_t kSequenceCompleteId = 2015103277u;

// Challenges named after what they cover. Every one has the state "initial", which counts its
// state-enter messages, and "done"; "unlock" is only the parent of c_unlocked.
challenge_test::FixtureDefs Fixture() {
    challenge_test::FixtureDefs defs;
    defs.handlers = {
        {"h_enter", kStateEnterId, "vars.enters = (vars.enters or 0) + 1", ""},
        {"h_sequence", kSequenceCompleteId, "ChangeState(\"done\")", ""},
    };
    defs.states = {{"s_initial", "initial", {"h_enter", "h_sequence"}}, {"s_done", "done", {}}};
    auto challenge = [&](const std::string& name, const std::string& global, const std::string& extra = "",
                         const std::string& parent = "") {
        challenge_test::ChallengeDef c;
        c.name = name;
        c.states = {"s_initial", "s_done"};
        c.extra = (global.empty() ? "" : "  GlobalData = ref challenge_global_data " + global + "\n") + extra;
        c.parent = parent;
        return c;
    };
    challenge_test::ChallengeDef unlock;
    unlock.name = "unlock";
    const std::string zeros36 = "bytes" + [] {
        std::string s;
        for (int i = 0; i < 36; ++i) s += " 00";
        return s;
    }();
    defs.challenges = {
        unlock,
        challenge("c_kind0", "g_kind0"),
        challenge("c_kind1", "g_kind1"),
        challenge("c_kind2", "g_kind2"),
        challenge("c_kind2b", "g_kind2"),
        challenge("c_kind3", "g_kind3", "  LocationRadius = 3.0\n"),
        challenge("c_kind4", "g_kind4", "  GlobalLivingWorldEntity = [" + zeros36 + "]\n"),
        challenge("c_unlocked", "g_kind5", "", "unlock"),
        challenge("c_excluded", "g_excluded"),
        challenge("c_badkind", "g_badkind"),
        challenge("c_film", "g_film"),
    };
    defs.extraSources = R"(
collection challenge_global_data g_kind0
  ActivityKind = 0
end
collection challenge_global_data g_kind1
  ActivityKind = 1
end
collection challenge_global_data g_kind2
  ActivityKind = 2
end
collection challenge_global_data g_kind3
  LocationName = "spot_a"
  ActivityKind = 3
  ExcludedFromProgression = true
end
collection challenge_global_data g_kind4
  ActivityKind = 4
end
collection challenge_global_data g_kind5
  ActivityKind = 5
end
collection challenge_global_data g_excluded
  ActivityKind = 2
  ExclusionFlag = 1
end
collection challenge_global_data g_badkind
  ActivityKind = 9
end
collection challenge_global_data g_film
  ActivityKind = 0
  ChallengeType = 21
end
)";
    return defs;
}

// Records every hook with the activity's name, in call order; optional behaviour for the
// re-entrancy cases.
class RecordingSubController : public Vyk::Challenge::IActivitySubController {
public:
    using IActivitySubController::IActivitySubController;
    std::vector<std::string> calls;
    bool canStart = true;
    bool suspendsGlobals = false;
    std::function<void(cActivity*)> onRunGlobal;

    void Record(const char* hook, const cActivity* a = nullptr) {
        calls.push_back(std::string(hook) + (a ? std::string(":") + a->GetName() : ""));
    }
    void Init(Vyk::cLocationManager*, const zt::collision::AABBox&) override { Record("Init"); }
    void DeInit() override { Record("DeInit"); }
    void GameLoad(uint32_t flags) override { Record(("GameLoad:" + std::to_string(flags)).c_str()); }
    void GameUnload(cActivity* a) override { Record("GameUnload", a); }
    void RunMainActivity(cActivity* a) override { Record("RunMain", a); }
    void RunGlobalActivity(cActivity* a) override {
        Record("RunGlobal", a);
        if (onRunGlobal) onRunGlobal(a);
    }
    void ShutdownActivity(cActivity* a) override { Record("Shutdown", a); }
    void SuspendGlobalActivity(cActivity* a) override { Record("Suspend", a); }
    void ResumeGlobalActivity(cActivity* a) override { Record("Resume", a); }
    bool AreGlobalActivitiesSuspended() override { return suspendsGlobals; }
    bool CanStartMainChallenge() override { return canStart; }
    void CompleteChallenge(cActivity* a, bool isMain) override { Record(isMain ? "CompleteMain" : "Complete", a); }
    void Update(const Vyk::cTriggerTester* t) override { Record(t ? "Update:tester" : "Update"); }
    void ReevaluateActivityPrereqs(uint32_t flags) override { Record(("Reevaluate:" + std::to_string(flags)).c_str()); }
    bool AddActivity(cActivity* a) override {
        Record("Add", a);
        return false;
    }

    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
};

class AllOpen : public Vyk::Challenge::IActivityProgressionInterface {
public:
    std::set<uint64_t> open;
    bool all = true;
    bool IsChallengeActive(uint64_t key) override { return all || open.count(key) != 0; }
};

class Tester : public Vyk::cTriggerTester {
public:
    zt::collision::Vector3 base{0.0f, 0.0f, 0.0f};
    bool valid = true;
    bool IsValid() const override { return valid; }
    int GetID() const override { return 0; }
    zt::collision::Vector3 GetBasePosition() const override { return base; }
    zt::collision::Vector3 GetTopPosition() const override { return base + zt::collision::Vector3(0, 1.8f, 0); }
    zt::collision::Vector3 GetCentreOfMass() const override { return base + zt::collision::Vector3(0, 1, 0); }
};

class ActivityManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sVault = challenge_test::LoadFixtureVault(Fixture(), "activities"); }
    static void TearDownTestSuite() {
        challenge_test::ReleaseVault(sVault);
        sVault = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(sVault, nullptr);
        mRuntime = std::make_unique<challenge_test::Runtime>();
        mManager = std::make_unique<cActivityManager>(mProgression, mRuntime->Manager(),
                                                      *mRuntime->System().ActivityStateManager, mRuntime->PostOffice());
        mSub = std::make_unique<RecordingSubController>(*mManager);
        ASSERT_TRUE(mManager->RegisterSubController(mSub.get()));
    }
    void TearDown() override {
        mManager.reset();
        mSub.reset();
        mRuntime.reset();
    }
    void InitAndLoad() {
        mManager->Init(nullptr, zt::collision::AABBox(0, 0, 0, 0, 0, 0));
        mManager->GameLoad(cActivityManager::kLoadFlag_NoPrereqEvaluation, nullptr);
        mSub->Take();
    }
    cActivity* A(const char* name) { return mManager->GetChallenge(Key(name)); }
    std::string State(const char* name) {
        const ChallengeRuntime::cState* state = A(name)->GetStateGraph().GetCurrentState();
        return state ? state->GetName() : "none";
    }
    bool Running(const char* name) { return mManager->IsChallengeRunning(Key(name)); }
    void Deliver() { mRuntime->Broadcaster().Dispatch(); }
    void RunGlobal(const char* name) {
        A(name)->GetStateGraph().Run();
        Deliver();
    }
    std::vector<std::string> Names(const std::vector<cActivity*>& list) {
        std::vector<std::string> out;
        for (const cActivity* a : list) out.push_back(a->GetName());
        return out;
    }

    static inline Attrib::Vault* sVault = nullptr;
    AllOpen mProgression;
    std::unique_ptr<challenge_test::Runtime> mRuntime;
    std::unique_ptr<cActivityManager> mManager;
    std::unique_ptr<RecordingSubController> mSub;
};

TEST_F(ActivityManagerTest, InitMakesAnActivityPerLeafAndClassifiesThem) {
    mManager->Init(nullptr, zt::collision::AABBox(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(mManager->GetActivities().size(), 10u);  // "unlock" is a parent, not a leaf
    EXPECT_EQ(mManager->GetActivities().count(Key("unlock")), 0u);
    using M = cActivityManager;
    const struct {
        uint32_t list;
        std::set<std::string> names;
    } cases[] = {
        {M::kList_GlobalChallenges, {"c_kind1", "c_kind2", "c_kind2b"}},
        {M::kList_Kind4, {"c_kind4"}},
        {M::kList_Kind3, {"c_kind3"}},
        {M::kList_LivingWorld, {"c_kind4"}},
        {M::kList_Film, {"c_film"}},
        {M::kList_Unlock, {"c_unlocked"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> names = Names(mManager->GetClassificationList(c.list));
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.names) << "list " << c.list;
        EXPECT_EQ(names.size(), c.names.size()) << "list " << c.list;
    }
    // The excluded activity is known but no sub-system hears of it.
    ASSERT_NE(A("c_excluded"), nullptr);
    const std::vector<std::string> calls = mSub->Take();
    EXPECT_EQ(calls.front(), "Init");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Add:c_excluded"), 0);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("Add:", 0) == 0; }), 9);
    // A kind outside 0-5 counts as 0; a zero world box is the ±1000 cube.
    EXPECT_EQ(cActivityManager::KindOf(*A("c_badkind")), 0u);
    EXPECT_EQ(A("c_kind3")->GetLocationName(), std::string("spot_a"));
    EXPECT_FLOAT_EQ(A("c_kind3")->GetLocationRadius(), 3.0f);
    const auto& box = mManager->GetWorldBox();
    EXPECT_EQ(box.m_min.x, -1000.0f);
    EXPECT_EQ(box.m_max.z, 1000.0f);
    EXPECT_EQ(mManager->GetChallenge(Key("nothing")), nullptr);
    EXPECT_FALSE(mManager->IsChallengeRunning(Key("nothing")));
}

TEST_F(ActivityManagerTest, NewMainChallengeQueuesTheOldTerminatesKind1AndSuspendsKind2) {
    InitAndLoad();
    RunGlobal("c_kind1");
    RunGlobal("c_kind2");
    ASSERT_EQ(State("c_kind2"), "initial");
    ASSERT_TRUE(mManager->StartMainChallenge(Key("c_kind0")));
    EXPECT_EQ(mSub->Take(), (std::vector<std::string>{"RunMain:c_kind0", "Suspend:c_kind2"}));
    EXPECT_FALSE(A("c_kind2")->GetStateGraph().IsRunning());
    EXPECT_EQ(Names(mManager->GetPendingResets()), (std::vector<std::string>{"c_kind1"}));

    ASSERT_TRUE(mManager->StartMainChallenge(Key("c_kind4")));
    EXPECT_EQ(mManager->GetMainChallenge(), A("c_kind4"));
    EXPECT_EQ(Names(mManager->GetPendingResets()), (std::vector<std::string>{"c_kind1", "c_kind0"}));
    EXPECT_EQ(mSub->Take(), (std::vector<std::string>{"RunMain:c_kind4"}));

    mManager->Update(nullptr);
    EXPECT_EQ(mSub->Take(), (std::vector<std::string>{"Shutdown:c_kind1", "Shutdown:c_kind0", "Update"}));
    EXPECT_FALSE(Running("c_kind1"));
    EXPECT_FALSE(Running("c_kind0"));
    EXPECT_TRUE(mManager->GetPendingResets().empty());
}

TEST_F(ActivityManagerTest, CompletingTheMainResumesInSuspensionOrderWithoutStateEnter) {
    InitAndLoad();
    RunGlobal("c_kind2b");
    RunGlobal("c_kind2");
    ASSERT_TRUE(mManager->StartMainChallenge(Key("c_kind3")));
    Deliver();
    // Suspended in the global list's order; resumed in that same order.
    const std::vector<std::string> suspended = Names(mManager->GetSuspendedGlobalActivities());
    ASSERT_EQ(suspended.size(), 2u);
    mSub->Take();
    mManager->CompleteChallenge(A("c_kind3"));
    Deliver();
    EXPECT_EQ(mSub->Take(),
              (std::vector<std::string>{"CompleteMain:c_kind3", "Resume:" + suspended[0], "Resume:" + suspended[1]}));
    EXPECT_EQ(mManager->GetMainChallenge(), nullptr);
    for (const char* name : {"c_kind2", "c_kind2b"}) {
        EXPECT_TRUE(Running(name)) << name;
        EXPECT_EQ(State(name), "initial") << name;
        EXPECT_EQ(mRuntime->Var(A(name)->GetStateGraph(), "enters"), "1") << name;
    }
    EXPECT_TRUE(mManager->GetSuspendedGlobalActivities().empty());
}

TEST_F(ActivityManagerTest, CompletionResetsKinds034AtTheNextUpdateOnce) {
    InitAndLoad();
    const struct {
        const char* name;
        bool reset;
    } cases[] = {{"c_kind0", true}, {"c_kind1", false}, {"c_kind2", false},
                 {"c_kind3", true}, {"c_kind4", true},  {"c_unlocked", false}};
    for (const auto& c : cases) {
        RunGlobal(c.name);
        mManager->CompleteChallenge(A(c.name));
        mManager->CompleteChallenge(A(c.name));  // twice in one step: still one reset
        mSub->Take();
        mManager->Update(nullptr);
        const std::vector<std::string> calls = mSub->Take();
        const auto shutdowns = std::count(calls.begin(), calls.end(), std::string("Shutdown:") + c.name);
        EXPECT_EQ(shutdowns, c.reset ? 1 : 0) << c.name;
        EXPECT_EQ(Running(c.name), !c.reset) << c.name;
    }
}

TEST_F(ActivityManagerTest, MainChallengeBlocksStartsWhateverSubSystemsSay) {
    InitAndLoad();
    EXPECT_TRUE(mManager->CanStartMainChallenge());
    mSub->canStart = false;
    EXPECT_FALSE(mManager->CanStartMainChallenge());
    mSub->canStart = true;
    ASSERT_TRUE(mManager->StartMainChallenge(Key("c_kind0")));
    EXPECT_FALSE(mManager->CanStartMainChallenge());
    EXPECT_TRUE(mManager->AreGlobalChallengesSuspended());
    EXPECT_EQ(Vyk::ActivityManager::GetMainChallenge(), A("c_kind0"));
    mManager->CompleteChallenge(A("c_kind0"));
    EXPECT_TRUE(mManager->CanStartMainChallenge());
    EXPECT_EQ(Vyk::ActivityManager::GetMainChallenge(), nullptr);
}

TEST_F(ActivityManagerTest, UnknownMainChallengeChangesNothing) {
    InitAndLoad();
    ASSERT_TRUE(mManager->StartMainChallenge(Key("c_kind0")));
    mSub->Take();
    EXPECT_FALSE(mManager->StartMainChallenge(Key("no_such_challenge")));
    EXPECT_EQ(mManager->GetMainChallenge(), A("c_kind0"));
    EXPECT_TRUE(mManager->GetPendingResets().empty());
    EXPECT_TRUE(mSub->Take().empty());
}

TEST_F(ActivityManagerTest, AThirtyThirdSubControllerIsRefused) {
    std::vector<std::unique_ptr<RecordingSubController>> more;
    for (uint32_t i = 1; i < cActivityManager::kMaxSubControllers; ++i) {
        more.push_back(std::make_unique<RecordingSubController>(*mManager));
        EXPECT_TRUE(mManager->RegisterSubController(more.back().get()));
    }
    RecordingSubController extra(*mManager);
    EXPECT_FALSE(mManager->RegisterSubController(&extra));
    EXPECT_EQ(mManager->GetSubControllerCount(), cActivityManager::kMaxSubControllers);
    mManager->Init(nullptr, zt::collision::AABBox(0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(extra.calls.empty());
    EXPECT_EQ(more.back()->calls.front(), "Init");
    mManager.reset();  // before the sub-controllers go
}

TEST_F(ActivityManagerTest, BoxTestsRunOnEnterTerminateOnLeaveAndNotWhileSuspended) {
    InitAndLoad();
    Vyk::Challenge::cActivityOctTree& tree = mManager->GetGlobalActivityTree();
    ASSERT_LT(tree.Insert(A("c_kind1"), zt::collision::AABBox(-5, -5, -5, 5, 5, 5)), Vyk::Challenge::kMaxActivityBoxes);
    ASSERT_LT(tree.Insert(A("c_kind2"), zt::collision::AABBox(95, -5, -5, 105, 5, 5)), Vyk::Challenge::kMaxActivityBoxes);
    Tester tester;
    tester.base = {100, 0, 0};
    tester.valid = false;
    mManager->Update(&tester);  // an invalid tester is not tested
    EXPECT_FALSE(Running("c_kind2"));
    tester.valid = true;
    mManager->Update(nullptr);  // no tester, no test
    EXPECT_FALSE(Running("c_kind2"));
    mSub->Take();

    mManager->Update(&tester);
    EXPECT_EQ(mSub->Take(), (std::vector<std::string>{"RunGlobal:c_kind2", "Update:tester"}));
    EXPECT_TRUE(Running("c_kind2"));
    mManager->Update(&tester);  // still inside, already running
    EXPECT_EQ(mSub->Take(), (std::vector<std::string>{"Update:tester"}));

    tester.base = {0, 0, 0};
    mManager->Update(&tester);
    EXPECT_EQ(mSub->Take(), (std::vector<std::string>{"RunGlobal:c_kind1", "Update:tester"}));
    EXPECT_EQ(Names(mManager->GetPendingResets()), (std::vector<std::string>{"c_kind2"}));
    mManager->Update(&tester);
    EXPECT_FALSE(Running("c_kind2"));

    // While globals are suspended nothing starts by entering.
    tester.base = {100, 0, 0};
    mSub->suspendsGlobals = true;
    mManager->Update(&tester);
    EXPECT_FALSE(Running("c_kind2"));
    mSub->suspendsGlobals = false;
    mManager->GameUnload();
    mManager->GameLoad(cActivityManager::kLoadFlag_NoPrereqEvaluation, nullptr);
    ASSERT_TRUE(mManager->StartMainChallenge(Key("c_kind0")));
    tree.Insert(A("c_kind2"), zt::collision::AABBox(95, -5, -5, 105, 5, 5));
    mManager->Update(&tester);
    EXPECT_FALSE(Running("c_kind2"));
}

TEST_F(ActivityManagerTest, HooksMayCallBackIntoTheManager) {
    InitAndLoad();
    mSub->onRunGlobal = [this](cActivity*) { mManager->StartMainChallenge(Key("c_kind4")); };
    Vyk::Challenge::cActivityOctTree& tree = mManager->GetGlobalActivityTree();
    tree.Insert(A("c_kind2"), zt::collision::AABBox(-5, -5, -5, 5, 5, 5));
    tree.Insert(A("c_kind1"), zt::collision::AABBox(-5, -5, -5, 5, 5, 5));
    Tester tester;
    mManager->Update(&tester);
    // The first entry runs, starts the main challenge, which suspends it; the second is not run.
    EXPECT_EQ(mManager->GetMainChallenge(), A("c_kind4"));
    const std::vector<std::string> calls = mSub->Take();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("RunGlobal", 0) == 0; }),
              1);
}

TEST_F(ActivityManagerTest, GameLoadReevaluatesAndAnnouncesUnlessTheFlagsSayNot) {
    mManager->Init(nullptr, zt::collision::AABBox(0, 0, 0, 0, 0, 0));
    ::Events::Queues::ThreadSafeSinglePortBroadcaster sim("ActivityTestSim", Vyk::Events::Queues::eEQSimulationThread);
    struct Count {
        int n = 0;
        void On(const cMsgReevaluatePrereqActivities&) { ++n; }
    } count;
    Postrel::SmartHandle handle;
    handle.Set(sim.AddHandler<cMsgReevaluatePrereqActivities, Count, Count>(&count, &Count::On, 0));
    const struct {
        uint32_t flags;
        bool quitting;
        bool subHook;
        int messages;
    } cases[] = {{0, false, true, 1}, {1, false, false, 1}, {2, false, false, 0}, {0, true, false, 0}};
    for (const auto& c : cases) {
        mSub->Take();
        count.n = 0;
        if (c.quitting) {
            mManager->GameLoad(2, &sim);
            mManager->QuittingToFE();
            mManager->ReevaluatePrereqActivities(&sim);
        } else {
            mManager->GameLoad(c.flags, &sim);
        }
        sim.Dispatch();
        const std::vector<std::string> calls = mSub->Take();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "Reevaluate:0"), c.subHook ? 1 : 0) << c.flags;
        EXPECT_EQ(count.n, c.messages) << c.flags;
    }
    handle.Release();
    EventSys::ClearQueues(-1);
}

TEST_F(ActivityManagerTest, GameUnloadTerminatesRunningActivitiesAndDeInitLeavesNothingSubscribed) {
    InitAndLoad();
    RunGlobal("c_kind1");
    ASSERT_TRUE(mManager->StartMainChallenge(Key("c_kind0")));
    Deliver();
    mSub->Take();
    mManager->GameUnload();
    EXPECT_EQ(mSub->Take(), (std::vector<std::string>{"GameUnload:c_kind0"}));
    EXPECT_EQ(mManager->GetMainChallenge(), nullptr);
    EXPECT_FALSE(mManager->IsGameLoaded());
    EXPECT_EQ(Names(mManager->GetPendingResets()), (std::vector<std::string>{"c_kind1", "c_kind0"}));
    mManager->Update(nullptr);
    EXPECT_FALSE(Running("c_kind0"));

    RunGlobal("c_kind2");
    ASSERT_GT(mRuntime->PostOffice().GetNumSubscribers(kSequenceCompleteId), 0u);
    const uint32_t notifiersBefore = mRuntime->Manager().GetNotifierCount();
    mSub->Take();
    mManager->DeInit();
    EXPECT_EQ(mRuntime->PostOffice().GetNumSubscribers(kSequenceCompleteId), 0u);
    EXPECT_EQ(mRuntime->Manager().GetNotifierCount(), notifiersBefore - 10u);
    EXPECT_TRUE(mManager->GetActivities().empty());
    EXPECT_EQ(mSub->Take(), (std::vector<std::string>{"DeInit"}));
    // A fresh Init builds them again.
    mManager->Init(nullptr, zt::collision::AABBox(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(mManager->GetActivities().size(), 10u);
}

TEST_F(ActivityManagerTest, PrerequisitesFollowFlagsFieldAndProgression) {
    mManager->Init(nullptr, zt::collision::AABBox(0, 0, 0, 0, 0, 0));
    namespace U = Vyk::Challenge::ActivityUtils;
    // c_kind3's global data has the progression-exclusion boolean; c_kind0 has not; only
    // c_kind1 is open in the career.
    std::vector<cActivity*> all = {A("c_kind3"), A("c_kind0"), A("c_kind1")};
    mProgression.all = false;
    mProgression.open = {Key("c_kind1")};
    const struct {
        uint32_t flags;
        const char* field;
        std::vector<std::string> passed, failed;
    } cases[] = {
        {0, nullptr, {"c_kind1"}, {"c_kind3", "c_kind0"}},
        {U::kPrereqFlag_ProgressionExclusion, nullptr, {"c_kind3"}, {}},
        {U::kPrereqFlag_FailAll, nullptr, {}, {"c_kind3", "c_kind0", "c_kind1"}},
        {U::kPrereqFlag_ProgressionExclusion | U::kPrereqFlag_FailAll, nullptr, {}, {"c_kind3"}},
        {0, "Persistent", {"c_kind1"}, {"c_kind3", "c_kind0"}},  // false everywhere: progression decides
    };
    for (const auto& c : cases) {
        U::tActivityList passed, failed;
        U::EvaluateActivitiesForPrereqs(all, passed, failed, c.flags, mProgression, c.field);
        EXPECT_EQ(Names(passed), c.passed) << c.flags;
        EXPECT_EQ(Names(failed), c.failed) << c.flags;
    }
    // The second form: what changed against the previous pass.
    U::tActivityList previous = {A("c_kind0")}, passed, newlyPassed, newlyFailed;
    mProgression.open = {Key("c_kind1"), Key("c_kind3")};
    U::EvaluateActivitiesForPrereqs(all, previous, passed, newlyPassed, newlyFailed, 0, mProgression);
    EXPECT_TRUE(std::is_sorted(passed.begin(), passed.end()));
    EXPECT_EQ(passed.size(), 2u);
    EXPECT_EQ(std::set<cActivity*>(newlyPassed.begin(), newlyPassed.end()), (std::set<cActivity*>{A("c_kind1"), A("c_kind3")}));
    EXPECT_EQ(Names(newlyFailed), (std::vector<std::string>{"c_kind0"}));
    EXPECT_TRUE(U::EnableProgression());
}

}  // namespace
