// The trajectory selector over the skate test level: its flights are answered by the real
// predictor on the level's physics world, and the level's grind splines come into the rail
// database through the game asset manager as the simulation registers them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <numbers>

#include "assets/AssetList.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "physgrindcollision/GrindCollision.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "physdata/ProcessedPhysIn.h"
#include "physgrindcollision/GrindData.h"
#include "physout/PhysOut.h"
#include "physsystems/TrajectorySelector.h"
#include "physutility/testsupport/PhysicsTestWorld.h"
#include "scaffold/AppStubs.h"
#include "scaffold/SyncLog.h"
#include "tools/level/SkateTestLevel.h"
#include "tools/worlddata/LevelArena.h"
#include "vykmath/GameMath.h"

namespace {

using namespace Vyk::Physics;
namespace level = corvalo::tools::level;
using Vec = zt::math::fpu::Vector3Template<float>;

uint32_t Capture(const void* bytes, uint32_t count) {
    uint32_t h = 5381;
    for (uint32_t i = 0; i < count; ++i) h = h * 33u + static_cast<const uint8_t*>(bytes)[i];
    return h;
}

class TrajectorySelectorTest : public assets::test::GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        world = std::make_unique<physicstest::PhysicsTestWorld>();
        ASSERT_TRUE(world->ok());
        TrajectorySelector::sPredictor = &world->GetPredictor();
        GrindData::Init();
        GrindData::sGameAssetManager = manager;
        constexpr uint32_t kArena = 0x00C07100u;
        ASSERT_NE(LoadArena(kArena, level::SkateTestWorldArena(kArena)), nullptr);
        GrindData::AddSplineData((uint64_t(kArena) << 16) + corvalo::tools::worlddata::LevelArena::kSplineList,
                                 manager->GetRegistryObject<cArena>(kArena)->mRwArena);
        ASSERT_EQ(GrindData::GetSplineDataCount(), 1u);

        std::memset(static_cast<void*>(&input), 0, sizeof(input));
        input.mGroundNormal = input.mUpVector = Vec(0, 1, 0);
        input.mDeckTransform = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        input.mTransitionInput = 1.0f;
        input.mCurrentPhysicsState = input.mPhysicsState = PHYSICS_STATE_PHYSICS_GROUND;
        tuning = DefaultTrajectoryTuning();
    }
    void TearDown() override {
        selector.reset();
        GrindData::ShutDown();
        TrajectorySelector::sPredictor = nullptr;
        world.reset();
        GameAssetTest::TearDown();
    }

    // A take-off with the board on the ground at `board` and the centre of mass 0.9 above it.
    TrajectoryLaunchInfo At(const Vec& board, const Vec& velocity, uint16_t count = 8) {
        TrajectoryLaunchInfo l;
        l.boardPos = l.boardPosAnim = board;
        l.comPos = l.comPosAnim = board + Vec(0, 0.9f, 0);
        l.startVel = l.velBeforeJump = velocity;
        l.coneAngleX = l.coneAngleZ = 10.0f;
        l.timeDelta = 1.0f / 60.0f;
        l.numTrajectories = count;
        input.mGroundPosAllStates = board;
        input.mDeckTransform.wAxis = board + Vec(0, 0.1f, 0);
        return l;
    }
    TrajectorySelector& Make() {
        selector = std::make_unique<TrajectorySelector>(&world->GetOwner(), &input, tuning);
        return *selector;
    }
    // Launches and lets the predictor answer; the result of the first Update.
    bool Fly(const TrajectoryLaunchInfo& l) {
        Make().Launch(l);
        EXPECT_TRUE(selector->IsQueryInFlight());
        world->Step();
        return selector->Update();
    }

    std::unique_ptr<physicstest::PhysicsTestWorld> world;
    ProcessedPhysIn input;
    TrajectoryTuning tuning;
    std::unique_ptr<TrajectorySelector> selector;
};

TEST_F(TrajectorySelectorTest, AKickerLaunchFollowsTheLandingThePredictorFound) {
    const float rise = std::tan(level::kSkateKickerDegrees * std::numbers::pi_v<float> / 180.0f);
    const Vec lip(0, level::kSkateKickerLength * rise, level::kSkateKickerStartZ + level::kSkateKickerLength);
    const float c = std::cos(0.349f), s = std::sin(0.349f);
    input.mGroundNormal = Vec(0, c, -s);
    TrajectoryLaunchInfo l = At(lip, Vec(0, 7 * s, 7 * c));
    EXPECT_FALSE(Make().Update()) << "nothing before a launch";
    ASSERT_TRUE(Fly(l));
    const TrajectorySelector& t = *selector;
    EXPECT_EQ(t.GetPass(), 1);
    const int best = t.GetBestTrajectory();
    ASSERT_GE(best, 0);
    const PredictionResults& answer = t.GetQuery(best).mFutureResult;
    ASSERT_GE(answer.mCollisionInfo.mCollisionT, tuning.mMinFlightTime);
    const Vec landing = t.GetWinningData().mTrajectoryLandingPos;
    EXPECT_NEAR(landing.y, tuning.mTrajectoryRadius, 0.05f) << "on the plane, the body's radius up";
    EXPECT_GT(landing.z, lip.z + 2.0f) << "beyond the kicker";
    const Vec contact = answer.GetContactPosition();
    EXPECT_NEAR(landing.x, contact.x, 0.2f);
    EXPECT_NEAR(landing.z, contact.z, 0.2f);
    EXPECT_EQ(t.GetTrajectoryResults()->mCollisionInfo.mCollisionFrame, answer.mCollisionInfo.mCollisionFrame);
    for (int i = 0; i < t.GetNumTrajectories(); ++i) EXPECT_LE(t.GetScore(i), t.GetScore(best)) << i;
    // The centre of mass starts where it is and ends above the landing.
    const Vec com0 = t.GetWinningTrajectoryCOM().GetPositionAtT(0);
    EXPECT_NEAR(com0.y, l.comPos.y, 1e-4f);
    EXPECT_NEAR(com0.z, l.comPos.z, 1e-4f);
    EXPECT_NEAR(t.GetLandingNormal().y, 1.0f, 1e-4f);
    // The fan spreads around the launch, no faster than it.
    for (int i = 1; i < t.GetNumTrajectories(); ++i) {
        const Vec v = t.GetTrajectoryData(i).mTrajectoryVelocity;
        EXPECT_LE(zt::math::fpu::Magnitude(v), 7.0f + 1e-4f);
        EXPECT_GT(zt::math::fpu::Dot(v, l.startVel), 0.8f * 49.0f);
    }
    // Asked where the centre of mass is on its flight.
    Vec offset(9, 9, 9);
    const Vec onFlight = t.GetWinningTrajectoryCOM().GetPositionAtT(10.0f / 60.0f);
    EXPECT_EQ(t.GetClosestTrajectoryIndexToCOM(onFlight + Vec(0, 0.01f, 0), {}, offset), 10);
    EXPECT_NEAR(offset.y, 0.01f, 1e-4f);
    EXPECT_EQ(t.GetClosestTrajectoryIndexToCOM(Vec(1e5f, 0, 0), {}, offset), -1);
    EXPECT_EQ(offset, Vec(0, 0, 0));
}

TEST_F(TrajectorySelectorTest, AFlightTooShortOnlySuggestsANormal) {
    TrajectoryLaunchInfo l = At(Vec(0, 0, -10), Vec(0, 0, 2));
    l.comPos = Vec(0, 0.6f, -10);
    EXPECT_FALSE(Fly(l));
    EXPECT_FALSE(selector->IsReady());
    EXPECT_TRUE(selector->IsSuggestedLandingNormalValid());
    EXPECT_FALSE(selector->HasJustChanged());
    EXPECT_NEAR(selector->GetSuggestedLandingNormal(Vec(1, 0, 0)).y, 1.0f, 1e-4f);
    EXPECT_FALSE(selector->IsQueryInFlight()) << "no second pass";
}

TEST_F(TrajectorySelectorTest, ASecondPassNeedsMoreThanOneCandidate) {
    // Launched off ground tilted 30 degrees: landing on the flat calls for a second pass.
    input.mGroundNormal = Vec(0, std::cos(0.52f), -std::sin(0.52f));
    for (uint16_t count : {uint16_t(1), uint16_t(8)}) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(Fly(At(Vec(0, 0, -10), Vec(0, 4, 4), count)));
        EXPECT_EQ(selector->GetPass(), count == 1 ? 1 : 2);
        EXPECT_EQ(selector->IsQueryInFlight(), count > 1);
        if (count == 1) continue;
        const Vec first = selector->GetWinningData().mTrajectoryVelocity;
        world->Step();
        EXPECT_TRUE(selector->Update());
        EXPECT_TRUE(selector->HasJustChanged());
        EXPECT_EQ(selector->GetPass(), 3);
        EXPECT_EQ(selector->GetLaunchInfo().startVel, first) << "the second fan is about the first winner";
        EXPECT_TRUE(selector->Update());
        EXPECT_FALSE(selector->HasJustChanged()) << "only the frame of the answer";
    }
}

TEST_F(TrajectorySelectorTest, AnAllZeroFieldPicksTheFirstCandidate) {
    tuning.mMinLandingFrames = 100000;
    EXPECT_TRUE(Fly(At(Vec(0, 0, -10), Vec(1, 4, 3))));
    for (int i = 0; i < selector->GetNumTrajectories(); ++i) EXPECT_EQ(selector->GetScore(i), 0.0f) << i;
    EXPECT_EQ(selector->GetBestTrajectory(), 0);
}

TEST_F(TrajectorySelectorTest, CountsOutsideTheFanAreClampedAndInFlightLaunchesRefused) {
    EXPECT_TRUE(Fly(At(Vec(0, 0, -10), Vec(0, 4, 3), 0)));
    EXPECT_EQ(selector->GetNumTrajectories(), 1);
    Make().Launch(At(Vec(0, 0, -10), Vec(0, 4, 3), 40));
    EXPECT_EQ(selector->GetNumTrajectories(), 16);
    EXPECT_EQ(world->GetPredictor().GetPendingCount(), 16);
    selector->Launch(At(Vec(5, 0, -10), Vec(0, 4, 3), 2));
    EXPECT_EQ(selector->GetNumTrajectories(), 16) << "refused while the fan flies";
    selector.reset();
    EXPECT_EQ(world->GetPredictor().GetPendingCount(), 0) << "a selector gone withdraws its queries";
    world->Step();  // nothing writes into the freed holders
}

// Flights towards the test level's rail along x at z = -25, its top 0.35 up.
TEST_F(TrajectorySelectorTest, ALaunchTowardsTheRailIsBentOntoIt) {
    // The launch below is laid out for a flight starting 0.6 m under the centre of mass.
    tuning.mMaxStartDrop = 0.6f;
    TrajectoryLaunchInfo l = At(Vec(0.5f, 0, -22.4f), Vec(0, 3.5f, -3.2f));
    ASSERT_TRUE(Fly(l));
    const TrajectorySelector& t = *selector;
    ASSERT_TRUE(t.IsGrindBonusAwarded());
    EXPECT_EQ(t.GetBestTrajectory(), 0);
    EXPECT_TRUE(t.IsTargetingGrind());
    EXPECT_NEAR(t.GetGrindPrimitive().mStartPoint.z, level::kSkateRailZ, 1e-5f);
    EXPECT_NEAR(t.GetGrindPrimitive().mStartPoint.y, level::kSkateRailHeight, 1e-5f);
    // The bent flight crosses the plane above the rail right over it.
    const PredictionResults& r = *t.GetTrajectoryResults();
    const Vec crossing = r.mTrajectory.GetPositionAtT(r.mCollisionInfo.mCollisionT);
    EXPECT_NEAR(crossing.z, level::kSkateRailZ, 0.1f);
    const float angle = Math::AngleBetweenVectors(r.mTrajectory.m_v0, l.startVel) * 180 / std::numbers::pi_v<float>;
    EXPECT_LT(angle, tuning.mMaxGrindBendAngle);
    EXPECT_GT(t.GetLandingNormal().y, 0.8f);
    PhysOut out;
    ASSERT_NE(out.mAir, nullptr);
    t.FillPhysOut(&out);
    EXPECT_TRUE(out.mAir->mIsTargetingGrind);
    EXPECT_FALSE(out.mAir->mIsTargetingWallRide);

    // A bend beyond the limit ends the search: nothing is targeted.
    tuning.mMaxGrindBendAngle = 0.5f;
    ASSERT_TRUE(Fly(l));
    EXPECT_FALSE(selector->IsGrindBonusAwarded());
    EXPECT_FALSE(selector->IsTargetingGrind());
}

TEST_F(TrajectorySelectorTest, AFlightIntoTheWallScoresAWallRide) {
    TrajectoryLaunchInfo l = At(Vec(-7, 0, 0), Vec(-6, 3, 0), 1);
    ASSERT_TRUE(Fly(l));
    const TrajectorySelector& t = *selector;
    const Vec contact = t.GetQuery(0).mFutureResult.GetContactPosition();
    EXPECT_NEAR(contact.x, level::kSkateWallX, 0.05f);
    ASSERT_GT(t.GetWallRideScore(0), 0.0f);
    EXPECT_TRUE(t.IsWallRide(0));
    EXPECT_TRUE(t.IsTargetingWallRide());
    EXPECT_NEAR(t.GetWallRideScore(0), contact.y * tuning.mWallRideHeightWeight, 0.35f) << "the drop to the plane";
}

TEST_F(TrajectorySelectorTest, SteepGroundLaunchesLeanOffTheTransitionOrLoseTheirPush) {
    const Vec n = Math::NormalizeSafe(Vec(0.95f, 0.31f, 0));  // a transition nearly vertical
    input.mGroundNormal = n;
    // Up the transition: an on-vert launch, as fast as before.
    Make().Launch(At(Vec(0, 0, -10), Vec(0, 6, 0)));
    EXPECT_TRUE(selector->IsOnVert());
    EXPECT_NEAR(zt::math::fpu::Magnitude(selector->GetLaunchInfo().startVel), 6.0f, 1e-4f);
    EXPECT_NE(selector->GetLaunchInfo().startVel, Vec(0, 6, 0));
    selector.reset();

    // Off it with no jump: the push along the normal shrinks by the scalar, and says so.
    Vyk::Debug::DebugOverlay::SetRecording(true);
    const Vec v(5, 1, 0);
    Make().Launch(At(Vec(0, 0, -10), v));
    EXPECT_FALSE(selector->IsOnVert());
    const Vec got = selector->GetLaunchInfo().startVel;
    EXPECT_NEAR(zt::math::fpu::Dot(got, n), tuning.mVerticalJumpScalar * zt::math::fpu::Dot(v, n), 1e-4f);
    ASSERT_GE(Vyk::Debug::DebugOverlay::GetRecordedCount(), 1);
    EXPECT_STREQ(Vyk::Debug::DebugOverlay::GetRecorded(0)->mText, "vertical jump scalar = 0.800000");
    Vyk::Debug::DebugOverlay::SetRecording(false);
    selector.reset();

    // A jump keeps its push.
    TrajectoryLaunchInfo jumped = At(Vec(0, 0, -10), v);
    jumped.playerJumped = true;
    Make().Launch(jumped);
    EXPECT_EQ(selector->GetLaunchInfo().startVel, v);
}

TEST_F(TrajectorySelectorTest, AUsableAIPathIsFlownAlone) {
    TrajectoryLaunchInfo l = At(Vec(0, 0, -10), Vec(0, 4, 4));
    input.mIsAIPathFollowing = true;
    // The path starts a little off where the fan would, at the same speed.
    tTrajectory path;
    path.InitializeTrajectory(Vec(0.1f, 0.45f, -9.9f), Vec(0, 4, 4.2f), Vec(0, -9.8f, 0), 4.0f, 0);
    input.mAIPhysicsInput.mTrajectory = path;
    input.mAIPhysicsInput.mTrajectoryOffset = Vec(0, 0.5f, 0);
    ASSERT_TRUE(Fly(l));
    EXPECT_TRUE(selector->IsAITrajectoryFollowing());
    EXPECT_EQ(selector->GetNumTrajectories(), 1);
    EXPECT_EQ(selector->GetTrajectoryResults()->mTrajectory.m_p0, path.m_p0) << "the path itself is predicted";
    EXPECT_EQ(selector->GetPass(), 1) << "no second pass on a path";

    // A path going the other way is not used.
    input.mAIPhysicsInput.mTrajectory.m_v0 = Vec(0, 1, -4);
    Fly(l);
    EXPECT_FALSE(selector->IsAITrajectoryFollowing());
    EXPECT_EQ(selector->GetNumTrajectories(), 8);
}

TEST_F(TrajectorySelectorTest, TwoIdenticalLaunchesLogTheSame) {
    auto digest = [&] {
        Fly(At(Vec(0, 0, -10), Vec(0.5f, 4, 5)));
        Vyk::SyncLog log(Vyk::SL_High, Vyk::SS_Entity, Capture);
        selector->GetSyncLog(log);
        return log.GetCRC();
    };
    const uint32_t a = digest();
    const uint32_t b = digest();
    EXPECT_EQ(a, b);
    Fly(At(Vec(0, 0, -10), Vec(0.5f, 4, 5.01f)));
    Vyk::SyncLog log(Vyk::SL_High, Vyk::SS_Entity, Capture);
    selector->GetSyncLog(log);
    EXPECT_NE(log.GetCRC(), a);
}

}  // namespace

// The demo disc's tuning reaches the selector and the grind collision through the schema's types.
namespace {

TEST(TrajectoryTuningVault, TheDemoValuesAreReadFieldByField) {
    assets::test::StartOnce();
    std::ifstream file(CORVALO_DEMO_SKATER_DB);
    ASSERT_TRUE(file) << CORVALO_DEMO_SKATER_DB;
    std::string sources((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // One changed value of each type shows it is the vault's, not our default.
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = sources.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        sources.replace(at, from.size(), to);
    };
    replace("MaxGrindBendAngle = 25", "MaxGrindBendAngle = 21");
    replace("LedgeCaptureFactors = floats 1 0.5 0.5 1", "LedgeCaptureFactors = floats 1 0.25 0.5 1");
    replace("WallRideLiftGraph = floats 0 0 0 0 0 0.5 1 1.5 0 0.1 0.2 0.3", "WallRideLiftGraph = floats 0 0 0 0 0 0.5 1 1.5 0 0.1 0.2 0.4");
    replace("MinLandingFrames = 3", "MinLandingFrames = 4");
    replace("DeckKickLength = 0.15", "DeckKickLength = 0.125");
    replace("BoardTestBottom = 0.12", "BoardTestBottom = 0.25");
    std::string error;
    Attrib::Vault* vault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, sources, "selector/data/db/", error);
    ASSERT_NE(vault, nullptr) << error;
    const TrajectoryTuning t = TrajectoryTuningFromAttributes();
    EXPECT_EQ(t.mMaxGrindBendAngle, 21.0f);
    EXPECT_EQ(t.mLedgeCaptureFactors[1], 0.25f);
    EXPECT_EQ(t.mWallRideLiftGraph.mY[3], 0.4f);
    EXPECT_EQ(t.mMinLandingFrames, 4);
    EXPECT_EQ(t.mDeckKickLength, 0.125f);
    EXPECT_EQ(t.mWallMaxNormalY, 0.3f);
    EXPECT_EQ(t.mAirtimeScoreGraph.mY[7], DefaultTrajectoryTuning().mAirtimeScoreGraph.mY[7]);
    EXPECT_EQ(GrindCollisionTuningFromAttributes().mBoardTestBottom, 0.25f);
    EXPECT_EQ(t.mGeometryCollisionOffset, 0.2f);
    corvalo::test::UnloadVault(vault);
}

}  // namespace
