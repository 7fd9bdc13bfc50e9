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
#include "didarez/Didarez.h"
#include "didarez/WorldRender.h"
#include "dizov/XAllocator.h"
#include "tools/worlddata/WorldDataWriter.h"
#include "vykrender/TextureMan.h"
#include "ztcore/ConsoleAddress.h"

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
    struct Arenas {
        std::vector<uint64_t> ids;
        void OnReg(const cMsgAssetPresRegArena& m) { ids.push_back(m.fArenaID); }
    } arenas;
    HHANDLER handle = pres.AddHandler<cMsgAssetPresRegArena, Arenas, Arenas>(&arenas, &Arenas::OnReg, 0);
    ASSERT_TRUE(game->SyncLoadLevel("alpha"));
    pres.Dispatch();
    EXPECT_EQ(arenas.ids, (std::vector<uint64_t>{assman::FilenameToAssetID("common.rg2"), assman::FilenameToAssetID("alpha.rg2")}))
        << "the shared texture arena first";
    Postrel::Handler::Destroy(handle);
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

    // Known but not on the disc: the load itself fails, which ends the wait just as well.
    const assman::cAssetID bare = assman::FilenameToAssetID("bare.rg2");
    game->AddAssetInfo(bare, assman::cAssetInfo(assman::kAssetType_Arena, zt::ResourceDescriptor(256, 16)));
    EXPECT_TRUE(game->SyncLoadLevel("bare"));
    EXPECT_EQ(game->GetAsset(bare), nullptr);
    EXPECT_EQ(game->GetAssetInfoRefCount(bare), 1) << "the skipped load gave its reference back";
    game->SyncUnloadLevel();
    Settle();
    EXPECT_EQ(game->GetAssetInfoRefCount(bare), 1) << "a skipped arena is not unloaded";
    game->RemoveAssetInfoRef(bare);
    ExpectEverythingGone({400});
}

TEST_F(LevelLoader, TheSharedTextureArenasEnvironmentRecordsShowAsTexturesAndStillUnload) {
    using namespace corvalo::tools::worlddata;
    constexpr uint64_t kList = 0xE000, kHouse = 0xE001, kShed = 0xE002;
    PutLevel("retype", {Collection(800, "pres", {PlainAsset(801, 40)})}, {});
    WorldDataWriter w(0x7B01);
    const uint32_t environment = w.AddInstances(didarez::kAssetType_Instance_Environment,
                                                {{kHouse, 1, kNoId, kNoId, kNoId, "house", "", "", ""},
                                                 {kShed, 2, kNoId, kNoId, kNoId, "shed", "", "", ""}});
    w.AddTableOfContents({{"env", kList, didarez::ZTOBJECTTYPE_INSTANCEDATA, environment}}, {});
    ws::Output textures;
    textures.files["common.rg2"] = w.Write();
    PutOnDisc("data/content/textures", textures);

    ASSERT_TRUE(game->SyncLoadLevel("retype"));
    cArena* arena = game->GetRegistryObject<cArena>(assman::FilenameToAssetID("common.rg2"));
    ASSERT_NE(arena, nullptr);
    std::vector<uint64_t> shown;
    for (auto it = arena->Begin(kAssetType_Texture); it.Asset(); it.Next(kAssetType_Texture)) {
        shown.push_back(it.Asset()->mAssetID);
        EXPECT_EQ(it.Asset()->mAssetData, registry.GetAsset(it.Asset()->mAssetID)->mAssetData) << "the same data";
    }
    EXPECT_EQ(shown, (std::vector<uint64_t>{kHouse, kShed})) << "the list shows them as textures";
    EXPECT_EQ(arena->Begin(kAssetType_EnviroInstance).Asset(), nullptr);
    for (uint64_t id : {kHouse, kShed}) {
        assman::cAsset* record = registry.GetAsset(id);
        ASSERT_NE(record, nullptr) << id;
        EXPECT_EQ(record->mAssetType, kAssetType_EnviroInstance) << "the registered record is the arena's own";
    }
    game->SyncUnloadLevel();
    Settle();
    EXPECT_EQ(registry.GetAsset(kHouse), nullptr);
    ExpectEverythingGone({800});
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


TEST_F(LevelLoader, MissingTexturesOfThePresentationAreRepaired) {
    using corvalo::tools::worlddata::MaterialRecord;
    constexpr uint64_t kTex = 0xF001, kUnknown = 0xF002, kMissing = 0xF0FF, kMaterials = 0xF100;
    corvalo::tools::worlddata::WorldDataWriter w(0x7A01);
    MaterialRecord mat;
    const auto image = [](uint64_t guid, uint16_t flags = 0) { return MaterialRecord::Channel{"in", flags, 0, guid, "img", {}, 0}; };
    mat.channels = {image(kTex), image(kTex), image(kTex),              // 0 and 1 are never textures to repair
                    image(kTex, 2), image(kUnknown), image(assman::kInvalidAssetID),
                    image(kMissing), image(kTex), image(kTex)};
    mat.materials = {{0, 0, uint32_t(mat.channels.size())}};
    const uint32_t materials = w.AddMaterials(mat);
    w.AddTableOfContents({{"mat", kMaterials, didarez::ZTOBJECTTYPE_RENDERMATERIALDATA, materials}}, {});
    ws::Asset arena;
    arena.id = 0xF200;
    arena.type = assman::kAssetType_Arena;
    arena.data = w.Write();
    arena.descriptor = *ws::ArenaDescriptor(arena.data);
    PutLevel("painted", {Collection(700, "pres", {arena})}, {});

    // Two registered textures: the one the material names and the placeholder.
    auto* objects = new (dizov::kMemCategory_Asset, "test textures", 0) uint8_t[64];
    auto* texture = new (dizov::kMemCategory_Asset, "test texture slot", 0) tGameTextureAsset;
    auto* placeholder = new (dizov::kMemCategory_Asset, "test texture slot", 0) tGameTextureAsset;
    texture->mTexture = reinterpret_cast<renderengine::Texture*>(objects);
    placeholder->mTexture = reinterpret_cast<renderengine::Texture*>(objects + 32);
    assman::cAsset* texRecord = game->AddRegistryAsset(kTex, kAssetType_Texture, texture);
    assman::cAsset* missingRecord = game->AddRegistryAsset(kMissing, kAssetType_Texture, placeholder);
    dizov::SingletonHolder<TextureMan>::Instance()->mMissingTextureAssetID = kMissing;

    ASSERT_TRUE(game->SyncLoadLevel("painted"));
    auto* data = game->GetRegistryObject<didarez::tRMaterialData>(kMaterials);
    ASSERT_NE(data, nullptr);
    didarez::tRMaterial::tChannel* channels = data->m_pMaterials.get()[0].m_pChannels.get();
    const auto slot = [&](int i) { return zt::core::ToConsoleAddress(channels[i].m_Image.m_pStream.get()); };
    const uint32_t texAddress = zt::core::ToConsoleAddress(objects);
    const uint32_t after[] = {0, 0, texAddress, 0, 0, 0, 0, texAddress, texAddress};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(slot(i), after[i]) << "channel " << i;

    // Once more: a channel showing the placeholder is repaired, one with another texture stays,
    // and one marked to be left alone (bit 1) stays empty although it names a texture.
    channels[3].m_Image.m_uiGuid = kTex;
    channels[3].m_Image.m_pStream = nullptr;
    channels[7].m_Image.m_pStream = reinterpret_cast<void*>(objects + 32);
    channels[8].m_Image.m_pStream = reinterpret_cast<void*>(objects + 16);
    game->TryFixMissingTextures();
    EXPECT_EQ(slot(3), 0u);
    EXPECT_EQ(slot(7), texAddress);
    EXPECT_EQ(slot(8), zt::core::ToConsoleAddress(objects + 16));

    // Counts that pass the arena's blocks are not followed: nothing is read or written.
    channels[2].m_Image.m_pStream = nullptr;
    const uint32_t tables = data->m_uiNumMaterials;
    data->m_uiNumMaterials = 0x10000000u;
    game->TryFixMissingTextures();
    data->m_uiNumMaterials = tables;
    didarez::tRMaterial& table = data->m_pMaterials.get()[0];
    const uint32_t params = table.m_uiNumChannels;
    table.m_uiNumChannels = 0x01000000u;
    game->TryFixMissingTextures();
    table.m_uiNumChannels = params;
    EXPECT_EQ(slot(2), 0u);

    game->SyncUnloadLevel();
    Settle();
    game->RemRegistryAsset(texRecord);
    game->RemRegistryAsset(missingRecord);
    dizov::Free(texture);
    dizov::Free(placeholder);
    dizov::Free(objects);
    dizov::SingletonHolder<TextureMan>::Destroy();
    ExpectEverythingGone({700});
}

}  // namespace
}  // namespace assets::test

namespace assets::test {
namespace {

TEST(LevelLoaderBuffers, TheStreamBufferFollowsItsMemoryContainer) {
    StreamDisc();
    cGameAssetManager* game = dizov::SingletonHolder<cGameAssetManager>::Instance();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->GetAssetStreamer()->HasStream());
    dizov::XAllocator::Instance()->SwapOutContainerCategory(dizov::kMemCategory_Mem1Container_Other);
    EXPECT_FALSE(game->GetAssetStreamer()->HasStream()) << "lent to the container's other users";
    dizov::XAllocator::Instance()->SwapInContainerCategory(dizov::kMemCategory_Mem1Container_Other);
    EXPECT_TRUE(game->GetAssetStreamer()->HasStream());
    dizov::SingletonHolder<cGameAssetManager>::Destroy();
    dizov::XAllocator::Instance()->SwapOutContainerCategory(dizov::kMemCategory_Mem1Container_Other);  // no singleton: nothing
}

}  // namespace
}  // namespace assets::test
