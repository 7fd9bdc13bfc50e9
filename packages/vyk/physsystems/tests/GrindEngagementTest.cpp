// How a grind start takes the rail, from a scripted processed input and grind record: the
// velocity kept by kind, the impacts and crossings that are wipeouts instead, off balance on the
// ground and in the air, and the tipslide grab.

#include <gtest/gtest.h>

#include <cmath>

#include "physdata/GrindRecords.h"
#include "physdata/ProcessedPhysIn.h"
#include "physsystems/GrindEngagement.h"
#include "physsystems/Wipeout.h"

namespace {

using namespace Vyk::Physics;
using Vec3 = zt::math::fpu::Vector3Template<float>;

constexpr float kNoImpactLimit = 1.0e9f;

// The along-rail share by the vertical approach held at `share`; impacts never too hard.
GrindEngagementTuning Flat(float share = 0.0f, float impactLimit = kNoImpactLimit) {
    GrindEngagementTuning t;
    for (int i = 0; i < 4; ++i) t.mGroundEngageGraph.mX[i] = float(i) - 1.0f, t.mGroundEngageGraph.mY[i] = share;
    t.mGrindImpactWipeoutSpeed = impactLimit;
    return t;
}

int RaisedCount(const Wipeout& w) {
    int n = 0;
    for (bool r : w.mWipeoutRequest) n += r ? 1 : 0;
    return n;
}

class GrindEngagementTest : public ::testing::Test {
protected:
    void SetUp() override {
        input.mUpVector = Vec3(0, 1, 0);
        input.mDeckSpeed = 5.0f;
        In(PHYSICS_STATE_PHYSICS_GROUND);
    }
    void In(ePhysicsState state) {
        input.mPhysicsState = input.mCurrentPhysicsState = state;
        input.mPhysicsCategory = PhysicsCategoryOf(state);
    }
    // A grind of the kind found on a rail along x, its normal up.
    static GrindInvestigation Found(eGrindType type, eGrindGeometryType geometry = GRIND_GEOMETRY_TYPE_THIN_RAIL) {
        GrindInvestigation inv;
        inv.mIsGrindPossible = true;
        inv.mGrindType = type;
        inv.mGrindDir = inv.mPrimitiveTangent = Vec3(1, 0, 0);
        inv.mGrindNormal = Vec3(0, 1, 0);
        inv.mGrindGeometry.mGrindGeometryType = geometry;
        inv.mGrindGeometry.mUpmostNormal = Vec3(0, 1, 0);
        inv.mGrindGeometry.mHighSideDir = Vec3(0, 0, 1);
        return inv;
    }

    ProcessedPhysIn input;
    Wipeout wipeout{nullptr, nullptr, nullptr, nullptr, &input, DefaultWipeoutTuning()};
};

TEST_F(GrindEngagementTest, FromTheGroundTheAlongRailShareIsKeptByKind) {
    struct Case {
        eGrindType type;
        bool dropIn;    // balance held on a slow deck
        float graph;    // the along-rail share by the vertical approach
        float kept;     // k' of the velocity across the rail taken away
    };
    const Case cases[] = {
        {GRIND_TYPE_5050, false, 0.0f, 0.2f},       {GRIND_TYPE_BOARDSLIDE, false, 0.0f, 0.1f},
        {GRIND_TYPE_TIPSLIDE, false, 0.0f, 0.4f},   {GRIND_TYPE_5_O, false, 0.0f, 0.2f},
        {GRIND_TYPE_BACKSLASH, false, 0.0f, 0.2f},  {GRIND_TYPE_TIPSLIDE, true, 0.0f, 1.0f},
        {GRIND_TYPE_BACKSLASH, true, 0.0f, 1.0f},   {GRIND_TYPE_5050, true, 0.0f, 0.2f},  // drop-in: tips only
        {GRIND_TYPE_5050, false, 0.5f, 0.6f},       {GRIND_TYPE_BOARDSLIDE, false, 1.0f, 1.0f},
        {GRIND_TYPE_TIPSLIDE, false, 2.0f, 1.0f},  // never more than all of it
    };
    for (const Case& c : cases) {
        GrindEngagement engagement(&input, &wipeout, Flat(c.graph));
        input.mBalance = c.dropIn ? 0.5f : 0.0f;
        input.mDeckSpeed = c.dropIn ? 1.2f : 5.0f;
        input.mVelocity = Vec3(3, 0, 4);
        GrindInvestigation inv = Found(c.type);
        const Vec3 change = engagement.DecideEngagement(inv);
        EXPECT_TRUE(inv.mShouldGrindStateEngage);
        EXPECT_FLOAT_EQ(inv.mEngagementVelocity.x, 3.0f) << c.type;
        EXPECT_NEAR(inv.mEngagementVelocity.z, 4.0f * (1.0f - c.kept), 1e-6f) << c.type << " " << c.graph;
        EXPECT_NEAR(change.z, -4.0f * c.kept, 1e-6f);
        EXPECT_NEAR(change.x, 0.0f, 1e-6f);
    }
}

TEST_F(GrindEngagementTest, TheDropConditionIsBalanceHeldOnASlowDeck) {
    GrindEngagement engagement(&input, &wipeout, Flat());
    struct Case {
        float balance, deckSpeed;
        bool drop;
    };
    for (const Case c : {Case{0.5f, 1.44f, true}, Case{-0.1f, 0.0f, true}, Case{0.5f, 1.45f, false}, Case{0.0f, 0.5f, false}}) {
        input.mBalance = c.balance;
        input.mDeckSpeed = c.deckSpeed;
        EXPECT_EQ(engagement.DropCondition(), c.drop) << c.balance << " " << c.deckSpeed;
    }
}

TEST_F(GrindEngagementTest, FromTheAirTheCentreOfMassLosesItsSidewaysShare) {
    struct Case {
        eGrindType type;
        float k;
    };
    for (const Case c : {Case{GRIND_TYPE_5050, 0.4f}, Case{GRIND_TYPE_BOARDSLIDE, 0.2f}, Case{GRIND_TYPE_TIPSLIDE, 0.8f},
                         Case{GRIND_TYPE_5_O, 0.4f}, Case{GRIND_TYPE_BACKSLASH, 0.8f}}) {
        In(PHYSICS_STATE_KNOWN_AIR);
        GrindEngagement engagement(&input, &wipeout, Flat(1.0f));  // the ground's graph takes no part
        input.mVelocity = Vec3(9, 9, 9);
        input.mCentreOfMassVelocity = Vec3(3, -2, 4);
        GrindInvestigation inv = Found(c.type);
        const Vec3 change = engagement.DecideEngagement(inv);
        // Across the rail is z (the normal up, the rail along x); the fall is kept.
        EXPECT_EQ(inv.mEngagementVelocity.x, 3.0f);
        EXPECT_EQ(inv.mEngagementVelocity.y, -2.0f);
        EXPECT_NEAR(inv.mEngagementVelocity.z, 4.0f * (1.0f - c.k), 1e-6f) << c.type;
        EXPECT_NEAR(change.z, -4.0f * c.k, 1e-6f);
    }
}

TEST_F(GrindEngagementTest, OffBalanceOnTheGroundDropsTheGrindAndInTheAirIsAWipeout) {
    struct Case {
        ePhysicsState state;
        float upAlongRail;
        bool possible, wipeout;
    };
    const Case cases[] = {
        {PHYSICS_STATE_PHYSICS_GROUND, 0.6f, false, false},
        {PHYSICS_STATE_PHYSICS_AIR, 0.6f, false, true},
        {PHYSICS_STATE_KNOWN_AIR, -0.6f, false, true},
        {PHYSICS_STATE_PHYSICS_AIR, 0.5f, true, false},  // exactly 0.5 is still balanced
    };
    for (const Case& c : cases) {
        In(c.state);
        Wipeout w(nullptr, nullptr, nullptr, nullptr, &input, DefaultWipeoutTuning());
        input.mIsWipingOut = false;
        input.mUpVector = Vec3(c.upAlongRail, std::sqrt(1.0f - c.upAlongRail * c.upAlongRail), 0);
        input.mVelocity = input.mCentreOfMassVelocity = Vec3(5, 0, 0);
        GrindEngagement engagement(&input, &w, Flat());
        GrindInvestigation inv = Found(GRIND_TYPE_5050);
        engagement.Update(inv);
        EXPECT_EQ(inv.mIsGrindPossible, c.possible) << c.state << " " << c.upAlongRail;
        EXPECT_EQ(inv.mShouldGrindStateEngage, c.possible);
        EXPECT_EQ(w.mWipeoutRequest[WIPEOUT_GRIND_OFF_BALANCE], c.wipeout);
        EXPECT_EQ(input.mIsWipingOut, c.wipeout);
        EXPECT_EQ(RaisedCount(w), c.wipeout ? 1 : 0);
        EXPECT_EQ(inv.mGrindImpactSpeed, 0.0f);
    }
}

TEST_F(GrindEngagementTest, OnlyTheGroundAndTheAirEngage) {
    for (ePhysicsState s : {PHYSICS_STATE_GRIND_5050, PHYSICS_STATE_NONSPECIFIC, PHYSICS_STATE_WIPEOUT_GROUND}) {
        In(s);
        GrindEngagement engagement(&input, &wipeout, Flat(0.0f, 0.0f));
        input.mVelocity = Vec3(0, 0, 20);
        GrindInvestigation inv = Found(GRIND_TYPE_5050);
        inv.mShouldGrindStateEngage = true;
        inv.mGrindImpactSpeed = 3.0f;
        engagement.Update(inv);
        EXPECT_FALSE(inv.mShouldGrindStateEngage) << s;
        EXPECT_TRUE(inv.mIsGrindPossible) << s;
        EXPECT_EQ(inv.mGrindImpactSpeed, 0.0f);
        EXPECT_EQ(inv.mEngagementVelocity, Vec3(0, 0, 0));
    }
    EXPECT_EQ(RaisedCount(wipeout), 0);
}

TEST_F(GrindEngagementTest, AHardImpactIsAWipeout) {
    struct Case {
        float limit;
        bool wipeout;
    };
    // Across the rail at 4: the 50-50 takes 0.2 of it, a change of 0.8.
    for (const Case c : {Case{0.79f, true}, Case{0.81f, false}}) {
        Wipeout w(nullptr, nullptr, nullptr, nullptr, &input, DefaultWipeoutTuning());
        input.mIsWipingOut = false;
        input.mVelocity = Vec3(3, 0, 4);
        GrindEngagement engagement(&input, &w, Flat(0.0f, c.limit));
        GrindInvestigation inv = Found(GRIND_TYPE_5050);
        engagement.Update(inv);
        EXPECT_NEAR(inv.mGrindImpactSpeed, 0.8f, 1e-6f);
        EXPECT_EQ(w.mWipeoutRequest[WIPEOUT_GRIND_IMPACT], c.wipeout) << c.limit;
        EXPECT_EQ(inv.mIsGrindPossible, !c.wipeout);
        EXPECT_EQ(input.mIsWipingOut, c.wipeout);
    }
}

TEST_F(GrindEngagementTest, CrossingARailFastIsAWipeout) {
    struct Case {
        eGrindGeometryType geometry;
        Vec3 velocity;
        bool wipeout;
    };
    const Case cases[] = {
        {GRIND_GEOMETRY_TYPE_THIN_RAIL, Vec3(2, 0, 7.01f), true},
        {GRIND_GEOMETRY_TYPE_THIN_RAIL, Vec3(2, 0, -7.01f), true},
        {GRIND_GEOMETRY_TYPE_THIN_RAIL, Vec3(2, 0, 7.0f), false},   // exactly 7 is not above it
        {GRIND_GEOMETRY_TYPE_THIN_RAIL, Vec3(2, -9, 6.9f), false},  // the fall is not across
        {GRIND_GEOMETRY_TYPE_LEDGE, Vec3(2, 0, 7.5f), true},        // toward the high side (+z)
        {GRIND_GEOMETRY_TYPE_LEDGE, Vec3(2, 0, -7.5f), false},      // onto the ledge from its top
        {GRIND_GEOMETRY_TYPE_FAT_RAIL, Vec3(2, 0, -7.5f), false},
    };
    for (const Case& c : cases) {
        Wipeout w(nullptr, nullptr, nullptr, nullptr, &input, DefaultWipeoutTuning());
        input.mVelocity = c.velocity;
        GrindEngagement engagement(&input, &w, Flat());
        GrindInvestigation inv = Found(GRIND_TYPE_5050, c.geometry);
        engagement.Update(inv);
        EXPECT_EQ(w.mWipeoutRequest[WIPEOUT_GRIND_CROSSING_SPEED], c.wipeout) << c.geometry << " " << c.velocity.z;
        EXPECT_EQ(inv.mIsGrindPossible, !c.wipeout);
        EXPECT_EQ(RaisedCount(w), c.wipeout ? 1 : 0);
    }
}

TEST_F(GrindEngagementTest, ATipslideFromAFastFiveOhOrLooseStateIsGrabbedForEightSteps) {
    struct Case {
        ePhysicsState state;
        float deckSpeed;
        bool grabbed;
    };
    const Case cases[] = {{PHYSICS_STATE_GRIND_5_O, 2.0f, true},
                          {PHYSICS_STATE_NONSPECIFIC, 2.0f, true},
                          {PHYSICS_STATE_GRIND_5_O, 1.8f, false},
                          {PHYSICS_STATE_GRIND_TIPSLIDE, 3.0f, false},
                          {PHYSICS_STATE_GRIND_5050, 3.0f, false}};
    for (const Case& c : cases) {
        In(c.state);
        input.mDeckSpeed = c.deckSpeed;
        GrindEngagement engagement(&input, &wipeout, Flat());
        GrindInvestigation inv = Found(GRIND_TYPE_TIPSLIDE);
        engagement.ConsiderGrabbingTipslide(inv);
        EXPECT_EQ(inv.mGrabTipslide, c.grabbed) << c.state << " " << c.deckSpeed;
        if (!c.grabbed) continue;
        // Then no tipslide: seven more steps grabbed, none after.
        int more = 0;
        for (int i = 0; i < 20; ++i) {
            GrindInvestigation nothing;
            engagement.ConsiderGrabbingTipslide(nothing);
            more += nothing.mGrabTipslide ? 1 : 0;
        }
        EXPECT_EQ(more, 7);
        EXPECT_EQ(engagement.GetTipslideGrabTimer(), 0);
    }
    // Another kind from a fast 5-0 grabs nothing.
    In(PHYSICS_STATE_GRIND_5_O);
    input.mDeckSpeed = 3.0f;
    GrindEngagement engagement(&input, &wipeout, Flat());
    GrindInvestigation boardslide = Found(GRIND_TYPE_BOARDSLIDE);
    engagement.ConsiderGrabbingTipslide(boardslide);
    EXPECT_FALSE(boardslide.mGrabTipslide);
}

}  // namespace
