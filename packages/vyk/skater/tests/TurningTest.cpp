// The turning and steering behaviours on a harness skater over the test vault (lean blend 0.5,
// at most 0.1 of lean change per update, tuck 0.1 per m/s above 2, slide turn 0.7, kick-turn
// balance a triangle peaking at half time, spin rising to 1 over the first second's share).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "skater/TurningBehaviours.h"
#include "skater/tests/LocomotionFixture.h"

namespace {

using namespace skater_test;
using Attrs = std::vector<std::pair<std::string, float>>;

class Turning : public LocomotionTest {
protected:
    // A skater neither mirrored nor fakie, leaning `lean` toward `target`.
    std::unique_ptr<HarnessSkater> Leaning(const std::string& behaviours, float lean, float target) {
        auto s = Skater(behaviours);
        s->GetAnim()->ResetSkaterAnim();
        Out(*s).mAnimation->mAnimationTurn = -lean;
        Out(*s).mAnimation->mAnimationTargetLean = -target;
        return s;
    }
    float Angle(const HarnessSkater& s, const char* name = "angle") { return Settable(s, name); }
    Vyk::Skater::SlidingState& Sliding(HarnessSkater& s) { return s.GetSkaterMotionGraph()->GetSlidingStateWrite(); }
};

// While the lean stays small the smoothing (half of the way) is not step-limited, so each update's
// lean target is 2 x the new published angle - the previous one.
std::vector<float> LeanTargets(const std::vector<float>& angles) {
    std::vector<float> targets;
    float previous = 0.0f;
    for (float a : angles) targets.push_back(2.0f * a - previous), previous = a;
    return targets;
}

TEST_F(Turning, FakieCleanUpOnlyAfterAStanceFlip) {
    // No flip since Begin: the physics' lean from the first update on.
    auto steady = Leaning(R"(<behaviour name="SetTurning"/>)", 0.04f, -0.04f);
    std::vector<float> angles;
    for (int i = 0; i < 3; ++i) Step(*steady), angles.push_back(Angle(*steady));
    for (float t : LeanTargets(angles)) EXPECT_NEAR(t, 0.04f, 1e-6f);

    // The stance flips between Begin and the first update (the reset after Begin clears fakie).
    auto flipped = Leaning(R"(<behaviour name="SetTurning"/><behaviour name="ResetSkaterAnimation"/>)", 0.04f, -0.04f);
    flipped->GetAnim()->SetIsRidingFakie(true);
    angles.clear();
    for (int i = 0; i < 45; ++i) Step(*flipped), angles.push_back(Angle(*flipped));
    const std::vector<float> t = LeanTargets(angles);
    // Frames 0-30: toward the target by at most 0.015 an update.
    const float creep[] = {0.025f, 0.01f, -0.005f, -0.02f, -0.035f, -0.04f, -0.04f};
    for (int f = 0; f < 7; ++f) EXPECT_NEAR(t[f], creep[f], 1e-6f) << "frame " << f;
    EXPECT_NEAR(t[30], -0.04f, 1e-6f);
    // Frames 31-39: blended back toward the physics' lean (a tenth of it at frame 31).
    EXPECT_NEAR(t[31], 0.1f * 0.04f + 0.9f * -0.04f, 1e-6f);
    for (int f = 32; f < 40; ++f) {
        EXPECT_GT(t[f], t[f - 1]) << "frame " << f;
        EXPECT_LT(t[f], 0.04f) << "frame " << f;
    }
    // From frame 40: the physics' lean.
    for (int f = 40; f < 45; ++f) EXPECT_NEAR(t[f], 0.04f, 1e-6f) << "frame " << f;
}

TEST_F(Turning, CarvingAttributes) {
    auto s = Leaning(R"(<behaviour name="SetTurning" angleName="lean" speedName="tuck"/>)", 0.0f, 0.0f);
    Vyk::Physics::PhysOut& out = Out(*s);
    out.mAnimation->mAnimationLeanDirection = 0.25f;
    out.mAnimation->mAnimationLeanQuickness = 0.6f;
    out.mAnimation->mAnimationHolding = 0.7f;
    out.mSkateboardMotion->mSkateboardZSpeed = -3.0f;  // 1 m/s above the tuck start, either way
    Step(*s);
    EXPECT_EQ(Angle(*s, "lean"), 0.0f);
    EXPECT_FLOAT_EQ(Settable(*s, "dir"), -0.25f);
    EXPECT_FLOAT_EQ(Settable(*s, "quickness"), 0.6f);
    EXPECT_FLOAT_EQ(Settable(*s, "holding"), 0.7f);
    EXPECT_FLOAT_EQ(Settable(*s, "tuck"), 0.1f);
    EXPECT_TRUE(std::isnan(Settable(*s, "angle")));
    out.mSkateboardMotion->mSkateboardZSpeed = 1.5f;
    Step(*s);
    EXPECT_EQ(Settable(*s, "tuck"), 0.0f);
    // A mirrored skater (regular stance) sees the direction the other way.
    auto mirrored = Skater(R"(<behaviour name="SetTurning"/>)");
    mirrored->GetAnim()->Initialize(&Clips().playback, Vyk::Skater::REGULAR, Vyk::Skater::ROCK, nullptr);
    ASSERT_TRUE(mirrored->GetAnim()->GetIsMirrored());
    Out(*mirrored).mAnimation->mAnimationLeanDirection = 0.25f;
    Step(*mirrored);
    EXPECT_FLOAT_EQ(Settable(*mirrored, "dir"), 0.25f);
}

TEST_F(Turning, SlideTracking) {
    struct Row {
        const char* what;
        std::function<void(HarnessSkater&)> before;
        std::vector<std::pair<std::string, float>> intents;
        Attrs attributes;
        float timer;  // the right timer after the update
    };
    auto fresh = [](HarnessSkater& s) {
        Vyk::Skater::SlidingState& sliding = s.GetSkaterMotionGraph()->GetSlidingStateWrite();
        sliding.mRightSlideState.mCanStartSlide = true;
        sliding.mRightSlideState.mTimeSliding = 5.0f;
    };
    auto nothing = [](HarnessSkater&) {};
    const std::vector<Row> rows = {
        {"riding", nothing, {{"fakieturn", 0.3f}}, {{"TURN", 0.3f}}, 0.0f},
        {"a fresh start resets the timers", fresh, {{"RightSlide", 0.5f}}, {{"TURN", 0.7f}, {"SLIDE", 0.5f}}, 0.0f},
        {"sliding", [](HarnessSkater& s) { s.GetSkaterMotionGraph()->GetSlidingStateWrite().mRightSlideState.mTimeSliding = 1.0f; },
         {{"RightSlide", 0.4f}}, {{"TURN", 0.7f}, {"SLIDE", 0.4f}}, 1.0f},
        {"leaving the candidate state ends it, whatever the leave flag says",
         [](HarnessSkater& s) { s.GetSkaterMotionGraph()->GetSlidingStateWrite().mInCandidateSlidingState = false; },
         {{"RightSlide", 0.4f}}, {}, 1.0f},
        {"no start outside the candidate state", fresh, {{"RightSlide", 0.4f}}, {}, 5.0f},
        {"back in: a grabbed left slide keeps the timers",
         [](HarnessSkater& s) {
             Vyk::Skater::SlidingState& sliding = s.GetSkaterMotionGraph()->GetSlidingStateWrite();
             sliding.mInCandidateSlidingState = true;
             sliding.mRightSlideState.mCanStartSlide = false;
             sliding.mLeftSlideState.mGrabSlide = true;
         },
         {{"LeftSlide", -0.6f}}, {{"TURN", -0.7f}, {"SLIDE", -0.6f}}, 5.0f},
        {"the left side told to leave",
         [](HarnessSkater& s) { s.GetSkaterMotionGraph()->GetSlidingStateWrite().mLeftSlideState.mShouldLeaveSlide = true; },
         {{"LeftSlide", -0.6f}}, {}, 5.0f},
    };
    auto s = Leaning(R"(<behaviour name="InCandidateSlidingState"/><behaviour name="SetTurning"/>)", 0.0f, 0.0f);
    for (const Row& r : rows) {
        r.before(*s);
        Mg(*s).Clear();
        for (const auto& [name, value] : r.intents) Mg(*s)[Vyk::Intents::Name(name.c_str())] = value;
        Step(*s);
        EXPECT_EQ(MgAttributes(*s), r.attributes) << r.what;
        EXPECT_EQ(Sliding(*s).mRightSlideState.mTimeSliding, r.timer) << r.what;
        EXPECT_FALSE(Sliding(*s).mLeftSlideState.mGrabSlide) << r.what;
    }
}

TEST_F(Turning, LeanEasesIntoASlideByTheStep) {
    auto s = Leaning(R"(<behaviour name="InCandidateSlidingState"/><behaviour name="SetTurning"/>)", 0.0f, 0.0f);
    Step(*s);
    Sliding(*s).mRightSlideState.mCanStartSlide = true;
    const float angles[] = {0.1f, 0.2f, 0.3f};
    for (float a : angles) {
        Step(*s);
        EXPECT_NEAR(Angle(*s), a, 1e-6f);
    }
    // Ending it eases back just as fast.
    Sliding(*s).mInCandidateSlidingState = false;
    Step(*s);
    EXPECT_NEAR(Angle(*s), 0.2f, 1e-6f);
}

TEST_F(Turning, SlideFromFakieTurnsTheOtherWay) {
    auto s = Leaning(R"(<behaviour name="InCandidateSlidingState"/><behaviour name="SetTurning"/>)", 0.0f, 0.0f);
    s->GetAnim()->SetIsRidingFakie(true);
    Step(*s);
    Sliding(*s).mRightSlideState.mCanStartSlide = true;
    Mg(*s)[Vyk::Intents::Name("RightSlide")] = 0.2f;
    Step(*s);
    EXPECT_TRUE(Sliding(*s).mFromFakie);
    EXPECT_EQ(MgAttributes(*s), (Attrs{{"TURN", -0.7f}, {"SLIDE", -0.2f}}));
    EXPECT_NEAR(Angle(*s), -0.1f, 1e-6f);
}

TEST_F(Turning, KickTurnBalanceAndSpin) {
    // The kick turn's animation lasts 1 s; steps of 0.25 s, time counted from the second update.
    auto s = Skater(R"(<behaviour name="PlayAnimation" anim="RIDE" transType="play"/><behaviour name="KickTurnSteering"/>)");
    struct Row {
        float kickTurn;  // the intent, when not 0
        float balance, spin;
    };
    const Row rows[] = {
        {0.0f, 0.0f, 0.0f},
        {0.0f, -0.125f, 0.125f},     // no intent: the positive way
        {-0.2f, -0.3125f, -0.25f},
        {0.0f, -0.28125f, -0.375f},  // the last turn's way is kept
        {0.0f, -0.140625f, -0.5f},
        {0.0f, -0.0703125f, -0.5f},  // past the end: the end of the profiles
    };
    for (const Row& r : rows) {
        Mg(*s).Clear();
        if (r.kickTurn != 0.0f) Mg(*s)[Vyk::Intents::Name("KickTurn")] = r.kickTurn;
        Step(*s, 0.25f);
        EXPECT_EQ(MgAttributes(*s), (Attrs{{"BALANCE", r.balance}, {"SPIN", r.spin}})) << r.kickTurn;
    }
}

TEST_F(Turning, KickTurnClock) {
    auto s = Skater(R"(<behaviour name="UpdateTimeSinceKickturn"/>)");
    for (int i = 0; i < 3; ++i) Step(*s, 0.25f);
    EXPECT_EQ(s->GetSkaterMotionGraph()->TimeSinceKickturn(), 0.75f);
    WriteGraph("loco/kickclock.xml", R"(<state name="Top"><state name="Kick"><transition target="Ride"><expression>
        <condition name="IsPhysicsWiping"/></expression></transition><behaviour name="ResetTimeSinceKickturn"/></state>
        <state name="Ride"><behaviour name="UpdateTimeSinceKickturn"/></state></state>)");
    HarnessSkater k(cache, "", "loco/kickclock.xml", &Clips().playback, kAllParts & ~kActionGraphPart);
    k.GetSkaterMotionGraph()->UpdateTimeSinceKickturn(2.0f);
    Step(k, 0.25f);
    EXPECT_EQ(k.GetSkaterMotionGraph()->TimeSinceKickturn(), 0.0f);
    k.GetSkaterMotionGraph()->UpdateTimeSinceKickturn(1.0f);
    Out(k).mState->mIsWipingOut = true;
    Step(k, 0.25f);  // the reset again as the state ends, then the riding state's first update
    EXPECT_EQ(k.GetSkaterMotionGraph()->TimeSinceKickturn(), 0.25f);
}

TEST_F(Turning, SetSpeedPublishesTheSpeedOrItsValue) {
    auto board = Skater(R"(<behaviour name="SetSpeed" attribute="Speed"/>)");
    Out(*board).mSkateboardMotion->mSkateboardSurfaceSpeed = -2.5f;
    Step(*board);
    EXPECT_EQ(Settable(*board, "Speed"), 2.5f);
    auto fixed = Skater(R"(<behaviour name="SetSpeed" attribute="Speed" setToValue="-1.5"/>)");
    Out(*fixed).mSkateboardMotion->mSkateboardSurfaceSpeed = 4.0f;
    Step(*fixed);
    EXPECT_EQ(Settable(*fixed, "Speed"), 1.5f);
}

}  // namespace
