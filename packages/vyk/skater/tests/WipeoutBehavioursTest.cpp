// The wipeout behaviours on a harness skater over the test vault: the twist follows the ragdoll
// whole (blend 1) within 0.5 a step and, from the third update, changes by at most 0.1 a step; the
// lean follows halfway within 0.05 a step; the gesture is taken whole and controls the wipeout above
// 0.9. The get-up animation is chosen from recover clips at known poses, and the rumble goes
// through a recording broadcaster on the simulation queue.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "skater/WipeoutBehaviours.h"
#include "skater/tests/LocomotionFixture.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykstatecore/HierarchicalController.h"

namespace {

using namespace skater_test;
using Vyk::Behaviours::Rumble;
using Vyk::Behaviours::Wipeout;
using Vyk::Physics::PhysOut;
constexpr float kTwoPi = 6.28318531f;

// The bind pose, the fallback, and recover clips at four poses (lean, twist).
Fixture& RecoverClips() {
    static Fixture f([](abin::AbinWriter& w) {
        w.Add(abin::Pose{"rig_Tpose", {}});
        w.Add(Clip("KeepDefaultAnim", 1.0f, {}));
        w.Add(Clip("RIDE", 1.0f, {}));
        w.Add(Clip("W_RECOVERY_ONBACKFACE_N_0_N", 1.0f, {Float("Lean", 0.5f), Float("Twist", 0.0f)}));
        w.Add(Clip("W_RECOVERY_ONFRONT_N_0_N", 1.0f, {Float("Lean", 2.5f), Float("Twist", 3.0f)}));
        w.Add(Clip("W_RECOVERY_ONLEFT_N_0_N", 1.0f, {Float("Lean", 1.5f), Float("Twist", 1.5f)}));
        w.Add(Clip("W_RECOVERY_ONRIGHT_N_0_N", 1.0f, {Float("Lean", 1.5f), Float("Twist", -1.5f)}));
    });
    return f;
}

// The skater manager with a local index the test chooses.
class LocalManager : public LocomotionManager {
public:
    int32_t GetLocalIndex() const override { return mLocal; }
    int32_t mLocal = 0;
};

// A harness skater with a player id.
class PlayerSkater : public HarnessSkater {
public:
    PlayerSkater(StateGraph::Cache& cache, const std::string& graph, int32_t player)
        : HarnessSkater(cache, "", graph, &RecoverClips().playback, kAllParts & ~kActionGraphPart) {
        mPlayerID = player;
    }
};

class WipeoutTest : public HarnessTestBase {
protected:
    void SetUp() override {
        HarnessTestBase::SetUp();
        Vyk::Skater::RegisterSkaterLibrary();
        ASSERT_TRUE(RecoverClips().ok);
        mManager.mShared.Init(&RecoverClips().playback);
        Vyk::Skater::InitSkaterManager(&mManager);
    }
    void TearDown() override { Vyk::Skater::DeInitSkaterManager(); }

    // A skater whose motion graph is the state "S" holding `behaviours`, left for "Out" on the
    // motion-graph intent "Leave".
    std::unique_ptr<PlayerSkater> Graph(const std::string& behaviours, int32_t player = 0) {
        const std::string file = "wipeout/graph" + std::to_string(sGraph++) + ".xml";
        WriteGraph(file, R"(<state name="Top"><state name="S">)" + behaviours +
                             R"(<transition target="Out"><expression><condition name="HasIntent" intent="Leave"/></expression></transition>)"
                             R"(</state><state name="Out" interruptable="false"/></state>)");
        return std::make_unique<PlayerSkater>(cache, file, player);
    }
    static Vyk::Intents& Mg(HarnessSkater& s) { return s.GetMotionGraph()->GetMotionGraphIntents(); }
    static PhysOut& Out(HarnessSkater& s) { return s.GetPhysics()->mOut; }
    static void Step(HarnessSkater& s) { s.Step({}, 1.0f / 60.0f); }
    static float Settable(const HarnessSkater& s, const char* name) {
        float value = std::nanf("");
        s.SettableValue(name, value);
        return value;
    }
    static Wipeout::Data* WipeoutData(HarnessSkater& s) {
        StateGraph::HierarchicalController* c = s.GetMotionGraph()->GetController();
        return c->GetCurrentState() && c->GetCurrentState()->GetName() == std::string("S")
                   ? static_cast<Wipeout::Data*>(c->GetInstance(0))
                   : nullptr;
    }
    static bool Controlled(const HarnessSkater& s) {
        for (const Vyk::Skater::MgAttribute& a : s.GetSkaterMotionGraph()->GetMgAttributes())
            if (a.mName == Util::FastString<36>("ControlledWipeout")) return a.mVal == 1.0f;
        return false;
    }

    LocalManager mManager;
    static inline int sGraph = 0;
};

// The ragdoll's twist step by step (the first seeds the state and is its first update) and the
// "Twist" each step gives.
TEST_F(WipeoutTest, TwistFollowsTheRagdollTheShortWayRound) {
    struct Row {
        const char* what;
        bool mirrored;
        std::vector<float> ragdoll, twist;
    };
    const Row rows[] = {
        {"6.2 to 0.1 crosses 2 pi forwards", false, {6.2f, 0.1f}, {6.2f, 0.1f}},
        {"0.1 to 6.2 crosses 0 backwards", false, {0.1f, 6.2f}, {0.1f, 6.2f}},
        {"blend 1 within the limits: the ragdoll's twist, wrapped",
         false,
         {-0.2f, -0.14f, -0.08f, -0.02f, 0.04f, 0.1f, 0.16f},
         {kTwoPi - 0.2f, kTwoPi - 0.14f, kTwoPi - 0.08f, kTwoPi - 0.02f, 0.04f, 0.1f, 0.16f}},
        {"mirrored: negated before wrapping", true, {0.5f, 0.5f, 0.6f}, {kTwoPi - 0.5f, kTwoPi - 0.5f, kTwoPi - 0.6f}},
        {"mirrored, negative: negated into range", true, {-0.5f, -0.4f}, {0.5f, 0.4f}},
        {"at most 0.5 a step", false, {1.0f, 3.0f, 3.0f}, {1.0f, 1.5f, 2.0f}},
        {"no acceleration limit on the second update", false, {1.0f, 2.0f}, {1.0f, 1.5f}},
        {"from the third update the change grows by at most 0.1", false, {1.0f, 1.0f, 2.0f, 2.0f, 2.0f}, {1.0f, 1.0f, 1.1f, 1.3f, 1.6f}},
        {"and slows by at most 0.1, so it overshoots", false, {1.0f, 1.5f, 2.0f, 2.0f, 2.0f}, {1.0f, 1.5f, 2.0f, 2.4f, 2.7f}},
    };
    for (const Row& r : rows) {
        auto s = Graph(R"(<behaviour name="Wipeout"/>)");
        if (r.mirrored) s->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
        ASSERT_EQ(s->GetAnim()->GetIsMirrored(), r.mirrored) << r.what;
        for (size_t i = 0; i < r.ragdoll.size(); ++i) {
            Out(*s).mSkeleton->mSkeletonTwist = r.ragdoll[i];
            Step(*s);
            EXPECT_NEAR(Settable(*s, "Twist"), r.twist[i], 1e-5f) << r.what << ", step " << i;
            const float twist = WipeoutData(*s)->mLastTwist;
            EXPECT_TRUE(twist >= 0.0f && twist <= kTwoPi) << r.what << ", step " << i;
        }
    }
}

TEST_F(WipeoutTest, LeanFollowsHalfwayWithinItsLimit) {
    auto s = Graph(R"(<behaviour name="Wipeout"/>)");
    const float ragdoll[] = {0.2f, 0.3f, 0.26f, -1.0f};
    const float lean[] = {0.2f, 0.25f, 0.255f, 0.205f};
    for (int i = 0; i < 4; ++i) {
        Out(*s).mSkeleton->mSkeletonLean = ragdoll[i];
        Step(*s);
        EXPECT_NEAR(Settable(*s, "Lean"), lean[i], 1e-6f) << i;
    }
}

TEST_F(WipeoutTest, AStrongGestureControlsTheWipeoutFromTheFirstUpdate) {
    struct Row {
        const char* what;
        std::vector<std::pair<const char*, float>> intents;
        float x, y;
        bool controlled;
    };
    const Row rows[] = {
        {"(0.6, 0.8): magnitude 1 above 0.9", {{"WipeoutGestureX", 0.6f}, {"WipeoutGestureY", 0.8f}}, 0.6f, 0.8f, true},
        {"(-0.6, -0.8) alike", {{"WipeoutGestureX", -0.6f}, {"WipeoutGestureY", -0.8f}}, -0.6f, -0.8f, true},
        {"(0.5, 0.7): below", {{"WipeoutGestureX", 0.5f}, {"WipeoutGestureY", 0.7f}}, 0.5f, 0.7f, false},
        {"y alone above", {{"WipeoutGestureY", 0.95f}}, 0.0f, 0.95f, true},
        {"no gesture", {}, 0.0f, 0.0f, false},
    };
    for (const Row& r : rows) {
        auto s = Graph(R"(<behaviour name="Wipeout"/>)");
        for (int step = 0; step < 2; ++step) {
            for (const auto& [name, value] : r.intents) Mg(*s)[Vyk::Intents::Name(name)] = value;
            Step(*s);
            EXPECT_FLOAT_EQ(Settable(*s, "WipeoutGestureX"), r.x) << r.what;
            EXPECT_FLOAT_EQ(Settable(*s, "WipeoutGestureY"), r.y) << r.what;
            EXPECT_EQ(Controlled(*s), r.controlled) << r.what << ", step " << step;
        }
    }
}

TEST_F(WipeoutTest, WithoutItsPartsOnlyTheUpdatesAreCounted) {
    for (uint32_t missing : {uint32_t(kAnimationPart), uint32_t(kPhysicsPart), uint32_t(kSkaterMotionGraphPart)}) {
        const std::string file = "wipeout/parts" + std::to_string(missing) + ".xml";
        WriteGraph(file, R"(<state name="Top"><state name="S"><behaviour name="Wipeout"/></state></state>)");
        HarnessSkater s(cache, "", file, &RecoverClips().playback, kAllParts & ~kActionGraphPart & ~missing);
        for (int i = 0; i < 3; ++i) s.Step({}, 1.0f / 60.0f);
        auto* d = static_cast<Wipeout::Data*>(s.GetMotionGraph()->GetController()->GetInstance(0));
        ASSERT_NE(d, nullptr) << missing;
        EXPECT_EQ(d->mNumUpdates, 3u) << missing;
        EXPECT_EQ(d->mLastTwist, 0.0f) << missing;
        EXPECT_TRUE(s.Settable().empty()) << missing;
    }
}

// Over the degenerate vault nothing follows but the gesture's y axis, and with a threshold of 0
// any gesture at all is control while none is not.
TEST_F(WipeoutTest, DegenerateTuningHoldsTheSeedAndReadsEachFieldByItsRole) {
    ASSERT_TRUE(UseDegenerateTuning(true));
    auto s = Graph(R"(<behaviour name="Wipeout"/>)");
    Out(*s).mSkeleton->mSkeletonTwist = 1.0f;
    Out(*s).mSkeleton->mSkeletonLean = 0.4f;
    Step(*s);
    EXPECT_FALSE(Controlled(*s));
    Out(*s).mSkeleton->mSkeletonTwist = 2.0f;
    Out(*s).mSkeleton->mSkeletonLean = 0.8f;
    Mg(*s)[Vyk::Intents::Name("WipeoutGestureX")] = 0.6f;
    Mg(*s)[Vyk::Intents::Name("WipeoutGestureY")] = 0.1f;
    Step(*s);
    EXPECT_EQ(Settable(*s, "Twist"), 1.0f);
    EXPECT_EQ(Settable(*s, "Lean"), 0.4f);
    EXPECT_EQ(Settable(*s, "WipeoutGestureX"), 0.0f);
    EXPECT_FLOAT_EQ(Settable(*s, "WipeoutGestureY"), 0.1f);
    EXPECT_TRUE(Controlled(*s));
    EXPECT_TRUE(UseDegenerateTuning(false));
}

TEST_F(WipeoutTest, RecoverAnimationNearestThePose) {
    struct Row {
        const char* what;
        bool mirrored;
        float lean, twist;
        const char* trans;
        std::string calls;
    };
    const Row rows[] = {
        {"on the back", false, 0.4f, 0.1f, "", "blend W_RECOVERY_ONBACKFACE_N_0_N 0.1 x1 over"},
        {"on the right", false, 1.4f, -1.3f, "", "blend W_RECOVERY_ONRIGHT_N_0_N 0.1 x1 over"},
        {"mirrored: the twist negated", true, 1.4f, -1.3f, "", "blend W_RECOVERY_ONLEFT_N_0_N 0.1 x1 over"},
        {"across the seam from the front", false, 2.5f, -3.1f, "", "blend W_RECOVERY_ONFRONT_N_0_N 0.1 x1 over"},
        {"its own blend length", false, 1.6f, 1.6f, R"( transTime="0.25")", "blend W_RECOVERY_ONLEFT_N_0_N 0.25 x1 over"},
    };
    for (const Row& r : rows) {
        auto s = Graph(std::string(R"(<behaviour name="PlayWipeoutRecoverAnim")") + r.trans + "/>");
        if (r.mirrored) s->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
        Out(*s).mSkeleton->mSkeletonLean = r.lean;
        Out(*s).mSkeleton->mSkeletonTwist = r.twist;
        s->GetMotionGraph()->NextAnimTransOveride(Zadivo::TransitionParams(Zadivo::TRANS_TYPE_PLAY, 0.5f, false, Zadivo::OVER, false));
        Step(*s);
        EXPECT_EQ(s->Calls(), r.calls) << r.what;
        EXPECT_EQ(s->GetMotionGraph()->GetNextAnimTransOveride().mTransType, Zadivo::TRANS_TYPE_DEFAULT) << r.what;
    }
    // Without the shared animation data no recover animation can start: the default plays.
    Vyk::Skater::DeInitSkaterManager();
    auto s = Graph(R"(<behaviour name="PlayWipeoutRecoverAnim"/>)");
    Step(*s);
    EXPECT_EQ(s->Calls(), "blend  0.1 x1 over; play KEEPDEFAULTANIM x1");
}

TEST_F(WipeoutTest, TheTeleportClockRestartsOnEveryTeleportStep) {
    auto s = Graph(R"(<behaviour name="UpdateTimeSinceTeleport"/>)");
    Vyk::Skater::SkaterMotionGraph* smg = s->GetSkaterMotionGraph();
    using Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND;
    using Vyk::Physics::FILTERED_PHYSICS_STATE_TELEPORT;
    const struct {
        Vyk::Physics::eFilteredPhysicsState state;
        float seconds;
    } rows[] = {{FILTERED_PHYSICS_STATE_GROUND, 1.0f / 60.0f}, {FILTERED_PHYSICS_STATE_GROUND, 2.0f / 60.0f},
                {FILTERED_PHYSICS_STATE_TELEPORT, 0.0f},       {FILTERED_PHYSICS_STATE_TELEPORT, 0.0f},
                {Vyk::Physics::FILTERED_PHYSICS_STATE_AIR, 1.0f / 60.0f}, {FILTERED_PHYSICS_STATE_GROUND, 2.0f / 60.0f}};
    for (const auto& r : rows) {
        Out(*s).mFiltered->mFilteredPhysicsState = r.state;
        Step(*s);
        EXPECT_FLOAT_EQ(smg->TimeSinceTeleport(), r.seconds);
    }
}

// ---- the rumble ----

// A simulation broadcaster for the tests: it notes each cMsgRumble delivered to its port, and each
// report the event system makes while it is installed, with whether its mutex was held then: a
// queue too full for a message reports from inside the enqueue.
class RecordingBroadcaster : public ::Events::Queues::ThreadSafeSinglePortBroadcaster {
public:
    struct Got {
        float low, high, decay;
        int32_t player;
        bool operator==(const Got&) const = default;
    };
    RecordingBroadcaster() : ThreadSafeSinglePortBroadcaster("RecordingBroadcaster", Vyk::Events::Queues::eEQSimulationThread) {
        mHandle.Set(AddHandler<cMsgRumble, RecordingBroadcaster, RecordingBroadcaster>(this, &RecordingBroadcaster::OnRumble, 0));
        sCurrent = this;
        EventSys::SetPrintSink(&Report);
    }
    ~RecordingBroadcaster() override {
        EventSys::SetPrintSink(nullptr);
        sCurrent = nullptr;
        mHandle.Release();
        EventSys::ClearQueues(QueueID);
    }
    void OnRumble(const cMsgRumble& m) { mGot.push_back({m.fLowFrequency, m.fHighFrequency, m.fDecayRate, m.fPlayerId}); }
    static void Report(const char* text) {
        if (!sCurrent || std::string(text).find("Overflow") == std::string::npos) return;
        sCurrent->mReports.push_back(std::string(text) + (sCurrent->mMutex.GetLockCount() > 0 ? " held" : " free"));
    }
    // Fills its queue until a rumble no longer fits, then forgets the reports that made.
    void Fill() {
        cMsgRumble filler(0.0f, 0.0f, 0.0f, -1);
        while (Postrel::Message::Enqueue(filler, EventSys::Hash32("NobodysPort"), QueueID)) {}
        mReports.clear();
    }

    std::vector<Got> mGot;
    std::vector<std::string> mReports;
    Postrel::SmartHandle mHandle;
    static inline RecordingBroadcaster* sCurrent = nullptr;
};

class RumbleTest : public WipeoutTest {
protected:
    void SetUp() override {
        WipeoutTest::SetUp();
        static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        static const bool started = events.InitEventSystem();
        ASSERT_TRUE(started);
    }
    void TearDown() override {
        Vyk::Skater::DeInitEventBroadcaster();
        WipeoutTest::TearDown();
    }
};

TEST_F(RumbleTest, OnlyTheLocalSkaterRumblesOnTheSimulationQueue) {
    RecordingBroadcaster broadcaster;
    Vyk::Skater::InitEventBroadcaster(&broadcaster);
    mManager.mLocal = 1;
    auto other = Graph(R"(<behaviour name="Rumble"/>)", 0);
    auto local = Graph(R"(<behaviour name="Rumble" rumbleIntensity="0.25"/>)", 1);
    Step(*other);
    Step(*local);
    Step(*local);  // once, on entry
    EXPECT_EQ(broadcaster.mMutex.GetLockCount(), 0);
    EXPECT_EQ(broadcaster.Dispatch(), 1);
    EXPECT_EQ(broadcaster.mGot, (std::vector<RecordingBroadcaster::Got>{{0.5f, 0.5f, 1.2f, 1}}));
    // The intensity is kept, and the strengths stay the fixed ones.
    auto* rumble = static_cast<const Rumble*>(local->GetMotionGraph()->GetController()->GetCurrentState()->GetBehaviours()[0]);
    EXPECT_EQ(rumble->GetRumbleIntensity(), 0.25f);
    // Leaving sends nothing.
    Mg(*local)[Vyk::Intents::Name("Leave")] = 1.0f;
    Step(*local);
    EXPECT_EQ(broadcaster.Dispatch(), 0);
}

TEST_F(RumbleTest, TheEnqueueHappensUnderTheBroadcastersMutex) {
    RecordingBroadcaster broadcaster;
    Vyk::Skater::InitEventBroadcaster(&broadcaster);
    broadcaster.Fill();
    auto s = Graph(R"(<behaviour name="Rumble"/>)", 0);
    Step(*s);
    ASSERT_EQ(broadcaster.mReports.size(), 1u);
    EXPECT_NE(broadcaster.mReports[0].find("Queue #1"), std::string::npos) << broadcaster.mReports[0];
    EXPECT_NE(broadcaster.mReports[0].find(" held"), std::string::npos) << broadcaster.mReports[0];
    EXPECT_EQ(broadcaster.mMutex.GetLockCount(), 0);  // and released after it
}

TEST_F(RumbleTest, NothingWithoutABroadcasterOrAManager) {
    RecordingBroadcaster broadcaster;
    auto s = Graph(R"(<behaviour name="Rumble"/>)", 0);
    Step(*s);
    Vyk::Skater::InitEventBroadcaster(&broadcaster);
    Vyk::Skater::DeInitSkaterManager();
    auto t = Graph(R"(<behaviour name="Rumble"/>)", 0);
    Step(*t);
    EXPECT_EQ(broadcaster.Dispatch(), 0);
    EXPECT_TRUE(broadcaster.mGot.empty());
}

// A bail on the harness, step by step: riding; the physics wants a wipeout (one rumble, the
// animation seeded from the ragdoll); the ragdoll turns across 2 pi while the player steers, then
// jumps back, which the acceleration limit holds to a slowing forward turn; the
// wipeout is over and the get-up nearest the pose blends in.
TEST_F(RumbleTest, ABailFromATableOfSteps) {
    RecordingBroadcaster broadcaster;
    Vyk::Skater::InitEventBroadcaster(&broadcaster);
    WriteGraph("wipeout/bail.xml", R"(<state name="Skate">
  <state name="Ride">
    <behaviour name="PlayAnimation" anim="RIDE"/>
    <behaviour name="UpdateTimeSinceTeleport"/>
    <transition target="Bail"><expression><condition name="PhysicsWantsWipeOut"/></expression></transition>
  </state>
  <state name="Bail" interruptable="false">
    <behaviour name="Rumble"/>
    <behaviour name="Wipeout"/>
    <transition target="Recover"><expression><condition name="IsDoneWipingOut"/></expression></transition>
  </state>
  <state name="Recover" interruptable="false"><behaviour name="PlayWipeoutRecoverAnim"/></state>
</state>)");
    PlayerSkater skater(cache, "wipeout/bail.xml", 0);
    auto steer = [&skater](float x, float y) {
        Vyk::Intents& mg = skater.GetMotionGraph()->GetMotionGraphIntents();
        mg[Vyk::Intents::Name("WipeoutGestureX")] = x;
        mg[Vyk::Intents::Name("WipeoutGestureY")] = y;
    };
    const std::vector<HarnessStep> steps = {
        {{}, nullptr, "AG - MG Ride | mgi - | mga - | set - | con - | anim RIDE | ch - | calls blend RIDE 0.2 x1 over"},
        {{},
         [](PhysOut& o) {
             o.mState->mPhysStateWantsWipeout = true;
             o.mSkeleton->mSkeletonLean = 0.4f;
             o.mSkeleton->mSkeletonTwist = 6.2f;
         },
         "AG - MG Bail | mgi - | mga - | set LEAN=0.4 TWIST=6.2 WIPEOUTGESTUREX=0 WIPEOUTGESTUREY=0 | con - | anim RIDE | ch - | calls -"},
        {{},
         [&](PhysOut& o) {
             o.mSkeleton->mSkeletonLean = 1.0f;
             o.mSkeleton->mSkeletonTwist = 0.1f;
             steer(0.6f, 0.8f);
         },
         "AG - MG Bail | mgi WIPEOUTGESTUREX=0.6 WIPEOUTGESTUREY=0.8 | mga CONTROLLEDWIPEOUT=1 | "
         "set LEAN=0.45 TWIST=0.1 WIPEOUTGESTUREX=0.6 WIPEOUTGESTUREY=0.8 | con - | anim RIDE | ch - | calls -"},
        {{},
         [&](PhysOut& o) {
             o.mSkeleton->mSkeletonTwist = -1.4f;
             steer(0.0f, 0.0f);
         },
         "AG - MG Bail | mgi WIPEOUTGESTUREX=0 WIPEOUTGESTUREY=0 | mga - | "
         "set LEAN=0.5 TWIST=0.183 WIPEOUTGESTUREX=0 WIPEOUTGESTUREY=0 | con - | anim RIDE | ch - | calls -"},
        {{},
         [](PhysOut& o) {
             o.mSkeleton->mIsWipeoutOver = true;
             o.mSkeleton->mSkeletonLean = 1.4f;
         },
         "AG - MG Recover | mgi WIPEOUTGESTUREX=0 WIPEOUTGESTUREY=0 | mga - | set - | con - | anim W_RECOVERY_ONRIGHT_N_0_N | "
         "ch - | calls blend W_RECOVERY_ONRIGHT_N_0_N 0.1 x1 over"},
    };
    std::vector<std::string> expected;
    for (const HarnessStep& s : steps) expected.push_back(s.expected);
    EXPECT_EQ(skater.Run(steps), expected);
    EXPECT_EQ(broadcaster.Dispatch(), 1);
    EXPECT_EQ(broadcaster.mGot, (std::vector<RecordingBroadcaster::Got>{{0.5f, 0.5f, 1.2f, 0}}));
}

}  // namespace
