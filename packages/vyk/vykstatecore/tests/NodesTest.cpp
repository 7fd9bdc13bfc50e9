#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "TestNodes.h"
#include "TwMalloc/ICoreAllocator.h"
#include "vykstatecore/Factory.h"

namespace {

using namespace StateGraph;
using sgtest::Attrs;

struct Leaf {
    const char* mask;  // null: no "mask" attribute
    bool result;
};

struct ExpressionCase {
    const char* what;
    const char* op;
    std::vector<Leaf> leaves;
    uint32_t mask;
    bool expected;
};

bool Evaluate(const ExpressionCase& c) {
    Ref<State> root = new State(nullptr, Attrs{{"name", "root"}});
    auto* op = new ExpressionOperator(root.Get(), c.op ? Attrs{{"op", c.op}} : Attrs{});
    for (const Leaf& leaf : c.leaves) {
        const char* result = leaf.result ? "true" : "false";
        if (leaf.mask) new sgtest::ConstCondition(op, Attrs{{"mask", leaf.mask}, {"result", result}});
        else new sgtest::ConstCondition(op, Attrs{{"result", result}});
    }
    return root->GetActivation(Context(nullptr), c.mask);
}

TEST(StateGraphExpression, EvaluatesUnderEachMask) {
    const ExpressionCase cases[] = {
        {"postcond-only under sustain", nullptr, {{"postcond", false}}, SustainCond, true},
        {"empty operator", "and", {}, PreCond, true},
        {"OR of unchecked children", "or", {{"postcond", false}, {"sustain", false}}, PreCond, true},
        {"OR of a checked false and an unchecked true", "or", {{nullptr, false}, {"postcond", true}}, PreCond, false},
        {"OR with one true", "or", {{nullptr, false}, {"precond", true}}, PreCond, true},
        {"NOT of its first child only", "not", {{nullptr, true}, {nullptr, false}}, PreCond, false},
        {"NOT of a false child", "not", {{nullptr, false}}, PreCond, true},
        {"NOT whose first child is unchecked", "not", {{"postcond", false}, {nullptr, false}}, PreCond, true},
        {"AND counts an unchecked child true", "and", {{"always", true}, {"precond", false}}, SustainCond, true},
        {"always checked under sustain", "and", {{"always", false}}, SustainCond, false},
        {"always is not a postcondition", "and", {{"always", false}}, PostCond, true},
        {"unknown mask text is precond", "and", {{"Always", false}}, PreCond, false},
        {"unknown op text evaluates like AND", "AND", {{nullptr, true}, {nullptr, false}}, PreCond, false},
    };
    for (const ExpressionCase& c : cases) EXPECT_EQ(Evaluate(c), c.expected) << c.what;
}

TEST(StateGraphExpression, AndStopsAtTheFirstFalseAndOrAtTheFirstTrue) {
    Ref<State> root = new State(nullptr, Attrs{});
    auto* op = new ExpressionOperator(root.Get(), Attrs{{"op", "or"}});
    auto* first = new sgtest::ConstCondition(op, Attrs{{"result", "true"}});
    auto* second = new sgtest::ConstCondition(op, Attrs{{"result", "true"}});
    EXPECT_TRUE(root->GetActivation(Context(nullptr), PreCond));
    EXPECT_EQ(first->mCalls, 1);
    EXPECT_EQ(second->mCalls, 0);
}

TEST(StateGraphExpression, DisabledConditionGivesTheDefaultAndANestedOperatorAppends) {
    Ref<State> root = new State(nullptr, Attrs{});
    auto* top = new ExpressionOperator(root.Get(), Attrs{{"op", "and"}});
    auto* nested = new ExpressionOperator(top, Attrs{{"op", "or"}});
    new sgtest::ConstCondition(nested, Attrs{{"result", "false"}, {"enabled", "false"}});
    new sgtest::ConstCondition(nested, Attrs{{"result", "false"}});
    ASSERT_EQ(top->GetChildren().Size(), 1u);
    EXPECT_FALSE(root->GetActivation(Context(nullptr), PreCond));
    // A second top-level operator replaces the first.
    auto* replacement = new ExpressionOperator(root.Get(), Attrs{});
    EXPECT_EQ(root->GetExpression(), replacement);
    EXPECT_TRUE(root->GetActivation(Context(nullptr), PreCond));
}

TEST(StateGraphNodes, AttributeTextsCompareExactly) {
    struct PriorityCase {
        const char* text;
        Transition::ePriority expected;
    };
    const PriorityCase priorities[] = {{"med", Transition::PRIORITY_MED},   {"high", Transition::PRIORITY_HIGH},
                                       {"urgent", Transition::PRIORITY_URGENT}, {"High", Transition::PRIORITY_LOW},
                                       {"normal", Transition::PRIORITY_LOW},  {"low", Transition::PRIORITY_LOW}};
    Ref<State> root = new State(nullptr, Attrs{});
    for (const PriorityCase& c : priorities) {
        auto* t = new Transition(root.Get(), Attrs{{"target", "x"}, {"priority", c.text}});
        EXPECT_EQ(t->GetPriority(), c.expected) << c.text;
    }
    EXPECT_EQ((new Transition(root.Get(), Attrs{{"target", "x"}}))->GetPriority(), Transition::PRIORITY_LOW);

    struct InterruptCase {
        const char* text;
        State::InterruptableType expected;
    };
    const InterruptCase interrupts[] = {{"true", State::ROOT_INTERRUPTABLE},
                                        {"false", State::NOT_INTERRUPTABLE},
                                        {"True", State::STATE_INTERRUPTABLE}};
    for (const InterruptCase& c : interrupts) {
        Ref<State> s = new State(nullptr, Attrs{{"interruptable", c.text}});
        EXPECT_EQ(s->GetInterruptable().mInterruptableType, c.expected) << c.text;
    }
    Ref<State> named = new State(nullptr, Attrs{{"interruptable", "True"}});
    EXPECT_STREQ(named->GetInterruptable().mTargetName.c_str(), "True");
    EXPECT_EQ((Ref<State>(new State(nullptr, Attrs{})))->GetInterruptable().mInterruptableType,
              State::ROOT_INTERRUPTABLE);

    struct ComparisonCase {
        const char* text;
        ComparisonCondition::ComparisonOp expected;
    };
    const ComparisonCase comparisons[] = {{"Equals", ComparisonCondition::EQUALS},
                                          {"NotEqual", ComparisonCondition::NOT_EQUAL},
                                          {"GreaterThan", ComparisonCondition::GREATER_THAN},
                                          {"LessThan", ComparisonCondition::LESS_THAN},
                                          {"GreaterEqual", ComparisonCondition::GREATER_EQUAL},
                                          {"LessEqual", ComparisonCondition::LESS_EQUAL},
                                          {"greaterthan", ComparisonCondition::EQUALS},
                                          {"bogus", ComparisonCondition::EQUALS}};
    auto* op = new ExpressionOperator(root.Get(), Attrs{});
    for (const ComparisonCase& c : comparisons) {
        auto* cond = new sgtest::ValueComparison(op, Attrs{{"comparison", c.text}});
        EXPECT_EQ(cond->GetOp(), c.expected) << c.text;
    }
    // "High" is no boolean: the default stands.
    Ref<State> active = new State(nullptr, Attrs{{"active", "High"}, {"enabled", "False"}});
    EXPECT_TRUE(active->IsActive());
    EXPECT_TRUE(active->IsEnabled());
}

TEST(StateGraphNodes, ComparisonsWithNaNFailButNotEqual) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Ref<State> root = new State(nullptr, Attrs{});
    auto* op = new ExpressionOperator(root.Get(), Attrs{});
    const char* ops[] = {"Equals", "NotEqual", "GreaterThan", "LessThan", "GreaterEqual", "LessEqual"};
    for (int i = 0; i < 6; ++i) {
        auto* cond = new sgtest::ValueComparison(op, Attrs{{"comparison", ops[i]}, {"value", "1"}});
        cond->mValue = nan;
        EXPECT_EQ(cond->ActivationFunc(Context(nullptr)), i == 1) << ops[i];
        cond->mValue = 1.0f;
        const bool expected[] = {true, false, false, false, true, true};
        EXPECT_EQ(cond->ActivationFunc(Context(nullptr)), expected[i]) << ops[i];
    }
    auto* absolute = new sgtest::ValueComparison(op, Attrs{{"comparison", "GreaterThan"}, {"value", "2"}, {"abs", "true"}, {"v", "-3"}});
    EXPECT_TRUE(absolute->ActivationFunc(Context(nullptr)));
}

class FixedCompare : public CompareCondition {
public:
    FixedCompare(ExpressionOperator* parent, const IAttributeMap& a) : CompareCondition(parent, a) {}
    bool ActivationFunc(const Context&) const override { return EvalCompare(mValue); }
    float mValue = 0.0f;
};

TEST(StateGraphNodes, CompareConditionTakesTheFirstOfItsSixAttributes) {
    Ref<State> root = new State(nullptr, Attrs{});
    auto* op = new ExpressionOperator(root.Get(), Attrs{});
    auto* none = new FixedCompare(op, Attrs{{"value", "0"}, {"comparison", "Equals"}});
    EXPECT_EQ(none->GetOp(), 0u);
    for (float v : {-1.0f, 0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN()}) EXPECT_FALSE(none->EvalCompare(v));

    auto* both = new FixedCompare(op, Attrs{{"lessEqual", "1"}, {"greater", "5"}});
    EXPECT_EQ(both->GetOp(), 3u);  // "greater" is tested before "lessEqual"
    EXPECT_FLOAT_EQ(both->GetReferenceValue(), 5.0f);
    EXPECT_TRUE(both->EvalCompare(6.0f));
    EXPECT_FALSE(both->EvalCompare(1.0f));

    auto* absolute = new FixedCompare(op, Attrs{{"less", "2"}, {"abs", "true"}});
    EXPECT_EQ(absolute->GetOp(), 4u);
    EXPECT_FALSE(absolute->EvalCompare(-3.0f));
    EXPECT_TRUE(absolute->EvalCompare(-1.0f));
}

// root { A { B }, C { B }, D (disabled) { E (enabled) } }
struct Tree {
    Tree() {
        root = new State(nullptr, Attrs{{"name", "root"}});
        a = new State(root.Get(), Attrs{{"name", "A"}});
        ab = new State(a, Attrs{{"name", "B"}});
        c = new State(root.Get(), Attrs{{"name", "C"}});
        cb = new State(c, Attrs{{"name", "B"}});
        d = new State(root.Get(), Attrs{{"name", "D"}, {"enabled", "false"}});
        e = new State(d, Attrs{{"name", "E"}, {"enabled", "true"}});
    }
    Ref<State> root;
    State *a, *ab, *c, *cb, *d, *e;
};

TEST(StateGraphNodes, FindsDottedNamesAmongDirectChildrenAndPlainNamesUpward) {
    Tree t;
    EXPECT_EQ(t.root->Find("A.B", false), t.ab);
    EXPECT_EQ(t.cb->Find("A.B", true), t.ab);
    EXPECT_EQ(t.c->Find("B", true), t.cb);     // children first
    EXPECT_EQ(t.cb->Find("B", true), t.cb);    // then the state itself
    EXPECT_EQ(t.ab->Find("C", true), t.c);     // then upwards
    EXPECT_EQ(t.ab->Find("root", true), t.root.Get());
    EXPECT_EQ(t.ab->Find("C", false), nullptr);
    EXPECT_EQ(t.root->Find("A.E", true), nullptr);  // E is no child of A
    EXPECT_EQ(t.root->Find("root.A.B", false), t.ab);
    EXPECT_EQ(t.root->Find("Nobody", true), nullptr);
    const std::string longHead(256, 'x');
    EXPECT_EQ(t.root->Find((longHead + ".B").c_str(), true), nullptr);
    EXPECT_TRUE(t.a->HasDescendent(t.ab));
    EXPECT_TRUE(t.a->HasDescendent(t.a));
    EXPECT_FALSE(t.a->HasDescendent(t.cb));
    EXPECT_EQ(t.ab->GetDepth(), 2);
    EXPECT_STREQ(t.ab->GetPath(), "root.A.B");
}

TEST(StateGraphNodes, DisabledStateDisablesItsSubtreeAndTransitionsToIt) {
    Tree t;
    EXPECT_FALSE(t.e->IsEnabled());
    auto* toE = new Transition(t.a, Attrs{{"target", "D.E"}});
    auto* toB = new Transition(t.a, Attrs{{"target", "B"}});
    auto* toNothing = new Transition(t.a, Attrs{{"target", "Q"}});
    auto* noTarget = new Transition(t.a, Attrs{});
    t.root->Process();
    EXPECT_FALSE(toE->IsEnabled());
    EXPECT_EQ(toE->GetTargetState(), t.e);
    EXPECT_TRUE(toB->IsEnabled());
    EXPECT_EQ(toB->GetTargetState(), t.ab);
    EXPECT_FALSE(toNothing->IsEnabled());
    EXPECT_FALSE(noTarget->IsEnabled());
    EXPECT_EQ(noTarget->GetTargetName(), nullptr);
}

TEST(StateGraphNodes, UnnamedNodeAndInterruptionTargets) {
    Ref<State> root = new State(nullptr, Attrs{{"name", "root"}});
    auto* unnamed = new State(root.Get(), Attrs{{"interruptable", "root"}});
    auto* lost = new State(root.Get(), Attrs{{"interruptable", "Gone"}});
    root->Process();
    EXPECT_STREQ(unnamed->GetName(), "__unknown__");
    EXPECT_STREQ(unnamed->GetPath(), "root.__unknown__");
    EXPECT_EQ(unnamed->GetInterruptable().mTargetState, root.Get());
    EXPECT_EQ(lost->GetInterruptable().mTargetState, nullptr);
    EXPECT_EQ(unnamed->GetParentState(), root.Get());
    EXPECT_EQ(NodeCast(nullptr), nullptr);
    EXPECT_EQ(TransitionCast(unnamed), nullptr);
}

// Records every block: its alignment and tag, and whether it was given back.
class RecordingAllocator final : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int align, unsigned int offset) override {
        void* p = GetDefaultAllocator()->Alloc(size, name, flags, align, offset);
        blocks.push_back({p, name ? name : "", align, false});
        return p;
    }
    void Free(void* block, size_t size) override {
        for (Block& b : blocks)
            if (b.p == block && !b.freed) b.freed = true;
        GetDefaultAllocator()->Free(block, size);
    }
    struct Block {
        void* p;
        std::string tag;
        unsigned align;
        bool freed;
    };
    std::vector<Block> blocks;
};

TEST(StateGraphNodes, NodesComeAlignedAndTaggedAndTheRootFreesAll) {
    sgtest::RegisterTestClasses();
    RecordingAllocator recorder;
    SetStateGraphAllocator(&recorder);
    {
        Ref<State> root = new State(nullptr, Attrs{{"name", "root"}});
        auto* op = new ExpressionOperator(root.Get(), Attrs{});
        Condition* made = dizov::SingletonHolder<ConditionFactory>::Instance()->Create(op, Attrs{{"name", "testconst"}});
        ASSERT_NE(made, nullptr);
        Behaviour* b = dizov::SingletonHolder<BehaviourFactory>::Instance()->Create(root.Get(), Attrs{{"name", "playanimation"}});
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->GetName(), "playanimation");
        bool sawState = false, sawCondition = false, sawBehaviour = false;
        for (const auto& block : recorder.blocks) {
            if (block.p == root.Get()) sawState = block.tag == "unknown" && block.align == 16;
            if (block.p == static_cast<void*>(made)) sawCondition = block.tag == "TestConst" && block.align == 16;
            if (block.p == static_cast<void*>(b)) sawBehaviour = block.tag == "PlayAnimation" && block.align == 16;
        }
        EXPECT_TRUE(sawState);
        EXPECT_TRUE(sawCondition);
        EXPECT_TRUE(sawBehaviour);
        for (void* node : {static_cast<void*>(root.Get()), static_cast<void*>(made), static_cast<void*>(b)})
            EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % 16, 0u);
    }
    SetStateGraphAllocator(nullptr);
    ASSERT_FALSE(recorder.blocks.empty());
    for (const auto& block : recorder.blocks) EXPECT_TRUE(block.freed) << block.tag;
}

}  // namespace
