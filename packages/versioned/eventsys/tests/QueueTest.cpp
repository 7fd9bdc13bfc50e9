#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "EventSystemFixture.h"
#include "eventsys/EventSys.h"
#include "eventsys/Postrel.h"

namespace {

using EventSys::Internal::Queue;
using EventSys::Internal::Queues;

std::vector<int> gDelivered;

// Records its number when delivered; optionally posts a follower to the same queue.
class NumberedEvent final : public EventSys::Event {
public:
    NumberedEvent(int number, int followUpQueue = -1) : mNumber(number), mFollowUpQueue(followUpQueue) {}
    ~NumberedEvent() override {
        gDelivered.push_back(mNumber);
        if (mFollowUpQueue >= 0) Post(mNumber + 100, mFollowUpQueue);
    }
    static NumberedEvent* Post(int number, int queue, int followUpQueue = -1) {
        void* block = Allocate(sizeof(NumberedEvent), queue);
        return block ? new (block) NumberedEvent(number, followUpQueue) : nullptr;
    }

private:
    int mNumber;
    int mFollowUpQueue;
};

struct Message20 : Postrel::Message {
    static constexpr EventSys::Hash32 kKind{"cQueueTestMsg"};
    Message20() : Message(kKind, sizeof(Message20)) {}
    uint32_t value = 0;
};
static_assert(sizeof(Message20) == 20);

uint8_t* FirstBoundary(const Queue& q) {
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(q.mMemoryBuffer) + 15u) & ~uintptr_t(15));
}
uint32_t Used(const Queue& q) { return uint32_t(q.mCreationPoint - q.mDeletionPoint); }
uint32_t Left(const Queue& q) { return uint32_t(q.mMemoryBuffer + q.mEventBufferSize - q.mCreationPoint); }

class EventQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        eventsys_test::EnsureEventSystem();
        ASSERT_TRUE(EventSys::IsInitialised());
        EventSys::ClearQueues(-1);
        gDelivered.clear();
    }
    void TearDown() override { EventSys::ClearQueues(-1); }
};

TEST_F(EventQueueTest, QueuesHaveTheirBudgetsAndStartEmpty) {
    const uint32_t budgets[] = {0x5000, 0x6000, 0x6000, 0x5000, 0x10000, 0x5000, 0x5000, 0x5000};
    for (int i = 0; i < EventSys::kNumQueues; ++i) {
        ASSERT_NE(Queues[i], nullptr);
        EXPECT_EQ(Queues[i]->mEventBufferSize, budgets[i]);
        EXPECT_EQ(Queues[i]->mQueueID, i);
        EXPECT_STREQ(Queues[i]->mName, "EventSys::Internal::Queue");
        EXPECT_EQ(Queues[i]->mCreationPoint, FirstBoundary(*Queues[i]));
        EXPECT_EQ(Queues[i]->mDeletionPoint, Queues[i]->mCreationPoint);
    }
}

TEST_F(EventQueueTest, TwentyByteMessageTakesFortyEightBytesAndFlushResetsTheQueue) {
    Message20 message;
    Postrel::EPostman* postman = Postrel::Message::Enqueue(message, EventSys::Hash32("port"), 1);
    ASSERT_NE(postman, nullptr);
    EXPECT_EQ(Used(*Queues[1]), 48u);
    EXPECT_EQ(postman->fEventSize, 48u);
    EXPECT_EQ(EventSys::Flush(1), 1);
    EXPECT_EQ(Queues[1]->mCreationPoint, FirstBoundary(*Queues[1]));
    EXPECT_EQ(Queues[1]->mDeletionPoint, FirstBoundary(*Queues[1]));
}

TEST_F(EventQueueTest, EventsAreDeliveredFirstInFirstOut) {
    for (int i = 0; i < 5; ++i) ASSERT_NE(NumberedEvent::Post(i, 2), nullptr);
    EXPECT_EQ(EventSys::Pop(2), 1);
    EXPECT_EQ(gDelivered, (std::vector<int>{0}));
    EXPECT_EQ(EventSys::Flush(2), 4);
    EXPECT_EQ(gDelivered, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(EventQueueTest, PostDuringFlushIsDeliveredAndCountedByThatFlush) {
    ASSERT_NE(NumberedEvent::Post(1, 1, 1), nullptr);
    ASSERT_NE(NumberedEvent::Post(2, 1), nullptr);
    EXPECT_EQ(EventSys::Flush(1), 3);
    EXPECT_EQ(gDelivered, (std::vector<int>{1, 2, 101}));
    EXPECT_EQ(Used(*Queues[1]), 0u);
}

TEST_F(EventQueueTest, EmptyQueuePopsAndFlushesNothing) {
    EXPECT_EQ(EventSys::Pop(5), 0);
    EXPECT_EQ(EventSys::Flush(5), 0);
    EXPECT_EQ(EventSys::Pop(-1), 0);
    EXPECT_EQ(EventSys::Pop(8), 0);
}

TEST_F(EventQueueTest, AllocateRefusesSizeZeroAndBadQueues) {
    uint8_t* before = Queues[0]->mCreationPoint;
    EXPECT_EQ(EventSys::Event::Allocate(0, 0), nullptr);
    EXPECT_EQ(EventSys::Event::Allocate(16, -1), nullptr);
    EXPECT_EQ(EventSys::Event::Allocate(16, 8), nullptr);
    EXPECT_EQ(Queues[0]->mCreationPoint, before);
}

TEST_F(EventQueueTest, BlockEndingExactlyAtTheBufferEndIsRefusedWithTheReport) {
    Queue& q = *Queues[3];
    ASSERT_NE(NumberedEvent::Post(7, 3), nullptr);
    uint32_t left = Left(q);
    ASSERT_EQ(left % 16, 0u);
    eventsys_test::CapturedReports reports;
    uint8_t* before = q.mCreationPoint;
    EXPECT_EQ(EventSys::Event::Allocate(left, 3), nullptr);
    EXPECT_EQ(q.mCreationPoint, before);
    EXPECT_EQ(reports.Text().rfind("Event Queue Memory Overflow. Queue #3:\nEvents int queue #3:\n", 0), 0u)
        << reports.Text();
    // The dump walks the pending events.
    EXPECT_NE(reports.Text().find("EventSys::Event"), std::string::npos);
    reports.Clear();
    // One 16-byte unit less fits, and leaves the queue with one unit it can never hand out.
    void* block = EventSys::Event::Allocate(left - 16, 3);
    ASSERT_NE(block, nullptr);
    new (block) NumberedEvent(8);
    EXPECT_EQ(Left(q), 16u);
    EXPECT_EQ(NumberedEvent::Post(9, 3), nullptr);
    EXPECT_FALSE(reports.Text().empty());
    // What was queued stays valid and the queue takes posts again after a flush.
    EXPECT_EQ(EventSys::Flush(3), 2);
    EXPECT_EQ(gDelivered, (std::vector<int>{7, 8}));
    EXPECT_NE(NumberedEvent::Post(10, 3), nullptr);
    EXPECT_EQ(EventSys::Flush(3), 1);
}

TEST_F(EventQueueTest, AllocationsAreRoundedToSixteen) {
    struct Case {
        uint32_t size;
        uint32_t taken;
    } cases[] = {{1, 16}, {16, 16}, {17, 32}, {33, 48}};
    for (const Case& c : cases) {
        uint8_t* before = Queues[0]->mCreationPoint;
        ASSERT_NE(EventSys::Event::Allocate(c.size, 0), nullptr) << c.size;
        EXPECT_EQ(uint32_t(Queues[0]->mCreationPoint - before), c.taken) << c.size;
    }
}

TEST_F(EventQueueTest, EmbedFieldCopiesAfterTheEventAndGrowsItsSize) {
    NumberedEvent* event = NumberedEvent::Post(1, 0);
    ASSERT_NE(event, nullptr);
    uint32_t baseSize = event->fEventSize;
    EXPECT_EQ(baseSize, EventSys::Internal::RoundUp16(sizeof(NumberedEvent)));
    const char data[] = "twenty-one bytes long";  // 22 with the terminator
    void* copy = Queues[0]->EmbedField(event, data, sizeof data);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(copy), reinterpret_cast<uint8_t*>(event) + baseSize);
    EXPECT_STREQ(static_cast<const char*>(copy), data);
    EXPECT_EQ(event->fEventSize, baseSize + 32);
    EXPECT_EQ(Queues[0]->EmbedField(event, nullptr, 4), nullptr);
    EXPECT_EQ(Queues[0]->EmbedField(event, data, 0), nullptr);
    EXPECT_EQ(event->fEventSize, baseSize + 32);
    ASSERT_NE(NumberedEvent::Post(2, 0), nullptr);  // written after the embedded copy
    EXPECT_EQ(EventSys::Flush(0), 2);
    EXPECT_EQ(gDelivered, (std::vector<int>{1, 2}));
}

TEST_F(EventQueueTest, ClearQueuesDropsEventsWithoutRunningThem) {
    ASSERT_NE(NumberedEvent::Post(1, 3), nullptr);
    ASSERT_NE(NumberedEvent::Post(2, 5), nullptr);
    const uint32_t usedBefore = Used(*Queues[5]);
    ASSERT_GT(usedBefore, 0u);
    EventSys::ClearQueues(3);
    EXPECT_EQ(Used(*Queues[3]), 0u);
    EXPECT_EQ(Used(*Queues[5]), usedBefore);  // another queue keeps its events
    ASSERT_NE(NumberedEvent::Post(3, 0), nullptr);
    EventSys::ClearQueues(-1);
    for (int i = 0; i < EventSys::kNumQueues; ++i) EXPECT_EQ(Used(*Queues[i]), 0u) << i;
    for (int i = 0; i < EventSys::kNumQueues; ++i) EXPECT_EQ(EventSys::Flush(i), 0) << i;
    EXPECT_TRUE(gDelivered.empty());
}

TEST_F(EventQueueTest, InitRunsOnlyOnce) {
    EventSys::InitParameters parameters;
    EXPECT_FALSE(EventSys::Init(&parameters));
    EXPECT_FALSE(EventSys::Init(nullptr));
}

}  // namespace
