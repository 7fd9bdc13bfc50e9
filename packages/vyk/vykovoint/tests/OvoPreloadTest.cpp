// Preloads and bundles of the movie loading: a load asked with a preload state is kept once read
// and handed to the runtime's later request of its path at once. A bundle (NAME.ovb, the three
// images in one archive, each a Coilpack stream) is read whole and taken apart over the next
// steps. The movies and bundles are made by the movie writer and the bundle writer, on a disc
// folder of this test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/VykAssetManager.h"
#include "assets/tests/GameAssetTestSupport.h"
#include "assman/AssetRegistry.h"
#include "eventsys/EventSys.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRuntime.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "thread/ThreadTypes.h"
#include "tools/big/BigWriter.h"
#include "tools/coilpack/CoilpackWriter.h"
#include "tools/ovo/OvoAssembler.h"
#include "tools/ovo/OvoBundle.h"
#include "tools/ovo/OvoRecordingHost.h"
#include "vykovoint/OvoIntegration.h"
#include "vykovoint/OvoLoadingIntegration.h"

namespace {

using namespace Vyk::FE;
using corvalo::tools::ovo::OvoFiles;
using Bytes = std::vector<uint8_t>;

const char* kRootSource = R"(movie main version 7 frametime 33 stage 1280 720
frame
  action
    Stop
  end
end
)";

// A movie with a shape, so that its geometry has something to resolve.
const char* kMenuSource = R"(movie menu version 7 frametime 33 stage 1280 720
shape box
  bounds 0 0 40 20
  solid 1 0.5 0 1
    vertex 0 0 40 0 40 20
  end
end
frame
  action
    Stop
  end
  place depth 1 char box matrix 1 0 0 1 30 40
end
)";

constexpr const char* kMenuPath = "data\\fe\\wii_source\\vyk\\menu";
constexpr const char* kDir = "uipreloaddisc/data/fe/wii_source/vyk/";

enum class Form { kPlain, kPacked, kStored };

class OvoPreload : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        assets::test::StartOnce();
        ASSERT_TRUE(corvalo::test::MountTestDisc("uipreloaddisc"));
    }
    static void TearDownTestSuite() { corvalo::test::UnmountTestDisc(); }

    void SetUp() override {
        EventSys::ClearQueues(-1);
        assets = new cVykAssetManager(&registry, sim, pres);
        corvalo::tools::ovo::BuildError error;
        ASSERT_TRUE(corvalo::tools::ovo::OvoAssembler::Build(kRootSource, root, error)) << error.message;
        ASSERT_TRUE(corvalo::tools::ovo::OvoAssembler::Build(kMenuSource, menu, error)) << error.message;
        Clear();
        PutPlain("main", root);
    }
    void TearDown() override {
        ovo.DeInit();
        EventSys::ClearQueues(-1);
        delete assets;
    }

    static void Write(const std::string& name, const Bytes& bytes) { corvalo::test::WriteDiscFile(kDir + name, bytes); }
    static void PutPlain(const std::string& name, const OvoFiles& f) {
        Write(name + ".ovo", f.ovo);
        Write(name + ".const", f.constants);
        Write(name + ".geo", f.geo);
        Rescan();
    }
    void PutMenu(Form form) {
        if (form == Form::kPlain) return PutPlain("menu", menu);
        Bytes bundle;
        std::string why;
        ASSERT_TRUE(corvalo::tools::ovo::BuildOvoBundle("menu", menu, form == Form::kPacked, bundle, why)) << why;
        Write("menu.ovb", bundle);
        Rescan();
    }
    static void Clear() {
        std::error_code ec;
        std::filesystem::remove_all(corvalo::test::DiscPath() / "uipreloaddisc/data", ec);
        Rescan();
    }
    static void Rescan() { platform::dvd::SetDiscRoot(platform::dvd::DiscRoot()); }

    void Start() {
        host.log.clear();
        ovo.Initialize(false);
        ovo.GetLoadingIntegration()->SetAssetManagerPtr(assets);
        host.ForwardLoading();
        for (int i = 0; i < 400 && !ovo.IsRootMovieReady(); ++i) Frame();
        ASSERT_TRUE(ovo.IsRootMovieLoaded());
    }
    OvoLoadingIntegration& Loading() { return *ovo.GetLoadingIntegration(); }
    void Frame() {
        ovo.Update(16, false, false, true);
        OvoRender(0, 0x1);
        Qe::Thread::ThreadSleep(1);
    }
    // The load's state after each front-end step, until it is kept or gone.
    std::vector<eLoadStatus> StepsOf(const tAsyncLoads* load, int most = 4000) {
        std::vector<eLoadStatus> seen;
        for (int i = 0; i < most; ++i) {
            Frame();
            const bool queued = Loading().GetLoadCount() > 0 && Loading().GetLoad(0) == load;
            const bool kept = Loading().GetPreloadCount() > 0 && Loading().GetPreload(0) == load;
            if (!queued && !kept) break;
            if (seen.empty() || seen.back() != load->Status) seen.push_back(load->Status);
            if (kept) break;
        }
        return seen;
    }
    // The runtime asks for the menu into a level; true when the level shows it.
    bool RuntimeLoads(int level) {
        const std::string target = "_level" + std::to_string(level);
        const std::string done = "completed menu " + target;
        OvoLoadAnimation("menu", target.c_str());
        auto shown = [&] { return std::find(host.log.begin(), host.log.end(), done) != host.log.end(); };
        for (int i = 0; i < 4000 && !shown(); ++i) Frame();
        return shown();
    }
    // The geometries of the records of the menu loaded now.
    std::vector<const OvoGeometryInfo*> MenuGeometries() const {
        std::vector<const OvoGeometryInfo*> out;
        OvoLoadingIntegration& l = *const_cast<OvoIntegration&>(ovo).GetLoadingIntegration();
        for (uint32_t i = 0; i < l.GetActiveAnimationCount(); ++i)
            if (std::string(l.GetActiveAnimation(i)->BaseFileName) == "menu") out.push_back(l.GetActiveAnimation(i)->GEOData);
        return out;
    }

    assman::cAssetRegistry registry;
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    cVykAssetManager* assets = nullptr;
    OvoFiles root, menu;
    corvalo::tools::ovo::OvoRecordingHost host;
    OvoIntegration ovo;
};

constexpr eLoadStatus k0 = eLoadStatus_Queued, k1 = eLoadStatus_DecompressedOvo, k2 = eLoadStatus_DecompressedConst,
                      k3 = eLoadStatus_DecompressedGeo, k4 = eLoadStatus_DecompressedTexture, k5 = eLoadStatus_LoadComplete,
                      k6 = eLoadStatus_Resolved, k7 = eLoadStatus_LoadingOvo, k8 = eLoadStatus_LoadingConst,
                      k9 = eLoadStatus_LoadingGeo;

struct PreloadCase {
    const char* name;
    ePreloadState state;
    Form form;
    std::vector<eLoadStatus> steps;
    bool kept;  // stays in the preload vector after its hand-over
};

// Each preload state, from plain files and from bundles: the states its steps pass, the runtime's
// request handed the preload at once, what stays; a kept one hands the same geometry to a second
// request. A normal load (state 0) of a path that has a bundle reads the plain files.
TEST_F(OvoPreload, EachPreloadStatePassesItsStepsAndIsHandedOverToTheRequest) {
    const PreloadCase cases[] = {
        {"release, plain", ePreloadState_ReleaseToOvo, Form::kPlain, {k7, k8, k9, k5}, false},
        {"release, bundled", ePreloadState_ReleaseToOvo, Form::kPacked, {k7, k1, k2, k3, k4, k5}, false},
        {"keep, plain", ePreloadState_KeepInMemory, Form::kPlain, {k7, k8, k9, k5}, true},
        {"keep, bundled", ePreloadState_KeepInMemory, Form::kPacked, {k7, k1, k2, k3, k4, k5}, true},
        {"keep compressed, plain", ePreloadState_KeepCompressed, Form::kPlain, {k7, k8, k9, k5}, true},
        {"keep compressed, stored bundle", ePreloadState_KeepCompressed, Form::kStored, {k7, k1, k2, k3, k4, k5}, true},
    };
    for (const PreloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        PutPlain("main", root);
        PutMenu(c.form);
        Start();
        tAsyncLoads* load = Loading().LoadAnimation(kMenuPath, {}, c.state, true, false);
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(load->Status, k0);
        EXPECT_EQ(load->Bundled, c.form != Form::kPlain);
        EXPECT_EQ(StepsOf(load), c.steps);
        ASSERT_EQ(Loading().GetPreloadCount(), 1u);
        EXPECT_EQ(Loading().GetLoadCount(), 0u);
        EXPECT_EQ(load->FileData.Data, nullptr) << "the bundle goes at completion";

        const uint32_t steps = Loading().GetSteps();
        ASSERT_TRUE(RuntimeLoads(1));
        EXPECT_EQ(Loading().GetLoadCount(), 0u) << "handed over, nothing read";
        EXPECT_LE(Loading().GetSteps() - steps, 3u);
        EXPECT_EQ(Loading().GetFailedLoads(), 0u);
        EXPECT_EQ(Loading().GetPreloadCount(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(load->Status, k6);
            const std::vector<const OvoGeometryInfo*> first = MenuGeometries();
            ASSERT_EQ(first.size(), 1u);
            ASSERT_NE(first[0], nullptr);
            EXPECT_EQ(first[0], load->ResolvedGeometry);
            // The level shows another movie, its menu record goes, and a new request of the
            // menu is handed the same resolved geometry.
            OvoLoadAnimation("main", "_level1");
            for (int i = 0; i < 20 && !MenuGeometries().empty(); ++i) Frame();
            ASSERT_TRUE(MenuGeometries().empty());
            host.log.clear();
            ASSERT_TRUE(RuntimeLoads(1));
            const std::vector<const OvoGeometryInfo*> second = MenuGeometries();
            ASSERT_EQ(second.size(), 1u);
            EXPECT_EQ(second[0], first[0]) << "the one resolved geometry";
            EXPECT_EQ(Loading().GetPreloadCount(), 1u);
        }
        ovo.DeInit();
    }
    // No preload: the runtime's own request reads the plain files, bundle or not.
    Clear();
    PutPlain("main", root);
    PutMenu(Form::kPlain);
    PutMenu(Form::kPacked);
    Start();
    tAsyncLoads* load = Loading().LoadAnimation(kMenuPath, {}, ePreloadState_NotPreloaded, true, false);
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(load->Bundled);
    Loading().CancelLoad(load);
    EXPECT_EQ(Loading().GetLoadCount(), 0u);
}

// Cancelled in each state a preload passes, and all at once: nothing stays (the sanitizer build
// finds what would leak).
TEST_F(OvoPreload, CancellingAPreloadInAnyStateFreesItAndCancelAllLoadsEmptiesTheQueue) {
    for (const eLoadStatus at : {k1, k2, k3, k4, k5, k6}) {
        SCOPED_TRACE(int(at));
        Clear();
        PutPlain("main", root);
        PutMenu(Form::kPacked);
        Start();
        tAsyncLoads* load = Loading().LoadAnimation(kMenuPath, {}, ePreloadState_KeepInMemory, true, false);
        ASSERT_NE(load, nullptr);
        for (int i = 0; i < 400 && load->Status != at && !(at == k6 && load->Status == k5); ++i) Frame();
        if (at == k6) { ASSERT_TRUE(RuntimeLoads(1)); }
        ASSERT_EQ(load->Status, at);
        Loading().CancelLoad(load);
        EXPECT_EQ(Loading().GetLoadCount(), 0u);
        EXPECT_EQ(Loading().GetPreloadCount(), 0u);
        for (int i = 0; i < 3; ++i) Frame();
        ovo.DeInit();
    }
    Clear();
    PutPlain("main", root);
    PutMenu(Form::kPacked);
    Start();
    Loading().LoadAnimation(kMenuPath, {}, ePreloadState_KeepInMemory, true, false);
    Loading().LoadAnimation("data\\fe\\wii_source\\vyk\\other", {}, ePreloadState_ReleaseToOvo, true, false);
    Frame();
    Frame();
    ASSERT_EQ(Loading().GetLoadCount(), 2u);
    Loading().CancelAllLoads();
    EXPECT_EQ(Loading().GetLoadCount(), 0u);
}

// A bundle missing a member, one whose member's stream claims more than it holds, and one that is
// no archive: the preload ends as a failed read, and nothing is kept.
TEST_F(OvoPreload, ADamagedBundleEndsItsPreloadAsAFailedRead) {
    namespace big = corvalo::tools::big;
    namespace coilpack = corvalo::tools::coilpack;
    auto archive = [](std::vector<big::Member> members) {
        const std::optional<big::Archive> a = big::Build(big::Options{}, members, nullptr);
        return a ? a->bytes : Bytes{};
    };
    Bytes overclaiming = coilpack::StreamBuilder(4096).Run("abcd").End().Bytes();
    const std::pair<const char*, Bytes> bundles[] = {
        {"no geometry", archive({{"menu.ovo", coilpack::Compress(menu.ovo, 9)}, {"menu.const", coilpack::Compress(menu.constants, 9)}})},
        {"an over-long stream", archive({{"menu.ovo", coilpack::Compress(menu.ovo, 9)}, {"menu.const", overclaiming},
                                         {"menu.geo", coilpack::Compress(menu.geo, 9)}})},
        {"plain members", archive({{"menu.ovo", menu.ovo}, {"menu.const", menu.constants}, {"menu.geo", menu.geo}})},
        {"no archive", Bytes(64, 0x5A)},
    };
    for (const auto& [name, bytes] : bundles) {
        SCOPED_TRACE(name);
        Clear();
        PutPlain("main", root);
        Write("menu.ovb", bytes);
        Rescan();
        Start();
        const uint32_t failed = Loading().GetFailedLoads();
        tAsyncLoads* load = Loading().LoadAnimation(kMenuPath, {}, ePreloadState_ReleaseToOvo, true, false);
        ASSERT_NE(load, nullptr);
        for (int i = 0; i < 4000 && Loading().GetLoadCount() > 0; ++i) Frame();
        EXPECT_EQ(Loading().GetLoadCount(), 0u);
        EXPECT_EQ(Loading().GetPreloadCount(), 0u);
        EXPECT_EQ(Loading().GetFailedLoads(), failed + 1);
        ovo.DeInit();
    }
}

// The preload vector holds 64: a preload past them is refused, and one already kept is still
// handed over.
TEST_F(OvoPreload, APreloadPastTheSixtyFourPlacesIsRefused) {
    PutMenu(Form::kPlain);
    for (int i = 0; i < 64; ++i) PutPlain("m" + std::to_string(i), menu);
    Start();
    for (int i = 0; i < 64; ++i) {
        const std::string path = "data\\fe\\wii_source\\vyk\\m" + std::to_string(i);
        ASSERT_NE(Loading().LoadAnimation(path.c_str(), {}, ePreloadState_KeepInMemory, true, false), nullptr) << i;
        for (int f = 0; f < 4000 && Loading().GetLoadCount() > 0; ++f) Frame();
    }
    ASSERT_EQ(Loading().GetPreloadCount(), 64u);
    EXPECT_EQ(Loading().LoadAnimation(kMenuPath, {}, ePreloadState_KeepInMemory, true, false), nullptr);
    EXPECT_EQ(Loading().LoadAnimation(kMenuPath, {}, ePreloadState_ReleaseToOvo, true, false), nullptr);
    EXPECT_EQ(Loading().GetLoadCount(), 0u);
    // A normal load still goes.
    EXPECT_TRUE(RuntimeLoads(1));
}

}  // namespace
