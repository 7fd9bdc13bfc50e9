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
#include "tests/fuzz/ArenaWorld.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/arena/ArenaLoader.h"
#include "ztarena_base/Arena.h"

namespace {

using GrindWorld = corvalo::fuzz::ArenaWorld;

GrindWorld& Up() {
    static GrindWorld* world = [] {
        corvalo::fuzz::ArenaLibraryUp(didarez::RegisterArenaTypes);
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
    const assman::cAssetID id = 0x4D0D;
    cArena* arena = corvalo::fuzz::AddInputArena(w, data, size, id, "grind_data");
    if (!arena) return 0;
    if (const char* why = grindtest::ExerciseGrindData(*w.manager, *arena)) {
        std::fprintf(stderr, "grind_data: %s\n", why);
        std::abort();
    }
    corvalo::fuzz::RemoveArena(w, id);
    return 0;
}
