#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ControllerFixture.h"
#include "vykstatecore/BehaviourGraph.h"
#include "vykstatecore/Factory.h"
#include "vykstatecore/Parser.h"

namespace {

using namespace BehaviourGraph;

int gTransferCalls = 0;

class TestPlugin : public TransferableBehaviour {
public:
    using TransferableBehaviour::TransferableBehaviour;
};

// Answers its "result"; counts its calls.
class TestTransfer : public TransferCondition {
public:
    TestTransfer(TransferExpression* parent, const StateGraph::IAttributeMap& a)
        : TransferCondition(parent, a), mResult(a.GetBool("result", false)) {}
    bool TransferFunc(const StateGraph::Context&, Vyk::Entity*, bool) const override {
        ++gTransferCalls;
        return mResult;
    }
    bool mResult;
};

void RegisterOnce() {
    static const bool done = [] {
        dizov::SingletonHolder<TransferableBehaviourFactory>::Instance()->RegisterNewClass<TestPlugin>("TestPlugin");
        dizov::SingletonHolder<TransferConditionFactory>::Instance()->RegisterNewClass<TestTransfer>("TestTransfer");
        return true;
    }();
    (void)done;
}

// The behaviour file's root, read from text.
StateGraph::Ref<TransferableBehaviour> ParseBehaviours(const std::string& text) {
    RegisterOnce();
    BehaviourParser parser("test.xml");
    zt::core::xml::Parser reader(&parser);
    const zt::core::xml::ParseResult r = reader.Parse(text.c_str());
    EXPECT_TRUE(r.ok) << text;
    return parser.GetRoot();
}

std::vector<std::pair<std::string, bool>> gReads;
void RecordRead(const char* path, bool found) { gReads.emplace_back(path, found); }

class BehaviourGraphs : public sgctl::ControllerFixture {};

TEST_F(BehaviourGraphs, OperatorsEvaluateWithoutMasksAndIgnoreTheDefault) {
    struct Case {
        const char* op;
        std::vector<bool> children;
        bool expected;
        int calls;  // conditions evaluated before the answer was known
    };
    const Case cases[] = {
        {"and", {true, false, true}, false, 2}, {"and", {}, true, 0},         {"", {true, true}, true, 2},
        {"nand", {false}, false, 1},            {"or", {false, true, true}, true, 2},
        {"or", {false, false}, false, 2},       {"or", {}, false, 0},          {"not", {true, false}, false, 1},
        {"not", {false}, true, 1},
    };
    for (const Case& c : cases) {
        std::string children;
        for (bool b : c.children)
            children += std::string("<TransferCondition name=\"TestTransfer\" result=\"") + (b ? "true" : "false") + "\"/>";
        // The top-level operator reads no attribute; the nested one carries the operator.
        const std::string text = std::string("<BehaviourSource><BehaviourPlugin name=\"TestPlugin\" file=\"x.xml\">") +
                                 "<TransferExpression op=\"or\"><TransferExpression op=\"" + c.op + "\">" + children +
                                 "</TransferExpression></TransferExpression></BehaviourPlugin></BehaviourSource>";
        StateGraph::Ref<TransferableBehaviour> root = ParseBehaviours(text);
        ASSERT_TRUE(root) << text;
        TransferExpressionOperator* top = root->GetExpression();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->GetOperator(), StateGraph::ExpressionOperator::OPERATOR_NONE);
        ASSERT_EQ(top->GetChildCount(), 1u);
        for (bool defaultValue : {false, true}) {
            gTransferCalls = 0;
            EXPECT_EQ(root->GetActivation(StateGraph::Context(), nullptr, defaultValue), c.expected) << c.op;
            EXPECT_EQ(gTransferCalls, c.calls) << c.op;
        }
    }
}

TEST_F(BehaviourGraphs, PluginsAreBuiltUnderBehaviourPluginAndOthersMakeNothing) {
    StateGraph::Ref<TransferableBehaviour> root = ParseBehaviours(R"(<BehaviourSource>
        <BehaviourPlugin name="testplugin" file="ctl/bg.xml" radius="2.5">
          <Unknown><TransferCondition name="TestTransfer" result="true"/></Unknown>
          <TransferCondition name="TestTransfer"/>
          <BehaviourPlugin name="TestPlugin" file="second.xml"/>
        </BehaviourPlugin>
        <BehaviourPlugin name="NoSuchPlugin"/></BehaviourSource>)");
    ASSERT_TRUE(root);
    EXPECT_FLOAT_EQ(root->GetRadius(), 2.5f);
    EXPECT_STREQ(root->GetBehaviourFileName(), "ctl/bg.xml");
    EXPECT_EQ(root->GetParent(), nullptr);
    // Conditions outside an operator make no node; without an expression the default answers.
    EXPECT_EQ(root->GetExpression(), nullptr);
    EXPECT_FALSE(root->GetActivation(StateGraph::Context(), nullptr, false));
    EXPECT_TRUE(root->GetActivation(StateGraph::Context(), nullptr, true));
    EXPECT_EQ(root->GetBehaviour(), nullptr);

    EXPECT_FALSE(ParseBehaviours("<BehaviourSource><Other/></BehaviourSource>"));
}

TEST_F(BehaviourGraphs, ProcessLoadsTheGraphOnceThroughTheCache) {
    ASSERT_TRUE(WriteGraph("bg", R"(<state name="Wander"><behaviour name="TestLog" id="w"/></state>)"));
    StateGraph::Ref<TransferableBehaviour> a = ParseBehaviours(
        R"(<BehaviourSource><BehaviourPlugin name="TestPlugin" file="ctl/bg.xml"/></BehaviourSource>)");
    StateGraph::Ref<TransferableBehaviour> b = ParseBehaviours(
        R"(<BehaviourSource><BehaviourPlugin name="TestPlugin" file="ctl/bg.xml"/></BehaviourSource>)");
    ASSERT_TRUE(a && b);
    gReads.clear();
    StateGraph::SetFileReadListener(RecordRead);
    StateGraph::Cache cache;
    a->Process(&cache);
    b->Process(&cache);
    StateGraph::SetFileReadListener(nullptr);
    ASSERT_NE(a->GetBehaviour(), nullptr);
    ASSERT_NE(b->GetBehaviour(), nullptr);
    EXPECT_EQ(a->GetBehaviour()->GetContext().mEntity, nullptr);
    ASSERT_NE(a->GetBehaviour()->GetRootState(), nullptr);
    EXPECT_STREQ(a->GetBehaviour()->GetRootState()->GetName(), "Wander");
    EXPECT_EQ(a->GetBehaviour()->GetRootState(), b->GetBehaviour()->GetRootState());
    size_t xmlReads = 0;
    for (const auto& [path, found] : gReads) xmlReads += path == "data/ctl/bg.xml";
    EXPECT_EQ(xmlReads, 1u);
    EXPECT_EQ(a->GetBehaviour()->GetCurrentState(), nullptr);  // loaded, not yet run
}

TEST(BehaviourManager, TheThousandAndTwentyFifthSourceIsRefused) {
    auto man = std::make_unique<BehaviourMan>();
    for (uint32_t i = 0; i < BehaviourMan::kMaxSources; ++i) ASSERT_TRUE(man->AddSource(nullptr));
    EXPECT_FALSE(man->AddSource(nullptr));
    EXPECT_EQ(man->GetSourceCount(), 1024u);
}

}  // namespace
