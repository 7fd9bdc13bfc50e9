// The game camera in the simulation: the subject the followed skater's physics output gives, the
// grind-ledge flags, one camera man however often the local skater is named, the camera set's
// name, the skater's opacity without a camera man, and the teardown order (camera men before the
// state-graph cache their graphs came from).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "code/camera/CameraAttribManager.h"
#include "code/camera/CameraManager.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/sim/Simulation.h"
#include "code/sim/tests/SimServices.h"
#include "code/wii/be/GameBackEnd.h"
#include "dataman/DataMan.h"
#include "duvi/CameraMan.h"
#include "duvi/ICameraMan.h"
#include "duvi/Interfaces.h"
#include "duvi/Subject.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "physout/PhysOut.h"
#include "scaffold/CallTrace.h"
#include "vykgamecamera/GameCameraManager.h"

namespace {

using Vyk::Camera::GameCameraManager;
using Vyk::Camera::GlobalConditionData;
using Vec3 = Vyk::Physics::Vec3;
using Trace = std::vector<std::string>;

Trace* gTrace = nullptr;
void Record(const char* call) {
    if (gTrace) gTrace->push_back(call);
}

class GameCameraTest : public assets::test::GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        dataMan = simtest::BringUpSimulationServices();
        simulation.Init(dataMan, nullptr, 1.0f / 60.0f, &sim, &pres, manager);
        ASSERT_TRUE(simulation.IsInitialised());
    }
    void TearDown() override {
        simulation.Purge();
        Vyk::SetCallTrace(nullptr);
        gTrace = nullptr;
        delete dataMan;
        Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
        GameAssetTest::TearDown();
    }
    Vyk::Camera::CameraManager& Cameras() { return *simulation.GetCameraManager(); }
    GameCameraManager& Game() { return *Cameras().GetGameCameraManager(); }
    Vyk::Actor* Spawn() {
        return simulation.GetSkaterManager()->SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})
                   ? simulation.GetSkaterManager()->GetActor(0)
                   : nullptr;
    }

    DataSystem::DataMan* dataMan = nullptr;
    Vyk::Simulation simulation;
};

// Each row sets one field of the followed skater's physics output; the subject shows it after the
// subject's update.
TEST_F(GameCameraTest, TheSubjectIsTheFollowedSkatersPhysicsOutput) {
    Vyk::Actor* actor = Spawn();
    ASSERT_NE(actor, nullptr);
    auto& o = const_cast<Vyk::Physics::PhysOut&>(*actor->GetPhysOut());
    struct Row {
        const char* name;
        std::function<void()> set;
        std::function<bool(const Duvi::ISubject&)> shows;
    };
    const Vec3 v(1.5f, -2.0f, 3.25f);
    const auto same = [](const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    const Row rows[] = {
        {"flight valid", [&] { o.mAir->mIsTrajValid = true; }, [](const auto& s) { return s.GetTrajectoryValid(); }},
        {"time in the air", [&] { o.mAir->mTimeInKnownAir = 0.75f; }, [](const auto& s) { return s.GetTrajectoryElapsed() == 0.75f; }},
        {"flight start", [&] { o.mAir->mTrajStartPosition = v; }, [&](const auto& s) { return same(s.GetTrajectoryStartPosition(), v); }},
        {"landing point", [&] { o.mAir->mTrajCollPosition = v; }, [&](const auto& s) { return same(s.GetTrajectoryEndPosition(), v); }},
        {"flight time", [&] { o.mAir->mTrajTotalTime = 1.25f; }, [](const auto& s) { return s.GetTrajectoryEndTime() == 1.25f; }},
        {"landing normal", [&] { o.mAir->mTrajCollNormal = v; }, [&](const auto& s) { return same(s.GetTrajectoryEndNormal(), v); }},
        {"apex", [&] { o.mAir->mTrajApex = v; }, [&](const auto& s) { return same(s.GetTrajectoryApexPosition(), v); }},
        {"apex time", [&] { o.mAir->mTotalTimeToApex = 0.5f; }, [](const auto& s) { return s.GetTrajectoryApexTime() == 0.5f; }},
        {"starting to jump", [&] { o.mAir->mIsStartingToJump = true; }, [](const auto& s) { return s.GetIsStartingToJump(); }},
        {"riding fakie", [&] { o.mAnimation->mIsRidingFakie = true; }, [](const auto& s) { return s.GetIsRidingFakie(); }},
        {"pushing", [&] { o.mState->mIsPhysicallyPushing = true; }, [](const auto& s) { return s.GetIsPhysicallyPushing(); }},
        {"pushable speed", [&] { o.mSkateboardMotion->mIsAtPushableSpeed = true; }, [](const auto& s) { return s.GetIsAtPushableSpeed(); }},
        {"board position", [&] { o.mSkateboardReckoning->mDeckPosition = v; }, [&](const auto& s) { return same(s.GetSkateboardPosition(), v); }},
        {"board velocity", [&] { o.mSkateboardMotion->mDeckVelocity = v; }, [&](const auto& s) { return same(s.GetSkateboardVelocity(), v); }},
        {"board spin", [&] { o.mSkateboardMotion->mDeckAngularVelocity = v; }, [&](const auto& s) { return same(s.GetSkateboardAngularVelocity(), v); }},
        {"centre of mass to deck", [&] { o.mAnimation->mCentreOfMassToDeck = 0.9f; }, [](const auto& s) { return s.GetCentreOfMassToDeck() == 0.9f; }},
        {"pumping", [&] { o.mGround->mPumpingAcceleration = 2.5f; }, [](const auto& s) { return s.GetPumpingAcceleration() == 2.5f; }},
        {"lean", [&] { o.mAnimation->mAnimationInputLean = -0.4f; }, [](const auto& s) { return s.GetAnimationInputLean() == -0.4f; }},
        {"turn", [&] { o.mAnimation->mAnimationTurn = 0.3f; }, [](const auto& s) { return s.GetAnimationTurn() == 0.3f; }},
        {"input turn", [&] { o.mAnimation->mInputTurn = -0.7f; }, [](const auto& s) { return s.GetInputTurn() == -0.7f; }},
        {"kickturn", [&] { o.mAnimation->mInputKickturn = 0.2f; }, [](const auto& s) { return s.GetInputKickturn() == 0.2f; }},
        {"grinding", [&] { o.mGrinds->mIsGrinding = true; }, [](const auto& s) { return s.GetIsGrinding(); }},
        {"grind direction", [&] { o.mGrinds->mGrindPrimitiveDir = v; }, [&](const auto& s) { return same(s.GetGrindPrimitiveDirection(), v); }},
        {"grinding forwards", [&] { o.mGrinds->mIsGrindFacingForwards = true; }, [](const auto& s) { return s.GetIsGrindForwards(); }},
        {"hips", [&] { o.mSkeleton->mSkeletonHipsPos = v; }, [&](const auto& s) { return same(s.GetSkeletonHipsPos(), v); }},
        {"hips look", [&] { o.mSkeleton->mEffectiveAnimZ = v; }, [&](const auto& s) { return same(s.GetSkeletonHipsLook(), v); }},
        {"ground normal", [&] { o.mGround->mGroundUpVector = v; }, [&](const auto& s) { return same(s.GetGroundNormalCurrent(), v); }},
        {"last ground normal", [&] { o.mGround->mLastValidGroundUpVector = v; }, [&](const auto& s) { return same(s.GetGroundNormalLastValid(), v); }},
        {"up", [&] { o.mSystemReckoning->mUpVector = v; }, [&](const auto& s) { return same(s.GetUpVector(), v); }},
        {"head as the first reference", [&] { o.mSkeleton->mSkeletonHeadPos = v; }, [&](const auto& s) { return same(s.GetReferencePosition(0), v); }},
        {"centre of mass as the fourth", [&] { o.mSystemReckoning->mCentreOfMass = v; }, [&](const auto& s) { return same(s.GetReferencePosition(3), v); }},
        {"wiping out", [&] { o.mState->mIsWipingOut = true; }, [](const auto& s) { return s.GetIsWipingOut(); }},
    };
    const Duvi::ISubject& subject = *Game().GetSubject();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        r.set();
        Game().UpdateSubject(1.0f / 60.0f);
        EXPECT_TRUE(r.shows(subject));
    }
}

// The anchors and the slope's compass north from the physics output: on a teleport step every
// anchor stands still and the grind point jumps to half a metre above the deck; between grinds the
// grind point rides on with the board; with no flight compass north 1 is the ground normal's heading.
TEST_F(GameCameraTest, AnchorsOnATeleportAndBetweenGrindsAndTheSlopesNorth) {
    Vyk::Actor* actor = Spawn();
    ASSERT_NE(actor, nullptr);
    auto& o = const_cast<Vyk::Physics::PhysOut&>(*actor->GetPhysOut());
    const Duvi::ISubject& subject = *Game().GetSubject();
    const float dt = 1.0f / 60.0f;
    const auto near = [](const Vec3& a, const Vec3& b) {
        return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
    };
    o.mAir->mIsTrajValid = false;
    o.mGrinds->mIsGrinding = false;
    o.mSystemReckoning->mUpVector = Vec3(0.0f, 1.0f, 0.0f);
    o.mSkateboardMotion->mDeckVelocity = Vec3(2.0f, 0.0f, 0.0f);
    o.mSkateboardReckoning->mDeckPosition = Vec3(1.0f, 0.0f, 0.0f);
    o.mSystemReckoning->mCentreOfMass = Vec3(1.0f, 0.8f, 0.0f);
    Game().UpdateSubject(dt);
    // The skater moves 5 m in the teleport's step.
    o.mState->mHasJustTeleported = true;
    o.mSkateboardReckoning->mDeckPosition = Vec3(6.0f, 0.0f, 0.0f);
    o.mSystemReckoning->mCentreOfMass = Vec3(6.0f, 0.8f, 0.0f);
    Game().UpdateSubject(dt);
    ASSERT_EQ(subject.GetAnchorVelocityCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_TRUE(near(subject.GetAnchorVelocity(i), Vec3(0.0f, 0.0f, 0.0f))) << "anchor " << i;
    EXPECT_TRUE(near(subject.GetAnchorPosition(3), Vec3(6.0f, 0.5f, 0.0f))) << "the grind point above the deck";
    o.mState->mHasJustTeleported = false;
    Game().UpdateSubject(dt);
    EXPECT_TRUE(near(subject.GetAnchorPosition(3), Vec3(6.0f + 2.0f * dt, 0.5f, 0.0f))) << "on with the board";
    EXPECT_NEAR(subject.GetAnchorVelocity(3).x, 2.0f, 1e-3f);

    struct Slope {
        const char* name;
        Vec3 normal;
        float north;
    };
    const Slope slopes[] = {{"flat", Vec3(0.0f, 1.0f, 0.0f), 0.0f},
                            {"falling toward -x", Vec3(-0.6f, 0.8f, 0.0f), 3.14159265f / 2.0f},
                            {"falling toward +z", Vec3(0.0f, 0.8f, 0.6f), 0.0f}};
    for (const Slope& c : slopes) {
        SCOPED_TRACE(c.name);
        o.mGround->mGroundUpVector = c.normal;
        Game().UpdateSubject(dt);
        EXPECT_NEAR(subject.GetCompassNorth(1), c.north, 1e-5f);
    }
}

// The flags of a grind on a ledge, set in the step the grind starts: the ledge's side from the
// grind direction, turned round when it points against the travel. The test as the game has it
// compares the dot product with -1, not 0: with a travel of 2 m/s only a direction more than half
// a metre per second against it is turned.
TEST(GameCameraLedgeFlags, TheSideOfTheLedgeAtTheGrindsStart) {
    struct Case {
        const char* name;
        Vec3 velocity, direction;
        bool ledge, left, right;
    };
    const Vec3 fast(2.0f, 0.0f, 0.0f);
    const Case cases[] = {
        {"along the travel: ledge on the right", fast, Vec3(1.0f, 0.0f, 0.0f), true, false, true},
        {"against it, dot -2: turned round", fast, Vec3(-1.0f, 0.0f, 0.0f), true, false, true},
        {"against it, dot -0.5: kept, ledge on the left", fast, Vec3(-0.25f, 0.0f, 0.0f), true, true, false},
        {"a rail: no ledge flags", fast, Vec3(1.0f, 0.0f, 0.0f), false, false, false},
        {"too slow to tell: as before", Vec3(0.1f, 0.0f, 0.0f), Vec3(-0.25f, 0.0f, 0.0f), true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vyk::Physics::PhysOut o;
        GlobalConditionData data;
        data.mPhysOut = &o;
        o.mSkateboardMotion->mDeckVelocity = c.velocity;
        o.mGrinds->mGrindPrimitiveDir = c.direction;
        o.mGrinds->mLedgeHighDir = Vec3(0.0f, 0.0f, 1.0f);
        o.mGrinds->mIsGrindingLedge = c.ledge;
        data.Update();
        EXPECT_FALSE(data.mIsGrinding);
        o.mGrinds->mIsGrinding = true;
        data.Update();
        EXPECT_TRUE(data.mIsGrinding);
        EXPECT_EQ(data.mIsGrindLedgeLeft, c.left);
        EXPECT_EQ(data.mIsGrindLedgeRight, c.right);
        // Later steps of the same grind change nothing.
        o.mGrinds->mGrindPrimitiveDir = Vec3(-c.direction.x, 0.0f, 0.0f);
        data.Update();
        EXPECT_EQ(data.mIsGrindLedgeLeft, c.left);
    }
}

TEST_F(GameCameraTest, OneCameraManHoweverOftenTheLocalSkaterIsNamed) {
    EXPECT_EQ(Game().GetCameraManCount(), 0u);
    EXPECT_EQ(Cameras().GetCameraSkaterOpacity(), 0.0f) << "no camera man: opacity 0";
    Vyk::Actor* actor = Spawn();
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(Game().GetCameraManCount(), 1u);
    const Duvi::ICameraMan* man = Cameras().GetPrimaryCameraMan();
    ASSERT_NE(man, nullptr);
    Cameras().OnLocalSkaterChanged(actor);
    EXPECT_EQ(Game().GetCameraManCount(), 1u);
    EXPECT_EQ(Cameras().GetPrimaryCameraMan(), man) << "the same camera man, re-aimed";
    EXPECT_EQ(Cameras().GetCameraSkater(), actor);
    EXPECT_EQ(Cameras().GetCameraSkaterOpacity(), 1.0f);
    EXPECT_NE(Game().GetCameraGraph(0), nullptr);
    simulation.GetSkaterManager()->DestroyPlayer(0);
    EXPECT_EQ(Game().GetCameraManCount(), 0u) << "it goes with its skater";
    EXPECT_EQ(Cameras().GetPrimaryCameraMan(), nullptr);
    EXPECT_EQ(Cameras().GetCameraSkater(), nullptr);
}

// Two skaters: naming the other one keeps the one camera man and teleports it there; the end of
// the skater not followed changes nothing, the followed one's takes the camera man with it.
TEST_F(GameCameraTest, AnotherLocalSkaterKeepsTheCameraManAndTeleportsIt) {
    Vyk::Actor* first = Spawn();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(simulation.GetSkaterManager()->SpawnPlayer(1, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0}));
    Vyk::Actor* second = simulation.GetSkaterManager()->GetActor(1);
    ASSERT_NE(second, nullptr);
    Cameras().OnLocalSkaterChanged(first);
    ASSERT_EQ(Game().GetCameraManCount(), 1u);
    auto* man = static_cast<Duvi::CameraMan*>(Cameras().GetPrimaryCameraMan());
    simulation.Simulate(1.0f / 60.0f);
    for (int i = 0; i < 3; ++i) simulation.Simulate(1.0f / 60.0f);
    ASSERT_FALSE(man->mTeleported);
    Cameras().OnLocalSkaterChanged(second);
    EXPECT_EQ(Game().GetCameraManCount(), 1u);
    EXPECT_EQ(Cameras().GetPrimaryCameraMan(), man);
    EXPECT_EQ(Cameras().GetCameraSkater(), second);
    EXPECT_TRUE(man->mTeleported) << "a teleport to the new skater";
    simulation.GetSkaterManager()->DestroyPlayer(0);
    EXPECT_EQ(Game().GetCameraManCount(), 1u) << "not the followed skater";
    EXPECT_EQ(Cameras().GetCameraSkater(), second);
    simulation.GetSkaterManager()->DestroyPlayer(1);
    EXPECT_EQ(Game().GetCameraManCount(), 0u);
}

// A wipe-out looks along the hips from its first step; leaving it, the board's frame comes back a
// step late (the subject's board frame is the one the step before set).
TEST_F(GameCameraTest, AWipeOutLooksAlongTheHipsAndTheBoardComesBackAStepLate) {
    Vyk::Actor* actor = Spawn();
    ASSERT_NE(actor, nullptr);
    auto& o = const_cast<Vyk::Physics::PhysOut&>(*actor->GetPhysOut());
    const float dt = 1.0f / 60.0f;
    o.mSkeleton->mSkeletonHipsPos = Vec3(2.0f, 1.0f, 3.0f);
    o.mSkeleton->mSkeletonHipsLook = Vec3(1.0f, 0.0f, 0.0f);
    Game().UpdateSubject(dt);
    const auto board = Game().GetSubject()->GetSkateboardEffectiveTransform();
    o.mState->mIsWipingOut = true;
    Game().UpdateSubject(dt);
    const auto& wiping = Game().GetSubjectTransform();
    EXPECT_EQ(wiping.wAxis.x, 2.0f);
    EXPECT_EQ(wiping.wAxis.z, 3.0f);
    EXPECT_NEAR(wiping.zAxis.x, 1.0f, 1e-5f) << "looking along the hips";
    o.mState->mIsWipingOut = false;
    o.mSkateboardReckoning->mEffectiveTransform.wAxis = Vec3(7.0f, 0.0f, 8.0f);  // the board moved on
    Game().UpdateSubject(dt);
    const auto& back = Game().GetSubjectTransform();
    EXPECT_EQ(back.wAxis.x, board.wAxis.x) << "the board of the step before";
    EXPECT_EQ(back.wAxis.z, board.wAxis.z);
    Game().UpdateSubject(dt);
    EXPECT_EQ(Game().GetSubjectTransform().wAxis.x, 7.0f) << "and then the board's own";
}

// The debug camera's teleport button puts player 0's skater 2 m in front of the camera; the
// debug singleton steps the camera of the simulation that lives.
TEST_F(GameCameraTest, TheDebugCamerasTeleportPutsTheSkaterTwoMetresAhead) {
    Vyk::Actor* actor = Spawn();
    ASSERT_NE(actor, nullptr);
    Vyk::Camera::DebugCamera& debug = *Cameras().GetDebugCamera();
    debug.mMode = Vyk::Camera::DebugCamera::eMode_WorldSpace;
    debug.mPosition = Vyk::Camera::DebugCamera::Vector3(3.0f, 1.0f, 4.0f);
    debug.mHeading = 3.14159265f / 2.0f;
    const uint32_t before = actor->GetTeleportCount();
    Vyk::Camera::DebugCamera::Controls c;
    c.teleport = true;
    Cameras().UpdateDebugCamera(c, Vyk::Camera::DebugCamera::kDeviceType);
    ASSERT_EQ(actor->GetTeleportCount(), before + 1);
    for (int i = 0; i < 3; ++i) simulation.Simulate(1.0f / 60.0f);
    const Vec3 at = debug.mMatrix.wAxis + debug.mMatrix.zAxis * 2.0f;
    EXPECT_NEAR(actor->GetPosition().x, at.x, 0.05f);
    EXPECT_NEAR(actor->GetPosition().z, at.z, 0.05f);
    EXPECT_NEAR(std::fabs(at.x - 3.0f), 2.0f, 1e-4f) << "a quarter turn: along x";
    c.teleport = false;
    Cameras().UpdateDebugCamera(c, Vyk::Camera::DebugCamera::kDeviceType);
    EXPECT_EQ(actor->GetTeleportCount(), before + 1) << "only while the button is down";
}

// An attribute change marks the live camera man's shots; a change the tuning watches is seen once
// by its next update.
TEST_F(GameCameraTest, AnAttributeChangeMarksTheTuningAndTheShots) {
    ASSERT_NE(Spawn(), nullptr);
    Duvi::IShotDatabase* shots = Cameras().GetPrimaryCameraMan()->GetShotDatabase();
    ASSERT_NE(shots, nullptr);
    Cameras().GetCameraAttribManager()->Update();
    shots->SetHasDatabaseChanged(false);
    Cameras().OnAttributeChangedNotify(0);
    EXPECT_TRUE(shots->GetHasDatabaseChanged());
    EXPECT_FALSE(Cameras().GetCameraAttribManager()->Update()) << "not a key the tuning watches";
    Cameras().GetCameraAttribManager()->OnAttributeChangedNotify(Attrib::StringToKey("dynamics"));
    EXPECT_TRUE(Cameras().GetCameraAttribManager()->Update());
    EXPECT_FALSE(Cameras().GetCameraAttribManager()->Update());
}

TEST_F(GameCameraTest, TheCameraSetsNameKeeps63Characters) {
    EXPECT_STREQ(Game().GetCameraSetName(), "Default");
    const std::string longName(100, 'x');
    Game().SetCameraSetName(longName.c_str());
    EXPECT_EQ(std::strlen(Game().GetCameraSetName()), 63u);
    EXPECT_EQ(std::string(Game().GetCameraSetName()), longName.substr(0, 63));
    Game().SetCameraSetName("Park");
    EXPECT_STREQ(Game().GetCameraSetName(), "Park");
}

TEST_F(GameCameraTest, TheProfilesCameraHeightSetsTheCameraType) {
    Cameras().SetCameraIndex(1);
    EXPECT_EQ(GameCameraManager::mGlobalConditionData.mCurrentCameraSettings.mCurrentCameraType, Vyk::Camera::eHigh);
    Cameras().SetCameraIndex(0);
    EXPECT_EQ(GameCameraManager::mGlobalConditionData.mCurrentCameraSettings.mCurrentCameraType, Vyk::Camera::eLow);
}

// The camera graphs came through the state-graph cache: the simulation's teardown releases the
// camera men before it deletes the cache, and the skaters (whose end would free them) after.
TEST_F(GameCameraTest, CameraMenGoBeforeTheStateGraphCache) {
    ASSERT_NE(Spawn(), nullptr);
    for (int i = 0; i < 3; ++i) simulation.Simulate(1.0f / 60.0f);
    Trace trace;
    gTrace = &trace;
    Vyk::SetCallTrace(&Record);
    simulation.Purge();
    Vyk::SetCallTrace(nullptr);
    gTrace = nullptr;
    const auto at = [&](const char* call) { return std::find(trace.begin(), trace.end(), call) - trace.begin(); };
    ASSERT_LT(at("Camera::CameraManager::ReleaseCameraMen"), long(trace.size()));
    EXPECT_LT(at("Camera::CameraManager::ReleaseCameraMen"), at("delete StateGraph::Cache"));
    EXPECT_LT(at("delete StateGraph::Cache"), at("delete SkaterManager"));
}

}  // namespace
