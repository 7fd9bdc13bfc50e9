#include <gtest/gtest.h>

#include <limits>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "code/camera/MoveableObjectCamera.h"
#include "code/sim/movableobjects/MovableObjectsCollisionManager.h"
#include "code/sim/movableobjects/MovableObjectsManager.h"
#include "code/sim/world/StaticAssembly.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/LogBookBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "dataman/DataBuffer.h"
#include "dataman/DataProvider.h"
#include "dataman/DataSys.h"
#include "didarez/WorldRender.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "physgrindcollision/GrindData.h"
#include "physlowlevel/Jungle.h"
#include "tools/worlddata/LevelArena.h"
#include "vykworldpainter/LayerMan.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/Assembly.h"
#include "ztphysics_base/physics/InertiaUtil.h"

namespace {

using corvalo::tools::worlddata::BuildLevelArena;
using corvalo::tools::worlddata::LevelArena;
using corvalo::tools::worlddata::LevelArenaDesc;
using Matrix = Vyk::MovableObjectsManager::Matrix44Affine;
using Vec = Vyk::MovableObjectsManager::Vector3;
using Vyk::kNoMovableObject;

zt::IResourceAllocator* Physics() { return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Physics); }

Matrix At(float x, float y, float z) { return {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z}; }
Matrix Turned(float angle, const Vec& at) {
    Matrix m = zt::math::fpu::RotateAroundYAxis(At(0, 0, 0), angle);
    m.wAxis = at;
    return m;
}

void ExpectNear(const Matrix& a, const Matrix& b, const char* what) {
    const Vec ra[4] = {a.xAxis, a.yAxis, a.zAxis, a.wAxis}, rb[4] = {b.xAxis, b.yAxis, b.zAxis, b.wAxis};
    for (int r = 0; r < 4; ++r) {
        EXPECT_NEAR(ra[r].x, rb[r].x, 1e-4f) << what << " row " << r;
        EXPECT_NEAR(ra[r].y, rb[r].y, 1e-4f) << what << " row " << r;
        EXPECT_NEAR(ra[r].z, rb[r].z, 1e-4f) << what << " row " << r;
    }
}

// One object-layer tile over (0, 0)-(128, 128) in four quadrants of x and z: "object_allowed_0"
// below 64 in x, "object_not_allowed" for x above 64 and z below 64, "object_allowed_1" above
// both.
LevelArenaDesc::PainterLayer ObjectTile() {
    LevelArenaDesc::PainterLayer layer;
    layer.nodes = {{{1, 2, 3, 4}, 0}, {{-1, -1, -1, -1}, 0}, {{-1, -1, -1, -1}, 0}, {{-1, -1, -1, -1}, 1}, {{-1, -1, -1, -1}, 2}};
    layer.words = {8, 6, 10};
    return layer;
}

// Two unlockable crates over the tile, A at (20, 0.5, 20) and B, which stays locked, at
// (40, 0.5, 20), each with a rail; a static block at (20, 0.5, 40); and a two-mesh object far off at (100, 0.5, 100).
LevelArenaDesc Yard() {
    LevelArenaDesc desc;
    desc.idBase = 0x6100;
    desc.boxes = {{{1, 0.5f, 1}}, {{1, 0.5f, 1}}, {{1, 0.5f, 1}, {20, 0.5f, 40}}, {{0.5f, 0.5f, 0.5f}}, {{0.5f, 0.5f, 0.5f}}};
    desc.instances = {{"block", {2}}};
    LevelArenaDesc::DMO a("crate_a"), b("crate_b"), pair("pair");
    a.boxes = {0}, a.at = {20, 0.5f, 20};
    b.boxes = {1}, b.at = {40, 0.5f, 20};
    pair.boxes = {3, 4}, pair.at = {100, 0.5f, 100};
    // Each object carries a grind rail along its top edge, so its splines follow it.
    a.rails = b.rails = pair.rails = {{{-1, 0.5f, 1}, {1, 0.5f, 1}}};
    desc.dmos = {a, b, pair};
    desc.painterLayers = {ObjectTile()};
    return desc;
}

class MovableObjectsTest : public assets::test::GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        static const bool volumes = (zt::collision::Volume::RegisterArenaReadCallbacks(), true);
        (void)volumes;
        zt::collision::InitializeVTables();
        zt::collision::Volume::InitializeVTable();
        Vyk::Physics::GrindData::Init();
        Vyk::Physics::GrindData::sGameAssetManager = manager;
        dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
        Vyk::BE::BackEndManager::Initialize();
        unlocks = Vyk::BE::BackEndManager::Get<Vyk::BE::UnlockablesBackEnd>();
        ASSERT_NE(unlocks, nullptr);
        jungle = std::make_unique<Vyk::Physics::Jungle>(Physics(), Vyk::Physics::sJungleInit{Vec(0, -9.8f, 0), 20}, false);
        layers.Init(manager);
        objects.Init(jungle.get(), &layers, manager);
    }
    void TearDown() override {
        objects.Purge();
        if (block) {
            jungle->mGroundPool.RemoveAssembly(block);
            Vyk::DeleteStaticAssembly(block);
        }
        if (skater) {
            jungle->mActorPool.RemoveAssembly(skater);
            Physics()->Free(skater);
            Physics()->Free(skaterDefinition);
            Physics()->Free(skaterVolume);
        }
        jungle.reset();
        for (assman::cAssetID id : painted) layers.UnRegisterStreamedTile(id);
        layers.DeInit();
        unlocks->ClearUnlockables();
        Vyk::Physics::GrindData::ShutDown();
        GameAssetTest::TearDown();
    }

    // Loads the yard, adds its objects in order, unlocks A and puts the block in the ground pool.
    void LoadYard() {
        yard = Yard();
        Load(0xA001);
        painted.push_back(yard.idBase + LevelArena::kPainterLayers);
        layers.RegisterStreamedTile(painted.back());
        for (uint32_t i = 0; i < yard.dmos.size(); ++i) ASSERT_EQ(objects.AddObject(DMO(i), arena), Id(i));
        unlocks->Unlock(Vyk::BE::eUNLOCK_MOVABLEOBJECTS, 1);  // A's unlock key
        auto* placed = manager->GetRegistryObject<didarez::tInstance>(yard.idBase + LevelArena::kInstances);
        block = Vyk::NewStaticAssembly(Vyk::CollisionMeshVolume(arena, placed, 0));
        ASSERT_TRUE(jungle->mGroundPool.InsertAssembly(block, zt::physics::STATIC_BODY));
    }
    // A skater's body of one box part standing at `where`, in the physics world's actor pool.
    void PlaceSkater(const Vec& where) {
        using namespace zt::physics;
        skaterVolume = new (Physics()->Alloc(sizeof(zt::collision::Volume), "skater volume", 0, 16))
            zt::collision::Volume(zt::collision::VOLUMETYPEBOX);
        static_cast<zt::collision::BoxVolume*>(skaterVolume)->SetDimensions({0.3f, 0.9f, 0.3f});
        void* dm = Physics()->Alloc(AssemblyDefinition::GetResourceDescriptor(1, 0, 0).GetSize(), "skater definition", 0, 16);
        skaterDefinition = AssemblyDefinition::Initialize(dm, 1, 0, 0);
        skaterDefinition->m_partDef[0].m_volume = skaterVolume;
        ComputeMassProperties(skaterDefinition->m_partDef[0], 1.0f, 0.0f, nullptr);
        void* am = Physics()->Alloc(Assembly::GetResourceDescriptor(*skaterDefinition).GetSize(), "skater", 0, 16);
        skater = Assembly::Initialize(am, *skaterDefinition);
        skater->m_partList[0].SetTransform(At(where.x, where.y, where.z));
        ASSERT_TRUE(jungle->mActorPool.InsertAssembly(skater, ACTIVE_BODY, 1));
    }

    // Loads the yard as arena `id`; its objects are added with it.
    void Load(assman::cAssetID id) {
        ASSERT_NE(LoadArena(id, BuildLevelArena(uint32_t(id), yard).file), nullptr);
        cArena* list = manager->GetRegistryObject<cArena>(id);
        ASSERT_NE(list, nullptr);
        arena = list->mRwArena;
    }
    const didarez::tDMO* DMO(uint32_t i) { return manager->GetRegistryObject<didarez::tDMO>(Id(i)); }
    uint64_t Id(uint32_t i) const { return yard.idBase + LevelArena::kDMOs + i; }
    Vyk::MovableObjectsCollisionManager::Implementation& C() { return *objects.GetCollisionManager()->GetImplementation(); }
    Vec Position(uint32_t i) { return C().GetObjectPosition(Id(i)); }
    Matrix Splines(uint32_t i) {
        Matrix m = At(-1, -1, -1);
        EXPECT_TRUE(Vyk::Physics::GrindData::GetDynamicSplineTransform(Id(i), m));
        return m;
    }
    bool InGroundPool(const zt::physics::Assembly* a) const {
        for (auto it = jungle->mGroundPool.Begin(); it != jungle->mGroundPool.End(); ++it)
            if (*it == a) return true;
        return false;
    }
    uint32_t GroundCount() const { return uint32_t(jungle->mGroundPool.End() - jungle->mGroundPool.Begin()); }

    LevelArenaDesc yard;
    zt::core::arena::Arena* arena = nullptr;  // the loaded yard
    std::vector<assman::cAssetID> painted;
    Vyk::BE::UnlockablesBackEndCore* unlocks = nullptr;
    std::unique_ptr<Vyk::Physics::Jungle> jungle;
    WorldPainter::LayerMan layers;
    Vyk::MovableObjectsManager objects;
    zt::physics::Assembly* block = nullptr;
    zt::physics::Assembly* skater = nullptr;
    zt::physics::AssemblyDefinition* skaterDefinition = nullptr;
    zt::collision::Volume* skaterVolume = nullptr;
};

TEST_F(MovableObjectsTest, AddedObjectsAreMovableGroundAssembliesWhoseSplinesFollow) {
    LoadYard();
    EXPECT_EQ(objects.GetObjectCount(), 3u);
    EXPECT_EQ(GroundCount(), 5u) << "A, B, the pair's two meshes and the block";
    for (uint32_t i = 0; i < 2; ++i) {
        const zt::physics::Assembly* a = C().GetAssemblyPtr(Id(i));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(InGroundPool(a));
        EXPECT_NE(a->m_userData, nullptr) << "marked as movable";
        ExpectNear(C().GetObjectRelativeTransform(Id(i)), At(yard.dmos[i].at[0], 0.5f, 20), "the DMO's transform");
        ExpectNear(Splines(i), At(yard.dmos[i].at[0], 0.5f, 20), "the grind splines");
    }
    EXPECT_EQ(block->m_userData, nullptr);
    EXPECT_EQ(Vyk::Physics::GrindData::GetDynamicSplineDataCount(), 3u);
    EXPECT_EQ(C().GetObjectCentre(Id(1)).x, 40.0f);
    EXPECT_EQ(objects.AddObject(DMO(0), arena), Id(0)) << "a second add of the same DMO";
    EXPECT_EQ(objects.GetObjectCount(), 3u);

    // Refused: nothing, an id or instance of none, an instance id naming a DMO.
    didarez::tDMO copy;
    std::memcpy(&copy, DMO(0), sizeof copy);
    EXPECT_EQ(objects.AddObject(nullptr, arena), kNoMovableObject);
    copy.m_uiGuidInstance = kNoMovableObject;
    EXPECT_EQ(objects.AddObject(&copy, arena), kNoMovableObject);
    copy.m_uiGuidInstance = Id(1);
    EXPECT_EQ(objects.AddObject(&copy, arena), kNoMovableObject);
    copy.m_uiGuidInstance = 0xBAD;
    EXPECT_EQ(objects.AddObject(&copy, arena), kNoMovableObject);
    EXPECT_EQ(objects.GetObjectCount(), 3u);

    // Without Init the manager answers none.
    Vyk::MovableObjectsManager idle;
    EXPECT_EQ(idle.AddObject(DMO(0), arena), kNoMovableObject);
    EXPECT_FALSE(idle.MoveSelectedObject({1, 0, 0}));
    idle.ResetAllObjects();
    EXPECT_EQ(idle.GetSelectedObject(), kNoMovableObject);
    EXPECT_FALSE(idle.IsInTeleportMode());
    EXPECT_FALSE(idle.IsTeleportPositionValid());
}

TEST_F(MovableObjectsTest, TheLockedObjectRollsOverButOnlyAnUnlockedOneIsSelected) {
    LoadYard();
    objects.RollOverNearestObject({40, 0.5f, 20}, 0.5f);
    EXPECT_EQ(objects.GetRollOverObject(), Id(1));
    EXPECT_FALSE(objects.IsObjectUnlocked(Id(1)));
    objects.SelectObjectInRadius({40, 0.5f, 20}, 0.5f);
    EXPECT_EQ(objects.GetSelectedObject(), kNoMovableObject);
    EXPECT_EQ(objects.GetSelectedObjectPosition().x, 0.0f);
    ExpectNear(objects.GetSelectedObjectTransform(), At(0, 0, 0), "identity with nothing selected");

    objects.RollOverNearestObject({30, 0.5f, 30}, 0.5f);
    EXPECT_EQ(objects.GetRollOverObject(), kNoMovableObject) << "nothing there";
    objects.RollOverNearestObject({20, 0.5f, 40}, 0.5f);
    EXPECT_EQ(objects.GetRollOverObject(), kNoMovableObject) << "the block is not movable";
    objects.SelectObjectInRadius({21.2f, 0.5f, 20}, 0.5f);
    EXPECT_EQ(objects.GetSelectedObject(), Id(0)) << "within the radius of A's edge";
    EXPECT_TRUE(objects.IsObjectUnlocked());
    EXPECT_EQ(objects.GetSelectedObjectPosition().x, 20.0f);
    ExpectNear(objects.GetSelectedObjectTransform(), At(20, 0.5f, 20), "A's transform");
    objects.SelectObjectInRadius({40, 0.5f, 20}, 0.5f);
    EXPECT_EQ(objects.GetSelectedObject(), Id(0)) << "a locked object leaves the selection as it was";

    objects.SetSelectedObject(Id(1));
    EXPECT_FALSE(objects.MoveSelectedObject({1, 0, 0})) << "a locked selection does not move";
    EXPECT_FALSE(objects.SetSelectedObjectTransform(Turned(1.0f, {40, 0.5f, 20})));
    EXPECT_EQ(Position(1).x, 40.0f);
}

TEST_F(MovableObjectsTest, MovesThatBreakARuleAreUndone) {
    LoadYard();
    PlaceSkater({30, 0.9f, 40});
    const struct {
        const char* name;
        Vec offset;
        bool liftB;  // B first floats at y 3
        bool passes;
    } cases[] = {
        {"across its own paint", {5, 0, 0}, false, true},
        {"beside B", {17, 0, 0}, false, true},
        {"into the object_not_allowed area", {60, 0, 0}, false, false},
        {"a corner over the area's edge", {43.5f, 0, 0}, false, false},
        {"onto other allowed paint", {60, 0, 60}, false, false},
        {"into the block", {0, 0, 20}, false, false},
        {"onto the skater", {10, 0, 20}, false, false},
        {"over B", {20, 2, 0}, false, false},
        {"under B", {20, 0, 0}, true, false},
    };
    objects.SelectObjectInRadius({20, 0.5f, 20}, 0.5f);
    ASSERT_EQ(objects.GetSelectedObject(), Id(0));
    for (const auto& c : cases) {
        objects.ResetAllObjects();
        if (c.liftB) C().SetTransform(Id(1), At(40, 3, 20));
        const Matrix before = C().GetObjectRelativeTransform(Id(0));
        EXPECT_EQ(objects.MoveSelectedObject(c.offset), c.passes) << c.name;
        Matrix expected = before;
        if (c.passes) expected.wAxis += c.offset;
        ExpectNear(C().GetObjectRelativeTransform(Id(0)), expected, c.name);
        ExpectNear(Splines(0), expected, c.name);
        EXPECT_TRUE(InGroundPool(C().GetAssemblyPtr(Id(0)))) << c.name;
        EXPECT_TRUE(InGroundPool(C().GetAssemblyPtr(Id(1)))) << c.name;
    }
    EXPECT_EQ(GroundCount(), 5u);
}

TEST_F(MovableObjectsTest, TurningKeepsThePlaceAndIsTestedLikeAMove) {
    LoadYard();
    objects.SelectObjectInRadius({20, 0.5f, 20}, 0.5f);
    const float quarter = std::numbers::pi_v<float> / 2;
    EXPECT_TRUE(objects.SetSelectedObjectTransform(Turned(quarter, {99, 99, 99})));
    ExpectNear(objects.GetSelectedObjectTransform(), Turned(quarter, {20, 0.5f, 20}), "turned about its centre, not moved");
    ExpectNear(Splines(0), Turned(quarter, {20, 0.5f, 20}), "the splines turned with it");

    objects.ResetAllObjects();
    EXPECT_TRUE(objects.SetSelectedObjectTransform(At(5, 0, 0))) << "a target differing only in translation";
    ExpectNear(objects.GetSelectedObjectTransform(), At(20, 0.5f, 20), "nothing changes");

    // Near the area's edge an eighth of a turn swings a corner of the box over it.
    ASSERT_TRUE(objects.MoveSelectedObject({42.8f, 0, 0}));
    EXPECT_FALSE(objects.SetSelectedObjectTransform(Turned(quarter / 2, {0, 0, 0})));
    ExpectNear(objects.GetSelectedObjectTransform(), At(62.8f, 0.5f, 20), "left as it was");
    ExpectNear(Splines(0), At(62.8f, 0.5f, 20), "the splines too");
    EXPECT_TRUE(InGroundPool(C().GetAssemblyPtr(Id(0))));
}

TEST_F(MovableObjectsTest, ListsAndFramesReportCurrentPlacesAndResetRestoresAsLoaded) {
    LoadYard();
    objects.SelectObjectInRadius({20, 0.5f, 20}, 0.5f);
    ASSERT_TRUE(objects.MoveSelectedObject({5, 0, 3}));
    PlaceSkater({20, 0.9f, 20});  // standing where A was loaded: a reset does not test

    Vyk::MovableObjectDataList current, loaded;
    objects.Serialize(current);
    objects.SerializeNIS(loaded);
    ASSERT_EQ(current.size(), 3u);
    ASSERT_EQ(loaded.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(current[i].mGUID, Id(i));
        EXPECT_EQ(loaded[i].mGUID, Id(i));
    }
    ExpectNear(current[0].mTransform, At(25, 0.5f, 23), "Serialize: where A is now");
    ExpectNear(loaded[0].mTransform, At(20, 0.5f, 20), "SerializeNIS: where A was loaded");

    // The frame record: the count, padding to 8, then 56 bytes per object, big-endian.
    Qe::Allocator::ICoreAllocator* const dataAllocator = DataSystem::DataSys_GetCoreAllocator();
    DataSystem::DataSys_SetCoreAllocator(dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_DataMan));
    {
    DataSystem::DataProvider provider(5, nullptr, 56 * Vyk::MovableObjectsManager::GetMaxNumMovableObjects() + 8, false, nullptr);
    provider.BeginSubmissions();
    objects.Serialize(provider);
    provider.EndSubmissions();
    ASSERT_TRUE(provider.Gather(false));
    DataSystem::DataBuffer frame(4096);
    frame.Init();
    uint32_t packed = 0, submitted = 0;
    provider.PostGather(frame, nullptr, packed, submitted);
    ASSERT_EQ(submitted, 8u + 3 * 56);
    const uint8_t* record = frame.GetData() + 4;
    auto word = [&](uint32_t at) { return uint32_t(record[at]) << 24 | uint32_t(record[at + 1]) << 16 | uint32_t(record[at + 2]) << 8 | record[at + 3]; };
    auto real = [&](uint32_t at) { return std::bit_cast<float>(word(at)); };
    EXPECT_EQ(word(0), 3u);
    EXPECT_EQ(word(4), 0u);
    EXPECT_EQ((uint64_t(word(8)) << 32) | word(12), Id(0));
    EXPECT_EQ(real(16), 1.0f) << "row x";
    EXPECT_EQ(real(16 + 36), 25.0f) << "row w";
    EXPECT_EQ(real(16 + 44), 23.0f);
    EXPECT_EQ((uint64_t(word(64)) << 32) | word(68), Id(1));
    }
    DataSystem::DataSys_SetCoreAllocator(dataAllocator);

    objects.ResetAllObjects();
    ExpectNear(C().GetObjectRelativeTransform(Id(0)), At(20, 0.5f, 20), "back as loaded, over the skater");
    ExpectNear(Splines(0), At(20, 0.5f, 20), "the splines too");

    Vyk::MovableObjectDataList placed;
    placed.push_back({0xBAD, At(1, 1, 1)});
    placed.push_back({Id(1), At(45, 0.5f, 25)});
    objects.Deserialize(placed);
    ExpectNear(C().GetObjectRelativeTransform(Id(1)), At(45, 0.5f, 25), "a known id is placed");
    EXPECT_EQ(objects.GetObjectCount(), 3u) << "an unknown id is skipped";
    EXPECT_EQ(GroundCount(), 5u);
}

TEST_F(MovableObjectsTest, AnObjectOfTwoMeshesLeavesNoAssemblyBehind) {
    LoadYard();
    const uint64_t pair = Id(2);
    EXPECT_EQ(C().GetAssemblyCount(pair), 2u);
    const zt::physics::Assembly* last = C().GetAssemblyPtr(pair);
    ASSERT_NE(last, nullptr);
    const auto* instance = manager->GetRegistryObject<didarez::tInstance>(yard.idBase + LevelArena::kDMOInstances + 2);
    EXPECT_EQ(last->m_definition->m_partDef[0].m_volume, Vyk::CollisionMeshVolume(arena, instance, 1)) << "the last mesh's assembly";
    objects.RollOverNearestObject({100, 0.5f, 100}, 0.1f);
    EXPECT_EQ(objects.GetRollOverObject(), pair);

    objects.RemoveObject(DMO(2));
    EXPECT_EQ(objects.GetObjectCount(), 2u);
    EXPECT_EQ(GroundCount(), 3u) << "A, B and the block";
    EXPECT_EQ(C().GetAssemblyPtr(pair), nullptr);
    Matrix splines;
    EXPECT_FALSE(Vyk::Physics::GrindData::GetDynamicSplineTransform(pair, splines));
    Vyk::MovableObjectDataList loaded;
    objects.SerializeNIS(loaded);
    EXPECT_EQ(loaded.size(), 2u);
    objects.RemoveObject(nullptr);

    objects.Purge();
    EXPECT_EQ(GroundCount(), 1u) << "only the block stays";
}

TEST_F(MovableObjectsTest, AThirtyThirdObjectIsRefused) {
    yard.idBase = 0x7100;
    for (uint32_t i = 0; i < 33; ++i) yard.dmos.push_back("crate" + std::to_string(i));
    Load(0xA002);
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(objects.AddObject(DMO(i), arena), Id(i));
    EXPECT_EQ(objects.AddObject(DMO(32), arena), kNoMovableObject);
    EXPECT_EQ(objects.GetObjectCount(), 32u);
    objects.RemoveObject(DMO(0));
    EXPECT_EQ(objects.AddObject(DMO(32), arena), Id(32)) << "room again";
    EXPECT_FALSE(objects.GetCollisionManager()->MoveObject(Id(1), {1, 0, 0})) << "objects without collision never move";
}

// The movables back end over the yard: the saved places go back at a level's start, except in
// party play, where the saved records stay as they were; a commit stores the current places.
TEST_F(MovableObjectsTest, TheMovablesBackEndPutsSavedPlacesBackExceptInPartyPlay) {
    LoadYard();
    Vyk::BE::MovableBackEnd& m = *Vyk::BE::BackEndManager::Get<Vyk::BE::MovableBackEnd>();
    auto placeOf = [&](uint64_t id) {
        Vyk::MovableObjectDataList list;
        objects.Serialize(list);
        for (const Vyk::MovableObjectData& d : list)
            if (d.mGUID == id) return d.mTransform.wAxis.x;
        return -1000.0f;
    };
    auto savedOf = [&](int32_t level, uint64_t id) -> Vyk::MovableObjectData* {
        for (int32_t i = 0; i < m.GetValidCount(level); ++i)
            if (m.moData[size_t(level)][i].mGUID == id) return &m.moData[size_t(level)][i];
        return nullptr;
    };
    Vyk::BE::GameBackEnd::sGameInfo.gameLevel = 3;
    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
    m.OnLevelStart(&objects);  // nothing saved yet: the places are stored
    EXPECT_EQ(m.GetValidCount(3), int32_t(objects.GetObjectCount()));
    ASSERT_NE(savedOf(3, Id(0)), nullptr);
    const float start = placeOf(Id(0));
    savedOf(3, Id(0))->mTransform.wAxis.x = start + 5.0f;

    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_PartyPlay;
    m.OnLevelStart(&objects);
    EXPECT_EQ(placeOf(Id(0)), start) << "party play leaves the level's places";
    EXPECT_EQ(savedOf(3, Id(0))->mTransform.wAxis.x, start + 5.0f) << "and keeps the saved ones";
    EXPECT_FALSE(m.mUseMOInfoFromMemCard);

    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
    m.OnLevelStart(&objects);
    EXPECT_EQ(placeOf(Id(0)), start + 5.0f) << "the saved place";
    m.DefaultData();
    m.CommitMOData(&objects);
    ASSERT_NE(savedOf(3, Id(0)), nullptr);
    EXPECT_EQ(savedOf(3, Id(0))->mTransform.wAxis.x, start + 5.0f) << "a commit stores the current places";

    // A saved place that is not finite (a save's damage) is not put back; the others are.
    ASSERT_NE(savedOf(3, Id(1)), nullptr);
    const float second = placeOf(Id(1));
    savedOf(3, Id(0))->mTransform.wAxis.y = std::numeric_limits<float>::quiet_NaN();
    savedOf(3, Id(0))->mTransform.wAxis.x = start + 9.0f;
    savedOf(3, Id(1))->mTransform.wAxis.x = second + 2.0f;
    m.OnLevelStart(&objects);
    EXPECT_EQ(placeOf(Id(0)), start + 5.0f) << "stays where it was";
    EXPECT_EQ(placeOf(Id(1)), second + 2.0f);
    Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
}

TEST(UnlockablesBackEndCore, UnlocksOnceAndLocksByIdOrWholeCategory) {
    Vyk::BE::UnlockablesBackEndCore u;
    using Vyk::BE::eUNLOCK_MOVABLEOBJECTS;
    using Vyk::BE::eUNLOCK_PACKAGES;
    u.Unlock(eUNLOCK_MOVABLEOBJECTS, 7);
    u.Unlock(eUNLOCK_MOVABLEOBJECTS, 7);
    u.Unlock(eUNLOCK_PACKAGES, 1);
    u.Unlock(eUNLOCK_PACKAGES, 2);
    EXPECT_EQ(u.GetUnlockableCount(), 3);
    EXPECT_TRUE(u.IsUnlocked(eUNLOCK_MOVABLEOBJECTS, 7));
    EXPECT_FALSE(u.IsUnlocked(eUNLOCK_PACKAGES, 7));
    EXPECT_FALSE(u.Lock(eUNLOCK_MOVABLEOBJECTS, 8));
    EXPECT_TRUE(u.Lock(eUNLOCK_PACKAGES, 0));
    EXPECT_EQ(u.GetUnlockableCount(), 1);
    EXPECT_TRUE(u.IsUnlocked(eUNLOCK_MOVABLEOBJECTS, 7));
    for (uint64_t id = 100; u.GetUnlockableCount() < Vyk::BE::UnlockablesBackEndCore::kMaxUnlockables; ++id)
        u.Unlock(eUNLOCK_PACKAGES, id);
    u.Unlock(eUNLOCK_PACKAGES, 1);
    EXPECT_FALSE(u.IsUnlocked(eUNLOCK_PACKAGES, 1)) << "a full list refuses";
    EXPECT_TRUE(u.IsUnlocked(eUNLOCK_MOVABLEOBJECTS, 7));
}

}  // namespace

namespace {

using CameraControls = Vyk::Camera::MoveableObjectCamera::Controls;

// The movable-object camera over four painter tiles whose camera layer marks the 16 m about the
// origin, with a pan speed of 1 and a response of x squared at its points (so a curved value shows).
class MoveableObjectCameraArea : public MovableObjectsTest {
protected:
    void SetUp() override {
        MovableObjectsTest::SetUp();
        yard = LevelArenaDesc{};
        yard.idBase = 0x6300;
        yard.painterLayers = corvalo::tools::worlddata::CameraAreaLayers(16.0f);
        Load(0xA003);
        for (uint32_t i = 0; i < 4; ++i) {
            painted.push_back(yard.idBase + LevelArena::kPainterLayers + i);
            layers.RegisterStreamedTile(painted.back());
        }
        Vyk::Camera::MoveableObjectCamera::Tuning t;
        t.pitch = 45.0f, t.startDistance = 10.0f, t.panSpeed = 1.0f;
        const float x[8] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 3.0f, 4.0f};
        for (int i = 0; i < 8; ++i) t.panCurveX[i] = x[i], t.panCurveY[i] = x[i] * x[i];
        camera.SetTuning(t);
        camera.SetServices(nullptr, &layers);
        camera.Update(CameraControls{});  // the matrix
    }
    // The focus after one step, from `from`.
    Vec StepFrom(const Vec& from, const CameraControls& c) {
        camera.mFocusPoint = from;
        camera.Update(c);
        return camera.mFocusPoint;
    }
    // Where a pan by (px, 0) from `from` goes: along the camera's right axis, flat.
    Vec Along(const Vec& from, float px) const {
        const auto& r = camera.GetTransform().right;
        return Vec(from.x + r.x * px, from.y, from.z + r.z * px);
    }
    Vyk::Camera::MoveableObjectCamera camera;
};

CameraControls Pointer(float x, float y = 0.0f) {
    CameraControls c;
    c.pointerValid = 1.0f, c.pointerX = x, c.pointerY = y;
    return c;
}

void ExpectAt(const Vec& got, const Vec& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

TEST_F(MoveableObjectCameraArea, ThePaintedLayerBoundsTheArea) {
    const struct {
        float x, z;
        bool inside;
    } cases[] = {{0.5f, 0.5f, true}, {10, -10, true}, {-15.9f, 15.9f, true}, {15.9f, -15.9f, true},
                 {16.1f, 0, false}, {0, -16.1f, false}, {-40, 40, false}, {200, 0, false}};
    for (const auto& c : cases) EXPECT_EQ(camera.IsInCameraArea(c.x, c.z), c.inside) << c.x << " " << c.z;
    const auto& r = camera.GetTransform().right;
    ASSERT_NEAR(r.y, 0.0f, 1e-6f) << "the right axis lies flat";
    ASSERT_NEAR(std::hypot(r.x, r.z), 1.0f, 1e-5f);
}

// The pointer's value, negated, through the response curve; once lost, the last raw values pan on,
// neither clamped nor curved; a stick inside 0.1 leaves the pointer in charge, beyond it (under
// the Nunchuk scheme only) replaces it, clamped and uncurved.
TEST_F(MoveableObjectCameraArea, PointerAndStickPan) {
    const Vec o(5, 0, 5);  // off the tiles' shared edges, where no tile holds the point
    ExpectAt(StepFrom(o, Pointer(-0.5f)), Along(o, 0.25f), "curve(0.5)");
    ExpectAt(StepFrom(o, Pointer(0.5f)), Along(o, -0.25f), "the sign kept");
    ExpectAt(StepFrom(o, Pointer(-3.0f)), Along(o, 1.0f), "clamped to 1 first");
    CameraControls lost = Pointer(0.0f);
    lost.pointerValid = 0.5f;
    ExpectAt(StepFrom(o, lost), Along(o, 3.0f), "lost: the last raw 3, unclamped, uncurved");
    EXPECT_FLOAT_EQ(camera.mLastDPDX, 3.0f);
    ExpectAt(StepFrom(o, lost), Along(o, 3.0f), "and again");

    CameraControls stick = Pointer(-0.5f);
    stick.nunchukScheme = true, stick.stickX = 0.09f, stick.stickY = -0.09f;
    ExpectAt(StepFrom(o, stick), Along(o, 0.25f), "inside 0.1 the pointer pans");
    stick.stickX = 0.5f, stick.stickY = 0.0f;
    ExpectAt(StepFrom(o, stick), Along(o, 0.5f), "beyond it the stick, uncurved");
    stick.stickX = 4.0f;
    ExpectAt(StepFrom(o, stick), Along(o, 1.0f), "clamped");
    stick.nunchukScheme = false;
    ExpectAt(StepFrom(o, stick), Along(o, 0.25f), "without the Nunchuk scheme the stick is not read");

    camera.SetPanningAllowed(false);
    ExpectAt(StepFrom(o, Pointer(-0.5f)), o, "panning forbidden");
}

// A pan whose end lies outside the painted area leaves the focus where it was, even when part of
// the way would still be inside (no sliding along the edge); the same pan inside goes.
TEST_F(MoveableObjectCameraArea, APanOutOfTheAreaLeavesTheFocus) {
    const auto& r = camera.GetTransform().right;
    ASSERT_NEAR(std::fabs(r.x), 1.0f, 1e-5f) << "heading 0: the right axis along x";
    const Vec edge(r.x > 0.0f ? 15.5f : -15.5f, 0, 5);  // 0.5 m inside, along the right axis
    ExpectAt(StepFrom(edge, Pointer(-1.0f)), edge, "0.5 m in, 1 m asked: stays");
    ExpectAt(StepFrom(edge, Pointer(1.0f)), Along(edge, -1.0f), "back inwards: moves");
    const Vec corner(15.9f, 0, 15.9f);
    CameraControls diagonal;
    diagonal.nunchukScheme = true, diagonal.stickX = 1.0f, diagonal.stickY = 1.0f;
    const Vec after = StepFrom(corner, diagonal);
    EXPECT_TRUE((after.x == corner.x && after.z == corner.z) || camera.IsInCameraArea(after.x, after.z));
}

}  // namespace
