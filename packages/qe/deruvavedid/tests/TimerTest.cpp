#include <gtest/gtest.h>

#include <string>

#include "AudioTestSupport.h"
#include "zt/audio/core/CpuLoadBalancer.h"
#include "zt/audio/core/Timer.h"

namespace zt::audio::core::test {
namespace {

using EngineFixture = EngineTest;
using TimerTest = EngineFixture;

struct Walk {
    TimerManager* manager = nullptr;
    std::string order;
    TimerHandle handles[4];
    int removeOnRun[4] = {-1, -1, -1, -1};  // the handle each timer removes when it runs
};

struct Ctx {
    Walk* walk;
    int index;
};

void Tick(void* context, float) {
    auto* c = static_cast<Ctx*>(context);
    c->walk->order += char('a' + c->index);
    if (const int victim = c->walk->removeOnRun[c->index]; victim >= 0)
        c->walk->manager->RemoveTimer(&c->walk->handles[victim]);
}

TEST_F(TimerTest, WalksNewestFirstAndSurvivesRemovalsDuringTheWalk) {
    struct Case {
        const char* name;
        int removeOnRun[3];
        const char* first;
        const char* second;
    };
    // Added a, b, c: the walk runs c, b, a.
    const Case cases[] = {
        {"plain", {-1, -1, -1}, "cba", "cba"},
        {"removes itself", {-1, -1, 2}, "cba", "ba"},
        {"removes the next", {-1, -1, 1}, "ca", "ca"},
        {"removes an earlier one", {2, -1, -1}, "cba", "ba"},
    };
    for (const Case& c : cases) {
        Walk walk;
        walk.manager = &system->mTimerManager;
        Ctx ctx[3] = {{&walk, 0}, {&walk, 1}, {&walk, 2}};
        for (int i = 0; i < 3; ++i) {
            walk.removeOnRun[i] = c.removeOnRun[i];
            ASSERT_EQ(walk.manager->AddTimer(&walk.handles[i], &Tick, &ctx[i], "t", TIMERSTAGE_BEFOREMIXER), 0);
        }
        walk.manager->ExecuteTimers(TIMERSTAGE_BEFOREMIXER);
        EXPECT_EQ(walk.order, c.first) << c.name;
        for (int& r : walk.removeOnRun) r = -1;
        walk.order.clear();
        walk.manager->ExecuteTimers(TIMERSTAGE_BEFOREMIXER);
        EXPECT_EQ(walk.order, c.second) << c.name;
        const int expected = int(std::string(c.second).size());
        EXPECT_EQ(walk.manager->mTimerCollection[TIMERSTAGE_BEFOREMIXER].Size(), expected) << c.name;
        for (auto& h : walk.handles) walk.manager->RemoveTimer(&h);
    }
}

TEST_F(TimerTest, ATimerAddedDuringTheWalkRunsNextTime) {
    struct Adder {
        TimerManager* manager;
        TimerHandle added;
        int addedRuns = 0;
    } adder{&system->mTimerManager, {}, 0};
    TimerHandle host;
    system->mTimerManager.AddTimer(
        &host,
        [](void* c, float) {
            auto* a = static_cast<Adder*>(c);
            if (a->added.mStage == TIMERSTAGE_NONE)
                a->manager->AddTimer(&a->added, [](void* c2, float) { ++static_cast<Adder*>(c2)->addedRuns; }, a, "late",
                                     TIMERSTAGE_BEFORECOMMANDS);
        },
        &adder, "adder", TIMERSTAGE_BEFORECOMMANDS);
    system->mTimerManager.ExecuteTimers(TIMERSTAGE_BEFORECOMMANDS);
    EXPECT_EQ(adder.addedRuns, 0);
    system->mTimerManager.ExecuteTimers(TIMERSTAGE_BEFORECOMMANDS);
    EXPECT_EQ(adder.addedRuns, 1);
    system->RemoveTimer(&host);
    system->RemoveTimer(&adder.added);
}

TEST_F(TimerTest, ADestroyedHandleLeavesTheWalk) {
    int runs = 0;
    {
        TimerHandle doomed;
        system->Lock();
        system->mTimerManager.AddTimer(&doomed, [](void* c, float) { ++*static_cast<int*>(c); }, &runs, "doomed",
                                       TIMERSTAGE_BEFOREMIXER);
        system->Unlock();
    }
    system->ExecuteCommands();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(system->mTimerManager.mTimerCollection[TIMERSTAGE_BEFOREMIXER].Size(), 0);
}

TEST_F(TimerTest, RemovingAnUnregisteredHandleOnlyResetsIt) {
    TimerHandle handle;
    handle.mCpuTicks = 5;
    system->RemoveTimer(&handle);
    EXPECT_EQ(handle.mStage, TIMERSTAGE_NONE);
    EXPECT_EQ(handle.mCpuTicks, 0u);
}

TEST_F(TimerTest, AFailedBlockAllocationIsReported) {
    TimerHandle handle;
    allocator.failAfter = 0;
    EXPECT_EQ(system->mTimerManager.AddTimer(&handle, &Tick, nullptr, "t", TIMERSTAGE_BEFOREMIXER), 1);
    allocator.failAfter = -1;
    EXPECT_EQ(handle.mStage, TIMERSTAGE_NONE);
}

TEST_F(TimerTest, HardwareTimersRunEveryNthFrame) {
    HwTimerManager manager;
    struct Count {
        std::vector<int>* frames;
        int* frame;
    };
    std::vector<int> every6, every1;
    int frame = 0;
    Count c6{&every6, &frame}, c1{&every1, &frame};
    auto record = [](void* c, float) {
        auto* k = static_cast<Count*>(c);
        k->frames->push_back(*k->frame);
    };
    HwTimerHandle six, one;
    ASSERT_EQ(manager.AddTimer(&six, record, &c6, "six", 6), 0);
    ASSERT_EQ(manager.AddTimer(&one, record, &c1, "one", 1), 0);
    for (frame = 1; frame <= 18; ++frame) manager.ExecuteTimers();
    EXPECT_EQ(every6, (std::vector<int>{6, 12, 18}));
    EXPECT_EQ(every1.size(), 18u);
    manager.RemoveTimer(&one);
    manager.Release();
}

TEST_F(TimerTest, CollectionsGrowGeometricallyAndGiveTheOldestBlockBack) {
    struct Case {
        int items;
        int capacityAfterGrowth;
        bool givesBack;
        int capacityAfter;
    };
    // A first block of 74; the 75th item adds a block of 74 + 75.
    const Case cases[] = {
        {74, 74, false, 74},      // one block is never given back
        {75, 223, true, 149},     // 148 free: the oldest block's items move
        {175, 223, false, 223},   // 48 free: fewer than the oldest block holds
    };
    for (const Case& c : cases) {
        Collection collection;
        std::vector<ItemHandle> handles(size_t(c.items));
        ASSERT_EQ(collection.AddCapacity(74), 0);
        for (ItemHandle& h : handles) ASSERT_EQ(collection.AddItem(&h), 0);
        EXPECT_EQ(collection.Capacity(), c.capacityAfterGrowth) << c.items;
        EXPECT_EQ(collection.Defragment(), c.givesBack) << c.items;
        EXPECT_EQ(collection.Capacity(), c.capacityAfter) << c.items;
        EXPECT_EQ(collection.Size(), c.items);
        int listed = 0;
        for (ItemNode* n = collection.GetNodes(); n; n = Collection::Next(n)) {
            ASSERT_NE(n->pHandle, nullptr);
            ASSERT_EQ(n->pHandle->pNode, n);
            ++listed;
        }
        EXPECT_EQ(listed, c.items);
        collection.Clear();
        EXPECT_EQ(collection.Size(), 0);
        collection.Release();
        EXPECT_EQ(collection.Capacity(), 0);
    }
}

class LoadBalancerTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        system->SetSampleRate(32000.0f);
        balancer.Init(system);
        system->Lock();
        for (Voice*& v : voices) {
            PlugInConfig1 config{nullptr, &processor, 1};
            v = Voice::CreateInstanceBody(system, 0, 1, &config);
        }
        system->Unlock();
        system->ExecuteCommands();
    }
    void SetCost(Voice* v, float ticks, float priority, uint32_t stamp) {
        v->mCpuCycleAverager.mAverage = ticks;
        v->mPriority = priority;
        v->mCreationTimeStamp = stamp;
    }
    // Two voices of 12 M cycles go first, a cheap one of 3.6 M and one of nothing stay.
    void SetUp2(float priority) {
        system->mCommandTimeStamp = 100;
        SetCost(voices[0], 1.0e6f, priority, 1);
        SetCost(voices[1], 1.0e6f, priority, 2);
        SetCost(voices[2], 0.3e6f, priority, 3);
        SetCost(voices[3], 0.0f, 100.0f, 4);
    }
    PlugInDescRunTime processor = MakeDesc(FourCC('T', 'P', 'r', 'c'), 4, &ProcessorProcess, nullptr);
    CpuLoadBalancer balancer;
    Voice* voices[4] = {};
};

TEST_F(LoadBalancerTest, InitSetsTheProcessorFrequency) { EXPECT_EQ(system->mCpuFrequency, 729000000.0f); }

TEST_F(LoadBalancerTest, CullsLowestPriorityThenLatestBatchThenOldest) {
    system->mCommandTimeStamp = 20;
    SetCost(voices[0], 1, 10.0f, 9);
    SetCost(voices[1], 1, 10.0f, 5);
    SetCost(voices[2], 1, 10.0f, 19);  // made by the latest batch
    SetCost(voices[3], 1, 4.0f, 12);
    std::vector<Voice*> order;
    while (Voice* v = CpuLoadBalancer::FindLowestPriorityVoice(system)) {
        order.push_back(v);
        v->ExpelImmediate(EXPELREASON_CPULIMIT);
    }
    EXPECT_EQ(order, (std::vector<Voice*>{voices[3], voices[2], voices[1], voices[0]}));
}

TEST_F(LoadBalancerTest, CullsOnlyWhatTheBudgetNeeds) {
    // Budget at 90 %: 729e6 / (0.390625 × 32000) × 90 = 5 248 800 cycles.
    struct Case {
        float limit;
        float priority;
        int culled;
    };
    const Case cases[] = {
        {90.0f, 50.0f, 2},
        {100.0f, 50.0f, 0},   // no limit
        {90.0f, 100.0f, 0},   // default priorities are never culled
    };
    for (const Case& c : cases) {
        SetUp2(c.priority);
        system->mCpuLoadLimit = c.limit;
        balancer.Reset();
        balancer.Balance();
        int culled = 0;
        for (Voice* v : voices) culled += v->mState == 2 ? 1 : 0;
        EXPECT_EQ(culled, c.culled) << c.limit << " " << c.priority;
        if (c.culled == 2) {
            EXPECT_EQ(voices[0]->mExpelReason, EXPELREASON_CPULIMIT);
            EXPECT_EQ(voices[3]->mState, 0);
        }
        for (Voice* v : voices)
            if (v->mState == 2) {
                v->mState = 0;
                system->mExpelledVoiceList.Remove(&v->mExpelNode);
                system->mpVoiceListNodes[system->mNumActiveVoices++] = VoiceListNode{v, v->mSize};
            }
    }
}

}  // namespace
}  // namespace zt::audio::core::test
