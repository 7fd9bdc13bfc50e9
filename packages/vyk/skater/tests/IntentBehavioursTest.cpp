// The intent and attribute behaviours on a harness skater over the test vault (jump height by the
// gesture speed, clamped to the tree's own height): filtered copies of intents, attributes for the
// physics and the trees, the trick tag, the trick height, the pause of trick input and the jump of
// the animation to a marked time.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "scaffold/AppStubs.h"
#include "skater/IntentBehaviours.h"
#include "skater/tests/LocomotionFixture.h"
#include "vykstatecore/HierarchicalController.h"

namespace {

using namespace skater_test;
using Inputs = std::vector<std::pair<std::string, float>>;

// Clips with the attributes these behaviours read: a held cycle marked "defaultcyc", a trick with
// its height "Pop" and a mark "Catch" from 0.4 s.
Fixture& TrickClips() {
    static Fixture f([](abin::AbinWriter& w) {
        w.Add(abin::Pose{"rig_Tpose", {}});
        abin::Attribute mark = Float("Catch", 1.0f);
        mark.begin = 0.4f, mark.end = 0.6f;
        w.Add(Clip("TRICK", 1.0f, {Float("Pop", 0.5f), mark}));
        w.Add(Clip("HOLD", 1.0f, {Float("defaultcyc", 1.0f)}));
        w.Add(Clip("RIDE", 1.0f, {}));
    });
    return f;
}

class IntentBehaviours : public LocomotionTest {
protected:
    // A graph of two states, "S" holding `behaviours` and "Out", left for when the intent "Leave" is set.
    std::unique_ptr<HarnessSkater> Graph(const std::string& behaviours, const std::string& out = "") {
        const std::string file = "intent/graph" + std::to_string(sGraph++) + ".xml";
        WriteGraph(file, R"(<state name="Top"><state name="S">)" + behaviours +
                             R"(<transition target="Out"><expression><condition name="HasIntent" intent="Leave"/></expression></transition>)"
                             R"(</state><state name="Out" interruptable="false">)" + out + "</state></state>");
        return std::make_unique<HarnessSkater>(cache, "", file, &TrickClips().playback, kAllParts & ~kActionGraphPart);
    }
    static void StepWith(HarnessSkater& s, const Inputs& intents, float seconds = 1.0f / 60.0f) {
        Mg(s).Clear();
        for (const auto& [name, value] : intents) Mg(s)[Vyk::Intents::Name(name.c_str())] = value;
        Step(s, seconds);
    }
    static std::optional<float> Filtered(HarnessSkater& s, const char* name) {
        float v = 0.0f;
        if (!s.GetSkaterMotionGraph()->GetFilteredMotionGraphIntents().HasIntent(Vyk::Intents::Name(name), v)) return {};
        return v;
    }
    static std::string Leaf(HarnessSkater& s) { return s.GetMotionGraph()->GetController()->GetCurrentState()->GetName(); }
    static inline int sGraph = 0;
};

TEST_F(IntentBehaviours, FilterMotionGraphIntentSteps) {
    struct Row {
        const char* what;
        std::string attributes;
        std::vector<std::optional<float>> inputs;  // the intent "In" each step, or absent
        std::vector<float> outputs;                // the filtered intent "Out" after each step
    };
    const float r = 1.0f / 60.0f;
    const std::vector<Row> rows = {
        {"defaults copy the intent", "", {0.7f, -0.2f, std::nullopt}, {0.7f, -0.2f, 0.0f}},
        {"blend 0.5", R"(blend="0.5")", {1.0f, 1.0f, 1.0f}, {0.5f, 0.75f, 0.875f}},
        {"falling blend only when falling", R"(blendRising="1" blendFalling="0.5" startingValue="1")", {0.0f, 2.0f},
         {0.5f, 2.0f}},
        {"a ramp scales the first rising blend by 1/60", R"(rampTime="1")", {1.0f, 1.0f}, {r, r + (1.0f - r) * 2.0f * r}},
        {"a ramp of no length is none", R"(rampTime="0")", {1.0f}, {1.0f}},
        {"clampVel 0.1", R"(clampVel="0.1")", {1.0f, 1.0f, 1.0f}, {0.1f, 0.2f, 0.3f}},
        {"clampAcc 0.05", R"(clampAcc="0.05")", {1.0f, 1.0f, 1.0f}, {0.05f, 0.15f, 0.3f}},
        {"clampAcc then clampVel", R"(clampAcc="0.05" clampVel="0.08")", {1.0f, 1.0f, 1.0f}, {0.05f, 0.13f, 0.21f}},
        {"filter1 over filter", R"(filter="abs" filter1="negate")", {0.5f}, {-0.5f}},
        {"filter alone", R"(filter="negate" filter2="abs" scale="2")", {-0.5f}, {1.0f}},
        {"default value while absent", R"(defaultValue="0.4" scale="0.5")", {std::nullopt}, {0.2f}},
        {"blendOut while absent", R"(blendOut="0.5" blend="1" startingValue="1")", {std::nullopt, 1.0f}, {0.5f, 1.0f}},
        {"the fakie filter only riding forwards is unused", R"(fakieFilter="negate")", {0.5f}, {0.5f}},
    };
    for (const Row& row : rows) {
        auto s = Graph(R"(<behaviour name="FilterMotionGraphIntent" intent="In" filteredIntent="Out" )" + row.attributes + "/>");
        for (size_t i = 0; i < row.inputs.size(); ++i) {
            Inputs in;
            if (row.inputs[i]) in.push_back({"In", *row.inputs[i]});
            StepWith(*s, in);
            ASSERT_TRUE(Filtered(*s, "Out")) << row.what;
            EXPECT_NEAR(*Filtered(*s, "Out"), row.outputs[i], 1e-5f) << row.what << " step " << i;
        }
    }
}

TEST_F(IntentBehaviours, FilteredIntentLivesWithItsState) {
    auto s = Graph(R"(<behaviour name="FilterMotionGraphIntent" intent="In" filteredIntent="Out" startingValue="0.25" blend="0"/>)");
    StepWith(*s, {});
    EXPECT_EQ(Filtered(*s, "Out"), 0.25f);
    StepWith(*s, {{"Leave", 1.0f}});
    EXPECT_EQ(Leaf(*s), "Out");
    EXPECT_FALSE(Filtered(*s, "Out"));
    // Mirrored, the mirror filter applies after the others.
    auto m = Graph(R"(<behaviour name="FilterMotionGraphIntent" intent="In" filteredIntent="Out" mirrorFilter="oneMinus" filter="abs"/>)");
    m->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
    StepWith(*m, {{"In", -0.25f}});
    EXPECT_NEAR(*Filtered(*m, "Out"), 0.75f, 1e-6f);
    // Without a name to write, nothing is made.
    auto none = Graph(R"(<behaviour name="FilterMotionGraphIntent" intent="In"/>)");
    StepWith(*none, {{"In", 1.0f}});
    EXPECT_EQ(none->GetSkaterMotionGraph()->GetFilteredMotionGraphIntents().Size(), 0u);
}

TEST_F(IntentBehaviours, AttachIntents) {
    auto s = Graph(R"(<behaviour name="AttachIntent" intent="Turn" attr="turn" set="true"/>)"
                   R"(<behaviour name="AttachIntent" intent="Slide" attr="slide"/>)"
                   R"(<behaviour name="AttachFilteredIntent" intent="Lean" as="lean"/>)");
    s->GetSkaterMotionGraph()->GetFilteredMotionGraphIntents()[Vyk::Intents::Name("Lean")] = 0.4f;
    StepWith(*s, {{"Turn", 0.3f}, {"Slide", -1.0f}});
    using L = std::vector<std::pair<std::string, float>>;
    EXPECT_EQ(MgAttributes(*s), (L{{"TURN", 0.3f}, {"SLIDE", -1.0f}}));
    EXPECT_EQ(Settable(*s, "turn"), 0.3f);
    EXPECT_TRUE(std::isnan(Settable(*s, "slide")));
    EXPECT_EQ(Settable(*s, "lean"), 0.4f);
    StepWith(*s, {});  // absent intents add nothing
    EXPECT_TRUE(MgAttributes(*s).empty());
}

TEST_F(IntentBehaviours, CreateAttributeForms) {
    struct Row {
        const char* attributes;
        std::vector<std::pair<std::string, float>> first, second, leaving;  // the step's motion-graph attributes
        bool settable;
    };
    using L = std::vector<std::pair<std::string, float>>;
    const std::vector<Row> rows = {
        {R"(attName="a")", L{{"A", 0.0f}}, L{{"A", 0.0f}}, L{}, false},
        {R"(attName="a" always="2")", L{{"A", 2.0f}, {"A", 2.0f}}, L{{"A", 2.0f}}, L{{"A", 2.0f}}, false},
        {R"(attName="a" always="2" set="true")", L{{"A", 2.0f}, {"A", 2.0f}}, L{{"A", 2.0f}}, L{{"A", 2.0f}}, false},
        {R"(attName="a" set="true")", L{{"A", 0.0f}}, L{{"A", 0.0f}}, L{}, false},
        {R"(attName="a" begin="1" end="3" set="true")", L{{"A", 1.0f}}, L{}, L{{"A", 3.0f}}, true},
        {R"(attName="a" update="0.5")", L{{"A", 0.5f}}, L{{"A", 0.5f}}, L{}, false},
        {R"(always="2")", L{}, L{}, L{}, false},  // no name: nothing
    };
    for (const Row& r : rows) {
        auto s = Graph(std::string(R"(<behaviour name="CreateAttribute" )") + r.attributes + "/>");
        StepWith(*s, {});
        EXPECT_EQ(MgAttributes(*s), r.first) << r.attributes;
        EXPECT_EQ(!std::isnan(Settable(*s, "a")), r.settable) << r.attributes;
        StepWith(*s, {});
        EXPECT_EQ(MgAttributes(*s), r.second) << r.attributes;
        StepWith(*s, {{"Leave", 1.0f}});
        EXPECT_EQ(MgAttributes(*s), r.leaving) << r.attributes;
    }
}

TEST_F(IntentBehaviours, TrickTagStaysUntilTheHeldCycle) {
    const Util::FastString<30> trick("Trick");
    struct Row {
        const char* what;
        std::string inState, outState;
        bool tagAfterLeaving;
    };
    const std::vector<Row> rows = {
        {"a trick tree keeps the tag", R"(<behaviour name="PlayAnimation" anim="TRICK"/>)", "", true},
        {"the held cycle drops it", R"(<behaviour name="PlayAnimation" anim="HOLD"/>)", "", false},
        {"a clearing state drops it at its end", R"(<behaviour name="PlayAnimation" anim="TRICK"/>)",
         R"(<behaviour name="ClearTrickAttr"/>)", true},
    };
    for (const Row& r : rows) {
        auto s = Graph(r.inState + R"(<behaviour name="SetTrickAttr" trick="Kickflip"/>)", r.outState);
        StepWith(*s, {});
        EXPECT_TRUE(s->GetAnim()->HasConstructionAttr(trick)) << r.what;
        StepWith(*s, {{"Leave", 1.0f}});
        EXPECT_EQ(s->GetAnim()->HasConstructionAttr(trick), r.tagAfterLeaving) << r.what;
    }
    // ClearTrickAttr removes it when its own state ends.
    auto s = Graph(R"(<behaviour name="ClearTrickAttr"/>)");
    s->GetAnim()->SetConstructionAttr(trick, Util::FastString<30>("Heelflip"));
    StepWith(*s, {});
    EXPECT_TRUE(s->GetAnim()->HasConstructionAttr(trick));
    StepWith(*s, {{"Leave", 1.0f}});
    EXPECT_FALSE(s->GetAnim()->HasConstructionAttr(trick));
}

TEST_F(IntentBehaviours, TrickHeight) {
    struct Row {
        const char* what;
        const char* attributes;
        Inputs intents;
        float height;
        bool drawsAntic;
    };
    const std::vector<Row> rows = {
        {"set to a value", R"(setToValue="0.3")", {{"TrickHeight", 0.9f}, {"GestureSpeed", 2.0f}}, 0.3f, false},
        {"the intent", "", {{"TrickHeight", 0.9f}, {"GestureSpeed", 2.0f}}, 0.9f, false},
        {"gesture speed clamped to the tree's", "", {{"GestureSpeed", 2.0f}}, 0.5f, true},
        {"gesture speed within it", "", {{"GestureSpeed", 0.2f}}, 0.2f, true},
        {"no gesture speed", "", {}, 0.0f, true},
    };
    Vyk::Debug::DebugOverlay::SetRecording(true);
    for (const Row& r : rows) {
        auto s = Graph(R"(<behaviour name="PlayAnimation" anim="TRICK"/>)",
                       std::string(R"(<behaviour name="SetTrickHeight" from="Pop" rename="height" )") + r.attributes + "/>");
        StepWith(*s, {});
        Vyk::Debug::DebugOverlay::ClearRecorded();
        Inputs in = r.intents;
        in.push_back({"Leave", 1.0f});
        StepWith(*s, in);
        EXPECT_NEAR(Settable(*s, "height"), r.height, 1e-6f) << r.what;
        EXPECT_EQ(Vyk::Debug::DebugOverlay::GetRecordedCount(), r.drawsAntic ? 1 : 0) << r.what;
        if (r.drawsAntic && Vyk::Debug::DebugOverlay::GetRecordedCount() == 1) {
            EXPECT_STREQ(Vyk::Debug::DebugOverlay::GetRecorded(0)->mText, "Antic: 0.500000");
        }
    }
    Vyk::Debug::DebugOverlay::SetRecording(false);
}

TEST_F(IntentBehaviours, DisableTricksForItsLengthOrItsState) {
    auto s = Graph(R"(<behaviour name="DisableTricks"/>)");
    auto* smg = s->GetSkaterMotionGraph();
    const bool expected[] = {false, false, false, false, true, true};  // 0.5 s passed on the fifth step
    for (bool e : expected) {
        StepWith(*s, {}, 0.125f);
        EXPECT_EQ(smg->AllowTrick(), e);
    }
    auto early = Graph(R"(<behaviour name="DisableTricks" length="2"/>)");
    StepWith(*early, {});
    EXPECT_FALSE(early->GetSkaterMotionGraph()->AllowTrick());
    StepWith(*early, {{"Leave", 1.0f}});
    EXPECT_TRUE(early->GetSkaterMotionGraph()->AllowTrick());
}

TEST_F(IntentBehaviours, JumpIntoTheMark) {
    // The mark's begin time, once; settable attributes are applied before the look-up either way.
    auto s = Graph(R"(<behaviour name="PlayAnimation" anim="TRICK"/>)",
                   R"(<behaviour name="CreateAttribute" attName="x" update="1" set="true"/><behaviour name="JumpInto" attribute="Catch"/>)");
    StepWith(*s, {});
    StepWith(*s, {{"Leave", 1.0f}});
    Zadivo::Animation* base = s->GetAnim()->GetBaseAnim();
    ASSERT_NE(base, nullptr);
    EXPECT_NEAR(base->GetTime(), 0.4f + 1.0f / 60.0f, 1e-4f);  // the mark, then this step's time
    EXPECT_TRUE(std::isnan(Settable(*s, "x")));              // applied by JumpInto, not left pending
    StepWith(*s, {});
    EXPECT_EQ(Settable(*s, "x"), 1.0f);  // later updates do nothing
    EXPECT_NEAR(base->GetTime(), 0.4f + 2.0f / 60.0f, 1e-4f);

    auto missing = Graph(R"(<behaviour name="PlayAnimation" anim="TRICK"/>)",
                         R"(<behaviour name="CreateAttribute" attName="x" update="1" set="true"/><behaviour name="JumpInto" attribute="Nowhere"/>)");
    StepWith(*missing, {});
    const float before = missing->GetAnim()->GetBaseAnim()->GetTime();
    StepWith(*missing, {{"Leave", 1.0f}});
    EXPECT_NEAR(missing->GetAnim()->GetBaseAnim()->GetTime(), before + 1.0f / 60.0f, 1e-4f);
    EXPECT_TRUE(std::isnan(Settable(*missing, "x")));
}

}  // namespace
