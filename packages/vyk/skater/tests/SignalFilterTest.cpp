#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "skater/SignalFilter.h"

namespace {

using namespace Vyk::Behaviours;
using Vyk::Conditions::InAngle;

TEST(SignalFilter, ParseFilterNames) {
    struct Row {
        const char* name;
        eFilter filter;
    };
    const Row rows[] = {
        {"negate", FILTER_NEGATE},         {"abs", FILTER_ABS},
        {"oneMinus", FILTER_ONE_MINUS},    {"clamp", FILTER_CLAMP},
        {"angleFlip", FILTER_ANGLE_FLIP},  {"angleRot90", FILTER_ANGLE_ROT90},
        {"angleRotN90", FILTER_ANGLE_ROTN90}, {"ANGLEFLIP", FILTER_ANGLE_FLIP},
        {"OneMinus", FILTER_ONE_MINUS},    {"none", FILTER_NONE},
        {"", FILTER_NONE},                 {"negated", FILTER_NONE},
        {"angleRot", FILTER_NONE},
    };
    for (const Row& r : rows) EXPECT_EQ(ParseFilter(Util::FastString<30>(r.name)), r.filter) << r.name;
}

TEST(SignalFilter, ApplyFilterValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        eFilter filter;
        float in, out;
    };
    const Row rows[] = {
        {FILTER_NONE, 0.3f, 0.3f},
        {FILTER_NEGATE, 0.3f, -0.3f},
        {FILTER_NEGATE, -2.0f, 2.0f},
        {FILTER_ABS, -0.4f, 0.4f},
        {FILTER_ABS, 0.4f, 0.4f},
        {FILTER_ONE_MINUS, 0.25f, 0.75f},
        {FILTER_ONE_MINUS, -0.25f, -0.75f},
        {FILTER_ONE_MINUS, 0.0f, 1.0f},
        {FILTER_ONE_MINUS, -0.0f, 1.0f},  // -0 counts as not negative
        {FILTER_CLAMP, -0.5f, 0.0f},
        {FILTER_CLAMP, 0.5f, 0.5f},
        {FILTER_CLAMP, 1.5f, 1.0f},
        {FILTER_ANGLE_FLIP, kPi / 4, 3 * kPi / 4},
        {FILTER_ANGLE_FLIP, -kPi / 4, -3 * kPi / 4},
        {FILTER_ANGLE_FLIP, -0.0f, kPi},
        {FILTER_ANGLE_ROT90, kPi / 2, 0.0f},
        {FILTER_ANGLE_ROT90, -3 * kPi / 4, 3 * kPi / 4},  // wrapped
        {FILTER_ANGLE_ROTN90, 3 * kPi / 4, -3 * kPi / 4},  // wrapped
        {FILTER_ANGLE_ROTN90, 0.0f, kHalfPi},
        {eFilter(99), 0.7f, 0.7f},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(ApplyFilter(r.filter, r.in), r.out, 1e-6f) << int(r.filter) << " of " << r.in;
    // A NaN passes every filter as NaN, except abs, which keeps it NaN too.
    for (int f = FILTER_NONE; f <= FILTER_ANGLE_ROTN90; ++f) EXPECT_TRUE(std::isnan(ApplyFilter(eFilter(f), nan))) << f;
}

TEST(SignalFilter, PiConstantsAreTheSinglePrecisionOnes) {
    EXPECT_EQ(kPi, 3.14159274f);
    EXPECT_EQ(kHalfPi, 1.57079637f);
    EXPECT_EQ(kTwoPi, 6.28318548f);
}

TEST(SignalFilter, InAngleWindows) {
    struct Row {
        float x, y, start, end;
        bool inside;
    };
    const Row rows[] = {
        {0.0f, 0.0f, 350.0f, 10.0f, true},   // the null vector points at 0
        {0.0f, 0.0f, 10.0f, 350.0f, false},
        {1.0f, 0.0f, 350.0f, 10.0f, true},
        {1.0f, -0.1f, 350.0f, 10.0f, true},  // just below the axis wraps to ~354 degrees
        {1.0f, 0.1f, 350.0f, 10.0f, true},
        {0.0f, 1.0f, 350.0f, 10.0f, false},
        {1.0f, -1.0f, 300.0f, 330.0f, true},  // 315 degrees
        {1.0f, 1.0f, 300.0f, 330.0f, false},
        {1.0f, 0.0f, 0.0f, 90.0f, true},      // both ends inclusive
        {-1.0f, 0.0f, 90.0f, 180.0f, true},
        {0.0f, -1.0f, 0.0f, 180.0f, false},
        {-1.0f, -1.0f, 180.0f, 270.0f, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(InAngle(r.x, r.y, r.start, r.end), r.inside) << r.x << "," << r.y << " in " << r.start << "-" << r.end;
}

}  // namespace
