// The action graph's own nodes on a harness skater: the motion-graph intents they make from the
// action-graph intents of each step, and the states their conditions choose.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/SkaterInterfaces.h"
#include "physout/PhysOut.h"
#include "skater/tests/StandInSkaterManager.h"
#include "skater/ActionGraphNodes.h"
#include "skater/GestureTrickMapping.h"
#include "skater/SkaterAnim.h"
#include "skater/SkaterAnimShared.h"
#include "skater/SkaterLibrary.h"
#include "skater/SkaterRegistration.h"
#include "skater/tests/HarnessFixture.h"
#include "vykmotiongraph/MotionGraph.h"

namespace {

using namespace skater_test;
using Vyk::Physics::PhysOut;
using Inputs = std::vector<std::pair<std::string, float>>;
using Physics = std::function<void(PhysOut&)>;
using Prepare = std::function<void(HarnessSkater&)>;

// The action graph's leaf in a step's line.
std::string Leaf(const std::string& line) { return line.substr(3, line.find(' ', 3) - 3); }

// The motion-graph intents in a step's line.
std::string MgIntents(const std::string& line) {
    const size_t from = line.find("| mgi ") + 6;
    return line.substr(from, line.find(" |", from) - from);
}

void Air(PhysOut& o) { o.mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_AIR; }
void Ground(PhysOut& o) { o.mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND; }

class ActionGraphNodes : public HarnessTestBase {
protected:
    void SetUp() override {
        HarnessTestBase::SetUp();
        Vyk::Skater::RegisterSkaterLibrary();
    }
    // A skater whose action graph is "Top" holding the given states.
    std::unique_ptr<HarnessSkater> Skater(const std::string& states, uint32_t parts = kAllParts) {
        const std::string file = "agn/graph" + std::to_string(mGraphs++) + ".xml";
        WriteGraph(file, R"(<state name="Top">)" + states + "</state>");
        return std::make_unique<HarnessSkater>(cache, file, "", &Clips().playback, parts);
    }
    // A skater whose action graph runs the behaviours in "On" until "Stop" comes, then rests in "Off".
    std::unique_ptr<HarnessSkater> Running(const std::string& behaviours, uint32_t parts = kAllParts) {
        return Skater(R"(<state name="On">)" + behaviours +
                          R"(<transition target="Off"><expression><condition name="HasAGIntent" intent="Stop"/></expression>
                          </transition></state><state name="Off"/>)",
                      parts);
    }
    // The motion-graph intents after each step.
    static std::vector<std::string> Intents(HarnessSkater& skater, const std::vector<Inputs>& steps,
                                            const std::vector<Physics>& physics = {}, float seconds = 1.0f / 60.0f) {
        std::vector<std::string> got;
        for (size_t i = 0; i < steps.size(); ++i) {
            skater.Step({steps[i], i < physics.size() ? physics[i] : Physics(), ""}, seconds);
            got.push_back(MgIntents(skater.Observe()));
        }
        return got;
    }
    // The action graph's leaf after one step of a graph that is in "Yes" while the condition holds.
    std::string Choose(const std::string& condition, const Inputs& inputs, const Physics& physics = {}) {
        auto skater = Skater(R"(<state name="Yes"><expression>)" + condition + R"(</expression></state><state name="No"/>)");
        skater->Step({inputs, physics, ""}, 1.0f / 60.0f);
        return Leaf(skater->Observe());
    }
    int mGraphs = 0;
};

TEST_F(ActionGraphNodes, ConstantIntentsPulseOrStay) {
    auto skater = Running(R"(<behaviour name="CreateConstMGIntent" MGIntent="Pop" value="2" onUpdate="false"/>
                             <behaviour name="CreateConstMGIntent" MGIntent="Roll" value="1"/>)");
    const std::vector<std::string> expected = {"POP=2 ROLL=1", "ROLL=1", "ROLL=1", "-"};
    EXPECT_EQ(Intents(*skater, {{}, {}, {}, {{"Stop", 1.0f}}}), expected);
}

TEST_F(ActionGraphNodes, IntentFromActionIntentTable) {
    struct Row {
        const char* attributes;
        Inputs inputs;
        const char* intents;  // after the first step
        bool fakie = false, mirrored = false;
    };
    const Row rows[] = {
        {R"(AGIntent="Lean" MGIntent="Tilt")", {{"Lean", 0.25f}}, "TILT=0.25"},
        {R"(AGIntent="Lean" MGIntent="Tilt" scale="2")", {{"Lean", 0.25f}}, "TILT=0.5"},
        {R"(AGIntent="Lean" MGIntent="Tilt" scale="-1" filter="abs")", {{"Lean", 0.25f}}, "TILT=0.25"},
        // "filter1" wins over "filter"
        {R"(AGIntent="Lean" MGIntent="Tilt" filter1="oneMinus" filter="negate")", {{"Lean", 0.25f}}, "TILT=0.75"},
        // the first filter goes first: clamp(-0.25) rather than -clamp(0.25)
        {R"(AGIntent="Lean" MGIntent="Tilt" filter1="negate" filter2="clamp")", {{"Lean", 0.25f}}, "TILT=0"},
        {R"(AGIntent="Lean" MGIntent="Tilt")", {{"Other", 1.0f}}, "-"},
        {R"(AGIntent="Lean" MGIntent="Tilt" defaultValue="0.3")", {}, "TILT=0.3"},
        {R"(AGIntent="Lean" MGIntent="Tilt" defaultValue="0.3" scale="2")", {}, "TILT=0.6"},
        {R"(AGIntent="Lean" MGIntent="Tilt" fakieFilter="negate")", {{"Lean", 0.25f}}, "TILT=0.25"},
        {R"(AGIntent="Lean" MGIntent="Tilt" fakieFilter="negate")", {{"Lean", 0.25f}}, "TILT=-0.25", true},
        {R"(AGIntent="Lean" MGIntent="Tilt" mirrorFilter="oneMinus")", {{"Lean", 0.25f}}, "TILT=0.75", false, true},
        // riding fakie and mirrored: the fakie filter, then the mirror's
        {R"(AGIntent="Lean" MGIntent="Tilt" fakieFilter="negate" mirrorFilter="clamp")", {{"Lean", 0.25f}}, "TILT=0", true, true},
    };
    for (const Row& r : rows) {
        auto skater = Running(std::string(R"(<behaviour name="CreateMGIntentFromAGIntent" )") + r.attributes + "/>");
        skater->GetAnim()->SetIsRidingFakie(r.fakie);
        if (r.mirrored) skater->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
        EXPECT_EQ(Intents(*skater, {r.inputs}), std::vector<std::string>{r.intents}) << r.attributes;
    }
    // Without the skater animation the value is scaled but not filtered.
    auto bare = Running(R"(<behaviour name="CreateMGIntentFromAGIntent" AGIntent="Lean" MGIntent="Tilt" scale="2" filter="negate"/>)",
                        kAllParts & ~kAnimationPart);
    EXPECT_EQ(Intents(*bare, {{{"Lean", 0.25f}}}), std::vector<std::string>{"TILT=0.5"});
}

TEST_F(ActionGraphNodes, IntentFromActionIntentFollowsOrPulses) {
    struct Row {
        const char* attributes;
        std::vector<Inputs> steps;
        std::vector<std::string> intents;
    };
    const Row rows[] = {
        {R"(AGIntent="Lean" MGIntent="Tilt")",
         {{{"Lean", 0.5f}}, {{"Lean", 0.25f}}, {}, {{"Lean", 1.0f}}, {{"Lean", 1.0f}, {"Stop", 1.0f}}},
         {"TILT=0.5", "TILT=0.25", "-", "TILT=1", "-"}},
        // made once, kept through the first update, gone after, whatever the input does
        {R"(AGIntent="Lean" MGIntent="Tilt" onUpdate="false")",
         {{{"Lean", 0.5f}}, {{"Lean", 0.25f}}, {{"Lean", 0.25f}}},
         {"TILT=0.5", "-", "-"}},
    };
    for (const Row& r : rows) {
        auto skater = Running(std::string(R"(<behaviour name="CreateMGIntentFromAGIntent" )") + r.attributes + "/>");
        EXPECT_EQ(Intents(*skater, r.steps), r.intents) << r.attributes;
    }
}

TEST_F(ActionGraphNodes, TimeIntentCountsWhileHeld) {
    auto skater = Running(R"(<behaviour name="CreateMGTimeIntentFromAGIntent" AGIntent="Hold" MGIntent="HoldTime"/>)");
    const Inputs held = {{"Hold", 0.0f}};
    const std::vector<std::string> expected = {"HOLDTIME=0.1", "HOLDTIME=0.2", "-", "HOLDTIME=0.1", "-"};
    EXPECT_EQ(Intents(*skater, {held, held, {}, held, {{"Hold", 1.0f}, {"Stop", 1.0f}}}, {}, 0.1f), expected);
}

using Manager = skater_test::StandInSkaterManager;

TEST_F(ActionGraphNodes, GestureBecomesTrickIntent) {
    struct Row {
        const char* attributes;
        const char* gesture;
        bool mirrored;
        std::vector<std::string> intents;  // gesture step, the next, then after "Stop"
    };
    const Row rows[] = {
        {R"(group="Square")", "Kickflip", false, {"KICKFLIP=0", "KICKFLIPHOLD=0", "-"}},
        {R"(group="Square")", "Kickflip", true, {"HEELFLIP=0", "HEELFLIPHOLD=0", "-"}},
        // a trick without a held form stays as it is
        {R"(group="90Tail")", "360Flip", false, {"VARIALKICKFLIP=0", "VARIALKICKFLIP=0", "-"}},
        {R"(group="Square" override="Ollie")", "Kickflip", true, {"OLLIE=0", "OLLIE=0", "-"}},
        // the gesture outside the group, or a group of no known name
        {R"(group="Tail")", "90_Kickflip", false, {"-", "-", "-"}},
        {R"(group="square")", "Kickflip", false, {"-", "-", "-"}},
    };
    Manager manager;
    Vyk::Skater::InitSkaterManager(&manager);
    for (const Row& r : rows) {
        auto skater = Running(std::string(R"(<behaviour name="CreateTrickIntentFromGesture" )") + r.attributes + "/>");
        if (r.mirrored) skater->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
        EXPECT_EQ(Intents(*skater, {{{r.gesture, 1.0f}}, {}, {{"Stop", 1.0f}}}), r.intents) << r.attributes << " " << r.gesture;
    }
    // Told not to mirror.
    auto plain = Running(R"(<behaviour name="CreateTrickIntentFromGesture" group="Square"/>)");
    plain->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
    EXPECT_EQ(Intents(*plain, {{{"Kickflip", 1.0f}, {"DontMirrorTrick", 1.0f}}}), std::vector<std::string>{"KICKFLIP=0"});
    Vyk::Skater::DeInitSkaterManager();
    // Without a manager there is no mapping and so no trick.
    auto alone = Running(R"(<behaviour name="CreateTrickIntentFromGesture" group="Square"/>)");
    EXPECT_EQ(Intents(*alone, {{{"Kickflip", 1.0f}}, {}}), (std::vector<std::string>{"-", "-"}));
}

TEST_F(ActionGraphNodes, ManualSignalPassesTheValue) {
    auto skater = Running(R"(<behaviour name="ManualSignal"/>)");
    const std::vector<std::string> expected = {"MANUAL=0.4", "MANUAL=-0.2", "-"};
    EXPECT_EQ(Intents(*skater, {{{"Manual", 0.4f}}, {{"Manual", -0.2f}}, {}}), expected);
}

// Gesture window 0.2 s and air window 0.3 s, from the test tuning; steps of 0.1 s.
TEST_F(ActionGraphNodes, BodyFlipInsideBothWindows) {
    struct Row {
        const char* what;
        std::vector<Inputs> steps;
        std::vector<Physics> physics;
        std::vector<std::string> intents;
    };
    const Inputs front = {{"FrontFlip", 1.0f}}, back = {{"BackFlip", 1.0f}};
    const Row rows[] = {
        {"flip just after take-off lasts its window",
         {{}, front, {}, {}},
         {Ground, Air, Air, Air},
         {"-", "FRONTFLIP=1", "FRONTFLIP=1", "-"}},
        {"the later flip names the signal",
         {{}, front, back},
         {Ground, Air, Air},
         {"-", "FRONTFLIP=1", "FRONTFLIP=1 BACKFLIP=1"}},
        {"too long in the air", {{}, {}, {}, front}, {Ground, Air, Air, Air}, {"-", "-", "-", "-"}},
        {"on the ground", {{}, front}, {Ground, Ground}, {"-", "-"}},
        {"never landed since it began", {front, front}, {Air, Air}, {"-", "-"}},
    };
    for (const Row& r : rows) {
        auto skater = Running(R"(<behaviour name="BodyFlippingSignal"/>)");
        EXPECT_EQ(Intents(*skater, r.steps, r.physics, 0.1f), r.intents) << r.what;
    }
}

TEST_F(ActionGraphNodes, BoardAdjustTable) {
    struct Row {
        const char* attributes;
        std::vector<float> angles;  // NaN: no board-adjust intents that step
        std::vector<std::string> intents;
        bool mirrored = false;
    };
    const float none = std::numeric_limits<float>::quiet_NaN();
    const Row rows[] = {
        // through the back the angle holds at pi until it swings back
        {"", {3.0f, -3.0f, -2.0f, 3.0f}, {"MAG=1 ADJ=3", "MAG=1 ADJ=3.142", "MAG=1 ADJ=3.142", "MAG=1 ADJ=3"}},
        {"", {-3.0f, 3.0f, -3.0f}, {"MAG=1 ADJ=-3", "MAG=1 ADJ=-3.142", "MAG=1 ADJ=-3"}},
        // through the front it follows
        {"", {0.5f, -0.5f}, {"MAG=1 ADJ=0.5", "MAG=1 ADJ=-0.5"}},
        {R"(Scale="2")", {0.5f, none, 0.25f}, {"MAG=1 ADJ=1", "-", "MAG=1 ADJ=0.5"}},
        {R"(Scale="2")", {3.0f, -3.0f, 3.0f}, {"MAG=1 ADJ=6", "MAG=1 ADJ=6.283", "MAG=1 ADJ=6"}},
        // losing the intents forgets the hold
        {"", {3.0f, -3.0f, none, -3.0f}, {"MAG=1 ADJ=3", "MAG=1 ADJ=3.142", "-", "MAG=1 ADJ=-3"}},
        {R"(angleFilter="angleFlip")", {0.5f}, {"MAG=1 ADJ=2.642"}},
        {"", {0.5f}, {"MAG=1 ADJ=-0.5"}, true},
        {R"(negateOnMirror="false")", {0.5f}, {"MAG=1 ADJ=0.5"}, true},
    };
    for (const Row& r : rows) {
        auto skater = Running(std::string(R"(<behaviour name="BoardAdjust" MGIntentMag="Mag" MGIntentAngle="Adj" )") +
                              r.attributes + "/>");
        if (r.mirrored) skater->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
        std::vector<Inputs> steps;
        for (const float a : r.angles)
            steps.push_back(a == a ? Inputs{{"BoardAdjustMag", 1.0f}, {"BoardAdjustAngle", a}} : Inputs{});
        EXPECT_EQ(Intents(*skater, steps), r.intents) << r.attributes;
    }
}

TEST_F(ActionGraphNodes, NodesWithoutTheMotionGraphDoNothing) {
    const char* const behaviours[] = {
        R"(<behaviour name="CreateConstMGIntent" MGIntent="Pop" value="2"/>)",
        R"(<behaviour name="CreateMGIntentFromAGIntent" AGIntent="Lean" MGIntent="Tilt"/>)",
        R"(<behaviour name="CreateMGTimeIntentFromAGIntent" AGIntent="Lean" MGIntent="Tilt"/>)",
        R"(<behaviour name="ManualSignal"/>)",
        R"(<behaviour name="BodyFlippingSignal"/>)",
        R"(<behaviour name="BoardAdjust" MGIntentMag="Mag" MGIntentAngle="Adj"/>)",
    };
    for (const char* b : behaviours) {
        auto skater = Running(b, kAllParts & ~(kMotionGraphPart | kSkaterMotionGraphPart));
        for (int i = 0; i < 3; ++i)
            skater->Step({{{"Lean", 1.0f}, {"Manual", 1.0f}, {"BoardAdjustMag", 1.0f}, {"BoardAdjustAngle", 1.0f}}, Air, ""}, 0.1f);
        EXPECT_EQ(Leaf(skater->Observe()), "On") << b;
    }
}

TEST_F(ActionGraphNodes, ConditionTable) {
    struct Row {
        const char* condition;
        Inputs inputs;
        bool holds;
        Physics physics = {};
    };
    const Row rows[] = {
        // present is enough without a comparison, even at 0
        {R"(<condition name="HasAGIntent" intent="Push"/>)", {{"Push", 0.0f}}, true},
        {R"(<condition name="HasAGIntent" intent="Push"/>)", {{"Pull", 1.0f}}, false},
        {R"(<condition name="HasAGIntent" intent="Push" greater="0.5"/>)", {{"Push", 0.4f}}, false},
        {R"(<condition name="HasAGIntent" intent="Push" greater="0.5"/>)", {{"Push", 0.6f}}, true},
        {R"(<condition name="HasAGIntent" intent="Push" less="0.5"/>)", {}, false},
        {R"(<condition name="AGIntentHasMagnitude" intentX="X" intentY="Y" greaterEqual="5"/>)", {{"X", 3.0f}, {"Y", -4.0f}}, true},
        {R"(<condition name="AGIntentHasMagnitude" intentX="X" intentY="Y" less="5"/>)", {{"X", 3.0f}, {"Y", 4.0f}}, false},
        // a missing intent counts as 0
        {R"(<condition name="AGIntentHasMagnitude" intentX="X" intentY="Y" greater="2.5"/>)", {{"Y", 3.0f}}, true},
        {R"(<condition name="AGIntentHasMagnitude" intentX="X" intentY="Y" less="0.1"/>)", {}, true},
        {R"(<condition name="AGIntentInAngle" intentX="X" intentY="Y" startAngle="45" endAngle="135"/>)", {{"X", 0.0f}, {"Y", 1.0f}}, true},
        {R"(<condition name="AGIntentInAngle" intentX="X" intentY="Y" startAngle="45" endAngle="135"/>)", {{"X", 1.0f}, {"Y", 0.0f}}, false},
        {R"(<condition name="AGIntentInAngle" intentX="X" intentY="Y" startAngle="315" endAngle="45"/>)", {{"X", 1.0f}, {"Y", -0.1f}}, true},
        // neither intent: the direction of (0, 0) is 0
        {R"(<condition name="AGIntentInAngle" intentX="X" intentY="Y" startAngle="315" endAngle="45"/>)", {}, true},
        {R"(<condition name="AGIntentInAngle" intentX="X" intentY="Y" startAngle="45" endAngle="135"/>)", {}, false},
        {R"(<condition name="TimeSinceLastInput" greater="1"/>)", {}, true, [](PhysOut& o) { o.mAnimation->mTimeSinceLastInput = 2.0f; }},
        {R"(<condition name="TimeSinceLastInput" greater="1"/>)", {}, false, [](PhysOut& o) { o.mAnimation->mTimeSinceLastInput = 0.5f; }},
    };
    for (const Row& r : rows) EXPECT_EQ(Choose(r.condition, r.inputs, r.physics), r.holds ? "Yes" : "No") << r.condition;
}

TEST_F(ActionGraphNodes, GestureConditionNeedsTheMapping) {
    struct Row {
        const char* group;
        const char* gesture;
        bool holds;
    };
    const Row rows[] = {
        {"Square", "Kickflip", true}, {"90Tail", "90_Kickflip", true}, {"Tail", "90_Kickflip", false}, {"Sideways", "Kickflip", false},
    };
    const auto condition = [](const char* group) {
        return std::string(R"(<condition name="HasGestureIntent" group=")") + group + R"("/>)";
    };
    Manager manager;
    Vyk::Skater::InitSkaterManager(&manager);
    for (const Row& r : rows) EXPECT_EQ(Choose(condition(r.group), {{r.gesture, 1.0f}}), r.holds ? "Yes" : "No") << r.group;
    Vyk::Skater::DeInitSkaterManager();
    EXPECT_EQ(Choose(condition("Square"), {{"Kickflip", 1.0f}}), "No");
}

TEST(GestureGroupNames, ExactNamesOnly) {
    const std::pair<const char*, int32_t> rows[] = {
        {"Square", 0}, {"Nose", 1}, {"Tail", 2}, {"90Nose", 3}, {"90Tail", 4}, {"N90Nose", 5},
        {"N90Tail", 6}, {"tail", -1}, {"", -1}, {nullptr, -1}, {"Tail ", -1},
    };
    for (const auto& [text, group] : rows) EXPECT_EQ(Vyk::Behaviours::ParseGestureGroup(text), group) << (text ? text : "null");
}

}  // namespace
