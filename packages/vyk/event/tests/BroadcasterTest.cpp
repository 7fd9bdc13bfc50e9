#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "thread/Semaphore.h"
#include "thread/Thread.h"

namespace {

struct NoteMsg : Postrel::Message {
    static constexpr EventSys::Hash32 kKind{"cBroadcasterTestNote"};
    explicit NoteMsg(uint32_t v = 0) : Message(kKind, sizeof(NoteMsg)), value(v) {}
    uint32_t value;
};

struct OtherMsg : Postrel::Message {
    static constexpr EventSys::Hash32 kKind{"cBroadcasterTestOther"};
    OtherMsg() : Message(kKind, sizeof(OtherMsg)) {}
};

std::vector<std::string> gLog;

struct Listener {
    std::string name;
    Events::Queues::ThreadSafeSinglePortBroadcaster* repostTo = nullptr;
    void OnNote(const NoteMsg& m) {
        gLog.push_back(name + std::to_string(m.value));
        if (repostTo && m.value < 3) {
            NoteMsg next(m.value + 1);
            repostTo->Post(next);
        }
    }
    void OnOther(const OtherMsg&) { gLog.push_back(name + "other"); }
};

void StartEventSystem() {
    static Events::cEventManager manager(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static bool started = manager.InitEventSystem();
    ASSERT_TRUE(started);
}

class BroadcasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEventSystem();
        EventSys::ClearQueues(-1);
        gLog.clear();
    }
    void TearDown() override {
        for (HHANDLER h : mHandles) Postrel::Handler::Destroy(h);
        EventSys::ClearQueues(-1);
    }
    std::vector<HHANDLER> mHandles;
};

TEST_F(BroadcasterTest, GameBroadcastersUseTheirPortsAndQueues) {
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    EXPECT_EQ(sim.BroadcasterPort, EventSys::Hash32("SimThreadBroadcaster"));
    EXPECT_EQ(sim.QueueID, Vyk::Events::Queues::eEQSimulationThread);
    EXPECT_EQ(pres.BroadcasterPort, EventSys::Hash32("PresThreadBroadcaster"));
    EXPECT_EQ(pres.QueueID, Vyk::Events::Queues::eEQPresentationThread);
    EXPECT_EQ(sim.GetDispatchTick(), 0u);
    const uint32_t budgets[] = {0x5000, 0x6000, 0x6000, 0x5000, 0x10000, 0x5000, 0x5000, 0x5000};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(EventSys::Internal::Queues[i]->mEventBufferSize, budgets[i]);
}

TEST_F(BroadcasterTest, SubscribersRunInOrderAndOnlyForTheirMessage) {
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    Listener a{"a"}, b{"b"}, c{"c"};
    mHandles.push_back(sim.AddHandler<NoteMsg, Listener, Listener>(&a, &Listener::OnNote, 0));
    mHandles.push_back(sim.AddHandler<NoteMsg, Listener, Listener>(&b, &Listener::OnNote, 0));
    mHandles.push_back(sim.AddHandler<OtherMsg, Listener, Listener>(&c, &Listener::OnOther, 0));
    mHandles.push_back(pres.AddHandler<NoteMsg, Listener, Listener>(&c, &Listener::OnNote, 0));
    NoteMsg first(1), second(2);
    ASSERT_NE(sim.Post(first), nullptr);
    ASSERT_NE(sim.Post(second), nullptr);
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(pres.Dispatch(), 0);
    EXPECT_EQ(sim.Dispatch(), 2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
    EXPECT_EQ(sim.GetDispatchTick(), 1u);
    EXPECT_EQ(EventSys::Internal::Queues[1]->mCreationPoint, EventSys::Internal::Queues[1]->mDeletionPoint);
}

TEST_F(BroadcasterTest, PostFromAHandlerIsDeliveredByTheSameDispatch) {
    Vyk::PresThreadBroadcaster pres;
    Listener a{"a", &pres};
    mHandles.push_back(pres.AddHandler<NoteMsg, Listener, Listener>(&a, &Listener::OnNote, 0));
    NoteMsg m(1);
    pres.Post(m);
    EXPECT_EQ(pres.Dispatch(), 3);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a1", "a2", "a3"}));
    EXPECT_EQ(pres.GetDispatchTick(), 1u);
}

// The load thread posts while the main thread is inside Dispatch: the post waits for the
// dispatch to end and is delivered by the next one.
struct CrossThread {
    Vyk::SimThreadBroadcaster* sim = nullptr;
    Qe::Thread::Semaphore started{0};
    uint32_t tickWhenPosted = 99;
    bool posted = false;
};
CrossThread* gCross = nullptr;

int32_t LoadThread(void*) {
    gCross->started.Post();
    NoteMsg m(7);
    gCross->posted = gCross->sim->Post(m) != nullptr;
    gCross->tickWhenPosted = gCross->sim->GetDispatchTick();
    return 0;
}

struct Starter {
    Qe::Thread::Thread* thread = nullptr;
    bool once = false;
    void OnNote(const NoteMsg& m) {
        gLog.push_back("main" + std::to_string(m.value));
        if (once) return;
        once = true;
        thread->Begin(&LoadThread);
        gCross->started.Wait();
        Qe::Thread::ThreadSleep(5);  // gives the poster time to reach the held mutex
    }
};

TEST_F(BroadcasterTest, CrossThreadPostDuringDispatchWaitsForTheNextDispatch) {
    Vyk::SimThreadBroadcaster sim;
    CrossThread cross;
    cross.sim = &sim;
    gCross = &cross;
    Qe::Thread::Thread thread;
    Starter starter{&thread};
    mHandles.push_back(sim.AddHandler<NoteMsg, Starter, Starter>(&starter, &Starter::OnNote, 0));
    NoteMsg m(1);
    sim.Post(m);
    EXPECT_EQ(sim.Dispatch(), 1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"main1"}));
    thread.WaitForEnd();
    EXPECT_TRUE(cross.posted);
    EXPECT_EQ(cross.tickWhenPosted, 1u);  // the post could finish only after the dispatch
    EXPECT_EQ(sim.Dispatch(), 1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"main1", "main7"}));
    EXPECT_EQ(sim.GetDispatchTick(), 2u);
    gCross = nullptr;
}

TEST_F(BroadcasterTest, FullQueueDropsThePostAndDispatchStillDelivers) {
    Vyk::SimThreadBroadcaster sim;
    Listener a{"a"};
    mHandles.push_back(sim.AddHandler<NoteMsg, Listener, Listener>(&a, &Listener::OnNote, 0));
    uint32_t accepted = 0;
    for (int i = 0; i < 1000; ++i) {
        NoteMsg m(0);
        if (!sim.Post(m)) break;
        ++accepted;
    }
    EXPECT_EQ(accepted, 0x6000u / 48 - 1);  // the last 48 bytes would end at the buffer's end
    EXPECT_EQ(uint32_t(sim.Dispatch()), accepted);
    NoteMsg m(5);
    EXPECT_NE(sim.Post(m), nullptr);
}

TEST_F(BroadcasterTest, PlainBroadcasterPostsAndDispatchesWithoutALock) {
    Events::Queues::cSinglePortBroadcaster painter("WorldPainterBroadcaster", Vyk::Events::Queues::eEQWorldPainter);
    Listener a{"p"};
    mHandles.push_back(painter.AddHandler<NoteMsg, Listener, Listener>(&a, &Listener::OnNote, 0));
    NoteMsg m(4);
    ASSERT_NE(painter.Post(m), nullptr);
    EXPECT_EQ(painter.Dispatch(), 1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"p4"}));
}

}  // namespace
