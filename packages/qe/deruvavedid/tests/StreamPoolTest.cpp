#include <gtest/gtest.h>

#include <vector>

#include "AudioTestSupport.h"
#include "zt/audio/core/StreamPool.h"
#include "ztfilesystem/FileSystem.h"

namespace zt::audio::core::test {
namespace {

// The file system's streams need its manager, made once for the binary and destroyed at its end,
// so that leak checks see every root given back.
class ManagerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { zt::core::filesys::Manager::DestroyInstance(); }
};
[[maybe_unused]] ::testing::Environment* const gManagerEnvironment =
    ::testing::AddGlobalTestEnvironment(new ManagerEnvironment);

void FileSystem() {
    static zt::core::filesys::Manager* manager = [] {
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        return zt::core::filesys::Manager::CreateInstance(options);
    }();
    ASSERT_NE(manager, nullptr);
}

struct Holder {
    int lost = 0;
    std::vector<Holder*>* order = nullptr;
};
void Lost(void* context) {
    auto* h = static_cast<Holder*>(context);
    ++h->lost;
    if (h->order) h->order->push_back(h);
}

class StreamPoolTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FileSystem();
        pool = StreamPool::CreateInstance(0x4D555349, 3, 16 * 1024, 4, system, &allocator);
        ASSERT_NE(pool, nullptr);
    }
    void TearDown() override {
        if (pool) {
            // The holders lived on the test's stack: the release must not tell them.
            for (uint32_t i = 0; i < pool->mNumStreams; ++i) pool->mpStreamDesc[i].pStreamLostCallback = nullptr;
            ASSERT_TRUE(pool->Release());
            for (int i = 0; i < 10 && StreamPool::GetInstance(0x4D555349); ++i) RunPass(system, mixer);
            EXPECT_EQ(StreamPool::GetInstance(0x4D555349), nullptr);
        }
        EngineTest::TearDown();
    }
    StreamDesc* Acquire(float priority, Holder* h, double at) {
        system->mSystemTime = at;
        return pool->AcquireStream(priority, &Lost, h);
    }
    StreamPool* pool = nullptr;
};

TEST_F(StreamPoolTest, ALowerPriorityHolderLosesTheEarliestStream) {
    EXPECT_EQ(StreamPool::GetInstance(0x4D555349), pool);
    std::vector<Holder*> order;
    Holder a{0, &order}, b{0, &order}, c{0, &order}, d{}, e{};
    StreamDesc* sa = Acquire(50, &b, 2.0);  // b acquires first in time, a second
    Acquire(50, &a, 3.0);
    Acquire(50, &c, 4.0);
    EXPECT_EQ(Acquire(50, &d, 5.0), nullptr) << "equal priority takes nothing";
    StreamDesc* taken = Acquire(60, &e, 6.0);
    EXPECT_EQ(taken, sa) << "the one acquired earliest";
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], &b) << "its holder is told first";
    EXPECT_EQ(taken->refCount, 1);
    EXPECT_FLOAT_EQ(taken->priority, 60.0f);
}

TEST_F(StreamPoolTest, HoldersAtOneHundredOrMoreAreNeverRobbed) {
    Holder a, b, c, d;
    Acquire(100, &a, 1);
    Acquire(120, &b, 2);
    Acquire(150, &c, 3);
    EXPECT_EQ(Acquire(1000, &d, 4), nullptr);
    EXPECT_EQ(a.lost + b.lost + c.lost, 0);
}

TEST_F(StreamPoolTest, OneHolderAskingTwiceSharesItsStream) {
    Holder a, b;
    StreamDesc* first = Acquire(50, &a, 1);
    EXPECT_EQ(Acquire(10, &a, 2), first);
    EXPECT_EQ(first->refCount, 2);
    pool->ReleaseStream(first);
    EXPECT_TRUE(first->allocated);
    pool->ReleaseStream(first);
    EXPECT_FALSE(first->allocated);
    EXPECT_EQ(Acquire(50, &b, 3), first) << "free again: the first free stream";
}

TEST_F(StreamPoolTest, AReleasedPoolLendsNothingTellsItsHoldersAndGoesWhenIdle) {
    Holder a;
    Acquire(50, &a, 1);
    ASSERT_TRUE(pool->Release());
    Holder b;
    EXPECT_EQ(Acquire(50, &b, 2), nullptr) << "even with free streams";
    RunPass(system, mixer);
    EXPECT_EQ(a.lost, 1);
    for (int i = 0; i < 10 && StreamPool::GetInstance(0x4D555349); ++i) RunPass(system, mixer);
    EXPECT_EQ(StreamPool::GetInstance(0x4D555349), nullptr);
    EXPECT_EQ(system->mRefCount, 0) << "the system's hold is dropped";
    pool = nullptr;
}

TEST_F(StreamPoolTest, APoolWithoutRoomForItsReleaseTimerStillGoesAndLetsTheSystemGo) {
    allocator.failAfter = 0;  // the release timer's slot cannot be had
    ASSERT_TRUE(pool->Release());
    RunPass(system, mixer);
    EXPECT_EQ(StreamPool::GetInstance(0x4D555349), nullptr) << "idle streams: gone in the pass of its release";
    EXPECT_EQ(system->mRefCount, 0);
    allocator.failAfter = -1;
    pool = nullptr;
}

TEST(StreamPoolCreation, FailuresLeaveNothingBehind) {
    FileSystem();
    CountingAllocator allocator;
    System* system = System::CreateInstance(&allocator, 1024);
    ASSERT_NE(system, nullptr);
    const int before = allocator.live.load();
    allocator.failAfter = 0;
    EXPECT_EQ(StreamPool::CreateInstance(7, 2, 8192, 4, system, &allocator), nullptr);
    allocator.failAfter = -1;
    EXPECT_EQ(StreamPool::CreateInstance(7, 2, 16, 4, system, &allocator), nullptr) << "buffers too small for a stream";
    EXPECT_EQ(allocator.live.load(), before);
    EXPECT_EQ(StreamPool::GetInstance(7), nullptr);
    system->Release();
}

}  // namespace
}  // namespace zt::audio::core::test
