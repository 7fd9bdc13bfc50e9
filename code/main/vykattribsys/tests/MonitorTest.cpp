#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttribSys/runtime/Database.h"
#include "code/main/vykattribsys/AttribSys.h"

namespace {

using Monitor = Vyk::AttribSys::Monitor;

// Logs its calls; may remove a listener (itself or another) when called.
struct Listener : Vyk::IAttributeChangedNotifiable {
    Listener(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}
    void OnAttributeChangedNotify(uint64_t key) override {
        mLog.push_back(mName + ":" + std::to_string(key));
        if (mRemove && mMonitor) {
            if (mRemoveKey) mMonitor->RemoveKeyNotification(mRemoveKey, mRemove);
            else mMonitor->RemoveNotification(mRemove);
        }
    }
    std::string mName;
    std::vector<std::string>& mLog;
    Monitor* mMonitor = nullptr;
    Listener* mRemove = nullptr;
    uint64_t mRemoveKey = 0;
};

TEST(Monitor, DeliversInItsFourStepsOncePerRegistration) {
    Monitor m;
    std::vector<std::string> log;
    Listener a("a", log), b("b", log), c("c", log);
    m.AddNotification(&a);
    m.AddNotification(&a);  // twice: called twice, removed twice
    m.AddKeyNotification(5, &b);
    m.AddKeyNotification(0, &c);  // a null collection's key and class key
    m.AddKeyNotification(5, &c);
    m.NotifyAll(nullptr, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"a:5", "a:5", "b:5", "c:5", "c:0", "c:0"}));
    log.clear();
    m.RemoveNotification(&a);
    m.RemoveKeyNotification(5, &c);
    m.NotifyAll(nullptr, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"a:5", "b:5", "c:0", "c:0"}));
    log.clear();
    m.RemoveNotification(&a);
    m.RemoveNotification(&a);  // absent: nothing
    m.NotifyAll(nullptr, 9);
    EXPECT_EQ(log, (std::vector<std::string>{"c:0", "c:0"}));
}

TEST(Monitor, ListenersThatLeaveDuringDeliveryAreNotCalledAfterwards) {
    struct Case {
        const char* name;
        bool everyChange;  // the listeners are on the every-change list, else under key 5
        int remover;       // index of the listener that removes
        int removed;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"itself", true, 0, 0, {"x:5", "y:5", "z:5"}},
        {"a later one", true, 0, 2, {"x:5", "y:5"}},
        {"an earlier one", true, 2, 0, {"x:5", "y:5", "z:5"}},
        {"itself by key", false, 1, 1, {"x:5", "y:5", "z:5"}},
        {"a later one by key", false, 0, 1, {"x:5", "z:5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Monitor m;
        std::vector<std::string> log;
        Listener l[3] = {{"x", log}, {"y", log}, {"z", log}};
        for (Listener& each : l) {
            each.mMonitor = &m;
            if (c.everyChange) m.AddNotification(&each);
            else m.AddKeyNotification(5, &each);
        }
        l[c.remover].mRemove = &l[c.removed];
        l[c.remover].mRemoveKey = c.everyChange ? 0 : 5;
        m.NotifyAll(nullptr, 5);
        EXPECT_EQ(log, c.expected);
    }
}

TEST(Monitor, TheSingletonsNotifierReachesItsMonitor) {
    Vyk::AttribSys* system = dizov::SingletonHolder<Vyk::AttribSys>::Instance();
    ASSERT_NE(system, nullptr);
    std::vector<std::string> log;
    Listener a("a", log);
    system->InitAttributeSystemSupport();
    system->GetMonitor().AddNotification(&a);
    ASSERT_NE(Attrib::gEditNotifier, nullptr);
    Attrib::gEditNotifier(nullptr, 3);
    system->GetMonitor().RemoveNotification(&a);
    EXPECT_EQ(log, (std::vector<std::string>{"a:3"}));
    Attrib::gMessageSender("nothing happens");
    dizov::SingletonHolder<Vyk::AttribSys>::Destroy();
    Attrib::gEditNotifier(nullptr, 3);  // without the system: nothing
    EXPECT_EQ(log.size(), 1u);
}

}  // namespace
