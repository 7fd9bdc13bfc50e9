#include <gtest/gtest.h>

#include <atomic>
#include <thread>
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

// A handler that answers itself for ever: the step still ends (the queue only empties when
// caught up, so the chain fills it before the cap), and the next step starts afresh.
struct PingPong {
    Vyk::Challenge::cChallengeEventBroadcaster* broadcaster = nullptr;
    uint32_t seen = 0;
    void OnCount(const CountMsg& m) {
        ++seen;
        CountMsg next(m.value + 1);
        broadcaster->Post(next);
    }
};

TEST_F(ChallengeEventBroadcasterTest, AHandlerAnsweringItselfStillEndsTheStep) {
    Vyk::Challenge::cChallengeEventBroadcaster broadcaster;
    PingPong a, b;
    a.broadcaster = b.broadcaster = &broadcaster;
    Postrel::SmartHandle ha(broadcaster.AddHandler(&a, &PingPong::OnCount, 0));
    CountMsg first(0);
    broadcaster.Post(first);
    const int32_t delivered = broadcaster.Dispatch();
    EXPECT_GT(delivered, 1);
    EXPECT_LE(delivered, Vyk::Challenge::kMaxEventsPerDispatch);
    EXPECT_EQ(a.seen, uint32_t(delivered));
    EXPECT_EQ(broadcaster.GetMutex().GetLockCount(), 0);
    CountMsg again(0);
    EXPECT_NE(broadcaster.Post(again), nullptr) << "the queue is usable at the next step";
    EXPECT_GT(broadcaster.Dispatch(), 0);
    (void)b;
}

struct Counter {
    std::atomic<uint32_t> seen{0};
    void OnCount(const CountMsg&) { seen.fetch_add(1); }
};

TEST_F(ChallengeEventBroadcasterTest, AnotherThreadSubscribesAndPostsWhileTheMainThreadDispatches) {
    Vyk::Challenge::cChallengeEventBroadcaster broadcaster;
    constexpr int kPosts = 2000;
    std::vector<Counter> counters(8);
    std::vector<HHANDLER> handles(counters.size());
    std::atomic<bool> done{false};
    std::thread other([&] {
        for (int i = 0; i < kPosts; ++i) {
            if (i % 250 == 0) handles[size_t(i / 250)] = broadcaster.AddHandler(&counters[size_t(i / 250)], &Counter::OnCount, 0);
            CountMsg m{uint32_t(i)};
            while (!broadcaster.Post(m)) std::this_thread::yield();  // a full queue: wait for the flush
        }
        done = true;
    });
    int32_t delivered = 0;
    while (!done) delivered += broadcaster.Dispatch();
    other.join();
    delivered += broadcaster.Dispatch();
    EXPECT_EQ(delivered, kPosts);
    EXPECT_GE(counters[0].seen.load(), 1u);
    EXPECT_LE(counters[0].seen.load(), uint32_t(kPosts));
    for (HHANDLER h : handles) Postrel::Handler::Destroy(h);
}

}  // namespace
