// The grind search over the skate test level's rail: the board's deck posed on it, the touches the
// rail collision finds, and scripted processed input.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "physgrindcollision/GrindCollision.h"
#include "physsystems/GrindInvestigator.h"
#include "physsystems/GrindManager.h"
#include "physsystems/tests/GrindTestSupport.h"
#include "scaffold/AppStubs.h"

namespace {

using namespace grindtest;
namespace fpu = zt::math::fpu;

// A flat ride-up graph, so the across limit is 2.8 + 2.4 (1 - q).
const GrindInvestigatorTuning kTuning{
    .mRideUpAcrossGraph = {{0.0f, 0.5f, 0.9f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
    .mBoardslideReach = 0.4f,
    .mBoardslideMinCrossing = 0.05f,
    .mGeometryCollisionOffset = 0.2f,
};

// Deck poses over the level's rail (along x at z = -25, top 0.35 up).
// Along the rail, both truck quads through it, 0.08 above its top.
Mat On5050(float x = 0.0f) { return DeckPose(Vec(1, 0, 0), Vec(0, 1, 0), Vec(x, 0.43f, level::kSkateRailZ)); }
// Across the rail, the nose over it and 0.03 above its top.
Mat OnNose() { return DeckPose(Vec(0, 0, -1), Vec(0, 1, 0), Vec(0, 0.38f, level::kSkateRailZ + 0.3f)); }
// Across the rail, the middle of the deck over it and 0.05 above its top.
Mat OnBoard() { return DeckPose(Vec(0, 0, 1), Vec(0, 1, 0), Vec(0, 0.40f, level::kSkateRailZ)); }
// The nose raised across the rail, the deck below the touch: the rail meets the nose quad 0.3
// along the deck and 0.03 below its top.
Mat TiltedNose() {
    Mat m = DeckPose(Vec(0, 0.5f, -1), Vec(0, 1, 0), Vec(0, 0, 0));
    m.wAxis = kRailTop - (m.yAxis * -0.03f + m.zAxis * 0.3f);
    return m;
}
// Near the rail but touching nothing.
Mat AboveRail() { return DeckPose(Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 1.0f, level::kSkateRailZ)); }
// Far from every rail.
Mat Away() { return DeckPose(Vec(1, 0, 0), Vec(0, 1, 0), Vec(-15, 1.0f, 10)); }

class GrindInvestigatorTest : public GrindLevelTest {
protected:
    void SetUp() override {
        GrindLevelTest::SetUp();
        collision = std::make_unique<GrindCollision>(&input, DefaultGrindCollisionTuning());
        investigator = std::make_unique<GrindInvestigator>(&input, nullptr, collision.get(), kTuning);
    }
    GrindInvestigation Step(bool forbidden = false) {
        collision->FindNearbyPrimitives();
        return investigator->Update(forbidden);
    }
    void StepsAway(int n) {
        const Mat deck = input.mDeckTransform;
        input.mDeckTransform = Away();
        for (int i = 0; i < n; ++i) EXPECT_FALSE(Step().mIsGrindPossible);
        input.mDeckTransform = deck;
    }

    std::unique_ptr<GrindCollision> collision;
    std::unique_ptr<GrindInvestigator> investigator;
};

TEST_F(GrindInvestigatorTest, BothTrucksOnTheRailMakeAFiftyFifty) {
    input.mDeckTransform = On5050();
    for (float speed : {3.0f, -3.0f}) {
        Moving(Vec(speed, 0, 0));
        const GrindInvestigation r = Step();
        ASSERT_TRUE(r.mIsGrindPossible) << speed;
        EXPECT_EQ(r.mGrindType, GRIND_TYPE_5050);
        EXPECT_EQ(r.mGrindEntryType, GRIND_ENTRY_RIDE_FROM_ABOVE);
        EXPECT_NEAR(r.mPrimitiveLocation.x, 0.0f, 1e-5f);
        EXPECT_NEAR(r.mPrimitiveLocation.y, level::kSkateRailHeight, 1e-5f);
        EXPECT_NEAR(r.mFrontPrimitiveLocation.x, 0.2f, 1e-5f);
        EXPECT_NEAR(r.mRearPrimitiveLocation.x, -0.2f, 1e-5f);
        EXPECT_NEAR(r.mPrimitiveTangent.x, 1.0f, 1e-5f) << "rear towards front";
        EXPECT_NEAR(r.mGrindDir.x, speed > 0 ? 1.0f : -1.0f, 1e-5f) << "along the travel";
        EXPECT_FALSE(r.mHangPrimitiveExists);
        EXPECT_EQ(r.mGrindPrimitive.mStartPoint.x, -level::kSkateRailHalfX);
        EXPECT_EQ(investigator->GetLastVelocity().x, speed);
    }
}

TEST_F(GrindInvestigatorTest, FiftyFiftyInputsOfNinetyHundredthsGiveItUp) {
    input.mDeckTransform = On5050();
    Moving(Vec(3, 0, 0));
    struct Case {
        float nudge, translation;
        eGrindType type;
        bool onFront;  // for a 5-0: the leading truck needs a translation above 0.68
    };
    const Case cases[] = {
        {0.89f, 0.0f, GRIND_TYPE_5050, false}, {0.0f, -0.89f, GRIND_TYPE_5050, false},
        {0.9f, 0.0f, GRIND_TYPE_5_O, false},   {-0.9f, 0.5f, GRIND_TYPE_5_O, false},
        {0.0f, 0.9f, GRIND_TYPE_5_O, true},    {0.0f, -0.95f, GRIND_TYPE_5_O, false},
    };
    for (const Case& c : cases) {
        input.mGrindStabilityNudge = c.nudge;
        input.mGrindTranslation = c.translation;
        const GrindInvestigation r = Step();
        ASSERT_TRUE(r.mIsGrindPossible) << c.nudge << " " << c.translation;
        EXPECT_EQ(r.mGrindType, c.type) << c.nudge << " " << c.translation;
        if (c.type == GRIND_TYPE_5_O) {
            EXPECT_EQ(r.mGrindOnFront, c.onFront) << c.translation;
        }
    }
}

// Two rail pieces side by side, the rear truck on one and the front on the other.
TEST_F(GrindInvestigatorTest, FiftyFiftyTrucksOnTwoRailsMayBeATenthApartSideways) {
    struct Case {
        float apart;  // the front piece's offset in z from the rear one
        bool fiftyFifty;
    };
    const Case cases[] = {{0.0f, true}, {0.05f, true}, {0.099f, true}, {-0.099f, true},
                          {0.101f, false}, {-0.101f, false}, {0.15f, false}, {-0.15f, false}};
    int i = 0;
    for (const Case& c : cases) {
        const float z = 15.0f + 5.0f * float(i++);  // each pair on its own
        AddRails({{{-3, 0.35f, z}, {0.0f, 0.35f, z}}, {{0.05f, 0.35f, z + c.apart}, {3, 0.35f, z + c.apart}}});
        input.mDeckTransform = DeckPose(Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0.43f, z + 0.5f * c.apart));
        Moving(Vec(3, 0, 0));
        const GrindInvestigation r = Step();
        ASSERT_TRUE(r.mIsGrindPossible) << c.apart << ": a 5-0 at least";
        EXPECT_EQ(r.mGrindType, c.fiftyFifty ? GRIND_TYPE_5050 : GRIND_TYPE_5_O) << c.apart;
        if (c.fiftyFifty) {
            EXPECT_EQ(r.mGrindPrimitive.mStartPoint.x, 0.05f) << "the front truck's piece";
        }
    }
}

// Only one truck over the rail: the other is past the rail's end.
TEST_F(GrindInvestigatorTest, FiveOWithOneTruckFollowsTheLeadingAndTrailingRules) {
    struct Case {
        const char* what;
        float deckX;      // -2.95: only the front truck on the rail; 2.95: only the rear
        float velocity;   // along x; the deck faces +x
        int groundSteps;  // on the ground before the step on the rail
        bool weightForwards;
        bool possible;
    };
    const Case cases[] = {
        {"front leads, within 30 steps", -2.95f, 3, 29, false, true},
        {"front leads, after 30 steps, weight back", -2.95f, 3, 30, false, false},
        {"front leads, after 30 steps, weight forwards", -2.95f, 3, 30, true, true},
        {"front trails, after 30 steps, weight back", -2.95f, -3, 30, false, true},
        {"front trails, after 30 steps, weight forwards", -2.95f, -3, 30, true, true},
        {"rear trails", 2.95f, 3, 30, false, true},
        {"rear leads, within 30 steps", 2.95f, -3, 29, false, true},
        {"rear leads, after 30 steps, weight back", 2.95f, -3, 30, false, false},
        {"rear leads, after 30 steps, weight forwards", 2.95f, -3, 30, true, true},
    };
    for (const Case& c : cases) {
        investigator = std::make_unique<GrindInvestigator>(&input, nullptr, collision.get(), kTuning);
        input.mIsWeightForwards = c.weightForwards;
        Moving(Vec(c.velocity, 0, 0));
        input.mDeckTransform = On5050(c.deckX);
        StepsAway(c.groundSteps);
        const GrindInvestigation r = Step();
        EXPECT_EQ(investigator->GetGroundFrames(), c.groundSteps + 1);
        ASSERT_EQ(r.mIsGrindPossible, c.possible) << c.what;
        if (!c.possible) {
            EXPECT_TRUE(r.mHangPrimitiveExists) << c.what;
            continue;
        }
        EXPECT_EQ(r.mGrindType, GRIND_TYPE_5_O) << c.what;
        EXPECT_EQ(r.mGrindOnFront, c.deckX < 0) << c.what;
        EXPECT_NEAR(r.mPrimitiveLocation.x, c.deckX + (c.deckX < 0 ? 0.2f : -0.2f), 1e-5f) << c.what;
        EXPECT_EQ(r.mPrimitiveLocation, r.mFrontPrimitiveLocation) << c.what;
        EXPECT_NEAR(r.mGrindDir.x, c.velocity > 0 ? 1.0f : -1.0f, 1e-5f) << c.what;
    }
}

TEST_F(GrindInvestigatorTest, BothTrucksUsableForAFiveOAfterThirtyGroundStepsGoByTheWeight) {
    input.mDeckTransform = On5050();
    input.mGrindStabilityNudge = 0.95f;  // no 50-50
    Moving(Vec(3, 0, 0));
    StepsAway(30);
    for (bool forwards : {false, true}) {
        input.mIsWeightForwards = forwards;
        const GrindInvestigation r = Step();
        ASSERT_TRUE(r.mIsGrindPossible);
        EXPECT_EQ(r.mGrindType, GRIND_TYPE_5_O);
        EXPECT_EQ(r.mGrindOnFront, forwards) << "the front truck leads";
    }
    input.mIsGenerallyDoingCoffin = true;
    EXPECT_FALSE(Step().mIsGrindPossible) << "no 5-0 in a coffin";
}

// A slow deck on the ground drops in: tipslides and 5-0s at any angle.
TEST_F(GrindInvestigatorTest, ADropInBelowOneFortyFiveTakesAnyAngle) {
    struct Case {
        const char* what;
        Mat deck;
        eGrindType type;
    };
    const Case cases[] = {{"5-0 on the front truck", On5050(-2.95f), GRIND_TYPE_5_O},
                          {"tipslide on the nose", OnNose(), GRIND_TYPE_TIPSLIDE}};
    for (const Case& c : cases) {
        input.mDeckTransform = c.deck;
        for (float deckSpeed : {1.44f, 1.45f}) {
            investigator = std::make_unique<GrindInvestigator>(&input, nullptr, collision.get(), kTuning);
            input.mVelocity = Yawed(-60.0f) * 1.0f;  // 60 degrees off the rail, towards it
            input.mDeckSpeed = deckSpeed;
            const GrindInvestigation r = Step();
            EXPECT_EQ(r.mIsGrindPossible, deckSpeed < 1.45f) << c.what << " at " << deckSpeed;
            if (!r.mIsGrindPossible) continue;
            EXPECT_EQ(r.mGrindType, c.type) << c.what;
            EXPECT_EQ(r.mGrindEntryType, GRIND_ENTRY_DROP_IN) << c.what;
        }
    }
}

TEST_F(GrindInvestigatorTest, TipslideRules) {
    struct Case {
        const char* what;
        std::function<void(ProcessedPhysIn&)> setup;
        int groundSteps;
        bool possible;
    };
    const Case cases[] = {
        {"dropping in on the nose", [](ProcessedPhysIn&) {}, 0, true},
        {"in a coffin", [](ProcessedPhysIn& p) { p.mIsGenerallyDoingCoffin = true; }, 0, false},
        {"a tilted drop-in: deck below the touch", [](ProcessedPhysIn& p) { p.mDeckTransform = TiltedNose(); }, 0,
         false},
        {"nose up in the air, rising",
         [](ProcessedPhysIn& p) {
             p.mDeckTransform = TiltedNose();
             p.mPhysicsCategory = PHYSICS_CATEGORY_AIR;
             p.mVelocity = Vec(0, 1, -1);
         },
         0, true},
        {"nose up in the air, falling: tilted",
         [](ProcessedPhysIn& p) {
             p.mDeckTransform = TiltedNose();
             p.mPhysicsCategory = PHYSICS_CATEGORY_AIR;
             p.mVelocity = Vec(0, -1, -1);
         },
         0, false},
        {"touch too far below the deck",
         [](ProcessedPhysIn& p) { p.mDeckTransform.wAxis.y = level::kSkateRailHeight + 0.051f; }, 0, false},
        {"touch within the deck's reach",
         [](ProcessedPhysIn& p) { p.mDeckTransform.wAxis.y = level::kSkateRailHeight + 0.049f; }, 0, true},
        {"slow, after 30 ground steps, touch ahead, weight back", [](ProcessedPhysIn&) {}, 30, false},
        {"slow, after 30 ground steps, touch ahead, weight forwards",
         [](ProcessedPhysIn& p) { p.mIsWeightForwards = true; }, 30, true},
        {"slow, after 30 ground steps, touch behind, weight back",
         [](ProcessedPhysIn& p) { p.mVelocity = Vec(0, 0, 1); }, 30, true},
        {"slow, after 30 ground steps, touch behind, weight forwards",
         [](ProcessedPhysIn& p) {
             p.mVelocity = Vec(0, 0, 1);
             p.mIsWeightForwards = true;
         },
         30, false},
        {"fast across: the weight does not matter", [](ProcessedPhysIn& p) { p.mVelocity = Vec(0, 0, -3.1f); }, 30,
         true},
        {"balance held with the touch below the deck", [](ProcessedPhysIn& p) { p.mBalance = 0.5f; }, 30, true},
        {"balance held with the touch above the ground normal's side",
         [](ProcessedPhysIn& p) {
             p.mBalance = 0.5f;
             p.mGroundNormal = Vec(0, -1, 0);
         },
         30, false},
    };
    for (const Case& c : cases) {
        investigator = std::make_unique<GrindInvestigator>(&input, nullptr, collision.get(), kTuning);
        std::memset(static_cast<void*>(&input), 0, sizeof(input));
        input.mGroundNormal = Vec(0, 1, 0);
        OnGround();
        input.mVelocity = Vec(0, 0, -1);  // towards the rail, nose first
        input.mDeckSpeed = 1.0f;
        StepsAway(c.groundSteps);
        input.mDeckTransform = OnNose();
        c.setup(input);
        Vyk::Debug::DebugOverlay::SetRecording(true);
        const GrindInvestigation r = Step();
        ASSERT_EQ(r.mIsGrindPossible, c.possible) << c.what;
        if (std::string(c.what).find("tilted") != std::string::npos) {  // the refusal is the tilt one
            bool shown = false;
            for (int i = 0; i < Vyk::Debug::DebugOverlay::GetRecordedCount(); ++i)
                shown |= std::string(Vyk::Debug::DebugOverlay::GetRecorded(i)->mText) == "tilted drop in tipslide rejected";
            EXPECT_TRUE(shown);
        }
        Vyk::Debug::DebugOverlay::SetRecording(false);
        if (!c.possible) continue;
        EXPECT_EQ(r.mGrindType, GRIND_TYPE_TIPSLIDE) << c.what;
        EXPECT_TRUE(r.mGrindOnFront) << c.what;
        EXPECT_NEAR(r.mPrimitiveLocation.z, level::kSkateRailZ, 1e-5f) << c.what;
        EXPECT_NEAR(std::fabs(r.mPrimitiveTangent.x), 1.0f, 1e-5f) << c.what;
    }
}

TEST_F(GrindInvestigatorTest, BoardslideOverTheMiddleOfTheDeck) {
    input.mDeckTransform = OnBoard();
    Moving(Vec(3, 0, 0));
    const GrindInvestigation r = Step();
    ASSERT_TRUE(r.mIsGrindPossible);
    EXPECT_EQ(r.mGrindType, GRIND_TYPE_BOARDSLIDE);
    EXPECT_EQ(r.mGrindEntryType, GRIND_ENTRY_RIDE_FROM_ABOVE);
    EXPECT_NEAR(r.mPrimitiveLocation.z, level::kSkateRailZ, 1e-5f);
    EXPECT_NEAR(r.mPrimitiveTangent.x, 1.0f, 1e-5f);

    input.mDeckTransform = DeckPose(Vec(0, 0, 1), Vec(0.8f, 0.6f, 0), Vec(0, 0.40f, level::kSkateRailZ));
    EXPECT_FALSE(Step().mIsGrindPossible) << "the deck rolled too far from the rail's up";
    input.mDeckTransform = OnBoard();
    input.mIsGenerallyDoingCoffin = true;
    EXPECT_FALSE(Step().mIsGrindPossible);
}

// Slow along the rail from the ground, a boardslide needs the board to have hung on it for more
// than 10 steps with fewer than two wheels down.
TEST_F(GrindInvestigatorTest, ASlowBoardslideFromTheGroundWaitsForTheHangTimer) {
    input.mDeckTransform = OnBoard();
    Moving(Vec(0.5f, 0, 0));
    input.mNumWheelsInContact = 1;
    for (int step = 1; step <= 11; ++step) {
        const GrindInvestigation r = Step();
        ASSERT_FALSE(r.mIsGrindPossible) << step;
        EXPECT_TRUE(r.mHangPrimitiveExists);
        EXPECT_TRUE(r.mHangPrimitiveIsBoardslide);
        EXPECT_EQ(investigator->GetGroundToBoardslideTimer(), step - 1);
    }
    EXPECT_TRUE(Step().mIsGrindPossible) << "the 12th step";
    EXPECT_TRUE(Step().mIsGrindPossible) << "the hang flag keeps its value on a grind step";
    EXPECT_EQ(investigator->GetGroundToBoardslideTimer(), 12);
    // Two wheels down stop the timer.
    input.mNumWheelsInContact = 2;
    EXPECT_FALSE(Step().mIsGrindPossible);
    EXPECT_EQ(investigator->GetGroundToBoardslideTimer(), 0);
}

TEST_F(GrindInvestigatorTest, BoardslideCrossingMeasure) {
    // The board yawed against the rail, its middle over it; at a small angle the measure is
    // tan(angle) times the reach 0.4 and must pass 0.05.
    struct Case {
        float yawDeg;
        bool possible;
    };
    const Case cases[] = {{90.0f, true}, {30.0f, true}, {10.0f, true}, {5.0f, false}};
    for (const Case& c : cases) {
        input.mDeckTransform = DeckPose(Yawed(c.yawDeg), Vec(0, 1, 0), Vec(0, 0.40f, level::kSkateRailZ));
        Moving(Vec(3, 0, 0));
        collision->FindNearbyPrimitives();
        const GrindCollTestResult board = collision->CalcBoardslideCollision();
        ASSERT_TRUE(board.mHit) << c.yawDeg;
        GrindInvestigation r;
        EXPECT_EQ(investigator->CheckForBoardSlide(collision->GetNearbyPrimitives(), board, r), c.possible) << c.yawDeg;
    }
}

TEST_F(GrindInvestigatorTest, EntryRules) {
    const Vec rail(1, 0, 0);
    struct Case {
        const char* what;
        ePhysicsState current, target;
        Vec velocity;
        float deckSpeed;
        bool dropIn;
        eGrindEntryType entry;
        bool pass;
    };
    const Vec at16 = Yawed(16.0f) * 3.0f, at18 = Yawed(18.0f) * 3.0f, at23 = Yawed(23.0f) * 3.0f,
              at25 = Yawed(25.0f) * 3.0f, at89 = Yawed(89.0f) * 3.0f;
    constexpr auto G = PHYSICS_STATE_PHYSICS_GROUND, A = PHYSICS_STATE_KNOWN_AIR, N = PHYSICS_STATE_NONSPECIFIC;
    constexpr auto BS = PHYSICS_STATE_GRIND_BOARDSLIDE, FF = PHYSICS_STATE_GRIND_5050,
                   TS = PHYSICS_STATE_GRIND_TIPSLIDE, FO = PHYSICS_STATE_GRIND_5_O, BX = PHYSICS_STATE_GRIND_BACKSLASH;
    const Case cases[] = {
        {"from above at 16 degrees", G, FF, at16, 3, false, GRIND_ENTRY_RIDE_FROM_ABOVE, true},
        {"from above at 18 degrees", G, FF, at18, 3, false, GRIND_ENTRY_RIDE_FROM_ABOVE, false},
        {"from above, only falling", G, FF, Vec(0, -2, 0), 3, false, GRIND_ENTRY_RIDE_FROM_ABOVE, true},
        {"drop-in at 1.44", G, FO, at89, 1.44f, true, GRIND_ENTRY_DROP_IN, true},
        {"no drop-in at 1.45", G, FO, at89, 1.45f, true, GRIND_ENTRY_RIDE_FROM_ABOVE, false},
        {"no drop-in asked", G, FF, at89, 1.0f, false, GRIND_ENTRY_RIDE_FROM_ABOVE, false},
        // Riding up: across 1 upwards against 3 along, q = 0.316: limit 2.8 + 2.4 * 0.684.
        {"into coping, slow across", G, FF, Vec(3, 1, 0), 3, false, GRIND_ENTRY_RIDE_INTO_COPING, true},
        // Across 4 against 1 along, q = 0.97: limit 2.87.
        {"into coping, fast across", G, FF, Vec(1, 4, 0), 3, false, GRIND_ENTRY_RIDE_INTO_COPING, false},
        {"from below, slow across", G, FF, Vec(3, 0.5f, 1), 3, false, GRIND_ENTRY_RIDE_FROM_BELOW, true},
        {"from below, fast across", G, FF, Vec(0.5f, 1.5f, 3), 3, false, GRIND_ENTRY_RIDE_FROM_BELOW, false},
        {"from the air at any angle", A, FF, at89, 3, false, GRIND_ENTRY_AIR_TO_GRIND, true},
        {"staying in the grind at 89 degrees", FF, FF, at89, 3, false, GRIND_ENTRY_STAY_IN_GRIND, true},
        {"backslash to tipslide stays", BX, TS, at89, 3, false, GRIND_ENTRY_STAY_IN_GRIND, true},
        {"tipslide to backslash changes", TS, BX, at23, 3, false, GRIND_ENTRY_GRIND_TO_GRIND, true},
        {"grind to grind at 23 degrees", BS, FF, at23, 3, false, GRIND_ENTRY_GRIND_TO_GRIND, true},
        {"grind to grind at 25 degrees", BS, FF, at25, 3, false, GRIND_ENTRY_GRIND_TO_GRIND, false},
        {"non-specific to a grind at 25 degrees", N, FF, at25, 3, false, GRIND_ENTRY_GRIND_TO_GRIND, false},
    };
    for (const Case& c : cases) {
        SetState(c.current);
        input.mVelocity = c.velocity;
        input.mDeckSpeed = c.deckSpeed;
        eGrindEntryType entry = GRIND_ENTRY_NUM;
        EXPECT_EQ(investigator->IsEntryAngleAcuteEnough(c.target, entry, rail, c.dropIn), c.pass) << c.what;
        EXPECT_EQ(entry, c.entry) << c.what;
    }
}

TEST_F(GrindInvestigatorTest, TheRideUpTestShowsItsVerdict) {
    SetState(PHYSICS_STATE_PHYSICS_GROUND);
    input.mVelocity = Vec(0, 0.02f, 0.02f);  // too slow to measure q: it counts as 1
    Vyk::Debug::DebugOverlay::SetRecording(true);
    eGrindEntryType entry;
    EXPECT_TRUE(investigator->IsEntryAngleAcuteEnough(PHYSICS_STATE_GRIND_5050, entry, Vec(1, 0, 0), false));
    EXPECT_EQ(entry, GRIND_ENTRY_RIDE_FROM_BELOW);
    ASSERT_EQ(Vyk::Debug::DebugOverlay::GetRecordedCount(), 1);
    EXPECT_STREQ(Vyk::Debug::DebugOverlay::GetRecorded(0)->mText, "sine slope 0.707107 scalar 1.000000 : pass");
    Vyk::Debug::DebugOverlay::SetRecording(false);
}

TEST_F(GrindInvestigatorTest, NoTouchTestRunsTwiceInAStep) {
    struct Case {
        const char* what;
        Mat deck;
        ePhysicsState state;
        bool forbidden;
        bool coffin;
        GrindInvestigator::TouchTestsRun run;
    };
    // Touching nothing, every test runs for the search and again for the hang primitive.
    const Case cases[] = {
        {"ground, touching nothing", AboveRail(), PHYSICS_STATE_PHYSICS_GROUND, false, false, {1, 1, 1}},
        {"50-50, touching nothing", AboveRail(), PHYSICS_STATE_GRIND_5050, false, false, {1, 1, 1}},
        {"5-0, touching nothing", AboveRail(), PHYSICS_STATE_GRIND_5_O, false, false, {1, 1, 1}},
        {"tipslide, touching nothing", AboveRail(), PHYSICS_STATE_GRIND_TIPSLIDE, false, false, {1, 1, 1}},
        {"backslash, touching nothing", AboveRail(), PHYSICS_STATE_GRIND_BACKSLASH, false, false, {1, 1, 1}},
        {"boardslide, touching nothing", AboveRail(), PHYSICS_STATE_GRIND_BOARDSLIDE, false, false, {1, 1, 1}},
        {"air, touching nothing", AboveRail(), PHYSICS_STATE_PHYSICS_AIR, false, false, {1, 1, 1}},
        {"forbidden, touching nothing", AboveRail(), PHYSICS_STATE_PHYSICS_GROUND, true, false, {1, 1, 1}},
        {"a 50-50 found", On5050(), PHYSICS_STATE_PHYSICS_GROUND, false, false, {1, 0, 0}},
        {"a boardslide kept", OnBoard(), PHYSICS_STATE_GRIND_BOARDSLIDE, false, false, {0, 0, 1}},
        {"a boardslide found", OnBoard(), PHYSICS_STATE_PHYSICS_GROUND, false, false, {1, 1, 1}},
        {"a 50-50 found from a 5-0", On5050(), PHYSICS_STATE_GRIND_5_O, false, true, {1, 0, 0}},
        {"hanging on the nose in a coffin", OnNose(), PHYSICS_STATE_GRIND_TIPSLIDE, false, true, {1, 1, 1}},
        {"forbidden on the trucks", On5050(), PHYSICS_STATE_PHYSICS_GROUND, true, false, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        input.mDeckTransform = c.deck;
        SetState(c.state);
        input.mIsGenerallyDoingCoffin = c.coffin;
        input.mIsGrindOnFront = true;
        Moving(Vec(3, 0, 0));
        Step(c.forbidden);
        const auto& run = investigator->GetTouchTestsRun();
        EXPECT_EQ(run.mTrucks, c.run.mTrucks) << c.what;
        EXPECT_EQ(run.mTips, c.run.mTips) << c.what;
        EXPECT_EQ(run.mBoard, c.run.mBoard) << c.what;
    }
}

TEST_F(GrindInvestigatorTest, TheHangPrimitiveIsTheFirstTouch) {
    struct Case {
        const char* what;
        Mat deck;
        Vec location;
        bool boardslide;
    };
    const Case cases[] = {
        {"front truck", On5050(), Vec(0.2f, level::kSkateRailHeight, level::kSkateRailZ), false},
        {"rear truck", On5050(2.95f), Vec(2.75f, level::kSkateRailHeight, level::kSkateRailZ), false},
        {"board", OnBoard(), Vec(0, level::kSkateRailHeight, level::kSkateRailZ), true},
        {"nose", OnNose(), Vec(0, level::kSkateRailHeight, level::kSkateRailZ), false},
    };
    for (const Case& c : cases) {
        input.mDeckTransform = c.deck;
        const GrindInvestigation r = Step(true);
        EXPECT_FALSE(r.mIsGrindPossible) << c.what;
        ASSERT_TRUE(r.mHangPrimitiveExists) << c.what;
        EXPECT_TRUE(investigator->GetHangPrimitiveExisted());
        EXPECT_EQ(r.mHangPrimitiveIsBoardslide, c.boardslide) << c.what;
        EXPECT_NEAR(r.mHangPrimitiveLocation.x, c.location.x, 1e-5f) << c.what;
        EXPECT_NEAR(r.mHangPrimitiveLocation.y, c.location.y, 1e-5f) << c.what;
        EXPECT_NEAR(r.mHangPrimitiveLocation.z, c.location.z, 1e-5f) << c.what;
        EXPECT_EQ(r.mHangPrimitive.mEndPoint.x, level::kSkateRailHalfX) << c.what;
    }
    input.mDeckTransform = Away();
    EXPECT_FALSE(Step().mHangPrimitiveExists);
    EXPECT_FALSE(investigator->GetHangPrimitiveExisted());
}

// While the grind substate is the involuntary exit the search goes on; after it the kinds are
// left untried for 69 steps.
TEST_F(GrindInvestigatorTest, AnInvoluntaryExitKeepsGrindsAwayFor70Steps) {
    input.mDeckTransform = On5050();
    Moving(Vec(3, 0, 0));
    input.mGrindSubstate = GRIND_SUBSTATE_INVOLUNTARY_EXIT;
    EXPECT_TRUE(Step().mIsGrindPossible);
    EXPECT_TRUE(Step().mIsGrindPossible);
    EXPECT_EQ(investigator->GetAvoidGrindFrames(), 70);
    input.mGrindSubstate = GRIND_SUBSTATE_INVALID;
    for (int step = 1; step <= 69; ++step) {
        const GrindInvestigation r = Step();
        ASSERT_FALSE(r.mIsGrindPossible) << step;
        EXPECT_TRUE(r.mHangPrimitiveExists) << step;
    }
    EXPECT_TRUE(Step().mIsGrindPossible) << "the 70th step";
    EXPECT_EQ(investigator->GetAvoidGrindFrames(), 0);
}

TEST_F(GrindInvestigatorTest, CountersFollowTheCategory) {
    input.mDeckTransform = Away();
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(investigator->GetGroundFrames(), 3);
    EXPECT_EQ(investigator->GetNonGroundFrames(), 0);
    SetState(PHYSICS_STATE_PHYSICS_AIR);
    for (int i = 0; i < 2; ++i) Step();
    EXPECT_EQ(investigator->GetGroundFrames(), 0);
    EXPECT_EQ(investigator->GetNonGroundFrames(), 2);
}

// A primitive of no length has no direction: no kind is made from it, though a touch named it.
TEST_F(GrindInvestigatorTest, AZeroLengthPrimitiveMakesNoGrind) {
    Moving(Vec(3, 0, 0));
    SetState(PHYSICS_STATE_KNOWN_AIR);  // every entry passes from the air
    input.mDeckTransform = On5050();
    GrindDataQueryResult nearby{};
    nearby.mNumResults = 1;
    const Vec point(0.2f, 0.35f, level::kSkateRailZ);
    auto touch = [](const Vec& at) {
        GrindCollTestResult t;
        t.mTestPerformed = 1;
        t.mHit = 1;
        t.mNearbyPrimitivesIndex = 0;
        t.mCustomCollInfo.mCollisionPoint = at;
        return t;
    };
    GrindCollTestResultPair trucks;
    trucks.mFront = touch(point);
    trucks.mRear = touch(point - Vec(0.4f, 0, 0));
    GrindCollTestResultPair tips;
    tips.mFront = touch(Vec(0, 0.41f, level::kSkateRailZ));
    const GrindCollTestResult board = touch(Vec(0, 0.41f, level::kSkateRailZ));
    for (bool zeroLength : {false, true}) {
        nearby.mPrimitives[0].mStartPoint = Vec(-3, 0.35f, level::kSkateRailZ);
        nearby.mPrimitives[0].mEndPoint = zeroLength ? nearby.mPrimitives[0].mStartPoint : Vec(3, 0.35f, level::kSkateRailZ);
        GrindInvestigation r;
        EXPECT_EQ(investigator->CheckFor5050(nearby, trucks, r), !zeroLength);
        EXPECT_EQ(investigator->CheckFor5_O(nearby, trucks, r), !zeroLength);
        input.mDeckTransform = OnNose();
        EXPECT_EQ(investigator->CheckForTipslide(nearby, tips, r), !zeroLength);
        input.mDeckTransform = OnBoard();
        EXPECT_EQ(investigator->CheckForBoardSlide(nearby, board, r), !zeroLength);
        input.mDeckTransform = On5050();
        EXPECT_EQ(fpu::MagnitudeSquared(investigator->CalcGrindDir(nearby.mPrimitives[0])), zeroLength ? 0.0f : 1.0f);
    }
}

// The tweaks on a possible grind, with the rail's shape given.
TEST_F(GrindInvestigatorTest, GeometryTweaks) {
    struct Case {
        const char* what;
        std::function<void(GrindInvestigation&, ProcessedPhysIn&)> setup;
        float exitTilt;
        Vec highSide;  // the balance's
        bool possible;
        const char* text;  // the refusal shown
    };
    auto ledge = [](GrindInvestigation& g) {
        g.mGrindGeometry.mGrindGeometryType = GRIND_GEOMETRY_TYPE_LEDGE;
        g.mGrindGeometry.mHighSideDir = Vec(0, 0, 1);
    };
    auto fiveO = [ledge](GrindInvestigation& g, ProcessedPhysIn& p, const Vec& forward, bool onFront) {
        ledge(g);
        g.mGrindType = GRIND_TYPE_5_O;
        g.mGrindOnFront = onFront;
        p.mDeckTransform = DeckPose(forward, Vec(0, 1, 0), Vec(0, 0.5f, 0));
    };
    const Case cases[] = {
        {"a 50-50 on a thin rail", [](GrindInvestigation&, ProcessedPhysIn&) {}, 0.0f, Vec(0, 0, 1), true, nullptr},
        {"a tipslide on stairs from the ground",
         [](GrindInvestigation& g, ProcessedPhysIn&) {
             g.mGrindType = GRIND_TYPE_TIPSLIDE;
             g.mGrindGeometry.mIsStair = true;
         },
         0.0f, Vec(0, 0, 1), false, "no tipslide on stairs now"},
        {"a tipslide on stairs kept in the grind",
         [](GrindInvestigation& g, ProcessedPhysIn& p) {
             g.mGrindType = GRIND_TYPE_TIPSLIDE;
             g.mGrindGeometry.mIsStair = true;
             g.mGrindGeometry.mUncertain = true;
             p.mPhysicsCategory = PHYSICS_CATEGORY_GRIND;
         },
         0.0f, Vec(0, 0, 1), true, nullptr},
        {"a boardslide on stairs",
         [](GrindInvestigation& g, ProcessedPhysIn&) {
             g.mGrindType = GRIND_TYPE_BOARDSLIDE;
             g.mGrindGeometry.mIsStair = true;
         },
         0.0f, Vec(0, 0, 1), false, "no boardslide on stairs"},
        {"leaning against the rail's high side",
         [](GrindInvestigation& g, ProcessedPhysIn&) { g.mGrindGeometry.mHighSideDir = Vec(0, 0, 1); }, 1.0f,
         Vec(0, 0, -1), false, "no grind against lean"},
        {"no lean yet", [](GrindInvestigation& g, ProcessedPhysIn&) { g.mGrindGeometry.mHighSideDir = Vec(0, 0, 1); },
         0.0f, Vec(0, 0, -1), true, nullptr},
        {"leaning on a ledge", [ledge](GrindInvestigation& g, ProcessedPhysIn&) { ledge(g); }, 1.0f, Vec(0, 0, -1),
         true, nullptr},
        {"fast across a ledge towards its low side",
         [ledge](GrindInvestigation& g, ProcessedPhysIn& p) {
             ledge(g);
             p.mVelocity = Vec(3, 0, -3.6f);
         },
         0.0f, Vec(0, 0, 1), false, "hs nogrind"},
        {"fast across a ledge towards its high side",
         [ledge](GrindInvestigation& g, ProcessedPhysIn& p) {
             ledge(g);
             p.mVelocity = Vec(3, 0, 3.6f);
         },
         0.0f, Vec(0, 0, 1), true, nullptr},
        {"3.4 across a ledge towards its low side",
         [ledge](GrindInvestigation& g, ProcessedPhysIn& p) {
             ledge(g);
             p.mVelocity = Vec(3, -2, -3.4f);
         },
         0.0f, Vec(0, 0, 1), true, nullptr},
        {"fast across a thin rail", [](GrindInvestigation&, ProcessedPhysIn& p) { p.mVelocity = Vec(3, 0, -3.6f); },
         0.0f, Vec(0, 0, 1), true, nullptr},
        {"a 5-0 on a ledge with the loose end over the low side",
         [fiveO](GrindInvestigation& g, ProcessedPhysIn& p) { fiveO(g, p, Vec(0, -0.5f, -1), false); }, 0.0f,
         Vec(0, 0, 1), true, nullptr},
        {"a 5-0 on a ledge with the loose end dipping into it",
         [fiveO](GrindInvestigation& g, ProcessedPhysIn& p) { fiveO(g, p, Vec(0, -0.1f, 1), false); }, 0.0f,
         Vec(0, 0, 1), false, "5_O bad"},
        {"a 5-0 on the front truck, the tail dipping into the ledge",
         [fiveO](GrindInvestigation& g, ProcessedPhysIn& p) { fiveO(g, p, Vec(0, 0.1f, -1), true); }, 0.0f,
         Vec(0, 0, 1), false, "5_O bad"},
    };
    for (const Case& c : cases) {
        investigator = std::make_unique<GrindInvestigator>(&input, nullptr, collision.get(), kTuning);
        OnGround();
        Moving(Vec(3, 0, 0));
        GrindInvestigation g;
        g.mIsGrindPossible = true;
        g.mGrindType = GRIND_TYPE_5050;
        g.mGrindDir = Vec(1, 0, 0);
        g.mGrindGeometry.mUpmostNormal = Vec(0, 1, 0);
        g.mGrindGeometry.mHighSideDir = Vec(0, 0, 1);
        c.setup(g, input);
        Vyk::Debug::DebugOverlay::SetRecording(true);
        investigator->TweakForGeometry(g, c.exitTilt, c.highSide);
        EXPECT_EQ(g.mIsGrindPossible, c.possible) << c.what;
        if (c.text) {
            ASSERT_EQ(Vyk::Debug::DebugOverlay::GetRecordedCount(), 1) << c.what;
            EXPECT_STREQ(Vyk::Debug::DebugOverlay::GetRecorded(0)->mText, c.text) << c.what;
        } else {
            EXPECT_EQ(Vyk::Debug::DebugOverlay::GetRecordedCount(), 0) << c.what;
        }
        Vyk::Debug::DebugOverlay::SetRecording(false);
    }
}

TEST_F(GrindInvestigatorTest, AFiveOOnALedgeThatWentBadIsRefusedFor30Steps) {
    input.mDeckTransform = DeckPose(Vec(0, 0.1f, 1), Vec(0, 1, 0), Vec(0, 0.5f, 0));
    auto fiveO = [] {
        GrindInvestigation g;
        g.mIsGrindPossible = true;
        g.mGrindType = GRIND_TYPE_5_O;
        g.mGrindGeometry.mGrindGeometryType = GRIND_GEOMETRY_TYPE_LEDGE;
        g.mGrindGeometry.mUpmostNormal = Vec(0, 1, 0);
        g.mGrindGeometry.mHighSideDir = Vec(0, 0, 1);
        return g;
    };
    // The loose end rises over the high side: allowed, but it must keep rising.
    GrindInvestigation g = fiveO();
    investigator->TweakForGeometry(g, 0.0f, Vec(0, 0, 1));
    EXPECT_TRUE(g.mIsGrindPossible);
    EXPECT_TRUE(g.mLooseEndMustRise) << "0.0995 is below 0.19";
    input.mDeckTransform = DeckPose(Vec(0, 0.25f, 1), Vec(0, 1, 0), Vec(0, 0.5f, 0));
    g = fiveO();
    investigator->TweakForGeometry(g, 0.0f, Vec(0, 0, 1));
    EXPECT_FALSE(g.mLooseEndMustRise);
    // Dipping: refused, and so is every 5-0 on a ledge for the next 29 searches.
    input.mDeckTransform = DeckPose(Vec(0, -0.1f, 1), Vec(0, 1, 0), Vec(0, 0.5f, 0));
    g = fiveO();
    investigator->TweakForGeometry(g, 0.0f, Vec(0, 0, 1));
    EXPECT_FALSE(g.mIsGrindPossible);
    EXPECT_EQ(investigator->GetAvoid5_OFrames(), 30);
    input.mDeckTransform = DeckPose(Vec(0, 0.25f, 1), Vec(0, 1, 0), Vec(0, 0.5f, 0));
    collision->FindNearbyPrimitives();
    for (int i = 1; i < 30; ++i) {
        investigator->Update(false);
        g = fiveO();
        investigator->TweakForGeometry(g, 0.0f, Vec(0, 0, 1));
        ASSERT_FALSE(g.mIsGrindPossible) << i;
    }
    investigator->Update(false);
    g = fiveO();
    investigator->TweakForGeometry(g, 0.0f, Vec(0, 0, 1));
    EXPECT_TRUE(g.mIsGrindPossible);
}

TEST_F(GrindInvestigatorTest, ATipslideOnSteppedGeometryIsABackslash) {
    // The tip on a step: the line hits 0.1 to each side of the rail, one of them higher.
    struct Case {
        const char* what;
        ePhysicsState state;
        float highSideRise;  // of the first line hit, against the second at 0
        float deckSide;      // z of the deck: the first line hit lies at +z
        bool uncertain;
        eGrindType type;
    };
    const Case cases[] = {
        {"deck over the higher side", PHYSICS_STATE_PHYSICS_AIR, 0.05f, 0.3f, false, GRIND_TYPE_BACKSLASH},
        {"deck over the lower side", PHYSICS_STATE_PHYSICS_AIR, 0.05f, -0.3f, false, GRIND_TYPE_TIPSLIDE},
        {"a step of 0.02 is more than a tenth of the offset", PHYSICS_STATE_PHYSICS_AIR, 0.021f, 0.3f, false,
         GRIND_TYPE_BACKSLASH},
        {"a step of 0.019 is not", PHYSICS_STATE_PHYSICS_AIR, 0.019f, 0.3f, false, GRIND_TYPE_TIPSLIDE},
        {"already tipsliding", PHYSICS_STATE_GRIND_TIPSLIDE, 0.05f, 0.3f, false, GRIND_TYPE_TIPSLIDE},
        {"from a backslash", PHYSICS_STATE_GRIND_BACKSLASH, 0.05f, 0.3f, false, GRIND_TYPE_BACKSLASH},
        {"uncertain geometry", PHYSICS_STATE_PHYSICS_AIR, 0.05f, 0.3f, true, GRIND_TYPE_TIPSLIDE},
    };
    for (const Case& c : cases) {
        SetState(c.state);
        input.mDeckTransform = DeckPose(Vec(0, 0, -1), Vec(0, 1, 0), Vec(0, 0.5f, c.deckSide));
        GrindInvestigation g;
        g.mIsGrindPossible = true;
        g.mGrindType = GRIND_TYPE_TIPSLIDE;
        g.mGrindDir = Vec(1, 0, 0);
        g.mPrimitiveLocation = Vec(0, 0.4f, 0);
        g.mGrindGeometry.mUpmostNormal = Vec(0, 1, 0);
        g.mGrindGeometry.mHighSideDir = Vec(0, 0, 1);
        g.mGrindGeometry.mLine1HitPos = Vec(0, 0.4f + c.highSideRise, 0.1f);
        g.mGrindGeometry.mLine2HitPos = Vec(0, 0.4f, -0.1f);
        g.mGrindGeometry.mUncertain = c.uncertain;
        investigator->TweakForGeometry(g, 0.0f, Vec(0, 0, 1));
        EXPECT_TRUE(g.mIsGrindPossible) << c.what;
        EXPECT_EQ(g.mGrindType, c.type) << c.what;
    }
}

}  // namespace

// The demo disc's values reach the investigator and the manager through the schema's types.
namespace {

TEST(GrindTuningVault, TheDemoValuesAreReadFieldByField) {
    assets::test::StartOnce();
    EXPECT_EQ(GrindInvestigatorTuningFromAttributes().mBoardslideReach, DefaultGrindInvestigatorTuning().mBoardslideReach)
        << "ours without a vault";
    std::ifstream file(CORVALO_DEMO_SKATER_DB);
    ASSERT_TRUE(file) << CORVALO_DEMO_SKATER_DB;
    std::string sources((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = sources.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        sources.replace(at, from.size(), to);
    };
    replace("RideUpAcrossGraph = floats 0 0 0 0 0 0.5 0.9 1 1 0.9 0.6 0.5",
            "RideUpAcrossGraph = floats 0 0 0 0 0 0.5 0.9 1 1 0.9 0.6 0.25");
    replace("BoardslideReach = 0.4", "BoardslideReach = 0.375");
    replace("FrictionVsTimeGraph = floats 0 0 0 0 0 1 2 4 0.1 0.1 0.12 0.15", "FrictionVsTimeGraph = floats 0 0 0 0 0 1 2 4 0.1 0.1 0.125 0.15");
    replace("CopingReliefVerticalGraph = floats 0 0 0 0 0 1 2 4 0 0.1 0.2 0.3",
            "CopingReliefVerticalGraph = floats 0 0 0 0 0 1 2.5 4 0 0.1 0.2 0.3");
    replace("CopingReliefAlongGraph = floats 0 0 0 0 0 2 4 8 1 1 0.5 0", "CopingReliefAlongGraph = floats 0 0 0 0 0 2 4 8 1 0.75 0.5 0");
    replace("BoardslideMinCrossing = 0.05", "BoardslideMinCrossing = 0.0625");
    replace("GeometryCollisionOffset = 0.2", "GeometryCollisionOffset = 0.25");
    std::string error;
    Attrib::Vault* vault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, sources, "grinds/data/db/", error);
    ASSERT_NE(vault, nullptr) << error;
    const GrindInvestigatorTuning t = GrindInvestigatorTuningFromAttributes();
    EXPECT_EQ(t.mRideUpAcrossGraph.mY[3], 0.25f);
    EXPECT_EQ(t.mRideUpAcrossGraph.mX[1], 0.5f);
    EXPECT_EQ(t.mBoardslideReach, 0.375f);
    EXPECT_EQ(t.mBoardslideMinCrossing, 0.0625f);
    EXPECT_EQ(t.mGeometryCollisionOffset, 0.25f);
    const GrindManagerTuning m = GrindManagerTuningFromAttributes();
    EXPECT_EQ(m.mFrictionVsTimeGraph.mY[2], 0.125f);
    EXPECT_EQ(m.mCopingReliefVerticalGraph.mX[2], 2.5f);
    EXPECT_EQ(m.mCopingReliefAlongGraph.mY[1], 0.75f);
    EXPECT_EQ(m.mCopingReliefAlongGraph.mX[3], 8.0f);
    corvalo::test::UnloadVault(vault);
}

}  // namespace

namespace {

// A tipslide onto stairs from outside a grind waits until the skater has been off the ground for
// more than 20 steps.
TEST_F(GrindInvestigatorTest, TipslidesOnStairsWaitForTwentyStepsOffTheGround) {
    input.mDeckTransform = Away();
    SetState(PHYSICS_STATE_PHYSICS_AIR);
    for (int steps = 1; steps <= 21; ++steps) {
        Step();
        ASSERT_EQ(investigator->GetNonGroundFrames(), steps);
        GrindInvestigation g;
        g.mIsGrindPossible = true;
        g.mGrindType = GRIND_TYPE_TIPSLIDE;
        g.mGrindDir = Vec(1, 0, 0);
        g.mGrindGeometry.mIsStair = true;
        g.mGrindGeometry.mUncertain = true;
        investigator->TweakForGeometry(g, 0.0f, Vec(0, 0, 1));
        EXPECT_EQ(g.mIsGrindPossible, steps > 20) << steps;
    }
}

}  // namespace
