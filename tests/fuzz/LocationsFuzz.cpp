// Location lists and world-painter layers: an arena the game asset manager accepts is
// registered with a location manager through the simulation queue and its painter layers with a
// layer manager; every location is then asked for by key and spawn index, the locations listed
// by name, and a grid of points looked up on each layer, before everything is unregistered. A
// name, sub-location range, quadtree or dictionary may be anything the file says: nothing may
// crash, and nothing may stay registered after the arena goes.
#include <cstdio>
#include <cstdlib>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "didarez/WorldRegions.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "locations/LocationManager.h"
#include "scaffold/HashName.h"
#include "tests/fuzz/ArenaWorld.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTypes.h"
#include "tools/arena/ArenaLoader.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykworldpainter/LayerMan.h"
#include "ztarena_base/Arena.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "locations: %s\n", what);
    std::abort();
}

struct World : corvalo::fuzz::ArenaWorld {
    Vyk::cLocationManager* locations = nullptr;
};

World& Up() {
    static World* world = [] {
        corvalo::fuzz::ArenaLibraryUp(corvalo::fuzz::RegisterArenaTypes);
        auto* w = new World;
        w->manager = new cVykAssetManager(&w->registry, w->sim, w->pres);
        w->locations = new Vyk::cLocationManager(*w->manager, w->sim);
        return w;
    }();
    return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = Up();
    const assman::cAssetID id = 0x4C0C;
    cArena* arena = corvalo::fuzz::AddInputArena(w, data, size, id, "locations");
    if (!arena) return 0;

    cMsgAssetSimRegArena reg(id);
    w.sim.Post(reg);
    w.sim.Dispatch();
    WorldPainter::LayerMan layers;
    layers.Init(w.manager);
    for (auto it = arena->Begin(kAssetType_WorldPainterLayer); it.Asset(); it.Next(kAssetType_WorldPainterLayer))
        layers.RegisterStreamedTile(it.Asset()->mAssetID);

    Vyk::cLocationManager::tLocationList all;
    w.locations->GetAllAvailableLocations(all, true);
    float sink = 0;
    for (const Vyk::tLocationEntry* e = w.locations->GetSafeRespawnMappingBegin(); e != w.locations->GetSafeRespawnMappingEnd(); ++e)
        sink += Vyk::cLocationManager::GetSpawnLocation(*e, 1).wAxis.x;
    for (uint32_t i = 0; i < all.mCount; ++i) {
        const char* name = all.mItems[i]->m_Name.Get();
        for (int32_t spawn = -1; spawn < 4; ++spawn) sink += w.locations->GetSpawnLocation(name, spawn).wAxis.z;
        w.locations->SetActiveLocation(name, *w.manager, true);
        sink += w.locations->GetSpawnLocation(2).wAxis.y + w.locations->GetLocationPosition(name).x;
    }
    for (int layer = 0; layer < WorldPainter::eNUMLAYERTYPES; ++layer)
        for (float x = -256; x <= 512; x += 16)
            for (float y = -256; y <= 512; y += 16)
                sink += float(layers.GetAttribData(WorldPainter::eLayerID(layer), WorldPainter::Point(x + 0.5f, y + 0.5f)) & 1);
    (void)sink;

    for (auto it = arena->Begin(kAssetType_WorldPainterLayer); it.Asset(); it.Next(kAssetType_WorldPainterLayer))
        layers.UnRegisterStreamedTile(it.Asset()->mAssetID);
    cMsgAssetSimDRegArena dreg(id);
    w.sim.Post(dreg);
    w.sim.Dispatch();
    if (const didarez::tLocationDesc* active = w.locations->GetActiveLocation()) {
        const Vyk::tLocationEntry* entry = w.locations->FindLocation(GetHashValue32(active->m_Name.Get()));
        if (!entry || entry->mDesc != active) Fail("an active location outlived its arena");
    }
    if (w.locations->GetLocationCount() > Vyk::cLocationManager::kNumSeedLocations) Fail("a location stayed after its arena");
    w.locations->SetActiveLocation("", *w.manager, false);
    if (w.locations->GetSafeRespawnCount() != 0) Fail("a safe respawn point stayed after its arena");
    if (layers.GetTileCount() != 0) Fail("a tile stayed after its layers");
    corvalo::fuzz::RemoveArena(w, id);
    return 0;
}
