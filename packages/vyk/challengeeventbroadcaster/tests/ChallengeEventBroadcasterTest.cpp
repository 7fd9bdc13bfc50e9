#include <gtest/gtest.h>

#include <vector>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "event/EventManager.h"
#include "event/QueueMutex.h"

namespace {

struct CountMsg : Postrel::Message {
    static constexpr EventSys::Hash32 kKind{"cChallengeBroadcasterTestCount"};
    explicit CountMsg(uint32_t v = 0) : Message(kKind, sizeof(CountMsg)), value(v) {}
    uint32_t value;
};

void StartEventSystem() {
    static Events::cEventManager manager(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static bool started = manager.InitEventSystem();
    ASSERT_TRUE(started);
}

struct Receiver {
    Vyk::Challenge::cChallengeEventBroadcaster* broadcaster = nullptr;
    std::vector<uint32_t> seen;
    void OnCount(const CountMsg& m) {
        seen.push_back(m.value);
        // Posting from a handler during the dispatch takes the same (recursive) mutex.
        if (broadcaster && m.value < 3) {
            CountMsg next(m.value + 1);
            broadcaster->Post(next);
        }
    }
};

class ChallengeEventBroadcasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEventSystem();
        EventSys::ClearQueues(-1);
    }
    void TearDown() override { EventSys::ClearQueues(-1); }
};

TEST_F(ChallengeEventBroadcasterTest, OwnsTheChallengePortOnQueueFourAndItsMutex) {
    {
        Vyk::Challenge::cChallengeEventBroadcaster broadcaster;
        EXPECT_EQ(broadcaster.BroadcasterPort, EventSys::Hash32("Challenge"));
        EXPECT_EQ(broadcaster.QueueID, 4);
        EXPECT_EQ(Events::Queues::GetQueueMutex(4), &broadcaster.GetMutex());
    }
    EXPECT_EQ(Events::Queues::GetQueueMutex(4), nullptr) << "a destroyed broadcaster leaves no mutex behind";
}

TEST_F(ChallengeEventBroadcasterTest, DispatchDeliversWhatHandlersPostInTheSameFlush) {
    Vyk::Challenge::cChallengeEventBroadcaster broadcaster;
    Receiver receiver;
    receiver.broadcaster = &broadcaster;
    Postrel::SmartHandle handle(broadcaster.AddHandler(&receiver, &Receiver::OnCount, 0));
    CountMsg first(0);
    ASSERT_NE(broadcaster.Post(first), nullptr);
    EXPECT_TRUE(receiver.seen.empty()) << "posting only queues";
    EXPECT_EQ(broadcaster.Dispatch(), 4);
    EXPECT_EQ(receiver.seen, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(broadcaster.GetMutex().GetLockCount(), 0);
}

TEST_F(ChallengeEventBroadcasterTest, AHandlerWithIdZeroTakesOnlyMessagesWithIdZero) {
    Vyk::Challenge::cChallengeEventBroadcaster broadcaster;
    Receiver receiver;
    Postrel::SmartHandle handle(broadcaster.AddHandler(&receiver, &Receiver::OnCount, 0));
    CountMsg zero(10), seven(11);
    seven.mID = 7;
    broadcaster.Post(zero);
    broadcaster.Post(seven);
    broadcaster.Dispatch();
    EXPECT_EQ(receiver.seen, (std::vector<uint32_t>{10}));
}

}  // namespace
