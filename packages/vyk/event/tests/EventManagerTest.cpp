// The game's own start-up of the event system: memory from the SystemMEM2 category. The category
// allocator takes the arenas once per process, hence a binary of its own.

#include <gtest/gtest.h>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "ztcore/ConsoleAddress.h"

namespace {

struct PingMsg : Postrel::Message {
    static constexpr EventSys::Hash32 kKind{"cEventManagerTestPing"};
    PingMsg() : Message(kKind, sizeof(PingMsg)) {}
};

struct Sink {
    int count = 0;
    void OnPing(const PingMsg&) { ++count; }
};

TEST(EventManagerTest, GameStartUpPutsTheQueuesInSystemMem2) {
    auto* manager = dizov::SingletonHolder<Events::cEventManager>::Create(dizov::kMemCategory_SystemMEM2);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->mCoreAllocator,
              dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_SystemMEM2));
    ASSERT_TRUE(manager->InitEventSystem());
    for (int i = 0; i < EventSys::kNumQueues; ++i) {
        const auto* q = EventSys::Internal::Queues[i];
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(zt::core::IsInConsoleMemory(q->mMemoryBuffer, q->mEventBufferSize)) << i;
    }
    EXPECT_NE(Postrel::mObj, nullptr);
    Vyk::SimThreadBroadcaster sim;
    Sink sink;
    Postrel::SmartHandle handle(sim.AddHandler<PingMsg, Sink, Sink>(&sink, &Sink::OnPing, 0));
    PingMsg m;
    ASSERT_NE(sim.Post(m), nullptr);
    EXPECT_EQ(sim.Dispatch(), 1);
    EXPECT_EQ(sink.count, 1);
}

}  // namespace
