// Movie loading with texture arenas: the binding reads a movie the movie writer made and its arena
// the texture writer made from a disc folder, through the game's file loader and a game asset
// manager, with the recording host logging the runtime's calls into the loading integration.
// Arenas that fail, never answer, or are damaged; queued loads; the fallback texture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "assets/tests/GameAssetTestSupport.h"
#include "assman/AssetRegistry.h"
#include "dizov/XAllocator.h"
#include "eventsys/EventSys.h"
#include "ovo/OvoRuntime.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "renderengine_base/Resources.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "thread/ThreadTypes.h"
#include "tools/ovo/OvoAssembler.h"
#include "tools/ovo/OvoRecordingHost.h"
#include "tools/ovo/OvoTextures.h"
#include "vykovoint/OvoGeometry.h"
#include "vykovoint/OvoIntegration.h"
#include "vykovoint/OvoLoadingIntegration.h"
#include "ztcore/ResourceAllocator.h"
#include "ztcore/ZtHash.h"

namespace {

using namespace Vyk::FE;
using corvalo::tools::ovo::OvoFiles;
using Bytes = std::vector<uint8_t>;

// A 64 x 32 shape showing texture 1 (the bitmap "pic") at twice its size in pixels.
const char* kTexturedSource = R"(movie main version 7 frametime 33 stage 1280 720
bitmap pic
shape logo
  bounds 0 0 64 32
  flags 1
  clamped 1 1 1 1 texture pic matrix 2 0 0 2 0 0
    vertex 0 0 64 0 64 32 0 0 64 32 0 32
  end
end
frame
  action
    Stop
  end
  place depth 1 char logo matrix 1 0 0 1 10 20
end
)";

const char* kOtherSource = R"(movie other version 7 frametime 33 stage 1280 720
frame
  action
    Stop
  end
end
)";

corvalo::tools::tpl::Image Picture(uint32_t w, uint32_t h) {
    corvalo::tools::tpl::Image image;
    image.width = w, image.height = h;
    for (uint32_t i = 0; i < w * h; ++i) image.rgba.push_back(i % 2 ? 0xFF000080u : 0x00FF00FFu);
    return image;
}

// A stand-in for the asset loader that keeps the request for the test to answer.
struct HeldRequest {
    bool asked = false;
    std::string name;
    assman::cAssetID id;
    assman::cAssetRequestCallback* callback = nullptr;
    zt::IResourceAllocator* allocator = nullptr;
};
HeldRequest gHeld;
bool HoldArena(cVykAssetManager*, const char* name, assman::cAssetID id, assman::cAssetRequestCallback* callback,
               zt::IResourceAllocator* allocator) {
    gHeld = {true, name, id, callback, allocator};
    return true;
}

class OvoTextureLoading : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        assets::test::StartOnce();
        ASSERT_TRUE(corvalo::test::MountTestDisc("uitexdisc"));
        renderengine::RegisterArenaReadCallbacks();
        renderengine::MeshHelper::RegisterArenaReadCallbacks();
    }
    static void TearDownTestSuite() { corvalo::test::UnmountTestDisc(); }

    void SetUp() override {
        EventSys::ClearQueues(-1);
        assets = new cVykAssetManager(&registry, sim, pres);
        corvalo::tools::ovo::BuildError error;
        ASSERT_TRUE(corvalo::tools::ovo::OvoAssembler::Build(kTexturedSource, files, error)) << error.message;
        ASSERT_TRUE(corvalo::tools::ovo::OvoAssembler::Build(kOtherSource, other, error)) << error.message;
        std::string why;
        ASSERT_TRUE(corvalo::tools::ovo::BuildOvoTextureArena("main", {{1, Picture(128, 64)}}, arena, why)) << why;
        gHeld = {};
    }
    void TearDown() override {
        ovo.DeInit();
        OvoLoadingIntegration::SetArenaLoadFn(nullptr);
        // Arena blocks come from the category allocator, which the game's default allocator frees.
        zt::IResourceAllocator* before = zt::GetDefaultAllocator();
        zt::ResourceAllocatorRegistry::SetDefaultAllocator(
            dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Default));
        assets->UpdateArenaRelease();
        zt::ResourceAllocatorRegistry::SetDefaultAllocator(before);
        EventSys::ClearQueues(-1);
        delete assets;
    }

    static void Put(const std::string& name, const OvoFiles& f, const Bytes* rg2) {
        const std::string dir = "uitexdisc/data/fe/wii_source/vyk/";
        corvalo::test::WriteDiscFile(dir + name + ".ovo", f.ovo);
        corvalo::test::WriteDiscFile(dir + name + ".const", f.constants);
        corvalo::test::WriteDiscFile(dir + name + ".geo", f.geo);
        std::error_code ec;
        std::filesystem::remove(corvalo::test::DiscPath() / (dir + name + ".rg2"), ec);
        if (rg2) corvalo::test::WriteDiscFile(dir + name + ".rg2", *rg2);
        Rescan();
    }
    static void Clear() {
        std::error_code ec;
        std::filesystem::remove_all(corvalo::test::DiscPath() / "uitexdisc/data", ec);
        Rescan();
    }
    static void Rescan() { platform::dvd::SetDiscRoot(platform::dvd::DiscRoot()); }

    // The binding with the recording host in front of its loading callbacks.
    void Start() {
        ovo.Initialize(false);
        ovo.GetLoadingIntegration()->SetAssetManagerPtr(assets);
        host.ForwardLoading();
    }
    OvoLoadingIntegration& Loading() { return *ovo.GetLoadingIntegration(); }

    // One front-end frame: an update (its loading step), the drawing, a little time for the reads.
    void Frame() {
        ovo.Update(16, false, false, true);
        OvoRender(0, 0x1);
        Qe::Thread::ThreadSleep(1);
    }
    // Frames until the root movie's load has ended; the states of the first load after each.
    std::vector<eLoadStatus> UntilReady(int most = 400) {
        std::vector<eLoadStatus> seen;
        for (int i = 0; i < most && !ovo.IsRootMovieReady(); ++i) {
            Frame();
            const tAsyncLoads* load = Loading().GetLoad(0);
            if (load && (seen.empty() || seen.back() != load->Status)) seen.push_back(load->Status);
        }
        for (int i = 0; i < 3; ++i) Frame();  // the shapes are drawn and ask for their textures
        return seen;
    }
    int Count(const std::string& prefix) const {
        return int(std::count_if(host.log.begin(), host.log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // The textured unit of the movie's shape, found through the unit handle the runtime was given.
    const OvoTextureUnit* Unit() const {
        for (const std::string& l : host.log)
            if (l.rfind("load-unit 2 -> ", 0) == 0) {
                const OvoShape* shape = OvoLoadingIntegration::ShapeOfHandle(uint32_t(std::stoul(l.substr(15), nullptr, 16)));
                if (shape && shape->NumUnits == 1) return static_cast<const OvoTextureUnit*>(shape->ppRenderingUnits[0]);
            }
        return nullptr;
    }
    const renderengine::Texture* Registered(const char* name) {
        auto* t = assets->GetRegistryObject<tGameTextureAsset>(assman::cAssetID(zt::ZtHash64String(name, zt::ZTHASH64_INIT)));
        return t ? t->mTexture.get() : nullptr;
    }

    assman::cAssetRegistry registry;
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    cVykAssetManager* assets = nullptr;
    OvoFiles files, other;
    Bytes arena;
    corvalo::tools::ovo::OvoRecordingHost host;
    OvoIntegration ovo;
};

TEST_F(OvoTextureLoading, TheArenaIsReadAfterTheGeometryAndItsTexturesAreBoundAndFreed) {
    Clear();
    Put("main", files, &arena);
    Start();
    const std::vector<eLoadStatus> seen = UntilReady();
    ASSERT_TRUE(ovo.IsRootMovieLoaded());
    const std::vector<eLoadStatus> order = {eLoadStatus_LoadingOvo, eLoadStatus_LoadingConst, eLoadStatus_LoadingGeo,
                                            eLoadStatus_WaitingForTexture, eLoadStatus_LoadedTexture};
    EXPECT_EQ(seen, order) << "one step at a time, the arena after the geometry";
    EXPECT_EQ(Loading().GetArenasWithoutTextures(), 0u);
    EXPECT_EQ(host.log.front(), "load main");
    // The texture handle lies above the runtime's own -1000..1000.
    EXPECT_EQ(Count("load-texture 1 -> 0x3E9"), 1);
    EXPECT_EQ(Count("bind-texture 1 0x3E9"), 1);
    const OvoTextureUnit* unit = Unit();
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->m_pTextureInfo, nullptr);
    EXPECT_EQ(unit->m_pTextureInfo->color_texture, Registered("main_textures\\1_color.Texture"));
    EXPECT_EQ(unit->m_pTextureInfo->alpha_texture, Registered("main_textures\\1_alpha.Texture"));
    EXPECT_EQ(unit->m_pTextureInfo->color_texture->m_width, 128u);
    EXPECT_EQ(unit->m_pTextureInfo->alpha_texture->m_format, uint32_t(renderengine::PIXELFORMAT_I8));
    // Shape (64, 32) is pixel (128, 64): the far corner of the picture.
    EXPECT_FLOAT_EQ(unit->m_strip.pDrawUVs[2][0], 1.0f);
    EXPECT_FLOAT_EQ(unit->m_strip.pDrawUVs[2][1], 1.0f);
    // Freed: the unit lets the record go first.
    OvoLoadingIntegration::FreeTexture(OvoLoadingIntegration::kFirstTextureHandle);
    EXPECT_EQ(unit->m_pTextureInfo, nullptr);
    EXPECT_EQ(OvoLoadingIntegration::TextureOfHandle(OvoLoadingIntegration::kFirstTextureHandle), nullptr);
    // The movie goes with its arena.
    const assman::cAssetID id = assman::FilenameToAssetID("main.rg2");
    EXPECT_GT(assets->GetAssetInfoRefCount(id), 0);
    ovo.DeInit();
    EXPECT_EQ(assets->GetAssetInfoRefCount(id), 0);
    EXPECT_EQ(Registered("main_textures\\1_color.Texture"), nullptr);
}

TEST_F(OvoTextureLoading, WithoutAnArenaTheLoadCompletesStraightAfterItsGeometry) {
    Clear();
    Put("main", files, nullptr);
    Start();
    const std::vector<eLoadStatus> seen = UntilReady();
    ASSERT_TRUE(ovo.IsRootMovieLoaded());
    EXPECT_EQ(seen, (std::vector<eLoadStatus>{eLoadStatus_LoadingOvo, eLoadStatus_LoadingConst, eLoadStatus_LoadingGeo}));
    EXPECT_EQ(Loading().GetArenasWithoutTextures(), 0u) << "none to give up";
    EXPECT_EQ(Count("load-texture 1 -> 0x0"), 1) << "no texture and no fallback";
    ASSERT_NE(Unit(), nullptr);
    EXPECT_EQ(Unit()->m_pTextureInfo, nullptr) << "draws nothing";
}

TEST_F(OvoTextureLoading, ATextureIdWithoutEntriesBindsTheFallback) {
    Clear();
    Bytes elsewhere;
    std::string why;
    ASSERT_TRUE(corvalo::tools::ovo::BuildOvoTextureArena("main", {{7, Picture(8, 8)}}, elsewhere, why)) << why;
    Put("main", files, &elsewhere);
    Start();
    UntilReady();
    ASSERT_TRUE(ovo.IsRootMovieLoaded());
    const OvoTextureUnit* unit = Unit();
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->m_pTextureInfo, nullptr);
    const renderengine::Texture* missing = Registered("missingtexture.Texture");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(unit->m_pTextureInfo->color_texture, missing);
    EXPECT_EQ(unit->m_pTextureInfo->alpha_texture, missing);
}

TEST_F(OvoTextureLoading, ANamedTextureIsRegisteredUnderItsNameWithItsAlpha) {
    Clear();
    Bytes withNamed;
    std::string why;
    const corvalo::tools::ovo::OvoNamedTexture gauge{"balanceboard_com", Picture(128, 16)};
    ASSERT_TRUE(corvalo::tools::ovo::BuildOvoTextureArena("main", {{1, Picture(128, 64)}}, withNamed, why, {gauge})) << why;
    Put("main", files, &withNamed);
    Start();
    UntilReady();
    ASSERT_TRUE(ovo.IsRootMovieLoaded());
    const renderengine::Texture* named = Registered("balanceboard_com.Texture");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->m_width, 128u);
    EXPECT_EQ(named->m_height, 16u);
    EXPECT_EQ(named->m_format, uint32_t(renderengine::PIXELFORMAT_RGBA8)) << "one texture, alpha kept";
    EXPECT_NE(Registered("main_textures\\1_color.Texture"), nullptr) << "the bitmaps' textures as before";
    Bytes twice;
    EXPECT_FALSE(corvalo::tools::ovo::BuildOvoTextureArena("main", {}, twice, why, {gauge, gauge}));
    EXPECT_NE(why.find("two textures named \"balanceboard_com\""), std::string::npos) << why;
}

TEST_F(OvoTextureLoading, DamagedArenasLeaveTheMovieWithoutTextures) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"an empty arena", {}},
        {"a cut header", Bytes(arena.begin(), arena.begin() + 20)},
        {"a cut arena", Bytes(arena.begin(), arena.begin() + arena.size() / 2)},
        {"not an arena", Bytes(4096, 0x5A)},
    };
    for (const Case& c : cases) {
        Clear();
        Put("main", files, &c.bytes);
        Start();
        UntilReady();
        EXPECT_TRUE(ovo.IsRootMovieLoaded()) << c.what;
        EXPECT_EQ(Loading().GetArenasWithoutTextures(), 1u) << c.what;
        ASSERT_NE(Unit(), nullptr) << c.what;
        EXPECT_EQ(Unit()->m_pTextureInfo, nullptr) << c.what;
        EXPECT_EQ(assets->GetAssetInfoRefCount(assman::FilenameToAssetID("main.rg2")), 0) << c.what;
        ovo.DeInit();
        host.log.clear();
    }
}

TEST_F(OvoTextureLoading, AnArenaThatFailsOrNeverAnswersIsGivenUpAndTheMovieLoads) {
    Clear();
    Put("main", files, &arena);
    OvoLoadingIntegration::SetArenaLoadFn(HoldArena);
    // Failed: the load goes on at once.
    Start();
    for (int i = 0; i < 100 && !gHeld.asked; ++i) Frame();
    ASSERT_TRUE(gHeld.asked);
    EXPECT_EQ(gHeld.name, "data/fe/wii_source/vyk/main.rg2");
    gHeld.callback->OnFail(gHeld.id);
    UntilReady(5);
    EXPECT_TRUE(ovo.IsRootMovieLoaded());
    EXPECT_EQ(Loading().GetArenasWithoutTextures(), 1u);
    EXPECT_EQ(assets->GetAssetInfoRefCount(gHeld.id), 0);
    ovo.DeInit();

    // Never answering: given up after the time-out, and the late answer is let go.
    gHeld = {};
    Start();
    Loading().SetArenaTimeoutSteps(5);
    for (int i = 0; i < 100 && !gHeld.asked; ++i) Frame();
    ASSERT_TRUE(gHeld.asked);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_FALSE(ovo.IsRootMovieReady()) << "still waiting within the time-out";
    UntilReady(10);
    EXPECT_TRUE(ovo.IsRootMovieLoaded());
    EXPECT_EQ(Loading().GetArenasWithoutTextures(), 1u);
    EXPECT_TRUE(Loading().IsArenaInFlight()) << "the request is still out";
    ASSERT_NE(Unit(), nullptr);
    EXPECT_EQ(Unit()->m_pTextureInfo, nullptr);
    ASSERT_TRUE(assets->LoadAsset(gHeld.name.c_str(), gHeld.id, assman::kAssetType_Arena, nullptr, gHeld.allocator));
    gHeld.callback->OnComplete(gHeld.id);
    Frame();
    EXPECT_FALSE(Loading().IsArenaInFlight());
    EXPECT_EQ(assets->GetAssetInfoRefCount(gHeld.id), 0) << "unloaded: no movie holds it";
}

TEST_F(OvoTextureLoading, QueuedLoadsReadOneAfterTheOtherAndCancellingLeavesTheArenaWait) {
    Clear();
    Put("main", files, &arena);
    Put("other", other, nullptr);
    OvoLoadingIntegration::SetArenaLoadFn(HoldArena);
    Start();
    OvoLoadAnimation("other", "_level1");
    bool overlapped = false;
    for (int i = 0; i < 100 && !gHeld.asked; ++i) {
        Frame();
        const tAsyncLoads* first = Loading().GetLoad(0);
        const tAsyncLoads* second = Loading().GetLoad(1);
        if (first && second && second->Status != eLoadStatus_Queued) overlapped = true;
    }
    ASSERT_TRUE(gHeld.asked);
    EXPECT_FALSE(overlapped) << "the second starts only when the first has no step left";
    EXPECT_EQ(Count("completed other _level1"), 1);
    // A load asked for while the root movie waits for its arena stays queued behind it.
    Put("third", other, nullptr);
    OvoLoadAnimation("third", "_level2");
    Frame();
    Frame();
    ASSERT_EQ(Loading().GetLoadCount(), 2u);
    EXPECT_EQ(Loading().GetLoad(0)->Status, eLoadStatus_WaitingForTexture);
    EXPECT_EQ(Loading().GetLoad(1)->Status, eLoadStatus_Queued);
    // Cancelling: the queued load goes, the one waiting for its arena runs on.
    ovo.CancelAllLoads();
    ASSERT_EQ(Loading().GetLoadCount(), 1u);
    EXPECT_EQ(Loading().GetLoad(0)->Status, eLoadStatus_WaitingForTexture);
    ASSERT_TRUE(assets->LoadAsset(gHeld.name.c_str(), gHeld.id, assman::kAssetType_Arena, nullptr, gHeld.allocator));
    gHeld.callback->OnComplete(gHeld.id);
    for (int i = 0; i < 10 && Loading().GetLoadCount(); ++i) Frame();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Loading().GetLoadCount(), 0u);
    EXPECT_EQ(Count("completed main _level0"), 1);
    EXPECT_EQ(Loading().GetArenasWithoutTextures(), 0u);
    ASSERT_NE(Unit(), nullptr);
    EXPECT_NE(Unit()->m_pTextureInfo, nullptr);
}

TEST_F(OvoTextureLoading, ANameBeginningWithTwoDotsIsReadFromTheMovieFolderAbove) {
    Clear();
    Put("main", files, nullptr);
    const std::string dir = "uitexdisc/data/fe/wii_source/";
    corvalo::test::WriteDiscFile(dir + "shared.ovo", other.ovo);
    corvalo::test::WriteDiscFile(dir + "shared.const", other.constants);
    corvalo::test::WriteDiscFile(dir + "shared.geo", other.geo);
    Rescan();
    Start();
    UntilReady();
    ASSERT_TRUE(ovo.IsRootMovieLoaded());
    OvoLoadAnimation("..\\shared", "_level1");
    for (int i = 0; i < 10 && !Loading().GetLoadCount(); ++i) Frame();
    EXPECT_EQ(Count("load ..\\shared"), 1);
    ASSERT_EQ(Loading().GetLoadCount(), 1u);
    EXPECT_STREQ(Loading().GetLoad(0)->LoadFileName, "data/fe/wii_source/shared");
    for (int i = 0; i < 50 && Loading().GetLoadCount(); ++i) Frame();
    EXPECT_EQ(Loading().GetActiveAnimationCount(), 2u);
    EXPECT_EQ(Loading().GetFailedLoads(), 0u);
}

// Short and failed reads of the movie's own files end the load without a movie; a short
// geometry file still loads it, shapes without drawing.
TEST_F(OvoTextureLoading, ShortAndFailedReadsOfTheMovieFiles) {
    struct Case {
        const char* what;
        void (*damage)(OvoFiles&);
        bool loads;
    };
    const Case cases[] = {
        {"an empty image", [](OvoFiles& f) { f.ovo.clear(); }, false},
        {"a short image", [](OvoFiles& f) { f.ovo.resize(f.ovo.size() / 2); }, false},
        {"empty constants", [](OvoFiles& f) { f.constants.clear(); }, false},
        {"a short geometry file", [](OvoFiles& f) { f.geo.resize(12); }, true},
    };
    for (const Case& c : cases) {
        Clear();
        OvoFiles f = files;
        c.damage(f);
        Put("main", f, &arena);
        Start();
        UntilReady();
        EXPECT_TRUE(ovo.IsRootMovieReady()) << c.what;
        EXPECT_EQ(ovo.IsRootMovieLoaded(), c.loads) << c.what;
        EXPECT_EQ(assets->GetAssetInfoRefCount(assman::FilenameToAssetID("main.rg2")) > 0, c.loads) << c.what;
        ovo.DeInit();
    }
    // A read that fails: the geometry file is missing.
    Clear();
    Put("main", files, &arena);
    std::filesystem::remove(corvalo::test::DiscPath() / "uitexdisc/data/fe/wii_source/vyk/main.geo");
    Rescan();
    Start();
    UntilReady();
    EXPECT_TRUE(ovo.IsRootMovieReady());
    EXPECT_FALSE(ovo.IsRootMovieLoaded());
    EXPECT_EQ(Loading().GetActiveAnimationCount(), 0u);
}

}  // namespace
