// The animation-playing behaviours on a harness skater: what each start asks of the skater's
// animation, which name it picks, the one-shot override, the settable attributes and the reset.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "entitytypes/SkaterMotionGraph.h"
#include "skater/PlayAnimation.h"
#include "skater/SkaterAnim.h"
#include "skater/SkaterRegistration.h"
#include "skater/tests/HarnessFixture.h"
#include "vykactiongraph/ActionGraph.h"
#include "vykmotiongraph/MotionGraph.h"

namespace {

using namespace skater_test;
using Prepare = std::function<void(HarnessSkater&)>;

class PlayAnimationTest : public HarnessTestBase {
protected:
    void SetUp() override {
        HarnessTestBase::SetUp();
        Vyk::Skater::RegisterSkaterLibrary();
    }
    // A motion graph of one state holding `behaviours`; the calls of its first step.
    std::string FirstStep(const std::string& behaviours, const Prepare& prepare = {}, Fixture* playback = nullptr) {
        const std::string file = "pa/first" + std::to_string(mGraphs++) + ".xml";
        WriteGraph(file, R"(<state name="Top"><state name="S">)" + behaviours + "</state></state>");
        HarnessSkater skater(cache, "", file, playback ? &playback->playback : &Clips().playback);
        if (prepare) prepare(skater);
        skater.Step({}, 1.0f / 60.0f);
        return skater.Calls();
    }
    int mGraphs = 0;
};

TEST_F(PlayAnimationTest, TransitionKinds) {
    struct Row {
        const char* attributes;
        const char* calls;
    };
    const Row rows[] = {
        {R"(anim="RIDE")", "blend RIDE 0.2 x1 over"},
        {R"(anim="RIDE" transType="Play")", "blend RIDE 0.2 x1 over"},  // the names are exact
        {R"(anim="RIDE" transType="play" playBackSpeed="2")", "play RIDE x2"},
        {R"(anim="RIDE" transType="sequence" transitionUnder="true")", "sequence RIDE x1 under"},
        {R"(anim="RIDE" transType="channelblend" time="0.5" blendWithCurrentFrame="true" useChannelFromWeights="true")",
         "channelblend RIDE 0.5 x1 over frame weights"},
        // a tree no database holds: the fallback plays
        {R"(anim="NOPE" transType="play")", "play NOPE x1; play KEEPDEFAULTANIM x1"},
        {R"(transType="play")", "play  x1; play KEEPDEFAULTANIM x1"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FirstStep(std::string(R"(<behaviour name="PlayAnimation" )") + r.attributes + "/>"), r.calls) << r.attributes;
}

TEST_F(PlayAnimationTest, WithoutTheFallbackNothingElsePlays) {
    Fixture bare([](abin::AbinWriter& w) { w.Add(abin::Pose{"rig_Tpose", {}}); });
    ASSERT_TRUE(bare.ok);
    EXPECT_EQ(FirstStep(R"(<behaviour name="PlayAnimation" anim="RIDE" transType="play"/>)", {}, &bare),
              "play RIDE x1; play KEEPDEFAULTANIM x1");
}

TEST_F(PlayAnimationTest, SwitchAndMirrorVariants) {
    const Prepare goofySwitch = [](HarnessSkater& s) { s.GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH); };
    const Prepare regular = [](HarnessSkater& s) {
        s.GetAnim()->Initialize(&Clips().playback, Vyk::Skater::REGULAR, Vyk::Skater::ROCK, nullptr);
    };
    struct Row {
        const char* what;
        Prepare stance;  // goofy natural when empty
        const char* variants;
        const char* played;
    };
    const Row rows[] = {
        {"switch and mirrored, both given", goofySwitch, R"(switchAnim="RIDE_SWITCH" mirrorAnim="RIDE_MIRROR")", "RIDE_MIRROR"},
        {"switch and mirrored, switch given", goofySwitch, R"(switchAnim="RIDE_SWITCH")", "RIDE_SWITCH"},
        {"mirrored only, switch given", regular, R"(switchAnim="RIDE_SWITCH")", "RIDE"},
        {"mirrored only, mirror given", regular, R"(mirrorAnim="RIDE_MIRROR")", "RIDE_MIRROR"},
        {"natural, both given", {}, R"(switchAnim="RIDE_SWITCH" mirrorAnim="RIDE_MIRROR")", "RIDE"},
    };
    for (const Row& r : rows) {
        const std::string behaviour =
            std::string(R"(<behaviour name="PlayAnimation" anim="RIDE" transType="play" )") + r.variants + "/>";
        EXPECT_EQ(FirstStep(behaviour, r.stance), std::string("play ") + r.played + " x1") << r.what;
    }
}

// A leaves after one step and overrides the next start with a play; B blends by its own
// parameters but starts instantly; C after it blends again.
TEST_F(PlayAnimationTest, AnOverrideAppliesToOneStart) {
    WriteGraph("pa/override.xml", R"(<state name="Top">
      <state name="A" interruptable="false"><behaviour name="OverideNextAnimTransition" transType="play"/>
        <transition target="B"><expression><condition name="InParentStateForTime" greaterEqual="0"/></expression></transition></state>
      <state name="B" interruptable="false"><behaviour name="PlayAnimation" anim="RIDE" playBackSpeed="1.5"/>
        <transition target="C"><expression><condition name="InParentStateForTime" greaterEqual="0"/></expression></transition></state>
      <state name="C" interruptable="false"><behaviour name="PlayAnimation" anim="ARMS"/></state>
    </state>)");
    HarnessSkater skater(cache, "", "pa/override.xml", &Clips().playback);
    std::vector<std::string> calls;
    for (int i = 0; i < 4; ++i) {
        skater.Step({}, 1.0f / 60.0f);
        calls.push_back(skater.Calls());
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"-", "play RIDE x1.5", "blend ARMS 0.2 x1 over", "-"}));
    EXPECT_EQ(skater.GetMotionGraph()->GetNextAnimTransOveride().mTransType, Vyk::MotionGraph::ClearedTransition().mTransType);
}

// An override left with no kind of its own (the cleared kind, here with a length of its own) leaves
// the behaviour's parameters in force, and the start still clears it.
TEST_F(PlayAnimationTest, AnOverrideOfNoKindIsIgnored) {
    const std::string calls = FirstStep(R"(<behaviour name="PlayAnimation" anim="RIDE" transType="play"/>)", [](HarnessSkater& s) {
        s.GetMotionGraph()->NextAnimTransOveride(Zadivo::TransitionParams(Zadivo::TRANS_TYPE_DEFAULT, 0.7f, true, Zadivo::UNDER, true));
    });
    EXPECT_EQ(calls, "play RIDE x1");
    // A blending start keeps its own length and placement, and leaves the slot cleared.
    WriteGraph("pa/default.xml", R"(<state name="Top"><state name="S"><behaviour name="PlayAnimation" anim="RIDE"/></state></state>)");
    HarnessSkater skater(cache, "", "pa/default.xml", &Clips().playback);
    skater.GetMotionGraph()->NextAnimTransOveride(Zadivo::TransitionParams(Zadivo::TRANS_TYPE_DEFAULT, 0.7f, true, Zadivo::UNDER, true));
    skater.Step({}, 1.0f / 60.0f);
    EXPECT_EQ(skater.Calls(), "blend RIDE 0.2 x1 over");
    const Zadivo::TransitionParams& slot = skater.GetMotionGraph()->GetNextAnimTransOveride();
    EXPECT_EQ(slot.mBlendLength, Vyk::MotionGraph::ClearedTransition().mBlendLength);
    EXPECT_EQ(slot.mTransPlacement, Zadivo::OVER);
}

TEST_F(PlayAnimationTest, SettableAttributesFromTheirSources) {
    WriteGraph("pa/params.xml", R"(<state name="Top"><state name="S">
      <behaviour name="PlayAnimation" anim="ARMS" transType="play">
        <param from="intent" intent="Speed"/>
        <param from="intent" intent="Crouch" rename="Squat"/>
        <param from="lastAnim" attribute="Lean"/>
        <param from="lastAnim" attribute="Dir"/>
        <param filteredIntent="Turn" normalize="true"/>
        <param from="intent" intent="Missing"/>
      </behaviour></state></state>)");
    HarnessSkater skater(cache, "", "pa/params.xml", &Clips().playback);
    Vyk::Intents& intents = skater.GetMotionGraph()->GetMotionGraphIntents();
    intents[Vyk::Intents::Name("Speed")] = 1.0f;
    intents[Vyk::Intents::Name("Crouch")] = 0.5f;
    skater.GetSkaterMotionGraph()->GetFilteredMotionGraphIntents()[Vyk::Intents::Name("Turn")] = 0.25f;
    // What was playing before the state: its attributes are the last animation's.
    ASSERT_TRUE(skater.GetAnim()->PlayAnim(Util::FastString<36>("RIDE"), 1.0f, 0.0f));
    skater.GetAnim()->ProcessTreeAttrs();
    std::vector<std::string> settable;
    for (int i = 0; i < 3; ++i) {
        if (i == 2) intents[Vyk::Intents::Name("Speed")] = 2.0f;
        skater.Step({}, 1.0f / 60.0f);
        settable.push_back(skater.Settable());
    }
    // Begin sets all but the vector and the missing intent (its first update, in the same step,
    // adds nothing); later updates refresh the intent-driven ones, not the last animation's.
    EXPECT_EQ(settable, (std::vector<std::string>{"SPEED=1 SQUAT=0.5 LEAN=0.5 TURN=0.25", "SPEED=1 SQUAT=0.5 TURN=0.25",
                                                  "SPEED=2 SQUAT=0.5 TURN=0.25"}));
}

TEST_F(PlayAnimationTest, ResetPutsTheSkaterBack) {
    WriteGraph("pa/reset.xml", R"(<state name="Top"><state name="S"><behaviour name="ResetSkaterAnimation"/></state></state>)");
    HarnessSkater skater(cache, "", "pa/reset.xml", &Clips().playback);
    skater.GetMotionGraph()->GetMotionGraphIntents()[Vyk::Intents::Name("Push")] = 1.0f;
    skater.GetAnim()->SetIsRidingFakie(true);
    skater.GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
    ASSERT_TRUE(skater.GetAnim()->PlayAnim(Util::FastString<36>("RIDE"), 1.0f, 0.0f));
    // The animation is reset last: by then the action graph's and the motion graph's intents are gone.
    int resets = 0;
    skater.GetAnim()->mBeforeReset = [&] {
        ++resets;
        EXPECT_EQ(skater.GetActionGraph()->GetActionGraphIntents().Size(), 0u);
        EXPECT_EQ(skater.GetMotionGraph()->GetMotionGraphIntents().Size(), 0u);
    };
    skater.Step({{{"Pull", 1.0f}}, {}, ""}, 1.0f / 60.0f);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(skater.Observe(), "AG - MG S | mgi - | mga - | set - | con - | anim - | ch - | calls -");
    EXPECT_FALSE(skater.GetAnim()->GetIsRidingFakie());
    EXPECT_FALSE(skater.GetAnim()->GetIsSwitch());
}

TEST_F(PlayAnimationTest, NothingWithoutTheComponents) {
    struct Row {
        const char* what;
        HarnessPart missing;
        bool inActionGraph;
    };
    const Row rows[] = {
        {"no animation", kAnimationPart, false},
        {"no motion graph", kMotionGraphPart, true},
        {"no skater motion graph (attributes)", kSkaterMotionGraphPart, false},
    };
    int index = 0;
    for (const Row& r : rows) {
        const std::string file = "pa/lacking" + std::to_string(index++) + ".xml";
        WriteGraph(file, R"(<state name="Top"><state name="S"><behaviour name="PlayAnimation" anim="RIDE" transType="play">
            <param from="intent" intent="Speed"/></behaviour></state></state>)");
        HarnessSkater skater(cache, r.inActionGraph ? file : "", r.inActionGraph ? "" : file, &Clips().playback,
                             kAllParts & ~r.missing);
        if (skater.GetMotionGraph()) skater.GetMotionGraph()->GetMotionGraphIntents()[Vyk::Intents::Name("Speed")] = 1.0f;
        skater.Step({}, 1.0f / 60.0f);
        const std::string expected = r.missing == kSkaterMotionGraphPart ? "play RIDE x1" : "-";
        EXPECT_EQ(skater.Calls(), expected) << r.what;
        EXPECT_EQ(skater.Settable(), "") << r.what;
    }
}

}  // namespace
