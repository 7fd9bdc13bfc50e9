#include <gtest/gtest.h>

#include <memory>

#include "eventsys/EventSys.h"
#include "eventsys/tests/EventSystemFixture.h"
#include "vykgenerated/eventsys/Events.h"
#include "ztcore/StringHash.h"

namespace {

using ChallengeRuntime::cState;
using ChallengeRuntime::cStateGraph;

class EventChangeState : public testing::Test {
protected:
    void SetUp() override { eventsys_test::EnsureEventSystem(); }
    void TearDown() override { EventSys::ClearQueues(-1); }

    // Every queue but the challenge queue delivers nothing; then the challenge queue is flushed.
    static void FlushChallengeQueueLast() {
        for (int q = 0; q < EventSys::kNumQueues; ++q)
            if (q != cEventChangeState::kQueue) {
                EXPECT_EQ(EventSys::Flush(q), 0) << q;
            }
        EXPECT_EQ(EventSys::Flush(cEventChangeState::kQueue), 1);
    }

    const cState initial{"initial"}, play{"play"};
    const cState* states[2] = {&initial, &play};
};

TEST_F(EventChangeState, EntersTheNamedStateWhenTheChallengeQueueIsFlushed) {
    cStateGraph graph(states);
    ASSERT_NE(cEventChangeState::Queue(&graph, stringhash32("play")), nullptr);
    EXPECT_EQ(graph.GetCurrentState(), nullptr);  // asked for, not yet done
    FlushChallengeQueueLast();
    EXPECT_EQ(graph.GetCurrentState(), &play);
}

TEST_F(EventChangeState, TakesOneThirtyTwoByteBlockAndNamesItself) {
    cStateGraph graph(states);
    EventSys::Internal::Queue* queue = EventSys::Internal::Queues[cEventChangeState::kQueue];
    const uint8_t* before = queue->mCreationPoint;
    cEventChangeState* event = cEventChangeState::Queue(&graph, stringhash32("initial"));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(queue->mCreationPoint - before, 32);
    EXPECT_EQ(event->fEventSize, 32u);
    EXPECT_STREQ(event->GetEventName(), "cEventChangeState");
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(event->Print()), reinterpret_cast<const uint8_t*>(event) + 32);
    EXPECT_EQ(event->fStateGraph, graph.GetHandle());
    EXPECT_EQ(event->fStateNameHash, stringhash32("initial"));
}

TEST_F(EventChangeState, LeavesTheStateAloneWhenThereIsNothingToEnter) {
    enum class Fault { GraphDestroyed, NoGraph, ZeroHash, UnknownName };
    for (Fault fault : {Fault::GraphDestroyed, Fault::NoGraph, Fault::ZeroHash, Fault::UnknownName}) {
        auto graph = std::make_unique<cStateGraph>(states);
        graph->EnterState(&initial);
        cStateGraph* target = fault == Fault::NoGraph ? nullptr : graph.get();
        uint32_t hash = fault == Fault::ZeroHash      ? 0u
                        : fault == Fault::UnknownName ? stringhash32("missing")
                                                      : stringhash32("play");
        ASSERT_NE(cEventChangeState::Queue(target, hash), nullptr);
        if (fault == Fault::GraphDestroyed) {
            graph.reset();
            // A new graph in the freed slot is not the one the event was meant for.
            auto successor = std::make_unique<cStateGraph>(states);
            FlushChallengeQueueLast();
            EXPECT_EQ(successor->GetCurrentState(), nullptr);
            continue;
        }
        FlushChallengeQueueLast();
        EXPECT_EQ(graph->GetCurrentState(), &initial) << int(fault);
    }
}

}  // namespace
