#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "assets/AssetList.h"
#include "code/sim/tests/SimServices.h"
#include "code/camera/CameraManager.h"
#include "duvi/ICameraMan.h"
#include "code/entity/EntityManager.h"
#include "code/entity/SkaterManager.h"
#include "code/sim/SessionMarker.h"
#include "code/sim/Simulation.h"
#include "code/sim/provideables/AudioProvideable.h"
#include "code/sim/provideables/CameraProvideable.h"
#include "code/sim/provideables/MovableObjectProvideable.h"
#include "code/sim/provideables/SkaterProvideable.h"
#include "code/sim/tests/StepCalls.h"
#include "code/sim/world/SimWorld.h"
#include "code/simpres_shared/SimData.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "command/Command.h"
#include "command/CommandManager.h"
#include "dataman/DataMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "AttribSys/runtime/Key.h"
#include "locations/LocationManager.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "physgrindcollision/GrindData.h"
#include "physlowlevel/Jungle.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutModules.h"
#include "physout/PhysicsOutput.h"
#include "physsystems/TrajectorySelector.h"
#include "code/sim/tests/PhysicalStandIn.h"
#include "phystypes/IPhysical.h"
#include "scaffold/CallTrace.h"
#include "scaffold/PauseMan.h"
#include "tools/level/SkateTestLevel.h"
#include "tools/replay/ReplayFile.h"
#include "tools/worlddata/LevelArena.h"
#include "trigger/TriggerVolumeManager.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykworldpainter/LayerMan.h"
#include "ztphysics_base/collision/LineResult.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/Assembly.h"

namespace {

using corvalo::tools::worlddata::BuildLevelArena;
using corvalo::tools::worlddata::LevelArena;
using corvalo::tools::worlddata::LevelArenaDesc;
using Trace = std::vector<std::string>;

Trace* gTrace = nullptr;
void Record(const char* call) {
    if (gTrace) gTrace->push_back(call);
}

// The calls between `from` (inclusive) and the next `to` (exclusive; the end when absent).
Trace Slice(const Trace& t, const std::string& from, const std::string& to) {
    Trace out;
    bool in = false;
    for (const std::string& c : t) {
        if (in && c == to) break;
        if (c == from) in = true;
        if (in) out.push_back(c);
    }
    return out;
}

using simtest::kActiveStep;
using simtest::kInactiveStep;

class SimulationTest : public assets::test::GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        static const bool volumes = (zt::collision::Volume::RegisterArenaReadCallbacks(), true);
        (void)volumes;
        dataMan = simtest::BringUpSimulationServices();
        gTrace = &trace;
        Vyk::SetCallTrace(&Record);
        simulation.Init(dataMan, nullptr, 1.0f / 60.0f, &sim, &pres, manager);
        ASSERT_TRUE(simulation.IsInitialised());
        trace.clear();
    }
    void TearDown() override {
        simulation.Purge();
        Vyk::SetCallTrace(nullptr);
        gTrace = nullptr;
        delete dataMan;
        Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
        GameAssetTest::TearDown();
    }

    Vyk::SimWorld::Implementation& World() { return *simulation.GetSimWorld()->GetImplementation(); }
    static Vyk::BE::GameBackEnd& Game() { return *Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>(); }

    void Step(uint32_t n = 1) {
        for (uint32_t i = 0; i < n; ++i) simulation.Simulate(1.0f / 60.0f);
    }

    template <typename Msg> void Post(Msg m) { sim.Post(m); }

    // Loads a level arena and has it registered by message at the start of the next step.
    void LoadAndRegister(uint64_t arenaId, const LevelArenaDesc& desc) {
        ASSERT_NE(LoadArena(arenaId, BuildLevelArena(uint32_t(arenaId), desc).file), nullptr);
        Post(cMsgAssetSimRegArena(arenaId));
        Step();
    }

    Trace trace;
    DataSystem::DataMan* dataMan = nullptr;
    Vyk::Simulation simulation;
};

TEST(SimulationRate, TimerRatesOfStepTimes) {
    const struct {
        float seconds;
        int32_t hz;
    } cases[] = {
        {1.0f / 60.0f, 60}, {1.0f / 45.0f, 50}, {0.025f, 45}, {1.0f / 30.0f, 29},  // single precision, one rounding
        {0.05f, 1},         {0.2f, 1},          {std::numeric_limits<float>::quiet_NaN(), 60},
        {std::numeric_limits<float>::infinity(), 60}, {-1e30f, 1000000},
    };
    for (const auto& c : cases) EXPECT_EQ(Vyk::Simulation::TimerHzForSimTime(c.seconds), c.hz) << c.seconds;
}

TEST_F(SimulationTest, InitAndPurgeBuildAndTakeDownInTheirOrders) {
    simulation.Purge();
    trace.clear();
    simulation.Init(dataMan, nullptr, 1.0f / 60.0f, &sim, &pres, manager);
    const Trace built = {
        "Simulation::Init", "TransitionManager::TransitionManager", "new DebugWrapper", "new SimProvidable",
        "new SimWorld", "new AnimManager", "AnimManager::InitAnimSystem", "new cLocationManager", "new CommandManager",
        "new SkaterManager", "new cTriggerVolumeManager", "new VykChallengeSystem", "new EntityManager",
        "new StateGraph::Cache", "new Lua::Manager", "new NISManager", "Camera::CameraManager::CameraManager",
        "AudioProvideable::AudioProvideable", "CameraProvideable::CameraProvideable",
        "SkaterProvideable::SkaterProvideable", "MovableObjectsInputManager::MovableObjectsInputManager",
        "new LayerMan", "new GrindSlowMotionObserver", "new WipeoutSlowMotionObserver", "Simulation::AddHandlers",
        // Init
        "VykChallengeSystem::GameInit", "cChallengeStatus::Init", "cChallengeTimerManager::AddTimer",
        "cProgressionManager::UpdateOpenChallenges", "SkaterManager::Init", "SimWorld::Init", "GrindData::Init",
        "PhysicsOutput::Init", "MovableObjectsManager::Init", "Camera::CameraManager::Init", "TransitionManager::Init",
        "NISManager::Init", "LayerMan::Init", "cTriggerVolumeManager::Init", "BackEndManager::InitHandlers",
        "enqueue cMsgRumbleState", "MovableObjectProvideable::MovableObjectProvideable",
        "MovableObjectsInputManager::Init",
    };
    EXPECT_EQ(trace, built);

    trace.clear();
    simulation.Purge();
    const Trace takenDown = {
        "Simulation::Purge", "Simulation::ReleaseHandlers", "VykChallengeSystem::GameDeInit",
        "cChallengeStatus::DeInit", "cChallengeTimerManager::RemoveTimer", "delete VykChallengeSystem", "cTriggerVolumeManager::DeInit", "delete cTriggerVolumeManager",
        "delete cLocationManager", "AnimManager::DeInitAnimSystem", "delete AnimManager", "delete SimProvidable",
        "delete CameraProvideable", "delete SkaterProvideable", "delete AudioProvideable", "delete DebugWrapper",
        "Camera::CameraManager::ReleaseCameraMen", "delete StateGraph::Cache", "delete Lua::Manager", "delete NISManager", "delete SkaterManager",
        "delete CameraManager", "delete CommandManager", "delete MovableObjectsInputManager", "delete LayerMan",
        "delete EntityManager", "delete MovableObjectProvideable", "delete GrindSlowMotionObserver",
        "delete WipeoutSlowMotionObserver", "SimWorld::Purge", "MovableObjectsManager::Purge", "GrindData::ShutDown",
        "delete SimWorld", "SetTimerHz(60)",
    };
    EXPECT_EQ(trace, takenDown);
    EXPECT_EQ(Vyk::Simulation::GetChallengeSystem(), nullptr) << "not the singleton";
}

TEST_F(SimulationTest, AnActiveStepRunsItsWorkInOrderAndCountsTheTick) {
    Step();
    EXPECT_EQ(trace, kActiveStep);
    EXPECT_EQ(simulation.GetGameTick(), 1u);
    EXPECT_EQ(World().GetSteps(), 1u);
}

TEST_F(SimulationTest, PausedAndReplayStepsOnlyResetTheRate) {
    Post(cMsgSetSimRate(1.0f / 30.0f, 100));
    Step();
    ASSERT_EQ(simulation.GetRequestedTimerHz(), 29);
    const struct {
        const char* name;
        bool pause;
        Vyk::BE::GameMode mode;
    } cases[] = {{"paused", true, Vyk::BE::GM_Career}, {"replay", false, Vyk::BE::GM_Replay}};
    for (const auto& c : cases) {
        Post(cMsgSetSimRate(1.0f / 30.0f, 100));
        if (c.pause) dizov::SingletonHolder<Vyk::PauseMan>::Get()->Push(Vyk::kPAUSE_STATE_REPLAY);
        Vyk::BE::GameBackEnd::sGameInfo.gameMode = c.mode;
        trace.clear();
        const uint32_t tick = simulation.GetGameTick();
        const uint32_t frames = dataMan->GetLastFrameNumberWritten();
        Step();
        EXPECT_EQ(trace, kInactiveStep) << c.name;
        EXPECT_EQ(simulation.GetGameTick(), tick) << c.name;
        EXPECT_EQ(dataMan->GetLastFrameNumberWritten(), frames) << c.name;
        EXPECT_EQ(simulation.GetRequestedTimerHz(), 60) << c.name << ": the dispatched request is reset at once";
        EXPECT_EQ(simulation.GetCurrentUpdateRate(), 1.0f / 60.0f) << c.name;
        dizov::SingletonHolder<Vyk::PauseMan>::Get()->Clear();
        Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
    }
}

TEST_F(SimulationTest, SlowMotionHoldsForItsTicksAndEndsOnTheNextActiveStep) {
    Post(cMsgSetSimRate(1.0f / 30.0f, 3));
    const int32_t expected[] = {29, 29, 29, 60, 60};
    for (int32_t hz : expected) {
        Step();
        EXPECT_EQ(simulation.GetRequestedTimerHz(), hz) << "tick " << simulation.GetGameTick();
    }
    EXPECT_EQ(simulation.GetCurrentUpdateRate(), 1.0f / 60.0f);

    const struct {
        float seconds;
        int32_t ticks, hz;
        float rate;
    } requests[] = {
        {1.0f / 30.0f, 0, 60, 1.0f / 60.0f},  {1.0f / 30.0f, -1, 60, 1.0f / 60.0f},
        {0.05f, 5, 1, 0.05f},                  {1.0f / 45.0f, 5, 50, 1.0f / 45.0f},
        {std::numeric_limits<float>::quiet_NaN(), 5, 60, 1.0f / 60.0f},
    };
    for (const auto& r : requests) {
        Post(cMsgSetSimRate(r.seconds, r.ticks));
        Step();
        EXPECT_EQ(simulation.GetRequestedTimerHz(), r.hz) << r.seconds << " " << r.ticks;
        EXPECT_EQ(simulation.GetCurrentUpdateRate(), r.rate) << r.seconds << " " << r.ticks;
    }
}

TEST_F(SimulationTest, TheRumbleSettingIsAnnouncedAtTheFirstStep) {
    struct Listener {
        void On(const cMsgRumbleState& m) { got.push_back(m.fEnabledState); }
        std::vector<bool> got;
    } listener;
    Postrel::SmartHandle h;
    h.Set(sim.AddHandler<cMsgRumbleState, Listener, Listener>(&listener, &Listener::On, 0));
    Step();
    EXPECT_EQ(listener.got, std::vector<bool>{true});
}

TEST_F(SimulationTest, AFixtureArenaRegistersEachKindAndItsRemovalReleasesSharedVolumes) {
    LevelArenaDesc desc;
    desc.boxes = {{{0.5f, 0.5f, 0.5f}, {0, 0, 0}}, {{2, 0.1f, 2}, {0, -1, 0}}, {{1, 1, 1}, {5, 0, 0}}};
    desc.instances = {{"ramp", {0, 1}}, {"twin", {0}}, {"bench", {2}}, {"decal", {}}};
    desc.locations = {{"plaza", {9, 9, 9}}, {"freeskate_spawn_locator", {3, 4, 5}}};
    desc.triggers = {"zone"};
    desc.dmos = {"door", "bin"};
    desc.painterLayer = true;
    LoadAndRegister(0x9001, desc);

    EXPECT_EQ(World().GetAssemblyCount(), 4u) << "one per mesh; an instance without collision adds none";
    const Vyk::Physics::Jungle& jungle = *World().GetJungle();
    EXPECT_EQ(jungle.mGroundPool.End() - jungle.mGroundPool.Begin(), 4);
    const zt::physics::Assembly& first = *World().GetAssembly(0);
    EXPECT_EQ(first.m_userData, nullptr);
    EXPECT_EQ(first.m_definition->m_partDef[0].m_material.m_mus, 0.0f);
    EXPECT_EQ(first.m_definition->m_partDef[0].m_material.m_res, 0.0f);
    EXPECT_EQ(simulation.GetTriggerVolumeManager()->GetTriggerCount(), 1u);
    EXPECT_EQ(simulation.GetChallenges()->GetTriggerCount(), 1u);
    EXPECT_EQ(World().GetMovableObjectsManager()->GetObjectCount(), 2u);
    EXPECT_EQ(simulation.GetWorldPainter()->GetTileCount(), 1u);
    EXPECT_EQ(simulation.GetWorldPainter()->GetAttribData(WorldPainter::eMO_ObjectLayer, WorldPainter::Point(10, 10)),
              Attrib::StringToKey("object_allowed_0"));
    EXPECT_TRUE(simulation.GetLocationManager()->IsValidLocation("plaza"));

    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    ASSERT_EQ(skaters.GetCount(), 1u);
    ASSERT_NE(skaters.GetLocal(), nullptr);
    EXPECT_EQ(skaters.GetLocal()->GetPlayerID(), 0);
    EXPECT_EQ(skaters.GetLocal()->GetPosition().x, 3.0f) << "the location manager's transform";
    EXPECT_EQ(skaters.GetLocal()->GetPosition().z, 5.0f);
    EXPECT_TRUE(Game().mMustSetDefaultSessionMarker);
    EXPECT_EQ(Game().mSessionMarkerLocation.wAxis.y, 4.0f);
    EXPECT_EQ(simulation.GetEntityManager()->GetCount(), 1u);

    Post(cMsgAssetSimDRegArena(0x9001));
    Step();
    EXPECT_EQ(World().GetAssemblyCount(), 0u) << "the twin's assembly shares the ramp's first volume";
    EXPECT_EQ(jungle.mGroundPool.End() - jungle.mGroundPool.Begin(), 0);
    EXPECT_EQ(simulation.GetTriggerVolumeManager()->GetTriggerCount(), 0u) << "the arena's triggers leave with it";
    EXPECT_EQ(simulation.GetChallenges()->GetTriggerCount(), 0u);
    EXPECT_EQ(World().GetMovableObjectsManager()->GetObjectCount(), 0u);
    EXPECT_EQ(simulation.GetWorldPainter()->GetTileCount(), 0u);
    EXPECT_EQ(simulation.GetLocationManager()->GetLocationCount(), Vyk::cLocationManager::kNumSeedLocations)
        << "only the seeds stay";
}

// A 4 m square floor at y = 0 around the origin, two triangles of surface 0x085.
LevelArenaDesc::Mesh FloorMesh() {
    LevelArenaDesc::Mesh mesh;
    mesh.soup.vertices = {{-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2}};
    corvalo::tools::collision::SoupTriangle a, b;
    a.v[0] = 0, a.v[1] = 1, a.v[2] = 2;
    b.v[0] = 0, b.v[1] = 2, b.v[2] = 3;
    a.surface = b.surface = 0x085;
    mesh.soup.triangles = {a, b};
    mesh.surface = 0x085;
    return mesh;
}

// A mesh joins an instance's collision model after its boxes, and an instance may share it.
TEST_F(SimulationTest, MeshesOfAFixtureArenaCollideBesideItsBoxes) {
    LevelArenaDesc desc;
    desc.boxes = {{{0.5f, 0.5f, 0.5f}, {5, 0.5f, 0}}};
    desc.meshes = {FloorMesh()};
    desc.instances = {{"pad", {0}, {0}}, {"twin", {}, {0}}};
    LoadAndRegister(0x9011, desc);
    ASSERT_EQ(World().GetAssemblyCount(), 3u) << "the pad's box and mesh, the twin's mesh";
    EXPECT_EQ(World().GetAssembly(0)->m_definition->m_partDef[0].m_volume->Type(), zt::collision::VOLUMETYPEBOX);
    EXPECT_EQ(World().GetAssembly(1)->m_definition->m_partDef[0].m_volume->Type(), zt::collision::VOLUMETYPEAGGREGATE);
    const struct {
        const char* name;
        Vyk::Physics::Vector3 from, to;
        float y;
        uint16_t surface;
    } cases[] = {{"the floor mesh", {1, 1, 1}, {1, -1, 1}, 0.0f, 0x085}, {"the box", {5, 2, 0}, {5, -1, 0}, 1.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zt::collision::VolumeLineSegIntersectResult hit{};
        ASSERT_TRUE(World().LineCollisionTestComprehensive(c.from, c.to, &hit, 0, 0.0f));
        EXPECT_NEAR(hit.position.y, c.y, 1e-4f);
        ASSERT_NE(hit.v, nullptr);
        EXPECT_EQ(uint32_t(hit.v->surfaceID), c.surface);
    }
    Post(cMsgAssetSimDRegArena(0x9011));
    Step();
    EXPECT_EQ(World().GetAssemblyCount(), 0u) << "the twin's assembly shares the pad's mesh volume";
}

TEST(LevelArenaMeshes, AMeshThatCannotBeStoredWritesNoFileAndSaysWhich) {
    LevelArenaDesc desc;
    desc.meshes = {FloorMesh(), FloorMesh()};
    desc.meshes[1].options.compressionMode = 2;
    desc.meshes[1].options.granularity = 0.001f;
    desc.meshes[1].soup.vertices[2] = {1e7f, 0, 2};  // past the 32-bit grid at that step
    desc.instances = {{"floor", {}, {0, 1}}};
    const LevelArena level = BuildLevelArena(0x9012, desc);
    EXPECT_TRUE(level.file.empty());
    EXPECT_EQ(level.error.rfind("mesh 1: ", 0), 0u) << level.error;
    desc.meshes[1] = FloorMesh();
    EXPECT_FALSE(BuildLevelArena(0x9012, desc).file.empty()) << "the same level with a storable mesh";
}

// Two movable boxes: a crate at (3, 0.5, 3) and a bin at (-3, 0.5, 3).
LevelArenaDesc CrateAndBin() {
    LevelArenaDesc desc;
    desc.boxes = {{}, {}};
    LevelArenaDesc::DMO crate("crate"), bin("bin");
    crate.boxes = {0}, crate.at = {3, 0.5f, 3};
    bin.boxes = {1}, bin.at = {-3, 0.5f, 3};
    crate.rails = bin.rails = {{{-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}};  // a grind edge on each
    desc.dmos = {crate, bin};
    return desc;
}

TEST_F(SimulationTest, MovableObjectsArriveAndLeaveWithTheirArena) {
    LevelArenaDesc desc = CrateAndBin();
    LoadAndRegister(0x9009, desc);
    Vyk::MovableObjectsManager& objects = *World().GetMovableObjectsManager();
    EXPECT_EQ(objects.GetObjectCount(), 2u);
    const Vyk::Physics::Jungle& jungle = *World().GetJungle();
    EXPECT_EQ(jungle.mGroundPool.End() - jungle.mGroundPool.Begin(), 2);
    EXPECT_TRUE(World().DoMovableLineTest({3, 5, 3}, {3, -5, 3}, 0.0f)) << "the crate is solid and movable";
    EXPECT_EQ(objects.GetObjectInRadius({-3, 0, 3}, 0.1f), desc.idBase + LevelArena::kDMOs + 1);
    EXPECT_EQ(Vyk::Physics::GrindData::GetDynamicSplineDataCount(), 2u);

    Post(cMsgAssetSimDRegArena(0x9009));
    Step();
    EXPECT_EQ(objects.GetObjectCount(), 0u);
    EXPECT_EQ(jungle.mGroundPool.End() - jungle.mGroundPool.Begin(), 0);
    EXPECT_EQ(Vyk::Physics::GrindData::GetDynamicSplineDataCount(), 0u);
    desc.idBase = 0x5A00;
    LoadAndRegister(0x900A, desc);
    EXPECT_EQ(objects.GetObjectCount(), 2u) << "left for the simulation's purge";
}

// What the "Challenge" queue delivered, in order: enter or exit, volume id, player.
struct TriggerLog {
    void OnEnter(const cMsgTriggerEnterCollision& m) { got.push_back({true, m.fVolumeID, m.fPlayerID}); }
    void OnExit(const cMsgTriggerExitCollision& m) { got.push_back({false, m.fVolumeID, m.fPlayerID}); }
    std::vector<std::tuple<bool, uint64_t, int>> Take() { return std::exchange(got, {}); }
    std::vector<std::tuple<bool, uint64_t, int>> got;
};

TEST_F(SimulationTest, ASkaterWalkingThroughTriggersGetsTheirMessagesAndTheArenaTakesThemAlong) {
    LevelArenaDesc desc;
    LevelArenaDesc::Trigger zone("zone"), stairs("stairs");
    zone.min = stairs.min = {0, 0, 0};
    zone.max = stairs.max = {2, 2, 2};
    stairs.type = 1;
    desc.triggers = {zone, stairs};
    LoadAndRegister(0x9010, desc);
    const uint64_t full = 0x7000, local = desc.idBase + LevelArena::kTriggers;
    ASSERT_EQ(simulation.GetTriggerVolumeManager()->GetTriggerCount(), 2u);

    TriggerLog log;
    Vyk::Challenge::cChallengeEventBroadcaster& challenge = simulation.GetChallenges()->EventBroadcaster;
    Postrel::SmartHandle enter, exit;
    enter.Set(challenge.AddHandler<cMsgTriggerEnterCollision, TriggerLog, TriggerLog>(&log, &TriggerLog::OnEnter, 0));
    exit.Set(challenge.AddHandler<cMsgTriggerExitCollision, TriggerLog, TriggerLog>(&log, &TriggerLog::OnExit, 0));
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    const auto at = [](float x, float z) { return Vyk::Actor::Matrix(1, 0, 0, 0, 1, 0, 0, 0, 1, x, 0, z); };
    using Got = std::vector<std::tuple<bool, uint64_t, int>>;

    ASSERT_TRUE(skaters.SpawnPlayer(0, at(-10, -10)));
    Step();
    EXPECT_TRUE(log.Take().empty());
    skaters.TeleportPlayer(0, at(1, 1), Vyk::Skater::FOOTFORWARD_RIGHT);
    Step();
    EXPECT_EQ(log.Take(), (Got{{true, full, 0}, {true, local, 0}})) << "the stairs trigger sends nothing";
    Step(3);
    EXPECT_TRUE(log.Take().empty());
    skaters.TeleportPlayer(0, at(5, 1), Vyk::Skater::FOOTFORWARD_RIGHT);
    Step();
    EXPECT_EQ(log.Take(), (Got{{false, full, 0}, {false, local, 0}}));
    skaters.TeleportPlayer(0, at(1, 1), Vyk::Skater::FOOTFORWARD_RIGHT);
    Step();
    EXPECT_EQ(log.Take().size(), 2u);

    Post(cMsgAssetSimDRegArena(0x9010));
    Step();
    EXPECT_EQ(log.Take(), (Got{{false, full, 0}, {false, local, 0}})) << "the skater was inside when it went";
    EXPECT_EQ(simulation.GetTriggerVolumeManager()->GetTriggerCount(), 0u);
    EXPECT_EQ(simulation.GetTriggerVolumeManager()->GetTriggerInstanceFromLocalAssetID(local), nullptr);
    Step();
    EXPECT_TRUE(log.Take().empty());
    enter.Release();
    exit.Release();
}

TEST_F(SimulationTest, TriggerOrderResetsAndTemporaryGroupsThroughTheStep) {
    LevelArenaDesc desc;
    for (float x : {0.0f, 10.0f, 40.0f, 14.0f}) {  // Challenge slots 0-3
        LevelArenaDesc::Trigger t("t");
        t.min = {x, 0, 0};
        t.max = {x + 2, 2, 2};
        desc.triggers.push_back(t);
    }
    LoadAndRegister(0x9011, desc);
    Vyk::cTriggerVolumeManager& triggers = *simulation.GetTriggerVolumeManager();
    EXPECT_EQ(triggers.GetWorldBBox().m_min.x, -1000.0f) << "the simulation's zero box";
    EXPECT_EQ(triggers.GetWorldBBox().m_max.z, 1000.0f);

    TriggerLog log;
    Vyk::Challenge::cChallengeEventBroadcaster& challenge = simulation.GetChallenges()->EventBroadcaster;
    Postrel::SmartHandle enter, exit;
    enter.Set(challenge.AddHandler<cMsgTriggerEnterCollision, TriggerLog, TriggerLog>(&log, &TriggerLog::OnEnter, 0));
    exit.Set(challenge.AddHandler<cMsgTriggerExitCollision, TriggerLog, TriggerLog>(&log, &TriggerLog::OnExit, 0));
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    const auto at = [](float x, float z) { return Vyk::Actor::Matrix(1, 0, 0, 0, 1, 0, 0, 0, 1, x, 0, z); };
    using Got = std::vector<std::tuple<bool, uint64_t, int>>;
    const uint64_t local = desc.idBase + LevelArena::kTriggers;

    ASSERT_TRUE(skaters.SpawnPlayer(0, at(11, 1)));
    Step();
    EXPECT_EQ(log.Take(), (Got{{true, 0x7001, 0}, {true, local + 1, 0}}));
    skaters.TeleportPlayer(0, at(15, 1), Vyk::Skater::FOOTFORWARD_RIGHT);
    Step();
    EXPECT_EQ(log.Take(), (Got{{true, 0x7003, 0}, {true, local + 3, 0}, {false, 0x7001, 0}, {false, local + 1, 0}}))
        << "enters of the step before its exits";

    triggers.ResetTriggerVolumeCollisionState(float(0x7003));
    Step();
    EXPECT_EQ(log.Take(), (Got{{true, 0x7003, 0}, {true, local + 3, 0}})) << "a new enter pair, no exit";

    zt::IResourceAllocator* allocator = dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Challenge);
    Vyk::cTriggerVolumeTemporaryGroup* group = triggers.CreateTemporaryGroup("script", allocator);
    ASSERT_NE(group, nullptr);
    triggers.AddTriggerVolumeToGroup(group, float(0x7000));
    EXPECT_NE(group->GetTriggerVolumeFromID(float(0x7000)), nullptr);
    Step();
    EXPECT_TRUE(log.Take().empty()) << "temporary groups send nothing";
    triggers.DestroyTemporaryGroup(group, allocator);
    triggers.DestroyTemporaryGroup(group, allocator);
    EXPECT_EQ(triggers.GetTemporaryGroupCount(), 0u);
    enter.Release();
    exit.Release();
}

TEST_F(SimulationTest, RegisteringTwiceAddsTwiceAndSpawnsAgain) {
    LevelArenaDesc desc;
    desc.boxes = {{}};
    desc.instances = {{"block", {0}}};
    desc.locations = {{"freeskate_spawn_locator", {1, 2, 3}}};
    LoadAndRegister(0x9002, desc);
    Game().mMustSetDefaultSessionMarker = false;
    Post(cMsgAssetSimRegArena(0x9002));
    Step();
    EXPECT_EQ(World().GetAssemblyCount(), 2u);
    EXPECT_TRUE(Game().mMustSetDefaultSessionMarker) << "the request is renewed";
    EXPECT_EQ(simulation.GetSkaterManager()->GetCount(), 1u) << "player 0 again, not a second skater";
}

TEST_F(SimulationTest, WithoutTheFreeskateLocatorPlayerZeroSpawnsAtTheListsFirstLocation) {
    LevelArenaDesc desc;
    desc.locations = {{"plaza", {7, 0, -2}}, {"corner", {1, 1, 1}}};
    LoadAndRegister(0x9003, desc);
    const Vyk::Actor* local = simulation.GetSkaterManager()->GetLocal();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->GetPosition().x, 7.0f);
    EXPECT_EQ(local->GetPosition().z, -2.0f);
    EXPECT_TRUE(Game().mMustSetDefaultSessionMarker);
}

TEST_F(SimulationTest, UnknownIdsRegisterNothing) {
    Post(cMsgAssetSimRegArena(0xDEAD));
    Post(cMsgAssetSimRegCollection(0xBEEF));
    Post(cMsgAssetSimDRegArena(0xDEAD));
    Step();
    EXPECT_EQ(World().GetAssemblyCount(), 0u);
    EXPECT_EQ(simulation.GetSkaterManager()->GetCount(), 0u);
}

TEST_F(SimulationTest, ACollectionRegistersOnlyItsArenas) {
    LevelArenaDesc desc;
    desc.boxes = {{}};
    desc.instances = {{"block", {0}}};
    ASSERT_NE(LoadArena(0x9004, BuildLevelArena(0x9004, desc).file), nullptr);
    // A plain asset beside the arena: its bytes are no asset list.
    assman::cAsset* plain = LoadPlain(0x9005, assman::cAssetType("texture"), 256);
    ASSERT_NE(plain, nullptr);
    cCollection collection(2);
    collection.push_back(plain);
    collection.push_back(registry.GetAsset(0x9004));
    assman::cAsset record(0x9006, assman::kAssetType_Collection, &collection);
    ASSERT_TRUE(registry.AddAsset(&record));
    Post(cMsgAssetSimRegCollection(0x9006));
    Step();
    EXPECT_EQ(World().GetAssemblyCount(), 1u);
    Post(cMsgAssetSimDRegCollection(0x9006));
    Step();
    EXPECT_EQ(World().GetAssemblyCount(), 0u);
    registry.RemAsset(&record);
}

TEST_F(SimulationTest, TheCallbackMessageCompletesOnTheSimulationSide) {
    struct Callback : assman::cAssetRequestCallback {
        void OnComplete(assman::cAssetID id) override { ids.push_back(uint64_t(id)); }
        std::vector<uint64_t> ids;
    } callback;
    Post(cMsgAssetSimCallback(0x42, &callback));
    Post(cMsgAssetSimCallback(0x43, nullptr));
    Step();
    EXPECT_EQ(callback.ids, std::vector<uint64_t>{0x42});
}

class SimRecord : public DataSystem::IRestoreable {
public:
    void Restore(const RestoreData& data, float) override {
        got = data.mNumRestoreData > 0 && data.mRestoreDataContainer[0].pdata &&
              last.FromBytes(data.mRestoreDataContainer[0].pdata, data.mRestoreDataContainer[0].datasize);
    }
    bool got = false;
    Vyk::SimData last;
};

TEST_F(SimulationTest, FramesWaitForASkaterAndEachRestoresItsStepsRecord) {
    Step(3);
    EXPECT_EQ(dataMan->GetLastFrameNumberWritten(), 0u);
    EXPECT_EQ(dataMan->GetOldestFrameNumberWritten(), dataMan->GetLastFrameNumberWritten()) << "no frame yet";
    SimRecord record;
    dataMan->RegisterIRestoreable(1, &record);
    dataMan->RestoreData(0, 1.0f, 1.0f, false);
    EXPECT_FALSE(record.got) << "frames gathered before the first spawn carry nothing";

    LevelArenaDesc desc;
    desc.locations = {{"freeskate_spawn_locator", {1, 2, 3}}};
    LoadAndRegister(0x9007, desc);  // the fourth step spawns, then records
    Post(cMsgSetSimRate(0.025f, 10));
    std::vector<std::pair<uint32_t, uint32_t>> frames;  // frame number, tick
    frames.push_back({dataMan->GetLastFrameNumberWritten(), simulation.GetGameTick()});
    for (int i = 0; i < 4; ++i) {
        Step();
        frames.push_back({dataMan->GetLastFrameNumberWritten(), simulation.GetGameTick()});
    }
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].first, frames[i - 1].first + 1);
    // The store restores its newest frame as the one before it (it has no successor to blend
    // towards), so the newest is left out.
    frames.pop_back();
    for (const auto& [frame, tick] : frames) {
        record.got = false;
        dataMan->RestoreData(frame, 1.0f, 1.0f, false);
        ASSERT_TRUE(record.got) << frame;
        EXPECT_EQ(record.last.mTick, tick) << frame;
        EXPECT_EQ(record.last.mDeckPos[1], 2.0f);
        EXPECT_EQ(record.last.mVelocity, 0.0f);
        EXPECT_EQ(record.last.mLastKnownSimRate, tick == 4 ? 1.0f / 60.0f : 0.025f) << frame;
    }
    dataMan->DeregisterIRestoreable(1);
}

class MovableObjectRecord : public DataSystem::IRestoreable {
public:
    void Restore(const RestoreData& data, float) override {
        bytes.clear();
        if (data.mNumRestoreData > 0 && data.mRestoreDataContainer[0].pdata)
            bytes.assign(data.mRestoreDataContainer[0].pdata, data.mRestoreDataContainer[0].pdata + data.mRestoreDataContainer[0].datasize);
    }
    uint32_t Word(size_t at) const {
        return uint32_t(bytes.at(at)) << 24 | uint32_t(bytes.at(at + 1)) << 16 | uint32_t(bytes.at(at + 2)) << 8 | bytes.at(at + 3);
    }
    std::vector<uint8_t> bytes;
};

TEST_F(SimulationTest, ATeleportOntoAMovedObjectPutsEveryObjectBack) {
    LevelArenaDesc desc = CrateAndBin();
    LoadAndRegister(0x900D, desc);
    Vyk::MovableObjectsManager& objects = *World().GetMovableObjectsManager();
    Vyk::MovableObjectDataList moved;
    objects.Serialize(moved);
    ASSERT_EQ(moved.size(), 2u);
    for (Vyk::MovableObjectData& o : moved) o.mTransform.wAxis.z += 10.0f;
    objects.Deserialize(moved);
    const auto placedAtZ = [&](uint32_t i) {
        Vyk::MovableObjectDataList now;
        objects.Serialize(now);
        return now.size() > i ? now[i].mTransform.wAxis.z : -1.0f;
    };
    ASSERT_EQ(placedAtZ(0), 13.0f);

    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    const auto at = [](float x, float z) { return Vyk::Actor::Matrix(1, 0, 0, 0, 1, 0, 0, 0, 1, x, 0, z); };
    ASSERT_TRUE(skaters.SpawnPlayer(0, at(-20, -20)));
    skaters.TeleportPlayer(0, at(10, 13), Vyk::Skater::FOOTFORWARD_RIGHT);
    EXPECT_EQ(placedAtZ(0), 13.0f) << "nothing under the skater: nothing moves";
    skaters.TeleportPlayer(0, at(3, 13), Vyk::Skater::FOOTFORWARD_RIGHT);
    EXPECT_EQ(placedAtZ(0), 3.0f) << "onto the crate: back as loaded";
    EXPECT_EQ(placedAtZ(1), 3.0f) << "and every other object with it";
}

TEST_F(SimulationTest, EachFrameRecordsTheMovableObjects) {
    LevelArenaDesc desc;
    desc.boxes = {{}};
    desc.locations = {{"freeskate_spawn_locator", {1, 2, 3}}};
    LevelArenaDesc::DMO crate("crate");
    crate.boxes = {0}, crate.at = {4, 0.5f, -6};
    desc.dmos = {crate};
    LoadAndRegister(0x900B, desc);
    Step(2);
    MovableObjectRecord record;
    dataMan->RegisterIRestoreable(5, &record);
    dataMan->RestoreData(dataMan->GetLastFrameNumberWritten() - 1, 1.0f, 1.0f, false);
    ASSERT_EQ(record.bytes.size(), 8u + 56) << "the count, padding to 8, one entry";
    EXPECT_EQ(record.Word(0), 1u);
    EXPECT_EQ(record.Word(4), 0u);
    EXPECT_EQ(uint64_t(record.Word(8)) << 32 | record.Word(12), desc.idBase + LevelArena::kDMOs);
    EXPECT_EQ(std::bit_cast<float>(record.Word(16 + 36)), 4.0f) << "the translation row";
    EXPECT_EQ(std::bit_cast<float>(record.Word(16 + 44)), -6.0f);

    Post(cMsgAssetSimDRegArena(0x900B));
    Step(2);
    dataMan->RestoreData(dataMan->GetLastFrameNumberWritten() - 1, 1.0f, 1.0f, false);
    ASSERT_EQ(record.bytes.size(), 4u) << "no objects: the count alone";
    EXPECT_EQ(record.Word(0), 0u);
    dataMan->DeregisterIRestoreable(5);
}

TEST_F(SimulationTest, TheAudioRecordFollowsTheFirstSkaterOfTheList) {
    MovableObjectRecord record;
    dataMan->RegisterIRestoreable(4, &record);
    Step(3);  // gathered before any spawn: the provider has no actor to read
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    Vyk::Test::RecordingPhysicsMaker physicals;  // two skaters in one world
    skaters.mPhysicsMaker = &physicals;
    for (int32_t index : {2, 1}) {
        ASSERT_TRUE(skaters.SpawnPlayer(index, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
        Vyk::Physics::PhysOut* out = const_cast<Vyk::Physics::PhysOut*>(skaters.FindByIndex(index)->GetPhysOut());
        out->mScoring2->mWipedoutTrickScore = 100 * index;
        out->mTrick->mCurrentTrickName = "n_kickflip4";
    }
    Step(2);
    dataMan->RestoreData(dataMan->GetLastFrameNumberWritten() - 1, 1.0f, 1.0f, false);
    ASSERT_EQ(record.bytes.size(), 440u) << "the global part, then the skater part";
    EXPECT_EQ(record.Word(0), 54u);
    EXPECT_EQ(record.Word(4) >> 24 & 7, uint32_t(Vyk::BE::GM_Career));
    EXPECT_EQ(record.Word(8 + 424), 100u) << "player 1 sorts first";
    EXPECT_EQ(record.Word(8 + 344), 14u);
    dataMan->DeregisterIRestoreable(4);
    skaters.Reset();
}

// Several actors in one world, each with a recording physics object made through the skater
// manager's maker: each joins the world's physics objects, is handed the world's island, and gets
// its animation record and the five phases and the conditioners in order every step.
TEST_F(SimulationTest, SeveralActorsShareTheWorldThroughTheirPhysicsMaker) {
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    Vyk::Test::RecordingPhysicsMaker physicals;
    skaters.mPhysicsMaker = &physicals;
    for (int32_t index : {0, 1, 2})
        ASSERT_TRUE(skaters.SpawnPlayer(index, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, float(index), 0, 0}));
    ASSERT_EQ(physicals.made.size(), 3u);
    Step(3);
    for (int32_t index : {0, 1, 2}) {
        SCOPED_TRACE(index);
        const Vyk::Test::RecordingPhysical& p = *physicals.Of(index);
        EXPECT_EQ(static_cast<const Vyk::Physics::IIsland*>(World().GetJungle()), p.Island()) << "the world's island";
        EXPECT_EQ(skaters.FindByIndex(index)->GetPhysical(), &p);
        EXPECT_EQ(p.phases, (std::vector<int>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}));
        ASSERT_EQ(p.handed.size(), 4u) << "once when made, then every step";
        for (const Vyk::Test::RecordingPhysical::Handed& h : p.handed) EXPECT_FALSE(h.resetActive);
        EXPECT_EQ(p.Record(), skaters.FindByIndex(index)->GetAnimOutPhysIn());
    }
    skaters.DestroyPlayer(1);
    EXPECT_EQ(physicals.made.size(), 2u) << "the actor ended its physics through the maker";
    skaters.Reset();
    EXPECT_TRUE(physicals.made.empty());
}

TEST_F(SimulationTest, EachFrameRecordsThePrimaryCamerasFrame) {
    MovableObjectRecord record;
    dataMan->RegisterIRestoreable(2, &record);
    EXPECT_EQ(simulation.GetCameraManager()->GetPrimaryCameraMan(), nullptr) << "no skater, no camera man";
    ASSERT_TRUE(simulation.GetSkaterManager()->SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    const Duvi::ICameraMan* man = simulation.GetCameraManager()->GetPrimaryCameraMan();
    ASSERT_NE(man, nullptr) << "the local skater brings one";
    Step(1);
    uint8_t expected[Vyk::CameraProvideable::kCapacity];
    Vyk::CameraProvideable::WriteFrame(*man->GetFrame(), expected);
    Step(1);
    dataMan->RestoreData(dataMan->GetLastFrameNumberWritten() - 1, 1.0f, 1.0f, false);
    ASSERT_EQ(record.bytes.size(), 140u);
    EXPECT_EQ(record.bytes, std::vector<uint8_t>(std::begin(expected), std::end(expected)));
    dataMan->DeregisterIRestoreable(2);
}

TEST_F(SimulationTest, APlayedSequenceSavedAsAReplayRestoresTheSameRecords) {
    LevelArenaDesc desc;
    desc.boxes = {{}};
    desc.locations = {{"freeskate_spawn_locator", {1, 2, 3}}};
    LevelArenaDesc::DMO crate("crate");
    crate.boxes = {0}, crate.at = {4, 0.5f, -6};
    desc.dmos = {crate};
    LoadAndRegister(0x900C, desc);
    Vyk::Physics::PhysOut* out =
        const_cast<Vyk::Physics::PhysOut*>(simulation.GetSkaterManager()->GetActor(0)->GetPhysOut());
    ASSERT_NE(simulation.GetCameraManager()->GetPrimaryCameraMan(), nullptr) << "the camera records the real frames";
    for (int i = 0; i < 12; ++i) {
        out->mSkeleton->mSkeletonHipsPos.x = float(i);
        out->mState->mIsWipingOut = i % 3 == 0;
        out->mSkeleton->mSkeletonRootMatrix.wAxis.y = 0.25f * float(i);
        simulation.GetSkaterManager()->GetActor(0)->GetSkaterAnim()->SetOpacity(1.0f - 0.05f * float(i), false);
        Step();
    }
    const uint32_t first = dataMan->GetOldestFrameNumberWritten(), last = dataMan->GetLastFrameNumberWritten();
    ASSERT_GT(last, first + 8);
    std::vector<corvalo::tools::replay::Block> blocks;
    std::string error;
    ASSERT_TRUE(corvalo::tools::replay::UnpackFile(
        corvalo::tools::replay::PackFile(corvalo::tools::replay::WriteBlocks(*dataMan, first, last)), blocks, error))
        << error;
    DataSystem::DataMan fresh{DataSystem::DataManInitialization()};
    fresh.Ready();
    // A replaying store has the providers too: their capacities size its restore buffers.
    struct Silent : DataSystem::IProvideable {
        void SubmitNow() override {}
    } silent;
    const std::pair<uint32_t, uint32_t> capacities[] = {{1, Vyk::SimData::kBlockSize},
                                                        {Vyk::CameraProvideable::kProviderID, Vyk::CameraProvideable::kCapacity},
                                                        {Vyk::AudioProvideable::kProviderID, Vyk::AudioProvideable::kCapacity},
                                                        {Vyk::SkaterProvideable::kProviderID, Vyk::SkaterProvideable::kCapacity},
                                                        {Vyk::MovableObjectProvideable::kProviderID, Vyk::MovableObjectProvideable::kCapacity}};
    for (const auto& [id, capacity] : capacities) ASSERT_NE(fresh.RequestProvider(id, &silent, capacity), nullptr);
    ASSERT_EQ(corvalo::tools::replay::ReadBlocks(fresh, blocks), "");

    constexpr uint32_t kProviders = 5;
    MovableObjectRecord played[kProviders], replayed[kProviders];
    for (uint32_t id = 1; id <= kProviders; ++id) {
        dataMan->RegisterIRestoreable(id, &played[id - 1]);
        fresh.RegisterIRestoreable(id, &replayed[id - 1]);
    }
    // The newest frame restores as the one before it (nothing to blend towards), so it is left out.
    for (uint32_t f = first + 1; f < last; ++f) {
        dataMan->RestoreData(f, 1.0f, 1.0f, false);
        fresh.RestoreData(f, 1.0f, 1.0f, false);
        for (uint32_t id = 1; id <= kProviders; ++id) {
            EXPECT_EQ(played[id - 1].bytes, replayed[id - 1].bytes) << "frame " << f << " provider " << id;
            EXPECT_FALSE(played[id - 1].bytes.empty()) << "frame " << f << " provider " << id;
        }
    }
    for (uint32_t id = 1; id <= kProviders; ++id) {
        dataMan->DeregisterIRestoreable(id);
        fresh.DeregisterIRestoreable(id);
    }
}

// Gathers run before the first spawn and after the last unspawn too: no provider may read an
// actor then (the sanitizer build catches a read of a freed one), and no frame is stored.
TEST_F(SimulationTest, WithoutASkaterNoProviderRecords) {
    MovableObjectRecord records[5];
    for (uint32_t id = 1; id <= 5; ++id) dataMan->RegisterIRestoreable(id, &records[id - 1]);
    const auto allEmpty = [&] {
        bool empty = true;
        for (const MovableObjectRecord& r : records) empty = empty && r.bytes.empty();
        return empty;
    };
    Step(3);
    dataMan->RestoreData(dataMan->GetLastFrameNumberWritten(), 1.0f, 1.0f, false);
    EXPECT_TRUE(allEmpty()) << "before the first spawn";
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    ASSERT_TRUE(skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    Step(3);
    const uint32_t last = dataMan->GetLastFrameNumberWritten();
    dataMan->RestoreData(last - 1, 1.0f, 1.0f, false);
    EXPECT_FALSE(records[2].bytes.empty()) << "the skater's record while it exists";
    skaters.DestroyPlayer(0);
    Step(3);
    EXPECT_EQ(dataMan->GetLastFrameNumberWritten(), last) << "nothing stored after the last unspawn";
    for (uint32_t id = 1; id <= 5; ++id) dataMan->DeregisterIRestoreable(id);
}

TEST_F(SimulationTest, CommandsForTheSkaterManagerArriveAtOnce) {
    Vyk::PlayerSpawnData spawn;
    spawn.mPlayerIndex = 2;
    spawn.mWhere.wAxis = {4, 0, 0};
    simulation.GetCommandManager()->DoCommand(Vyk::Command(Vyk::kSkaterManagerReceiverID, spawn), true);
    ASSERT_NE(simulation.GetSkaterManager()->FindByIndex(2), nullptr);
    EXPECT_EQ(simulation.GetSkaterManager()->FindByIndex(2)->GetPosition().x, 4.0f);
}

// A physics object that names its phases on the trace; the world reads nothing else of it.
class Physical : public Vyk::Test::PhysicalStandIn {
public:
    explicit Physical(int32_t player) : PhysicalStandIn(player) {}
    void Update1_ProcessInput(Vyk::Physics::PhysicalCollection&) override { Vyk::CallTrace("Update1"); }
    void Update2_SystemLogic() override { Vyk::CallTrace("Update2"); }
    void Update3_State() override { Vyk::CallTrace("Update3"); }
    void Update4_PostEngineAdjust() override { Vyk::CallTrace("Update4"); }
    void Update5_ProcessOutput() override { Vyk::CallTrace("Update5"); }
    void UpdateConditioners(const Vyk::Physics::PhysOutConditionerExternalInput& input) override {
        Vyk::CallTrace("UpdateConditioners");
        inputs.push_back(input);
    }
    bool GetIsWipingOut() const override { return wipingOut; }

    bool wipingOut = false;
    std::vector<Vyk::Physics::PhysOutConditionerExternalInput> inputs;
};

TEST_F(SimulationTest, TheWorldStepsEveryPhysicalInPhasesAroundOnePhysicsStep) {
    Physical a(0), b(1), c(2), d(3), e(0);
    EXPECT_EQ(UCOM::QueryInterface<Vyk::Physics::IPhysical>(a.Owner()), &a);
    for (Physical* p : {&a, &b, &c, &d}) EXPECT_TRUE(World().Add(p));
    EXPECT_FALSE(World().Add(&e)) << "a fifth is refused";
    World().Remove(&c);
    EXPECT_TRUE(World().Add(&c));

    Vyk::BE::PlayersBackEnd& players = *Vyk::BE::BackEndManager::Get<Vyk::BE::PlayersBackEnd>();
    players.mPlayers[1].mResetScoring = true;  // no setter: nothing in the game asks for it yet
    players.SetMultiplierActive(1, true);
    b.wipingOut = true;
    Step();
    const Trace world = Slice(trace, "SimWorld::Update", "VykChallengeSystem::Update");
    Trace expected = {"SimWorld::Update", "SkaterManager::UpdateAnimation", "SkaterManager::UpdatePhysics"};
    for (int i = 0; i < 4; ++i) expected.insert(expected.end(), {"Update1", "Update2", "Update3"});
    expected.push_back("Jungle::Step(wiping out)");
    for (int i = 0; i < 4; ++i) expected.insert(expected.end(), {"Update4", "Update5", "UpdateConditioners"});
    expected.insert(expected.end(), {"SkaterManager::PostUpdate", "PhysicsOutput::UpdateAll", "Predictor::Update",
                                     "Jungle::ResolveContactSpyList"});
    EXPECT_EQ(world, expected);

    b.wipingOut = false;
    trace.clear();
    Step();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "Jungle::Step"), trace.end()) << "the flag held one step";
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "Jungle::Step(wiping out)"), trace.end());

    ASSERT_EQ(b.inputs.size(), 2u);
    EXPECT_TRUE(b.inputs[0].mResetScoring);
    EXPECT_FALSE(b.inputs[1].mResetScoring) << "one step's conditioners only";
    EXPECT_TRUE(b.inputs[1].mIsMultiplierActive);
    EXPECT_FALSE(a.inputs[0].mResetScoring);
    EXPECT_EQ(a.inputs[0].mTick, 1u);
    EXPECT_EQ(a.inputs[1].mTick, 2u);
    EXPECT_EQ(a.inputs[1].mVisualTick, 2u);
    for (Physical* p : {&a, &b, &c, &d}) World().Remove(p);
}

TEST_F(SimulationTest, TheWorldAnswersForTheSkaters) {
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    ASSERT_EQ(skaters.mIPhysWorldServices, &World());
    ASSERT_NE(skaters.mINetworkGameQuery, nullptr);
    EXPECT_FALSE(skaters.mINetworkGameQuery->IsNetworkGame());
    EXPECT_TRUE(skaters.mINetworkGameCollisionQuery->TestForNetworkGameCollisionConstraints({1, 2, 3}));
    EXPECT_EQ(Vyk::Physics::TrajectorySelector::sPredictor, World().GetPredictor());
    EXPECT_EQ(World().GetPredictor()->GetGravity().y, -9.8f);
    LevelArenaDesc desc;
    desc.boxes = {{{4, 0.5f, 4}, {0, -0.5f, 0}}};
    desc.instances = {{"floor", {0}}};
    LoadAndRegister(0x9008, desc);
    zt::collision::VolumeLineSegIntersectResult hit{};
    EXPECT_TRUE(World().LineCollisionTestComprehensive({0, 2, 0}, {0, -2, 0}, &hit, 0, 0.0f)) << "the floor box";
    EXPECT_FALSE(World().DoMovableLineTest({0, 2, 0}, {0, -2, 0}, 0.0f)) << "static collision is not movable";
}

// The skate test level registers as any level does: one static assembly per placed piece, the
// skater on its spawn locator, and each piece under a line where its layout puts it, carrying its
// own surface.
TEST_F(SimulationTest, TheSkateTestLevelRegistersAsALevel) {
    namespace level = corvalo::tools::level;
    const std::vector<uint8_t> file = level::SkateTestWorldArena(0x9010);
    ASSERT_FALSE(file.empty());
    ASSERT_NE(LoadArena(0x9010, file), nullptr);
    Post(cMsgAssetSimRegArena(0x9010));
    Step();
    EXPECT_EQ(World().GetAssemblyCount(), level::kSkateMeshCount);
    // Its grind splines reach the rail database with the arena: the rail and the ledge's edge.
    const uint64_t splines = (uint64_t(0x9010) << 16) + corvalo::tools::worlddata::LevelArena::kSplineList;
    EXPECT_EQ(Vyk::Physics::GrindData::GetPrimitiveCount(splines), int(level::kSkateSplineCount));
    Vyk::Physics::GrindDataQueryResult rails;
    const Vyk::Physics::Vector3 onRail(0, level::kSkateRailHeight, level::kSkateRailZ);
    ASSERT_TRUE(Vyk::Physics::GrindData::mpImpl->BoxTest(onRail - Vyk::Physics::Vector3(0.1f, 0.1f, 0.1f),
                                                         onRail + Vyk::Physics::Vector3(0.1f, 0.1f, 0.1f), &rails));
    EXPECT_EQ(rails.mPrimitives[0].mEndPoint.x, level::kSkateRailHalfX);

    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    ASSERT_NE(skaters.GetLocal(), nullptr);
    EXPECT_EQ(skaters.GetLocal()->GetPosition().x, level::kSkateSpawnAt[0]) << "on the spawn locator";
    EXPECT_EQ(skaters.GetLocal()->GetPosition().y, level::kSkateSpawnAt[1]);
    EXPECT_EQ(skaters.GetLocal()->GetPosition().z, level::kSkateSpawnAt[2]);

    const float kickerTop = level::kSkateKickerLength * std::tan(level::kSkateKickerDegrees * 3.14159265f / 180.0f);
    const struct {
        const char* name;
        Vyk::Physics::Vector3 from, to, hit;
        uint16_t surface;
    } cases[] = {
        {"plane", {3, 1, -20}, {3, -1, -20}, {3, 0, -20}, level::kSkatePlaneSurface},
        {"kicker, half way up", {0, 2, 6.5f}, {0, -1, 6.5f}, {0, 0.5f * kickerTop, 6.5f}, level::kSkateKickerSurface},
        {"ledge top", {4.25f, 1, 0}, {4.25f, -1, 0}, {4.25f, level::kSkateLedgeHeight, 0}, level::kSkateLedgeSurface},
        {"wall", {0, 1, -3}, {-20, 1, -3}, {level::kSkateWallX, 1, -3}, level::kSkateWallSurface},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zt::collision::VolumeLineSegIntersectResult hit{};
        ASSERT_TRUE(World().LineCollisionTestComprehensive(c.from, c.to, &hit, 0, 0.0f));
        EXPECT_NEAR(hit.position.x, c.hit.x, 1e-3f);
        EXPECT_NEAR(hit.position.y, c.hit.y, 1e-3f);
        EXPECT_NEAR(hit.position.z, c.hit.z, 1e-3f);
        ASSERT_NE(hit.v, nullptr);
        EXPECT_EQ(uint32_t(hit.v->surfaceID), c.surface);
    }
    zt::collision::VolumeLineSegIntersectResult over{};
    EXPECT_FALSE(World().LineCollisionTestComprehensive({0, 2.5f, -3}, {-20, 2.5f, -3}, &over, 0, 0.0f))
        << "over the wall";

    Post(cMsgAssetSimDRegArena(0x9010));
    Step();
    EXPECT_EQ(World().GetAssemblyCount(), 0u);
}

// The output modules ask the world's skaters and post on the challenge system's port, which
// delivers at the end of the step.
struct ChallengeListener {
    std::vector<int32_t> manuals;
    std::vector<const Vyk::Physics::TricksDataContainer*> tricks;
    void OnManual(const cMsgDoingManual& m) { manuals.push_back(m.fPlayerID); }
    void OnTricks(const cMsgUpdateTricksBE& m) { tricks.push_back(m.fTricksDataContainer); }
};

TEST_F(SimulationTest, TheOutputModulesReportTheWorldsSkatersOnTheChallengePort) {
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    ASSERT_TRUE(skaters.SpawnPlayer(2, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    skaters.SetLocalIndex(2);
    // The skater physics is a stand-in whose record tests write.
    Vyk::Physics::PhysOut* out = const_cast<Vyk::Physics::PhysOut*>(skaters.FindByIndex(2)->GetPhysOut());
    ASSERT_NE(out, nullptr);
    out->mState->mIsManual = true;
    Vyk::Challenge::cChallengeEventBroadcaster& port = simulation.GetChallenges()->EventBroadcaster;
    ChallengeListener listener;
    Postrel::SmartHandle manual(port.AddHandler(&listener, &ChallengeListener::OnManual, 0));
    Postrel::SmartHandle tricks(port.AddHandler(&listener, &ChallengeListener::OnTricks, 0));
    Step(2);
    EXPECT_EQ(listener.manuals, (std::vector<int32_t>{2, 2}));
    ASSERT_EQ(listener.tricks.size(), 2u);
    EXPECT_EQ(listener.tricks[0], &World().GetPhysicsOutput()->mPhysOutModule_Hud->GetTricksDataContainer());
}

TEST(SessionMarker, StoresOneMarkerAndTwoPermissions) {
    Vyk::SessionMarker marker;
    Vyk::CommandMatrix where = Vyk::IdentityCommandMatrix();
    Vyk::Skater::FootForward foot = Vyk::Skater::FOOTFORWARD_RIGHT;
    EXPECT_FALSE(marker.GetSessionMarker(where, &foot)) << "a fresh marker";
    EXPECT_TRUE(marker.IsSetAllowed());
    EXPECT_TRUE(marker.IsUseAllowed());

    marker.EnableSetMarker(false);
    Vyk::CommandMatrix at = Vyk::IdentityCommandMatrix();
    at.wAxis = {1, 2, 3};
    EXPECT_TRUE(marker.SetSessionMarker(at, Vyk::Skater::FOOTFORWARD_LEFT, false)) << "setting does not ask the permission";
    EXPECT_FALSE(marker.IsSetAllowed());
    ASSERT_TRUE(marker.GetSessionMarker(where, &foot));
    EXPECT_EQ(where.wAxis.z, 3.0f);
    EXPECT_EQ(foot, Vyk::Skater::FOOTFORWARD_LEFT);

    marker.ClearSessionMarker();
    EXPECT_FALSE(marker.IsSessionMarkerValid());
    where = Vyk::IdentityCommandMatrix();
    EXPECT_FALSE(marker.GetSessionMarker(where, &foot));
    EXPECT_EQ(where.wAxis.z, 0.0f) << "nothing written";
    EXPECT_EQ(marker.mSessionMarker.wAxis.z, 3.0f) << "the old transform is still held";
}

// Four skaters through the real step: every actor's intents and animation, then the pose sync and
// physics set-up of all, the physics step, the post-physics work, and one rumble for the local one.
struct ChannelLog {
    void OnChannel(const cMsgRumbleChannel& m) { got.push_back({m.fChannel, m.fPlayerId}); }
    std::vector<std::pair<int, int>> got;
};

TEST_F(SimulationTest, FourSkatersStepInPhasesAndOnlyTheLocalOneRumbles) {
    ChannelLog log;
    Postrel::SmartHandle handle;
    handle.Set(sim.AddHandler<cMsgRumbleChannel, ChannelLog, ChannelLog>(&log, &ChannelLog::OnChannel, 0));
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    for (int32_t index : {3, 1, 0, 2}) {
        Vyk::PlayerSpawnData spawn;
        spawn.mPlayerIndex = index;
        spawn.mWhere.wAxis = {float(index) * 10.0f, 0, 0};
        simulation.GetCommandManager()->DoCommand(Vyk::Command(Vyk::kSkaterManagerReceiverID, spawn), true);
    }
    skaters.SetLocalIndex(1);
    ASSERT_EQ(skaters.GetCount(), 4u);
    EXPECT_EQ(simulation.GetEntityManager()->GetCount(), 4u);
    EXPECT_EQ(World().GetPhysicalCollection().Count(), 4u) << "each skater's physics joined the world";
    for (uint32_t i = 0; i < 4; ++i) {
        Vyk::Actor& actor = *skaters.GetActor(i);
        EXPECT_EQ(actor.GetPlayerID(), int32_t(i));
        // In the air every step: the rumble's wheel-slide channel goes out, zeroed, each step.
        UCOM::QueryInterface<Vyk::Physics::IPhysical>(&actor)->GetPhysOut()->mFiltered->mFilteredPhysicsState =
            Vyk::Physics::FILTERED_PHYSICS_STATE_AIR;
    }
    trace.clear();
    Step();
    const Trace world = Slice(trace, "SimWorld::Update", "VykChallengeSystem::Update");
    Trace expected = {"SimWorld::Update", "SkaterManager::UpdateAnimation", "SkaterManager::UpdatePhysics"};
    for (int i = 0; i < 4; ++i) expected.push_back("PhysicalPlayerHiLOD::SetPhysUpdateData");
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), {"PhysicalPlayerHiLOD::Update1", "PhysicalPlayerHiLOD::Update2", "PhysicalPlayerHiLOD::Update3"});
    expected.push_back("Jungle::Step");
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), {"PhysicalPlayerHiLOD::Update4", "PhysicalPlayerHiLOD::Update5",
                                         "PhysicalPlayerHiLOD::UpdateConditioners"});
    expected.insert(expected.end(), {"SkaterManager::PostUpdate", "PhysicsOutput::UpdateAll", "Predictor::Update",
                                     "Jungle::ResolveContactSpyList"});
    EXPECT_EQ(world, expected);
    Step();
    EXPECT_EQ(log.got, (std::vector<std::pair<int, int>>{{3, 1}})) << "the first step's rumble, delivered in the second";
    EXPECT_EQ(skaters.GetActor(2)->GetPosition().x, 20.0f);

    Vyk::PlayerUnSpawnData gone;
    gone.mPlayerIndex = 1;
    simulation.GetCommandManager()->DoCommand(Vyk::Command(Vyk::kSkaterManagerReceiverID, gone), true);
    EXPECT_EQ(skaters.GetLocal(), nullptr);
    EXPECT_EQ(World().GetPhysicalCollection().Count(), 3u);
    Step();  // delivers the last rumble of player 1
    log.got.clear();
    Step(2);
    EXPECT_TRUE(log.got.empty()) << "no local skater, no rumble";
    handle.Release();
}

struct DisconnectLog {
    void OnDisconnected(const cMsgPlayerDisconnected& m) { got.push_back(m.fPlayerIndex); }
    std::vector<int> got;
};

TEST_F(SimulationTest, AnUnspawnOfADisconnectedPlayerTellsTheChallengesEvenWithoutAnActor) {
    DisconnectLog log;
    Postrel::SmartHandle handle;
    handle.Set(simulation.GetChallenges()->EventBroadcaster.AddHandler<cMsgPlayerDisconnected, DisconnectLog, DisconnectLog>(
        &log, &DisconnectLog::OnDisconnected, 0));
    Vyk::PlayerSpawnData spawn;
    spawn.mPlayerIndex = 0;
    simulation.GetCommandManager()->DoCommand(Vyk::Command(Vyk::kSkaterManagerReceiverID, spawn), true);
    for (const auto& [index, disconnected] : {std::pair<int32_t, uint8_t>{2, 1}, {0, 0}, {3, 1}}) {
        Vyk::PlayerUnSpawnData gone;
        gone.mPlayerIndex = index;
        gone.mDisconnected = disconnected;
        simulation.GetCommandManager()->DoCommand(Vyk::Command(Vyk::kSkaterManagerReceiverID, gone), true);
    }
    EXPECT_EQ(simulation.GetSkaterManager()->GetCount(), 0u);
    Step();
    EXPECT_EQ(log.got, (std::vector<int>{2, 3}));
    handle.Release();
}

}  // namespace
