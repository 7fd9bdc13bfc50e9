#include <gtest/gtest.h>

#include <cmath>

#include "physsystems/GrindUtils.h"

namespace {

using namespace Vyk::Physics;
using Vec3 = GrindUtils::Vec3;

void ExpectVec(const Vec3& a, const Vec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(GrindUtilsTest, TheUpmostNormalIsAcrossTheRailAndNeverDown) {
    const float s = std::sqrt(0.5f);
    struct Case {
        Vec3 d, expected;
        const char* what;
    };
    const Case cases[] = {
        {Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), "level rail"},
        {Vec3(-1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), "level rail the other way"},
        {Vec3(s, s, 0.0f), Vec3(-s, s, 0.0f), "rail up at 45 degrees"},
        {Vec3(s, -s, 0.0f), Vec3(s, s, 0.0f), "rail down at 45 degrees"},
        {Vec3(0.0f, 1.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), "vertical"},
        {Vec3(0.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), "no direction"},
    };
    for (const Case& c : cases) ExpectVec(GrindUtils::CalcUpmostNormal(c.d), c.expected, c.what);
}

TEST(GrindUtilsTest, AZeroLengthPrimitiveHasNoDirection) {
    GrindPrimitive p{};
    p.mStartPoint = Vec3(1.0f, 2.0f, 3.0f);
    p.mEndPoint = Vec3(1.0f, 2.0f, 7.0f);
    ExpectVec(GrindUtils::CalcNormalizedGrindDir(p), Vec3(0.0f, 0.0f, 1.0f), "along z");
    p.mEndPoint = p.mStartPoint;
    const Vec3 none = GrindUtils::CalcNormalizedGrindDir(p);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
    EXPECT_FALSE(std::isnan(none.x));
}

TEST(GrindUtilsTest, ApproachesAreTheVerticalShareAcrossTheRail) {
    const Vec3 rail(1.0f, 0.0f, 0.0f);
    struct Case {
        Vec3 v;
        float vertical, slope;
    };
    const Case cases[] = {
        {Vec3(5.0f, 3.0f, 4.0f), 0.6f, 0.6f},     // along the rail does not count
        {Vec3(0.0f, -2.0f, 0.0f), -1.0f, -1.0f},  // straight down
        {Vec3(3.0f, 0.0005f, 0.0f), 0.0f, 0.0f},  // within both thresholds
        {Vec3(3.0f, 0.005f, 0.0f), 1.0f, 0.0f},   // past 0.001 but not 0.01
        {Vec3(3.0f, 0.001f, 0.0f), 0.0f, 0.0f},   // exactly the threshold is not longer
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GrindUtils::CalcVerticalApproach(rail, c.v), c.vertical, 1e-5f) << c.v.y;
        EXPECT_NEAR(GrindUtils::CalcApproachSlopeSine(rail, c.v), c.slope, 1e-5f) << c.v.y;
    }
}

TEST(GrindUtilsTest, TheDeadZoneIsCutOutAndTheRestStretched) {
    struct Case {
        float x, z, expected;
    };
    const Case cases[] = {
        {0.5f, 0.2f, 0.375f}, {-0.5f, 0.2f, -0.375f}, {0.2f, 0.2f, 0.0f}, {-0.1f, 0.2f, 0.0f},
        {1.0f, 0.2f, 1.0f},   {3.0f, 0.2f, 1.0f},     {-3.0f, 0.2f, -1.0f}, {0.7f, 0.0f, 0.7f},
        {1.0f, 1.0f, 0.0f},  // a zone over everything leaves nothing
    };
    for (const Case& c : cases) EXPECT_NEAR(GrindUtils::AdjustControlForDeadZone(c.x, c.z), c.expected, 1e-6f) << c.x << " " << c.z;
}

}  // namespace
