// The skater entity without a running simulation: the actor's teleports, fades, respawn transform
// and profile choices; the skater manager's commands, list, local player and observers; the motion
// graph's state and landing tests; the rumble manager over tuning our vault writer builds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AttribSys/runtime/Vault.h"
#include "assets/tests/GameAssetTestSupport.h"
#include "code/entity/Actor.h"
#include "code/entity/RumbleManager.h"
#include "code/entity/SkaterManager.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "command/CommandManager.h"
#include "dizov/SingletonHolder.h"
#include "entitytypes/SkaterMotionGraph.h"
#include "interfaces/PhysicalWorldServices.h"
#include "physdata/AnimOutPhysIn.h"
#include "physout/PhysOut.h"
#include "physskater/PhysicalPlayerHiLOD.h"
#include "phystypes/PhysicsNames.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "skater/SkaterIntents.h"
#include "vykactiongraph/ActionGraph.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykstatecore/Nodes.h"

namespace {

using Vyk::Actor;
using Vyk::Physics::PhysOut;
using Matrix = Vyk::Actor::Matrix;
using Vector3 = Vyk::Actor::Vector3;

Matrix At(float x, float y, float z) { return Matrix(1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z); }

// A curve through (i, i) for i = 0..7: the value at t is t within the range.
const char* kIdentityCurve = "floats 0 1 2 3 4 5 6 7 0 1 2 3 4 5 6 7";

// Records i of a collection's array: (high base + i, low base + 100 + i, decay); record 7 has no
// decay.
std::string Records(int count, int base, float decay) {
    std::string s = "[";
    char item[96];
    for (int i = 0; i < count; ++i) {
        std::snprintf(item, sizeof item, "%sfloats %d %d %g", i ? ", " : "", base + i, base + 100 + i, i == 7 ? 0.0f : decay);
        s += item;
    }
    return s + "]";
}

std::string RumbleCollection(const char* name, int base, float speedMin, float speedMax) {
    std::string s = std::string("collection rumble ") + name + "\n";
    for (const char* c : {"wobble", "slide", "impact", "push", "landing", "deck"})
        for (const char* f : {"_low_curve", "_high_curve"}) s += std::string("  ") + c + f + " = " + kIdentityCurve + "\n";
    s += "  physics_surface_rumble = " + Records(8, base, 1.0f) + "\n";
    s += "  grind_surface_rumble = " + Records(16, base, 1.0f) + "\n";
    s += "  audio_surface_rumble = " + Records(13, base, 1.0f) + "\n";
    char ranges[512];
    std::snprintf(ranges, sizeof ranges,
                  "  speed_min = %g\n  speed_max = %g\n  wobble_min = 0\n  wobble_max = 1\n  slide_min = 0\n"
                  "  slide_max = 1\n  slide_decay = 0.375\n  impact_min = 0\n  impact_max = 10\n  impact_decay = 0.5\n"
                  "  impact_scale_upright = 0.5\n  push_min = 0\n  push_max = 10\n  push_decay = 0.25\n"
                  "  landing_min = 0\n  landing_max = 10\n  landing_decay = 0.75\n  deck_min = 0\n  deck_max = 10\n"
                  "  deck_decay = 0.125\n",
                  speedMin, speedMax);
    return s + ranges + "end\n";
}

// A sound-map entry whose second word is the riding category and fifth the grind category.
std::string SfxEntry(uint32_t riding, uint32_t grind) {
    std::string s = "bytes";
    char hex[8];
    for (int word = 0; word < 10; ++word) {
        const uint32_t v = word == 1 ? riding : (word == 4 ? grind : 0);
        for (int b = 3; b >= 0; --b) {
            std::snprintf(hex, sizeof hex, " %02x", (v >> (8 * b)) & 0xFF);
            s += hex;
        }
    }
    return s;
}

std::string Tuning() {
    std::string s = RumbleCollection("default", 0, 0, 0) + RumbleCollection("grind_truck", 100, 0, 2) +
                    RumbleCollection("grind_deck", 300, 0, 4) + RumbleCollection("brake_foot", 500, 0, 1) +
                    RumbleCollection("brake_deck", 700, 0, 1) + RumbleCollection("riding", 900, 1, 3);
    // A surface's material is the surface - 1: materials 0 and 1 (surfaces 1 and 2) riding 0 /
    // grind 0 and riding 6 / grind 8; material 2 (surface 3) names categories past the tables. The
    // undefined surface reads material 83, past the map: its default element.
    s += "collection aud_general mapping\n  sfx_map = [" + SfxEntry(0, 0) + ", " + SfxEntry(6, 8) + ", " +
         SfxEntry(14, 15) + "]\nend\n";
    s += "collection physics_feet default\n  flat_landing_normal_y = 0.9\nend\n";
    s += "collection anim_motion body_tilt\n  preland_tilt_limit = 0.3\n  preland_rise_speed = 1.0\nend\n";
    s += "collection anim_motion inair_disttocog\n  preland_cog_distance = 2.0\n  preland_cog_speed = 1.0\nend\n";
    s += "collection animation default\n  preland_normal_curve = floats 0 0 0 0 0 0.2 0.4 0.6 0.8 0.9 0.95 1 1 1 1 1 1 1 1 0.5\nend\n";
    return s;
}

class SkaterTest : public assets::test::GameAssetTest {
public:
    static void SetUpTestSuite() {
        assets::test::StartOnce();
        std::string error;
        sVault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, Tuning(), "skaters/data/db/", error);
        ASSERT_NE(sVault, nullptr) << error;
    }
    static void TearDownTestSuite() { corvalo::test::UnloadVault(sVault); }

protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        ASSERT_NE(sVault, nullptr);
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Instance();
        dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
        Vyk::BE::BackEndManager::Initialize();  // fresh players
        players = Vyk::BE::BackEndManager::Get<Vyk::BE::PlayersBackEnd>();
        ASSERT_NE(players, nullptr);
    }
    void TearDown() override {
        Vyk::BE::BackEndManager::Initialize();
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
        GameAssetTest::TearDown();
    }

    static inline Attrib::Vault* sVault = nullptr;
    Vyk::BE::PlayersBackEnd* players = nullptr;
};

// ---- the actor ----

// The physics output an actor's physics writes, for the test to stand in for the physics.
PhysOut& OutOf(Actor& actor) { return *UCOM::QueryInterface<Vyk::Physics::IPhysical>(&actor)->GetPhysOut(); }
Vyk::Physics::PhysicalPlayerHiLOD& PhysicsOf(Actor& actor) {
    return *static_cast<Vyk::Physics::PhysicalPlayerHiLOD*>(actor.GetPhysical());
}

TEST_F(SkaterTest, TwoTeleportsInAStepReachThePhysicsOnceWithTheSecond) {
    Actor actor(At(1, 0, 0), 0, Vyk::FLAG_Simulation, {});
    EXPECT_TRUE(actor.IsValid());
    EXPECT_EQ(actor.GetPosition().x, 1.0f) << "the physics stands at the spawn";
    actor.Teleport(At(2, 0, 0));
    actor.SetTransform(At(3, 0, 0));
    EXPECT_EQ(actor.GetTeleportCount(), 2u);
    EXPECT_EQ(actor.GetSetTransformCount(), 1u);
    EXPECT_EQ(actor.GetPosition().x, 1.0f) << "nothing moves before the physics set-up";

    actor.SetUpPhysics(1.0f / 60.0f);
    EXPECT_EQ(PhysicsOf(actor).GetResetCount(), 1u);
    EXPECT_EQ(PhysicsOf(actor).GetLastReset().wAxis.x, 3.0f);
    EXPECT_EQ(actor.GetPosition().x, 3.0f);
    EXPECT_FALSE(actor.IsExternalPlayerResetActive());
    actor.SetUpPhysics(1.0f / 60.0f);
    EXPECT_EQ(PhysicsOf(actor).GetResetCount(), 1u) << "a teleport is consumed by one set-up";
    EXPECT_FALSE(actor.GetAnimOutPhysIn()->mExternalPlayerResetActive);
}

// The actor's generator starts from its player id: the same id draws the same sequence in a
// fresh actor (so the grind noise repeats from run to run), other ids draw others, and id 0 keeps
// the generator's built-in sequence.
TEST_F(SkaterTest, TheRandomGeneratorIsSeededFromThePlayerId) {
    auto draws = [](Actor& actor) {
        std::vector<int32_t> v;
        for (int i = 0; i < 16; ++i) v.push_back(actor.GetRandomInt());
        return v;
    };
    Actor first(At(0, 0, 0), 1, Vyk::FLAG_Simulation, {});
    Actor again(At(5, 0, 0), 1, Vyk::FLAG_Simulation, {});
    Actor other(At(0, 0, 0), 2, Vyk::FLAG_Simulation, {});
    Actor zero(At(0, 0, 0), 0, Vyk::FLAG_Simulation, {});
    const std::vector<int32_t> a = draws(first), b = draws(again), c = draws(other), z = draws(zero);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, z);
    Vyk::Random builtIn;
    for (int32_t v : z) EXPECT_EQ(v, int32_t(builtIn.RandValue()));
    Vyk::Random seeded;
    seeded.SetSeed(2);
    for (int32_t v : c) EXPECT_EQ(v, int32_t(seeded.RandValue()));
}

TEST_F(SkaterTest, ATeleportFadesTheSkaterInOverOneSecond) {
    Actor actor(At(0, 0, 0), 1, Vyk::FLAG_Simulation, {});
    const Vyk::Skater::SkaterAnim& anim = *actor.GetSkaterAnim();
    for (int i = 0; i < 90; ++i) actor.SetUpAnimation(1.0f / 60.0f);
    EXPECT_EQ(anim.GetOpacity(), 1.0f);
    actor.Teleport(At(0, 0, 5));
    actor.SetUpAnimation(1.0f / 60.0f);
    EXPECT_EQ(anim.GetOpacity(), 0.0f);
    EXPECT_FALSE(anim.GetOpacityMainCameraOnly());
    for (int i = 0; i < 29; ++i) actor.SetUpAnimation(1.0f / 60.0f);
    EXPECT_NEAR(anim.GetOpacity(), 29.0f / 60.0f, 1e-5f);
    for (int i = 0; i < 31; ++i) actor.SetUpAnimation(1.0f / 60.0f);
    EXPECT_NEAR(anim.GetOpacity(), 1.0f, 1e-5f) << "a second after the teleport";
    actor.SetUpAnimation(1.0f / 60.0f);
    EXPECT_EQ(anim.GetOpacity(), 1.0f);
}

TEST_F(SkaterTest, RespawnTransformFacesAlongTheDeckOnlyWhenMovingAcross) {
    const struct {
        const char* name;
        Vector3 velocity;
        bool turned;
    } cases[] = {
        {"at rest", {0, 0, 0}, false},
        {"slower than 0.5", {0.4f, 0, 0.2f}, false},
        {"straight down", {0, -5, 0}, false},
        {"steeply up", {0.2f, 3, 0}, false},
        {"across along x", {2, 0, 0}, true},
    };
    for (const auto& c : cases) {
        Actor actor(At(0, 0, 0), 0, Vyk::FLAG_Simulation, {});
        PhysOut& out = OutOf(actor);
        Matrix effective(0, 0, -1, 0, 1, 0, 1, 0, 0, 4, 5, 6);  // a quarter turn
        out.mSkateboardReckoning->mEffectiveTransform = effective;
        out.mSkateboardMotion->mDeckVelocity = c.velocity;
        const Matrix respawn = actor.CalcRespawnTransform();
        EXPECT_EQ(respawn.wAxis, Vector3(4, 5.2f, 6)) << c.name;
        if (c.turned) {
            EXPECT_EQ(respawn.xAxis, Vector3(0, 0, -1)) << c.name;
            EXPECT_EQ(respawn.yAxis, Vector3(0, 1, 0)) << c.name;
            EXPECT_EQ(respawn.zAxis, Vector3(1, 0, 0)) << c.name;
        } else {
            EXPECT_EQ(respawn.xAxis, effective.xAxis) << c.name;
            EXPECT_EQ(respawn.zAxis, effective.zAxis) << c.name;
        }
    }
}

TEST_F(SkaterTest, ProfileChoicesGiveStanceGesturesAndHat) {
    const struct {
        bool regular;
        int32_t gestures;
        Vyk::Skater::eStance stance;
        Vyk::Skater::eGestureSet set;
    } cases[] = {
        {false, 0, Vyk::Skater::GOOFY, Vyk::Skater::ROCK},   {true, 1, Vyk::Skater::REGULAR, Vyk::Skater::PUNK},
        {false, 2, Vyk::Skater::GOOFY, Vyk::Skater::COOL},   {false, 3, Vyk::Skater::GOOFY, Vyk::Skater::ROCK},
        {true, -1, Vyk::Skater::REGULAR, Vyk::Skater::ROCK},
    };
    for (const auto& c : cases) {
        players->SetPlayerStance(2, c.regular);
        players->SetPlayerGestures(2, Vyk::BE::eCACCharacterGestures(c.gestures));  // also values no chooser makes
        players->SetHatType(2, Vyk::BE::eHatType(7));
        Vyk::Skater::eStance stance = Vyk::Skater::GOOFY;
        Vyk::Skater::eGestureSet set = Vyk::Skater::ROCK;
        int32_t hat = 0;
        EXPECT_EQ(Vyk::GetCACSettings(2, stance, set, hat), nullptr);
        EXPECT_EQ(stance, c.stance) << c.gestures;
        EXPECT_EQ(set, c.set) << c.gestures;
        EXPECT_EQ(hat, 7);
    }
    Actor actor(At(0, 0, 0), 2, Vyk::FLAG_Simulation, {});
    EXPECT_EQ(actor.GetNaturalStance(), Vyk::Skater::REGULAR);
    EXPECT_EQ(PhysicsOf(actor).GetHatType(), 7);
}

TEST_F(SkaterTest, ThePhysicsRecordCarriesBoardSettingsAndOneStepRequests) {
    players->SetPhysicsSetting(1, Vyk::BE::PlayersBackEnd::kTruckTightness, 0.25f);
    players->SetPhysicsSetting(1, Vyk::BE::PlayersBackEnd::kWheelStiffness, 0.75f);
    Actor actor(At(0, 0, 0), 1, Vyk::FLAG_Simulation, {});
    actor.PreventManualRespawn();
    actor.SetForceBrake(true);
    actor.GetMotionGraph()->AddMgAttribute("lean", 0.5f);
    actor.GetMotionGraph()->SetTrickDataAug(Vyk::Skater::kTrickAug_Wipeout);
    actor.SetUpPhysics(1.0f / 60.0f);
    const Vyk::Physics::AnimOutPhysIn& record = *PhysicsOf(actor).GetPhysUpdateData();
    EXPECT_EQ(record.mTruckTightness, 0.25f);
    EXPECT_EQ(record.mWheelHardness, 0.75f);
    EXPECT_TRUE(record.mPreventManualRespawn);
    EXPECT_TRUE(record.mIsForceBraking);
    ASSERT_EQ(record.attributes.Count(), 1u);
    EXPECT_EQ(record.attributes.begin()->GetFloat(), 0.5f);
    EXPECT_EQ(record.mTrickData.mName, Vyk::Physics::ScoreWipeout);
    actor.SetUpPhysics(1.0f / 60.0f);
    EXPECT_FALSE(record.mPreventManualRespawn) << "a one-step request";
    EXPECT_TRUE(record.mIsForceBraking) << "held until released";
    EXPECT_EQ(record.mTrickData.mName, Vyk::Physics::AnimOutTrickData::kInvalidTrick) << "handed over once";
}

// ---- the skater manager ----

// Records what observers are told: (event, player id or -1 for null).
struct Watcher : Vyk::ISkaterObserver {
    void OnSkaterCreated(const Actor* a) override { got.emplace_back('C', a ? a->GetPlayerID() : -1); }
    void OnSkaterDestroyed(const Actor* a) override { got.emplace_back('D', a ? a->GetPlayerID() : -1); }
    void OnLocalSkaterChanged(const Actor* a) override { got.emplace_back('L', a ? a->GetPlayerID() : -1); }
    std::vector<std::pair<char, int>> Take() { return std::exchange(got, {}); }
    std::vector<std::pair<char, int>> got;
};
using Events = std::vector<std::pair<char, int>>;

// Answers movable-object line tests as told, keeping the segments asked about.
class World : public Vyk::IPhysicalWorldServices {
public:
    bool LineCollisionTestComprehensive(const Vyk::WorldVector3&, const Vyk::WorldVector3&,
                                        zt::collision::VolumeLineSegIntersectResult*, uint32_t, float) const override {
        return false;
    }
    bool DoMovableLineTest(const Vyk::WorldVector3& from, const Vyk::WorldVector3& to,
                           zt::collision::VolumeLineSegIntersectResult*, float radius) const override {
        return DoMovableLineTest(from, to, radius);
    }
    bool DoMovableLineTest(const Vyk::WorldVector3& from, const Vyk::WorldVector3& to, float radius) const override {
        tests.push_back({from, to, radius});
        return movable;
    }
    bool Add(Vyk::Physics::IPhysical*) override { return ++added, true; }
    void Remove(Vyk::Physics::IPhysical*) override { ++removed; }

    struct Test {
        Vyk::WorldVector3 from, to;
        float radius;
    };
    mutable std::vector<Test> tests;
    bool movable = false;
    int added = 0, removed = 0;
};

class SkaterManagerTest : public SkaterTest {
protected:
    void SetUp() override {
        SkaterTest::SetUp();
        skaters.mIPhysWorldServices = &world;
        skaters.Attach(&watcher);
    }
    void TearDown() override {
        skaters.Reset();
        SkaterTest::TearDown();
    }
    template <typename Payload> void Send(const Payload& payload) {
        commands.DoCommand(Vyk::Command(Vyk::kSkaterManagerReceiverID, payload), true);
    }
    void Spawn(int32_t index, float x = 0.0f) {
        Vyk::PlayerSpawnData spawn;
        spawn.mPlayerIndex = index;
        spawn.mWhere = At(x, 0, 0);
        Send(spawn);
    }

    Vyk::CommandManager commands;
    World world;
    Vyk::SkaterManager skaters{&commands};
    Watcher watcher;
};

TEST_F(SkaterManagerTest, ASpawnForAnExistingIndexReplacesItsActor) {
    skaters.SetLocalIndex(0);
    Spawn(0, 1);
    EXPECT_EQ(watcher.Take(), (Events{{'C', 0}, {'L', 0}}));
    Spawn(0, 2);
    EXPECT_EQ(watcher.Take(), (Events{{'L', -1}, {'D', 0}, {'C', 0}, {'L', 0}}))
        << "the local actor goes first: its change to null comes before the destruction";
    ASSERT_NE(skaters.GetLocal(), nullptr);
    EXPECT_EQ(skaters.GetCount(), 1u);
    EXPECT_EQ(skaters.GetLocal()->GetPosition().x, 2.0f);
    EXPECT_EQ(world.added, 2);
    EXPECT_EQ(world.removed, 1) << "the old physics left the world";
}

TEST_F(SkaterManagerTest, ALocalIndexWithoutAnActorBecomesLocalWhenSpawned) {
    skaters.SetLocalIndex(2);
    EXPECT_EQ(skaters.GetLocal(), nullptr);
    EXPECT_TRUE(watcher.Take().empty());
    Spawn(1);
    EXPECT_EQ(watcher.Take(), (Events{{'C', 1}}));
    Spawn(2);
    EXPECT_EQ(watcher.Take(), (Events{{'C', 2}, {'L', 2}}));
    EXPECT_TRUE(skaters.GetLocal()->IsLocalPlayer());
    EXPECT_FALSE(skaters.FindByIndex(1)->IsLocalPlayer());
    EXPECT_EQ(skaters.GetLocalSimIndex(), 2);
}

TEST_F(SkaterManagerTest, TheListIsSortedByPlayerAndPositionsPastItGiveNull) {
    Spawn(2);
    Spawn(0);
    ASSERT_EQ(skaters.GetCount(), 2u);
    EXPECT_EQ(skaters.GetActor(0u)->GetPlayerID(), 0);
    EXPECT_EQ(skaters.GetActor(1u)->GetPlayerID(), 2);
    EXPECT_EQ(skaters.GetActor(2u), nullptr);
    EXPECT_EQ(skaters.GetActor(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(skaters.GetTesterCount(), 2u);
    EXPECT_EQ(skaters.GetTester(1)->GetID(), 2);
    EXPECT_EQ(skaters.GetTester(2), nullptr);
    EXPECT_FALSE(skaters.IsInAnOnlineGame());
}

TEST_F(SkaterManagerTest, OnlyPlayerIndicesZeroToThreeMakeActors) {
    for (int32_t index : {3, 1, 0, 2}) Spawn(index);
    for (int32_t index : {4, -1, 40, 0x7FFFFFFF}) {
        Spawn(index);
        EXPECT_EQ(skaters.FindByIndex(index), nullptr) << index;
        EXPECT_FALSE(skaters.SpawnPlayer(index, At(0, 0, 0))) << index;
    }
    EXPECT_EQ(skaters.GetCount(), 4u);
    EXPECT_FALSE(skaters.SpawnPlayer(1, At(0, 0, 0))) << "a direct spawn of an existing index does nothing";
    skaters.Reset();
    EXPECT_EQ(skaters.GetCount(), 0u);
}

TEST_F(SkaterManagerTest, GhostAndAiSpawnsRemoveActorsAndCreateNone) {
    for (int32_t index : {0, 1, 2}) Spawn(index);
    watcher.Take();
    Vyk::GhostSpawnData ghost;
    ghost.mSimPlayerIndex = 2;
    Send(ghost);
    EXPECT_EQ(skaters.FindByIndex(0), nullptr);
    EXPECT_EQ(watcher.Take(), (Events{{'D', 0}}));
    Vyk::AiSpawnData ai;
    ai.mPlayerIndex = 1;
    Send(ai);
    EXPECT_EQ(skaters.FindByIndex(1), nullptr);
    Vyk::AiUnSpawnData aiGone;
    aiGone.mPlayerIndex = 2;
    Send(aiGone);
    EXPECT_EQ(skaters.GetCount(), 0u);
    EXPECT_EQ(watcher.Take(), (Events{{'D', 1}, {'D', 2}}));
}

TEST_F(SkaterManagerTest, PinningBrakesEveryStepUntilReleased) {
    Spawn(1);
    const Vyk::Intents& intents = skaters.FindByIndex(1)->GetActionGraph()->GetActionGraphIntents();
    Vyk::PlayerPinData pin;
    pin.mPlayerIndex = 1;
    pin.mPin = 1;
    Send(pin);
    for (int step = 0; step < 3; ++step) {
        skaters.UpdateAnimation(Vyk::FLAG_Simulation);
        float brake = 0.0f;
        EXPECT_TRUE(intents.HasIntent(Vyk::Skater::ForceBrakeIntent, brake)) << step;
        EXPECT_EQ(brake, 1.0f);
    }
    pin.mPin = 0;
    Send(pin);
    skaters.UpdateAnimation(Vyk::FLAG_Simulation);
    EXPECT_FALSE(intents.HasIntent(Vyk::Skater::ForceBrakeIntent));
    skaters.UpdateAnimation(Vyk::FLAG_Visual);
    EXPECT_FALSE(intents.HasIntent(Vyk::Skater::ForceBrakeIntent)) << "another flag selects no actor";
}

TEST_F(SkaterManagerTest, TeleportsAskForMovableObjectsOnTheirSpot) {
    Spawn(0, 5);
    ASSERT_EQ(world.tests.size(), 1u) << "the spawn asks too";
    world.tests.clear();
    Vyk::PlayerTeleportData teleport;
    teleport.mPlayerIndex = 0;
    teleport.mFootForward = Vyk::Skater::FOOTFORWARD_LEFT;
    teleport.mWhere = At(3, 1, 2);
    world.movable = true;
    Send(teleport);
    ASSERT_EQ(world.tests.size(), 1u);
    EXPECT_EQ(world.tests[0].from, Vector3(3, 2.6f, 2)) << "from 1.6 above";
    EXPECT_EQ(world.tests[0].to, Vector3(3, 1.2f, 2)) << "to 0.2 above";
    EXPECT_EQ(world.tests[0].radius, 0.2f);
    Actor& actor = *skaters.FindByIndex(0);
    EXPECT_EQ(actor.GetTeleportCount(), 1u);
    EXPECT_EQ(actor.GetLastSetFootForward(), Vyk::Skater::FOOTFORWARD_LEFT);
    teleport.mPlayerIndex = 3;
    Send(teleport);
    EXPECT_EQ(world.tests.size(), 1u) << "no actor, nothing asked";

    Vyk::PlayerSetTransformData set;
    set.mPlayerIndex = 0;
    set.mTransform = At(9, 0, 0);
    Send(set);
    EXPECT_EQ(actor.GetSetTransformCount(), 1u);
    EXPECT_EQ(actor.GetTeleportCount(), 2u);
    Vyk::PlayerWipeoutData wipeout;
    wipeout.mPlayerIndex = 0;
    Send(wipeout);
    EXPECT_TRUE(actor.IsManualWipeOut());
}

// ---- the motion graph ----

class MotionGraphTest : public SkaterTest {
protected:
    Actor actor;
    Vyk::Physics::PhysicalPlayerHiLOD physics{&actor, {}, At(0, 0, 0), 0};
    Vyk::Skater::SkaterMotionGraph graph{&actor, 0, 0};
    StateGraph::Context context{&actor};
    PhysOut& out = *physics.GetPhysOut();
};

TEST_F(MotionGraphTest, ResetKeepsTheTeleportTimerAndTrickDataAndAllowsTricks) {
    EXPECT_EQ(UCOM::QueryInterface<Vyk::Skater::ISkaterMotionGraph>(&actor),
              static_cast<Vyk::Skater::ISkaterMotionGraph*>(&graph));
    graph.UpdateTimeSinceTeleport(2.5f);
    graph.UpdateTimeSinceKickturn(1.0f);
    graph.SetAllowTrick(false);
    graph.SetIsManualing(true);
    graph.GetGrabStateWrite().mBsHandBusy = 1;
    graph.GetPushStateWrite().SetCurrPushCoefs(1, 2, 3);
    graph.AddMgAttribute("lean", 1.0f);
    graph.SetTrickDataAug(Vyk::Skater::kTrickAug_Landing);
    graph.GetMotionGraphIntents()["Turn"] = 0.5f;
    graph.SkaterMotionGraphReset();
    EXPECT_EQ(graph.TimeSinceTeleport(), 2.5f);
    EXPECT_EQ(graph.TimeSinceKickturn(), 0.0f);
    EXPECT_TRUE(graph.AllowTrick());
    EXPECT_FALSE(graph.IsManualing());
    EXPECT_EQ(graph.GetGrabStateReadOnly().mBsHandBusy, 0);
    float h = 1, l = 1, s = 1;
    graph.GetPushStateReadOnly().GetCurrPushCoefs(h, l, s);
    EXPECT_EQ(h + l + s, 0.0f);
    EXPECT_EQ(graph.GetMgAttributes().Count(), 0u);
    EXPECT_EQ(graph.GetMotionGraphIntents().Size(), 0u);
    EXPECT_EQ(graph.GetTrickData().mName, Vyk::Physics::ScoreLand) << "the trick data lives until handed over";
}

TEST_F(MotionGraphTest, TrickAugmentsSetTheirBitsAndKeepEarlierOnes) {
    graph.SetTrickDataAug(Vyk::Skater::kTrickAug_NoseManual);
    graph.SetTrickDataAug(Vyk::Skater::kTrickAug_FSRevert);
    graph.SetTrickDataAug(10);
    graph.SetTrickDataAug(-1);
    const Vyk::Physics::AnimOutTrickData& trick = graph.GetTrickData();
    EXPECT_EQ(trick.mName, Vyk::Physics::ScoreNosemanual);
    EXPECT_TRUE(trick.mAnimTrickBits.mIsNoseManual);
    EXPECT_TRUE(trick.mAnimTrickBits.mIsFSRevert);
    EXPECT_FALSE(trick.mAnimTrickBits.mIsBSRevert);
    Vyk::Physics::AnimOutPhysIn record(24);
    graph.GetPhysUpdateData(1.0f / 60.0f, record);
    EXPECT_EQ(record.mTrickData.mName, Vyk::Physics::ScoreNosemanual);
    EXPECT_FALSE(graph.GetTrickData().mAnimTrickBits.mIsNoseManual) << "reset once handed over";
}

TEST_F(MotionGraphTest, AttributesBeyondTheirCapacitiesAreRefused) {
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(graph.AddMgAttribute("a", float(i)));
    EXPECT_FALSE(graph.AddMgAttribute("a", 20.0f));
    EXPECT_EQ(graph.GetMgAttributes().Count(), 20u);
    Vyk::Skater::AnimOutPhysInAtts physics;
    EXPECT_TRUE(physics.AddAttrs(graph.GetMgAttributes()));
    Zadivo::Attributes tree;
    for (int i = 0; i < 12; ++i) tree.Push(Zadivo::Attribute("tree", float(100 + i)));
    EXPECT_FALSE(physics.AddAttrs(tree)) << "30 fit";
    ASSERT_EQ(physics.Count(), 30u);
    EXPECT_EQ(physics.begin()[19].GetFloat(), 19.0f);
    EXPECT_EQ(physics.begin()[29].GetFloat(), 109.0f);
}

TEST_F(MotionGraphTest, SlidesFromFakieAreMirroredAndFolded) {
    Vyk::Skater::SlidingState& sliding = graph.GetSlidingStateWrite();
    const struct {
        bool fakie;
        float in, out;
    } cases[] = {{true, 0.8f, -0.2f}, {true, -0.3f, 0.3f}, {true, 0.5f, -0.5f}, {true, -0.9f, 0.1f},
                 {true, 0.0f, 0.0f},  {false, 0.8f, 0.8f}, {false, -0.3f, -0.3f}};
    for (const auto& c : cases) {
        sliding.NewSlideReset(c.fakie);
        float v = c.in;
        sliding.AdjustSlideForFakie(v);
        EXPECT_NEAR(v, c.out, 1e-6f) << c.in << (c.fakie ? " from fakie" : "");
    }
}

TEST_F(MotionGraphTest, GroundHeadingAndFootPositionReadTheBoard) {
    EXPECT_EQ(graph.GetGroundHeadingCosine(context), 1.0f) << "at rest";
    out.mSkateboardMotion->mDeckVelocity = {0.01f, 0, 0.02f};
    EXPECT_EQ(graph.GetGroundHeadingCosine(context), 1.0f) << "below the rest threshold";
    out.mSkateboardMotion->mDeckVelocity = {0, 0, -3};
    EXPECT_FLOAT_EQ(graph.GetGroundHeadingCosine(context), -1.0f);
    out.mSkateboardMotion->mSkateboardFlipped = true;
    EXPECT_FLOAT_EQ(graph.GetGroundHeadingCosine(context), 1.0f);

    out.mSkateboardReckoning->mDeckPosition = {1, 1, 1};
    out.mSkeleton->mSkeletonFootRightPos = {1, 1.5f, 3};
    out.mSkeleton->mSkeletonFootLeftPos = {1, 1.25f, 0};
    EXPECT_EQ(graph.GetFootPos(context, true).x, -2.0f) << "flipped: along the board's back";
    EXPECT_EQ(graph.GetFootPos(context, true).y, 0.5f);
    out.mSkateboardMotion->mSkateboardFlipped = false;
    EXPECT_EQ(graph.GetFootPos(context, false).x, -1.0f);
    EXPECT_EQ(graph.GetFootPos(context, false).y, 0.25f);

    Actor bare;
    const StateGraph::Context none{&bare};
    EXPECT_EQ(graph.GetGroundHeadingCosine(none), 1.0f) << "without physics";
    EXPECT_EQ(graph.GetFootPos(none, true).x, 0.0f);
    EXPECT_FALSE(graph.IsTimeToPrepareLand(none));
}

TEST_F(MotionGraphTest, LandingPreparationWaitsForTheFallAndTheLead) {
    // Falling, the trajectory valid, lead (2 - 0.5) / 1 times the curve: 1.5 at a flat landing.
    const auto falling = [&] {
        out.mSystemReckoning->mCentreOfMassVelocity = {0, -2, 0};
        out.mAir->mIsTrajValid = true;
        out.mAir->mTrajCollNormal = {0, 0, 0};
        out.mAir->mTrajCollisionTime = 1.4f;
        out.mAnimation->mCentreOfMassToDeck = 0.5f;
        out.mAir->mLandingNormal = {0, 1, 0};
        out.mAir->mIsTargetingWallRide = false;
        out.mAnimation->mLastAnimTilt = {0, 0, 0};
    };
    const struct {
        const char* name;
        void (*change)(PhysOut&);
        bool prepare, tilted;
    } cases[] = {
        {"falling inside the lead", [](PhysOut&) {}, true, false},
        {"landing further than the lead", [](PhysOut& o) { o.mAir->mTrajCollisionTime = 1.6f; }, false, false},
        {"a flat landing: the curve halves the lead",
         [](PhysOut& o) { o.mAir->mTrajCollNormal = {0, 1, 0}; }, false, false},
        {"still rising", [](PhysOut& o) { o.mSystemReckoning->mCentreOfMassVelocity.y = 0.5f; }, false, false},
        {"rising fast", [](PhysOut& o) { o.mSystemReckoning->mCentreOfMassVelocity.y = 3.0f; }, false, false},
        {"no valid trajectory", [](PhysOut& o) { o.mAir->mIsTrajValid = false; }, false, false},
        {"targeting a wall ride", [](PhysOut& o) { o.mAir->mIsTargetingWallRide = true; }, false, true},
        {"tilted on a steep landing, falling",
         [](PhysOut& o) {
             o.mAir->mLandingNormal = {0, 0.5f, 0.8f};
             o.mAnimation->mLastAnimTilt = {0.5f, 0, 0};
         },
         true, false},
    };
    for (const auto& c : cases) {
        falling();
        c.change(out);
        EXPECT_EQ(graph.IsTimeToPrepareLand(context), c.prepare) << c.name;
        EXPECT_EQ(graph.HasTiltToLargeForPreland(context), c.tilted) << c.name;
    }
    falling();
    out.mAir->mLandingNormal = {0, 0.5f, 0.8f};
    out.mAnimation->mLastAnimTilt = {-0.5f, 0, 0};
    out.mSystemReckoning->mCentreOfMassVelocity.y = 1.5f;
    EXPECT_TRUE(graph.HasTiltToLargeForPreland(context)) << "tilted and rising fast";
}

// ---- the rumble manager ----

struct RumbleLog {
    void OnRumble(const cMsgRumble& m) { rumbles.push_back({m.fLowFrequency, m.fHighFrequency, m.fDecayRate, -1, m.fPlayerId}); }
    void OnChannel(const cMsgRumbleChannel& m) {
        channels.push_back({m.fLowFrequency, m.fHighFrequency, m.fDecayRate, m.fChannel, m.fPlayerId});
    }
    struct Got {
        float low, high, decay;
        int channel, player;
        bool operator==(const Got&) const = default;
    };
    std::vector<Got> rumbles, channels;
};

class RumbleTest : public SkaterTest {
protected:
    void SetUp() override {
        SkaterTest::SetUp();
        rumbleHandle.Set(sim.AddHandler<cMsgRumble, RumbleLog, RumbleLog>(&log, &RumbleLog::OnRumble, 0));
        channelHandle.Set(sim.AddHandler<cMsgRumbleChannel, RumbleLog, RumbleLog>(&log, &RumbleLog::OnChannel, 0));
        out.mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND;
        out.mState->mPhysicsStateCategory = Vyk::Physics::PHYSICS_CATEGORY_GROUND;
    }
    void TearDown() override {
        rumbleHandle.Release();
        channelHandle.Release();
        SkaterTest::TearDown();
    }
    void Update() {
        manager.Update(out, 3);
        sim.Dispatch();
    }

    Vyk::Input::RumbleManager manager{&sim};
    PhysOut out;
    RumbleLog log;
    Postrel::SmartHandle rumbleHandle, channelHandle;
};

TEST_F(RumbleTest, TheSurfaceRumbleFollowsTheStateTheSurfaceAndTheSpeed) {
    using namespace Vyk::Physics;
    using Got = RumbleLog::Got;
    const struct {
        const char* name;
        void (*set)(PhysOut&);
        std::vector<Got> expected;
    } cases[] = {
        {"grinding on both trucks' front and the deck: the deck's record and range",
         [](PhysOut& o) {
             o.mFiltered->mFilteredPhysicsState = FILTERED_PHYSICS_STATE_GRIND;
             o.mCollision->mIsFrontTruckInContact = o.mCollision->mIsDeckInContact = true;
             o.mCollision->mFrontTruckAudioSurfaceType = tAudioSurfaceType(2);
             o.mCollision->mDeckAudioSurfaceType = tAudioSurfaceType(1);
             o.mSkateboardMotion->mSkateboardSurfaceSpeed = 2.0f;
         },
         {{404 * 0.5f, 304 * 0.5f, 1, -1, 3}}},  // grind category 0 -> record 4; t 0.5 of (0, 4)
        {"grinding on the front truck",
         [](PhysOut& o) {
             o.mFiltered->mFilteredPhysicsState = FILTERED_PHYSICS_STATE_GRIND;
             o.mCollision->mIsFrontTruckInContact = true;
             o.mCollision->mFrontTruckAudioSurfaceType = tAudioSurfaceType(2);
             o.mSkateboardMotion->mSkateboardSurfaceSpeed = 1.0f;
         },
         {{212 * 0.5f, 112 * 0.5f, 1, -1, 3}}},  // grind category 8 -> record 12; t 0.5 of (0, 2)
        {"grinding on an undefined surface takes record 0",
         [](PhysOut& o) {
             o.mFiltered->mFilteredPhysicsState = FILTERED_PHYSICS_STATE_GRIND;
             o.mCollision->mIsBackTruckInContact = true;
             o.mSkateboardMotion->mSkateboardSurfaceSpeed = 2.0f;
         },
         {{200, 100, 1, -1, 3}}},
        {"rolling", [](PhysOut& o) {
             o.mCollision->mWheelAudioSurfaceType[0] = tAudioSurfaceType(2);
             o.mSkateboardMotion->mSkateboardSurfaceSpeed = 2.0f;
         },
         {{1012 * 0.5f, 912 * 0.5f, 1, -1, 3}}},  // riding category 6 -> record 12; t 0.5 of (1, 3)
        {"rolling at the minimum speed is silent", [](PhysOut& o) {
             o.mCollision->mWheelAudioSurfaceType[0] = tAudioSurfaceType(2);
             o.mSkateboardMotion->mSkateboardSurfaceSpeed = 1.0f;
         },
         {}},
        {"a speed wobble adds at the minimum speed", [](PhysOut& o) {
             o.mCollision->mWheelAudioSurfaceType[0] = tAudioSurfaceType(2);
             o.mSkateboardMotion->mSkateboardSurfaceSpeed = 1.0f;
             o.mSkateboardMotion->mSpeedWobbleEffect = -0.5f;
         },
         {{0.5f, 0.5f, 1, -1, 3}}},
        {"rolling on an undefined surface is silent", [](PhysOut& o) {
             o.mSkateboardMotion->mSkateboardSurfaceSpeed = 2.0f;
             o.mSkateboardMotion->mSpeedWobbleEffect = 0.5f;
         },
         {}},
        {"sound categories past the tables are silent", [](PhysOut& o) {
             o.mCollision->mWheelAudioSurfaceType[0] = tAudioSurfaceType(3);
             o.mSkateboardMotion->mSkateboardSurfaceSpeed = 2.0f;
         },
         {}},
        {"foot braking on a rough surface", [](PhysOut& o) {
             o.mState->mIsFootBraking = true;
             o.mCollision->mPhysicsSurfaceType = ePhysicsSurfaceType_Rough;
             o.mSkateboardMotion->mSkateboardSurfaceSpeed = 0.5f;
         },
         {{606 * 0.5f, 506 * 0.5f, 1, -1, 3}}},
        {"manual braking on a surface past the table is silent", [](PhysOut& o) {
             o.mState->mIsManualBraking = true;
             o.mCollision->mPhysicsSurfaceType = tPhysicsSurfaceType(9);
             o.mSkateboardMotion->mSkateboardSurfaceSpeed = 0.5f;
         },
         {}},
        {"in the air there is no surface", [](PhysOut& o) {
             o.mFiltered->mFilteredPhysicsState = FILTERED_PHYSICS_STATE_AIR;
             o.mCollision->mWheelAudioSurfaceType[0] = tAudioSurfaceType(2);
             o.mSkateboardMotion->mSkateboardSurfaceSpeed = 2.0f;
         },
         {}},
    };
    for (const auto& c : cases) {
        out.Reset();
        out.mFiltered->mFilteredPhysicsState = FILTERED_PHYSICS_STATE_GROUND;
        c.set(out);
        log.rumbles.clear();
        Update();
        ASSERT_EQ(log.rumbles.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(log.rumbles[i].low, c.expected[i].low) << c.name;
            EXPECT_FLOAT_EQ(log.rumbles[i].high, c.expected[i].high) << c.name;
            EXPECT_EQ(log.rumbles[i].decay, c.expected[i].decay) << c.name;
            EXPECT_EQ(log.rumbles[i].player, 3) << c.name;
        }
    }
}

TEST_F(RumbleTest, ASurfaceRecordWithoutDecayNeverRumbles) {
    const Vyk::Input::RumbleDataMapper& mapper = manager.GetDataMapper();
    const Vyk::Input::tRumbleInfo stair =
        mapper.GetPhysSurfaceRumble(*mapper.brakeFootAtts, Vyk::Physics::ePhysicsSurfaceType_Stair);
    EXPECT_EQ(stair.HighFreq, 506.0f) << "the stair shares the rough surface's record";
    const Vyk::Input::tRumbleInfo noDecay =
        mapper.GetPhysSurfaceRumble(*mapper.brakeFootAtts, Vyk::Physics::ePhysicsSurfaceType_DoNotAlign);
    EXPECT_EQ(noDecay.HighFreq, 507.0f);
    EXPECT_EQ(noDecay.Decay, 0.0f);
    out.mState->mIsFootBraking = true;
    out.mCollision->mPhysicsSurfaceType = Vyk::Physics::ePhysicsSurfaceType_DoNotAlign;
    out.mSkateboardMotion->mSkateboardSurfaceSpeed = 0.5f;
    out.mSkateboardMotion->mSpeedWobbleEffect = 0.75f;
    Update();
    EXPECT_TRUE(log.rumbles.empty()) << "strong, wobbling, but without decay";
}

TEST_F(RumbleTest, ImpactChannelsLandingsPushesAndSlides) {
    using namespace Vyk::Physics;
    using Got = RumbleLog::Got;
    // Upright body impact: forces summing to 4 of (0, 10), halved.
    for (int i = 0; i < 4; ++i) out.mAudio->mAveragedSkeletonCollisionInfo.mContactForce[i] = 1.0f;
    out.mAudio->mAveragedDeckContactForce = 5.0f;
    out.mAudio->mWheelSlide = 0.25f;
    Update();
    EXPECT_EQ(log.channels, (std::vector<Got>{{0.2f, 0.2f, 0.5f, 0, 3}, {0.5f, 0.5f, 0.125f, 1, 3},
                                              {0.25f, 0.25f, 0.375f, 3, 3}}));

    log.channels.clear();
    out.mFiltered->mFilteredPhysicsState = FILTERED_PHYSICS_STATE_WIPEOUT;
    Update();
    EXPECT_EQ(log.channels, (std::vector<Got>{{0.4f, 0.4f, 0.5f, 0, 3}})) << "wiping out: full impact, no deck or slide";

    log.channels.clear();
    out.Reset();
    out.mFiltered->mFilteredPhysicsState = FILTERED_PHYSICS_STATE_AIR;
    out.mAudio->mWheelSlide = 0.5f;
    Update();
    Update();
    EXPECT_EQ(log.channels, (std::vector<Got>{{0, 0, 0, 3, 3}, {0, 0, 0, 3, 3}})) << "in the air channel 3 stops, each step";

    log.channels.clear();
    out.mFiltered->mFilteredPhysicsState = FILTERED_PHYSICS_STATE_GROUND;
    out.mState->mPhysicsStateCategory = PHYSICS_CATEGORY_AIR;
    out.mSystemReckoning->mCentreOfMassVelocity = {1, -5, 0};
    out.mAudio->mWheelSlide = 0.0f;
    out.mSkateboardMotion->mIsPhysicallyPushing = true;
    out.mSkateboardMotion->mEmpericalDeckAcceleration = {3, 0, 4};
    Update();
    out.mState->mPhysicsStateCategory = PHYSICS_CATEGORY_GROUND;
    Update();
    EXPECT_EQ(log.channels, (std::vector<Got>{{0.5f, 0.5f, 0.75f, 2, 3}, {0.5f, 0.5f, 0.25f, 2, 3}}))
        << "the landing on the first ground step, then the push";
}

}  // namespace
