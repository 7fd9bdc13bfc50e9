#pragma once
// The physics world of the skater physics' tests, built as the sim world builds its own: the
// collision vtables, the Jungle (the vault's gravity, 20 solver iterations), the grab-spline query
// manager and the trajectory predictor, in that order, over the skate test level (plane, kicker,
// ledge, wall; tools/level/SkateTestLevel.h), with an owner entity standing on the spawn
// locator. The ground and the spawn come out of the level's world arena as the sim world takes
// them: each environment instance's collision volumes join the ground pool, and the location
// named "freeskate_spawn_locator" places the owner. Later tests (board, ragdoll, grinds) add
// their bodies to GetJungle() and call Step.
//
//   PhysicsTestWorld world;
//   ASSERT_TRUE(world.ok());
//   world.GetJungle().AddBody(&body, zt::physics::DYNAMIC_BODY);
//   world.Step(60);  // one second

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "code/physics/GrabSplineQueryManager.h"
#include "didarez/Didarez.h"
#include "didarez/WorldRegions.h"
#include "didarez/WorldRender.h"
#include "entitytypes/Entity.h"
#include "packages/vyk/physlowlevel/tests/JungleTestSupport.h"
#include "physutility/Predictor.h"
#include "tools/level/SkateTestLevel.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "ztphysics_base/collision/Volume.h"

namespace physicstest {

using Vyk::Physics::Jungle;
using Vyk::Physics::Predictor;
using Vec3 = zt::math::fpu::Vector3Template<float>;
using Affine = zt::math::fpu::Matrix44AffineTemplate<float>;

// Flights are predicted under this pull, whatever the world's gravity.
inline const Vec3 kPredictorGravity{0.0f, -9.8f, 0.0f};

// The entity that owns the bodies under test: it stands where it is put.
class TestOwner : public Vyk::Entity {
public:
    void Reload() override {}
    Vector3 GetPosition() const override { return mTransform.wAxis; }
    Matrix GetTransform() const override { return mTransform; }
    void SetTransform(const Matrix& transform) override { mTransform = transform; }
    int32_t GetPlayerID() const override { return 0; }

    Matrix mTransform = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
};

// The skate test level's world arena, loaded with the world data types: the volumes its
// environment instances' collision models list (in instance order; a mesh entry naming anything
// but a volume is skipped) and the spawn locator's transform.
struct SkateLevel {
    std::vector<const zt::collision::Volume*> volumes;
    bool spawnFound = false;
    Affine spawn = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    bool ok() const { return spawnFound && volumes.size() == corvalo::tools::level::kSkateMeshCount; }
};

inline SkateLevel LoadSkateLevel(const std::vector<uint8_t>& image) {
    using zt::core::arena::Arena;
    using zt::core::arena::ArenaDictEntry;
    worldtest::OpenArenas();
    static const bool worldTypes = (didarez::RegisterArenaTypes(), true);
    (void)worldTypes;
    SkateLevel level;
    if (image.empty()) return level;
    const uint32_t capacity = uint32_t(image.size()) + 64;
    const collisiontest::LoadedArena loaded = collisiontest::LoadArena(image, worldtest::ConsoleBlock(capacity), capacity);
    if (!loaded.ok || !loaded.arena) return level;
    Arena& arena = *loaded.arena;
    const ArenaDictEntry* dict = arena.Dict();
    const uint32_t used = arena.numUsed;
    auto isVolume = [&](const void* p) {
        for (uint32_t e = 0; p && e < used; ++e)
            if (dict[e].ptr.get() == p) return uint32_t(dict[e].typeId) == didarez::kCollisionVolumeType;
        return false;
    };
    for (uint32_t e = 0; e < used; ++e) {
        const uint32_t type = dict[e].typeId;
        if (type == didarez::ZTOBJECTTYPE_INSTANCEDATA) {
            const auto* list = static_cast<const didarez::tInstanceData*>(arena.IdToObject(e));
            if (!list || list->m_TypeID != uint32_t(didarez::kAssetType_Instance_Environment)) continue;
            for (uint32_t i = 0; i < list->m_uiNumInstances; ++i) {
                const didarez::tCModelData* model = list->m_Instances.get()[i].m_pCModel.get();
                const didarez::tCModelData::tMeshData* meshes = model ? model->m_pMeshTable.get() : nullptr;
                for (uint32_t m = 0; meshes && m < model->m_iNumMeshes; ++m)
                    if (isVolume(meshes[m].m_Mesh.m_Ptr.get())) level.volumes.push_back(meshes[m].m_Mesh.GetVolume());
            }
        } else if (type == didarez::ZTOBJECTTYPE_LOCATIONDESCDATA) {
            const auto* list = static_cast<const didarez::tLocationDescData*>(arena.IdToObject(e));
            for (uint32_t i = 0; list && i < list->m_uiNumLocationDescs; ++i) {
                const didarez::tLocationDesc& l = list->m_LocationDescs.get()[i];
                const char* name = l.m_Name.Get();
                if (!name || std::strcmp(name, corvalo::tools::level::kSkateSpawnLocator) != 0) continue;
                const didarez::tAffine& t = l.m_TransformMatrix;
                auto axis = [](const didarez::tVector3& v) { return Vec3(float(v.x), float(v.y), float(v.z)); };
                level.spawn.xAxis = axis(t.xAxis), level.spawn.yAxis = axis(t.yAxis);
                level.spawn.zAxis = axis(t.zAxis), level.spawn.wAxis = axis(t.wAxis);
                level.spawnFound = true;
            }
        }
    }
    return level;
}

class PhysicsTestWorld {
public:
    PhysicsTestWorld() {
        zt::collision::InitializeVTables();
        zt::collision::Volume::InitializeVTable();
        mJungle = std::make_unique<Jungle>(jungletest::Physics(), Vyk::Physics::sJungleInit{WorldGravity(), 20}, false);
        mGrabSplines = std::make_unique<Vyk::Physics::GrabSplineQueryManager>();
        mPredictor = std::make_unique<Predictor>(mJungle.get(), kPredictorGravity);
        mLevel = LoadSkateLevel(corvalo::tools::level::SkateTestWorldArena());
        mOk = mLevel.ok();
        for (const zt::collision::Volume* v : mLevel.volumes)
            mOk = mOk && mJungle->mGroundPool.InsertAssembly(mMaker.Ground(v), zt::physics::STATIC_BODY);
        mOwner.SetTransform(mLevel.spawn);
    }
    // The predictor goes first: it still names the island.
    ~PhysicsTestWorld() {
        mPredictor.reset();
        mGrabSplines.reset();
        mJungle.reset();
    }
    PhysicsTestWorld(const PhysicsTestWorld&) = delete;
    PhysicsTestWorld& operator=(const PhysicsTestWorld&) = delete;

    // The level loaded, its spawn was found and every piece joined the ground pool.
    bool ok() const { return mOk; }

    // The sim world's order after the skaters' phases: the world step, the predictor answering
    // the step's queries, then the contact spies to their listeners.
    void Step(int steps = 1, bool anyWipingOut = false) {
        for (int i = 0; i < steps; ++i) {
            mJungle->Step(anyWipingOut);
            mPredictor->Update();
            mJungle->ResolveContactSpyList();
        }
    }

    // The vault's physics gravity when a vault is loaded, the world's usual pull otherwise.
    static zt::physics::Vector3 WorldGravity() {
        const Attrib::Gen::physics physics(Attrib::Gen::kDefaultCollectionKey, 0);
        if (!physics.GetCollectionPtr()) return zt::physics::Vector3(0.0f, -9.8f, 0.0f);
        const Attrib::Gen::Vector4Value& g = physics.gravity();
        return zt::physics::Vector3(float(g.x), float(g.y), float(g.z));
    }
    // The spawn locator's transform as the level stores it.
    const Affine& SpawnTransform() const { return mLevel.spawn; }

    Jungle& GetJungle() { return *mJungle; }
    Vyk::Physics::IIsland& GetIsland() { return *mJungle; }
    Predictor& GetPredictor() { return *mPredictor; }
    Vyk::Physics::GrabSplineQueryManager& GetGrabSplineQueryManager() { return *mGrabSplines; }
    TestOwner& GetOwner() { return mOwner; }
    const zt::collision::Volume* GetLevelVolume(uint32_t piece) const { return mLevel.volumes.at(piece); }

private:
    std::unique_ptr<Jungle> mJungle;
    std::unique_ptr<Vyk::Physics::GrabSplineQueryManager> mGrabSplines;
    std::unique_ptr<Predictor> mPredictor;
    worldtest::AssemblyMaker mMaker;
    SkateLevel mLevel;
    TestOwner mOwner;
    bool mOk = false;
};

}  // namespace physicstest
