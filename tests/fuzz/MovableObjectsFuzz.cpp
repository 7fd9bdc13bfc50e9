// Movable objects: an arena the game asset manager accepts has its painter layers registered and
// every DMO it lists added to a movable-objects manager over a physics world. Each object is then
// rolled over, selected, dragged, turned, listed, recorded and put back; finally every object is
// removed. A DMO's transform, ids and instance, and the instance's collision model, may be
// anything the file says: nothing may crash, and no object, assembly or grind entry may stay
// after its removal.
#include <cstdio>
#include <cstdlib>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "code/sim/movableobjects/MovableObjectsManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "dataman/DataBuffer.h"
#include "dataman/DataProvider.h"
#include "dataman/DataSys.h"
#include "didarez/Didarez.h"
#include "didarez/WorldRender.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "physgrindcollision/GrindData.h"
#include "physlowlevel/Jungle.h"
#include "tests/fuzz/ArenaWorld.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/arena/ArenaLoader.h"
#include "vykworldpainter/LayerMan.h"
#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/Volume.h"

namespace {

using Matrix = Vyk::MovableObjectsManager::Matrix44Affine;
using Vec = Vyk::MovableObjectsManager::Vector3;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "movable_objects: %s\n", what);
    std::abort();
}

struct World : corvalo::fuzz::ArenaWorld {
    Vyk::Physics::Jungle* jungle = nullptr;
    Vyk::BE::UnlockablesBackEndCore* unlocks = nullptr;
};

World& Up() {
    static World* world = [] {
        corvalo::fuzz::ArenaLibraryUp([] {
            didarez::RegisterArenaTypes();
            zt::collision::Volume::RegisterArenaReadCallbacks();
            zt::collision::InitializeVTables();
        });
        dizov::XAllocator* allocator = dizov::XAllocator::Instance();
        DataSystem::DataSys_SetCoreAllocator(allocator->GetCoreAllocator(dizov::kMemCategory_DataMan));
        auto* w = new World;
        w->manager = new cVykAssetManager(&w->registry, w->sim, w->pres);
        w->jungle = new Vyk::Physics::Jungle(allocator->GetResourceAllocator(dizov::kMemCategory_Physics),
                                             Vyk::Physics::sJungleInit{Vec(0, -9.8f, 0), 20}, false);
        dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
        Vyk::BE::BackEndManager::Initialize();
        w->unlocks = Vyk::BE::BackEndManager::Get<Vyk::BE::UnlockablesBackEnd>();
        Vyk::Physics::GrindData::Init();
        Vyk::Physics::GrindData::sGameAssetManager = w->manager;  // the objects' rails go through the checks too
        return w;
    }();
    return *world;
}

uint32_t GroundCount(const World& w) { return uint32_t(w.jungle->mGroundPool.End() - w.jungle->mGroundPool.Begin()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = Up();
    const assman::cAssetID id = 0x4D0C;
    cArena* arena = corvalo::fuzz::AddInputArena(w, data, size, id, "movable_objects");
    if (!arena) return 0;

    const uint32_t groundBefore = GroundCount(w);
    {
        WorldPainter::LayerMan layers;
        layers.Init(w.manager);
        for (auto it = arena->Begin(kAssetType_WorldPainterLayer); it.Asset(); it.Next(kAssetType_WorldPainterLayer))
            layers.RegisterStreamedTile(it.Asset()->mAssetID);
        Vyk::MovableObjectsManager objects;
        objects.Init(w.jungle, &layers, w.manager);
        for (auto it = arena->Begin(kAssetType_DMO); it.Asset(); it.Next(kAssetType_DMO)) {
            const auto* dmo = w.manager->GetRegistryObject<didarez::tDMO>(it.Asset()->mAssetID);
            if (dmo) w.unlocks->Unlock(Vyk::BE::eUNLOCK_MOVABLEOBJECTS, dmo->m_uiGuidLocal);
            objects.AddObject(dmo, arena->mRwArena);
        }
        if (objects.GetObjectCount() > Vyk::MovableObjectsManager::kMaxObjects) Fail("more objects than the map holds");

        Vyk::MovableObjectDataList loaded, current;
        objects.SerializeNIS(loaded);
        for (const Vyk::MovableObjectData& o : loaded) {
            const Vec at = o.mTransform.wAxis;
            objects.RollOverNearestObject(at, 0.5f);
            objects.SetSelectedObject(Vyk::kNoMovableObject);
            objects.SelectObjectInRadius(at, 0.5f);
            objects.MoveSelectedObject({1.5f, 0, 0});
            objects.MoveSelectedObject({-40, 0.5f, 7});
            objects.SetSelectedObjectTransform(zt::math::fpu::RotateAroundYAxis(o.mTransform, 0.7f));
            (void)objects.GetSelectedObjectPosition();
            (void)objects.GetSelectedObjectTransform();
        }
        objects.Serialize(current);
        {
            DataSystem::DataProvider provider(5, nullptr, 56 * Vyk::MovableObjectsManager::kMaxObjects + 8, false, nullptr);
            provider.BeginSubmissions();
            objects.Serialize(provider);
            provider.EndSubmissions();
        }
        objects.ResetAllObjects();
        objects.Deserialize(current);

        for (auto it = arena->Begin(kAssetType_DMO); it.Asset(); it.Next(kAssetType_DMO))
            objects.RemoveObject(w.manager->GetRegistryObject<didarez::tDMO>(it.Asset()->mAssetID));
        if (objects.GetObjectCount() != 0) Fail("an object stayed after its removal");
        if (GroundCount(w) != groundBefore) Fail("an assembly stayed in the ground pool");
        if (Vyk::Physics::GrindData::GetDynamicSplineDataCount() != 0) Fail("grind splines stayed after their object");
        objects.SerializeNIS(loaded);
        if (!loaded.empty()) Fail("an as-loaded transform stayed after its object");
        objects.Purge();
        for (auto it = arena->Begin(kAssetType_WorldPainterLayer); it.Asset(); it.Next(kAssetType_WorldPainterLayer))
            layers.UnRegisterStreamedTile(it.Asset()->mAssetID);
        layers.DeInit();
    }
    w.unlocks->ClearUnlockables();
    corvalo::fuzz::RemoveArena(w, id);
    return 0;
}
