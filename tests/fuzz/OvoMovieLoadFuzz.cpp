// UI movie loading through the binding: the input is the parts {movie image, constant file,
// geometry, texture arena} (no fourth part: no arena), written as "main" into a disc folder of the
// run's own and loaded as the front end's root movie through the game's file loader and a game
// asset manager, one front-end frame at a time. Whatever the bytes: the load ends, a textured
// unit draws only with both its textures, and once the binding is gone no arena stays referenced.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "assets/ProcessArenaAsset.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "didarez/Didarez.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "ovo/OvoRuntime.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/OSMemory.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "renderengine_base/Resources.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"
#include "thread/ThreadTypes.h"
#include "vykovoint/OvoGeometry.h"
#include "vykovoint/OvoIntegration.h"
#include "vykovoint/OvoLoadingIntegration.h"
#include "ztarena_base/Arena.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using Span = std::span<const uint8_t>;
using namespace Vyk::FE;

constexpr int kMostFrames = 400;
constexpr uint32_t kArenaTimeout = 60;

struct World {
    std::filesystem::path disc;
    assman::cAssetRegistry registry;
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    cVykAssetManager* assets = nullptr;
};

World& Up() {
    static World* world = [] {
        corvalo::fuzz::Platform();
        using namespace zt::core::arena;
        void* types = OSAllocFromMEM2ArenaLo(0x4000, 32);
        std::memset(types, 0, 0x4000);
        ztArenaOpen(types, 0x4000, GetDefaultArenaMap());
        dizov::XAllocator::Instance();
        didarez::RegisterArenaTypes();
        ArenaTypeRegGetType(kRenderTextureType);
        ArenaTypeRegGetType(kRenderPaletteType);
        renderengine::RegisterArenaReadCallbacks();
        renderengine::MeshHelper::RegisterArenaReadCallbacks();
        static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        if (!events.InitEventSystem()) std::abort();
        auto* w = new World;
        w->disc = std::filesystem::temp_directory_path() / ("ovo_movie_load_" + std::to_string(getpid()));
        std::filesystem::create_directories(w->disc / "data/fe/wii_source/vyk");
        platform::dvd::SetDiscRoot(w->disc.string());
        DVDInit();
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        zt::core::filesys::Manager::CreateInstance(options);
        if (!dizov::FileLoaderHolder::Create(dizov::kMemCategory_System)) std::abort();
        w->assets = new cVykAssetManager(&w->registry, w->sim, w->pres);
        return w;
    }();
    return *world;
}

void Write(const std::filesystem::path& path, Span bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) std::abort();
}

void Solid(uint32_t count, const float (*)[4], const dizov::tRGBA&) {
    if (count == 0 || count > OvoVectorUnit::kMaxTriangles * 3) std::abort();
}
void Textured(const tOvoTextureInfo& info, const float (*)[4], const float (*)[2], const dizov::tRGBA&, bool) {
    if (!info.color_texture || !info.alpha_texture) std::abort();
    if (info.color_texture->m_width == 0 || info.color_texture->m_height == 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = Up();
    const std::vector<Span> parts = corvalo::fuzz::SplitParts(Span(data, size));
    const std::filesystem::path folder = w.disc / "data/fe/wii_source/vyk";
    const char* extensions[] = {".ovo", ".const", ".geo", ".rg2"};
    for (size_t i = 0; i < 4; ++i) {
        std::error_code ec;
        std::filesystem::remove(folder / (std::string("main") + extensions[i]), ec);
        if (i < parts.size()) Write(folder / (std::string("main") + extensions[i]), parts[i]);
    }
    platform::dvd::SetDiscRoot(w.disc.string());  // the disc's file list again
    {
        OvoIntegration ovo;
        ovo.Initialize(false);
        if (!ovo.GetLoadingIntegration()) std::abort();
        ovo.GetLoadingIntegration()->SetAssetManagerPtr(w.assets);
        ovo.GetLoadingIntegration()->SetArenaTimeoutSteps(kArenaTimeout);
        gOvoUnitDrawTarget = {Solid, Textured};
        int frames = 0;
        for (; frames < kMostFrames && !ovo.IsRootMovieReady(); ++frames) {
            ovo.Update(16, false, false, true);
            OvoRender(0, 0x1);
            Qe::Thread::ThreadSleep(1);
        }
        // A load that never ends would hold the front end for ever.
        if (!ovo.IsRootMovieReady()) std::abort();
        for (int i = 0; i < 3; ++i) {
            ovo.Update(16, false, false, true);
            OvoRender(0, 0x1);
        }
        ovo.DeInit();
    }
    if (w.assets->GetAssetInfoRefCount(assman::FilenameToAssetID("main.rg2")) != 0) std::abort();
    w.assets->Update();
    w.assets->UpdateArenaRelease();
    EventSys::ClearQueues(-1);
    return 0;
}
