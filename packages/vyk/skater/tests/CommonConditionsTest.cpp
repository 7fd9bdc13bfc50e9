// The common conditions on a harness skater: each chooses between two states of a motion graph
// from what the physics seam, the skater animation or the graph itself reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "entitytypes/SkaterMotionGraph.h"
#include "physout/PhysOut.h"
#include "skater/CommonConditions.h"
#include "skater/SkaterAnim.h"
#include "skater/SkaterRegistration.h"
#include "skater/tests/HarnessFixture.h"
#include "vykmotiongraph/MotionGraph.h"
#include "vykstatecore/HierarchicalController.h"

namespace {

using namespace skater_test;
using Vyk::Physics::PhysOut;
using Physics = std::function<void(PhysOut&)>;
using Prepare = std::function<void(HarnessSkater&)>;

class CommonConditions : public HarnessTestBase {
protected:
    void SetUp() override {
        HarnessTestBase::SetUp();
        Vyk::Skater::RegisterSkaterLibrary();
    }

    // The motion graph's leaf after one step of a graph that is in "Yes" while the condition holds.
    std::string Choose(const std::string& condition, const Physics& physics, uint32_t parts = kAllParts,
                       const Prepare& setup = {}) {
        const std::string file = "cc/choose" + std::to_string(mGraphs++) + ".xml";
        WriteGraph(file, R"(<state name="Top"><state name="Yes"><expression>)" + condition +
                             R"(</expression></state><state name="No"/></state>)");
        HarnessSkater skater(cache, "", file, &Clips().playback, parts);
        if (setup) setup(skater);
        skater.Step({{}, physics, ""}, 1.0f / 60.0f);
        const StateGraph::State* leaf = skater.GetMotionGraph()->GetController()->GetCurrentState();
        return leaf ? leaf->GetName() : "-";
    }
    int mGraphs = 0;
};

// Axis-angle helpers for the ground and the deck.
void Up(PhysOut& o, float degrees) {
    const float r = degrees / 57.29578f;
    o.mGround->mGroundUpVector = {0.0f, std::cos(r), std::sin(r)};
}

TEST_F(CommonConditions, PhysicsTable) {
    struct Row {
        const char* condition;
        Physics physics;
        bool holds;
    };
    const Row rows[] = {
        {R"(<condition name="IsRollingBackwards" mask="always"/>)", [](PhysOut& o) { o.mSkateboardMotion->mSkateboardZSpeed = -0.1f; }, true},
        {R"(<condition name="IsRollingBackwards" mask="always"/>)", [](PhysOut& o) { o.mSkateboardMotion->mSkateboardZSpeed = 0.0f; }, false},
        {R"(<condition name="IsRollingBackwards" threshold="1" mask="always"/>)", [](PhysOut& o) { o.mSkateboardMotion->mSkateboardZSpeed = 0.5f; }, true},
        {R"(<condition name="PhysicsSpeedCompare" greater="2" mask="always"/>)",
         [](PhysOut& o) { o.mSkateboardMotion->mSkateboardSurfaceSpeed = 3.0f, o.mSkateboardMotion->mSkateboardZSpeed = 1.0f; }, true},
        {R"(<condition name="PhysicsSpeedCompare" greater="2" alongVykZ="true" mask="always"/>)",
         [](PhysOut& o) { o.mSkateboardMotion->mSkateboardSurfaceSpeed = 3.0f, o.mSkateboardMotion->mSkateboardZSpeed = 1.0f; }, false},
        {R"(<condition name="PhysicsSpeedAndSlopeCompare" less="0.5" mask="always"/>)", [](PhysOut& o) { o.mSkateboardMotion->mHeadingAdjustFactor = 0.2f; }, true},
        {R"(<condition name="ComVelCompare" axis="Y" greater="0" mask="always"/>)", [](PhysOut& o) { o.mSystemReckoning->mCentreOfMassVelocity = {0, 1, 0}; }, true},
        {R"(<condition name="ComVelCompare" axis="Y" greater="0" mask="always"/>)", [](PhysOut& o) { o.mSystemReckoning->mCentreOfMassVelocity = {3, -1, 0}; }, false},
        // without an axis: the speed
        {R"(<condition name="ComVelCompare" greater="2.5" mask="always"/>)", [](PhysOut& o) { o.mSystemReckoning->mCentreOfMassVelocity = {2, 0, 2}; }, true},
        {R"(<condition name="ComVelCompare" axis="x" lessEqual="-1" mask="always"/>)", [](PhysOut& o) { o.mSystemReckoning->mCentreOfMassVelocity = {-1, 5, 0}; }, true},
        {R"(<condition name="SurfaceSlope" lessEqual="0.001" mask="always"/>)", [](PhysOut& o) { Up(o, 0.0f); }, true},
        {R"(<condition name="SurfaceSlope" greater="44.99" mask="always"/>)", [](PhysOut& o) { Up(o, 45.0f); }, true},
        {R"(<condition name="SurfaceSlope" less="45.01" mask="always"/>)", [](PhysOut& o) { Up(o, 45.0f); }, true},
        // a longer than unit vector is clamped: flat, never NaN
        {R"(<condition name="SurfaceSlope" lessEqual="0" mask="always"/>)", [](PhysOut& o) { o.mGround->mGroundUpVector = {0, 1.5f, 0}; }, true},
        {R"(<condition name="VykSlope" greater="44.99" mask="always"/>)",
         [](PhysOut& o) { o.mSkateboardReckoning->mTransform.yAxis = {0, 0.70710678f, 0.70710678f}; }, true},
        // the steepest slope one pushes on is 30 in the test vault
        {R"(<condition name="DisablePushBrake" mask="always"/>)", [](PhysOut& o) { Up(o, 45.0f); }, true},
        {R"(<condition name="DisablePushBrake" mask="always"/>)", [](PhysOut& o) { Up(o, 10.0f); }, false},
        {R"(<condition name="DisablePushBrake" mask="always"/>)", [](PhysOut& o) { Up(o, 10.0f), o.mSkeleton->mTellAnimDontPushOrBrake = true; }, true},
        {R"(<condition name="TrucksOrDeckInContact" mask="always"/>)", [](PhysOut& o) { o.mCollision->mIsATruckInContact = true; }, true},
        {R"(<condition name="TrucksOrDeckInContact" mask="always"/>)", [](PhysOut& o) { o.mCollision->mIsDeckInContact = true; }, true},
        {R"(<condition name="TrucksOrDeckInContact" mask="always"/>)", [](PhysOut&) {}, false},
        {R"(<condition name="PhysicsWantsWipeOut" mask="always"/>)", [](PhysOut& o) { o.mState->mPhysStateWantsWipeout = true; }, true},
        {R"(<condition name="PhysicsWantsWipeOut" mask="always"/>)", [](PhysOut& o) { o.mState->mPhysicsRequestsWipeout = true; }, true},
        {R"(<condition name="PhysicsWantsWipeOut" mask="always"/>)", [](PhysOut& o) { o.mState->mIsWipingOut = true; }, false},
        {R"(<condition name="IsPhysicsWiping" mask="always"/>)", [](PhysOut& o) { o.mState->mIsWipingOut = true; }, true},
        {R"(<condition name="PhysFilteredState" state="air" mask="always"/>)",
         [](PhysOut& o) { o.mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_AIR; }, true},
        {R"(<condition name="PhysFilteredState" state="air" mask="always"/>)",
         [](PhysOut& o) { o.mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND; }, false},
        // a state the physics cannot be in tests INVALID
        {R"(<condition name="PhysFilteredState" state="Air" mask="always"/>)",
         [](PhysOut& o) { o.mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_INVALID; }, true},
        {R"(<condition name="IsGrinding" mask="always"/>)", [](PhysOut& o) { o.mFiltered->mIsGrinding = true; }, true},
        {R"(<condition name="IsGrinding" mask="always"/>)", [](PhysOut&) {}, false},
        {R"(<condition name="IsGrinding" grindName="Crooked" mask="always"/>)",
         [](PhysOut& o) { o.mFiltered->mIsGrinding = true, o.mFiltered->mSkatingGrindName = "crooked"; }, true},
        {R"(<condition name="IsGrinding" grindName="Crooked" mask="always"/>)",
         [](PhysOut& o) { o.mFiltered->mIsGrinding = true, o.mFiltered->mSkatingGrindName = "Smith"; }, false},
        // present but empty: only the empty name
        {R"(<condition name="IsGrinding" grindName="" mask="always"/>)", [](PhysOut& o) { o.mFiltered->mIsGrinding = true; }, true},
        {R"(<condition name="IsGrinding" grindName="" mask="always"/>)",
         [](PhysOut& o) { o.mFiltered->mIsGrinding = true, o.mFiltered->mSkatingGrindName = "Smith"; }, false},
    };
    for (const Row& r : rows) EXPECT_EQ(Choose(r.condition, r.physics), r.holds ? "Yes" : "No") << r.condition;
}

TEST_F(CommonConditions, StanceTable) {
    struct Row {
        const char* condition;
        Prepare setup;
        bool holds;
    };
    auto switched = [](HarnessSkater& s) { s.GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH); };
    const Row rows[] = {
        {R"(<condition name="IsRidingFakie" mask="always"/>)", [](HarnessSkater& s) { s.GetAnim()->SetIsRidingFakie(true); }, true},
        {R"(<condition name="IsRidingFakie" mask="always"/>)", {}, false},
        // a goofy skater riding switch shows the other footing: mirrored
        {R"(<condition name="IsMirrored" mask="always"/>)", switched, true},
        {R"(<condition name="IsMirrored" mask="always"/>)", {}, false},
        {R"(<condition name="IsRidingSwitch" mask="always"/>)", switched, true},
        {R"(<condition name="IsRidingSwitch" mask="always"/>)", {}, false},
    };
    for (const Row& r : rows) EXPECT_EQ(Choose(r.condition, {}, kAllParts, r.setup), r.holds ? "Yes" : "No") << r.condition;
}

TEST_F(CommonConditions, FalseWithoutTheInterfaceTheyNeed) {
    struct Row {
        const char* condition;
        HarnessPart missing;
        Physics physics;
        Prepare setup;
    };
    const Row rows[] = {
        {R"(<condition name="IsPhysicsWiping" mask="always"/>)", kPhysicsPart, [](PhysOut& o) { o.mState->mIsWipingOut = true; }, {}},
        {R"(<condition name="IsRollingBackwards" threshold="5" mask="always"/>)", kPhysicsPart, {}, {}},
        {R"(<condition name="SurfaceSlope" lessEqual="90" mask="always"/>)", kPhysicsPart, {}, {}},
        {R"(<condition name="IsGrinding" mask="always"/>)", kAnimationPart, [](PhysOut& o) { o.mFiltered->mIsGrinding = true; }, {}},
        {R"(<condition name="IsRidingSwitch" mask="always"/>)", kAnimationPart, {}, {}},
        {R"(<condition name="RandomCond" mask="always"/>)", kSkaterMotionGraphPart, {}, {}},
    };
    for (const Row& r : rows) {
        // With every part the condition holds; without its part it does not.
        const Prepare setup = [](HarnessSkater& s) { s.GetAnim() ? s.GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH) : void(); };
        if (std::string(r.condition).find("RandomCond") == std::string::npos) {
            EXPECT_EQ(Choose(r.condition, r.physics, kAllParts, setup), "Yes") << r.condition;
        }
        for (int i = 0; i < 4; ++i)  // a coin flip: several skaters, never true
            EXPECT_EQ(Choose(r.condition, r.physics, kAllParts & ~r.missing, setup), "No") << r.condition;
    }
}

TEST_F(CommonConditions, RandomCondFollowsTheSkatersSequence) {
    WriteGraph("cc/random.xml", R"(<state name="Top"><state name="Yes"><expression>
        <condition name="RandomCond" mask="always"/></expression></state><state name="No"/></state>)");
    HarnessSkater skater(cache, "", "cc/random.xml", &Clips().playback);
    int yes = 0;
    for (int i = 0; i < 64; ++i) {
        skater.Step({}, 1.0f / 60.0f);
        yes += std::string(skater.GetMotionGraph()->GetController()->GetCurrentState()->GetName()) == "Yes";
    }
    EXPECT_GT(yes, 0);
    EXPECT_LT(yes, 64);
}

// Each evaluation draws anew: a step that tests First and then Second draws twice, so Second is
// chosen whenever the first draw is odd and the second even, as a twin skater's sequence says.
TEST_F(CommonConditions, EveryRandomCondDrawsAgain) {
    WriteGraph("cc/random2.xml", R"(<state name="Top">
        <state name="First"><expression><condition name="RandomCond" mask="always"/></expression></state>
        <state name="Second"><expression><condition name="RandomCond" mask="always"/></expression></state>
        <state name="Neither"/></state>)");
    HarnessSkater skater(cache, "", "cc/random2.xml", &Clips().playback);
    HarnessSkater twin(cache, "", "", &Clips().playback);
    std::vector<std::string> got, want;
    for (int i = 0; i < 32; ++i) {
        skater.Step({}, 1.0f / 60.0f);
        got.push_back(skater.GetMotionGraph()->GetController()->GetCurrentState()->GetName());
        const char* leaf = twin.GetSkaterMotionGraph()->GetRandomInt() % 2 == 0 ? "First"
                           : twin.GetSkaterMotionGraph()->GetRandomInt() % 2 == 0 ? "Second"
                                                                                  : "Neither";
        want.push_back(leaf);
    }
    EXPECT_EQ(got, want);
    EXPECT_NE(std::find(want.begin(), want.end(), "Second"), want.end()) << "the sequence never tested the second draw";
}

// The graph's own conditions: A moves on while in P (CurrentState of an ancestor), B after three
// steps of it, Q remembers B was last, A's time off the chain never passes even "less" 1, and
// Done leaves after its own time.
TEST_F(CommonConditions, StateGraphConditions) {
    WriteGraph("cc/states.xml", R"(<state name="Top">
      <state name="P">
        <state name="A" interruptable="false">
          <transition target="B"><expression><condition name="CurrentState" state="P"/></expression></transition></state>
        <state name="B" interruptable="false">
          <transition target="Q"><expression><condition name="InStateForTime" state="B" greaterEqual="0.049"/></expression></transition></state>
      </state>
      <state name="Q" interruptable="false">
        <transition target="Never"><expression><condition name="InStateForTime" state="A" less="1"/></expression></transition>
        <transition target="Done"><expression><condition name="LastState" state="P"/></expression></transition></state>
      <state name="Done" interruptable="false">
        <transition target="Never"><expression><condition name="InParentStateForTime" greater="0.11"/></expression></transition></state>
      <state name="Never" interruptable="false"/>
    </state>)");
    HarnessSkater skater(cache, "", "cc/states.xml", &Clips().playback);
    std::vector<std::string> leaves;
    for (int i = 0; i < 16; ++i) {
        skater.Step({}, 1.0f / 60.0f);
        leaves.push_back(skater.GetMotionGraph()->GetController()->GetCurrentState()->GetName());
    }
    // A step sees the time its state had when the step began: B's third step passes 0.049, and
    // Done's eighth passes 0.11 (7/60 s), which its own time in Done measures.
    const std::vector<std::string> expected = {"A", "B", "B", "B", "B", "Q", "Done", "Done", "Done", "Done",
                                               "Done", "Done", "Done", "Done", "Never", "Never"};
    EXPECT_EQ(leaves, expected);
}

TEST(CommonConditionsSlope, DegreesOfAnUpComponent) {
    struct Row {
        float y, degrees;
    };
    const Row rows[] = {{1.0f, 0.0f}, {0.0f, 90.0f}, {0.70710678f, 45.0f}, {1.5f, 0.0f}, {-2.0f, 180.0f}, {std::nanf(""), 0.0f}};
    for (const Row& r : rows) EXPECT_NEAR(Vyk::Conditions::SlopeDegrees(r.y), r.degrees, 1e-3f) << r.y;
}

}  // namespace
