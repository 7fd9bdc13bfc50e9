#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "EventSystemFixture.h"
#include "eventsys/Postrel.h"

namespace {

using Postrel::Handler;
using Postrel::Message;

struct PingMsg : Message {
    static constexpr EventSys::Hash32 kKind{"cTestPing"};
    explicit PingMsg(uint32_t v = 0) : Message(kKind, sizeof(PingMsg)), value(v) {}
    uint32_t value;
};

struct BigMsg : Message {
    static constexpr EventSys::Hash32 kKind{"cTestBig"};
    BigMsg() : Message(kKind, sizeof(BigMsg)) {}
    uint8_t payload[100] = {};
};

std::vector<std::string> gCalls;

struct Filler final : EventSys::Event {};

void StaticA(const PingMsg& m) { gCalls.push_back("A" + std::to_string(m.value)); }
void StaticB(const PingMsg& m) { gCalls.push_back("B" + std::to_string(m.value)); }

struct Subscriber {
    std::string name;
    void OnPing(const PingMsg& m) { gCalls.push_back(name + std::to_string(m.value)); }
};

const EventSys::Hash32 kPort("TestPort");
const EventSys::Hash32 kOtherPort("OtherPort");

class PostrelTest : public ::testing::Test {
protected:
    void SetUp() override {
        eventsys_test::EnsureEventSystem();
        ASSERT_NE(Postrel::mObj, nullptr);
        EventSys::ClearQueues(-1);
        gCalls.clear();
    }
    void TearDown() override {
        for (HHANDLER h : mHandles) Handler::Destroy(h);
        EventSys::ClearQueues(-1);
    }
    HHANDLER Keep(HHANDLER h) {
        mHandles.push_back(h);
        return h;
    }
    std::vector<HHANDLER> mHandles;
};

TEST_F(PostrelTest, HashAndPortKeysMatchTheirDefinitions) {
    EXPECT_EQ(EventSys::Hash32("cMsgNISComplete").Value, 0xC2D14440u);
    EXPECT_EQ(EventSys::Hash32("cMsgWorldPainter_KeyChange").Value, 0x65C43D49u);
    EXPECT_EQ(EventSys::Hash32("").Value, 0u);
    EXPECT_EQ(Postrel::System::CreateKey(EventSys::Hash32(1u), EventSys::Hash32(0u)), 1u);
    EXPECT_EQ(Postrel::System::CreateKey(EventSys::Hash32(0u), EventSys::Hash32(1u)), 2u);
    EXPECT_EQ(Postrel::System::CreateKey(EventSys::Hash32(0xFFFFFFFFu), EventSys::Hash32(0u)),
              0x5555555555555555ull);
    EXPECT_EQ(Postrel::System::CreateKey(EventSys::Hash32(0u), EventSys::Hash32(0x80000000u)),
              0x8000000000000000ull);
}

TEST_F(PostrelTest, HandlersRunInCreationOrderOnTheirPortOnly) {
    Subscriber s{"S"};
    Keep(Handler::Create<PingMsg>(&StaticA, kPort, 0));
    Keep(Handler::Create<PingMsg, Subscriber, Subscriber>(&s, &Subscriber::OnPing, kPort, 0));
    Keep(Handler::Create<PingMsg>(&StaticB, kPort, 0));
    Keep(Handler::Create<PingMsg>(&StaticB, kOtherPort, 0));
    PingMsg m(1);
    Message::Send(m, kPort);
    EXPECT_EQ(m.mPort, kPort);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A1", "S1", "B1"}));
}

TEST_F(PostrelTest, HandlesAreDistinctAndNonNull) {
    HHANDLER a = Keep(Handler::Create<PingMsg>(&StaticA, kPort, 0));
    HHANDLER b = Keep(Handler::Create<PingMsg>(&StaticA, kPort, 0));
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(a, b);
}

TEST_F(PostrelTest, IdFilterTakesOnlyItsIdUntilTurnedOff) {
    HHANDLER h = Keep(Handler::Create<PingMsg>(&StaticA, kPort, 0));
    Keep(Handler::Create<PingMsg>(&StaticB, kPort, 5));
    struct Case {
        uint32_t id;
        std::vector<std::string> calls;
    } cases[] = {{0, {"A0"}}, {5, {"B0"}}, {7, {}}};
    for (const Case& c : cases) {
        gCalls.clear();
        PingMsg m;
        m.mID = c.id;
        Message::Send(m, kPort);
        EXPECT_EQ(gCalls, c.calls) << c.id;
    }
    Handler::SetIDFilter(h, false);
    gCalls.clear();
    PingMsg m;
    m.mID = 7;
    Message::Send(m, kPort);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A0"}));
    Handler::SetIDFilter(nullptr, false);  // unknown handles do nothing
    Handler::SetIDFilter(reinterpret_cast<HHANDLER>(uintptr_t(0xFFFFFFF0u)), false);
}

TEST_F(PostrelTest, DestroyingTheLastHandlerRemovesThePair) {
    uint32_t before = Postrel::mObj->mPortMessageMap.Size();
    HHANDLER a = Handler::Create<PingMsg>(&StaticA, kPort, 0);
    HHANDLER b = Handler::Create<PingMsg>(&StaticB, kPort, 0);
    EXPECT_EQ(Postrel::mObj->mPortMessageMap.Size(), before + 1);
    Handler::Destroy(a);
    PingMsg m(2);
    Message::Send(m, kPort);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"B2"}));
    Handler::Destroy(b);
    EXPECT_EQ(Postrel::mObj->mPortMessageMap.Size(), before);
    uint64_t key = Postrel::System::CreateKey(kPort, PingMsg::kKind);
    EXPECT_EQ(Postrel::mObj->mPortMessageMap.Find(key), nullptr);
    gCalls.clear();
    Message::Send(m, kPort);
    EXPECT_TRUE(gCalls.empty());
    Handler::Destroy(a);  // twice, and null: nothing
    Handler::Destroy(nullptr);
    Keep(Handler::Create<PingMsg>(&StaticA, kPort, 0));
    EXPECT_NE(Postrel::mObj->mPortMessageMap.Find(key), nullptr);
    Message::Send(m, kPort);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A2"}));
}

TEST_F(PostrelTest, ManyHandlersGrowThePortsArrayInOrder) {
    std::vector<Subscriber> subs(20);
    for (size_t i = 0; i < subs.size(); ++i) {
        subs[i].name = "s" + std::to_string(i) + ":";
        Keep(Handler::Create<PingMsg, Subscriber, Subscriber>(&subs[i], &Subscriber::OnPing, kPort, 0));
    }
    PingMsg m(3);
    Message::Send(m, kPort);
    ASSERT_EQ(gCalls.size(), subs.size());
    for (size_t i = 0; i < subs.size(); ++i) EXPECT_EQ(gCalls[i], subs[i].name + "3");
}

TEST_F(PostrelTest, EnqueuedMessageIsACopySentAtFlushToTheHandlersThen) {
    PingMsg m(4);
    ASSERT_NE(Message::Enqueue(m, kPort, 1), nullptr);
    EXPECT_EQ(m.mPort, kPort);
    m.value = 99;  // the caller's message may change or die: the queue holds a copy
    Keep(Handler::Create<PingMsg>(&StaticA, kPort, 0));  // registered before the flush: receives it
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(EventSys::Flush(1), 1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A4"}));
}

TEST_F(PostrelTest, HandlerDestroyedBeforeTheFlushReceivesNothing) {
    HHANDLER h = Handler::Create<PingMsg>(&StaticA, kPort, 0);
    PingMsg m(5);
    ASSERT_NE(Message::Enqueue(m, kPort, 2), nullptr);
    Handler::Destroy(h);
    EXPECT_EQ(EventSys::Flush(2), 1);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(PostrelTest, EnqueueWritesNothingUnlessPostmanAndCopyBothFit) {
    EventSys::Internal::Queue& q = *EventSys::Internal::Queues[0];
    // Leave room for the postman and less than the copy's 112 bytes.
    uint32_t left = uint32_t(q.mMemoryBuffer + q.mEventBufferSize - q.mCreationPoint);
    uint32_t fill = left - 16 - 112;  // exactly at the end: refused
    void* filler = EventSys::Event::Allocate(fill, 0);
    ASSERT_NE(filler, nullptr);
    new (filler) Filler();  // the overflow dump walks it; it is never delivered
    uint8_t* before = q.mCreationPoint;
    BigMsg big;
    eventsys_test::CapturedReports reports;
    EXPECT_EQ(Message::Enqueue(big, kPort, 0), nullptr);
    EXPECT_EQ(q.mCreationPoint, before);
    EXPECT_EQ(reports.Text().rfind("Event Queue Memory Overflow. Queue #0:\n", 0), 0u);
    PingMsg small;  // 16 + 32 bytes fit
    EXPECT_NE(Message::Enqueue(small, kPort, 0), nullptr);
    EXPECT_EQ(q.mCreationPoint, before + 48);
    EventSys::ClearQueues(0);
}

TEST_F(PostrelTest, PostmanNamesItselfWithoutACatalogue) {
    PingMsg m;
    Postrel::EPostman* postman = Message::Enqueue(m, kPort, 0);
    ASSERT_NE(postman, nullptr);
    EXPECT_STREQ(postman->GetEventName(), "Postrel::EPostman");
    Postrel::SetMessageNameLookup([](uint32_t kind) -> const char* {
        return kind == PingMsg::kKind.Value ? "cTestPing" : nullptr;
    });
    EXPECT_STREQ(postman->GetEventName(), "cTestPing");
    Postrel::SetMessageNameLookup(nullptr);
    EXPECT_EQ(postman->GetMessage()->mSize, sizeof(PingMsg));
}

TEST_F(PostrelTest, SmartHandleOwnsOneRegistration) {
    {
        Postrel::SmartHandle owner;
        HHANDLER first = Handler::Create<PingMsg>(&StaticA, kPort, 0);
        owner.Set(first);
        owner.Set(first);  // the same handle keeps the registration
        PingMsg m(6);
        Message::Send(m, kPort);
        EXPECT_EQ(gCalls, (std::vector<std::string>{"A6"}));
        owner.Set(Handler::Create<PingMsg>(&StaticB, kPort, 0));  // destroys the first
        gCalls.clear();
        Message::Send(m, kPort);
        EXPECT_EQ(gCalls, (std::vector<std::string>{"B6"}));
    }
    gCalls.clear();
    PingMsg m(7);
    Message::Send(m, kPort);
    EXPECT_TRUE(gCalls.empty());
    Postrel::SmartHandle released(Handler::Create<PingMsg>(&StaticA, kPort, 0));
    released.Release();
    EXPECT_EQ(released.Get(), nullptr);
    Message::Send(m, kPort);
    EXPECT_TRUE(gCalls.empty());
}

// A handler that removes itself while its message is being delivered stops nothing else.
HHANDLER gSelf = nullptr;
void SelfDestroying(const PingMsg&) {
    gCalls.push_back("self");
    Handler::Destroy(gSelf);
}

TEST_F(PostrelTest, HandlerMayDestroyItselfDuringDelivery) {
    gSelf = Handler::Create<PingMsg>(&SelfDestroying, kPort, 0);
    PingMsg m(8);
    Message::Send(m, kPort);  // the pair's last handler goes: delivery stops safely
    EXPECT_EQ(gCalls, (std::vector<std::string>{"self"}));
    gCalls.clear();
    Keep(Handler::Create<PingMsg>(&StaticA, kPort, 0));
    gSelf = Handler::Create<PingMsg>(&SelfDestroying, kPort, 0);
    Keep(Handler::Create<PingMsg>(&StaticB, kPort, 0));
    Message::Send(m, kPort);
    // B moved into the removed handler's place, which the walk has passed.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A8", "self"}));
}

TEST_F(PostrelTest, BTreeSearchFindsEveryKeyOfAnImplicitTree) {
    // 184 sorted ids laid out in breadth-first order of the complete tree.
    std::vector<uint32_t> sorted;
    for (uint32_t i = 0; i < 184; ++i) sorted.push_back(0x1000u + i * 7919u * 31u);
    std::sort(sorted.begin(), sorted.end());
    std::vector<uint32_t> tree(184);
    size_t next = 0;
    auto fill = [&](auto&& self, size_t i) -> void {
        if (i >= tree.size()) return;
        self(self, 2 * i + 1);
        tree[i] = sorted[next++];
        self(self, 2 * i + 2);
    };
    fill(fill, 0);
    for (size_t i = 0; i < tree.size(); ++i) {
        EXPECT_EQ((EventSys::BTree::Search<const unsigned int, unsigned long>(184, tree.data(), tree[i])), i);
    }
    for (uint32_t absent : {0u, 0x1001u, 0xFFFFFFFFu}) {
        EXPECT_GE((EventSys::BTree::Search<const unsigned int, unsigned long>(184, tree.data(), absent)), 184u);
    }
}

}  // namespace
