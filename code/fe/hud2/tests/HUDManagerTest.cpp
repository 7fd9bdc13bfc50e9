// The HUD manager over components of its own: groups binding records to shared components, the
// active list's fix-up, reference-counted loading with its pending requests, the events and their
// order, and the refusals (duplicates, capacities) that keep the counts and records right.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "code/fe/hud2/HUDManager2.h"
#include "vykhuddata/HUDData.h"
#include "vykhuddata/HUDDataFactory.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace {

using namespace Vyk::HUD;

std::set<const IHUDData*> sLiveRecords;

// A record the factory makes for any name but "Nameless"; it knows whether it is alive.
class TrackedData : public IHUDData {
public:
    TrackedData() : IHUDData("Tracked") { sLiveRecords.insert(this); }
    ~TrackedData() override { sLiveRecords.erase(this); }
    void Reset() override {}
};

class TrackedFactory : public IHUDDataFactory {
public:
    IHUDData* CreateHUDData(const char* name) override {
        if (std::string(name) == "Nameless") return nullptr;
        return new (dizov::kMemCategory_FE, "hud_data", 0) TrackedData;
    }
};

// A component whose screen loads when told (or at once), recording what it is asked.
class FakeHUD : public IHUDComponent {
public:
    FakeHUD(const char* name, HUDManager2& manager, bool loadsAtOnce) : mName(name), mManager(manager), mAtOnce(loadsAtOnce) {}
    void Show(bool show) override {
        mVisible = show;
        ++mShows;
    }
    void Refresh() override { ++mRefreshes; }
    void Load() override {
        ++mLoads;
        if (mAtOnce) mManager.OnComponentLoaded(mName);
    }
    void Unload() override {
        ++mUnloads;
        if (mUnloadsAtOnce) mManager.OnComponentUnloaded(mName);
    }
    bool IsPreloaded() const override { return false; }
    void Update(unsigned long) override { ++mUpdates; }
    void Render(unsigned long, const zt::math::fpu::Matrix44Template<float>&) override {}
    const char* GetName() const override { return mName; }
    IHUDData* GetData() override { return mBound; }
    bool IsVisible() const override { return mVisible; }
    void BindData(IHUDData* data) override {
        // A record bound must be alive: a freed one here is a dangling record.
        EXPECT_TRUE(!data || sLiveRecords.count(data)) << mName << " bound a freed record";
        mBound = data;
    }
    bool ShouldDoFEUpdate() const override { return false; }

    const char* mName;
    HUDManager2& mManager;
    bool mAtOnce;
    bool mUnloadsAtOnce = true;
    bool mVisible = false;
    IHUDData* mBound = nullptr;
    int mShows = 0, mRefreshes = 0, mLoads = 0, mUnloads = 0, mUpdates = 0;
};

class EventLog : public IHUDEventListener {
public:
    void OnHUDEvent(eHUDEvent event, const char* name) override {
        static const char* const kNames[] = {"Loaded", "Unloaded", "GroupLoaded"};
        events.push_back(std::string(kNames[event]) + " " + name);
    }
    std::string Joined() const {
        std::string out;
        for (const std::string& e : events) out += (out.empty() ? "" : ", ") + e;
        return out;
    }
    std::vector<std::string> events;
};

class HUDManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        sLiveRecords.clear();
        huds.Init(&factory);
        huds.AttachListener(&log);
    }
    void TearDown() override {
        huds.Shutdown();
        EXPECT_TRUE(sLiveRecords.empty()) << "records outlived their groups";
    }
    FakeHUD& Add(const char* name, bool loadsAtOnce = true) {
        FakeHUD* c = NewHUDComponent<FakeHUD>(name, huds, loadsAtOnce);
        EXPECT_TRUE(huds.RegisterNewComponent(c));
        return *c;
    }
    HUDGroup* Make(const char* name, std::vector<const char*> components, bool active = true) {
        HUDGroup* g = huds.CreateGroup(name, components.data(), uint32_t(components.size()));
        if (g && active) huds.AddGroupToActive(name);
        return g;
    }
    const HUDManager2::HUDComponentInfo& Info(const char* name) { return *huds.GetComponentInfo(name); }

    TrackedFactory factory;
    HUDManager2 huds;
    EventLog log;
};

// Each group has its own record; the group activated last drives a component both hold. Taken off
// the list, it hides and unbinds, and the other group's record and remembered visibility return.
TEST_F(HUDManagerTest, TheLastActivatedGroupDrivesASharedComponentAndHandsItBack) {
    FakeHUD& timer = Add("TimerHUD");
    HUDGroup* a = Make("A", {"TimerHUD"});
    a->GetHUD("TimerHUD")->Show(true);
    IHUDData* recordA = a->GetHUD("TimerHUD")->GetRawData();
    EXPECT_EQ(timer.mBound, recordA);
    EXPECT_TRUE(timer.mVisible);
    HUDGroup* b = Make("B", {"TimerHUD"});
    IHUDData* recordB = b->GetHUD("TimerHUD")->GetRawData();
    ASSERT_NE(recordA, recordB);
    EXPECT_EQ(timer.mBound, recordB) << "the group activated last";
    EXPECT_TRUE(b->GetHUD("TimerHUD")->IsActive());
    EXPECT_FALSE(a->GetHUD("TimerHUD")->IsActive());
    b->GetHUD("TimerHUD")->Show(false);
    EXPECT_FALSE(timer.mVisible);
    a->GetHUD("TimerHUD")->Show(true);
    EXPECT_FALSE(timer.mVisible) << "an instance not driving only remembers";
    huds.RemoveGroupFromActive("B");
    EXPECT_EQ(timer.mBound, recordA);
    EXPECT_TRUE(timer.mVisible) << "A's remembered visibility";
    EXPECT_FALSE(b->GetHUD("TimerHUD")->IsActive()) << "off the list, B drives nothing";
    b->GetHUD("TimerHUD")->Show(false);
    EXPECT_TRUE(timer.mVisible) << "and its Show reaches nothing";
    EXPECT_EQ(huds.GetActiveGroupCount(), 1u);
}

// After each update of its group an inactive instance takes the component's visibility, so it
// keeps the previous owner's unless its own group was shown or hidden since.
TEST_F(HUDManagerTest, AnInactiveInstanceTakesTheComponentsVisibilityAtEachUpdate) {
    FakeHUD& central = Add("CentralHUD");
    HUDGroup* a = Make("A", {"CentralHUD"});
    HUDGroup* b = Make("B", {"CentralHUD"});
    b->GetHUD("CentralHUD")->Show(true);
    huds.Update(16);
    EXPECT_EQ(central.mUpdates, 1) << "once, by the group that drives it";
    EXPECT_TRUE(a->GetHUD("CentralHUD")->IsShown()) << "taken from the component";
    huds.RemoveGroupFromActive("B");
    EXPECT_TRUE(central.mVisible) << "A keeps what the component showed";
}

TEST_F(HUDManagerTest, ActivatingAListedGroupMovesItToTheFrontOnce) {
    Add("TimerHUD");
    Make("A", {"TimerHUD"});
    Make("B", {"TimerHUD"});
    huds.AddGroupToActive("A");
    huds.AddGroupToActive("A");
    ASSERT_EQ(huds.GetActiveGroupCount(), 2u);
    EXPECT_EQ(huds.GetActiveGroup(0), huds.GetGroup("A"));
    EXPECT_EQ(huds.GetActiveGroup(1), huds.GetGroup("B"));
    EXPECT_TRUE(huds.GetGroup("A")->GetHUD("TimerHUD")->IsActive());
    huds.AddGroupToActive("missing");
    huds.RemoveGroupFromActive("missing");
    EXPECT_EQ(huds.GetActiveGroupCount(), 2u);
}

// Loads by reference count; a group reports once its last component loads, before that
// component's own Loaded; a group of loaded components reports while it is made.
TEST_F(HUDManagerTest, GroupsReportTheirLoadOnceBeforeTheComponentsOwnEvent) {
    FakeHUD& timer = Add("TimerHUD", false);
    FakeHUD& central = Add("CentralHUD", false);
    Make("A", {"TimerHUD", "CentralHUD"});
    EXPECT_EQ(timer.mLoads, 1);
    EXPECT_EQ(Info("TimerHUD").mLoadState, eHUDLoadState_Loading);
    Make("B", {"TimerHUD"});
    EXPECT_EQ(timer.mLoads, 1) << "the first holder starts the load";
    EXPECT_EQ(Info("TimerHUD").mRefCount, 2);
    huds.OnComponentLoaded("TimerHUD");
    EXPECT_EQ(log.Joined(), "GroupLoaded B, Loaded TimerHUD");
    huds.OnComponentLoaded("CentralHUD");
    EXPECT_EQ(log.Joined(), "GroupLoaded B, Loaded TimerHUD, GroupLoaded A, Loaded CentralHUD");
    log.events.clear();
    huds.OnComponentLoaded("CentralHUD");
    EXPECT_EQ(log.Joined(), "Loaded CentralHUD") << "a group reports once";
    // A group made of loaded components reports while it is made, once.
    log.events.clear();
    ASSERT_NE(Make("C", {"TimerHUD", "CentralHUD"}, false), nullptr);
    EXPECT_EQ(log.Joined(), "GroupLoaded C");
    EXPECT_EQ(central.mLoads, 1);
    // Added one by one, the group is loaded (and says so once) as soon as its one instance is.
    log.events.clear();
    HUDGroup* d = huds.CreateGroup("D");
    huds.AddComponentToGroup("TimerHUD", d);
    huds.AddComponentToGroup("CentralHUD", d);
    EXPECT_EQ(log.Joined(), "GroupLoaded D");
    EXPECT_TRUE(d->IsLoaded());
}

TEST_F(HUDManagerTest, DeletingTheLastHolderUnloadsAndAnotherHolderOnlyLowersTheCount) {
    FakeHUD& timer = Add("TimerHUD");
    Make("A", {"TimerHUD"});
    Make("B", {"TimerHUD"});
    EXPECT_TRUE(huds.DeleteGroup("A"));
    EXPECT_EQ(timer.mUnloads, 0);
    EXPECT_EQ(Info("TimerHUD").mRefCount, 1);
    EXPECT_TRUE(huds.DeleteGroup("B"));
    EXPECT_EQ(timer.mUnloads, 1);
    EXPECT_EQ(Info("TimerHUD").mRefCount, 0);
    EXPECT_EQ(Info("TimerHUD").mLoadState, eHUDLoadState_NotLoaded);
    EXPECT_FALSE(huds.DeleteGroup("B")) << "no such group";
    EXPECT_EQ(huds.GetGroupCount(), 0u);
    EXPECT_EQ(timer.mBound, nullptr) << "no record of a deleted group stays bound";
}

// The requests that wait for a change in flight, in both directions.
TEST_F(HUDManagerTest, ALoadOrUnloadAskedForMidChangeRunsWhenTheChangeEnds) {
    FakeHUD& timer = Add("TimerHUD", false);
    // Unload while loading: the load completes, Loaded goes out, the unload starts at once.
    Make("A", {"TimerHUD"});
    huds.DeleteGroup("A");
    EXPECT_EQ(timer.mUnloads, 0);
    EXPECT_EQ(Info("TimerHUD").mRequest, eHUDRequest_Unload);
    huds.OnComponentLoaded("TimerHUD");
    EXPECT_EQ(timer.mUnloads, 1);
    EXPECT_EQ(log.Joined(), "Loaded TimerHUD, Unloaded TimerHUD");
    EXPECT_EQ(Info("TimerHUD").mLoadState, eHUDLoadState_NotLoaded);
    EXPECT_EQ(Info("TimerHUD").mRequest, eHUDRequest_None);

    // Load while unloading (its report comes later): the load starts when the unload ends, and an
    // unload asked for during that load is not lost.
    FakeHUD& slow = Add("SlowHUD", true);
    slow.mUnloadsAtOnce = false;
    Make("B", {"SlowHUD"});
    huds.DeleteGroup("B");
    EXPECT_EQ(Info("SlowHUD").mLoadState, eHUDLoadState_Unloading);
    slow.mAtOnce = false;
    Make("C", {"SlowHUD"});
    EXPECT_EQ(Info("SlowHUD").mRequest, eHUDRequest_Load);
    EXPECT_EQ(slow.mLoads, 1);
    huds.OnComponentUnloaded("SlowHUD");
    EXPECT_EQ(slow.mLoads, 2) << "the load asked for";
    EXPECT_EQ(Info("SlowHUD").mLoadState, eHUDLoadState_Loading);
    huds.DeleteGroup("C");
    EXPECT_EQ(Info("SlowHUD").mRequest, eHUDRequest_Unload);
    huds.OnComponentLoaded("SlowHUD");
    EXPECT_EQ(slow.mUnloads, 2);
    huds.OnComponentUnloaded("SlowHUD");
    EXPECT_EQ(Info("SlowHUD").mLoadState, eHUDLoadState_NotLoaded);
    EXPECT_EQ(Info("SlowHUD").mRefCount, 0);
}

// Deleting a group hides its components after the fix-up handed them to the other active groups;
// the new owners' visibility is applied again, so a component another group shows stays shown.
TEST_F(HUDManagerTest, DeletingAGroupLeavesTheNewOwnersVisibility) {
    FakeHUD& central = Add("CentralHUD");
    HUDGroup* a = Make("A", {"CentralHUD"});
    a->GetHUD("CentralHUD")->Show(true);
    Make("B", {"CentralHUD"});
    huds.DeleteGroup("B");
    EXPECT_TRUE(central.mVisible) << "A shows it";
    EXPECT_EQ(central.mBound, a->GetHUD("CentralHUD")->GetRawData());
    EXPECT_TRUE(a->GetHUD("CentralHUD")->IsActive());
}

// A name keeps 31 characters; it is found, and named in its event, by them.
TEST_F(HUDManagerTest, ALongGroupNameIsKeptAndKeyedByItsFirst31Characters) {
    Add("TimerHUD");
    const std::string longName = "ThisGroupNameIsLongerThan31Characters";
    const std::string kept = longName.substr(0, 31);
    HUDGroup* g = huds.CreateGroup(longName.c_str());
    ASSERT_NE(g, nullptr);
    huds.AddComponentToGroup("TimerHUD", g);
    EXPECT_EQ(std::string(g->GetName()), kept);
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.back(), "GroupLoaded " + kept);
    EXPECT_EQ(huds.GetGroup(kept.c_str()), g) << "the event's name finds the group";
    EXPECT_EQ(huds.GetGroup(longName.c_str()), g);
    EXPECT_EQ(huds.CreateGroup((kept + "XYZ").c_str()), nullptr) << "the same 31 characters: the same group";
    EXPECT_TRUE(huds.DeleteGroup(kept.c_str()));
}

// Refusals leave the counts and the records right: a second group of a name, a component twice in
// a group, a component not registered, a group past 40 instances.
TEST_F(HUDManagerTest, DuplicatesAndCapacitiesAreRefusedAndNothingLeaks) {
    FakeHUD& timer = Add("TimerHUD");
    HUDGroup* a = Make("A", {"TimerHUD", "TimerHUD", "NotRegistered"});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetHUDCount(), 1u);
    EXPECT_EQ(Info("TimerHUD").mRefCount, 1);
    EXPECT_EQ(huds.AddComponentToGroup("TimerHUD", a), nullptr);
    EXPECT_EQ(huds.AddComponentToGroup("NotRegistered", a), nullptr);
    EXPECT_EQ(huds.AddComponentToGroup("TimerHUD", nullptr), nullptr);
    EXPECT_EQ(sLiveRecords.size(), 1u);
    EXPECT_EQ(huds.CreateGroup("A"), nullptr);
    EXPECT_EQ(huds.CreateGroup(""), nullptr);
    EXPECT_EQ(huds.CreateGroup(nullptr), nullptr);
    EXPECT_EQ(huds.GetGroupCount(), 1u);
    EXPECT_EQ(huds.GetGroup("A"), a) << "the first group stays";
    EXPECT_EQ(timer.mBound, a->GetHUD("TimerHUD")->GetRawData());

    static char names[HUDGroup::kMaxInstances + 1][8];
    HUDGroup* big = huds.CreateGroup("Big");
    for (uint32_t i = 0; i < HUDGroup::kMaxInstances; ++i) {
        std::snprintf(names[i], sizeof names[i], "C%u", unsigned(i));
        if (i >= 1) Add(names[i]);  // 39 more than the timer: the registry's 40
        ASSERT_NE(huds.AddComponentToGroup(i ? names[i] : "TimerHUD", big), nullptr) << i;
    }
    EXPECT_EQ(big->GetHUDCount(), 40u);
    EXPECT_FALSE(huds.RegisterNewComponent(NewHUDComponent<FakeHUD>("OneTooMany", huds, true)));
    EXPECT_EQ(huds.GetComponentCount(), 40u);
    EXPECT_TRUE(big->IsLoaded());
}

// A factory without a record for the name: the instance has none and binding it unbinds.
TEST_F(HUDManagerTest, AnInstanceWithoutARecordUnbindsItsComponent) {
    FakeHUD& nameless = Add("Nameless");
    HUDGroup* a = Make("A", {"Nameless"});
    EXPECT_EQ(a->GetHUD("Nameless")->GetRawData(), nullptr);
    EXPECT_EQ(nameless.mBound, nullptr);
    EXPECT_EQ(huds.GetComponentData("Nameless"), nullptr);
}

// The group's records by class: the instance of the class's component, cast only to its class.
TEST_F(HUDManagerTest, RecordsAreFoundByTheirClassesName) {
    HUDManager2 real;
    HUDDataFactory records;
    real.Init(&records);
    real.RegisterNewComponent(NewHUDComponent<FakeHUD>("TimerHUD", real, true));
    real.RegisterNewComponent(NewHUDComponent<FakeHUD>("SignUpHUD", real, true));
    const char* const names[] = {"TimerHUD", "SignUpHUD"};
    HUDGroup* g = real.CreateGroup("G", names, 2);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g->GetHUDData<TimerHUDData>(), nullptr);
    EXPECT_NE(g->GetHUDData<SignUpData>(), nullptr) << "SignUpData is the sign-up component's";
    EXPECT_EQ(g->GetHUDData<CountdownHUDData>(), nullptr) << "no countdown in the group";
    EXPECT_EQ(g->GetHUD("TimerHUD")->GetData<SignUpData>(), nullptr) << "another class's record";
    real.Shutdown();
}

}  // namespace
