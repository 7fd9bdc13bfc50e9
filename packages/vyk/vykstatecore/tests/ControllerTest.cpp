#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "vykstatecore/Cache.h"
#include "vykstatecore/HierarchicalController.h"

namespace {

using namespace StateGraph;


struct Row {
    const char* what;
    std::string xml;
    std::map<std::string, std::string> script;  // condition id -> '1'/'0' per step
    std::vector<std::string> steps;             // "leaf: calls" per step
};

std::string DeepChain(int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<state name=\"S" + std::to_string(i) + "\"><behaviour name=\"TestLog\" id=\"s" + std::to_string(i) + "\"/>";
    for (int i = 0; i < depth; ++i) xml += "</state>";
    return xml;
}
std::vector<std::string> DeepChainSteps(int depth) {
    std::string begin = "S" + std::to_string(depth - 1) + ":", update;
    for (int i = 0; i < depth; ++i) begin += " B s" + std::to_string(i) + "#" + std::to_string(i + 1);
    for (int i = 0; i < depth; ++i) update += " U s" + std::to_string(i) + "#" + std::to_string(i + 1);
    return {begin + update, "S" + std::to_string(depth - 1) + ":" + update};
}

// A transition from A to B under P, whose sustain test the script decides.
constexpr const char* kSharedAncestor = R"(<state name="R">
  <state name="P"><expression><condition name="TestScript" id="ps" mask="sustain"/></expression>
    <state name="A"><behaviour name="TestLog" id="a"/>
      <transition target="B"><expression><condition name="TestScript" id="go"/></expression></transition></state>
    <state name="B"><behaviour name="TestLog" id="b"/></state></state>
  <state name="Q"><behaviour name="TestLog" id="q"/></state></state>)";

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"a root without children enters and stays while its sustain test holds",
         R"(<state name="R"><behaviour name="TestLog" id="r"/>
              <expression><condition name="TestScript" id="c" mask="always"/></expression></state>)",
         {{"c", "1100"}},
         {"R: B r#1 U r#1", "R: U r#1", "-: E r#1", "-:"}},
        {"a self-transition ends, runs the hooks and begins new instances at time 0",
         R"(<state name="R"><state name="A"><behaviour name="TestLog" id="a" time="true"/>
              <transition target="A"><expression><condition name="TestScript" id="go"/></expression>
                <hook name="LogHook" id="h"/></transition></state></state>)",
         {{"go", "010"}},
         {"A: B a#1 U a#1@0.0", "A: E a#1 H h B a#2 U a#2@0.0", "A: U a#2@0.1"}},
        {"a transition to an ancestor leaves and enters it again; states above keep theirs",
         R"(<state name="R"><behaviour name="TestLog" id="r" time="true"/>
              <state name="P"><behaviour name="TestLog" id="p" time="true"/>
                <state name="L"><behaviour name="TestLog" id="l"/>
                  <transition target="P"><expression><condition name="TestScript" id="go"/></expression>
                    <hook name="LogHook" id="h"/></transition></state></state></state>)",
         {{"go", "0010"}},
         {"L: B r#1 B p#2 B l#3 U r#1@0.0 U p#2@0.0 U l#3", "L: U r#1@0.1 U p#2@0.1 U l#3",
          "L: E l#3 E p#2 H h B p#4 B l#5 U r#1@0.2 U p#4@0.0 U l#5", "L: U r#1@0.3 U p#4@0.1 U l#5"}},
        {"an urgent transition on the root beats a low one on the leaf",
         R"(<state name="R">
              <transition target="B" priority="urgent"><expression><condition name="TestScript" id="u"/></expression></transition>
              <state name="A"><behaviour name="TestLog" id="a"/>
                <transition target="C"><expression><condition name="TestScript" id="low"/></expression></transition></state>
              <state name="B"><behaviour name="TestLog" id="b"/></state>
              <state name="C"><behaviour name="TestLog" id="c"/></state></state>)",
         {{"u", "01"}, {"low", "01"}},
         {"A: B a#1 U a#1", "B: E a#1 B b#2 U b#2"}},
        {"of equal priorities the earlier in the file is taken",
         R"(<state name="R"><state name="A"><behaviour name="TestLog" id="a"/>
              <transition target="B" priority="med"><expression><condition name="TestScript" id="t1"/></expression>
                <hook name="LogHook" id="h1"/></transition>
              <transition target="C" priority="med"><expression><condition name="TestScript" id="t2"/></expression>
                <hook name="LogHook" id="h2"/></transition></state>
              <state name="B"><behaviour name="TestLog" id="b"/></state>
              <state name="C"><behaviour name="TestLog" id="c"/></state></state>)",
         {{"t1", "01"}, {"t2", "01"}},
         {"A: B a#1 U a#1", "B: E a#1 H h1 B b#2 U b#2"}},
        {"a NOT_INTERRUPTABLE leaf stays while it holds, then loses to the earlier sibling",
         R"(<state name="R">
              <state name="A"><behaviour name="TestLog" id="a"/><expression><condition name="TestScript" id="a" mask="always"/></expression></state>
              <state name="B" interruptable="false"><behaviour name="TestLog" id="b"/>
                <expression><condition name="TestScript" id="b" mask="always"/></expression></state></state>)",
         {{"a", "01"}, {"b", "110"}},
         {"B: B b#1 U b#1", "B: U b#1", "A: E b#1 B a#2 U a#2"}},
        {"a ROOT_INTERRUPTABLE leaf loses to the earlier sibling at once",
         R"(<state name="R">
              <state name="A"><behaviour name="TestLog" id="a"/><expression><condition name="TestScript" id="a" mask="always"/></expression></state>
              <state name="B"><behaviour name="TestLog" id="b"/>
                <expression><condition name="TestScript" id="b" mask="always"/></expression></state></state>)",
         {{"a", "01"}, {"b", "1"}},
         {"B: B b#1 U b#1", "A: E b#1 B a#2 U a#2"}},
        {"a STATE_INTERRUPTABLE leaf is evaluated from its target first",
         R"(<state name="R">
              <state name="X"><behaviour name="TestLog" id="x"/><expression><condition name="TestScript" id="x" mask="always"/></expression></state>
              <state name="P">
                <state name="L1"><behaviour name="TestLog" id="l1"/><expression><condition name="TestScript" id="l1" mask="always"/></expression></state>
                <state name="L2" interruptable="P"><behaviour name="TestLog" id="l2"/></state></state></state>)",
         {{"x", "01"}, {"l1", "001"}},
         {"L2: B l2#1 U l2#1", "L2: U l2#1", "L1: E l2#1 B l1#2 U l1#2"}},
        {"an interruption target that did not resolve interrupts from the root",
         R"(<state name="R">
              <state name="X"><behaviour name="TestLog" id="x"/><expression><condition name="TestScript" id="x" mask="always"/></expression></state>
              <state name="P">
                <state name="L2" interruptable="Nowhere"><behaviour name="TestLog" id="l2"/></state></state></state>)",
         {{"x", "01"}},
         {"L2: B l2#1 U l2#1", "X: E l2#1 B x#2 U x#2"}},
        {"without a leaf everything ends, last begun first",
         R"(<state name="R"><behaviour name="TestLog" id="r"/>
              <state name="A"><behaviour name="TestLog" id="a"/><behaviour name="TestLog" id="a2"/>
                <expression><condition name="TestScript" id="a" mask="always"/></expression></state></state>)",
         {{"a", "101"}},
         {"A: B r#1 B a#2 B a2#3 U r#1 U a#2 U a2#3", "-: E a2#3 E a#2 E r#1", "A: B r#4 B a#5 B a2#6 U r#4 U a#5 U a2#6"}},
        {"a disabled behaviour is never called",
         R"(<state name="R"><behaviour name="TestLog" id="off" enabled="false"/><behaviour name="TestLog" id="on"/></state>)",
         {},
         {"R: B on#1 U on#1", "R: U on#1"}},
        {"an inactive state is reached only by a transition",
         R"(<state name="R"><state name="I" active="false"><behaviour name="TestLog" id="i"/></state>
              <state name="A"><behaviour name="TestLog" id="a"/>
                <transition target="I"><expression><condition name="TestScript" id="go"/></expression></transition></state></state>)",
         {{"go", "01"}},
         {"A: B a#1 U a#1", "I: E a#1 B i#2 U i#2", "A: E i#2 B a#3 U a#3"}},
        {"a transition is refused when a shared ancestor fails its sustain test",
         kSharedAncestor,
         {{"ps", "10"}, {"go", "01"}},
         {"A: B a#1 U a#1", "Q: E a#1 B q#2 U q#2"}},
        {"the same transition is taken when the shared ancestor holds",
         kSharedAncestor,
         {{"ps", "1"}, {"go", "01"}},
         {"A: B a#1 U a#1", "B: E a#1 B b#2 U b#2"}},
        {"behaviours read 0 in the entry step; conditions see the previous step's times",
         R"(<state name="R"><state name="A"><behaviour name="TestLog" id="a" time="true"/>
              <transition target="A"><expression><condition name="TestTime" id="t"/>
                <condition name="TestScript" id="go"/></expression></transition></state></state>)",
         {{"go", "0010"}},
         {"A: B a#1 U a#1@0.0", "A: T t=0.0 U a#1@0.1", "A: T t=0.1 E a#1 B a#2 U a#2@0.0", "A: T t=0.0 U a#2@0.1"}},
        {"a 16-deep chain is entered whole", DeepChain(16), {}, DeepChainSteps(16)},
    };
    return rows;
}

class ControllerScenarios : public sgctl::ControllerFixture {};

TEST_F(ControllerScenarios, EachRowLogsItsCallsAndLeavesFromXmlAndTwin) {
    int index = 0;
    for (const Row& row : Rows()) {
        const std::string name = "row" + std::to_string(index++);
        ASSERT_TRUE(WriteGraph(name, row.xml)) << row.what;
        for (const char* form : {"ctl/", "ctltwin/"}) {
            Cache cache;
            const std::vector<std::string> got = sgctl::Run(cache, std::string(form) + name + ".xml", row.script, row.steps.size());
            EXPECT_EQ(got, row.steps) << row.what << " (" << form << ")";
        }
    }
}

TEST_F(ControllerScenarios, TwoControllersOnOneCachedGraphRunAsEachDoesAlone) {
    int index = 0;
    for (const Row& row : Rows()) {
        const std::string name = "pair" + std::to_string(index++);
        ASSERT_TRUE(WriteGraph(name, row.xml)) << row.what;
        Cache cache;
        const std::string file = "ctl/" + name + ".xml";
        const std::vector<std::string> alone = sgctl::Run(cache, file, row.script, row.steps.size());
        HierarchicalController a(Context(), HierarchicalController::DEBUG_ALL_CONDITIONS, HierarchicalController::DEBUG_FLUSH_ALWAYS);
        HierarchicalController b(Context(), HierarchicalController::DEBUG_NONE, HierarchicalController::DEBUG_NO_BUFFER);
        a.Load(&cache, file.c_str());
        b.Load(&cache, file.c_str());
        EXPECT_EQ(a.GetRootState(), b.GetRootState());
        sgctl::Log logA, logB;
        for (size_t step = 0; step < row.steps.size(); ++step) {
            sgctl::Step(a, logA, row.script, step);
            sgctl::Step(b, logB, row.script, step);
        }
        EXPECT_EQ(sgctl::Renumber(logA.steps), alone) << row.what;
        EXPECT_EQ(sgctl::Renumber(logB.steps), alone) << row.what;
    }
}

TEST_F(ControllerScenarios, TimesAreKeptForTheCurrentChainOnly) {
    ASSERT_TRUE(WriteGraph("times", R"(<state name="R"><state name="A"><expression>
        <condition name="TestScript" id="a" mask="always"/></expression></state><state name="B"/></state>)"));
    Cache cache;
    HierarchicalController c(Context(), HierarchicalController::DEBUG_NONE, HierarchicalController::DEBUG_NO_BUFFER);
    c.Load(&cache, "ctl/times.xml");
    State* root = c.GetRootState();
    ASSERT_NE(root, nullptr);
    State* a = root->Find("A", false);
    State* b = root->Find("B", false);
    sgctl::Log log;
    const std::map<std::string, std::string> script = {{"a", "110"}};
    EXPECT_EQ(c.GetTimeInState(root), -1.0f);
    sgctl::Step(c, log, script, 0);
    EXPECT_FLOAT_EQ(c.GetTimeInState(a), 0.0f);
    EXPECT_EQ(c.GetTimeInState(b), -1.0f);
    sgctl::Step(c, log, script, 1);
    EXPECT_FLOAT_EQ(c.GetTimeInState(root), 0.1f);
    EXPECT_FLOAT_EQ(c.GetDeltaTime(), 0.1f);
    sgctl::Step(c, log, script, 2);
    EXPECT_EQ(c.GetCurrentState(), b);
    EXPECT_EQ(c.GetLastState(), a);
    EXPECT_FLOAT_EQ(c.GetTimeInState(root), 0.2f);  // the root stays entered
    EXPECT_EQ(c.GetTimeInState(a), -1.0f);
    EXPECT_FLOAT_EQ(c.GetTimeInState(b), 0.0f);
}

TEST_F(ControllerScenarios, ANullRootKeepsTheStepTimeAndCallsNothing) {
    Cache cache;
    HierarchicalController c(Context(), HierarchicalController::DEBUG_NONE, HierarchicalController::DEBUG_NO_BUFFER);
    c.Load(&cache, "ctl/missing.xml");
    EXPECT_EQ(c.GetRootState(), nullptr);
    EXPECT_STREQ(c.GetFilename(), "ctl/missing.xml");
    sgctl::Log log;
    sgctl::Step(c, log, {}, 0, 0.5f);
    EXPECT_FLOAT_EQ(c.GetDeltaTime(), 0.5f);
    EXPECT_EQ(c.GetCurrentState(), nullptr);
    EXPECT_EQ(log.steps, std::vector<std::string>{"-:"});

    HierarchicalController none(Context(), HierarchicalController::DEBUG_NONE, HierarchicalController::DEBUG_NO_BUFFER);
    none.Load(nullptr, "ctl/missing.xml");  // no cache: no root
    none.Update(0.25f);
    EXPECT_FLOAT_EQ(none.GetDeltaTime(), 0.25f);
}

TEST_F(ControllerScenarios, ReloadEndsWhatRunsAndTheDestructorEndsNothing) {
    ASSERT_TRUE(WriteGraph("reload", R"(<state name="R"><behaviour name="TestLog" id="r"/>
        <state name="A"><behaviour name="TestLog" id="a"/></state></state>)"));
    Cache cache;
    sgctl::Log log;
    {
        HierarchicalController c(Context(), HierarchicalController::DEBUG_NONE, HierarchicalController::DEBUG_NO_BUFFER);
        c.Load(&cache, "ctl/reload.xml");
        sgctl::Step(c, log, {}, 0);
        State* a = c.GetCurrentState();
        ASSERT_NE(a, nullptr);
        sgctl::gLog = &log;
        log.Begin();
        c.Reload(&cache, false);
        log.End(nullptr);
        sgctl::gLog = nullptr;
        EXPECT_EQ(c.GetCurrentState(), nullptr);
        EXPECT_EQ(c.GetBehaviourCount(), 0u);
        EXPECT_EQ(c.GetTimeInState(a), -1.0f);
        sgctl::Step(c, log, {}, 1);
        sgctl::Step(c, log, {}, 2);
    }
    // Leaving scope destroyed the controller with two behaviours running: nothing more is logged.
    EXPECT_EQ(sgctl::Renumber(log.steps), (std::vector<std::string>{"A: B r#1 B a#2 U r#1 U a#2", "-: E a#2 E r#1",
                                                   "A: B r#3 B a#4 U r#3 U a#4", "A: U r#3 U a#4"}));
    EXPECT_EQ(log.pending, "");
}

TEST(StateHierarchyLists, FillAndFillCommonFollowTheChains) {
    sgctl::Tree tree(R"(<state name="R"><state name="A"><state name="A1"/><state name="A2"/></state><state name="B"/></state>)");
    State* r = tree.root.Get();
    ASSERT_NE(r, nullptr);
    State* a = r->Find("A", false);
    State* a1 = r->Find("A.A1", false);
    State* a2 = r->Find("A.A2", false);
    State* b = r->Find("B", false);
    auto names = [](const StateHierarchyList& l) {
        std::string s;
        for (uint32_t i = 0; i < l.Size(); ++i) s += std::string(l[i]->GetName()) + " ";
        return s;
    };
    StateHierarchyList l;
    l.Fill(a1, nullptr);
    EXPECT_EQ(names(l), "R A A1 ");
    l.Fill(a1, r);
    EXPECT_EQ(names(l), "A A1 ");
    l.Fill(a1, b);  // not above: to the root
    EXPECT_EQ(names(l), "R A A1 ");
    l.Fill(a1, a1);
    EXPECT_EQ(names(l), "");
    l.Fill(nullptr, r);
    EXPECT_EQ(names(l), "");
    EXPECT_EQ(l.FillCommon(a1, a2), a);
    EXPECT_EQ(names(l), "R A ");
    EXPECT_EQ(l.FillCommon(a1, b), r);
    EXPECT_EQ(l.FillCommon(a1, a1), a1);
    EXPECT_EQ(names(l), "R A A1 ");
    EXPECT_EQ(l.FillCommon(a1, nullptr), nullptr);
    EXPECT_EQ(l.Size(), 0u);
    sgctl::Tree other(R"(<state name="R"/>)");
    EXPECT_EQ(l.FillCommon(a1, other.root.Get()), nullptr);  // chains of two trees share nothing
    EXPECT_EQ(StateHierarchyList(a2, a).Size(), 1u);
}

}  // namespace
