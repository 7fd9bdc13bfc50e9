#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "GameAssetTestSupport.h"
#include "assets/AssetActivationManager.h"
#include "assets/AssetList.h"
#include "assets/ProcessArenaAsset.h"
#include "assets/SimPresAssetLoader.h"
#include "assman/tests/AssetTestSupport.h"
#include "thread/Thread.h"
#include "tools/arena/ArenaWriter.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztarena_base/Arena.h"

namespace assets::test {
namespace {

using assman::cAssetID;
using assman::test::Files;
using assman::test::MemoryDriver;
using Log = std::vector<std::string>;

// An arena holding one plain object; every call gets an arena id of its own, so that any number
// can be loaded at once.
Bytes ArenaBytes() {
    static uint32_t next = 0x3700;
    const uint32_t arenaId = next++;
    corvalo::tools::arena::ArenaWriter w(arenaId);
    w.AddObject(kRenderTextureType, Bytes(48, uint8_t(arenaId)));
    return w.Write();
}

// What the simulation (one registration per message) and the presentation (a count per arena,
// registering on the first and withdrawing on the last) do with the arena messages, and what
// both do with a callback message. Each runs on its queue's dispatching thread.
class Receiver {
public:
    Receiver(cVykAssetManager* manager, bool counted) : mManager(manager), mCounted(counted) {}

    void OnSimReg(const cMsgAssetSimRegArena& m) { Reg(m.fArenaID); }
    void OnSimDReg(const cMsgAssetSimDRegArena& m) { DReg(m.fArenaID); }
    void OnSimCallback(const cMsgAssetSimCallback& m) { Callback(m.fAssetID, m.fCallback); }
    void OnPresReg(const cMsgAssetPresRegArena& m) { Reg(m.fArenaID); }
    void OnPresDReg(const cMsgAssetPresDRegArena& m) { DReg(m.fArenaID); }
    void OnPresCallback(const cMsgAssetPresCallback& m) { Callback(m.fAssetID, m.fCallback); }

    Log Taken() {
        std::lock_guard<std::mutex> lk(mLock);
        return std::exchange(mLog, {});
    }
    int Callbacks() const { return mCallbacks.load(); }

private:
    void Reg(cAssetID id) {
        std::lock_guard<std::mutex> lk(mLock);
        if (mCounted && ++mRefs[id] > 1) return;
        // The arena's contents are looked up as the receiving thread would.
        mLog.push_back(mManager->GetRegistryObject<cArena>(id) ? "reg" : "reg of an unregistered arena");
    }
    void DReg(cAssetID id) {
        std::lock_guard<std::mutex> lk(mLock);
        if (mCounted && --mRefs[id] > 0) return;
        mLog.push_back(mManager->GetRegistryObject<cArena>(id) ? "dreg" : "dreg of an unregistered arena");
    }
    void Callback(cAssetID id, assman::cAssetRequestCallback* callback) {
        {
            std::lock_guard<std::mutex> lk(mLock);
            mLog.push_back("callback");
        }
        if (callback) callback->OnComplete(id);
        ++mCallbacks;
    }

    cVykAssetManager* mManager;
    bool mCounted;
    std::mutex mLock;
    Log mLog;
    std::map<uint64_t, int> mRefs;
    std::atomic<int> mCallbacks{0};
};

// Dispatches one queue on a thread of its own until stopped. Holding the broadcaster's mutex on
// the test's thread stops its dispatching while that thread can still post.
class Pump {
public:
    void Start(Events::Queues::ThreadSafeSinglePortBroadcaster* broadcaster) {
        mBroadcaster = broadcaster;
        Qe::Thread::ThreadParameters params;
        params.mnStackSize = 256 * 1024;
        mThread.Begin(Run, this, &params);
    }
    void Stop() {
        mStop.store(true);
        mThread.WaitForEnd();
    }

private:
    static int32_t Run(void* context) {
        auto* self = static_cast<Pump*>(context);
        while (!self->mStop.load()) {
            self->mBroadcaster->Dispatch();
            Qe::Thread::ThreadSleep(1);
        }
        return 0;
    }
    Events::Queues::ThreadSafeSinglePortBroadcaster* mBroadcaster = nullptr;
    std::atomic<bool> mStop{false};
    Qe::Thread::Thread mThread;
};

// A requester; its callbacks run on the owner's thread, in the same log as the loader's hooks.
class Requester : public assman::cAssetRequestCallback {
public:
    Requester(Log* log, std::string name) : mLog(log), mName(std::move(name)) {}
    void OnComplete(cAssetID) override {
        ++completed;
        mLog->push_back(mName + " done");
    }
    void OnFail(cAssetID) override {
        ++failed;
        mLog->push_back(mName + " failed");
    }
    int completed = 0, failed = 0;

private:
    Log* mLog;
    std::string mName;
};

// A loader whose notification hooks write to the test's log.
template <typename Base> class Observed final : public Base {
public:
    template <typename... Args> explicit Observed(Log* log, Args&&... args) : Base(std::forward<Args>(args)...), mLog(log) {}
    void AssetMissing(cAssetID) override { mLog->push_back("missing"); }
    void AssetLoaded(cAssetID) override { mLog->push_back("loaded"); }
    void AssetAdded(cAssetID) override { mLog->push_back("added"); }
    void AssetRemoved(cAssetID) override { mLog->push_back("removed"); }
    void AssetUnloaded(cAssetID) override { mLog->push_back("unloaded"); }

private:
    Log* mLog;
};

enum class Kind { Sim, Pres, SimPres };

class Activation : public GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        Files();
        simSide = std::make_unique<Receiver>(manager, false);
        presSide = std::make_unique<Receiver>(manager, true);
        Receiver* s = simSide.get();
        Receiver* p = presSide.get();
        handles = {sim.AddHandler<cMsgAssetSimRegArena, Receiver, Receiver>(s, &Receiver::OnSimReg, 0),
                   sim.AddHandler<cMsgAssetSimDRegArena, Receiver, Receiver>(s, &Receiver::OnSimDReg, 0),
                   sim.AddHandler<cMsgAssetSimCallback, Receiver, Receiver>(s, &Receiver::OnSimCallback, 0),
                   pres.AddHandler<cMsgAssetPresRegArena, Receiver, Receiver>(p, &Receiver::OnPresReg, 0),
                   pres.AddHandler<cMsgAssetPresDRegArena, Receiver, Receiver>(p, &Receiver::OnPresDReg, 0),
                   pres.AddHandler<cMsgAssetPresCallback, Receiver, Receiver>(p, &Receiver::OnPresCallback, 0)};
        simPump.Start(&sim);
        presPump.Start(&pres);
        Make(Kind::Sim);
    }
    void TearDown() override {
        EXPECT_FALSE(loader->IsPendingRequests());
        loader.reset();
        simPump.Stop();
        presPump.Stop();
        for (HHANDLER h : handles) Postrel::Handler::Destroy(h);
        EXPECT_EQ(registry.Count(), 0u) << "every arena released";
        GameAssetTest::TearDown();
    }

    void Make(Kind kind) {
        loader.reset();
        switch (kind) {
        case Kind::Sim: loader = std::make_unique<Observed<cSimAssetLoader>>(&log, 4, *manager, sim); break;
        case Kind::Pres: loader = std::make_unique<Observed<cPresAssetLoader>>(&log, 256, *manager, pres); break;
        case Kind::SimPres:
            loader = std::make_unique<Observed<cSimPresAssetLoader>>(&log, 4, *manager, sim, pres);
            break;
        }
    }

    // The owner's frame: the activation update, then a collector pass and the deferred arena
    // release, until `done` holds after an activation update.
    template <typename F> bool Run(F done) {
        for (int i = 0; i < 20000; ++i) {
            loader->Update();
            if (done()) return true;
            manager->Update();
            manager->UpdateArenaRelease();
            Qe::Thread::ThreadSleep(1);
        }
        return false;
    }
    bool Settle() {
        return Run([&] { return !loader->IsPendingRequests(); });
    }
    // Activation updates alone (no collector pass) until `done`.
    template <typename F> bool UpdateUntil(F done) {
        for (int i = 0; i < 20000; ++i) {
            loader->Update();
            if (done()) return true;
            Qe::Thread::ThreadSleep(1);
        }
        return false;
    }
    std::string Put(const std::string& name, Bytes bytes, uint64_t claimed = MemoryDriver::kTrueSize) {
        Files().Put(name, std::move(bytes), claimed);
        return "mem:" + name;
    }
    bool Registered(cAssetID id) { return manager->GetRegistryObject<cArena>(id) != nullptr; }

    Log log;
    std::unique_ptr<Receiver> simSide, presSide;
    std::vector<HHANDLER> handles;
    Pump simPump, presPump;
    std::unique_ptr<cAssetActivationManager> loader;
};

TEST(ActivationMemory, TheAssetsCategoryIsTheDefaultOne) {
    StartOnce();
    EXPECT_EQ(cAssetActivationManager::kAssetMemCategory, dizov::kMemCategoryID_Default);
}

TEST_F(Activation, EachLoaderAnnouncesAndWithdrawsOnItsThreadsAndReleasesTheArena) {
    const struct {
        Kind kind;
        Log sim, pres;
    } cases[] = {
        {Kind::Sim, {"reg", "callback"}, {}},
        {Kind::Pres, {}, {"reg", "callback"}},
        {Kind::SimPres, {"reg", "callback"}, {"reg", "callback"}},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Make(c.kind);
        log.clear();
        const std::string name = Put("levels/park" + std::to_string(round++) + ".arena", ArenaBytes());
        Requester load(&log, "load"), unload(&log, "unload");
        const int opens = Files().Opens(name.substr(4)), closes = Files().Closes();

        const cAssetID id = loader->LoadArenaAsset(name.c_str(), nullptr, &load);
        EXPECT_EQ(uint64_t(id), assman::HashName64(name.c_str())) << "the whole name, folders included";
        EXPECT_NE(uint64_t(id), uint64_t(assman::FilenameToAssetID(name.c_str())));
        EXPECT_TRUE(loader->IsPendingRequests());
        ASSERT_TRUE(Settle());
        EXPECT_EQ(log, (Log{"loaded", "load done", "added"}));
        EXPECT_EQ(simSide->Taken(), c.sim);
        EXPECT_EQ(presSide->Taken(), c.pres);
        EXPECT_TRUE(Registered(id));
        EXPECT_EQ(manager->GetLoadedCount(id), 2) << "the loader's reference and one for the activation";
        EXPECT_EQ(Files().Opens(name.substr(4)) - opens, 2) << "the header, then the whole file";
        EXPECT_EQ(Files().Closes() - closes, 2);
        EXPECT_EQ(loader->GetReferenceCount(id), 1u);

        log.clear();
        loader->UnloadArenaAsset(id, &unload);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(log, (Log{"unload done", "removed", "unloaded"}));
        const Log withdrawn{"dreg", "callback"};
        EXPECT_EQ(simSide->Taken(), c.sim.empty() ? Log() : withdrawn);
        EXPECT_EQ(presSide->Taken(), c.pres.empty() ? Log() : withdrawn);
        EXPECT_FALSE(Registered(id));
        EXPECT_EQ(manager->GetLoadedCount(id), 0);
        EXPECT_EQ(manager->GetDeferredArenaCount(), 0u) << "its memory is gone when the unload ends";
        EXPECT_EQ(manager->GetAssetInfo(id), nullptr);
        EXPECT_EQ(load.completed + unload.completed, 2);
        EXPECT_EQ(load.failed + unload.failed, 0);
    }
}

TEST_F(Activation, AKnownInfoSkipsTheHeader) {
    for (bool known : {false, true}) {
        SCOPED_TRACE(known);
        const Bytes bytes = ArenaBytes();
        const std::string name = Put(known ? "known.arena" : "unknown.arena", bytes);
        const cAssetID id = known ? 0x4B4E : 0x554E;
        zt::ResourceDescriptor d;
        ASSERT_TRUE(zt::core::arena::Arena::CheckFile(bytes.data(), uint32_t(bytes.size()), &d));
        if (known) manager->AddAssetInfo(id, assman::cAssetInfo(assman::kAssetType_Arena, d));
        const int opens = Files().Opens(name.substr(4));
        loader->LoadArenaAsset(name.c_str(), id, nullptr, nullptr);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Files().Opens(name.substr(4)) - opens, known ? 1 : 2);
        ASSERT_TRUE(Registered(id));
        ASSERT_NE(manager->GetAssetInfo(id), nullptr);
        EXPECT_EQ(manager->GetAssetInfo(id)->mAssetResourceDescriptor, d);
        EXPECT_EQ(manager->GetAssetInfoRefCount(id), known ? 2 : 1) << "the loader's reference only";
        loader->UnloadArenaAsset(id, nullptr);
        ASSERT_TRUE(Settle());
        if (known) manager->RemoveAssetInfoRef(id);
        EXPECT_EQ(manager->GetAssetInfo(id), nullptr);
    }
}

TEST_F(Activation, ASecondLoadWaitsForTheFirstThenCompletesAtOnceAndTwoUnloadsAreNeeded) {
    const std::string name = Put("shared.arena", ArenaBytes());
    const cAssetID id = 0x5A;
    Requester first(&log, "first"), second(&log, "second"), unload1(&log, "unload1"), unload2(&log, "unload2");
    const int opens = Files().Opens("shared.arena");
    Files().Hold("shared.arena");
    loader->LoadArenaAsset(name.c_str(), id, nullptr, &first);
    loader->LoadArenaAsset(name.c_str(), id, nullptr, &second);
    loader->Update();
    Files().Reached();  // the first load's header open is under way
    for (int i = 0; i < 5; ++i) loader->Update();
    EXPECT_EQ(first.completed + second.completed, 0);
    EXPECT_TRUE(loader->IsPendingRequests());
    Files().Release();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(log, (Log{"loaded", "first done", "added", "second done", "added"}));
    EXPECT_EQ(Files().Opens("shared.arena") - opens, 2) << "the file was read for the first load only";
    EXPECT_EQ(simSide->Taken(), (Log{"reg", "callback"})) << "activated once";
    EXPECT_EQ(loader->GetReferenceCount(id), 2u);

    // An unload that leaves other references completes within one update.
    log.clear();
    loader->UnloadArenaAsset(id, &unload1);
    loader->Update();
    EXPECT_EQ(log, (Log{"unload1 done", "removed"}));
    EXPECT_FALSE(loader->IsPendingRequests());
    EXPECT_TRUE(Registered(id));
    EXPECT_TRUE(simSide->Taken().empty());

    log.clear();
    loader->UnloadArenaAsset(id, &unload2);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(log, (Log{"unload2 done", "removed", "unloaded"}));
    EXPECT_EQ(simSide->Taken(), (Log{"dreg", "callback"}));
    EXPECT_FALSE(Registered(id));
}

TEST_F(Activation, AnUnloadQueuedBehindALoadOfTheSameIdWaitsForIt) {
    const std::string name = Put("behind.arena", ArenaBytes());
    const cAssetID id = 0xBE;
    Requester load(&log, "load"), unload(&log, "unload");
    Files().Hold("behind.arena");
    loader->LoadArenaAsset(name.c_str(), id, nullptr, &load);
    loader->UnloadArenaAsset(id, &unload);
    loader->Update();
    Files().Reached();
    for (int i = 0; i < 5; ++i) loader->Update();
    EXPECT_TRUE(log.empty()) << "the unload did not start beside the load";
    Files().Release();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(log, (Log{"loaded", "load done", "added", "unload done", "removed", "unloaded"}));
    EXPECT_EQ(simSide->Taken(), (Log{"reg", "callback", "dreg", "callback"}));
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(manager->GetLoadedCount(id), 0);
}

TEST_F(Activation, ANinthRequestWaitsAndStartsInTheUpdateThatFreesASlot) {
    const std::string shared = Put("ninth.arena", ArenaBytes());
    loader->LoadArenaAsset(shared.c_str(), 9, nullptr, nullptr);
    ASSERT_TRUE(Settle());
    simSide->Taken();

    // Eight loads that stay active: their activations wait for the held simulation queue.
    const int handled = simSide->Callbacks();
    sim.mMutex.Lock();
    std::vector<std::unique_ptr<Requester>> eight;
    for (int i = 0; i < 8; ++i) {
        const std::string name = Put("slot" + std::to_string(i) + ".arena", ArenaBytes());
        eight.push_back(std::make_unique<Requester>(&log, "slot"));
        loader->LoadArenaAsset(name.c_str(), 100 + i, nullptr, eight.back().get());
    }
    Requester ninth(&log, "ninth");
    loader->LoadArenaAsset(shared.c_str(), 9, nullptr, &ninth);  // would complete at once if taken
    ASSERT_TRUE(UpdateUntil([&] {
        for (int i = 0; i < 8; ++i)
            if (manager->GetLoadedCount(100 + i) != 2) return false;
        return true;
    })) << "all eight loaded and waiting for their activation";
    for (int i = 0; i < 5; ++i) loader->Update();
    EXPECT_EQ(ninth.completed, 0);
    sim.mMutex.Unlock();

    ASSERT_TRUE(assman::test::WaitUntil([&] { return simSide->Callbacks() > handled; }));
    loader->Update();
    EXPECT_EQ(ninth.completed, 1) << "taken and done in the update that finished a slot";
    ASSERT_TRUE(Settle());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(eight[i]->completed, 1);

    for (int i = 0; i < 8; ++i) loader->UnloadArenaAsset(100 + i, nullptr);
    loader->UnloadArenaAsset(9, nullptr);
    loader->UnloadArenaAsset(9, nullptr);
    ASSERT_TRUE(Settle());
}

TEST_F(Activation, TheCombinedLoaderWaitsForBothThreadsWhicheverAnswersFirst) {
    Make(Kind::SimPres);
    for (bool simFirst : {true, false}) {
        SCOPED_TRACE(simFirst ? "simulation first" : "presentation first");
        Receiver& early = simFirst ? *simSide : *presSide;
        Events::Queues::ThreadSafeSinglePortBroadcaster& late = simFirst ? static_cast<Events::Queues::ThreadSafeSinglePortBroadcaster&>(pres) : sim;
        const std::string name = Put(simFirst ? "both1.arena" : "both2.arena", ArenaBytes());
        const cAssetID id = simFirst ? 0xA1 : 0xA2;
        Requester load(&log, "load"), unload(&log, "unload");

        late.mMutex.Lock();
        int handled = early.Callbacks();
        loader->LoadArenaAsset(name.c_str(), id, nullptr, &load);
        ASSERT_TRUE(UpdateUntil([&] { return early.Callbacks() > handled; }));
        for (int i = 0; i < 5; ++i) loader->Update();
        EXPECT_EQ(load.completed, 0) << "one thread has not handled its registration";
        EXPECT_EQ(manager->GetLoadedCount(id), 2) << "the load count is raised once for both threads";
        late.mMutex.Unlock();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(load.completed, 1);
        EXPECT_EQ(manager->GetLoadedCount(id), 2);

        late.mMutex.Lock();
        handled = early.Callbacks();
        loader->UnloadArenaAsset(id, &unload);
        ASSERT_TRUE(Run([&] { return early.Callbacks() > handled; }));
        for (int i = 0; i < 8; ++i) {
            loader->Update();
            manager->Update();
            manager->UpdateArenaRelease();
        }
        EXPECT_EQ(unload.completed, 0);
        EXPECT_TRUE(Registered(id)) << "nothing goes to the collector before both threads withdrew";
        late.mMutex.Unlock();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(unload.completed, 1);
        EXPECT_FALSE(Registered(id));
        EXPECT_EQ(simSide->Taken(), (Log{"reg", "callback", "dreg", "callback"}));
        EXPECT_EQ(presSide->Taken(), (Log{"reg", "callback", "dreg", "callback"}));
    }
}

TEST_F(Activation, TheCombinedLoaderFinishesEachStepOnceWhileBothThreadsRace) {
    Make(Kind::SimPres);
    const std::string name = Put("race.arena", ArenaBytes());
    Requester requester(&log, "r");
    constexpr int kCycles = 25;
    for (int i = 0; i < kCycles; ++i) {
        loader->LoadArenaAsset(name.c_str(), 0xACE, nullptr, &requester);
        loader->UnloadArenaAsset(0xACE, &requester);
        ASSERT_TRUE(Settle()) << i;
        ASSERT_EQ(requester.completed, 2 * (i + 1)) << i;
    }
    EXPECT_EQ(requester.failed, 0);
    EXPECT_EQ(simSide->Callbacks(), 2 * kCycles);
    EXPECT_EQ(presSide->Callbacks(), 2 * kCycles);
    EXPECT_FALSE(Registered(0xACE));
}

// After the withdrawal no collector pass runs until the test says so: only the hand-over to the
// collector keeps the arena loaded, and the deactivation waits for four passes and a release.
TEST_F(Activation, DeactivationWaitsForTheCollectorAndARelease) {
    const struct {
        const char* name;
        std::vector<int> releaseAfterPasses;
        int completesAfterPass;
    } cases[] = {
        {"a release after every pass", {1, 2, 3, 4, 5, 6}, 4},
        {"releases after passes 3 and 6", {3, 6}, 6},
        {"a release after pass 5 only", {5}, 5},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = Put("collect" + std::to_string(round) + ".arena", ArenaBytes());
        const cAssetID id = 0xD0 + round++;
        loader->LoadArenaAsset(name.c_str(), id, nullptr, nullptr);
        ASSERT_TRUE(Settle());
        simSide->Taken();
        Requester unload(&log, "unload");
        const int handled = simSide->Callbacks();
        loader->UnloadArenaAsset(id, &unload);
        ASSERT_TRUE(UpdateUntil([&] { return simSide->Callbacks() > handled; }));
        EXPECT_EQ(simSide->Taken(), (Log{"dreg", "callback"}));
        EXPECT_TRUE(Registered(id)) << "the withdrawal's reference went only after the collector took one";
        EXPECT_EQ(manager->GetLoadedCount(id), 1) << "the collector's";
        loader->Update();
        for (int pass = 1; pass <= 6; ++pass) {
            manager->Update();
            EXPECT_EQ(Registered(id), pass < 2) << "released by the second pass; pass " << pass;
            for (int r : c.releaseAfterPasses)
                if (r == pass) manager->UpdateArenaRelease();
            loader->Update();
            loader->Update();
            EXPECT_EQ(unload.completed, pass >= c.completesAfterPass ? 1 : 0) << "pass " << pass;
        }
        EXPECT_EQ(manager->GetDeferredArenaCount(), 0u);
        EXPECT_FALSE(loader->IsPendingRequests());
    }
}

TEST_F(Activation, FailedLoadsEndAsMissingTellTheRequesterAndLeaveNothingBehind) {
    const Bytes good = ArenaBytes();
    Bytes corrupt = good;
    corrupt[1] ^= 0xFF;
    const Bytes shortHeader(good.begin(), good.begin() + 100);
    const Bytes cut(good.begin(), good.end() - 10);
    const std::string longName = "mem:" + std::string(252, 'n');
    zt::ResourceDescriptor tooBig;
    ASSERT_TRUE(zt::core::arena::Arena::CheckFile(good.data(), uint32_t(good.size()), &tooBig));
    tooBig.m_baseResourceDescriptors[0].m_size += 4096;
    const struct {
        const char* what;
        std::string name;  // empty: a load by id alone
        bool opened;       // a file was opened, so it must have been closed
        bool knownInfo;    // the asset manager knows an info too big for the file
    } cases[] = {
        {"a missing file", "mem:absent.arena", false, false},
        {"a truncated header", Put("truncated.arena", shortHeader), true, false},
        {"a corrupt header", Put("corrupt.arena", corrupt), true, false},
        {"a header that does not fit the file", Put("cut.arena", cut), true, false},
        {"a failed header read", Put("liar.arena", shortHeader, good.size()), true, false},
        {"a name of 256 characters", longName, false, false},
        {"a load by id that nothing named", "", false, false},
        {"a load the asset loader fails", Put("body.arena", good), true, true},
    };
    const std::string againName = Put("again.arena", good);
    uint64_t id = 0xFA11;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        if (c.knownInfo) manager->AddAssetInfo(id, assman::cAssetInfo(assman::kAssetType_Arena, tooBig));
        log.clear();
        const int closes = Files().Closes();
        const int opens = c.name.size() > 4 ? Files().Opens(c.name.substr(4)) : 0;
        Requester requester(&log, "r");
        if (c.name.empty()) loader->LoadArenaAsset(id, nullptr, &requester);
        else loader->LoadArenaAsset(c.name.c_str(), id, nullptr, &requester);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(log, (Log{"missing", "r failed"}));
        EXPECT_EQ(Files().Closes() - closes, c.opened ? 1 : 0) << "every file opened was closed";
        if (c.name == longName) {
            EXPECT_EQ(Files().Opens(c.name.substr(4)), opens) << "nothing opened";
        }
        EXPECT_EQ(loader->GetReferenceCount(id), 0u);
        EXPECT_EQ(manager->GetLoadedCount(id), 0);
        EXPECT_EQ(manager->GetAssetInfoRefCount(id), c.knownInfo ? 1 : 0) << "only the test's own info reference";
        EXPECT_TRUE(simSide->Taken().empty());
        if (c.knownInfo) manager->RemoveAssetInfoRef(id);

        // The id is free again: a sound file loads under it.
        Requester again(&log, "again");
        loader->LoadArenaAsset(againName.c_str(), id, nullptr, &again);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(again.completed, 1);
        EXPECT_TRUE(Registered(id));
        loader->UnloadArenaAsset(id, nullptr);
        ASSERT_TRUE(Settle());
        simSide->Taken();
    }
}

TEST_F(Activation, ALoadByIdAloneReadsTheFileThatAnEarlierLoadNamed) {
    const std::string name = Put("named.arena", ArenaBytes());
    const cAssetID id = 0x1D;
    loader->LoadArenaAsset(name.c_str(), id, nullptr, nullptr);
    ASSERT_TRUE(Settle());
    Requester whileLoaded(&log, "while loaded");
    loader->LoadArenaAsset(id, nullptr, &whileLoaded);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(whileLoaded.completed, 1) << "a referenced arena needs no name";
    loader->UnloadArenaAsset(id, nullptr);
    loader->UnloadArenaAsset(id, nullptr);
    ASSERT_TRUE(Settle());
    ASSERT_FALSE(Registered(id));

    const int opens = Files().Opens("named.arena");
    Requester later(&log, "later");
    loader->LoadArenaAsset(id, nullptr, &later);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(later.completed, 1);
    EXPECT_TRUE(Registered(id));
    EXPECT_EQ(Files().Opens("named.arena") - opens, 2) << "its header and then the file";
    loader->UnloadArenaAsset(id, nullptr);
    ASSERT_TRUE(Settle());
}

// Cuts and bit flips, mostly in the arena record, and files that claim more than they hold:
// every load ends exactly once, a header that does not describe its file always fails, and
// nothing stays open, counted or loaded.
TEST_F(Activation, SeededDamageToTheHeaderEndsEveryLoadCleanly) {
    const Bytes good = ArenaBytes();
    std::mt19937 random(0xAC7137u);
    int succeeded = 0;
    for (int round = 0; round < 120; ++round) {
        Bytes damaged = good;
        if (random() % 3 == 0) {
            damaged.resize(random() % (good.size() + 1));
        } else {
            for (int flips = 1 + int(random() % 3); flips > 0; --flips) {
                const size_t at = random() % 4 ? random() % zt::core::arena::kArenaRecordSize : random() % good.size();
                damaged[at] ^= uint8_t(1u << (random() % 8));
            }
        }
        const uint64_t claimed = random() % 4 == 0 ? good.size() : damaged.size();
        const std::string name = Put("fuzz.arena", damaged, claimed);
        const bool describesFile = claimed == damaged.size() &&
                                   zt::core::arena::Arena::CheckFile(damaged.data(), uint32_t(damaged.size()), nullptr);
        const cAssetID id = 0xF0000 + round;
        const int opens = Files().Opens("fuzz.arena"), closes = Files().Closes();
        Requester requester(&log, "r");
        loader->LoadArenaAsset(name.c_str(), id, nullptr, &requester);
        ASSERT_TRUE(Settle()) << round;
        EXPECT_EQ(requester.completed + requester.failed, 1) << round;
        if (!describesFile) {
            EXPECT_EQ(requester.failed, 1) << round;
        }
        EXPECT_EQ(requester.completed == 1, Registered(id)) << round;
        EXPECT_EQ(Files().Closes() - closes, Files().Opens("fuzz.arena") - opens) << round;
        if (requester.completed) {
            ++succeeded;
            loader->UnloadArenaAsset(id, nullptr);
            ASSERT_TRUE(Settle()) << round;
        }
        EXPECT_EQ(loader->GetReferenceCount(id), 0u) << round;
        EXPECT_EQ(manager->GetLoadedCount(id), 0) << round;
        EXPECT_EQ(manager->GetAssetInfo(id), nullptr) << round;
    }
    EXPECT_GT(succeeded, 0) << "some damage lies where no check looks";
}

}  // namespace
}  // namespace assets::test
