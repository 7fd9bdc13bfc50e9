#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "TwMalloc/ICoreAllocator.h"
#include "vykactiongraph/ActionGraph.h"
#include "vykmotiongraph/MotionGraph.h"
#include "vykstatecore/MemBase.h"
#include "vykstatecore/tests/ControllerFixture.h"

namespace {

using StateGraph::HierarchicalController;

class BareEntity : public Vyk::Entity {
public:
    void Reload() override {}
    Vector3 GetPosition() const override { return Vector3(0.0f, 0.0f, 0.0f); }
    Matrix GetTransform() const override { return Matrix(); }
    void SetTransform(const Matrix&) override {}
};

// Refuses every block, as a state-graph heap that has run out.
class EmptyAllocator final : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t, const char*, unsigned int) override { return nullptr; }
    void* Alloc(size_t, const char*, unsigned int, unsigned int, unsigned int) override { return nullptr; }
    void Free(void*, size_t) override {}
};

constexpr auto kLevel = HierarchicalController::DEBUG_NONE;
constexpr auto kFlush = HierarchicalController::DEBUG_NO_BUFFER;

void ExpectCleared(const Zadivo::TransitionParams& p) {
    EXPECT_EQ(p.mTransType, Zadivo::TRANS_TYPE_DEFAULT);
    EXPECT_FLOAT_EQ(p.mBlendLength, 0.2f);
    EXPECT_EQ(p.mTransPlacement, Zadivo::OVER);
    EXPECT_FALSE(p.BlendWithCurrentFrame());
    EXPECT_FALSE(p.UseChannelFromWeights());
}

class GraphComponents : public sgctl::ControllerFixture {};

TEST_F(GraphComponents, BothAreFoundOnTheirEntityAndLeaveItWhenDestroyed) {
    BareEntity entity;
    std::optional<Vyk::ActionGraph> action(std::in_place, &entity, kLevel, kFlush);
    std::optional<Vyk::MotionGraph> motion(std::in_place, &entity, kLevel, kFlush);
    EXPECT_EQ(UCOM::QueryInterface<Vyk::IActionGraph>(&entity), &*action);
    EXPECT_EQ(UCOM::QueryInterface<Vyk::IMotionGraph>(&entity), &*motion);
    for (const HierarchicalController* c : {action->GetController(), motion->GetController()}) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetContext().mEntity, &entity);
        EXPECT_EQ(c->GetContext().mController, c);
        EXPECT_EQ(c->GetContext().mInstance, nullptr);
        EXPECT_EQ(c->GetRootState(), nullptr);  // the owner loads the graph
    }
    EXPECT_EQ(action->GetActionGraphIntents().Size(), 0u);
    ExpectCleared(motion->GetNextAnimTransOveride());
    action.reset();
    EXPECT_EQ(UCOM::QueryInterface<Vyk::IActionGraph>(&entity), nullptr);
    EXPECT_EQ(UCOM::QueryInterface<Vyk::IMotionGraph>(&entity), &*motion);
    motion.reset();
    EXPECT_EQ(UCOM::QueryInterface<Vyk::IMotionGraph>(&entity), nullptr);
}

TEST_F(GraphComponents, ResetClearsIntentsAndOverrideAndLeavesTheControllerRunning) {
    ASSERT_TRUE(WriteGraph("components", R"(<state name="R"><behaviour name="TestLog" id="r"/>
        <state name="A"><behaviour name="TestLog" id="a"/></state></state>)"));
    StateGraph::Cache cache;
    BareEntity entity;
    Vyk::ActionGraph action(&entity, kLevel, kFlush);
    Vyk::MotionGraph motion(&entity, kLevel, kFlush);
    action.GetController()->Load(&cache, "ctl/components.xml");
    motion.GetController()->Load(&cache, "ctl/components.xml");
    sgctl::Log log;
    sgctl::Step(*action.GetController(), log, {}, 0);
    sgctl::Step(*motion.GetController(), log, {}, 0);

    action.GetActionGraphIntents()["Trick"] = 1.0f;
    motion.GetMotionGraphIntents()["Ollie"] = 1.0f;
    motion.NextAnimTransOveride(Zadivo::TransitionParams(Zadivo::TRANS_TYPE_CHANNELBLEND, 0.5f, true, Zadivo::UNDER, true));
    const Zadivo::TransitionParams& set = motion.GetNextAnimTransOveride();
    EXPECT_EQ(set.mTransType, Zadivo::TRANS_TYPE_CHANNELBLEND);
    EXPECT_FLOAT_EQ(set.mBlendLength, 0.5f);
    EXPECT_EQ(set.mTransPlacement, Zadivo::UNDER);
    EXPECT_TRUE(set.BlendWithCurrentFrame());
    EXPECT_TRUE(set.UseChannelFromWeights());

    const StateGraph::State* actionLeaf = action.GetController()->GetCurrentState();
    const StateGraph::State* motionLeaf = motion.GetController()->GetCurrentState();
    ASSERT_NE(actionLeaf, nullptr);
    sgctl::gLog = &log;
    log.Begin();
    static_cast<Vyk::IActionGraph&>(action).Reset();
    static_cast<Vyk::IMotionGraph&>(motion).Reset();
    EXPECT_EQ(log.pending, "") << "no behaviour is ended by a reset";
    sgctl::gLog = nullptr;
    EXPECT_EQ(action.GetActionGraphIntents().Size(), 0u);
    EXPECT_EQ(motion.GetMotionGraphIntents().Size(), 0u);
    ExpectCleared(motion.GetNextAnimTransOveride());
    EXPECT_EQ(action.GetController()->GetCurrentState(), actionLeaf);
    EXPECT_EQ(motion.GetController()->GetCurrentState(), motionLeaf);
    EXPECT_EQ(action.GetController()->GetBehaviourCount(), 2u);
    EXPECT_EQ(motion.GetController()->GetBehaviourCount(), 2u);

    // The same instances run on in the next step.
    sgctl::Step(*motion.GetController(), log, {}, 1);
    EXPECT_EQ(sgctl::Renumber(log.steps).back(), "A: U r#3 U a#4");
}

TEST_F(GraphComponents, AComponentWhoseControllerCannotBeAllocatedHasNone) {
    BareEntity entity;
    EmptyAllocator empty;
    Qe::Allocator::ICoreAllocator* before = StateGraph::GetStateGraphAllocator();
    StateGraph::SetStateGraphAllocator(&empty);
    Vyk::ActionGraph action(&entity, kLevel, kFlush);
    Vyk::MotionGraph motion(&entity, kLevel, kFlush);
    StateGraph::SetStateGraphAllocator(before);
    EXPECT_EQ(action.GetController(), nullptr);
    EXPECT_EQ(motion.GetController(), nullptr);
    EXPECT_EQ(UCOM::QueryInterface<Vyk::IMotionGraph>(&entity), &motion);
}

}  // namespace
