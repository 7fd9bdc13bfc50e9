#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "dulk/System.h"
#include "thread/Thread.h"
#include "zt/audio/core/PlugInRegistry.h"

namespace zt::audio::core::test {
namespace {

class SystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        system = System::CreateInstance(&allocator, 1024);
        ASSERT_NE(system, nullptr);
    }
    void TearDown() override {
        if (system) system->Release();
        EXPECT_EQ(allocator.live.load(), 0);
    }
    CountingAllocator allocator;
    System* system = nullptr;
};

TEST_F(SystemTest, CreationSetsTheDefaultsAndTheSingleton) {
    EXPECT_EQ(System::spInstance, system);
    EXPECT_EQ(system->mCpuFrequency, 1.0f);
    EXPECT_EQ(system->mCpuLoadLimit, 90.0f);
    EXPECT_EQ(system->mCommandTimeStamp, 1u);
    EXPECT_EQ(system->mThreadPriority, 15);
    EXPECT_EQ(system->mThreadStackSize, 0x8000u);
    EXPECT_EQ(system->mNumActiveVoices, 0);
    EXPECT_EQ(system->mMaxActiveVoices, 0);
    EXPECT_EQ(system->mProcessor, 0);
    for (uint8_t flag : system->mDebugFeatures) EXPECT_EQ(flag, 1);
    EXPECT_TRUE(system->CommandBufferEmpty());
}

TEST(SystemCreation, EveryFailedAllocationLeavesNothingBehind) {
    CountingAllocator allocator;
    for (int grant = 0; grant < 6; ++grant) {
        allocator.failAfter = grant;
        System* system = System::CreateInstance(&allocator, 256);
        allocator.failAfter = -1;
        if (system) {
            system->Release();
        } else {
            EXPECT_EQ(System::spInstance, nullptr) << grant;
        }
        EXPECT_EQ(allocator.live.load(), 0) << grant;
    }
}

TEST_F(SystemTest, HostRecordSizesFollowFromTwoHostPointers) {
    // The console's 8-byte header is two 32-bit pointers; here each is a host pointer.
    EXPECT_EQ(sizeof(Command), 2 * sizeof(void*));
    EXPECT_EQ(sizeof(SetAttributeCommand), sizeof(Command) + sizeof(int32_t) + sizeof(float));
    EXPECT_EQ(sizeof(SetPriorityCommand) % alignof(Command), 0u);
    EXPECT_EQ(sizeof(Param), 2 * sizeof(uint64_t));
    Param params[3];
    ASSERT_TRUE(system->SetParamHandler([](Command*) -> uint32_t { return sizeof(Command) + 3 * sizeof(Param); },
                                        nullptr, 3, params));
    EXPECT_EQ(system->mCommandIndex, sizeof(Command) + 3 * sizeof(Param));
}

uint32_t CountingHandler(Command* record) {
    ++*static_cast<int*>(record->pObject);
    return sizeof(Command);
}

TEST_F(SystemTest, CommandsRunInOrderOfReservationAndEmptyTheBuffer) {
    std::vector<int> order;
    struct OrderCommand {
        Command command;
        int32_t value;
        int32_t pad;
    };
    auto handler = [](Command* record) -> uint32_t {
        auto* c = reinterpret_cast<OrderCommand*>(record);
        static_cast<std::vector<int>*>(c->command.pObject)->push_back(c->value);
        return sizeof(OrderCommand);
    };
    system->Lock();
    for (int i = 0; i < 5; ++i)
        *static_cast<OrderCommand*>(system->GetCommandSlot(sizeof(OrderCommand))) = OrderCommand{{handler, &order}, i, 0};
    system->Unlock();
    EXPECT_FALSE(system->CommandBufferEmpty());
    system->ExecuteCommands();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(system->CommandBufferEmpty());
    EXPECT_EQ(system->mCommandTimeStamp, 2u);
    EXPECT_EQ(system->mCommandBufferHighWater, 5 * sizeof(OrderCommand));
}

TEST_F(SystemTest, AFullBufferRefusesAndNeverWritesPastItsEnd) {
    int runs = 0;
    uint32_t reserved = 0;
    while (auto* record = static_cast<Command*>(system->GetCommandSlot(sizeof(Command)))) {
        *record = Command{&CountingHandler, &runs};
        reserved += sizeof(Command);
    }
    EXPECT_EQ(reserved, 1024u);
    EXPECT_EQ(system->GetCommandSlot(8), nullptr);
    EXPECT_EQ(system->mCommandIndex, 1024u);
    Param p;
    EXPECT_FALSE(system->SetParamHandler(&CountingHandler, &runs, 1, &p));
    system->ExecuteCommands();
    EXPECT_EQ(runs, 1024 / int(sizeof(Command)));
    EXPECT_NE(system->GetCommandSlot(sizeof(Command)), nullptr);
    system->mCommandIndex = 0;
}

TEST_F(SystemTest, RecordsReservedDuringTheWalkRunInTheNextPass) {
    struct Ctx {
        System* system;
        int runs = 0;
        int late = 0;
    } ctx{system};
    auto late = [](Command* record) -> uint32_t {
        ++static_cast<Ctx*>(record->pObject)->late;
        return sizeof(Command);
    };
    static uint32_t (*sLate)(Command*) = nullptr;
    sLate = late;
    auto first = [](Command* record) -> uint32_t {
        auto* c = static_cast<Ctx*>(record->pObject);
        ++c->runs;
        *static_cast<Command*>(c->system->GetCommandSlot(sizeof(Command))) = Command{sLate, c};
        return sizeof(Command);
    };
    *static_cast<Command*>(system->GetCommandSlot(sizeof(Command))) = Command{first, &ctx};
    system->ExecuteCommands();
    EXPECT_EQ(ctx.runs, 1);
    EXPECT_EQ(ctx.late, 0);
    EXPECT_FALSE(system->CommandBufferEmpty());
    system->ExecuteCommands();
    EXPECT_EQ(ctx.late, 1);
    EXPECT_TRUE(system->CommandBufferEmpty());
}

TEST_F(SystemTest, TimersBeforeCommandsMayQueueRecordsForTheSamePass) {
    struct Ctx {
        System* system;
        int runs = 0;
    } ctx{system};
    TimerHandle timer;
    auto tick = [](void* context, float) {
        auto* c = static_cast<Ctx*>(context);
        *static_cast<Command*>(c->system->GetCommandSlot(sizeof(Command))) = Command{&CountingHandler, &c->runs};
    };
    system->Lock();
    ASSERT_EQ(system->mTimerManager.AddTimer(&timer, tick, &ctx, "queue", TIMERSTAGE_BEFORECOMMANDS), 0);
    system->Unlock();
    system->ExecuteCommands();
    EXPECT_EQ(ctx.runs, 1);
    system->Lock();
    system->RemoveTimer(&timer);
    system->Unlock();
}

TEST_F(SystemTest, AddObjectKeepsTheFirstOfAGuidAndRefusesASeventeenth) {
    static std::vector<uint32_t> released;
    released.clear();
    auto release = [](System*, void*, uint32_t guid) { released.push_back(guid); };
    int a = 0, b = 0;
    EXPECT_EQ(system->AddObject(7, &a, release), 0);
    EXPECT_EQ(system->AddObject(7, &b, release), 0);
    EXPECT_EQ(system->mpObjectIdRegistry->pObject[0], &a);
    for (uint32_t guid = 8; guid < 8 + 15; ++guid) EXPECT_EQ(system->AddObject(guid, &a, release), 0);
    EXPECT_EQ(system->AddObject(100, &a, release), -1);
    system->Release();
    system = nullptr;
    ASSERT_EQ(released.size(), 16u);
    EXPECT_EQ(released.front(), 7u);
    EXPECT_EQ(released.back(), 22u);
}

TEST_F(SystemTest, SampleRateSetsBothPeriods) {
    system->SetSampleRate(32000.0f);
    EXPECT_FLOAT_EQ(system->mSystemTimerPeriod, 0.008f);
    EXPECT_FLOAT_EQ(system->mTimerManager.mTimerPeriod, 0.008f);
}

TEST_F(SystemTest, VectoredLockIsTheBrokersRecursiveMutex) {
    system->VectorToDulkMutex();
    system->VectorToDulkMutex();
    system->Lock();
    system->Lock();
    // Another thread cannot take the broker's lock while the engine holds it.
    struct Probe {
        std::atomic<bool> got{false};
    } probe;
    Qe::Thread::Thread thread;
    thread.Begin(
        [](void* ctx) -> int32_t {
            Dulk::System::Lock();
            static_cast<Probe*>(ctx)->got = true;
            Dulk::System::Unlock();
            return 0;
        },
        &probe);
    Qe::Thread::ThreadSleep(5);
    EXPECT_FALSE(probe.got.load());
    system->Unlock();
    system->Unlock();
    thread.WaitForEnd();
    EXPECT_TRUE(probe.got.load());
}

TEST_F(SystemTest, ReleaseWaitsForHeldReferences) {
    // A timer stands in for a stream pool whose deferred release drops its hold three passes later.
    struct Pool {
        System* system = nullptr;
        int passes = 0;
        TimerHandle timer;
    } pool;
    pool.system = system;
    system->AddRef();
    system->Lock();
    system->mTimerManager.AddTimer(
        &pool.timer,
        [](void* ctx, float) {
            auto* p = static_cast<Pool*>(ctx);
            if (++p->passes == 3) {
                p->system->DecRef();
                p->system->RemoveTimer(&p->timer);
            }
        },
        &pool, "pool", TIMERSTAGE_BEFOREMIXER);
    system->Unlock();
    system->Release();
    system = nullptr;
    EXPECT_EQ(pool.passes, 3);
    EXPECT_EQ(System::spInstance, nullptr);
}

TEST_F(SystemTest, ReleaseFindsRoomInAFullBufferAndReleasesDeferredVoices) {
    PlugInDescRunTime source = MakeDesc(FourCC('T', 'S', 'r', 'c'), 0, &SourceProcess, &SourcePreProcess);
    const PlugInConfig1 config{nullptr, &source, 1};
    system->Lock();
    Voice* v = Voice::CreateInstanceBody(system, 0, 1, &config);
    system->Unlock();
    system->ExecuteCommands();
    int runs = 0;
    system->Lock();
    while (auto* record = static_cast<Command*>(system->GetCommandSlot(sizeof(Command))))
        *record = Command{&CountingHandler, &runs};
    v->Release();  // no room: deferred
    system->Unlock();
    system->Release();
    system = nullptr;
    EXPECT_EQ(runs, 1024 / int(sizeof(Command)));
}

TEST_F(SystemTest, RegistriesAreMadeOnFirstUse) {
    EXPECT_EQ(system->mpPlugInRegistry, nullptr);
    PlugInRegistry* plugIns = system->GetPlugInRegistry();
    ASSERT_NE(plugIns, nullptr);
    EXPECT_EQ(system->GetPlugInRegistry(), plugIns);
    system->Lock();
    EXPECT_NE(system->GetDecoderRegistry(), nullptr);
    system->RegisterStandardRunTime();
    system->Unlock();
}

}  // namespace
}  // namespace zt::audio::core::test
