#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "challenge/StateGraph.h"
#include "ztcore/StringHash.h"

namespace {

using ChallengeRuntime::cState;
using ChallengeRuntime::cStateGraph;

TEST(StateGraph, FindsStatesByNameHashAndEntersThem) {
    const cState initial("initial"), play("play");
    const cState* states[] = {&initial, &play};
    cStateGraph graph(states);
    EXPECT_EQ(graph.GetCurrentState(), nullptr);
    EXPECT_EQ(graph.GetStateByName(stringhash32("play")), &play);
    EXPECT_EQ(graph.GetStateByName(stringhash32("initial")), &initial);
    EXPECT_EQ(graph.GetStateByName(stringhash32("Play")), nullptr);  // names keep their case
    EXPECT_EQ(graph.GetStateByName(0), nullptr);

    graph.EnterState(&play);
    EXPECT_EQ(graph.GetCurrentState(), &play);
    graph.EnterState(nullptr);  // no state to enter: the graph stays where it is
    EXPECT_EQ(graph.GetCurrentState(), &play);
}

TEST(StateGraph, AHandleGoesStaleWhenItsGraphIsDestroyedEvenIfTheSlotIsReused) {
    auto first = std::make_unique<cStateGraph>(std::span<const cState* const>());
    const ChallengeRuntime::tStateGraphHandle old = first->GetHandle();
    ASSERT_NE(old, 0u);
    EXPECT_EQ(cStateGraph::FromHandle(old), first.get());
    first.reset();
    EXPECT_EQ(cStateGraph::FromHandle(old), nullptr);

    cStateGraph second{std::span<const cState* const>()};
    EXPECT_EQ(second.GetHandle() & 0xFFu, old & 0xFFu);  // the freed slot comes back first
    EXPECT_NE(second.GetHandle(), old);
    EXPECT_EQ(cStateGraph::FromHandle(old), nullptr);
    EXPECT_EQ(cStateGraph::FromHandle(second.GetHandle()), &second);
    EXPECT_EQ(cStateGraph::FromHandle(0), nullptr);
}

TEST(StateGraph, AFullRegistryHandsOutNoHandleUntilASlotIsFree) {
    std::vector<std::unique_ptr<cStateGraph>> graphs;
    for (uint32_t i = 0; i < ChallengeRuntime::kMaxLiveStateGraphs; ++i) {
        graphs.push_back(std::make_unique<cStateGraph>(std::span<const cState* const>()));
        ASSERT_NE(graphs.back()->GetHandle(), 0u) << i;
    }
    const cState only("only");
    const cState* states[] = {&only};
    cStateGraph extra(states);
    EXPECT_EQ(extra.GetHandle(), 0u);
    extra.EnterState(extra.GetStateByName(stringhash32("only")));  // it still works by itself
    EXPECT_EQ(extra.GetCurrentState(), &only);

    graphs.erase(graphs.begin() + 17);
    cStateGraph late{std::span<const cState* const>()};
    EXPECT_NE(late.GetHandle(), 0u);
    EXPECT_EQ(cStateGraph::FromHandle(late.GetHandle()), &late);
    for (const auto& g : graphs) EXPECT_EQ(cStateGraph::FromHandle(g->GetHandle()), g.get());
}

}  // namespace
