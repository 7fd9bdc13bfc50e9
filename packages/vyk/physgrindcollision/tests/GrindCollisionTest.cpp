// The board's touch quads against rails of the database, and the geometry analysis against
// boxes in a physics world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "assets/AssetList.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "packages/vyk/physlowlevel/tests/JungleTestSupport.h"
#include "physdata/ProcessedPhysIn.h"
#include "physgrindcollision/GrindCollision.h"
#include "physgrindcollision/GrindGeometry.h"
#include "scaffold/AppStubs.h"
#include "tools/worlddata/LevelArena.h"

namespace {

using corvalo::tools::worlddata::BuildLevelArena;
using corvalo::tools::worlddata::LevelArena;
using corvalo::tools::worlddata::LevelArenaDesc;
using namespace Vyk::Physics;
using Vec = zt::math::fpu::Vector3Template<float>;
using Points = std::vector<std::array<float, 3>>;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr GrindCollisionTuning kTuning{.mGeometryCollisionOffset = 0.2f, .mTruckTestHalfWidth = 0.1f,
                                       .mBoardTestTop = 0.05f, .mBoardTestBottom = 0.12f};

TEST(LineSegmentTriangle, EdgesAndCornersCountAndParallelSegmentsMiss) {
    const Vec a(0, 0, 0), b(1, 0, 0), c(0, 0, 1);
    struct Case {
        const char* what;
        Vec p, q;
        bool hit;
    };
    const Case cases[] = {
        {"through the middle", {0.2f, 1, 0.2f}, {0.2f, -1, 0.2f}, true},
        {"through a corner", {1, 1, 0}, {1, -1, 0}, true},
        {"through an edge", {0.5f, 1, 0.5f}, {0.5f, -1, 0.5f}, true},
        {"from below", {0.2f, -1, 0.2f}, {0.2f, 1, 0.2f}, true},
        {"outside", {0.8f, 1, 0.8f}, {0.8f, -1, 0.8f}, false},
        {"stops short", {0.2f, 1, 0.2f}, {0.2f, 0.5f, 0.2f}, false},
        {"parallel in the plane", {-1, 0, 0.2f}, {2, 0, 0.2f}, false},
    };
    for (const Case& k : cases) {
        CustomCollisionInfo info{{9, 9, 9}};
        EXPECT_EQ(CustomCollision::LineSegment_Triangle_Test(k.p, k.q, a, b, c, &info), k.hit) << k.what;
        if (k.hit) {
            EXPECT_NEAR(info.mCollisionPoint.y, 0.0f, 1e-6f) << k.what;
        } else {
            EXPECT_EQ(info.mCollisionPoint, Vec(9, 9, 9)) << k.what;
        }
    }
}

// Rails each in an asset of its own, in ascending ids, so the nearby list keeps their order.
class GrindTouchTest : public assets::test::GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        GrindData::Init();
        GrindData::sGameAssetManager = manager;
        std::memset(static_cast<void*>(&input), 0, sizeof(input));
        input.mDeckTransform = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        input.mDeckTransform.wAxis = Vec(0, 1, 0);
        input.mPhysicsState = PHYSICS_STATE_PHYSICS_GROUND;
    }
    void TearDown() override {
        GrindData::ShutDown();
        GameAssetTest::TearDown();
    }
    void AddRails(const std::vector<Points>& rails) {
        for (const Points& r : rails) {
            LevelArenaDesc desc;
            desc.idBase = 0x20000 + 0x1000 * next;
            desc.rails = {r};
            const LevelArena level = BuildLevelArena(0xC100 + next, desc);
            ASSERT_NE(LoadArena(0xC100 + next, level.file), nullptr);
            GrindData::AddSplineData(desc.idBase + LevelArena::kSplineList,
                                     manager->GetRegistryObject<cArena>(0xC100 + next)->mRwArena);
            ++next;
        }
    }
    // A rail across the board (along x) at height y and position z.
    static Points Across(float y, float z) { return {{-1, y, z}, {1, y, z}}; }

    ProcessedPhysIn input;
    uint32_t next = 0;
};

TEST_F(GrindTouchTest, TheBoardslideQuadCatchesARailThroughItsCorner) {
    // The quad's top front corner is deck + 0.05 y + 0.2 z = (0, 1.05, 0.2).
    AddRails({Across(1.05f, 0.2f)});
    GrindCollision collision(&input, kTuning);
    collision.FindNearbyPrimitives();
    ASSERT_EQ(collision.GetNearbyPrimitives().mNumResults, 1);
    const GrindCollTestResult r = collision.CalcBoardslideCollision();
    EXPECT_EQ(r.mTestPerformed, 1);
    EXPECT_EQ(r.mHit, 1);
    EXPECT_EQ(r.mNearbyPrimitivesIndex, 0);
    EXPECT_NEAR(r.mCustomCollInfo.mCollisionPoint.z, 0.2f, 1e-6f);
    EXPECT_NEAR(r.mCustomCollInfo.mCollisionPoint.y, 1.05f, 1e-6f);

    // Just above the quad: nothing.
    input.mDeckTransform.wAxis = Vec(0, 0.99f, 0);
    collision.FindNearbyPrimitives();
    EXPECT_EQ(collision.CalcBoardslideCollision().mHit, 0);
}

TEST_F(GrindTouchTest, PinningFindsNothing) {
    AddRails({Across(0.9f, 0.0f), Across(0.9f, 0.2f)});
    input.mApplyPinningOptimizations = true;
    GrindCollision collision(&input, kTuning);
    collision.FindNearbyPrimitives();
    EXPECT_EQ(collision.GetNearbyPrimitives().mNumResults, 0);
    EXPECT_EQ(collision.CalcBoardslideCollision().mHit, 0);
    const GrindCollTestResultPair trucks = collision.CalcTruckCollisions();
    EXPECT_EQ(trucks.mFront.mHit + trucks.mRear.mHit, 0);
}

TEST_F(GrindTouchTest, EachTruckRecordsTheFirstRailUnderIt) {
    // Rails along the board (z) under the trucks at +-0.2: the truck quads are crosswise, so
    // these run through them. Index 1 lies under the rear truck, 3 under the front, 4 under both;
    // 0 and 2 lie off to the side.
    auto along = [](float x, float z0, float z1) { return Points{{x, 0.9f, z0}, {x, 0.9f, z1}}; };
    AddRails({along(0.5f, -1, 1), along(0.0f, -0.4f, -0.1f), along(-0.5f, -1, 1), along(0.05f, 0.1f, 0.4f),
              along(0.0f, -1, 1)});
    GrindCollision collision(&input, kTuning);
    collision.FindNearbyPrimitives();
    ASSERT_EQ(collision.GetNearbyPrimitives().mNumResults, 5);
    const GrindCollTestResultPair r = collision.CalcTruckCollisions();
    EXPECT_EQ(r.mTestPerformed, 1);
    EXPECT_EQ(r.mFront.mTestPerformed, 0);
    ASSERT_EQ(r.mFront.mHit, 1);
    ASSERT_EQ(r.mRear.mHit, 1);
    EXPECT_EQ(r.mFront.mNearbyPrimitivesIndex, 3);
    EXPECT_EQ(r.mRear.mNearbyPrimitivesIndex, 1);
    EXPECT_NEAR(r.mFront.mCustomCollInfo.mCollisionPoint.z, 0.2f, 1e-6f);
}

TEST_F(GrindTouchTest, TipslidesLookOnlyAtTheirOwnEnd) {
    AddRails({Across(0.95f, 0.3f)});  // under the nose quad, which runs from z 0.2 to 0.415
    struct Case {
        ePhysicsState state;
        bool onFront;
        bool nose;
    };
    const Case cases[] = {{PHYSICS_STATE_PHYSICS_GROUND, false, true},
                          {PHYSICS_STATE_GRIND_TIPSLIDE, false, false},
                          {PHYSICS_STATE_GRIND_TIPSLIDE, true, true},
                          {PHYSICS_STATE_GRIND_BACKSLASH, false, false},
                          {PHYSICS_STATE_GRIND_BACKSLASH, true, true}};
    for (const Case& c : cases) {
        input.mPhysicsState = c.state;
        input.mIsGrindOnFront = c.onFront;
        GrindCollision collision(&input, kTuning);
        collision.FindNearbyPrimitives();
        const GrindCollTestResultPair r = collision.CalcTipCollisions();
        EXPECT_EQ(r.mFront.mHit, c.nose ? 1 : 0) << int(c.state) << " front " << c.onFront;
        EXPECT_EQ(r.mRear.mHit, 0);
    }
}

TEST_F(GrindTouchTest, AFullNearbyListIsShownOnTheOverlay) {
    std::vector<Points> rails;
    for (int i = 0; i < 21; ++i) rails.push_back(Across(0.9f + 0.01f * float(i), 0.0f));
    AddRails(rails);
    Vyk::Debug::DebugOverlay::SetRecording(true);
    GrindCollision collision(&input, kTuning);
    collision.FindNearbyPrimitives();
    EXPECT_EQ(collision.GetNearbyPrimitives().mNumResults, 20);
    ASSERT_EQ(Vyk::Debug::DebugOverlay::GetRecordedCount(), 1);
    const auto* line = Vyk::Debug::DebugOverlay::GetRecorded(0);
    EXPECT_STREQ(line->mText, "TOO MANY PRIMITIVES ! ! !");
    EXPECT_EQ(line->mX, 500);
    EXPECT_EQ(line->mY, 480);
    Vyk::Debug::DebugOverlay::SetRecording(false);
}

// ---- geometry ----

class GrindGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        zt::collision::InitializeVTables();
        zt::collision::Volume::InitializeVTable();
        jungle = jungletest::MakeJungle();
    }
    // A box of the ground with its surface.
    void Box(const Vec& centre, const Vec& half, uint32_t surface) {
        auto* v = new (maker.Block(sizeof(zt::collision::Volume))) zt::collision::Volume(zt::collision::VOLUMETYPEBOX);
        static_cast<zt::collision::BoxVolume*>(v)->SetDimensions(half);
        zt::math::fpu::Matrix44AffineTemplate<float> at = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        at.wAxis = centre;
        v->SetTransform(at);
        v->surfaceID = surface;
        ASSERT_TRUE(jungle->mGroundPool.InsertAssembly(maker.Ground(v), zt::physics::STATIC_BODY));
    }
    static constexpr float kDeg = 180.0f / std::numbers::pi_v<float>;
    worldtest::AssemblyMaker maker;
    std::unique_ptr<Jungle> jungle;
};

TEST_F(GrindGeometryTest, ALoneRailIsAThinSlipperyMetalRail) {
    const GrindPrimitive rail{{0, 1, -2}, {0, 1, 2}, nullptr, 0, 0};
    const GrindGeometry g = GrindGeometryAnalyzer::CalcGrindGeometry(rail, {0.3f, 1.2f, 0.5f}, *jungle, 0.3f);
    EXPECT_FALSE(g.mUncertain);
    EXPECT_EQ(g.mGrindGeometryType, GRIND_GEOMETRY_TYPE_THIN_RAIL);
    EXPECT_FALSE(g.mIsApex);
    EXPECT_FALSE(g.mIsCurb);
    EXPECT_EQ(g.mGrindSurfaceInfo.mPhysicsSurfaceType, ePhysicsSurfaceType_Slippery);
    EXPECT_EQ(g.mGrindSurfaceInfo.mAudioSurfaceType, eAudioSurfaceType_MetalSolidRound1);
    EXPECT_EQ(g.mUpmostNormal, Vec(0, 1, 0));
    EXPECT_EQ(g.mPrimitiveDir, Vec(0, 0, 1));
    // The side points are the far probes' lower ends, beside the projected point (0, 1, 0.5).
    EXPECT_NEAR(g.mLine1HitPos.x, 0.3f, 1e-6f);
    EXPECT_NEAR(g.mLine1HitPos.y, 1.0f - 1.06f * 0.3f, 1e-6f);
    EXPECT_NEAR(g.mLine2HitPos.x, -0.3f, 1e-6f);
    EXPECT_NEAR(g.mLine1HitPos.z, 0.5f, 1e-6f);
    EXPECT_NEAR(g.mLoNormalLimitAngle * kDeg, 149.3f, 0.05f);
    EXPECT_NEAR(g.mHiNormalLimitAngle * kDeg, 210.7f, 0.05f);
    const Vec tilted = GrindPrediction::CalcTiltedUpmostNormal(g);
    EXPECT_NEAR(tilted.y, 1.0f, 1e-6f);

    PossibleGrindOrientations o;
    const Vec up = GrindPrediction::FindBestGrindUpVectorOnLanding(rail, {1, 1.2f, 0}, {0, 1, 0}, *jungle, &o, 0.3f);
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);
    EXPECT_EQ(o.mIsGarbage, 0);
    EXPECT_EQ(o.mGrindGeometryType, GRIND_GEOMETRY_TYPE_THIN_RAIL);
    // Board across the rail, the tipslide leaning 20 degrees off it towards the deck's side.
    EXPECT_NEAR(std::fabs(o.mBoardslideDir.x), 1.0f, 1e-6f);
    EXPECT_NEAR(std::acos(std::clamp(std::fabs(o.mTipslideDir.x), 0.0f, 1.0f)) * kDeg, 20.0f, 0.01f);
    EXPECT_GT(o.mTipslideDir.x, 0.0f) << "towards the deck";
}

TEST_F(GrindGeometryTest, ALedgeWithTheRightDropIsACurb) {
    // The rail runs along z on the top edge of a ledge that reaches out over +x; its top lies
    // 1 cm above the rail. On the other side the ground lies `drop` below.
    struct Case {
        float drop;
        bool curb;
    };
    for (const Case c : {Case{0.22f, true}, Case{0.25f, false}}) {
        SetUp();
        Box({0.5f, -0.49f, 0}, {0.5f, 0.5f, 3}, 0x083);
        Box({-0.6f, -0.5f - c.drop, 0}, {0.5f, 0.5f, 3}, 0x081);
        const GrindPrimitive rail{{0, 0, -2}, {0, 0, 2}, nullptr, 0, 0};
        const GrindGeometry g = GrindGeometryAnalyzer::CalcGrindGeometry(rail, {0, 0, 0}, *jungle, 0.3f);
        EXPECT_EQ(g.mGrindGeometryType, GRIND_GEOMETRY_TYPE_LEDGE) << c.drop;
        EXPECT_EQ(g.mIsCurb, c.curb) << c.drop;
        EXPECT_EQ(g.mHighSideDir, Vec(1, 0, 0));
        if (c.curb) {
            EXPECT_EQ(g.mGrindSurfaceInfo.mPhysicsSurfaceType, ePhysicsSurfaceType_Rough);
            EXPECT_EQ(g.mGrindSurfaceInfo.mAudioSurfaceType, eAudioSurfaceType_ConcreteRough);
        } else {
            EXPECT_EQ(g.mGrindSurfaceInfo.mAudioSurfaceType, eAudioSurfaceType_ConcretePolished) << "the ledge's own";
            EXPECT_EQ(g.mGrindSurfaceInfo.mPhysicsSurfaceType, ePhysicsSurfaceType_Smooth);
        }
        EXPECT_NEAR(g.mLine1HitPos.y, 0.01f, 1e-5f);
        EXPECT_NEAR(g.mLine2HitPos.y, -c.drop, 1e-5f);
    }
}

TEST_F(GrindGeometryTest, VerticalAndPointPrimitivesAreUncertain) {
    for (const GrindPrimitive& p : {GrindPrimitive{{0, 0, 0}, {0, 2, 0}, nullptr, 0, 0},
                                    GrindPrimitive{{1, 1, 1}, {1, 1, 1}, nullptr, 0, 0}}) {
        const GrindGeometry g = GrindGeometryAnalyzer::CalcGrindGeometry(p, {0.5f, 1, 0}, *jungle, 0.3f);
        EXPECT_TRUE(g.mUncertain);
        EXPECT_EQ(g.mUpmostNormal, Vec(0, 0, 1));
        EXPECT_EQ(g.mLine1HitPos, Vec(0.8f, 1, 0));
        EXPECT_EQ(g.mLoNormalLimitAngle, 0.0f);
        EXPECT_EQ(g.mGrindSurfaceInfo.mPhysicsSurfaceType, ePhysicsSurfaceType_Smooth);
        PossibleGrindOrientations o;
        const Vec up = GrindPrediction::FindBestGrindUpVectorOnLanding(p, {0, 0, 0}, {0.5f, 1, 0}, *jungle, &o, 0.3f);
        EXPECT_EQ(up, Vec(0, 1, 0));
        EXPECT_EQ(o.mIsGarbage, 1);
        EXPECT_EQ(o.mBackslashDir, Vec(-1, 0, 0));
    }
}

TEST(GrindTiltedNormal, OutsideTheRangeTheNearerLimitWins) {
    GrindGeometry g;
    g.mUpmostNormal = Vec(0, 1, 0);
    g.mPrimitiveDir = Vec(0, 0, 1);
    struct Case {
        float lo, hi;  // degrees
        float expectDeg;  // angle of the result from up, signed by x
    };
    // Rotating -U about z by a: at 180 it is up; 150 leans one way, 210 the other.
    const Case cases[] = {{150, 210, 0}, {100, 150, 30}, {200, 250, -20}, {200, 160, 0}};
    for (const Case& c : cases) {
        g.mLoNormalLimitAngle = c.lo * kPi / 180, g.mHiNormalLimitAngle = c.hi * kPi / 180;
        const Vec n = GrindPrediction::CalcTiltedUpmostNormal(g);
        const float angle = std::atan2(n.x, n.y) * 180 / kPi;
        EXPECT_NEAR(std::fabs(angle), std::fabs(c.expectDeg), 0.01f) << c.lo << " " << c.hi;
        EXPECT_NEAR(n.x * n.x + n.y * n.y, 1.0f, 1e-5f);
    }
}

}  // namespace
