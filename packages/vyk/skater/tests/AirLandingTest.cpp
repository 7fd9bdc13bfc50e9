// The air, landing and grind-control behaviours on a harness skater over the test vault: legs at
// least 0.5 from the centre of mass, retracting at 1.2 a second rising and at most 3 falling,
// extending at 2 a second before landing (full extension 1); a rail crouch between 0.6 and 1 at 0.6
// a second; the twist blended by half, 0.1 of the input a step, limits 0.05 and 0.2 a step.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "entitytypes/SkaterMotionGraph.h"
#include "physskeleton/PhysAnimState.h"
#include "scaffold/AppStubs.h"
#include "skater/AirLandingBehaviours.h"
#include "skater/tests/LocomotionFixture.h"
#include "vykstatecore/HierarchicalController.h"

namespace {

using namespace skater_test;
using Vyk::Behaviours::ChooseRandomSketchyLanding;
using Vyk::Behaviours::ControlAirLegExtension;
using Vyk::Behaviours::GrindControlFade;
using Vyk::Physics::PhysOut;
using Vec3 = zt::math::fpu::Vector3Template<float>;
constexpr float kStep = 1.0f / 60.0f;

// A landing clip marked for full extension at 1.2, an air clip that gives its leg distance.
Fixture& AirClips() {
    static Fixture f([](abin::AbinWriter& w) {
        w.Add(abin::Pose{"rig_Tpose", {}});
        w.Add(Clip("EXTENDED", 1.0f, {Float("FullExtension", 1.2f)}));
        w.Add(Clip("BENT", 1.0f, {Float("FullExtension", 0.8f)}));
        w.Add(Clip("AIR", 1.0f, {Float("disttocog", 0.7f)}));
        w.Add(Clip("RIDE", 1.0f, {}));
    });
    return f;
}

class AirLanding : public LocomotionTest {
protected:
    std::unique_ptr<HarnessSkater> Graph(const std::string& behaviours, const std::string& out = "") {
        const std::string file = "air/graph" + std::to_string(sGraph++) + ".xml";
        WriteGraph(file, R"(<state name="Top"><state name="S">)" + behaviours +
                             R"(<transition target="Out"><expression><condition name="HasIntent" intent="Leave"/></expression></transition>)"
                             R"(</state><state name="Out" interruptable="false">)" + out + "</state></state>");
        return std::make_unique<HarnessSkater>(cache, "", file, &AirClips().playback, kAllParts & ~kActionGraphPart);
    }
    template <typename D> static D& DataOf(HarnessSkater& s, uint32_t i = 0) {
        return *static_cast<D*>(s.GetMotionGraph()->GetController()->GetInstance(i));
    }
    static void Leave(HarnessSkater& s) {
        Mg(s)[Vyk::Intents::Name("Leave")] = 1.0f;
        Step(s);
    }
    // Falling onto a valid trajectory `t` s from a flat landing, the legs at `comToDeck`.
    static void Falling(PhysOut& o, float vy, float t, float comToDeck) {
        o.mAir->mLandingNormal.y = 1.0f;
        o.mAir->mTrajCollNormal.y = 1.0f;
        o.mAir->mIsTrajValid = true;
        o.mAir->mTrajCollisionTime = t;
        o.mSystemReckoning->mCentreOfMassVelocity = {0.0f, vy, 0.0f};
        o.mAnimation->mCentreOfMassToDeck = comToDeck;
    }
    static inline int sGraph = 0;
};

TEST_F(AirLanding, LegExtensionThroughAJump) {
    auto s = Graph(R"(<behaviour name="ControlAirLegExtension"/>)");
    PhysOut& o = Out(*s);
    o.mAnimation->mCentreOfMassToDeck = 0.9f;
    o.mSystemReckoning->mCentreOfMassVelocity = {0.0f, 2.0f, 0.0f};
    Step(*s);
    auto& d = DataOf<ControlAirLegExtension::Data>(*s);
    EXPECT_EQ(d.mAirState, ControlAirLegExtension::AirState_GoingUp);
    EXPECT_EQ(Settable(*s, "disttocog"), 0.9f);
    EXPECT_EQ(Settable(*s, "extend"), 0.0f);  // at the apex clock's start
    Step(*s);
    EXPECT_NEAR(Settable(*s, "disttocog"), 0.9f - 1.2f * kStep, 1e-6f);
    // Over the apex: going down runs in the same step, at the fall speed (up vertical).
    o.mSystemReckoning->mCentreOfMassVelocity = {0.0f, -2.0f, 0.0f};
    Step(*s);
    EXPECT_EQ(d.mAirState, ControlAirLegExtension::AirState_GoingDown);
    EXPECT_NEAR(Settable(*s, "disttocog"), 0.9f - 1.2f * kStep - 2.0f * kStep, 1e-6f);
    EXPECT_NEAR(Settable(*s, "extend"), kStep, 1e-6f);  // the graph is the identity to 1 s
    // Never below the minimum leg distance.
    for (int i = 0; i < 30; ++i) Step(*s);
    EXPECT_EQ(Settable(*s, "disttocog"), 0.5f);
    EXPECT_NEAR(Settable(*s, "extend"), 31.0f * kStep, 1e-5f);
    // The skater state says a landing is near and the tree has no "FullExtension": preparing now,
    // growing without bound.
    Falling(o, -2.0f, 0.5f, 0.6f);
    Step(*s);
    EXPECT_EQ(d.mAirState, ControlAirLegExtension::AirState_PreLand);
    EXPECT_NEAR(Settable(*s, "disttocog"), 0.5f + 2.0f * kStep, 1e-6f);
    for (int i = 0; i < 60; ++i) Step(*s);
    EXPECT_NEAR(Settable(*s, "disttocog"), 0.5f + 2.0f * 61.0f * kStep, 1e-4f);
    EXPECT_GT(Settable(*s, "disttocog"), 1.0f);
}

TEST_F(AirLanding, EnteredFallingNeverRetractsAtTheRisingRate) {
    struct Row {
        const char* what;
        Vec3 up;
        float fallSpeed, expectedRate;
    };
    const float h = 0.70710678f;
    const Row rows[] = {
        {"up vertical: the fall speed", {0.0f, 1.0f, 0.0f}, 1.0f, 1.0f},
        {"up vertical: capped", {0.0f, 1.0f, 0.0f}, 5.0f, 3.0f},
        {"up horizontal: the maximum", {1.0f, 0.0f, 0.0f}, 0.2f, 3.0f},
        {"up at 45 degrees", {0.0f, h, h}, 1.0f, h * (1.0f * h) + (1.0f - h) * 3.0f},
    };
    for (const Row& r : rows) {
        auto s = Graph(R"(<behaviour name="ControlAirLegExtension" driveDistToCom="legs"/>)");
        PhysOut& o = Out(*s);
        o.mAnimation->mCentreOfMassToDeck = 0.9f;
        o.mSystemReckoning->mUpVector = r.up;
        o.mSystemReckoning->mCentreOfMassVelocity = {0.0f, -r.fallSpeed, 0.0f};
        Step(*s);
        EXPECT_EQ(DataOf<ControlAirLegExtension::Data>(*s).mAirState, ControlAirLegExtension::AirState_GoingDown) << r.what;
        EXPECT_EQ(Settable(*s, "legs"), 0.9f) << r.what;
        Step(*s);
        EXPECT_NEAR(Settable(*s, "legs"), 0.9f - r.expectedRate * kStep, 1e-6f) << r.what;
    }
    // A tree that gives the distance starts from it.
    auto s = Graph(R"(<behaviour name="PlayAnimation" anim="AIR"/>)", R"(<behaviour name="ControlAirLegExtension"/>)");
    Out(*s).mAnimation->mCentreOfMassToDeck = 0.9f;
    Step(*s);
    Leave(*s);
    EXPECT_NEAR(Settable(*s, "disttocog"), 0.7f, 1e-6f);
}

TEST_F(AirLanding, TimeToPrepareToLand) {
    struct Row {
        const char* what;
        const char* anim;
        float trajectoryTime;
        bool prepare, drawsDelay;
    };
    const Row rows[] = {
        {"no full extension mark", "RIDE", 0.5f, true, false},
        {"marked below the threshold", "BENT", 0.5f, true, false},
        // 0.6 to extend at 2 a second: 0.3 s, against what is left less the 0.06 s lead
        {"time enough left", "EXTENDED", 0.5f, false, false},
        {"too little time left", "EXTENDED", 0.2f, true, true},
    };
    Vyk::Debug::DebugOverlay::SetRecording(true);
    for (const Row& r : rows) {
        auto s = Graph(std::string(R"(<behaviour name="PlayAnimation" anim=")") + r.anim + R"("/>)");
        Falling(Out(*s), -1.0f, r.trajectoryTime, 0.6f);
        Step(*s);
        Vyk::Debug::DebugOverlay::ClearRecorded();
        StateGraph::Context c{};
        c.mController = s->GetMotionGraph()->GetController();
        c.mEntity = s.get();
        EXPECT_EQ(Vyk::Behaviours::IsTimeToPrepareToLand(c), r.prepare) << r.what;
        EXPECT_EQ(Vyk::Debug::DebugOverlay::GetRecordedCount(), r.drawsDelay ? 1 : 0) << r.what;
        // Without a landing near, never.
        Out(*s).mAir->mIsTrajValid = false;
        EXPECT_FALSE(Vyk::Behaviours::IsTimeToPrepareToLand(c)) << r.what;
    }
    Vyk::Debug::DebugOverlay::SetRecording(false);
}

TEST_F(AirLanding, LandingData) {
    auto s = Graph(R"(<behaviour name="StoreLandingData"/>)", R"(<behaviour name="SetLandingData"/>)");
    auto* smg = s->GetSkaterMotionGraph();
    smg->SetLastGoodLandingVelocity(5.0f);
    struct Row {
        Vyk::Physics::eFilteredPhysicsState state;
        float vy, stored;
    };
    using Vyk::Physics::FILTERED_PHYSICS_STATE_AIR;
    using Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND;
    const Row rows[] = {
        {FILTERED_PHYSICS_STATE_GROUND, 0.0f, 5.0f},
        {FILTERED_PHYSICS_STATE_AIR, 1.0f, 0.0f},  // take-off forgets the last landing
        {FILTERED_PHYSICS_STATE_AIR, -1.0f, 1.0f},
        {FILTERED_PHYSICS_STATE_AIR, -2.0f, 2.0f},
        {FILTERED_PHYSICS_STATE_AIR, -1.5f, 2.0f},  // no longer speeding up downward
        {FILTERED_PHYSICS_STATE_GROUND, 0.0f, 2.0f},
    };
    for (const Row& r : rows) {
        Out(*s).mFiltered->mFilteredPhysicsState = r.state;
        Out(*s).mSystemReckoning->mCentreOfMassVelocity = {0.0f, r.vy, 0.0f};
        Step(*s);
        EXPECT_EQ(smg->GetLastGoodLandingVelocity(), r.stored);
    }
    Out(*s).mAnimation->mSketchynessAnimScalar = 0.4f;
    Leave(*s);
    EXPECT_EQ(Settable(*s, "Spin"), -0.4f);
    EXPECT_EQ(Settable(*s, "AvgVelY"), 2.0f);
    auto m = Graph("", R"(<behaviour name="SetLandingData"/>)");
    m->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
    Out(*m).mAnimation->mSketchynessAnimScalar = 0.4f;
    Step(*m);
    Leave(*m);
    EXPECT_EQ(Settable(*m, "Spin"), 0.4f);
}

TEST_F(AirLanding, SketchyLandingVariants) {
    // |r| in 64 bits: the most negative int is a variant too.
    EXPECT_EQ(ChooseRandomSketchyLanding::Variant(INT_MIN), 3);
    EXPECT_EQ(ChooseRandomSketchyLanding::Variant(-7), 2);
    EXPECT_EQ(ChooseRandomSketchyLanding::Variant(INT_MAX), 2);
    auto s = Graph(R"(<behaviour name="ChooseRandomSketchyLanding"/>)");
    Step(*s);
    const Util::FastString<30> random("Random");
    ASSERT_FALSE(s->GetAnim()->mConstructionSets.empty());
    EXPECT_EQ(s->GetAnim()->mConstructionSets.back().first, random);
    EXPECT_TRUE(s->GetAnim()->HasConstructionAttr(random));
    Leave(*s);
    EXPECT_FALSE(s->GetAnim()->HasConstructionAttr(random));
    // Over 10,000 of the skater's draws only "0" to "4", each of them.
    std::set<std::string> seen;
    const char* names[] = {"0", "1", "2", "3", "4"};
    for (int i = 0; i < 10000; ++i) {
        const int32_t v = ChooseRandomSketchyLanding::Variant(s->GetSkaterMotionGraph()->GetRandomInt());
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        seen.insert(names[v]);
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(AirLanding, GrindCrouchFollowsTheLowerGoal) {
    struct Row {
        const char* what;
        float crouchIntent, physicsCrouch, goal;
    };
    const Row rows[] = {
        {"crouch 1: the lowest distance", 1.0f, 0.0f, 0.6f},
        {"the physics crouch lower", 0.1f, 0.2f, 0.8f},
        {"nothing: standing", 0.0f, 0.0f, 1.0f},
    };
    for (const Row& r : rows) {
        auto s = Graph(R"(<behaviour name="ControlGrindCrouch"/>)");
        Out(*s).mAnimation->mCentreOfMassToDeck = 0.9f;
        Out(*s).mFiltered->mGrindCrouch = r.physicsCrouch;
        Mg(*s)[Vyk::Intents::Name("Crouch")] = r.crouchIntent;
        Step(*s);
        const float first = Settable(*s, "disttocog");
        EXPECT_NEAR(std::fabs(first - 0.9f), std::min(0.01f, std::fabs(r.goal - 0.9f)), 1e-6f) << r.what;
        for (int i = 0; i < 60; ++i) Step(*s);
        EXPECT_NEAR(Settable(*s, "disttocog"), r.goal, 1e-5f) << r.what;
    }
}

TEST_F(AirLanding, GrindAttributes) {
    struct Row {
        const char* what;
        bool grinding, mirrored, flipped;
        Vec3 nose;
        std::vector<std::pair<std::string, float>> attributes;
    };
    using L = std::vector<std::pair<std::string, float>>;
    const std::vector<Row> rows = {
        {"forwards", true, false, false, {0, 0, 1}, L{{"FIFTYFIFTY", 1.0f}, {"GRINDFACINGFORWARDS", 1.0f}}},
        {"backwards", true, false, false, {0, 0, -1}, L{{"FIFTYFIFTY", 1.0f}, {"GRINDFACINGBACKWARDS", 1.0f}}},
        {"mirrored", true, true, false, {0, 0, -1}, L{{"FIFTYFIFTY", 1.0f}, {"GRINDFACINGFORWARDS", 1.0f}}},
        {"mirrored and flipped", true, true, true, {0, 0, -1}, L{{"FIFTYFIFTY", 1.0f}, {"GRINDFACINGBACKWARDS", 1.0f}}},
        {"not grinding", false, false, false, {0, 0, 1}, L{}},
    };
    for (const Row& r : rows) {
        auto s = Graph(R"(<behaviour name="CreateGrindAttributes"/>)");
        if (r.mirrored) s->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
        PhysOut& o = Out(*s);
        o.mFiltered->mIsGrinding = r.grinding;
        o.mFiltered->mSkatingGrindName = "FiftyFifty";
        o.mSkateboardMotion->mSkateboardFlipped = r.flipped;
        o.mSkateboardMotion->mDeckVelocity = {1, 0, 0};
        o.mSkateboardReckoning->mDeckNoseDir = r.nose;
        Step(*s);
        EXPECT_EQ(MgAttributes(*s), r.attributes) << r.what;
    }
}

TEST_F(AirLanding, GrindTwist) {
    const char* fade = R"(<behaviour name="GrindControlFade" distBoardToCogAnimAttribute="cog" twistAnimAttribute="twist" twistMGIntent="Twist"/>)";
    struct Row {
        const char* what;
        bool mirrored;
        float shoulder;
    };
    const Row rows[] = {{"unmirrored", false, 0.5f}, {"mirrored", true, 0.5f}, {"mirrored, negative", true, -0.5f}};
    for (const Row& r : rows) {
        auto s = Graph(R"(<behaviour name="PlayAnimation" anim="RIDE"/>)", fade);
        if (r.mirrored) s->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
        Out(*s).mSkeleton->mShoulderTwist = r.shoulder;
        Out(*s).mAnimation->mCentreOfMassToDeck = 0.8f;
        Step(*s);
        Leave(*s);
        auto& d = DataOf<GrindControlFade::Data>(*s);
        // The tree has no twist: the range is [0, 0] and the twist stays there.
        EXPECT_EQ(d.mTwistMin, 0.0f) << r.what;
        EXPECT_EQ(d.mTwistMax, 0.0f) << r.what;
        EXPECT_EQ(Settable(*s, "twist"), 0.0f) << r.what;
        Mg(*s)[Vyk::Intents::Name("Twist")] = 1.0f;
        for (int i = 0; i < 5; ++i) Step(*s);
        EXPECT_EQ(d.mTwist, 0.0f) << r.what;
    }
}

TEST_F(AirLanding, GrindTwistInItsRange) {
    // The twist the tree allows, set by hand as a probe would find it: the mirrored start is
    // pi - 0.5, clamped; then half way to the target a step within the limits.
    auto s = Graph("", R"(<behaviour name="GrindControlFade" distBoardToCogAnimAttribute="cog" twistAnimAttribute="twist" twistMGIntent="Twist"/>)");
    Step(*s);
    Leave(*s);
    auto& d = DataOf<GrindControlFade::Data>(*s);
    d.mTwistMin = -1.0f, d.mTwistMax = 1.0f;
    d.mTwist = d.mTwistTarget = 0.0f, d.mTwistDelta = 0.0f;
    Mg(*s)[Vyk::Intents::Name("Twist")] = 2.0f;  // 0.2 a step to the target
    const float expected[] = {0.05f, 0.15f, 0.3f};
    for (float e : expected) {
        Step(*s);
        EXPECT_NEAR(d.mTwist, e, 1e-6f);
    }
    for (int i = 0; i < 40; ++i) Step(*s);
    EXPECT_NEAR(d.mTwist, 1.0f, 1e-6f);
    EXPECT_EQ(Settable(*s, "twist"), d.mTwist);
}

// The skeleton is known here only by pointer; the writer the test installs notes what it is given.
Vyk::Physics::Skeleton* gWrittenTo = nullptr;
int gWritten = -1;
void NoteWrite(Vyk::Physics::Skeleton& skeleton, Vyk::Physics::PhysicsAnimationState state) {
    gWrittenTo = &skeleton;
    gWritten = state;
}

TEST_F(AirLanding, ForcePhysics) {
    using Vyk::Behaviours::ParsePhysAnimationState;
    EXPECT_EQ(ParsePhysAnimationState("FORCE_ANIM_SKATEBOARD"), Vyk::Physics::FORCE_ANIM_SKATEBOARD);
    EXPECT_EQ(ParsePhysAnimationState("force_anim_skateboard"), Vyk::Physics::FOLLOW_ANIMATION_DATA);
    EXPECT_EQ(ParsePhysAnimationState("FORCE_PHYSICS_SKATEBOARD"), Vyk::Physics::FORCE_PHYSICS_SKATEBOARD);
    EXPECT_EQ(ParsePhysAnimationState(""), Vyk::Physics::FOLLOW_ANIMATION_DATA);

    alignas(16) static unsigned char skeletonStandIn[16];
    auto* skeleton = reinterpret_cast<Vyk::Physics::Skeleton*>(skeletonStandIn);
    Vyk::Physics::SetPhysAnimStateWriter(&NoteWrite);
    struct Row {
        const char* force;
        int state;
    };
    const Row rows[] = {{"FORCE_ANIM_SKATEBOARD", 2}, {"force_anim_skateboard", 0}, {"FORCE_PHYSICS_SKATEBOARD", 1}, {nullptr, 0}};
    for (const Row& r : rows) {
        const std::string force = r.force ? std::string(R"( force=")") + r.force + "\"" : "";
        auto s = Graph("", R"(<behaviour name="ForcePhysics")" + force + "/>");
        s->GetPhysics()->mSkeleton = skeleton;
        gWrittenTo = nullptr, gWritten = -1;
        Step(*s);
        Leave(*s);
        EXPECT_EQ(gWrittenTo, skeleton);
        EXPECT_EQ(gWritten, r.state) << (r.force ? r.force : "none");
        gWritten = -1;
        Mg(*s).Clear();
        Step(*s);  // nothing restores it at the end
        EXPECT_EQ(gWritten, -1);
    }
    // Without a skeleton nothing is written.
    auto s = Graph("", R"(<behaviour name="ForcePhysics" force="FORCE_ANIM_SKATEBOARD"/>)");
    gWritten = -1;
    Step(*s);
    Leave(*s);
    EXPECT_EQ(gWritten, -1);
    Vyk::Physics::SetPhysAnimStateWriter(nullptr);
}

}  // namespace
