// The feature graph's base classes: values, reset values, lazy node evaluation, misuse halts.

#include <gtest/gtest.h>

#include <cfloat>

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/lmFeature.h"
#include "motionkit/lmInterface.h"
#include "motionkit/tests/KitTestSupport.h"

namespace {

// A node that adds its two inputs and counts its computations.
class sumNode : public RuRode::persistable<sumNode, lm::lmNodeFeature> {
public:
    static const char* getTypeNameStatic() { return "testSumNode"; }
    float computeNode() override {
        ++computed;
        return (a ? a->getVal() : 0.0f) + (b ? b->getVal() : 0.0f);
    }
    lm::lmFeature* a = nullptr;
    lm::lmFeature* b = nullptr;
    int computed = 0;
};

class FeatureGraph : public kittest::KitTest {
protected:
    void SetUp() override {
        kittest::KitTest::SetUp();
        saved = lm::lmFeature::counter;
        lm::lmFeature::counter = 0;
    }
    void TearDown() override {
        lm::lmFeature::counter = saved;
        kittest::KitTest::TearDown();
    }
    int32_t saved = 0;
};

TEST_F(FeatureGraph, ValuesAndResetValues) {
    lm::lmLeafFeature leaf;
    EXPECT_EQ(leaf.getVal(), FLT_MAX);
    EXPECT_TRUE(leaf.isLeaf());
    EXPECT_FALSE(leaf.isDirty());
    leaf.reset();
    EXPECT_EQ(leaf.getVal(), FLT_MAX);
    leaf.setVal(2.5f);
    leaf.setResetVal(0.0f);
    EXPECT_EQ(leaf.getVal(), 2.5f);  // until the next reset
    leaf.reset();
    EXPECT_EQ(leaf.getVal(), 0.0f);
    lm::lmNodeFeature node;
    EXPECT_FALSE(node.isLeaf());
    EXPECT_EQ(node.evalStamp, -2);
}

TEST_F(FeatureGraph, NodesComputeOncePerCounterValue) {
    lm::lmLeafFeature x, y;
    x.setVal(1.0f);
    y.setVal(2.0f);
    sumNode inner;
    inner.a = &x;
    inner.b = &y;
    sumNode outer;
    outer.a = &inner;
    outer.b = &inner;
    EXPECT_EQ(outer.getVal(), 6.0f);
    EXPECT_EQ(inner.computed, 1);  // read twice, computed once
    EXPECT_EQ(outer.getVal(), 6.0f);
    EXPECT_EQ(outer.computed, 1);

    // A leaf set again without a counter change: nodes keep their value.
    x.setVal(10.0f);
    EXPECT_EQ(outer.getVal(), 6.0f);
    EXPECT_EQ(inner.computed, 1);

    lm::lmFeature::counter = 1;
    EXPECT_EQ(outer.getVal(), 24.0f);
    EXPECT_EQ(inner.computed, 2);
    EXPECT_EQ(outer.computed, 2);

    // A reset node is dirty at an unchanged counter; its reset value shows until it is read.
    inner.setResetVal(-1.0f);
    inner.reset();
    EXPECT_EQ(inner.val.val, -1.0f);
    EXPECT_EQ(inner.getVal(), 12.0f);
    EXPECT_EQ(inner.computed, 3);
    EXPECT_EQ(outer.getVal(), 24.0f);
    EXPECT_EQ(outer.computed, 2);
}

TEST_F(FeatureGraph, AFeatureStoresOnlyItsValue) {
    auto* leaf = RuRode::kitNew<lm::lmLeafFeature>();
    leaf->setVal(0.75f);
    leaf->setResetVal(5.0f);
    std::vector<uint8_t> bytes = kittest::Save(kittest::Format::Binary, leaf);
    RuRode::kitDelete(leaf);
    kittest::ByteWriter layout;
    layout.newObject(0, "lmLeafFeature").f32(0.75f);
    EXPECT_EQ(bytes, layout.bytes);
    RuRode::persistent* back = kittest::Load(kittest::Format::Binary, bytes);
    ASSERT_NE(back, nullptr);
    auto* loaded = static_cast<lm::lmLeafFeature*>(back);
    EXPECT_EQ(loaded->getVal(), 0.75f);
    EXPECT_EQ(loaded->resetVal, FLT_MAX);
    RuRode::kitDelete(back);

    kittest::ByteWriter node;
    node.newObject(0, "lmNodeFeature").f32(3.0f);
    back = kittest::Load(kittest::Format::Binary, node.bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<lm::lmNodeFeature*>(back)->evalStamp, -2);  // dirty
    RuRode::kitDelete(back);
}

struct Misuse {
    const char* what;
    void (*call)();
    const char* message;
};

class FeatureGraphDeathTest : public ::testing::TestWithParam<Misuse> {};

TEST_P(FeatureGraphDeathTest, MisuseHalts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RuRode::ikPrintF = &kittest::PrintToStderr;
            GetParam().call();
        },
        ::testing::ExitedWithCode(1), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Features, FeatureGraphDeathTest,
    ::testing::Values(
        Misuse{"SetValOnANode",
               [] {
                   lm::lmNodeFeature node;
                   node.setVal(1.0f);
               },
               "RuRode: Can only set the value of a leaf feature\nMachine halt.\n"},
        Misuse{"ComputeValOnALeaf",
               [] {
                   lm::lmLeafFeature leaf;
                   leaf.computeVal();
               },
               "RuRode: Leaf feature does not compute its value\nMachine halt.\n"},
        Misuse{"IsDirtyOfTheBase",
               [] {
                   lm::lmFeature base;
                   (void)base.isDirty();
               },
               "RuRode: Abstract class\nMachine halt.\n"},
        Misuse{"ComputeNodeOfTheBaseNode",
               [] {
                   lm::lmNodeFeature node;
                   node.getVal();
               },
               "RuRode: Abstract class\nMachine halt.\n"}),
    [](const ::testing::TestParamInfo<Misuse>& info) { return std::string(info.param.what); });

}  // namespace
