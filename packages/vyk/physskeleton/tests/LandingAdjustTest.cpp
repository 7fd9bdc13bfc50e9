// The corrections laid over the animated board inside the skeleton's step, on the skeleton test
// rig: the board offset and its two countdowns, the grind air adjustment turned into that offset,
// and the landing spring by kind, with its hand-off to a jump, its weights, its 1.5 s limit and
// tuning it cannot divide by.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "physskeleton/testsupport/SkeletonTestRig.h"
#include "physsystems/GrindAirAdjust.h"

namespace {

using namespace Vyk::Physics;
using skeletontest::SkeletonRig;
using ragdolltest::ScriptedAttribute;
using S = SkeletonDataBase;
using Vec3 = SkelVector3;
using Mat = SkelMatrix;
using Atts = std::vector<ScriptedAttribute>;
namespace fpu = zt::math::fpu;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Mat& m) { return Finite(m.xAxis) && Finite(m.yAxis) && Finite(m.zAxis) && Finite(m.wAxis); }
float Distance(const Vec3& a, const Vec3& b) { return fpu::Magnitude(a - b); }

ScriptedAttribute Flag(const char* name) { return {name, Zadivo::Attribute::kFloat, Zadivo::kAttrUntimed | Zadivo::kAttrActive,
                                                   nullptr, 1.0f}; }
ScriptedAttribute Value(const char* name, float v) {
    return {name, Zadivo::Attribute::kFloat, Zadivo::kAttrUntimed | Zadivo::kAttrActive, nullptr, v};
}

// A rig that has ridden long enough for the ragdoll to stand on its board.
struct SettledRig {
    explicit SettledRig(const SkeletonTunings& tunings = DefaultSkeletonTunings())
        : rig(ragdolltest::ScriptedAnimSource::kRiding, tunings) {
        rig.Steps(30);
        baseline = rig.skeleton->GetBoardTransformAnim();
    }
    // A step in the given filtered state.
    void Step(eFilteredPhysicsState f, const Atts& atts = {}) {
        rig.filtered = f;
        rig.Step(atts);
    }
    void Steps(int n, eFilteredPhysicsState f, const Atts& atts = {}) {
        for (int i = 0; i < n; ++i) Step(f, atts);
    }
    const Skeleton::LandingAdjustData& Landing() const { return rig.skeleton->GetLandingAdjustData(); }
    float YCount() const { return rig.skeleton->GetSkateboardOffsetYActiveCount(); }
    float OffsetY() const { return rig.skeleton->GetSkateboardOffsetTransform().wAxis.y; }

    SkeletonRig rig;
    Mat baseline;  // the animated board with no offset
};

SkeletonTunings ManualTunings(float weight) {
    SkeletonTunings t = DefaultSkeletonTunings();
    for (int i = 0; i < 4; ++i) t.mStep.mLanding.mManualWeightY[i] = weight;
    return t;
}

TEST(LandingAdjustTest, TheRigStandsNearTheRestHeight) {
    SettledRig s;
    ASSERT_TRUE(s.rig.initialised);
    // The ragdoll's centre of mass over its board part is where our rest height puts the spring, so
    // a landing's offset is the spring's dip and no constant step.
    const PhysRecord& phys = s.rig.skeleton->GetSkeletonState().mPhysRecord;
    const float height = phys.mCentreOfMass.y - phys.mTransform[S::PART_SKATEBOARD_ROOT].wAxis.y;
    EXPECT_NEAR(height, DefaultSkeletonStepTuning().mLanding.mRestHeight, 0.05f);
    EXPECT_EQ(s.rig.skeleton->GetSkateboardOffsetTransform(), IdentityMatrix());
    EXPECT_FALSE(s.Landing().mDoLandingAdjust);
}

TEST(LandingAdjustTest, AnOffsetIsAtFullStrengthForOneStepAndIdentityAfterFifteenMore) {
    SettledRig s;
    Skeleton& skeleton = *s.rig.skeleton;
    Mat m = fpu::Matrix44AffineFromYRotationAngle(0.35f);
    m.wAxis = Vec3(0.06f, 0.1f, -0.04f);
    // Set between steps: the next step is the one it is set on.
    skeleton.SetSkateboardOffsetTransform(m);
    skeleton.SetSkateboardOffsetY(m.wAxis.y, 15.0f);
    s.Step(FILTERED_PHYSICS_STATE_GROUND);
    const Mat full = s.baseline * m;
    EXPECT_LT(Distance(skeleton.GetBoardTransformAnim().wAxis, full.wAxis), 1e-5f);
    EXPECT_LT(Distance(skeleton.GetBoardTransformAnim().zAxis, full.zAxis), 1e-5f);
    EXPECT_EQ(skeleton.GetSkateboardOffsetActiveCount(), 15.0f);
    EXPECT_EQ(skeleton.GetSkateboardOffsetYActiveCount(), 15.0f);

    // Each countdown step keeps ((n - 1) / n)² of what is left, so after k steps ((15 - k) / 15)².
    float lastTurn = 0.35f;
    for (int k = 1; k <= 15; ++k) {
        s.Step(FILTERED_PHYSICS_STATE_GROUND);
        const Mat& now = skeleton.GetSkateboardOffsetTransform();
        const float share = float((15 - k) * (15 - k)) / 225.0f;
        EXPECT_NEAR(now.wAxis.x, 0.06f * share, 1e-6f) << k;
        EXPECT_NEAR(now.wAxis.y, 0.1f * share, 1e-6f) << k;
        EXPECT_NEAR(now.wAxis.z, -0.04f * share, 1e-6f) << k;
        EXPECT_EQ(skeleton.GetSkateboardOffsetActiveCount(), float(15 - k));
        const float turn = std::atan2(-now.xAxis.z, now.xAxis.x);
        EXPECT_LT(turn, lastTurn + 1e-6f) << k;
        EXPECT_NEAR(fpu::Magnitude(now.xAxis), 1.0f, 1e-5f) << k;
        lastTurn = turn;
    }
    EXPECT_EQ(skeleton.GetSkateboardOffsetTransform(), IdentityMatrix());
    EXPECT_EQ(skeleton.GetSkateboardOffsetYActiveCount(), 0.0f);
    EXPECT_LT(Distance(skeleton.GetBoardTransformAnim().wAxis, s.baseline.wAxis), 1e-5f);
    s.Step(FILTERED_PHYSICS_STATE_GROUND);
    EXPECT_EQ(skeleton.GetSkateboardOffsetActiveCount(), 0.0f);
    EXPECT_EQ(skeleton.GetSkateboardOffsetTransform(), IdentityMatrix());
}

TEST(LandingAdjustTest, TheHeightCountsDownOnItsOwn) {
    SettledRig s;
    Skeleton& skeleton = *s.rig.skeleton;
    skeleton.SetSkateboardOffsetY(0.08f, 4.0f);
    s.Step(FILTERED_PHYSICS_STATE_GROUND);
    EXPECT_NEAR(skeleton.GetBoardTransformAnim().wAxis.y, s.baseline.wAxis.y + 0.08f, 1e-5f);
    EXPECT_EQ(skeleton.GetSkateboardOffsetActiveCount(), 0.0f) << "the turn's countdown is not started";
    const float expected[] = {0.08f * 9.0f / 16.0f, 0.08f * 4.0f / 16.0f, 0.08f * 1.0f / 16.0f, 0.0f};
    for (float y : expected) {
        s.Step(FILTERED_PHYSICS_STATE_GROUND);
        EXPECT_NEAR(s.OffsetY(), y, 1e-7f);
    }
    EXPECT_EQ(s.YCount(), 0.0f);
}

// Counts are whole steps between 0 and 90: a countdown ends on 0 with its last factor 0.
TEST(LandingAdjustTest, OffsetCountsNeverRunPastTheirCounts) {
    struct Case {
        const char* what;
        float count;
        float steps;  // what the countdown starts at
    };
    const Case cases[] = {
        {"whole", 3.0f, 3.0f},      {"a fraction is rounded up", 2.5f, 3.0f}, {"none", 0.0f, 0.0f},
        {"negative", -4.0f, 0.0f},  {"not a number", kNaN, 0.0f},             {"huge", 1e30f, 90.0f},
        {"infinite", kInf, 90.0f},
    };
    for (const Case& c : cases) {
        SettledRig s;
        s.rig.skeleton->SetSkateboardOffsetY(0.05f, c.count);
        float last = c.steps;
        for (int step = 0; step < 100; ++step) {
            s.Step(FILTERED_PHYSICS_STATE_GROUND);
            const float n = s.YCount();
            ASSERT_GE(n, 0.0f) << c.what;
            ASSERT_LE(n, last) << c.what;
            ASSERT_EQ(n, std::floor(n)) << c.what;
            last = n;
        }
        EXPECT_EQ(s.YCount(), 0.0f) << c.what;
        EXPECT_EQ(s.OffsetY(), 0.0f) << c.what;
    }
    // A height that is not a number is not taken.
    SettledRig s;
    s.rig.skeleton->SetSkateboardOffsetY(kNaN, 10.0f);
    s.Step(FILTERED_PHYSICS_STATE_GROUND);
    EXPECT_EQ(s.YCount(), 0.0f);
    EXPECT_TRUE(Finite(s.rig.skeleton->GetBoardTransformAnim()));
}

// What the step's events start: the kind of adjustment, or nothing.
TEST(LandingAdjustTest, LandingsStartTheirKindOfAdjustment) {
    struct Case {
        const char* what;
        eFilteredPhysicsState before, now;
        Atts atts;
        bool starts;
        Skeleton::eLandingAdjustType type;
        bool running;  // after the landing's first step
        float count;   // of the offset's height
    };
    const auto G = FILTERED_PHYSICS_STATE_GROUND, A = FILTERED_PHYSICS_STATE_AIR, R = FILTERED_PHYSICS_STATE_GRIND;
    const Case cases[] = {
        {"a ground landing", A, G, {Flag("PlayingLanding")}, true, Skeleton::GROUND, true, 15.0f},
        {"touching down without a landing animation", A, G, {}, false, Skeleton::GROUND, false, 0.0f},
        {"a manual landing", A, G, {Value("Balance", 0.5f)}, true, Skeleton::MANUAL, true, 15.0f},
        {"a manual landing outranks the ground", A, G, {Value("Balance", -0.5f), Flag("PlayingLanding")}, true,
         Skeleton::MANUAL, true, 15.0f},
        {"a grind landing", A, R, {}, true, Skeleton::GRIND, true, 15.0f},
        {"a grind landing while grabbing", A, R, {Flag("Grabbing")}, false, Skeleton::GROUND, false, 0.0f},
        {"a coffin on the ground", A, G, {Flag("InCoffin")}, true, Skeleton::COFFIN, true, 10.0f},
        {"a coffin onto a rail ends at once", A, R, {Flag("InCoffin")}, true, Skeleton::COFFIN, false, 0.0f},
        {"leaving a coffin", A, G, {Flag("LeavingCoffin"), Flag("PlayingLanding")}, false, Skeleton::GROUND, false, 0.0f},
        {"riding on", G, G, {Flag("PlayingLanding")}, false, Skeleton::GROUND, false, 0.0f},
        {"from a grind to the ground", R, G, {Flag("PlayingLanding")}, false, Skeleton::GROUND, false, 0.0f},
    };
    for (const Case& c : cases) {
        SettledRig s;
        s.Step(c.before);
        s.Step(c.now, c.atts);
        const Skeleton::LandingAdjustData& d = s.Landing();
        EXPECT_EQ(d.mDoLandingAdjust, c.running) << c.what;
        if (c.starts) {
            EXPECT_EQ(d.mType, c.type) << c.what;
        }
        EXPECT_EQ(d.mLastPhysicsFilteredState, c.now) << c.what;
        EXPECT_EQ(s.YCount(), c.count) << c.what;
        EXPECT_EQ(d.mTime, c.running ? 1.0f / 60.0f : 0.0f) << c.what;
    }
}

// The ground spring pulls the body toward the rest height from where the ragdoll stands, never
// pushes it up and never below the minimum height; the board is raised by what the animation
// stands above the spring.
TEST(LandingAdjustTest, TheGroundSpringSettlesOnTheRestHeightAndNeverRises) {
    struct Case {
        const char* what;
        float rest, minimum;
        float end;  // where the spring comes to rest; below 0: where it started
    };
    const Case cases[] = {
        {"a rest height below the body", 0.7f, 0.55f, 0.7f},
        {"held by the minimum height", 0.7f, 0.8f, 0.8f},
        {"a rest height above the body", 1.1f, 0.55f, -1.0f},
    };
    const Atts landing = {Flag("PlayingLanding")};
    for (const Case& c : cases) {
        SkeletonTunings tunings = DefaultSkeletonTunings();
        tunings.mStep.mLanding.mRestHeight = c.rest;
        tunings.mStep.mLanding.mMinHeight = c.minimum;
        SettledRig s(tunings);
        s.Step(FILTERED_PHYSICS_STATE_AIR);
        s.Step(FILTERED_PHYSICS_STATE_GROUND, landing);
        const float start = s.Landing().mYPos;
        const float first = s.OffsetY();
        s.Step(FILTERED_PHYSICS_STATE_GROUND, landing);
        // The animation's height over its board (the scripted pose stands still).
        const float animated = s.OffsetY() + s.Landing().mYPos;
        // The first step takes the landing's speed off the offset, but never below 0.
        EXPECT_GE(first, 0.0f) << c.what;
        EXPECT_LE(first, std::max(animated - start, 0.0f) + 1e-6f) << c.what;
        float last = s.Landing().mYPos;
        for (int step = 0; step < 60; ++step) {
            s.Step(FILTERED_PHYSICS_STATE_GROUND, landing);
            ASSERT_TRUE(s.Landing().mDoLandingAdjust) << c.what << " " << step;
            ASSERT_LE(s.Landing().mYVel, 0.0f) << c.what;
            ASSERT_LE(s.Landing().mYPos, last) << c.what;
            ASSERT_GE(s.Landing().mYPos, c.minimum) << c.what;
            ASSERT_NEAR(s.OffsetY(), animated - s.Landing().mYPos, 1e-5f) << c.what;
            last = s.Landing().mYPos;
        }
        EXPECT_NEAR(s.Landing().mYPos, c.end < 0.0f ? start : c.end, 0.01f) << c.what;
        // The landing animation over: the adjustment stops, and its last offset fades out.
        s.Step(FILTERED_PHYSICS_STATE_GROUND);
        EXPECT_FALSE(s.Landing().mDoLandingAdjust) << c.what;
        EXPECT_EQ(s.YCount(), 14.0f) << c.what;
    }
}

TEST(LandingAdjustTest, AJumpDuringAnAdjustmentHandsOverSixStepsAndStopsIt) {
    SettledRig s;
    s.Step(FILTERED_PHYSICS_STATE_AIR);
    s.Steps(3, FILTERED_PHYSICS_STATE_GROUND, {Value("Balance", 0.5f)});
    ASSERT_TRUE(s.Landing().mDoLandingAdjust);
    s.Step(FILTERED_PHYSICS_STATE_GROUND, {Value("Balance", 0.5f), Flag("PrepareJump")});
    EXPECT_FALSE(s.Landing().mDoLandingAdjust);
    EXPECT_EQ(s.YCount(), 6.0f);
    const float handed = s.OffsetY();
    for (int k = 1; k <= 6; ++k) {
        s.Step(FILTERED_PHYSICS_STATE_GROUND, {Value("Balance", 0.5f)});
        EXPECT_FALSE(s.Landing().mDoLandingAdjust) << "still on the ground: no new landing";
        EXPECT_NEAR(s.OffsetY(), handed * float((6 - k) * (6 - k)) / 36.0f, 1e-6f) << k;
    }
    EXPECT_EQ(s.YCount(), 0.0f);

    // A jump hands the offset over even on the step the adjustment would have ended.
    SettledRig t;
    t.Step(FILTERED_PHYSICS_STATE_AIR);
    t.Step(FILTERED_PHYSICS_STATE_GROUND, {Flag("PlayingLanding")});
    t.Step(FILTERED_PHYSICS_STATE_AIR, {Flag("PrepareJump")});
    EXPECT_FALSE(t.Landing().mDoLandingAdjust);
    EXPECT_EQ(t.YCount(), 6.0f);
}

TEST(LandingAdjustTest, AWeightBelowFiveHundredthsStopsWithoutAnOffset) {
    struct Case {
        float weight;
        bool offset;
    };
    const Case cases[] = {{0.0f, false}, {0.049f, false}, {0.05f, true}, {0.5f, true}, {kNaN, false}};
    for (const Case& c : cases) {
        SettledRig s(ManualTunings(c.weight));
        s.Step(FILTERED_PHYSICS_STATE_AIR);
        s.Step(FILTERED_PHYSICS_STATE_GROUND, {Value("Balance", 0.5f)});
        EXPECT_EQ(s.Landing().mDoLandingAdjust, c.offset) << c.weight;
        EXPECT_EQ(s.YCount(), c.offset ? 15.0f : 0.0f) << c.weight;
        if (!c.offset) {
            EXPECT_EQ(s.rig.skeleton->GetSkateboardOffsetTransform(), IdentityMatrix()) << c.weight;
        }
    }
}

// Each kind held in what keeps it running: none runs past 1.5 s.
TEST(LandingAdjustTest, NoAdjustmentRunsBeyondOneAndAHalfSeconds) {
    struct Case {
        const char* what;
        eFilteredPhysicsState state;
        Atts atts;
    };
    const Case cases[] = {
        {"ground", FILTERED_PHYSICS_STATE_GROUND, {Flag("PlayingLanding")}},
        {"manual", FILTERED_PHYSICS_STATE_GROUND, {Value("Balance", 0.5f)}},
        {"grind", FILTERED_PHYSICS_STATE_GRIND, {}},
        {"coffin", FILTERED_PHYSICS_STATE_GROUND, {Flag("InCoffin")}},
    };
    SkeletonTunings tunings = ManualTunings(1.0f);
    LandingAdjustTuning& l = tunings.mStep.mLanding;
    for (int i = 0; i < 4; ++i) l.mGrindWeightY[i] = 1.0f;
    l.mGroundEndTime = 10.0f;
    l.mCoffinDuration = 10.0f;
    for (const Case& c : cases) {
        SettledRig s(tunings);
        s.Step(FILTERED_PHYSICS_STATE_AIR);
        int running = 0;
        for (int step = 0; step < 150; ++step) {
            s.Step(c.state, c.atts);
            ASSERT_LE(s.Landing().mTime, Skeleton::kMaxLandingTime) << c.what;
            if (s.Landing().mDoLandingAdjust) {
                ++running;
                ASSERT_EQ(running, step + 1) << c.what << ": it ran without a break";
            }
        }
        // Steps at 0, 1/60, ... up to 1.5 s.
        EXPECT_GE(running, 90) << c.what;
        EXPECT_LE(running, 91) << c.what;
        EXPECT_EQ(s.YCount(), 0.0f) << c.what << ": its last offset has faded";
    }
}

TEST(LandingAdjustTest, AGrindLandingEndsWhenTheSkaterGrabsOrLeavesTheRail) {
    for (bool grab : {true, false}) {
        SettledRig s;
        s.Step(FILTERED_PHYSICS_STATE_AIR);
        s.Steps(5, FILTERED_PHYSICS_STATE_GRIND, {});
        ASSERT_TRUE(s.Landing().mDoLandingAdjust);
        if (grab) s.Step(FILTERED_PHYSICS_STATE_GRIND, {Flag("Grabbing")});
        else s.Step(FILTERED_PHYSICS_STATE_AIR);
        EXPECT_FALSE(s.Landing().mDoLandingAdjust) << grab;
        EXPECT_EQ(s.YCount(), 14.0f) << grab;
    }
}

// Tuning the landing cannot use: divisors of zero or no number, bounds of the wrong sign, a spring
// that is not a number. Nothing that is not a number reaches the board or the pose.
TEST(LandingAdjustTest, UnusableTuningGivesNoNaN) {
    struct Case {
        const char* what;
        void (*tune)(LandingAdjustTuning&);
        Atts atts;
    };
    const Atts coffin = {Flag("InCoffin")};
    const Atts landing = {Flag("PlayingLanding")};
    const Case cases[] = {
        {"no coffin duration", [](LandingAdjustTuning& t) { t.mCoffinDuration = 0.0f; }, coffin},
        {"a coffin duration of no number", [](LandingAdjustTuning& t) { t.mCoffinDuration = kNaN; }, coffin},
        {"no coffin speed scale", [](LandingAdjustTuning& t) { t.mCoffinSpeedScale = 0.0f; }, coffin},
        {"a negative coffin speed scale", [](LandingAdjustTuning& t) { t.mCoffinSpeedScale = -3.0f; }, coffin},
        {"an infinite coffin speed scale", [](LandingAdjustTuning& t) { t.mCoffinSpeedScale = kInf; }, coffin},
        {"a negative blend count", [](LandingAdjustTuning& t) { t.mCoffinBlendSteps = -5; }, coffin},
        {"a spring of no number", [](LandingAdjustTuning& t) { t.mGroundSpring = kNaN; }, landing},
        {"an infinite damping", [](LandingAdjustTuning& t) { t.mGroundDamping = kInf; }, landing},
        {"a negative landing speed", [](LandingAdjustTuning& t) { t.mMaxLandingSpeed = -3.0f; }, landing},
        {"a landing speed of no number", [](LandingAdjustTuning& t) { t.mMaxLandingSpeed = kNaN; }, landing},
        {"a rest height of no number", [](LandingAdjustTuning& t) { t.mRestHeight = kNaN; }, landing},
    };
    for (const Case& c : cases) {
        SkeletonTunings tunings = DefaultSkeletonTunings();
        c.tune(tunings.mStep.mLanding);
        SettledRig s(tunings);
        for (int round = 0; round < 3; ++round) {
            s.Step(FILTERED_PHYSICS_STATE_AIR);
            for (int step = 0; step < 40; ++step) {
                s.Step(FILTERED_PHYSICS_STATE_GROUND, c.atts);
                ASSERT_TRUE(Finite(s.rig.skeleton->GetSkateboardOffsetTransform())) << c.what;
                ASSERT_TRUE(std::isfinite(s.Landing().mYPos) || !s.Landing().mDoLandingAdjust) << c.what;
                ASSERT_LE(s.YCount(), Skeleton::kMaxOffsetSteps) << c.what;
                for (int p = 0; p < kNumParts; ++p)
                    ASSERT_TRUE(Finite(s.rig.PhysicalPart(PartIndex(p)))) << c.what << " part " << p;
            }
        }
    }
    // With no duration and no speed scale the coffin holds the lying height.
    SkeletonTunings tunings = DefaultSkeletonTunings();
    tunings.mStep.mLanding.mCoffinSpeedScale = 0.0f;
    tunings.mStep.mLanding.mCoffinDuration = 2.0f;
    SettledRig s(tunings);
    s.Step(FILTERED_PHYSICS_STATE_AIR);
    s.Step(FILTERED_PHYSICS_STATE_GROUND, coffin);
    ASSERT_TRUE(s.Landing().mDoLandingAdjust);
    EXPECT_EQ(s.Landing().mYPos, tunings.mStep.mLanding.mCoffinHeightOffset);
}

// The board flies at a rail: the adjuster's offset and turn become the animated board's offset,
// turned about the board's own position.
TEST(LandingAdjustTest, AGrindAirAdjustmentMovesTheBoardByItsOffsetAndTurnsItAboutItself) {
    struct Case {
        const char* what;
        float yawDeg, pitchDeg;
        int kind;
        bool rolls;  // about the rail, besides the yaw
    };
    const Case cases[] = {{"a 50-50 turned toward the rail", 12.0f, 0.0f, GRIND_AIR_5050, false},
                          {"a boardslide pitched", 90.0f, 12.0f, GRIND_AIR_BOARDSLIDE, true}};
    for (const Case& c : cases) {
        // The rail along x, the board falling onto it from 0.1 above.
        ProcessedPhysIn flight;
        flight.Reset();
        flight.mTimeDelta = 1.0f / 60.0f;
        flight.mVelocity = Vec3(0.0f, -2.0f, 0.0f);
        const fpu::Matrix33Template<float> along(Vec3(0.0f, 0.0f, -1.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f));
        const auto turned = fpu::Mult(fpu::Mult(fpu::Matrix33FromXRotationAngle(c.pitchDeg * 0.0174532925f),
                                                fpu::Matrix33FromYRotationAngle(c.yawDeg * 0.0174532925f)),
                                      along);
        flight.mDeckTransform = Mat(turned.xAxis, turned.yAxis, turned.zAxis, Vec3(0.0f, 1.2f, 0.02f));
        GrindAirAdjust adjust(nullptr, &flight, DefaultGrindAirAdjustTuning());
        GrindAirAdjustIn start{};
        start.mGrindPrimitive.mStartPoint = Vec3(-5.0f, 1.0f, 0.0f);
        start.mGrindPrimitive.mEndPoint = Vec3(5.0f, 1.0f, 0.0f);
        start.mGrindOrientations.mGrindGeometryType = GRIND_GEOMETRY_TYPE_THIN_RAIL;
        start.mGrindOrientations.mBoardslideDir = Vec3(0.0f, 0.0f, -1.0f);
        start.mGrindOrientations.mTipslideDir = Vec3(0.0f, 0.0f, 1.0f);
        start.mGrindOrientations.mBackslashDir = Vec3(0.0f, 0.0f, -1.0f);
        start.mGrindOrientations.mHighSideDir = Vec3(0.0f, 0.0f, 1.0f);

        SkeletonRig rig(ragdolltest::ScriptedAnimSource::kRiding, DefaultSkeletonTunings(),
                        corvalo::tools::abin::MakeSkaterRig(), &adjust);
        rig.Steps(30);
        const Mat baseline = rig.skeleton->GetBoardTransformAnim();
        adjust.Start(start);
        adjust.mActivated = true;
        Mat worldToAnim;
        rig.prepare = [&](ProcessedPhysIn&) { worldToAnim = rig.skeleton->GetWorldToAnimTransform(); };
        rig.Step();
        ASSERT_EQ(adjust.GetChosenGrindType(), c.kind) << c.what;
        const Vec3 offset = fpu::TransformVector(adjust.GetTotalAdjust(), worldToAnim);
        ASSERT_GT(fpu::Magnitude(offset), 1e-4f) << c.what;
        const Mat& board = rig.skeleton->GetBoardTransformAnim();
        EXPECT_LT(Distance(board.wAxis, baseline.wAxis + offset), 1e-5f) << c.what;
        // The yaw about the animation's up: the board's axes turned by the adjuster's angle.
        const Vec3 euler = adjust.GetOrientTotalAdjust();
        const Mat yawed = baseline * fpu::Matrix44AffineFromYRotationAngle(euler.y);
        ASSERT_EQ(euler.x != 0.0f, c.rolls) << c.what;
        if (!c.rolls) {
            EXPECT_LT(Distance(board.zAxis, yawed.zAxis), 1e-5f) << c.what;
        } else {
            // A roll turns the board about the rail as well; it stays a rotation.
            EXPECT_GT(Distance(board.zAxis, yawed.zAxis), 1e-4f) << c.what;
            EXPECT_NEAR(fpu::Dot(board.xAxis, board.zAxis), 0.0f, 1e-5f) << c.what;
        }
        EXPECT_EQ(rig.skeleton->GetSkateboardOffsetActiveCount(), 15.0f) << c.what;
        EXPECT_EQ(rig.skeleton->GetSkateboardOffsetYActiveCount(), 15.0f) << c.what;

        // The adjuster switched off: the offset fades to nothing over 15 steps.
        adjust.mActivated = false;
        rig.prepare = {};
        rig.Steps(15);
        EXPECT_EQ(rig.skeleton->GetSkateboardOffsetTransform(), IdentityMatrix()) << c.what;
        EXPECT_LT(Distance(rig.skeleton->GetBoardTransformAnim().wAxis, baseline.wAxis), 1e-4f) << c.what;
    }
}

// Without a vault (ours in code) a run through every kind of landing, a jump and a coffin gives
// no NaN in the board, the pose or the output.
TEST(LandingAdjustTest, WithTheVaultMissingEveryLandingStaysFinite) {
    SkeletonRig rig(ragdolltest::ScriptedAnimSource::kRiding, SkeletonTuningsFromAttributes());
    ASSERT_TRUE(rig.initialised);
    struct Phase {
        eFilteredPhysicsState state;
        Atts atts;
        int steps;
    };
    const auto G = FILTERED_PHYSICS_STATE_GROUND, A = FILTERED_PHYSICS_STATE_AIR, R = FILTERED_PHYSICS_STATE_GRIND;
    const std::vector<Phase> phases = {
        {G, {}, 30},
        {A, {}, 10},
        {G, {Flag("PlayingLanding")}, 40},
        {A, {}, 10},
        {R, {}, 60},
        {R, {Flag("Grabbing")}, 5},
        {A, {}, 10},
        {G, {Value("Balance", 0.4f)}, 20},
        {G, {Value("Balance", 0.4f), Flag("PrepareJump")}, 1},
        {A, {}, 10},
        {G, {Flag("InCoffin")}, 70},
        {G, {Flag("LeavingCoffin")}, 10},
        {G, {}, 20},
    };
    int step = 0;
    for (const Phase& p : phases) {
        for (int i = 0; i < p.steps; ++i, ++step) {
            rig.filtered = p.state;
            rig.Step(p.atts);
            ASSERT_TRUE(Finite(rig.skeleton->GetSkateboardOffsetTransform())) << step;
            ASSERT_TRUE(Finite(rig.skeleton->GetBoardTransformAnim())) << step;
            ASSERT_TRUE(Finite(rig.skeleton->GetAnimToWorldTransform())) << step;
            for (int b = 0; b < rig.anim.mSize; ++b) ASSERT_TRUE(Finite(rig.anim.poseBuffer[b])) << step << " bone " << b;
            ASSERT_TRUE(Finite(rig.out.mSkeleton->mSkeletonRootMatrix)) << step;
            ASSERT_TRUE(Finite(rig.out.mSkeleton->mSkeletonHipsPos)) << step;
            ASSERT_TRUE(std::isfinite(rig.out.mSkeleton->mSkeletonDeckPitch)) << step;
        }
    }
    EXPECT_FALSE(rig.skeleton->WantsRespawn());
}

}  // namespace
