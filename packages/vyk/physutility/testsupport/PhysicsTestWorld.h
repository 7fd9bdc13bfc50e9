#pragma once
// The physics world of the skater physics' tests, built as the sim world builds its own: the
// collision vtables, the Jungle (the vault's gravity, 20 solver iterations), the grab-spline query
// manager and the trajectory predictor, in that order, over the skate test level (plane, kicker,
// ledge, wall; tools/level/SkateTestLevel.h), with an owner entity standing on the spawn
// locator. Later tests (board, ragdoll, grinds) add their bodies to GetJungle() and call Step.
//
//   PhysicsTestWorld world;
//   ASSERT_TRUE(world.ok());
//   world.GetJungle().AddBody(&body, zt::physics::DYNAMIC_BODY);
//   world.Step(60);  // one second

#include <cstdint>
#include <memory>

#include "code/physics/GrabSplineQueryManager.h"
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

class PhysicsTestWorld {
public:
    PhysicsTestWorld() {
        zt::collision::InitializeVTables();
        zt::collision::Volume::InitializeVTable();
        mJungle = std::make_unique<Jungle>(jungletest::Physics(), Vyk::Physics::sJungleInit{WorldGravity(), 20}, false);
        mGrabSplines = std::make_unique<Vyk::Physics::GrabSplineQueryManager>();
        mPredictor = std::make_unique<Predictor>(mJungle.get(), kPredictorGravity);
        mLevel = worldtest::LoadLevelImage(corvalo::tools::level::SkateTestCollisionArena(),
                                           corvalo::tools::level::kSkateMeshCount);
        mOk = mLevel.ok();
        for (const zt::collision::Volume* v : mLevel.volumes)
            mOk = mOk && mJungle->mGroundPool.InsertAssembly(mMaker.Ground(v), zt::physics::STATIC_BODY);
        mOwner.SetTransform(SpawnTransform());
    }
    // The predictor goes first: it still names the island.
    ~PhysicsTestWorld() {
        mPredictor.reset();
        mGrabSplines.reset();
        mJungle.reset();
    }
    PhysicsTestWorld(const PhysicsTestWorld&) = delete;
    PhysicsTestWorld& operator=(const PhysicsTestWorld&) = delete;

    bool ok() const { return mOk; }  // the level loaded and every piece joined the ground pool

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
        const Attrib::Gen::physics physics(0xD7EDBD362D7D2152ull, 0);  // "default"
        if (!physics.GetCollectionPtr()) return zt::physics::Vector3(0.0f, -9.8f, 0.0f);
        const Attrib::Gen::Vector4Value& g = physics.gravity();
        return zt::physics::Vector3(float(g.x), float(g.y), float(g.z));
    }
    // The spawn locator: at its point, facing +z, upright.
    static Affine SpawnTransform() {
        Affine m = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        const auto& at = corvalo::tools::level::kSkateSpawnAt;
        m.wAxis = Vec3(at[0], at[1], at[2]);
        return m;
    }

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
    worldtest::Level mLevel;
    TestOwner mOwner;
    bool mOk = false;
};

}  // namespace physicstest
