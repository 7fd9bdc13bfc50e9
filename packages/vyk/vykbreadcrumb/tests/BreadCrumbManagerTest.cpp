#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "AttribSys/runtime/Vault.h"
#include "activitymanager/ActivityManager.h"
#include "code/entity/Actor.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/XAllocator.h"
#include "interfaces/PhysicalWorldServices.h"
#include "locations/LocationManager.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "ztphysics_base/physics/Assembly.h"  // before the island, which names it
#include "physlowlevel/IIsland.h"
#include "physout/PhysOut.h"
#include "phystypes/PhysicsStates.h"
#include "tools/vault/VaultFile.h"
#include "tools/worlddata/LevelArena.h"
#include "vykbreadcrumb/BreadCrumbManager.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztphysics_base/collision/LineResult.h"

namespace {

namespace vault = corvalo::tools::vault;
using corvalo::tools::worlddata::BuildLevelArena;
using corvalo::tools::worlddata::LevelArenaDesc;
using Vyk::Skater::BreadCrumbManager;
using Vyk::Skater::tBreadCrumb;
using Matrix = BreadCrumbManager::Matrix;
using Vector3 = BreadCrumbManager::Vector3;
using Result = zt::collision::VolumeLineSegIntersectResult;

// Crumbs at least 2 apart, on ground no steeper than a normal y of 0.7 and at most 1.5 below,
// with 1.5 of room above from 0.3 up.
constexpr const char* kTuning = R"(collection skater_breadcrumbs default
  MinStateUpdateCount = 5
  MinFramesSinceReset = 10
  MinCrumbSpacing = 2
  MinGroundNormalY = 0.7
  MaxGroundDistance = 1.5
  ClearanceRadius = 0.3
  ClearanceHeight = 1.5
end
)";

Matrix At(float x, float y, float z) { return Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z}; }
Matrix TurnedAt(float x, float y, float z) { return Matrix{0, 0, -1, 0, 1, 0, 1, 0, 0, x, y, z}; }

// Flat ground at y 0 with a surface type per x band; no ground past x 1000.
// A bare actor of player 0 whose respawn transform and foot forward the test sets directly.
class TestActor : public Vyk::Actor {
public:
    TestActor() { mPlayerID = 0; }
    Matrix CalcRespawnTransform() const override { return mTransform; }
    Vyk::Skater::FootForward GetFootForwardWithFakie() const override { return mFootForward; }

    Matrix mTransform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    Vyk::Skater::FootForward mFootForward = Vyk::Skater::FOOTFORWARD_RIGHT;
};

class TestIsland : public Vyk::Physics::IIsland {
public:
    TestIsland() {
        std::memset(static_cast<void*>(&mVolume), 0, sizeof(mVolume));
    }
    const Result* LineCollisionTest(const Vector3& start, const Vector3&, float) const override {
        if (start.x > 1000.0f) return nullptr;
        mVolume.surfaceID = (start.x >= 200.0f && start.x < 300.0f) ? (Vyk::Physics::ePhysicsSurfaceType_Stair << 7) | 0x5Fu : 0x7Fu;
        mResult = Result{};
        mResult.v = &mVolume;
        mResult.position = {start.x, 0.0f, start.z};
        mResult.normal = (start.x >= 300.0f && start.x < 400.0f) ? Vector3{0.8f, 0.6f, 0.0f} : Vector3{0.0f, 1.0f, 0.0f};
        return &mResult;
    }
    void AddBody(Vyk::Physics::Body*, zt::physics::BodyState) override {}
    void RemoveBody(Vyk::Physics::Body*) override {}
    void AddSkaterBody(Vyk::Physics::Body*, int) override {}
    void RemoveSkaterBody(Vyk::Physics::Body*) override {}
    void SyncCheckCache(Vyk::SyncLog&, const zt::physics::Assembly*) const override {}
    void SyncCheckBody(const Vyk::Physics::Body*) override {}
    void AppendSyncLog(const Vyk::Physics::Body*, Vyk::SyncLog&) const override {}
    void RegisterSpyTarget(zt::physics::RigidBody*, Vyk::Physics::Body*, uint32_t) override {}
    void RemoveSpyTarget(zt::physics::RigidBody*) override {}
    zt::physics::Simulation* GetZTSimulation() override { return nullptr; }
    const zt::physics::Simulation* GetZTSimulation() const override { return nullptr; }
    void* GetZTPhysicsWorld() override { return nullptr; }
    const void* GetZTPhysicsWorld() const override { return nullptr; }
    const Result* LineCollisionTestCached(const zt::physics::Assembly*, const Vector3&, const Vector3&, float) const override {
        return nullptr;
    }
    const Result* LineCollisionTestFast(const Vector3&, const Vector3&, float) const override { return nullptr; }
    bool LineCollisionTestComprehensive(const Vector3&, const Vector3&, Result*, uint32_t, float) const override { return false; }
    void BBoxWorldTestOctree(std::vector<const zt::collision::Volume*>&, const zt::collision::AABBox&) const override {}
    Vyk::Physics::ContactInfoList& GetCollisions(Vyk::Physics::Body*) override { return mContacts; }
    void AddNetworkContact(zt::physics::RigidBody*, const Vector3&, const Vector3&) override {}
    bool LineCollisionTestOctree(const Vector3&, const Vector3&, float, bool) const override { return false; }
    bool LineCollisionTestOctree(const Vector3&, const Vector3&, float, bool, Vyk::Physics::OctreeLineQueryBuffer&,
                                 zt::collision::VolumeLineQuery*) const override {
        return false;
    }
    bool SphereActorCollisionTest(const Vector3&, float) const override { return false; }
    Vector3 GetGroundNormal(const Vector3&, const Vector3&, float) override { return {0, 1, 0}; }
    void ReinstanceCollisionParts(const Vyk::Actor*) override {}
    zt::collision::AABBox GetActorBBox() const override { return {}; }
    uint32_t GetMaxAssemblies_Ground() const override { return 0; }

private:
    mutable zt::collision::Volume mVolume;
    mutable Result mResult{};
    Vyk::Physics::ContactInfoList mContacts;
};

// Something overhead wherever x lies in [100, 200); records the clearance tests it is asked.
class TestWorld : public Vyk::IPhysicalWorldServices {
public:
    bool LineCollisionTestComprehensive(const Vector3& from, const Vector3& to, Result*, uint32_t flags,
                                        float radius) const override {
        asked.push_back({from, to, flags, radius});
        return from.x >= 100.0f && from.x < 200.0f;
    }
    bool DoMovableLineTest(const Vector3&, const Vector3&, Result*, float) const override { return false; }
    bool DoMovableLineTest(const Vector3&, const Vector3&, float) const override { return false; }
    bool Add(Vyk::Physics::IPhysical*) override { return true; }
    void Remove(Vyk::Physics::IPhysical*) override {}
    struct Asked {
        Vector3 from, to;
        uint32_t flags;
        float radius;
    };
    mutable std::vector<Asked> asked;
};

class Network : public Vyk::INetworkGameQuery, public Vyk::INetworkGameCollisionQuery {
public:
    bool IsNetworkGame() const override { return on; }
    bool TestForNetworkGameCollisionConstraints(const Vector3& p) const override { return p.z < 50.0f; }
    bool on = false;
};

void ExpectAt(const Matrix& m, float x, float y, float z) {
    EXPECT_FLOAT_EQ(m.wAxis.x, x);
    EXPECT_FLOAT_EQ(m.wAxis.y, y);
    EXPECT_FLOAT_EQ(m.wAxis.z, z);
}

class BreadCrumbTest : public assets::test::GameAssetTest {
public:  // the case tables change the set-up
    static void SetUpTestSuite() {
        assets::test::StartOnce();  // console memory first: the allocator takes the rest
        std::string error;
        sVault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, kTuning, "breadcrumbs/data/db/", error);
        ASSERT_NE(sVault, nullptr) << error;
    }
    static void TearDownTestSuite() { corvalo::test::UnloadVault(sVault); }
    void SetUp() override {
        GameAssetTest::SetUp();
        ASSERT_NE(sVault, nullptr);
        actor.SetPhysicsOutput(&out);
        actor.SetPhysicsIsland(&island);
        Vyk::ActivityManager::sMainChallenge = nullptr;
        Vyk::ActivityManager::sMainChallengeTemplateIndex = -1;
        Vyk::ActivityManager::sChallengeTemplateKinds = nullptr;
        Vyk::ActivityManager::sNumChallengeTemplates = 0;
    }
    void TearDown() override {
        delete crumbs;
        delete locations;
        Vyk::ActivityManager::sMainChallenge = nullptr;
        GameAssetTest::TearDown();
    }
    void Make(bool withLocations, bool withActivities) {
        if (withLocations) locations = new Vyk::cLocationManager(*manager, sim);
        crumbs = new BreadCrumbManager(actor, TurnedAt(0, 0, -5), nullptr, nullptr, &network, &network, &world, locations,
                                       withActivities ? &activities : nullptr);
    }
    void AddSafePoints(const LevelArenaDesc& desc) {
        ASSERT_NE(LoadArena(0x901, BuildLevelArena(0x901, desc).file), nullptr);
        cMsgAssetSimRegArena m(0x901);
        sim.Post(m);
        sim.Dispatch();
    }
    // A skater riding on plain ground at x, with the board there too, ready to drop a crumb.
    void Ride(float x, float z = 0.0f) {
        actor.mTransform = At(x, 0.2f, z);
        out.mState->mPhysicsState = Vyk::Physics::PHYSICS_STATE_PHYSICS_GROUND;
        out.mState->mPhysicsRequestedTeleport = false;
        out.mState->mStateUpdateCount = 6;
        out.mState->mFramesSinceReset = 10;
        out.mGrinds->mHangPrimitiveExists = false;
        out.mCollision->mPhysicsSurfaceType = Vyk::Physics::ePhysicsSurfaceType_Undefined;
        out.mSkateboardReckoning->mDeckPosition = {x, 0.1f, z};
        out.mSkeleton->mSkeletonHipsPos = {x, 1.0f, z};
    }
    void StartMainChallenge(int32_t kind, int32_t templateIndex) {
        kinds[0] = 1;
        kinds[1] = kind;
        Vyk::ActivityManager::sMainChallenge = this;
        Vyk::ActivityManager::sChallengeTemplateKinds = kinds;
        Vyk::ActivityManager::sNumChallengeTemplates = 2;
        Vyk::ActivityManager::sMainChallengeTemplateIndex = templateIndex;
    }

    static inline Attrib::Vault* sVault = nullptr;
    Vyk::Physics::PhysOut out;
    TestActor actor;
    TestIsland island;
    TestWorld world;
    Network network;
    Vyk::ActivityManager activities;
    int32_t kinds[2] = {};
    Vyk::cLocationManager* locations = nullptr;
    BreadCrumbManager* crumbs = nullptr;
};

TEST_F(BreadCrumbTest, TheFirstCrumbIsTheSpawnAndTheRingKeepsTheLastTen) {
    actor.mFootForward = Vyk::Skater::FOOTFORWARD_LEFT;
    Make(false, false);
    ASSERT_EQ(crumbs->GetNumBreadCrumbs(), 1u);
    ExpectAt(crumbs->GetBreadCrumb(0).transform, 0, 0, -5);
    EXPECT_EQ(crumbs->GetBreadCrumb(0).footforward, Vyk::Skater::FOOTFORWARD_LEFT);
    crumbs->ClearBreadCrumbs();
    for (int i = 1; i <= 12; ++i) crumbs->DropBreadCrumb(At(float(i), 0, 0));
    ASSERT_EQ(crumbs->GetNumBreadCrumbs(), 10u);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(crumbs->GetBreadCrumb(i).transform.wAxis.x, float(i + 3));
}

TEST_F(BreadCrumbTest, UpdateDropsOnlyOnSafeGround) {
    struct Case {
        const char* name;
        std::function<void(BreadCrumbTest&)> change;
        bool drops;
    } cases[] = {
        {"riding on plain ground", [](BreadCrumbTest&) {}, true},
        {"closer than the spacing", [](BreadCrumbTest& t) { t.out.mSkateboardReckoning->mDeckPosition = {11.0f, 0, 0}; }, false},
        {"just at the spacing", [](BreadCrumbTest& t) { t.out.mSkateboardReckoning->mDeckPosition = {12.0f, 0, 0}; }, true},
        {"too soon after a reset", [](BreadCrumbTest& t) { t.out.mState->mFramesSinceReset = 9; }, false},
        {"too few state updates", [](BreadCrumbTest& t) { t.out.mState->mStateUpdateCount = 5; }, false},
        {"in the air", [](BreadCrumbTest& t) { t.out.mState->mPhysicsState = Vyk::Physics::PHYSICS_STATE_INVALID; }, false},
        {"teleport asked", [](BreadCrumbTest& t) { t.out.mState->mPhysicsRequestedTeleport = true; }, false},
        {"hanging", [](BreadCrumbTest& t) { t.out.mGrinds->mHangPrimitiveExists = true; }, false},
        {"riding stairs", [](BreadCrumbTest& t) { t.out.mCollision->mPhysicsSurfaceType = Vyk::Physics::ePhysicsSurfaceType_Stair; }, false},
        {"riding unrideable ground",
         [](BreadCrumbTest& t) { t.out.mCollision->mPhysicsSurfaceType = Vyk::Physics::ePhysicsSurfaceType_Unrideable; }, false},
        {"riding do-not-align ground",
         [](BreadCrumbTest& t) { t.out.mCollision->mPhysicsSurfaceType = Vyk::Physics::ePhysicsSurfaceType_DoNotAlign; }, false},
        {"stairs below the candidate", [](BreadCrumbTest& t) { t.Ride(250.0f); }, false},
        {"steep ground below", [](BreadCrumbTest& t) { t.Ride(350.0f); }, false},
        {"no ground below", [](BreadCrumbTest& t) { t.Ride(2000.0f); }, false},
        {"too high above the ground", [](BreadCrumbTest& t) { t.actor.mTransform = At(20.0f, 1.6f, 0); }, false},
        {"something overhead", [](BreadCrumbTest& t) { t.Ride(150.0f); }, false},
        {"network game refusing the place", [](BreadCrumbTest& t) { t.network.on = true, t.Ride(20.0f, 60.0f); }, false},
        {"network game accepting the place", [](BreadCrumbTest& t) { t.network.on = true; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete crumbs;
        network.on = false;
        Make(false, false);
        crumbs->ClearBreadCrumbs();
        crumbs->DropBreadCrumb(At(10, 0, 0));
        Ride(20.0f);
        c.change(*this);
        crumbs->Update();
        EXPECT_EQ(crumbs->GetNumBreadCrumbs(), c.drops ? 2u : 1u);
    }
    // The clearance test starts the radius above the candidate and reaches the height further.
    ASSERT_FALSE(world.asked.empty());
    const TestWorld::Asked& a = world.asked.back();
    EXPECT_FLOAT_EQ(a.from.y, 0.5f);
    EXPECT_FLOAT_EQ(a.to.y, 2.0f);
    EXPECT_EQ(a.flags, 1u);
    EXPECT_FLOAT_EQ(a.radius, 0.3f);
}

TEST_F(BreadCrumbTest, AnEmptyRingDropsWithoutTheSpacingAndAStillSkaterDropsOnce) {
    Make(false, false);
    crumbs->ClearBreadCrumbs();
    Ride(20.0f);
    out.mState->mFramesSinceReset = 0;
    crumbs->Update();
    ASSERT_EQ(crumbs->GetNumBreadCrumbs(), 1u);
    ExpectAt(crumbs->GetBreadCrumb(0).transform, 20.0f, 0.2f, 0);
    out.mState->mFramesSinceReset = 10;
    for (int i = 0; i < 5; ++i) crumbs->Update();
    EXPECT_EQ(crumbs->GetNumBreadCrumbs(), 1u);
}

TEST_F(BreadCrumbTest, TheTrailAnswersTheNewestPassingCrumbThenTheSpawn) {
    Make(false, false);
    crumbs->ClearBreadCrumbs();
    actor.mFootForward = Vyk::Skater::FOOTFORWARD_LEFT;
    crumbs->DropBreadCrumb(At(10, 0, 0));
    actor.mFootForward = Vyk::Skater::FOOTFORWARD_RIGHT;
    crumbs->DropBreadCrumb(At(150, 0, 0));  // now has something overhead
    tBreadCrumb got = crumbs->GetSuggestedBreadCrumb();
    ExpectAt(got.transform, 10, 0, 0);
    EXPECT_EQ(got.footforward, Vyk::Skater::FOOTFORWARD_LEFT);
    ASSERT_EQ(crumbs->GetNumBreadCrumbs(), 1u);
    ExpectAt(crumbs->GetBreadCrumb(0).transform, 150, 0, 0);
    // Nothing passes: the spawn, with the current foot, and the failing crumb stays.
    got = crumbs->GetSuggestedRespawnPosition();
    ExpectAt(got.transform, 0, 0, -5);
    EXPECT_FLOAT_EQ(got.transform.xAxis.z, -1.0f);
    EXPECT_EQ(got.footforward, Vyk::Skater::FOOTFORWARD_RIGHT);
    EXPECT_EQ(crumbs->GetNumBreadCrumbs(), 1u);
    crumbs->ClearBreadCrumbs();
    ExpectAt(crumbs->GetSuggestedRespawnPosition().transform, 0, 0, -5);
}

TEST_F(BreadCrumbTest, ARaceRespawnsInPlaceWithTheLastKnownOrientation) {
    Make(true, true);
    StartMainChallenge(Vyk::eChallengeInfo_Trick_Race, 1);
    Ride(40.0f);
    actor.mTransform = TurnedAt(40.0f, 0.2f, 0);
    crumbs->Update();  // the orientation is learnt on the ground
    out.mState->mPhysicsState = Vyk::Physics::PHYSICS_STATE_INVALID;  // bailed
    out.mSkeleton->mSkeletonHipsPos = {44.0f, 1.0f, 3.0f};
    actor.mTransform = At(0, 0, 0);
    crumbs->Update();
    const tBreadCrumb got = crumbs->GetSuggestedRespawnPosition();
    ExpectAt(got.transform, 44.0f, 1.0f, 3.0f);
    EXPECT_FLOAT_EQ(got.transform.xAxis.z, -1.0f);
    // The same place over no ground falls back to the trail.
    out.mSkeleton->mSkeletonHipsPos = {1500.0f, 1.0f, 0.0f};
    crumbs->Update();
    ExpectAt(crumbs->GetSuggestedRespawnPosition().transform, 40.0f, 0.2f, 0);
}

TEST_F(BreadCrumbTest, OutsideRacesTheCrumbNearestASafePointChoosesIt) {
    LevelArenaDesc desc;
    desc.locations = {{"SAFERESPAWN_A", {0, 0, 0}}, {"saferespawn_b", {0, 0, -50}}, {"SAFERESPAWN_HOLE", {1500, 0, 0}}};
    Make(true, true);
    AddSafePoints(desc);
    ASSERT_EQ(locations->GetSafeRespawnCount(), 3u);
    // A race kind from an index past the template table is no race.
    StartMainChallenge(Vyk::eChallengeInfo_Race, 2);
    crumbs->ClearBreadCrumbs();
    crumbs->DropBreadCrumb(TurnedAt(5, 0, 0));  // 5 from A, about 50 from B
    crumbs->DropBreadCrumb(At(0, 0, -38));      // 38 from A, 12 from B
    actor.mFootForward = Vyk::Skater::FOOTFORWARD_LEFT;
    tBreadCrumb got = crumbs->GetSuggestedRespawnPosition();
    EXPECT_EQ(crumbs->GetNumValidSafeRespawns(), 2u);
    ExpectAt(got.transform, 0, 0, 0);
    EXPECT_FLOAT_EQ(got.transform.xAxis.z, -1.0f) << "the older crumb's rotation";
    EXPECT_EQ(got.footforward, Vyk::Skater::FOOTFORWARD_LEFT);
    EXPECT_EQ(crumbs->GetNumBreadCrumbs(), 2u) << "safe points consume no crumb";
    // With an empty trail the point nearest the skater, with its last known orientation.
    crumbs->ClearBreadCrumbs();
    Ride(3.0f, -45.0f);
    crumbs->Update();
    crumbs->ClearBreadCrumbs();
    got = crumbs->GetSuggestedRespawnPosition();
    ExpectAt(got.transform, 0, 0, -50);
    EXPECT_FLOAT_EQ(got.transform.xAxis.x, 1.0f);
}

TEST_F(BreadCrumbTest, WithoutValidSafePointsTheTrailAnswers) {
    LevelArenaDesc desc;
    desc.locations = {{"SAFERESPAWN_HOLE", {1500, 0, 0}}, {"saferespawn_covered", {150, 0, 0}}};
    Make(true, true);
    AddSafePoints(desc);
    crumbs->ClearBreadCrumbs();
    crumbs->DropBreadCrumb(At(7, 0, 0));
    ExpectAt(crumbs->GetSuggestedRespawnPosition().transform, 7, 0, 0);
    EXPECT_EQ(crumbs->GetNumValidSafeRespawns(), 0u);
    EXPECT_EQ(crumbs->GetNumBreadCrumbs(), 0u);
    ExpectAt(crumbs->GetSuggestedRespawnPosition().transform, 0, 0, -5);
}

}  // namespace
