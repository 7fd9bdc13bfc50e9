#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "StreamTestSupport.h"
#include "assets/WorldStreamFile.h"
#include "dizov/FileLoader.h"
#include "tests/support/TestPlatform.h"
#include "thread/Thread.h"

namespace assets::test {
namespace {

void PutBe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

ws::Collection Collection(uint64_t id, const std::string& file, std::vector<ws::Asset> assets,
                          uint64_t parent = assman::kInvalidCollectionID) {
    ws::Collection c;
    c.id = id;
    c.file = file;
    c.parent = parent;
    c.assets = std::move(assets);
    return c;
}

class StreamManager : public StreamTest {
public:  // the load thread of one test reaches in
    void SetUp() override {
        StreamTest::SetUp();
        MakeStreamer(0x3968E0, 0x40000);
        streams = std::make_unique<cAssetStreamManager>(streamer.get(), &StreamDisc(), sim, pres);
        simulation = std::make_unique<TestSimulation>(sim, manager);
        presentation = std::make_unique<TestPresentation>(pres, manager);
        giveBack = std::make_unique<GiveBack>(streamer.get());
    }
    void TearDown() override {
        simulation.reset();
        presentation.reset();
        streams.reset();
        StreamTest::TearDown();
    }

    // Writes the stream into `folder` and opens it; returns its id.
    assman::cHashedID Open(const std::string& folder, const ws::Stream& stream,
                           const std::function<void(ws::Output&)>& damage = {}) {
        ws::Output out;
        ws::Write(stream, out);
        if (damage) damage(out);
        path = PutOnDisc(folder, out);
        return streams->LoadStream(path.c_str(), (path + stream.name).c_str());
    }
    // Manager updates and both threads' dispatches until `done`.
    template <typename F> bool Pump(F done, int bound = 20000) {
        for (int i = 0; i < bound; ++i) {
            if (done()) return true;
            streams->Update();
            sim.Dispatch();
            pres.Dispatch();
            Qe::Thread::ThreadSleep(1);
        }
        return done();
    }
    bool Loaded(assman::cHashedID id) {
        return Pump([&] { return streams->IsStreamLoaded(id); });
    }
    bool Idle() {
        return Pump([&] { return streamer->IsIdle() && sim.Dispatch() == 0 && pres.Dispatch() == 0; });
    }

    // Loads a collection as the level loader does: announced to both threads on completion; the
    // threads' registration callbacks only count.
    struct Announce : assman::cAssetRequestCallback {
        StreamManager* t;
        std::vector<uint64_t> done;
        Recorder registered;
        void OnComplete(assman::cAssetID id) override {
            done.push_back(id);
            t->streams->NotifyCollectionReg(id, &registered, &registered, false);
        }
    };
    void Withdraw(assman::cAssetID id) {
        streams->NotifyCollectionDReg(id, giveBack.get(), giveBack.get());
        streams->UnloadCollection(id, nullptr);
    }

    std::unique_ptr<cAssetStreamManager> streams;
    std::unique_ptr<TestSimulation> simulation;
    std::unique_ptr<TestPresentation> presentation;
    std::unique_ptr<GiveBack> giveBack;
    std::string path;
};

ws::Stream Level(const std::string& name, std::vector<ws::Collection> collections, uint32_t format = 0) {
    ws::Stream s;
    s.name = name;
    s.format = format;
    s.stamp = 0x1234;
    s.collections = std::move(collections);
    return s;
}

TEST_F(StreamManager, AStreamAddsItsMapAndTableAndTakesThemOutOnTheThirdUpdate) {
    const ws::Stream s = Level("lvl_Sim", {Collection(1, "a", {PlainAsset(11, 100), PlainAsset(12, 40)}),
                                           Collection(2, "b", {PlainAsset(21, 64)}, 1)});
    const assman::cHashedID id = Open("open", s);
    ASSERT_TRUE(Loaded(id));
    const cGameStream::tCollectionVector ids = streams->GetCollectionVector(id);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0].mID, 1u);
    EXPECT_EQ(ids[1].mID, 2u);
    assman::cCollectionMapInfo info;
    ASSERT_TRUE(streamer->GetCollectionMapInfo(2, &info));
    EXPECT_EQ(std::string(info.mFilename), path + "b.wsf");
    EXPECT_EQ(info.mNumAssets, 1);
    EXPECT_EQ(info.mOffset, 0u);
    const assman::cAssetInfo* asset = manager->GetAssetInfo(12);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->mAssetType, kStreamTestType);
    EXPECT_EQ(asset->mAssetResourceDescriptor.m_baseResourceDescriptors[0].m_size, 40u);
    assman::cAssetID parent;
    EXPECT_TRUE(streams->GetParent(2, &parent));
    EXPECT_EQ(uint64_t(parent), 1u);
    EXPECT_FALSE(streams->GetParent(1, &parent)) << "the invalid id means no parent";

    streams->UnloadStream(id);
    for (int update = 1; update <= 3; ++update) {
        EXPECT_FALSE(streams->IsStreamUnloaded(id)) << update;
        streams->Update();
    }
    EXPECT_TRUE(streams->IsStreamUnloaded(id));
    EXPECT_FALSE(streamer->GetCollectionMapInfo(1, nullptr));
    EXPECT_EQ(manager->GetAssetInfo(11), nullptr);
    EXPECT_FALSE(streams->GetParent(2, &parent));
}

TEST_F(StreamManager, AnUnloadAskedDuringAReadTakesEffectWhenTheReadEnds) {
    const ws::Stream s = Level("lvl_Pres", {Collection(3, "c", {PlainAsset(31, 10)})});
    // During the map read: the collections are never added.
    assman::cHashedID id = Open("during-map", s);
    streams->Update();  // the map's read starts
    streams->UnloadStream(id);
    ASSERT_TRUE(Pump([&] {
        EXPECT_FALSE(streamer->GetCollectionMapInfo(3, nullptr));
        return streams->IsStreamUnloaded(id);
    }));
    EXPECT_EQ(manager->GetAssetInfo(31), nullptr);

    // During the table read: the map's collections go again, no asset info is added.
    id = Open("during-table", s);
    ASSERT_TRUE(Pump([&] { return streamer->GetCollectionMapInfo(3, nullptr); }));
    streams->UnloadStream(id);
    ASSERT_TRUE(Pump([&] {
        EXPECT_EQ(manager->GetAssetInfo(31), nullptr);
        return streams->IsStreamUnloaded(id);
    }));
    EXPECT_FALSE(streamer->GetCollectionMapInfo(3, nullptr));
}

TEST_F(StreamManager, AtMostThreeStreamsAndUnknownIdsAreRefused) {
    const ws::Stream s = Level("three", {Collection(4, "d", {PlainAsset(41, 10)})});
    std::vector<assman::cHashedID> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(Open("three-" + std::to_string(i), s));
    EXPECT_NE(uint64_t(ids[0]), uint64_t(ids[1]));
    EXPECT_NE(uint64_t(ids[1]), uint64_t(ids[2]));
    EXPECT_EQ(uint64_t(Open("three-3", s)), assman::kInvalidHashID);

    const assman::cHashedID unknown(0xABCDEF);
    EXPECT_FALSE(streams->IsStreamLoaded(unknown));
    EXPECT_FALSE(streams->IsStreamFailed(unknown));
    EXPECT_TRUE(streams->GetCollectionVector(unknown).empty());
    streams->UnloadStream(unknown);
    EXPECT_TRUE(streams->IsStreamUnloaded(unknown));

    for (assman::cHashedID id : ids) ASSERT_TRUE(Loaded(id));
    streams->UnloadStream(ids[1]);
    ASSERT_TRUE(Pump([&] { return streams->IsStreamUnloaded(ids[1]); }));
    const assman::cHashedID again = Open("three-4", s);
    EXPECT_NE(uint64_t(again), assman::kInvalidHashID) << "a stream that has unwound is free again";
    ASSERT_TRUE(Loaded(again));
    for (assman::cHashedID id : {ids[0], ids[2], again}) streams->UnloadStream(id);
    ASSERT_TRUE(Pump([&] { return streams->IsStreamUnloaded(ids[0]) && streams->IsStreamUnloaded(again); }));
}

TEST_F(StreamManager, AMapOrTableThatCannotBeUsedFailsTheStream) {
    using Damage = std::function<void(ws::Output&)>;
    const struct {
        const char* name;
        Damage damage;
        bool mapApplied;
    } table[] = {
        {"missing map", [](ws::Output& o) { o.files.erase("f.wsm"); }, false},
        {"map shorter than its header", [](ws::Output& o) { o.files["f.wsm"].resize(20); }, false},
        {"map shorter than its count", [](ws::Output& o) { PutBe32(o.files["f.wsm"], 16, 3); }, false},
        {"more collections than fit",
         [](ws::Output& o) {
             o.files["f.wsm"].resize(32 + 1025 * 104);
             PutBe32(o.files["f.wsm"], 16, 1025);
         },
         false},
        {"unknown format", [](ws::Output& o) { PutBe32(o.files["f.wsm"], 20, 7); }, false},
        {"missing table", [](ws::Output& o) { o.files.erase("f.wst"); }, true},
        {"table shorter than its count", [](ws::Output& o) { PutBe32(o.files["f.wst"], 16, 9); }, true},
        {"alignment not a power of two", [](ws::Output& o) { PutBe32(o.files["f.wst"], 24 + 20, 3); }, true},
    };
    int k = 0;
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const ws::Stream s = Level("f", {Collection(5, "e", {PlainAsset(51, 10)}), Collection(6, "e", {PlainAsset(61, 10)})});
        const assman::cHashedID id = Open("failed-" + std::to_string(k++), s, row.damage);
        ASSERT_TRUE(Pump([&] { return streams->IsStreamFailed(id); }));
        EXPECT_FALSE(streams->IsStreamLoaded(id));
        EXPECT_EQ(streamer->GetCollectionMapInfo(5, nullptr), row.mapApplied);
        EXPECT_EQ(manager->GetAssetInfo(51), nullptr);
        streams->UnloadStream(id);
        ASSERT_TRUE(Pump([&] { return streams->IsStreamUnloaded(id); }));
        EXPECT_FALSE(streamer->GetCollectionMapInfo(5, nullptr));
        EXPECT_FALSE(streams->GetParent(6, nullptr));
    }
}

TEST_F(StreamManager, ACollectionWhoseDataFileCannotBeNamedFailsToLoad) {
    const ws::Stream s = Level("names", {Collection(7, std::string(76, 'n'), {PlainAsset(71, 10)}),
                                         Collection(8, std::string(75, 'm'), {PlainAsset(81, 10)})});
    const assman::cHashedID id = Open("names-with-a-longer-folder", s);
    ASSERT_TRUE(Loaded(id));
    EXPECT_FALSE(streamer->GetCollectionMapInfo(7, nullptr)) << "the file field has no terminator";
    EXPECT_FALSE(streamer->GetCollectionMapInfo(8, nullptr)) << "the data path passes 95 characters";
    EXPECT_EQ(streams->GetCollectionVector(id).size(), 2u) << "both are still listed";
    Recorder r;
    streams->LoadCollection(7, &r);
    streams->LoadCollection(8, &r);
    ASSERT_TRUE(Pump([&] { return r.failed.load() == 2; }));
    streams->UnloadStream(id);
    ASSERT_TRUE(Pump([&] { return streams->IsStreamUnloaded(id); }));
}

TEST_F(StreamManager, ParentsLoadFirstAreAnnouncedOnceAndAreWithdrawnLast) {
    const ws::Stream s = Level("family", {Collection(100, "p", {ArenaAsset(101, 0x61, 64)}),
                                          Collection(200, "c", {ArenaAsset(201, 0x62, 64)}, 100),
                                          Collection(300, "c", {PlainAsset(301, 64)}, 100)});
    const assman::cHashedID id = Open("family", s);
    ASSERT_TRUE(Loaded(id));
    Announce announce;
    announce.t = this;
    streams->LoadCollection(200, &announce);
    streams->LoadCollection(300, &announce);
    ASSERT_TRUE(Pump([&] { return announce.done.size() == 2; }));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(simulation->log, (std::vector<std::string>{"reg 100", "callback 100", "reg 200", "callback 200", "reg 300",
                                                         "callback 300"}));
    EXPECT_EQ(presentation->log,
              (std::vector<std::string>{"collection 100", "own reg 100", "callback 100", "collection 200", "own reg 200",
                                        "callback 200", "collection 300", "own reg 300", "callback 300"}));
    EXPECT_EQ(simulation->arenas, (std::map<uint64_t, int>{{101, 1}, {201, 1}}));
    EXPECT_EQ(presentation->arenas, (std::map<uint64_t, int>{{101, 1}, {201, 1}}));
    EXPECT_EQ(streams->GetParentCount(100), 2u);
    EXPECT_EQ(streamer->GetCollectionLoadedCount(100), 4u) << "two child loads and the two announcements";

    simulation->log.clear();
    Withdraw(200);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(simulation->log, (std::vector<std::string>{"dreg 200", "callback 200"})) << "the parent stays";
    EXPECT_EQ(streams->GetParentCount(100), 1u);
    EXPECT_EQ(streamer->GetCollectionLoadedCount(200), 0u);
    Withdraw(300);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(simulation->log, (std::vector<std::string>{"dreg 200", "callback 200", "dreg 300", "callback 300", "dreg 100",
                                                         "callback 100"}));
    EXPECT_TRUE(simulation->arenas.empty());
    EXPECT_TRUE(presentation->arenas.empty());
    for (uint64_t c : {100, 200, 300}) EXPECT_EQ(streamer->GetCollectionLoadedCount(c), 0u) << c;
    EXPECT_EQ(streams->GetParentCount(100), 0u);
    streams->UnloadStream(id);
    ASSERT_TRUE(Pump([&] { return streams->IsStreamUnloaded(id); }));
    Collect();
    EXPECT_EQ(registry.Count(), baseRegistryCount);
    for (uint64_t a : {101, 201, 301}) EXPECT_EQ(manager->GetLoadedCount(a), 0) << a;
}

TEST_F(StreamManager, AThreeLevelChainBringsEveryCountBackToZero) {
    const ws::Stream s = Level("chain", {Collection(10, "g", {PlainAsset(1001, 8)}), Collection(20, "p", {PlainAsset(2001, 8)}, 10),
                                         Collection(30, "c", {PlainAsset(3001, 8)}, 20)});
    const assman::cHashedID id = Open("chain", s);
    ASSERT_TRUE(Loaded(id));
    Announce announce;
    announce.t = this;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        simulation->log.clear();
        streams->LoadCollection(30, &announce);
        ASSERT_TRUE(Pump([&] { return streamer->GetCollectionLoadedCount(30) == 3; }));
        ASSERT_TRUE(Idle());
        EXPECT_EQ(simulation->log, (std::vector<std::string>{"reg 10", "callback 10", "reg 20", "callback 20", "reg 30",
                                                             "callback 30"}));
        EXPECT_EQ(streams->GetParentCount(10), 1u);
        EXPECT_EQ(streams->GetParentCount(20), 1u);
        Withdraw(30);
        ASSERT_TRUE(Idle());
        for (uint64_t c : {10, 20, 30}) EXPECT_EQ(streamer->GetCollectionLoadedCount(c), 0u) << c;
        EXPECT_EQ(streams->GetParentCount(10), 0u);
        EXPECT_EQ(streams->GetParentCount(20), 0u);
        Collect();
        EXPECT_EQ(registry.Count(), baseRegistryCount);
    }
    streams->UnloadStream(id);
    ASSERT_TRUE(Pump([&] { return streams->IsStreamUnloaded(id); }));
}

TEST_F(StreamManager, AParentLinkThatWouldCloseALoopIsRefused) {
    EXPECT_FALSE(streams->AddParent(5, 5));
    EXPECT_TRUE(streams->AddParent(6, 7));
    EXPECT_FALSE(streams->AddParent(7, 6));
    EXPECT_TRUE(streams->AddParent(8, 6));
    EXPECT_FALSE(streams->AddParent(7, 8)) << "7 -> 8 -> 6 -> 7";
    EXPECT_TRUE(streams->AddParent(7, 9));
    assman::cAssetID parent;
    EXPECT_FALSE(streams->GetParent(5, &parent));

    const ws::Stream s = Level("self", {Collection(40, "s", {PlainAsset(4001, 8)}, 40)});
    const assman::cHashedID id = Open("self", s);
    ASSERT_TRUE(Loaded(id));
    EXPECT_FALSE(streams->GetParent(40, &parent)) << "a record naming itself";
    Recorder r;
    streams->LoadCollection(40, &r);
    ASSERT_TRUE(Pump([&] { return r.completed.load() == 1; }));
    streams->UnloadCollection(40, &r);
    ASSERT_TRUE(Pump([&] { return r.completed.load() == 2; }));
    streams->UnloadStream(id);
    ASSERT_TRUE(Pump([&] { return streams->IsStreamUnloaded(id); }));
    Collect();
}

TEST_F(StreamManager, AnnouncingTakesTwoReferencesAndPostsOnBothQueues) {
    const ws::Stream s = Level("notify", {Collection(50, "n", {PlainAsset(5001, 8)})});
    const assman::cHashedID id = Open("notify", s);
    ASSERT_TRUE(Loaded(id));
    Recorder r;
    streams->LoadCollection(50, &r);
    ASSERT_TRUE(Pump([&] { return r.completed.load() == 1; }));
    Recorder registered;
    streams->NotifyCollectionReg(50, &registered, &registered, true);
    EXPECT_EQ(streamer->GetCollectionLoadedCount(50), 3u);
    streams->NotifyCollectionDReg(50, giveBack.get(), giveBack.get());
    EXPECT_EQ(streamer->GetCollectionLoadedCount(50), 3u) << "a withdrawal changes no count";
    sim.Dispatch();
    pres.Dispatch();
    EXPECT_EQ(simulation->log, (std::vector<std::string>{"reg 50", "callback 50", "dreg 50", "callback 50"}));
    EXPECT_EQ(presentation->log, (std::vector<std::string>{"collection 50 deferred", "withdraw 50", "own reg 50", "callback 50",
                                                           "own dreg 50", "callback 50"}));
    EXPECT_EQ(registered.completed, 2);
    EXPECT_EQ(giveBack->calls, 2);
    EXPECT_EQ(streamer->GetCollectionLoadedCount(50), 1u) << "each thread gave its reference back";
    streams->UnloadCollection(50, nullptr);
    streams->Update();
    EXPECT_EQ(streamer->GetCollectionLoadedCount(50), 0u);
    Collect();
    streams->UnloadStream(id);
    ASSERT_TRUE(Pump([&] { return streams->IsStreamUnloaded(id); }));
}

TEST_F(StreamManager, AnUpdateEnteredAgainReturnsAtOnce) {
    const ws::Stream s = Level("guard", {Collection(60, "g", {PlainAsset(6001, 8)}), Collection(61, "h", {PlainAsset(6101, 8)})});
    const assman::cHashedID id = Open("guard", s);
    ASSERT_TRUE(Loaded(id));
    Recorder r;
    streams->LoadCollection(60, &r);
    streams->LoadCollection(61, &r);
    ASSERT_TRUE(Pump([&] { return r.completed.load() == 2; }));
    // Both are loaded: each further load is served within the update that takes it.
    struct Reenter : assman::cAssetRequestCallback {
        cAssetStreamManager* streams;
        Recorder* next;
        int servedDuringInnerUpdate = -1;
        void OnComplete(assman::cAssetID) override {
            streams->Update();
            servedDuringInnerUpdate = next->completed.load();
        }
    } reenter;
    reenter.streams = streams.get();
    Recorder after;
    reenter.next = &after;
    streams->LoadCollection(60, &reenter);
    streams->LoadCollection(61, &after);
    streams->Update();
    EXPECT_EQ(reenter.servedDuringInnerUpdate, 0) << "the inner update did nothing";
    streams->Update();
    EXPECT_EQ(after.completed, 1);
    for (uint64_t c : {60, 60, 61, 61}) streams->UnloadCollection(c, &r);
    ASSERT_TRUE(Pump([&] { return r.completed.load() == 6; }));
    Collect();
    streams->UnloadStream(id);
    ASSERT_TRUE(Pump([&] { return streams->IsStreamUnloaded(id); }));
}

TEST_F(StreamManager, ALoadThreadAndTheMainThreadMayBothUpdate) {
    std::vector<ws::Collection> collections;
    for (uint64_t c = 0; c < 6; ++c) collections.push_back(Collection(700 + c, "t", {PlainAsset(7000 + c, 2000), ArenaAsset(7100 + c, 0x70 + uint32_t(c), 100)}));
    const ws::Stream s = Level("threads", collections, assman::kStreamFormat_Compressed);
    struct LoadThread {
        StreamManager* t;
        std::string name;
        std::atomic<int> result{0};
        static int32_t Run(void* context) {
            auto* self = static_cast<LoadThread*>(context);
            StreamManager* t = self->t;
            const assman::cHashedID id = t->streams->LoadStream(t->path.c_str(), (t->path + self->name).c_str());
            Recorder r;
            bool ok = true;
            corvalo::test::WaitUntil([&] { return t->streams->IsStreamLoaded(id); }, [&] { t->streams->Update(), Qe::Thread::ThreadSleep(1); });
            for (const cGameStream::tCollectionInfo& c : t->streams->GetCollectionVector(id)) t->streams->LoadCollection(c.mID, &r);
            corvalo::test::WaitUntil([&] { return r.completed.load() >= 6; }, [&] { t->streams->Update(), Qe::Thread::ThreadSleep(1); });
            ok = r.completed.load() == 6;
            for (const cGameStream::tCollectionInfo& c : t->streams->GetCollectionVector(id)) t->streams->UnloadCollection(c.mID, &r);
            corvalo::test::WaitUntil([&] { return r.completed.load() >= 12; }, [&] { t->streams->Update(), Qe::Thread::ThreadSleep(1); });
            t->streams->UnloadStream(id);
            corvalo::test::WaitUntil([&] { return t->streams->IsStreamUnloaded(id); }, [&] { t->streams->Update(), Qe::Thread::ThreadSleep(1); });
            self->result.store(ok && r.completed.load() == 12 && t->streams->IsStreamUnloaded(id) ? 1 : 2);
            return 0;
        }
    } load;
    load.t = this;
    load.name = s.name;
    ws::Output out;
    ws::Write(s, out);
    path = PutOnDisc("threads", out);
    Qe::Thread::Thread thread;
    ASSERT_NE(thread.Begin(&LoadThread::Run, &load), nullptr);
    for (int i = 0; i < 100000 && load.result.load() == 0; ++i) {
        streams->Update();
        manager->Update();
        Qe::Thread::ThreadSleep(1);
    }
    thread.WaitForEnd();
    EXPECT_EQ(load.result.load(), 1);
    Collect();
    EXPECT_EQ(registry.Count(), baseRegistryCount);
    for (uint64_t c = 0; c < 6; ++c) EXPECT_EQ(manager->GetLoadedCount(7100 + c), 0);
}

}  // namespace
}  // namespace assets::test

namespace assets::test {
namespace {

TEST_F(StreamManager, ATextDescriptionBuildsAStreamThatLoads) {
    const std::filesystem::path folder = corvalo::test::DiscPath() / "descriptions";
    std::filesystem::create_directories(folder);
    const Bytes blob = Pattern(700, 3);
    corvalo::test::WriteDiscFile("descriptions/blob.bin", blob);
    corvalo::test::WriteDiscFile("descriptions/world.arena", ArenaAsset(0, 0x77, 90).data);
    ws::Output out;
    std::string error;
    ASSERT_TRUE(ws::ParseDescription("# a level\n"
                                     "stream lvl_Sim format compressed stamp 7\n"
                                     "collection 0x900 file lvl\n"
                                     "asset 0x901 type stream-test from blob.bin align 32\n"
                                     "asset 0x902 type arena from world.arena\n",
                                     folder.string(), out, error))
        << error;
    path = PutOnDisc("described", out);
    const assman::cHashedID id = streams->LoadStream(path.c_str(), (path + "lvl_Sim").c_str());
    ASSERT_TRUE(Loaded(id));
    const assman::cAssetInfo* info = manager->GetAssetInfo(0x901);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mAssetResourceDescriptor.m_baseResourceDescriptors[0].m_alignment, 32u);
    ASSERT_NE(manager->GetAssetInfo(0x902), nullptr);
    EXPECT_EQ(manager->GetAssetInfo(0x902)->mAssetType, assman::kAssetType_Arena);
    Recorder r;
    streams->LoadCollection(0x900, &r);
    ASSERT_TRUE(Pump([&] { return r.completed.load() == 1; }));
    auto* bytes = manager->GetRegistryObject<uint8_t>(0x901);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(Bytes(bytes, bytes + blob.size()), blob);
    EXPECT_EQ(manager->GetLoadedCount(0x902), 1);
    streams->UnloadCollection(0x900, &r);
    ASSERT_TRUE(Pump([&] { return r.completed.load() == 2; }));
    streams->UnloadStream(id);
    ASSERT_TRUE(Pump([&] { return streams->IsStreamUnloaded(id); }));
    Collect();
    EXPECT_EQ(registry.Count(), baseRegistryCount);
}

TEST(WorldStreamDescription, FaultsNameTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } table[] = {
        {"collection 1 file a\n", "line 1: collection before any stream"},
        {"stream s\nasset 1 type t from x\n", "line 2: asset before any collection"},
        {"stream s format zip\n", "line 1: unknown format zip"},
        {"stream s\ncollection 1\n", "line 2: collection ID file FILE [parent ID] [count N]"},
        {"stream s\ncollection 1 file a\nasset 2 type arena from /nonexistent/x\n", "line 3: cannot read /nonexistent/x"},
        {"stream s\n\n# nothing\nwobble\n", "line 4: unknown line wobble"},
        {"stream s\ntruncate a.wsf 3\n", "line 2: truncate: no file a.wsf"},
    };
    for (const auto& row : table) {
        ws::Output out;
        std::string error;
        EXPECT_FALSE(ws::ParseDescription(row.text, ".", out, error)) << row.text;
        EXPECT_EQ(error, row.error) << row.text;
    }
}

TEST(WorldStreamDescription, DumpsRefuseWhatDoesNotHoldTogether) {
    ws::Stream s;
    s.name = "d";
    ws::Collection c;
    c.id = 1;
    c.file = "f";
    c.assets = {PlainAsset(2, 40)};
    s.collections = {c};
    ws::Output out;
    ws::Write(s, out);
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    for (const char* name : {"d.wsm", "d.wst", "f.wsf"}) EXPECT_TRUE(ws::Dump(name, out.files[name], sink)) << name;
    for (const char* name : {"d.wsm", "d.wst", "f.wsf"}) {
        Bytes cut = out.files[name];
        cut.resize(cut.size() - 1);
        EXPECT_FALSE(ws::Dump(name, cut, sink)) << name;
    }
    EXPECT_FALSE(ws::Dump("f.bin", out.files["f.wsf"], sink));
    std::fclose(sink);
}

}  // namespace
}  // namespace assets::test
