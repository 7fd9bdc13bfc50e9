#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "GameAssetTestSupport.h"
#include "assets/ProcessArenaAsset.h"
#include "assman/AssetID.h"
#include "thread/AtomicInt.h"
#include "thread/Thread.h"
#include "vykgenerated/eventsys/Messages.h"

namespace assets::test {
namespace {

TEST(GameAssetTypes, NamesAreHashedExactlyAsWritten) {
    const struct {
        assman::cAssetType type;
        const char* name;
    } table[] = {
        {kAssetType_Texture, "texture"},
        {kAssetType_Palette, "palette"},
        {kAssetType_CubeMapTexture, "cubemaptexture"},
        {kAssetType_Material, "material"},
        {kAssetType_MiniMapTexture, "minimaptexture"},
        {kAssetType_JPEG, "jpeg"},
        {kAssetType_PhysicsVolume, "PhysicsVolume"},
        {kAssetType_SplineList, "SplineList"},
        {kAssetType_DMO, "dmo"},
        {kAssetType_MarqueeInstance, "marqueeinstance"},
        {kAssetType_CACInstance, "cacinstance"},
        {kAssetType_LWInstance, "lwinstance"},
        {kAssetType_EnviroInstance, "enviroinstance"},
        {kAssetType_DMOInstance, "dmoinstance"},
        {kAssetType_Ribbon, "ribbonmodel"},
        {kAssetType_WorldRenderInstance, "worldrenderinstance"},
        {kAssetType_InstanceList, "instancelist"},
        {kAssetType_WorldTrigger, "worldtrigger"},
        {kAssetType_WorldTriggerFull, "worldtriggerfull"},
        {kAssetType_LocationList, "locationlist"},
        {kAssetType_WorldPainterLayer, "worldpainterlayer"},
        {kAssetType_NavMesh, "navmesh"},
        {kAssetType_LooseTexture, "loosetexture"},
        {kAssetType_RAINData, "RAINData"},
        {kAssetType_MassiveData, "MassiveData"},
        {kAssetType_AIPathData, "AIPathData"},
        {kAssetType_WaypointData, "WaypointData"},
        {kAssetType_DepthMapData, "DepthMapData"},
        {kAssetType_TypedSplineList, "TypedSplineList"},
    };
    for (const auto& row : table) {
        // FNV-1, 32 bits, by hand.
        uint32_t h = 0x811C9DC5u;
        for (const char* p = row.name; *p; ++p) h = (h * 0x01000193u) ^ uint8_t(*p);
        EXPECT_EQ(uint32_t(row.type), h) << row.name;
    }
    EXPECT_NE(uint32_t(kAssetType_RAINData), assman::AssetTypeHashName("raindata")) << "case matters";
    EXPECT_NE(uint32_t(kAssetType_Texture), uint32_t(assman::kAssetTocType_Texture)) << "the kind is another name";
}

class GameAssetManager : public GameAssetTest {};

TEST_F(GameAssetManager, AssetsWithoutCallbacksAreRegisteredAsTheirFirstBlock) {
    assman::cAsset* asset = LoadPlain(0x77, kAssetType_JPEG, 64);
    ASSERT_NE(asset, nullptr);
    auto* bytes = manager->GetRegistryObject<uint8_t>(0x77);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes, asset->mAssetData);
    for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], uint8_t(i * 13 + 0x77));
    EXPECT_EQ(manager->GetRegistryObject<uint8_t>(0x78), nullptr) << "never registered";
    manager->DownLoadedCount(0x77);
    EXPECT_EQ(manager->GetRegistryObject<uint8_t>(0x77), nullptr);
    EXPECT_EQ(registry.Count(), 0u);
}

TEST_F(GameAssetManager, UnprocessingNothingReturnsAnEmptyResourceAndCallsNothing) {
    static int calls = 0;
    calls = 0;
    const assman::cAssetType type{"test-counted"};
    manager->RegisterAssetCallbacks(
        type, [](assman::cAssetID, const zt::Resource&, void*) -> assman::cAsset* { return ++calls, nullptr; },
        [](assman::cAsset*, void*) { return ++calls, zt::Resource(); }, nullptr);
    const zt::Resource r = manager->UnprocessAsset(nullptr);
    for (int k = 0; k < zt::kNumResourceBlocks; ++k) EXPECT_EQ(r.m_baseResources[k], nullptr);
    EXPECT_EQ(calls, 0);
}

TEST_F(GameAssetManager, TheFirstCallbacksOfATypeStay) {
    static std::vector<std::string> log;
    log.clear();
    static constexpr assman::cAssetType type{"test-first"};
    auto process = [](assman::cAssetID id, const zt::Resource& r, void* user) -> assman::cAsset* {
        log.push_back(static_cast<const char*>(user));
        return new assman::cAsset(id, type, r.m_baseResources[0]);
    };
    auto unprocess = [](assman::cAsset* a, void*) {
        zt::Resource r;
        r.m_baseResources[0] = a->mAssetData;
        delete a;
        return r;
    };
    EXPECT_TRUE(manager->RegisterAssetCallbacks(type, process, unprocess, const_cast<char*>("first")));
    EXPECT_FALSE(manager->RegisterAssetCallbacks(type, process, unprocess, const_cast<char*>("second")));
    ASSERT_NE(LoadPlain(5, type, 16), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    EXPECT_EQ(registry.Count(), 0u) << "a type with callbacks is registered by them, not as plain data";
    manager->DownLoadedCount(5);
    manager->UnregisterAssetCallbacks(type);
    ASSERT_NE(LoadPlain(6, type, 16), nullptr);
    EXPECT_NE(manager->GetRegistryObject<uint8_t>(6), nullptr) << "unregistered: plain data again";
    manager->DownLoadedCount(6);
}

TEST_F(GameAssetManager, ACallbackMapOfMoreThanItsNodesOverflows) {
    std::vector<assman::cAssetType> types;
    for (int i = 0; i < 40; ++i) types.emplace_back(uint32_t(0x1000 + i));
    for (assman::cAssetType t : types)
        EXPECT_TRUE(manager->RegisterAssetCallbacks(
            t, [](assman::cAssetID, const zt::Resource&, void*) -> assman::cAsset* { return nullptr; },
            [](assman::cAsset*, void*) { return zt::Resource(); }, nullptr));
    EXPECT_EQ(LoadPlain(9, types.back(), 8), nullptr) << "the overflowed type's callback refused it";
    for (assman::cAssetType t : types) manager->UnregisterAssetCallbacks(t);
    ASSERT_NE(LoadPlain(9, types.back(), 8), nullptr);
    manager->DownLoadedCount(9);
}

TEST_F(GameAssetManager, RemovingByRecordLeavesAnotherRecordOfTheIdAlone) {
    int a = 1, b = 2;
    assman::cAsset* first = manager->AddRegistryAsset(0x10, kAssetType_Material, &a);
    assman::cAsset* second = manager->AddRegistryAsset(0x10, kAssetType_Material, &b);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(manager->GetRegistryObject<int>(0x10), &a) << "the first registration stays";
    EXPECT_EQ(manager->RemRegistryAsset(second), &b);
    EXPECT_EQ(manager->GetRegistryObject<int>(0x10), &a);
    EXPECT_EQ(manager->RemRegistryAsset(assman::cAssetID(0x10)), &a);
    EXPECT_EQ(manager->GetRegistryObject<int>(0x10), nullptr);
    EXPECT_EQ(manager->RemRegistryAsset(assman::cAssetID(0x10)), nullptr);
    EXPECT_EQ(manager->RemRegistryAsset(static_cast<assman::cAsset*>(nullptr)), nullptr);
    (void)first;
}

// When an id handed over to the collector is released, counted in passes after the hand-over.
TEST_F(GameAssetManager, TheCollectorReleasesAtTheSecondPassAfterAHandOver) {
    const struct {
        const char* name;
        std::vector<int> handOversBeforePass;  // per pass index: hand-overs just before it
        int releasedAfterPass;                // 1-based
    } cases[] = {
        {"one hand-over", {1}, 2},
        {"after a first pass", {0, 1}, 3},
        {"two at once", {2}, 2},
        {"a second one a pass later", {1, 1}, 3},
        {"a hand-over after the release does nothing", {1, 0, 1}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(LoadPlain(0x99, kAssetType_JPEG, 8), nullptr);
        const int32_t start = manager->GetGarbageCollectIndex();
        bool handedOver = false;
        for (int pass = 1; pass <= 6; ++pass) {
            if (size_t(pass - 1) < c.handOversBeforePass.size())
                for (int i = 0; i < c.handOversBeforePass[pass - 1]; ++i) manager->GarbageCollectAsset(0x99);
            if (!handedOver && manager->GetLoadedCount(0x99) > 1) {
                manager->DownLoadedCount(0x99);  // the holder's own reference, now the collector's
                handedOver = true;
            }
            manager->Update();
            EXPECT_EQ(manager->GetLoadedCount(0x99) == 0, pass >= c.releasedAfterPass) << "pass " << pass;
        }
        EXPECT_EQ(manager->GetGarbageCollectIndex(), start + 6);
        EXPECT_EQ(manager->GetRegistryObject<uint8_t>(0x99), nullptr);
    }
}

TEST_F(GameAssetManager, CountersStartAtOneAndZeroAndAnEmptyReleaseChangesNothingElse) {
    EXPECT_EQ(manager->GetGarbageCollectIndex(), 1);
    EXPECT_EQ(manager->GetGarbageReleaseIndex(), 0);
    manager->GarbageCollectAsset(0x1234);  // not loaded: nothing to hand over
    manager->Update();
    manager->Update();
    manager->UpdateArenaRelease();
    EXPECT_EQ(manager->GetDeferredArenaCount(), 0u);
    EXPECT_EQ(manager->GetGarbageReleaseIndex(), 3) << "the release stamps the pass count";
    EXPECT_EQ(manager->GetLoadedCount(0x1234), 0);
}

// Holders on other threads hand references over while the main thread runs passes: every
// reference handed over is dropped exactly once.
TEST_F(GameAssetManager, HandOversFromOtherThreadsWhilePassesRunAreEachDroppedOnce) {
    ASSERT_NE(LoadPlain(0x55, kAssetType_JPEG, 8), nullptr);
    struct Shared {
        cVykAssetManager* manager;
        Qe::Thread::AtomicInt32 done{0};
    } shared{manager};
    auto holder = [](void* context) -> int32_t {
        auto* s = static_cast<Shared*>(context);
        for (int i = 0; i < 300; ++i) {
            s->manager->UpLoadedCount(0x55);  // this holder's reference ...
            s->manager->GarbageCollectAsset(0x55);
            s->manager->DownLoadedCount(0x55);  // ... now the collector's
        }
        s->done.Increment();
        return 0;
    };
    Qe::Thread::ThreadParameters params;
    params.mnStackSize = 256 * 1024;
    Qe::Thread::Thread threads[3];
    for (Qe::Thread::Thread& t : threads) t.Begin(holder, &shared, &params);
    while (shared.done.GetValue() < 3) {
        manager->Update();
        EXPECT_GE(manager->GetLoadedCount(0x55), 1) << "the loader's own reference is never taken";
    }
    for (Qe::Thread::Thread& t : threads) t.WaitForEnd();
    manager->Update();
    manager->Update();
    EXPECT_EQ(manager->GetLoadedCount(0x55), 1);
    manager->DownLoadedCount(0x55);
    EXPECT_EQ(registry.Count(), 0u);
}

// The presentation side as the game's presentation thread handles the three messages.
struct Presentation {
    std::vector<std::string> log;
    void OnReg(const cMsgAssetPresRegArena& m) { log.push_back("reg " + std::to_string(uint64_t(m.fArenaID))); }
    void OnDReg(const cMsgAssetPresDRegArena& m) { log.push_back("dreg " + std::to_string(uint64_t(m.fArenaID))); }
    void OnCallback(const cMsgAssetPresCallback& m) {
        log.push_back("callback " + std::to_string(uint64_t(m.fAssetID)));
        m.fCallback->OnComplete(m.fAssetID);
    }
};

TEST_F(GameAssetManager, ArenaMessagesArriveInOrderAndTheWithdrawalHandsTheReferenceToTheCollector) {
    Presentation p;
    std::vector<HHANDLER> handles = {
        pres.AddHandler<cMsgAssetPresRegArena, Presentation, Presentation>(&p, &Presentation::OnReg, 0),
        pres.AddHandler<cMsgAssetPresDRegArena, Presentation, Presentation>(&p, &Presentation::OnDReg, 0),
        pres.AddHandler<cMsgAssetPresCallback, Presentation, Presentation>(&p, &Presentation::OnCallback, 0)};
    ASSERT_NE(LoadPlain(42, kAssetType_JPEG, 8), nullptr);
    manager->SendPresRegArenaMsg(42);
    EXPECT_EQ(manager->GetLoadedCount(42), 2) << "the announcement holds a reference";
    manager->DownLoadedCount(42);  // the loader's own
    manager->SendPresDRegArenaMsg(42);
    EXPECT_TRUE(p.log.empty()) << "nothing is delivered before the presentation dispatches";
    pres.Dispatch();
    EXPECT_EQ(p.log, (std::vector<std::string>{"reg 42", "dreg 42", "callback 42"}));
    EXPECT_EQ(manager->GetLoadedCount(42), 1) << "handed to the collector, not released at once";
    manager->Update();
    EXPECT_EQ(manager->GetLoadedCount(42), 1);
    manager->Update();
    EXPECT_EQ(manager->GetLoadedCount(42), 0);
    EXPECT_EQ(sim.Dispatch(), 0) << "nothing went to the simulation";
    for (HHANDLER h : handles) Postrel::Handler::Destroy(h);
}

// The world's box: zero until the first piece of collision, then the union of the pieces; a box
// that is inverted or not finite adds nothing, and a reset (a new level) starts again.
TEST_F(GameAssetManager, TheWorldBoxIsTheUnionOfTheCollisionBoxesReported) {
    using Box = zt::collision::AABBox;
    auto expectBox = [&](const Box& want) {
        EXPECT_EQ(manager->mWorldBBox.m_min.x, want.m_min.x);
        EXPECT_EQ(manager->mWorldBBox.m_min.y, want.m_min.y);
        EXPECT_EQ(manager->mWorldBBox.m_min.z, want.m_min.z);
        EXPECT_EQ(manager->mWorldBBox.m_max.x, want.m_max.x);
        EXPECT_EQ(manager->mWorldBBox.m_max.y, want.m_max.y);
        EXPECT_EQ(manager->mWorldBBox.m_max.z, want.m_max.z);
    };
    EXPECT_FALSE(manager->HasWorldBBox());
    expectBox(Box(0, 0, 0, 0, 0, 0));
    manager->ExtendWorldBBox(Box(5, 1, 5, 8, 2, 9));  // away from the origin: the zero box is not part of it
    EXPECT_TRUE(manager->HasWorldBBox());
    expectBox(Box(5, 1, 5, 8, 2, 9));
    manager->ExtendWorldBBox(Box(-30, 0, -2000, 30, 0, 2000));
    expectBox(Box(-30, 0, -2000, 30, 2, 2000));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    manager->ExtendWorldBBox(Box(1, 1, 1, 0, 0, 0));  // inverted
    manager->ExtendWorldBBox(Box(nan, 0, 0, 1, 1, 1));
    manager->ExtendWorldBBox(Box(0, 0, 0, inf, 1, 1));
    expectBox(Box(-30, 0, -2000, 30, 2, 2000));
    manager->ResetWorldBBox();
    EXPECT_FALSE(manager->HasWorldBBox());
    expectBox(Box(0, 0, 0, 0, 0, 0));
}

}  // namespace
}  // namespace assets::test
