#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "packages/vyk/physlowlevel/tests/JungleTestSupport.h"
#include "physutility/Predictor.h"
#include "tools/collision/LevelWriter.h"

namespace {

using namespace Vyk::Physics;
using Vec3 = TrajVec3;
namespace level = corvalo::tools::collision;

constexpr float kFrame = 1.0f / 60.0f;

// The collision test level (floor at y = 0, ramp, wall at x = 4) in a world built as the sim
// world builds it, with the predictor on its island.
class PredictorTest : public ::testing::Test {
protected:
    void SetUp() override {
        jungle = jungletest::MakeJungle();
        ASSERT_TRUE(ground.Add(*jungle));
        predictor = std::make_unique<Predictor>(jungle.get(), Vec3(0.0f, -9.8f, 0.0f));
    }
    void TearDown() override {
        predictor.reset();
        jungle.reset();
    }

    std::unique_ptr<Jungle> jungle;
    jungletest::LevelGround ground;
    std::unique_ptr<Predictor> predictor;
};

// Time at which y0 + vy t - 4.9 t^2 comes down to `height`.
float LandingTime(float y0, float vy, float height) {
    const float a = -4.9f, b = vy, c = y0 - height;
    return (-b - std::sqrt(b * b - 4.0f * a * c)) / (2.0f * a);
}

// A body of radius r touches the floor at the point under its centre; the answer is the moment
// the exact path passes nearest that point.
float NearestToTouchPoint(const Vec3& p, const Vec3& v, float r) {
    const float touch = LandingTime(p.y, v.y, r);
    const Vec3 h(p.x + v.x * touch, 0.0f, p.z + v.z * touch);
    float best = touch, bestD = 1e30f;
    for (float t = touch; t < touch + 1.0f; t += 1e-4f) {
        const Vec3 q(p.x + v.x * t - h.x, p.y + v.y * t - 4.9f * t * t, p.z + v.z * t - h.z);
        const float d = q.x * q.x + q.y * q.y + q.z * q.z;
        if (d < bestD) bestD = d, best = t;
    }
    return best;
}

TEST_F(PredictorTest, AParabolaOverTheFloorLandsWithinOneStepOfTheExactTime) {
    struct Case {
        Vec3 start, velocity;
        float radius, error;
    } cases[] = {
        {{5.0f, 2.0f, 5.0f}, {1.0f, 3.0f, 0.5f}, 0.1f, 0.5f},
        {{-8.0f, 4.0f, -6.0f}, {2.0f, 0.0f, 1.0f}, 0.25f, 0.2f},
        {{6.0f, 1.0f, 7.0f}, {0.0f, 6.0f, 0.0f}, 0.05f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.x);
        PredictionFuture holder;
        predictor->SetupFakeBodyPrediction(holder, c.start, c.velocity, c.radius, 3.0f, false, c.error, 0.0f);
        predictor->Update();
        ASSERT_TRUE(holder.mIsReady);
        const tCollisionData& hit = holder.mFutureResult.mCollisionInfo;
        const float exact = NearestToTouchPoint(c.start, c.velocity, c.radius);
        ASSERT_GE(hit.mCollisionT, 0.0f);
        EXPECT_NEAR(hit.mCollisionT, exact, kFrame + 1e-4f);
        EXPECT_EQ(hit.mCollisionFrame, int(std::ceil(hit.mCollisionT * 60.0f - 0.001f)));
        EXPECT_NEAR(hit.mCollisionNormal.y, 1.0f, 1e-4f);
        EXPECT_EQ(hit.mSurfaceID, level::kLevelFloorSurface);
        const float touch = LandingTime(c.start.y, c.velocity.y, c.radius);
        EXPECT_NEAR(holder.mFutureResult.GetContactPosition().x, c.start.x + c.velocity.x * touch, 0.1f);
        EXPECT_NEAR(holder.mFutureResult.GetContactPosition().y, 0.0f, 1e-3f);
    }
}

TEST_F(PredictorTest, ALookAroundIsOneStraightSegmentTimedInSeconds) {
    // 4 m to the wall at 7 m/s: a time between frames shows it is not a 1/60 s sample.
    PredictionFuture holder;
    predictor->SetupLookAroundPrediction(holder, Vec3(0.0f, 1.0f, 0.0f), Vec3(7.0f, 0.0f, 0.0f), 0.0f, 1.0f, false,
                                         0.0f, 0.0f);
    EXPECT_EQ(holder.mFutureResult.mTrajectory.m_g.y, 0.0f);
    predictor->Update();
    ASSERT_TRUE(holder.mIsReady);
    const tCollisionData& hit = holder.mFutureResult.mCollisionInfo;
    EXPECT_NEAR(hit.mCollisionT, 4.0f / 7.0f, 1e-4f);
    EXPECT_EQ(hit.mCollisionFrame, 35);  // 34.3 frames, rounded up
    EXPECT_NEAR(hit.mCollisionPos.x, level::kLevelWallX, 1e-3f);
    EXPECT_EQ(hit.mSurfaceID, level::kLevelWallSurface);
}

TEST_F(PredictorTest, AStraightPathStartingOnTheGeometryIsAtTimeZero) {
    PredictionFuture holder;
    predictor->SetupLookAroundPrediction(holder, Vec3(level::kLevelWallX - 0.00005f, 1.0f, 0.0f),
                                         Vec3(3.0f, 0.0f, 0.0f), 0.0f, 1.0f, false, 0.0f, 0.0f);
    predictor->Update();
    ASSERT_TRUE(holder.mIsReady);
    EXPECT_EQ(holder.mFutureResult.mCollisionInfo.mCollisionT, 0.0f);
    EXPECT_EQ(holder.mFutureResult.mCollisionInfo.mCollisionFrame, 0);
    EXPECT_EQ(holder.mFutureResult.mCollisionInfo.mSurfaceID, level::kLevelWallSurface);
}

TEST_F(PredictorTest, ANearMissWithinTheRadiusIsFound) {
    // Passing 0.1 m over the wall's top edge: a 0.2 m body clips it, a 0.05 m one clears it.
    struct Case {
        float radius;
        bool hits;
    } cases[] = {{0.2f, true}, {0.05f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        PredictionFuture holder;
        predictor->SetupLookAroundPrediction(holder, Vec3(0.0f, 2.1f, 0.0f), Vec3(7.0f, 0.0f, 0.0f), c.radius, 1.0f,
                                             false, 0.5f, 0.0f);
        predictor->Update();
        ASSERT_TRUE(holder.mIsReady);
        EXPECT_EQ(holder.mFutureResult.mCollisionInfo.mCollisionT >= 0.0f, c.hits);
        if (c.hits) {
            EXPECT_EQ(holder.mFutureResult.mCollisionInfo.mSurfaceID, level::kLevelWallSurface);
        }
    }
}

TEST_F(PredictorTest, APathMeetingNothingReportsNoCollision) {
    PredictionFuture holder;
    holder.mFutureResult.mCollisionInfo.mCollisionT = 3.0f;
    holder.mFutureResult.mCollisionInfo.mSurfaceID = 9;
    predictor->SetupFakeBodyPrediction(holder, Vec3(0.0f, 50.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), 0.2f, 0.5f, false,
                                       0.5f, 0.0f);
    predictor->Update();
    ASSERT_TRUE(holder.mIsReady);
    EXPECT_EQ(holder.mFutureResult.mCollisionInfo.mCollisionT, -1.0f);
    EXPECT_EQ(holder.mFutureResult.mCollisionInfo.mCollisionFrame, -1);
    EXPECT_EQ(holder.mFutureResult.mCollisionInfo.mSurfaceID, 0u);
    EXPECT_FALSE(holder.mFutureResult.GetContactPosition().y != 0.0f);
}

TEST_F(PredictorTest, AHolderIsReadyOnlyAfterTheUpdateAndAReadyOneKeepsItsResults) {
    PredictionFuture holder;
    holder.mIsReady = true;
    predictor->SetupLookAroundPrediction(holder, Vec3(0.0f, 1.0f, 0.0f), Vec3(7.0f, 0.0f, 0.0f), 0.0f, 1.0f, false,
                                         0.0f, 0.0f);
    EXPECT_FALSE(holder.mIsReady);
    // Posted again in the same step for a path that meets nothing: the first answer stands.
    predictor->SetupLookAroundPrediction(holder, Vec3(0.0f, 50.0f, 0.0f), Vec3(7.0f, 0.0f, 0.0f), 0.0f, 1.0f, false,
                                         0.0f, 0.0f);
    EXPECT_EQ(predictor->GetPendingCount(), 2);
    predictor->Update();
    EXPECT_TRUE(holder.mIsReady);
    EXPECT_EQ(predictor->GetPendingCount(), 0);
    EXPECT_NEAR(holder.mFutureResult.mCollisionInfo.mCollisionT, 4.0f / 7.0f, 1e-4f);
    predictor->Update();  // nothing pending: the answer is left alone
    EXPECT_NEAR(holder.mFutureResult.mCollisionInfo.mCollisionT, 4.0f / 7.0f, 1e-4f);
}

TEST_F(PredictorTest, TheQueryPastTheListsRoomIsAnsweredAtOnce) {
    std::vector<PredictionFuture> holders(Predictor::kMaxQueries + 1);
    for (PredictionFuture& h : holders)
        predictor->SetupLookAroundPrediction(h, Vec3(0.0f, 1.0f, 0.0f), Vec3(7.0f, 0.0f, 0.0f), 0.0f, 1.0f, false,
                                             0.0f, 0.0f);
    EXPECT_EQ(predictor->GetPendingCount(), Predictor::kMaxQueries);
    EXPECT_EQ(predictor->GetOverflowCount(), 1u);
    const PredictionFuture& last = holders.back();
    EXPECT_TRUE(last.mIsReady);
    EXPECT_EQ(last.mFutureResult.mCollisionInfo.mCollisionT, -1.0f);
    EXPECT_EQ(last.mFutureResult.mCollisionInfo.mCollisionFrame, -1);
    EXPECT_FALSE(holders.front().mIsReady);
    predictor->Update();
    for (int i = 0; i < Predictor::kMaxQueries; ++i) {
        EXPECT_TRUE(holders[i].mIsReady);
        EXPECT_NEAR(holders[i].mFutureResult.mCollisionInfo.mCollisionT, 4.0f / 7.0f, 1e-4f);
    }
}

TEST_F(PredictorTest, ACancelledHolderIsNeverWritten) {
    PredictionFuture gone, kept;
    predictor->SetupLookAroundPrediction(gone, Vec3(0.0f, 1.0f, 0.0f), Vec3(7.0f, 0.0f, 0.0f), 0.0f, 1.0f, false,
                                         0.0f, 0.0f);
    predictor->SetupLookAroundPrediction(kept, Vec3(0.0f, 1.0f, 0.0f), Vec3(7.0f, 0.0f, 0.0f), 0.0f, 1.0f, false,
                                         0.0f, 0.0f);
    predictor->Cancel(gone);
    EXPECT_EQ(predictor->GetPendingCount(), 1);
    predictor->Update();
    EXPECT_FALSE(gone.mIsReady);
    EXPECT_EQ(gone.mFutureResult.mCollisionInfo.mCollisionT, -1.0f);
    EXPECT_TRUE(kept.mIsReady);
}

TEST_F(PredictorTest, AZeroErrorBoundOrRadiusStillEnds) {
    struct Case {
        float radius, error;
    } cases[] = {{0.1f, 0.0f}, {0.0f, 1.0f}, {1e-9f, 1e-9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        PredictionFuture holder;
        predictor->SetupFakeBodyPrediction(holder, Vec3(5.0f, 2.0f, 5.0f), Vec3(1.0f, 3.0f, 0.5f), c.radius, 3.0f,
                                           false, c.error, 0.0f);
        predictor->Update();
        ASSERT_TRUE(holder.mIsReady);
        EXPECT_NEAR(holder.mFutureResult.mCollisionInfo.mCollisionT,
                    NearestToTouchPoint(Vec3(5.0f, 2.0f, 5.0f), Vec3(1.0f, 3.0f, 0.5f), c.radius), kFrame + 1e-4f);
    }
}

TEST_F(PredictorTest, AGivenTrajectoryKeepsItsGravityAndTakesTheNewDuration) {
    tTrajectory tr;
    tr.InitializeTrajectory(Vec3(5.0f, 2.0f, 5.0f), Vec3(1.0f, 3.0f, 0.5f), Vec3(0.0f, -9.8f, 0.0f), 9.0f, 0);
    PredictionFuture holder;
    predictor->SetupFakeBodyPrediction(holder, tr, 0.1f, 0.2f, true, 0.5f, 0.0f);
    EXPECT_EQ(holder.mFutureResult.mTrajectory.m_T, 0.2f);
    EXPECT_TRUE(holder.mFutureResult.mDrawTrue);
    EXPECT_EQ(holder.mFutureResult.mMaxErrorStart, 0.5f);
    EXPECT_EQ(holder.mFutureResult.mMaxErrorEnd, 0.5f);
    predictor->Update();
    // Too short to come down in 0.2 s.
    EXPECT_EQ(holder.mFutureResult.mCollisionInfo.mCollisionT, -1.0f);
}

TEST_F(PredictorTest, AHitPastTheEndOfTheSpanIsReportedAtTheEnd) {
    // Dropped from 2 m, a 0.3 m body touches at 0.59 s, but its centre would pass nearest the
    // touch point only at 0.64 s, after the 0.6 s span.
    PredictionFuture holder;
    predictor->SetupFakeBodyPrediction(holder, Vec3(5.0f, 2.0f, 5.0f), Vec3(0.0f, 0.0f, 0.0f), 0.3f, 0.6f, false,
                                       1.0f, 0.0f);
    predictor->Update();
    ASSERT_TRUE(holder.mIsReady);
    EXPECT_FLOAT_EQ(holder.mFutureResult.mCollisionInfo.mCollisionT, 0.6f);
    EXPECT_EQ(holder.mFutureResult.mCollisionInfo.mCollisionFrame, 36);
}

TEST(PredictionResultsTest, ContactPositionAndCollisionIndex) {
    PredictionResults r;
    r.mCollisionInfo.mCollisionPos = Vec3(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(r.GetContactPosition().y, 0.0f);  // no collision yet
    r.SetCollisionIndex(30);
    EXPECT_EQ(r.mCollisionInfo.mCollisionFrame, 30);
    EXPECT_FLOAT_EQ(r.mCollisionInfo.mCollisionT, 0.5f);
    EXPECT_EQ(r.GetContactPosition().y, 2.0f);
}

}  // namespace
