// The power-slide behaviours on a harness skater over the test vault (start speed 1, well under
// way after 0.25 s, entry minimum 0.3, turn 0.7, sliding seen while (1 - |cos|) >= 0.2, a slide
// ends after 0.1 s without).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skater/PowerSlideBehaviours.h"
#include "skater/tests/LocomotionFixture.h"

namespace {

using namespace skater_test;
using Vyk::Physics::PhysOut;
using Inputs = std::vector<std::pair<std::string, float>>;

void OnGround(PhysOut& out, float surfaceSpeed, bool sideways = true) {
    out.mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND;
    out.mSkateboardMotion->mSkateboardSurfaceSpeed = surfaceSpeed;
    // Sideways against the ground's heading (cosine 0), or still (cosine 1).
    out.mSkateboardMotion->mDeckVelocity = sideways ? Vyk::Physics::Vec3{surfaceSpeed, 0.0f, 0.0f} : Vyk::Physics::Vec3{0.0f, 0.0f, 0.0f};
}

class PowerSlide : public LocomotionTest {
protected:
    void StepWith(HarnessSkater& s, const Inputs& intents, float seconds = 1.0f / 60.0f) {
        Mg(s).Clear();
        for (const auto& [name, value] : intents) Mg(s)[Vyk::Intents::Name(name.c_str())] = value;
        Step(s, seconds);
    }
    Vyk::Skater::SlidingState& Sliding(HarnessSkater& s) { return s.GetSkaterMotionGraph()->GetSlidingStateWrite(); }
};

TEST_F(PowerSlide, OneStartPerRequestAndSide) {
    struct Row {
        const char* what;
        Inputs intents;
        float speed;
        bool right, left;
    };
    const std::vector<Row> rows = {
        {"arriving on the ground forgets the air", {{"RightSlideStart", 1}, {"RightSlide", 0.5f}}, 2.0f, false, false},
        {"settled", {}, 2.0f, false, false},
        {"a fresh right request", {{"RightSlideStart", 1}, {"RightSlide", 0.5f}}, 2.0f, true, false},
        {"still held: no second start", {{"RightSlideStart", 1}, {"RightSlide", 0.6f}}, 2.0f, false, false},
        {"let go", {{"RightSlide", 0.7f}}, 2.0f, false, false},
        {"again, but the amount falls", {{"RightSlideStart", 1}, {"RightSlide", 0.6f}}, 2.0f, false, false},
        {"let go", {}, 2.0f, false, false},
        {"too slow", {{"RightSlideStart", 1}, {"RightSlide", 0.5f}}, 0.5f, false, false},
        {"left, growing to the left", {{"LeftSlideStart", 1}, {"LeftSlide", -0.5f}}, 2.0f, false, true},
        {"let go", {}, 2.0f, false, false},
        {"left, but rising", {{"LeftSlideStart", 1}, {"LeftSlide", 0.2f}}, 2.0f, false, false},
    };
    auto s = Skater(R"(<behaviour name="PowerSliding"/>)");
    for (const Row& r : rows) {
        OnGround(Out(*s), r.speed);
        StepWith(*s, r.intents);
        EXPECT_EQ(Sliding(*s).mRightSlideState.mCanStartSlide, r.right) << r.what;
        EXPECT_EQ(Sliding(*s).mLeftSlideState.mCanStartSlide, r.left) << r.what;
    }
}

TEST_F(PowerSlide, LeavesOnlyOnceWellUnderWay) {
    struct Row {
        const char* what;
        Inputs intents;
        bool sideways;
        bool leave;
    };
    // Steps of 0.1 s from a fresh slide: past 0.25 s from the third on.
    const std::vector<Row> rows = {
        {"released at once", {}, true, false},
        {"released", {}, true, false},
        {"under way and released", {}, true, true},
        {"held and sliding", {{"RightSlide", 0.5f}}, true, false},
        {"held, the board still: not yet long enough", {{"RightSlide", 0.5f}}, false, false},
        {"held, the board still for 0.2 s", {{"RightSlide", 0.5f}}, false, true},
    };
    auto s = Skater(R"(<behaviour name="PowerSliding"/>)");
    OnGround(Out(*s), 2.0f);
    Step(*s);
    Sliding(*s).NewSlideReset(false);
    for (const Row& r : rows) {
        OnGround(Out(*s), 2.0f, r.sideways);
        StepWith(*s, r.intents, 0.1f);
        EXPECT_EQ(Sliding(*s).mRightSlideState.mShouldLeaveSlide, r.leave) << r.what;
    }
    // Too slow to go on: leave.
    OnGround(Out(*s), 0.5f);
    StepWith(*s, {{"RightSlide", 0.5f}}, 0.1f);
    EXPECT_TRUE(Sliding(*s).mRightSlideState.mShouldLeaveSlide);
}

TEST_F(PowerSlide, NothingInTheAir) {
    auto s = Skater(R"(<behaviour name="PowerSliding"/>)");
    OnGround(Out(*s), 2.0f);
    Step(*s);
    Out(*s).mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_AIR;
    Sliding(*s).mLeftSlideState.mCanStartSlide = true;
    StepWith(*s, {{"RightSlideStart", 1}, {"RightSlide", 0.9f}}, 0.5f);
    EXPECT_FALSE(Sliding(*s).mRightSlideState.mCanStartSlide);
    EXPECT_TRUE(Sliding(*s).mLeftSlideState.mCanStartSlide);
    EXPECT_EQ(Sliding(*s).mRightSlideState.mTimeSliding, 1.0f / 60.0f);
}

TEST_F(PowerSlide, CreateSlideHandsSlideThenTurn) {
    struct Row {
        const char* what;
        const char* right;
        bool fakie, underWay;
        Inputs intents;
        float slide, turn;
    };
    const std::vector<Row> rows = {
        {"right, the entry minimum", "true", false, false, {{"RightSlide", 0.1f}}, 0.3f, 0.7f},
        {"right, under way", "true", false, true, {{"RightSlide", 0.1f}}, 0.1f, 0.7f},
        {"right, a larger amount", "true", false, false, {{"RightSlide", 0.6f}}, 0.6f, 0.7f},
        {"left, the entry minimum", "false", false, false, {{"LeftSlide", -0.1f}}, -0.3f, -0.7f},
        {"left, nothing held", "false", false, false, {}, -0.3f, -0.7f},
        // fakie: the right slide serves the left side, its turn flipped back, its amount mirrored
        {"right from fakie", "true", true, false, {{"LeftSlide", -0.1f}, {"RightSlide", 0.9f}}, 0.3f, 0.7f},
        {"left from fakie", "false", true, true, {{"RightSlide", 0.8f}}, -0.2f, -0.7f},
    };
    for (const Row& r : rows) {
        auto s = Skater(std::string(R"(<behaviour name="CreateSlide" right=")") + r.right + "\"/>");
        s->GetAnim()->SetIsRidingFakie(r.fakie);
        Vyk::Skater::SlidingState& sliding = Sliding(*s);
        sliding.mLeftSlideState.mTimeSliding = sliding.mRightSlideState.mTimeSliding = 5.0f;
        Mg(*s).Clear();
        for (const auto& [name, value] : r.intents) Mg(*s)[Vyk::Intents::Name(name.c_str())] = value;
        Step(*s);  // Begin restarts both timers, then the first update
        EXPECT_EQ(sliding.mRightSlideState.mTimeSliding, 0.0f) << r.what;
        EXPECT_EQ(sliding.mFromFakie, r.fakie) << r.what;
        if (r.underWay) {
            sliding.mLeftSlideState.mTimeSliding = sliding.mRightSlideState.mTimeSliding = 0.3f;
            Step(*s);
        }
        const auto attributes = MgAttributes(*s);
        ASSERT_EQ(attributes.size(), 2u) << r.what;
        EXPECT_EQ(attributes[0].first, "SLIDE") << r.what;
        EXPECT_NEAR(attributes[0].second, r.slide, 1e-6f) << r.what;
        EXPECT_EQ(attributes[1].first, "TURN") << r.what;
        EXPECT_FLOAT_EQ(attributes[1].second, r.turn) << r.what;
    }
}

TEST_F(PowerSlide, DecelerationFollowsTheGroundSpeed) {
    auto s = Skater(R"(<behaviour name="PowerSlideDecel"/>)");
    // 5 m/s over the ground (the up component does not count): target 0.5, smoothed by half.
    Out(*s).mSkateboardMotion->mDeckVelocity = {3.0f, 7.0f, 4.0f};
    const float expected[] = {0.25f, 0.375f, 0.4375f};
    for (float e : expected) {
        Step(*s);
        EXPECT_FLOAT_EQ(Settable(*s, "decel"), e);
    }
}

TEST_F(PowerSlide, SpinOncePerActivation) {
    auto s = Skater(R"(<behaviour name="PowerSlideSpin"/>)");
    Out(*s).mSkateboardMotion->mDeckVelocity = {1.0f, 0.0f, 1.0f};  // cosine 0.7071: spin 0.5 - 0.5 cos
    Step(*s);
    EXPECT_NEAR(Settable(*s, "slidespin"), -(0.5f - 0.5f * 0.70710678f), 1e-5f);
    Step(*s);
    EXPECT_TRUE(std::isnan(Settable(*s, "slidespin")));
    // A board standing still counts as rolling straight.
    auto still = Skater(R"(<behaviour name="PowerSlideSpin"/>)");
    Step(*still);
    EXPECT_EQ(Settable(*still, "slidespin"), 0.0f);
}

TEST_F(PowerSlide, ManualPressGivesBalanceOnlyWhenNegative) {
    auto s = Skater(R"(<behaviour name="PowerSlideManualAtt"/>)");
    const std::pair<Inputs, size_t> rows[] = {{{{"Manual", -0.5f}}, 1u}, {{{"Manual", 0.0f}}, 0u}, {{{"Manual", 0.3f}}, 0u}, {{}, 0u}};
    for (const auto& [intents, count] : rows) {
        StepWith(*s, intents);
        const auto attributes = MgAttributes(*s);
        ASSERT_EQ(attributes.size(), count);
        if (count) {
            EXPECT_EQ(attributes[0], (std::pair<std::string, float>{"BALANCE", -0.5f}));
        }
    }
}

TEST_F(PowerSlide, StateFlagsLastAsLongAsTheirState) {
    WriteGraph("loco/flags.xml", R"(<state name="Top"><state name="Slide"><transition target="Done"><expression>
        <condition name="IsPhysicsWiping"/></expression></transition>
        <behaviour name="InCandidateSlidingState"/><behaviour name="IsPowerSliding"/></state><state name="Done"/></state>)");
    HarnessSkater s(cache, "", "loco/flags.xml", &Clips().playback, kAllParts & ~kActionGraphPart);
    Step(s);
    EXPECT_TRUE(Sliding(s).mInCandidateSlidingState);
    EXPECT_TRUE(s.GetSkaterMotionGraph()->IsPowerSliding());
    Out(s).mState->mIsWipingOut = true;
    Step(s);
    EXPECT_FALSE(Sliding(s).mInCandidateSlidingState);
    EXPECT_FALSE(s.GetSkaterMotionGraph()->IsPowerSliding());
}

}  // namespace
