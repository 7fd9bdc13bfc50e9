// Grind rails: an arena the game asset manager accepts has its spline sets and the grind splines
// its movable objects embed added to the rail database, queried and removed again
// (packages/vyk/physgrindcollision/tests/GrindDataExercise.h). Counts, pointers and strides may
// be anything the file says: nothing may crash, and no rail may stay after its removal.
#include <cstdio>
#include <cstdlib>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "didarez/Didarez.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "packages/vyk/physgrindcollision/tests/GrindDataExercise.h"
#include "physgrindcollision/GrindData.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/arena/ArenaLoader.h"
#include "ztarena_base/Arena.h"

namespace {

struct GrindWorld {
    assman::cAssetRegistry registry;
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    cVykAssetManager* manager = nullptr;
};

GrindWorld& Up() {
    static GrindWorld* world = [] {
        corvalo::fuzz::Platform();
        corvalo::tools::arena::ConsoleStorage();  // the arena library, before the category allocator
        dizov::XAllocator::Instance();
        didarez::RegisterArenaTypes();
        static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        if (!events.InitEventSystem()) std::abort();
        auto* w = new GrindWorld;
        w->manager = new cVykAssetManager(&w->registry, w->sim, w->pres);
        Vyk::Physics::GrindData::Init();
        Vyk::Physics::GrindData::sGameAssetManager = w->manager;
        return w;
    }();
    return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GrindWorld& w = Up();
    zt::ResourceDescriptor d;
    if (size > UINT32_MAX || !zt::core::arena::Arena::CheckFile(data, uint32_t(size), &d)) return 0;
    const assman::cAssetID id = 0x4D0D;
    if (!w.manager->AddAsset(id, assman::cAssetInfo(assman::kAssetType_Arena, d), data, nullptr)) return 0;
    cArena* arena = w.manager->GetRegistryObject<cArena>(id);
    if (!arena) {
        std::fputs("grind_data: an accepted arena is not registered\n", stderr);
        std::abort();
    }
    if (const char* why = grindtest::ExerciseGrindData(*w.manager, *arena)) {
        std::fprintf(stderr, "grind_data: %s\n", why);
        std::abort();
    }
    w.manager->RemAsset(id);
    w.manager->Update();
    w.manager->UpdateArenaRelease();
    EventSys::ClearQueues(-1);
    return 0;
}
