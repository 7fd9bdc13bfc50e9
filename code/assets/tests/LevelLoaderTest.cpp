#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "assman/AssetStreamer.h"
#include "code/assets/GameAssetManager.h"
#include "eventsys/EventSys.h"
#include "packages/vyk/assets/tests/StreamTestSupport.h"
#include "thread/Thread.h"

namespace assets::test {
namespace {

ws::Collection Collection(uint64_t id, const std::string& file, std::vector<ws::Asset> assets) {
    ws::Collection c;
    c.id = id;
    c.file = file;
    c.assets = std::move(assets);
    return c;
}

class LevelLoader : public ::testing::Test {
public:
    void SetUp() override {
        StreamDisc();
        EventSys::ClearQueues(-1);
        game = std::make_unique<cGameAssetManager>(&registry, &StreamDisc(), sim, pres);
        simulation = std::make_unique<TestSimulation>(sim, game.get());
        presentation = std::make_unique<TestPresentation>(pres, game.get());
    }
    void TearDown() override {
        simulation.reset();
        presentation.reset();
        game.reset();
        EventSys::ClearQueues(-1);
    }

    // data/level/NAME/NAME_Pres and _Sim, with the collections given, and the texture arenas.
    void PutLevel(const std::string& name, std::vector<ws::Collection> pres, std::vector<ws::Collection> sim,
                  bool levelTextures = true) {
        ws::Output out;
        ws::Stream p, s;
        p.name = name + "_Pres";
        p.collections = std::move(pres);
        s.name = name + "_Sim";
        s.format = assman::kStreamFormat_Compressed;
        s.collections = std::move(sim);
        ws::Write(p, out);
        ws::Write(s, out);
        PutOnDisc("data/level/" + name, out);
        ws::Output textures;
        textures.files["common.rg2"] = ArenaAsset(0, 0x501, 64).data;
        if (levelTextures) textures.files[name + ".rg2"] = ArenaAsset(0, 0x502, 32).data;
        PutOnDisc("data/content/textures", textures);
    }
    // What the presentation thread does after an unload, then the collector's passes.
    void Settle() {
        pres.Dispatch();
        sim.Dispatch();
        for (int i = 0; i < 3; ++i) game->cVykAssetManager::Update();
        game->UpdateArenaRelease();
    }
    void ExpectEverythingGone(const std::vector<uint64_t>& collections) {
        for (uint64_t c : collections) EXPECT_EQ(game->GetAssetStreamer()->GetCollectionLoadedCount(c), 0u) << c;
        EXPECT_EQ(registry.Count(), 0u);
        EXPECT_EQ(game->GetNumCollectionsLoading(), 0u);
        EXPECT_EQ(game->GetNumCollectionsUnloading(), 0u);
        EXPECT_EQ(game->GetAssetInfoRefCount(assman::FilenameToAssetID("common.rg2")), 0);
    }

    assman::cAssetRegistry registry;
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    std::unique_ptr<cGameAssetManager> game;
    std::unique_ptr<TestSimulation> simulation;
    std::unique_ptr<TestPresentation> presentation;
};

TEST_F(LevelLoader, ALevelLoadsPresentationFirstAndUnloadsWhole) {
    PutLevel("alpha", {Collection(1, "pres", {ArenaAsset(11, 0x601, 64)}), Collection(2, "pres", {PlainAsset(21, 40)})},
             {Collection(3, "sim", {PlainAsset(31, 500)}), Collection(4, "sim", {ArenaAsset(41, 0x602, 16)})});
    ASSERT_TRUE(game->SyncLoadLevel("alpha"));
    EXPECT_LT(uint64_t(game->GetPresStreamID()), uint64_t(game->GetSimStreamID())) << "the _Pres stream opens first";
    std::vector<std::string> regs;
    for (const std::string& line : simulation->log)
        if (line.rfind("reg ", 0) == 0) regs.push_back(line);
    EXPECT_EQ(regs, (std::vector<std::string>{"reg 1", "reg 2", "reg 3", "reg 4"}));
    for (uint64_t c : {1, 2, 3, 4}) EXPECT_EQ(game->GetAssetStreamer()->GetCollectionLoadedCount(c), 3u) << c;
    EXPECT_EQ(game->GetNumCollectionsLoading(), 0u);
    EXPECT_NE(game->GetAsset(assman::FilenameToAssetID("common.rg2")), nullptr);
    EXPECT_NE(game->GetAsset(assman::FilenameToAssetID("alpha.rg2")), nullptr);
    EXPECT_EQ(simulation->arenas, (std::map<uint64_t, int>{{11, 1}, {41, 1}}));

    const int32_t before = game->GetGarbageCollectIndex();
    game->SyncUnloadLevel();
    EXPECT_GE(game->GetGarbageCollectIndex() - before, 4) << "four collector passes after the withdrawal";
    EXPECT_TRUE(simulation->arenas.empty());
    Settle();
    ExpectEverythingGone({1, 2, 3, 4});
}

TEST_F(LevelLoader, ABrokenLevelLoadsFalseAndStillUnloads) {
    const struct {
        const char* name;
        const char* remove;  // a file taken off the disc after writing
    } table[] = {
        {"nosim", "data/level/nosim/nosim_Sim.wsm"},
        {"nopres", "data/level/nopres/nopres_Pres.wst"},
        {"nodata", "data/level/nodata/sim.wsf"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        PutLevel(row.name, {Collection(100, "pres", {PlainAsset(101, 40)})},
                 {Collection(200, "sim", {PlainAsset(201, 40)}), Collection(300, "other", {PlainAsset(301, 40)})});
        RemoveFromDisc(row.remove);
        EXPECT_FALSE(game->SyncLoadLevel(row.name));
        EXPECT_EQ(game->GetNumCollectionsLoading(), 0u);
        game->SyncUnloadLevel();
        Settle();
        ExpectEverythingGone({100, 200, 300});
    }
}

TEST_F(LevelLoader, NamesThatAreNotOneFolderAreRefused) {
    for (const std::string& name : std::vector<std::string>{"", "a/b", "a\\b", "..", "x..y", "c:d", std::string(65, 'n')}) {
        EXPECT_FALSE(game->SyncLoadLevel(name.c_str())) << name;
        EXPECT_EQ(uint64_t(game->GetPresStreamID()), assman::kInvalidHashID) << name;
    }
    EXPECT_FALSE(game->SyncLoadLevel(nullptr));
}

TEST_F(LevelLoader, AMissingLevelTextureArenaIsSkipped) {
    PutLevel("bare", {Collection(400, "pres", {PlainAsset(401, 40)})}, {}, false);
    RemoveFromDisc("data/content/textures/bare.rg2");
    EXPECT_TRUE(game->SyncLoadLevel("bare"));
    EXPECT_EQ(game->GetAsset(assman::FilenameToAssetID("bare.rg2")), nullptr);
    EXPECT_EQ(game->GetAssetInfoRefCount(assman::FilenameToAssetID("bare.rg2")), 0);
    EXPECT_NE(game->GetAsset(assman::FilenameToAssetID("common.rg2")), nullptr);
    game->SyncUnloadLevel();
    Settle();
    ExpectEverythingGone({400});
}

TEST_F(LevelLoader, OneCompletionIsReportedPerUpdateUnloadsFirst) {
    // Completions of collections that are not loaded: only the order of the messages matters here.
    simulation.reset();
    struct Log {
        std::vector<std::string> lines;
        void OnReg(const cMsgAssetSimRegCollection& m) { lines.push_back("reg " + std::to_string(uint64_t(m.fCollectionID))); }
        void OnDReg(const cMsgAssetSimDRegCollection& m) { lines.push_back("dreg " + std::to_string(uint64_t(m.fCollectionID))); }
    } log;
    HHANDLER handles[] = {sim.AddHandler<cMsgAssetSimRegCollection, Log, Log>(&log, &Log::OnReg, 0),
                          sim.AddHandler<cMsgAssetSimDRegCollection, Log, Log>(&log, &Log::OnDReg, 0)};
    game->mLoadCollectionCallback.OnComplete(7);
    game->mLoadCollectionCallback.OnComplete(8);
    game->mUnloadCollectionCallback.OnComplete(9);
    for (const char* expected : {"dreg 9", "reg 7", "reg 8"}) {
        game->UpdateAssetStreamManager();
        sim.Dispatch();
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.back(), expected);
    }
    EXPECT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(game->GetPendingCompletions(), 0u);
    for (HHANDLER h : handles) Postrel::Handler::Destroy(h);
    EventSys::ClearQueues(-1);  // the presentation's halves, whose callbacks would count wrongly
}

TEST_F(LevelLoader, AnUpdateThatStartsDuringAnotherReturnsAtOnce) {
    PutLevel("guard", {Collection(500, "pres", {PlainAsset(501, 40)})}, {});
    ASSERT_TRUE(game->SyncLoadLevel("guard"));
    struct Reenter : assman::cAssetRequestCallback {
        cGameAssetManager* game;
        uint32_t pendingAfterInner = 99;
        void OnComplete(assman::cAssetID) override {
            game->UpdateAssetStreamManager();
            pendingAfterInner = game->GetPendingCompletions();
        }
    } reenter;
    reenter.game = game.get();
    game->mLoadCollectionCallback.OnComplete(500);  // one completion waiting
    game->GetAssetStreamManager()->LoadCollection(500, &reenter);  // served at once: it is loaded
    game->UpdateAssetStreamManager();
    EXPECT_EQ(reenter.pendingAfterInner, 1u) << "the inner update reported nothing";
    EXPECT_EQ(game->GetPendingCompletions(), 0u) << "the outer one did";
    // The extra load and the extra announcement hold three references; their messages are dropped.
    EventSys::ClearQueues(-1);
    for (int i = 0; i < 3; ++i) game->GetAssetStreamer()->DownCollectionLoadedCount(500);
    game->SyncUnloadLevel();
    Settle();
    ExpectEverythingGone({500});
}

TEST_F(LevelLoader, ALoadThreadLoadsWhileTheMainThreadUpdates) {
    std::vector<ws::Collection> pres, sim;
    for (uint64_t c = 0; c < 4; ++c) {
        pres.push_back(Collection(600 + c, "p", {ArenaAsset(6000 + c, 0x700 + uint32_t(c), 48), PlainAsset(6100 + c, 300)}));
        sim.push_back(Collection(650 + c, "s", {PlainAsset(6500 + c, 900)}));
    }
    PutLevel("threaded", pres, sim);
    struct Load {
        cGameAssetManager* game;
        std::atomic<int> result{0};
        static int32_t Run(void* context) {
            auto* self = static_cast<Load*>(context);
            self->result.store(self->game->SyncLoadLevel("threaded") ? 1 : 2);
            return 0;
        }
    } load;
    load.game = game.get();
    Qe::Thread::Thread thread;
    ASSERT_NE(thread.Begin(&Load::Run, &load), nullptr);
    for (int i = 0; i < 100000 && load.result.load() == 0; ++i) {
        game->Update();
        Qe::Thread::ThreadSleep(1);
    }
    thread.WaitForEnd();
    EXPECT_EQ(load.result.load(), 1);
    game->SyncUnloadLevel();
    Settle();
    std::vector<uint64_t> all;
    for (uint64_t c = 0; c < 4; ++c) all.push_back(600 + c), all.push_back(650 + c);
    ExpectEverythingGone(all);
}

}  // namespace
}  // namespace assets::test
