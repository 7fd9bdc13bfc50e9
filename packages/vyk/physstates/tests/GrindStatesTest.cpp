// The five grind states on the skeleton test rig, with the grind manager over the skate test
// level's rail and ledge: each step the manager publishes its grind record for a deck the script
// poses over the rail, then the state runs.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "code/main/vykattribsys/tests/VaultDisc.h"

#include "packages/vyk/physsystems/tests/GrindTestSupport.h"
#include "physout/PhysOut.h"
#include "physskateboard/SkateboardBody.h"
#include "physstates/PhysState_Grind.h"
#include "physstates/tests/StatesRig.h"
#include "physstates_base/PhysicalPlayerStateChanger.h"
#include "physsystems/GrindJumper.h"
#include "physsystems/GrindManager.h"
#include "physsystems/PhysSystemsTuning.h"
#include "scaffold/SyncLog.h"
#include "didarez/WorldPaths.h"
#include "didarez/WorldRender.h"
#include "tools/worlddata/LevelArena.h"

namespace {

using namespace Vyk::Physics;
using grindtest::DeckPose;
using grindtest::Vec;
using statestest::StatesRig;
namespace level = corvalo::tools::level;
namespace fpu = zt::math::fpu;
using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

// Both trucks over the rail, along it.
Mat On5050(float x = 0.0f) { return DeckPose(Vec(1, 0, 0), Vec(0, 1, 0), Vec(x, 0.43f, level::kSkateRailZ)); }

class GrindStatesTest : public grindtest::GrindLevelTest {
protected:
    void SetUp() override {
        GrindLevelTest::SetUp();
        r = std::make_unique<StatesRig>();
        changer = std::make_unique<PhysicalPlayerStateChanger>(&r->rig.out, &r->rig.input, r->rig.board.get(), nullptr,
                                                               DefaultAirStatesTuning());
        grinds = std::make_unique<GrindManager>(&r->rig.input, r->rig.board.get(), &r->wipeout, changer.get(),
                                                 &r->selector, DefaultGrindManagerTuning());
        GrindJumper* jumper = grinds->GetGrindJumper();
        auto make = [&](auto& state) {
            using T = typename std::remove_reference_t<decltype(state)>::element_type;
            state = std::make_unique<T>(&r->rig.input, &r->rig.reckoning, r->rig.board.get(), r->rig.skeleton.get(),
                                        &r->wipeout, &r->selector, jumper);
            state->UseTuning(DefaultGrindStateTuning());
        };
        make(boardslide);
        make(fiftyFifty);
        make(tipslide);
        make(fiveO);
        make(backslash);
        r->afterUpdate = [this](StatesRig& rig) {
            stuckRequested = rig.wipeout.mWipeoutRequest[WIPEOUT_GRIND_STUCK_EXIT];
        };
    }
    void TearDown() override {
        boardslide.reset();
        fiftyFifty.reset();
        tipslide.reset();
        fiveO.reset();
        backslash.reset();
        grinds.reset();
        changer.reset();
        r.reset();
        GrindLevelTest::TearDown();
    }

    PhysState_Grind_Common* Kind(ePhysicsState s) {
        switch (s) {
            case PHYSICS_STATE_GRIND_BOARDSLIDE: return boardslide.get();
            case PHYSICS_STATE_GRIND_5050: return fiftyFifty.get();
            case PHYSICS_STATE_GRIND_TIPSLIDE: return tipslide.get();
            case PHYSICS_STATE_GRIND_5_O: return fiveO.get();
            default: return backslash.get();
        }
    }

    // One step with the deck posed on the rail at `velocity`, the manager's record published as
    // the controller's input phase would, then `extra` on the processed input.
    void GrindStep(const Vec& velocity, const statestest::Script& extra = {}) {
        r->Step([&](ProcessedPhysIn& in) {
            in.mDeckTransform = pose;
            in.mVelocity = velocity;
            in.mDeckSpeed = fpu::Magnitude(velocity);
            grinds->Update();
            if (extra) extra(in);
        });
    }

    std::unique_ptr<StatesRig> r;
    std::unique_ptr<PhysicalPlayerStateChanger> changer;
    std::unique_ptr<GrindManager> grinds;
    std::unique_ptr<PhysState_Grind_Boardslide> boardslide;
    std::unique_ptr<PhysState_Grind_5050> fiftyFifty;
    std::unique_ptr<PhysState_Grind_Tipslide> tipslide;
    std::unique_ptr<PhysState_Grind_5_O> fiveO;
    std::unique_ptr<PhysState_Grind_Backslash> backslash;
    Mat pose = On5050();
    bool stuckRequested = false;
};

TEST_F(GrindStatesTest, TheRailIsFoundUnderThePosedDeck) {
    r->Enter(*fiftyFifty, PHYSICS_STATE_PHYSICS_GROUND);
    GrindStep(Vec(3, 0, 0));
    const GrindInvestigation& g = r->rig.input.mGrindInvestigation;
    ASSERT_TRUE(g.mIsGrindPossible);
    EXPECT_EQ(g.mGrindType, GRIND_TYPE_5050);
    EXPECT_NEAR(std::fabs(fiftyFifty->GetGrindDir().x), 1.0f, 1e-5f);
    EXPECT_NEAR(fiftyFifty->GetGrindNormal().y, 1.0f, 1e-4f);
    EXPECT_TRUE(r->OutputFinite());
}

// A grind longer than 60 steps ends as soon as the deck is slower than 0.15 m/s; a slow one of
// 60 steps or fewer does not end for slowness, and a fast one does not end.
TEST_F(GrindStatesTest, ASlowGrindEndsOnlyAfterMoreThan60Steps) {
    struct Case {
        float speed;
        int steps;
        eGrindSubstate expected;
    } cases[] = {
        {0.1f, 60, GRIND_SUBSTATE_CONTACT},  {0.1f, 61, GRIND_SUBSTATE_CONTACT},
        {0.1f, 62, GRIND_SUBSTATE_INVOLUNTARY_EXIT}, {0.15f, 80, GRIND_SUBSTATE_CONTACT},
        {3.0f, 80, GRIND_SUBSTATE_CONTACT},
    };
    for (const Case& c : cases) {
        r->Enter(*fiftyFifty, PHYSICS_STATE_PHYSICS_GROUND);
        for (int i = 0; i < c.steps; ++i) {
            GrindStep(Vec(c.speed, 0, 0), [](ProcessedPhysIn& in) { in.mGrindInvestigation.mBalanceRequestsAutoExit = false; });
        }
        EXPECT_EQ(fiftyFifty->GetGrindSubstate(), c.expected) << c.speed << " m/s, " << c.steps << " steps";
        EXPECT_EQ(fiftyFifty->GetFramesInGrind(), c.steps);
    }
}

// The player's exit starts the involuntary exit at once; its 36th step raises the stuck-exit
// wipeout and the 35th does not. There is no way back to contact.
TEST_F(GrindStatesTest, TheStuckExitWipeoutComesOnThe36thExitStep) {
    r->Enter(*fiveO, PHYSICS_STATE_PHYSICS_GROUND);
    for (int step = 1; step <= 37; ++step) {
        GrindStep(Vec(0.5f, 0, 0), [&](ProcessedPhysIn& in) { in.mExitIfInGrind = step == 1; });
        EXPECT_EQ(fiveO->GetGrindSubstate(), GRIND_SUBSTATE_INVOLUNTARY_EXIT) << step;
        EXPECT_EQ(fiveO->GetInvExitFrames(), step);
        EXPECT_EQ(stuckRequested, step >= 36) << step;
    }
    r->Enter(*fiveO, PHYSICS_STATE_PHYSICS_GROUND);
    EXPECT_EQ(fiveO->GetGrindSubstate(), GRIND_SUBSTATE_CONTACT);
    EXPECT_EQ(fiveO->GetInvExitFrames(), 0);
}

// The rail's friction: the kind's coefficient by geometry, the material factor by surface type,
// 1.9 on a curb, the rail's upward normal, 0.48 and the manager's time scalar.
TEST_F(GrindStatesTest, FrictionFollowsTheSurfaceTypeTheGeometryAndTheCurb) {
    r->Enter(*fiftyFifty, PHYSICS_STATE_PHYSICS_GROUND);
    GrindStep(Vec(3, 0, 0));
    struct Case {
        tPhysicsSurfaceType surface;
        eGrindGeometryType geometry;
        bool curb;
        float factor;  // coefficient x material x curb
    } cases[] = {
        {ePhysicsSurfaceType_Rough, GRIND_GEOMETRY_TYPE_THIN_RAIL, false, 50 * 1.7f},
        {ePhysicsSurfaceType_Slow, GRIND_GEOMETRY_TYPE_THIN_RAIL, false, 50 * 2.6f},
        {ePhysicsSurfaceType_Slippery, GRIND_GEOMETRY_TYPE_THIN_RAIL, false, 50 * 0.6f},
        {ePhysicsSurfaceType_VerySlow, GRIND_GEOMETRY_TYPE_THIN_RAIL, false, 50 * 4.0f},
        {ePhysicsSurfaceType_Unrideable, GRIND_GEOMETRY_TYPE_THIN_RAIL, false, 50 * 5.0f},
        {ePhysicsSurfaceType_Undefined, GRIND_GEOMETRY_TYPE_THIN_RAIL, false, 50 * 1.3f},
        {ePhysicsSurfaceType_Smooth, GRIND_GEOMETRY_TYPE_THIN_RAIL, false, 50 * 1.3f},
        {ePhysicsSurfaceType_DoNotAlign, GRIND_GEOMETRY_TYPE_THIN_RAIL, false, 50 * 1.3f},
        {ePhysicsSurfaceType_Stair, GRIND_GEOMETRY_TYPE_THIN_RAIL, false, 50 * 1.3f},
        {ePhysicsSurfaceType_Rough, GRIND_GEOMETRY_TYPE_THIN_RAIL, true, 50 * 1.7f * 1.9f},
        {ePhysicsSurfaceType_Smooth, GRIND_GEOMETRY_TYPE_FAT_RAIL, false, 40 * 1.3f},
        {ePhysicsSurfaceType_Smooth, GRIND_GEOMETRY_TYPE_LEDGE, true, 40 * 1.3f * 1.9f},
    };
    ProcessedPhysIn& in = r->rig.input;
    GrindGeometry& geo = in.mGrindInvestigation.mGrindGeometry;
    geo.mUpmostNormal = Vec(0, 0.8f, 0.6f);
    in.mGrindInvestigation.mFrictionTimeScalar = 1.25f;
    in.mVelocity = Vec(2, 5, 0);  // the part along the grind normal (up) does not rub
    for (const Case& c : cases) {
        geo.mGrindSurfaceInfo.mPhysicsSurfaceType = c.surface;
        geo.mGrindGeometryType = c.geometry;
        geo.mIsCurb = c.curb;
        const Vec f = fiftyFifty->ApplyFriction(50, 40, 40);
        const float expected = c.factor * 0.8f * 0.48f * 1.25f;
        EXPECT_NEAR(f.x, -expected, expected * 1e-4f) << int(c.surface) << " " << int(c.geometry) << " " << c.curb;
        EXPECT_NEAR(f.y, 0.0f, 1e-4f);
        EXPECT_NEAR(f.z, 0.0f, 1e-4f);
    }
    // A rail whose top faces down gives no friction.
    geo.mUpmostNormal = Vec(0, -1, 0);
    EXPECT_EQ(fpu::Magnitude(fiftyFifty->ApplyFriction(50, 40, 40)), 0.0f);
}

TEST_F(GrindStatesTest, NoFrictionAtASlidingSpeedOf0001) {
    r->Enter(*backslash, PHYSICS_STATE_PHYSICS_GROUND);
    GrindStep(Vec(3, 0, 0));
    ProcessedPhysIn& in = r->rig.input;
    in.mGrindInvestigation.mGrindGeometry.mUpmostNormal = Vec(0, 1, 0);
    in.mGrindInvestigation.mFrictionTimeScalar = 1.0f;
    const struct {
        Vec velocity;
        bool rubs;
    } cases[] = {
        {Vec(0.001f, 0, 0), false}, {Vec(0.001f, 4, 0), false}, {Vec(0, 0, 0), false}, {Vec(0.0011f, 0, 0), true},
    };
    for (const auto& c : cases) {
        in.mVelocity = c.velocity;
        const Vec f = backslash->ApplyFriction(70, 80, 80);
        EXPECT_EQ(fpu::Magnitude(f) > 0.0f, c.rubs) << c.velocity.x << " " << c.velocity.y;
        EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z));
    }
}

// Each kind's exit nudge pushes off the rail only while the velocity along the push is below its
// limit; on the thin rail it pushes sideways, away from the rail toward the deck's side.
TEST_F(GrindStatesTest, TheExitNudgeStopsAtItsSpeedLimit) {
    struct Case {
        ePhysicsState kind;
        eGrindGeometryType geometry;
        float limit;
        float force;
    } cases[] = {
        {PHYSICS_STATE_GRIND_5050, GRIND_GEOMETRY_TYPE_THIN_RAIL, 1.0f, 100.0f},
        {PHYSICS_STATE_GRIND_TIPSLIDE, GRIND_GEOMETRY_TYPE_THIN_RAIL, 0.75f, 100.0f},
        {PHYSICS_STATE_GRIND_5_O, GRIND_GEOMETRY_TYPE_THIN_RAIL, 0.9f, 120.0f},
        {PHYSICS_STATE_GRIND_BACKSLASH, GRIND_GEOMETRY_TYPE_THIN_RAIL, 0.75f, 100.0f},
        {PHYSICS_STATE_GRIND_BOARDSLIDE, GRIND_GEOMETRY_TYPE_THIN_RAIL, 30.0f, 470.0f},
        {PHYSICS_STATE_GRIND_BOARDSLIDE, GRIND_GEOMETRY_TYPE_LEDGE, 0.75f, 90.0f},
    };
    for (const Case& c : cases) {
        PhysState_Grind_Common& s = *Kind(c.kind);
        r->Enter(s, PHYSICS_STATE_PHYSICS_GROUND);
        // The record written as the manager writes it over the rail, whatever the kind's entry
        // rules make of a deck posed along it.
        GrindStep(Vec(2, 0, 0), [](ProcessedPhysIn& in) {
            in.mExitIfInGrind = true;
            in.mGrindInvestigation.mGrindDir = Vec(1, 0, 0);
            in.mGrindInvestigation.mGrindNormal = Vec(0, 1, 0);
            in.mGrindInvestigation.mPrimitiveLocation = grindtest::kRailTop;
        });
        ASSERT_EQ(s.GetGrindSubstate(), GRIND_SUBSTATE_INVOLUNTARY_EXIT);
        ProcessedPhysIn& in = r->rig.input;
        in.mDeckTransform.wAxis.z = in.mGrindInvestigation.mPrimitiveLocation.z + 0.05f;  // a little to +z of the rail
        GrindGeometry& geo = in.mGrindInvestigation.mGrindGeometry;
        geo.mGrindGeometryType = c.geometry;
        geo.mHighSideDir = Vec(0, 0, -1);  // so the ledge pushes to +z as well
        const Vec away = s.GetGrindSkew().z > 0.0f ? s.GetGrindSkew() : -s.GetGrindSkew();
        ASSERT_NEAR(away.z, 1.0f, 1e-4f);
        // Through the kind's own exit behaviour, read back from the deck's force.
        for (float along : {c.limit - 0.01f, c.limit, c.limit + 0.5f}) {
            in.mVelocity = Vec(2, 0, 0) + away * along;
            r->DeckBody().ResetForces();
            const Vec before = r->DeckBody().mForce;
            s.Update_InvoluntaryExit();
            const Vec pushed = r->DeckBody().mForce - before;
            EXPECT_EQ(pushed.z > 0.0f, along < c.limit) << s.GetTypeString() << " at " << along;
            const Vec f = s.ApplyExitNudge(c.force, c.limit, false, c.geometry == GRIND_GEOMETRY_TYPE_THIN_RAIL, 1.0f);
            if (along < c.limit) {
                EXPECT_NEAR(f.z, c.force, 1e-3f);
            } else {
                EXPECT_EQ(fpu::Magnitude(f), 0.0f);
            }
        }
    }
}

TEST_F(GrindStatesTest, EachKindNamesItsSubstatesAndNoneForTheInvalidOne) {
    struct Case {
        ePhysicsState kind;
        const char* contact;
        const char* exit;
        eGrindType type;
    } cases[] = {
        {PHYSICS_STATE_GRIND_BOARDSLIDE, "Grind Boardslide Contact", "Grind Boardslide Inv. Exit", GRIND_TYPE_BOARDSLIDE},
        {PHYSICS_STATE_GRIND_5050, "Grind 5050 Contact", "Grind 5050 Inv. Exit", GRIND_TYPE_5050},
        {PHYSICS_STATE_GRIND_TIPSLIDE, "Grind Tipslide Contact", "Grind Tipslide Inv. Exit", GRIND_TYPE_TIPSLIDE},
        {PHYSICS_STATE_GRIND_5_O, "Grind 5_O Contact", "Grind 5_O Inv. Exit", GRIND_TYPE_5_O},
        {PHYSICS_STATE_GRIND_BACKSLASH, "Grind Backslash Contact", "Grind Backslash Inv. Exit", GRIND_TYPE_BACKSLASH},
    };
    for (const Case& c : cases) {
        PhysState_Grind_Common& s = *Kind(c.kind);
        EXPECT_EQ(s.GetType(), c.kind);
        EXPECT_EQ(s.GetTypeString(GRIND_SUBSTATE_INVALID), nullptr);
        EXPECT_EQ(s.GetTypeString(GRIND_SUBSTATE_NUM), nullptr);
        EXPECT_EQ(s.GetTypeString(), nullptr) << "not entered yet";
        EXPECT_STREQ(s.GetTypeString(GRIND_SUBSTATE_CONTACT), c.contact);
        EXPECT_STREQ(s.GetTypeString(GRIND_SUBSTATE_INVOLUNTARY_EXIT), c.exit);
        r->Enter(s, PHYSICS_STATE_PHYSICS_GROUND);
        EXPECT_STREQ(s.GetTypeString(), c.contact);
        GrindStep(Vec(3, 0, 0));
        PhysOut& out = r->rig.out;
        EXPECT_EQ(out.mGrinds->mGrindType, c.type);
        EXPECT_EQ(out.mGrinds->mGrindSubstate, GRIND_SUBSTATE_CONTACT);
        EXPECT_FALSE(out.mGrinds->mIsLeavingGrind);
        EXPECT_FALSE(out.mPhysics->mIsImpulseForWipeout);
        EXPECT_FALSE(s.IsLeavingGrind());
        EXPECT_TRUE(r->OutputFinite()) << c.contact;
    }
}

// The grind section: the record's rail, the copied spline ids, the geometry's flags.
TEST_F(GrindStatesTest, TheOutputDescribesTheGrindWithTheCopiedSplineIds) {
    r->Enter(*fiftyFifty, PHYSICS_STATE_PHYSICS_GROUND);
    GrindStep(Vec(3, 0, 0));
    const GrindInvestigation& g = r->rig.input.mGrindInvestigation;
    ASSERT_TRUE(g.mIsGrindPossible);
    ASSERT_NE(g.mGrindPrimitive.mpSplineHeader, nullptr);
    const PhysOut_Grinds& o = *r->rig.out.mGrinds;
    EXPECT_EQ(o.mGrindPathedGuid, g.mGrindPrimitive.mSplineGuid);
    EXPECT_EQ(o.mGrindLocalGuid, g.mGrindPrimitive.mSplineGuidLocal);
    EXPECT_NE(o.mGrindPathedGuid, kNoSplineGuid);
    EXPECT_EQ(o.mGrindPosition, g.mPrimitiveLocation);
    EXPECT_EQ(o.mPrimitiveStartPos, g.mGrindPrimitive.mStartPoint);
    EXPECT_EQ(o.mPrimitiveEndPos, g.mGrindPrimitive.mEndPoint);
    EXPECT_EQ(o.mGrindSkew, fpu::Cross(g.mGrindDir, g.mGrindNormal));
    EXPECT_FALSE(o.mIsGrindingLedge);
    EXPECT_NEAR(o.mGrindCrouch, 0.0f, 1e-5f) << "the deck lies across the grind normal";
    EXPECT_FALSE(r->rig.out.mAir->mStateTriggeredJump);
}

// The holding forces from the record: coping assistance and the pin only while the gravity relief
// runs, the exit lean by its graph, the truck-control compensation along the normal.
TEST_F(GrindStatesTest, TheHoldingForcesFollowTheRecord) {
    r->Enter(*fiftyFifty, PHYSICS_STATE_PHYSICS_GROUND);
    GrindStep(Vec(3, 0, 0), [](ProcessedPhysIn& in) { in.mGrindInvestigation.mGrindNormal = Vec(0.6f, 0.8f, 0); });
    ProcessedPhysIn& in = r->rig.input;
    GrindInvestigation& g = in.mGrindInvestigation;
    g.mGrindGeometry.mUpmostNormal = Vec(0, 1, 0);
    g.mGrindGeometry.mHighSideDir = Vec(0, 0, 1);
    const struct {
        float relief;
        float vy;
        float tilt;
        float ud;
        Vec coping, pin, lean, compensation;
    } cases[] = {
        {0.5f, -1.0f, 0.0f, 0.0f, Vec(0, 120, 0), Vec(-24, 0, 0), Vec(0, 0, 0), Vec(0, 0, 0)},
        {0.5f, 1.0f, 10.0f, -0.5f, Vec(0, 0, 0), Vec(-24, 0, 0), Vec(0, 0, -32.5f), Vec(-180, -240, 0)},
        {0.0f, -1.0f, 25.0f, 0.25f, Vec(0, 0, 0), Vec(0, 0, 0), Vec(0, 0, -65), Vec(-90, -120, 0)},
    };
    for (const auto& c : cases) {
        g.mGravityReliefTimer = c.relief;
        g.mExitTiltAngleDeg = c.tilt;
        g.mTruckGrindControlUD = c.ud;
        in.mVelocity = Vec(3, c.vy, 0);
        const Vec coping = fiftyFifty->ApplyCopingAssistance();
        const Vec pin = fiftyFifty->ApplyPinForce();
        const Vec lean = fiftyFifty->ApplyExitLean();
        const Vec compensation = fiftyFifty->ApplyTruckControlCompensation();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR((&coping.x)[i], (&c.coping.x)[i], 1e-3f) << c.relief << " " << i;
            EXPECT_NEAR((&pin.x)[i], (&c.pin.x)[i], 1e-3f) << c.relief << " " << i;
            EXPECT_NEAR((&lean.x)[i], (&c.lean.x)[i], 1e-3f) << c.tilt << " " << i;
            EXPECT_NEAR((&compensation.x)[i], (&c.compensation.x)[i], 1e-3f) << c.ud << " " << i;
        }
    }
}

// The alignment spring pulls the point below the deck over the rail, damped by 0.133 of its
// stiffness along the pull, at full strength during the gravity relief and otherwise scaled by
// the grind normal against the rail's top.
TEST_F(GrindStatesTest, TheAlignmentSpringIsDampedAndScaledByTheNormal) {
    r->Enter(*fiftyFifty, PHYSICS_STATE_PHYSICS_GROUND);
    GrindStep(Vec(3, 0, 0), [](ProcessedPhysIn& in) {
        in.mGrindInvestigation.mGrindDir = Vec(1, 0, 0);
        in.mGrindInvestigation.mGrindNormal = Vec(0, 1, 0);
    });
    ProcessedPhysIn& in = r->rig.input;
    GrindInvestigation& g = in.mGrindInvestigation;
    const Vec skew = fiftyFifty->GetGrindSkew();
    ASSERT_NEAR(skew.z, 1.0f, 1e-5f);
    in.mDeckTransform = DeckPose(Vec(1, 0, 0), Vec(0, 1, 0), g.mPrimitiveLocation + skew * 0.02f + Vec(0, 0.07f, 0));
    const struct {
        float relief;
        Vec upmost;
        float vz;
        float expected;  // along the skew
    } cases[] = {
        {1.0f, Vec(0, 1, 0), 0.0f, -16.0f},
        {1.0f, Vec(0, 1, 0), 1.0f, -16.0f - 0.133f * 800.0f},
        {0.0f, Vec(0, 1, 0), 0.0f, -16.0f},          // the graph's 1 at a normal along the top
        {0.0f, Vec(1, 0, 0), 0.0f, -16.0f * 0.25f},  // and its 0.25 at a normal across it
    };
    for (const auto& c : cases) {
        g.mGravityReliefTimer = c.relief;
        g.mGrindGeometry.mUpmostNormal = c.upmost;
        in.mVelocity = Vec(3, 0, c.vz);
        const Vec f = fiftyFifty->ApplyAlignment(800, 0, 0.07f);
        EXPECT_NEAR(fpu::Dot(f, skew), c.expected, 1e-2f) << c.relief << " " << c.vz;
    }
    in.mDeckTransform.wAxis = g.mPrimitiveLocation + Vec(0, 0.07f, 0);
    EXPECT_EQ(fpu::Magnitude(fiftyFifty->ApplyAlignment(800, 0, 0.07f)), 0.0f) << "over the rail: no pull";
}

// The 5-0's stiff alignment (3000) would damp 0.133 of it, 399 N per m/s across the rail: on a
// 3.1 kg board at 60 Hz that takes away more than the whole speed across the rail in one step and
// throws the board back over it, faster each step. The damper stops that speed at most (the
// 50-50's 800 is below the limit: TheAlignmentSpringIsDampedAndScaledByTheNormal).
TEST_F(GrindStatesTest, TheAlignmentDamperNeverReversesTheSpeedAcrossTheRail) {
    r->Enter(*fiveO, PHYSICS_STATE_PHYSICS_GROUND);
    GrindStep(Vec(3, 0, 0), [](ProcessedPhysIn& in) {
        in.mGrindInvestigation.mGrindDir = Vec(1, 0, 0);
        in.mGrindInvestigation.mGrindNormal = Vec(0, 1, 0);
    });
    ProcessedPhysIn& in = r->rig.input;
    GrindInvestigation& g = in.mGrindInvestigation;
    g.mGravityReliefTimer = 1.0f;
    const Vec skew = fiveO->GetGrindSkew();
    ASSERT_NEAR(std::fabs(skew.z), 1.0f, 1e-5f);
    in.mDeckTransform = DeckPose(Vec(1, 0, 0), Vec(0, 1, 0), g.mPrimitiveLocation + skew * 0.02f + Vec(0, 0.07f, 0));
    const float m = in.mSkateboardMass, h = in.mTimeDelta;
    ASSERT_GT(m, 0.0f);
    ASSERT_LT(m * 60.0f, 0.133f * 3000.0f) << "a board light enough for the stiff damper to overshoot";
    for (const float across : {0.5f, -2.0f}) {
        in.mVelocity = Vec(3, 0, 0);
        const float spring = fpu::Dot(fiveO->ApplyAlignment(3000, 0.234f, 0.07f), skew);
        in.mVelocity = Vec(3, 0, 0) + skew * across;
        const float damping = spring - fpu::Dot(fiveO->ApplyAlignment(3000, 0.234f, 0.07f), skew);
        EXPECT_NEAR(damping * h / m, across, 1e-4f) << "stops the speed across the rail, no more";
    }
}

// The truck controls turn the deck's forward axis about the grind normal (left-right) and about
// its right axis (up-down, reversed on a flipped board); an axis along the normal is kept.
TEST_F(GrindStatesTest, TheControlResultTurnsTheDeckByTheTruckControls) {
    r->Enter(*fiveO, PHYSICS_STATE_PHYSICS_GROUND);
    GrindStep(Vec(3, 0, 0), [](ProcessedPhysIn& in) { in.mGrindInvestigation.mGrindNormal = Vec(0, 1, 0); });
    ProcessedPhysIn& in = r->rig.input;
    const Mat deck = DeckPose(Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0.4f, 0));
    const Mat yawed = fiveO->CalcOrientationControlResult(deck, 0.5f, 0.68f, 0.0f, 0.68f);
    EXPECT_NEAR(std::atan2(yawed.zAxis.z, yawed.zAxis.x), 0.34f, 1e-4f) << "turned by -l.g about +y";
    EXPECT_NEAR(yawed.yAxis.y, 1.0f, 1e-5f);
    const Mat pitched = fiveO->CalcOrientationControlResult(deck, 0.0f, 0.68f, 0.5f, 0.68f);
    in.mSkateboardFlipped = true;
    const Mat flipped = fiveO->CalcOrientationControlResult(deck, 0.0f, 0.68f, 0.5f, 0.68f);
    EXPECT_NEAR(std::fabs(pitched.zAxis.y), std::sin(0.34f), 1e-4f);
    EXPECT_NEAR(flipped.zAxis.y, -pitched.zAxis.y, 1e-5f);
    const Mat upright = DeckPose(Vec(0, 1, 0), Vec(1, 0, 0), Vec(0, 0.4f, 0));
    EXPECT_EQ(fiveO->CalcOrientationControlResult(upright, 0.0f, 0.68f, 0.5f, 0.68f).zAxis, upright.zAxis);
}

// A jump leaves with the kind's vertical jump through the grind jumper, is published for the one
// step, and stops both contact and exit behaviour for the rest of the grind.
TEST_F(GrindStatesTest, AJumpLeavesWithTheKindsVerticalJump) {
    struct Case {
        ePhysicsState kind;
        float vertical;
    } cases[] = {{PHYSICS_STATE_GRIND_5050, 2.5f}, {PHYSICS_STATE_GRIND_5_O, 2.5f}, {PHYSICS_STATE_GRIND_BOARDSLIDE, 2.61f}};
    for (const Case& c : cases) {
        PhysState_Grind_Common& s = *Kind(c.kind);
        r->Enter(s, PHYSICS_STATE_PHYSICS_GROUND);
        GrindStep(Vec(3, 0, 0));
        GrindStep(Vec(3, 0, 0), [](ProcessedPhysIn& in) { in.mStartJump = true; });
        EXPECT_TRUE(s.JumpedThisFrame());
        EXPECT_TRUE(s.AlreadyJumped());
        EXPECT_NEAR(s.GetJumpVel().y, 1.03f * c.vertical, 1e-4f) << s.GetTypeString();
        EXPECT_TRUE(r->rig.out.mAir->mStateTriggeredJump);
        EXPECT_EQ(r->rig.out.mAir->mStateIntendedJumpVel, s.GetJumpVel());
        GrindStep(Vec(3, 0, 0));
        EXPECT_FALSE(s.JumpedThisFrame());
        EXPECT_FALSE(r->rig.out.mAir->mStateTriggeredJump);
        // No contact behaviour after the jump: nothing orients or pushes the board.
        ProcessedPhysIn& in = r->rig.input;
        r->DeckBody().ResetForces();
        const Vec before = r->DeckBody().mForce;
        in.mStartJump = false;
        s.Update();
        EXPECT_EQ(r->DeckBody().mForce, before);
    }
    EXPECT_EQ(boardslide->GetGeometrySideJumpScalar(), 0.0f) << "not on a ledge";
}

// In the step the grind engages, the board takes the record's engagement velocity, which is also
// the skeleton's prediction; the kind's contact work waits for the next step.
TEST_F(GrindStatesTest, AnEngagingRecordSetsTheBoardsVelocity) {
    r->Enter(*fiftyFifty, PHYSICS_STATE_PHYSICS_GROUND);
    const Vec engage(2.5f, 0.0f, 0.25f);
    Vec velocityAfterUpdate(0, 0, 0);
    r->afterUpdate = [&](StatesRig& rig) { velocityAfterUpdate = rig.rig.board->GetDeckVelocity(); };
    GrindStep(Vec(3, 0, 0), [&](ProcessedPhysIn& in) {
        in.mGrindInvestigation.mShouldGrindStateEngage = true;
        in.mGrindInvestigation.mEngagementVelocity = engage;
    });
    for (int i = 0; i < 3; ++i) EXPECT_NEAR((&velocityAfterUpdate.x)[i], (&engage.x)[i], 1e-5f) << i;
    const Vec predicted = r->rig.skeleton->GetPredictedBoardPos();
    const Vec expected = pose.wAxis + engage * (1.0f / 60.0f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR((&predicted.x)[i], (&expected.x)[i], 1e-5f) << i;
}

// A boardslide preparing a jump pulls back over the rail once it is more than 0.12 m off, and
// keeps doing so for the rest of the grind; otherwise the translation input moves it.
TEST_F(GrindStatesTest, TheBoardslideCentresForAPreparedJump) {
    r->Enter(*boardslide, PHYSICS_STATE_PHYSICS_GROUND);
    GrindStep(Vec(3, 0, 0));
    ProcessedPhysIn& in = r->rig.input;
    const Vec skew = boardslide->GetGrindSkew();
    in.mGrindTranslation = 0.5f;
    EXPECT_NEAR(fpu::Dot(boardslide->ApplyTranslation(), skew), 12.5f, 1e-4f);
    in.mPrepareJump = true;
    in.mDeckTransform.wAxis = in.mGrindInvestigation.mPrimitiveLocation + skew * 0.1f;
    EXPECT_EQ(fpu::Magnitude(boardslide->ApplyTranslation()), 0.0f);
    in.mPrepareJump = false;
    in.mDeckTransform.wAxis = in.mGrindInvestigation.mPrimitiveLocation + skew * 0.13f;
    EXPECT_NEAR(fpu::Dot(boardslide->ApplyTranslation(), skew), -201.0f, 1e-3f);
    EXPECT_TRUE(boardslide->IsPreparingToJump());
}

// The noise comes from the owner entity's generator and grows with speed; at rest the slerp is
// the whole turn, and it repeats exactly.
TEST_F(GrindStatesTest, TheOrientationSlerpsATenthOfTheWayWithRepeatableNoise) {
    r->Enter(*boardslide, PHYSICS_STATE_PHYSICS_GROUND);
    GrindStep(Vec(3, 0, 0));
    ProcessedPhysIn& in = r->rig.input;
    const Mat target = DeckPose(Vec(0, 0, 1), Vec(0, 1, 0), Vec(0, 0, 0));
    in.mDeckSpeed = 0.0f;
    const Mat still = boardslide->Reorient(target, PhysState_Grind_Common::kNoise);
    const Mat quiet = boardslide->Reorient(target, 0.0f);
    EXPECT_NEAR(fpu::Dot(still.zAxis, quiet.zAxis), 1.0f, 1e-6f);
    in.mDeckSpeed = 4.0f;
    const Mat noisy = boardslide->Reorient(target, PhysState_Grind_Common::kNoise);
    EXPECT_EQ(noisy.zAxis, boardslide->Reorient(target, PhysState_Grind_Common::kNoise).zAxis);
    EXPECT_LT(fpu::Dot(noisy.zAxis, quiet.zAxis), 1.0f - 1e-7f);
    // A tenth of the way from the board toward a quarter turn.
    const Mat board = fpu::OrthoNormalize(r->rig.board->GetTransform());
    const float turned = std::acos(std::clamp(fpu::Dot(board.zAxis, quiet.zAxis), -1.0f, 1.0f));
    const float whole = std::acos(std::clamp(fpu::Dot(board.zAxis, target.zAxis), -1.0f, 1.0f));
    EXPECT_NEAR(turned, whole * 0.1f, 1e-3f);
}

// The rail's spline set goes away mid-grind (its arena deregistered): the next record has no
// grind and the state reads nothing of the rail but the record's copies.
TEST_F(GrindStatesTest, ARailThatGoesAwayMidGrindEndsTheGrindThroughTheRecord) {
    r->Enter(*fiftyFifty, PHYSICS_STATE_PHYSICS_GROUND);
    GrindStep(Vec(3, 0, 0));
    ASSERT_TRUE(r->rig.input.mGrindInvestigation.mIsGrindPossible);
    const uint64_t guid = r->rig.out.mGrinds->mGrindPathedGuid;
    GrindData::RemoveSplineData((uint64_t(kLevelArena) << 16) + corvalo::tools::worlddata::LevelArena::kSplineList);
    for (int i = 0; i < 3; ++i) GrindStep(Vec(3, 0, 0));
    EXPECT_FALSE(r->rig.input.mGrindInvestigation.mIsGrindPossible);
    EXPECT_NE(r->rig.out.mGrinds->mGrindPathedGuid, guid);
    EXPECT_TRUE(r->OutputFinite());
}

std::vector<uint8_t> gFed;
uint32_t Capture(const void* bytes, uint32_t count) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    gFed.insert(gFed.end(), b, b + count);
    return 0;
}

// The determinism log: the grind direction and normal, the leaving flag and the substate, four
// bytes a value; the substate last.
TEST_F(GrindStatesTest, TheSyncLogHoldsDirectionNormalFlagAndSubstate) {
    for (ePhysicsState kind : {PHYSICS_STATE_GRIND_BOARDSLIDE, PHYSICS_STATE_GRIND_5050, PHYSICS_STATE_GRIND_TIPSLIDE,
                               PHYSICS_STATE_GRIND_5_O, PHYSICS_STATE_GRIND_BACKSLASH}) {
        PhysState_Grind_Common& s = *Kind(kind);
        r->Enter(s, PHYSICS_STATE_PHYSICS_GROUND);
        GrindStep(Vec(3, 0, 0), [](ProcessedPhysIn& in) { in.mExitIfInGrind = true; });
        gFed.clear();
        Vyk::SyncLog log(Vyk::SL_High, Vyk::SS_Entity, Capture);
        s.GetSyncLog(log);
        ASSERT_EQ(gFed.size(), 12u + 12u + 4u + 4u) << s.GetTypeString();
        const uint32_t substate = uint32_t(gFed[28]) << 24 | uint32_t(gFed[29]) << 16 | uint32_t(gFed[30]) << 8 | gFed[31];
        EXPECT_EQ(substate, uint32_t(GRIND_SUBSTATE_INVOLUNTARY_EXIT));
    }
}

// A movable object's rail under the grinding deck moves away (the object system removes and adds
// its rails again at the new place): the record has no grind from the next step on, the output
// keeps finite values and nothing of the old rail is read.
TEST_F(GrindStatesTest, AMovableObjectsRailThatMovesMidGrindEndsTheGrind) {
    namespace wd = corvalo::tools::worlddata;
    constexpr uint32_t kCrateArena = 0xA301;
    wd::LevelArenaDesc desc;
    desc.idBase = 0x9300;
    wd::LevelArenaDesc::DMO crate("crate");
    crate.rails = {{{-1.5f, level::kSkateRailHeight, 0}, {1.5f, level::kSkateRailHeight, 0}}};
    desc.dmos = {crate};
    const wd::LevelArena built = wd::BuildLevelArena(kCrateArena, desc);
    ASSERT_FALSE(built.file.empty()) << built.error;
    ASSERT_NE(LoadArena(kCrateArena, built.file), nullptr);
    const assman::cAssetID id = desc.idBase + wd::LevelArena::kDMOs;
    const zt::core::arena::Arena* arena = manager->GetRegistryObject<cArena>(kCrateArena)->mRwArena;
    Mat here = fpu::GetMatrix44Affine_IdentityTemplate<float>();
    here.wAxis = Vec(-12, 0, 12);
    GrindData::AddDynamicSplineData(id, &here, arena);

    pose = DeckPose(Vec(1, 0, 0), Vec(0, 1, 0), Vec(-12, 0.43f, 12));
    r->Enter(*fiftyFifty, PHYSICS_STATE_PHYSICS_GROUND);
    GrindStep(Vec(3, 0, 0));
    ASSERT_TRUE(r->rig.input.mGrindInvestigation.mIsGrindPossible);
    EXPECT_NE(r->rig.out.mGrinds->mGrindPathedGuid, kNoSplineGuid);

    Mat there = here;
    there.wAxis = Vec(-30, 0, 12);
    GrindData::RemoveDynamicSplineData(id);
    GrindData::AddDynamicSplineData(id, &there, arena);
    for (int i = 0; i < 3; ++i) GrindStep(Vec(3, 0, 0));
    EXPECT_FALSE(r->rig.input.mGrindInvestigation.mIsGrindPossible);
    EXPECT_TRUE(r->OutputFinite());
    GrindData::RemoveDynamicSplineData(id);
    GrindStep(Vec(3, 0, 0));
    EXPECT_FALSE(r->rig.input.mGrindInvestigation.mIsGrindPossible);
}

// Entering sets the grind damping and contact; leaving restores the board and clears wheel drag.
TEST_F(GrindStatesTest, EnterAndExitSetUpAndRestoreTheBoard) {
    r->Enter(*tipslide, PHYSICS_STATE_PHYSICS_GROUND);
    EXPECT_EQ(tipslide->GetGrindSubstate(), GRIND_SUBSTATE_CONTACT);
    EXPECT_EQ(tipslide->GetFramesInGrind(), 0);
    EXPECT_EQ(tipslide->GetPrecontactTargetOrientation().wAxis, r->rig.input.mDeckTransform.wAxis);
    GrindStep(Vec(3, 0, 0));
    tipslide->Exit();
    EXPECT_FALSE(tipslide->IsLeavingGrind());
    EXPECT_NEAR(PhysState_Grind_Tipslide::GetTipslideTiltRad(), 20.0f * 0.017453292f, 1e-6f);
    EXPECT_NEAR(PhysState_Grind_Backslash::GetBackslashTiltRad(), 42.0f * 0.017453292f, 1e-6f);
}

// The demo disc holds our values of the grind states' tuning (docs/physics-tuning.md), and each
// value is read by its own field.
TEST(GrindStateTuningVault, TheDemoValuesAreOursAndReadFieldByField) {
    assets::test::StartOnce();
    const GrindStateTuning& ours = DefaultGrindStateTuning();
    EXPECT_EQ(GrindStateTuningFromAttributes().mHeadTrackLeadTime, ours.mHeadTrackLeadTime) << "ours without a vault";
    std::ifstream file(CORVALO_DEMO_SKATER_DB);
    ASSERT_TRUE(file) << CORVALO_DEMO_SKATER_DB;
    std::string sources((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string error;
    {
        Attrib::Vault* vault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, sources, "grinds/data/db/", error);
        ASSERT_NE(vault, nullptr) << error;
        const GrindStateTuning read = GrindStateTuningFromAttributes();
        EXPECT_EQ(read.mHeadTrackLeadTime, ours.mHeadTrackLeadTime);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(read.mAlignmentNormalGraph.mX[i], ours.mAlignmentNormalGraph.mX[i]) << i;
            EXPECT_EQ(read.mAlignmentNormalGraph.mY[i], ours.mAlignmentNormalGraph.mY[i]) << i;
            EXPECT_EQ(read.mExitLeanAssistGraph.mX[i], ours.mExitLeanAssistGraph.mX[i]) << i;
            EXPECT_EQ(read.mExitLeanAssistGraph.mY[i], ours.mExitLeanAssistGraph.mY[i]) << i;
        }
        corvalo::test::UnloadVault(vault);
    }
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = sources.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        sources.replace(at, from.size(), to);
    };
    replace("HeadTrackLeadTime = 0.1", "HeadTrackLeadTime = 0.125");
    replace("AlignmentNormalGraph = floats 0 0 0 0 -1 0 0.5 1 0.25 0.25 0.6 1",
            "AlignmentNormalGraph = floats 0 0 0 0 -1 0 0.5 1 0.25 0.5 0.6 1");
    replace("ExitLeanAssistGraph = floats 0 0 0 0 0 10 20 30 0 0.5 1 1",
            "ExitLeanAssistGraph = floats 0 0 0 0 0 10 25 30 0 0.5 1 1");
    Attrib::Vault* vault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, sources, "grinds/data/db/", error);
    ASSERT_NE(vault, nullptr) << error;
    const GrindStateTuning t = GrindStateTuningFromAttributes();
    EXPECT_EQ(t.mHeadTrackLeadTime, 0.125f);
    EXPECT_EQ(t.mAlignmentNormalGraph.mY[1], 0.5f);
    EXPECT_EQ(t.mExitLeanAssistGraph.mX[2], 25.0f);
    corvalo::test::UnloadVault(vault);
}

}  // namespace
