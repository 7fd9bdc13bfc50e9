// The stance, tilt and board-attitude behaviours on a harness skater over the test vault: a side
// tilt factor of 1 up to a spin speed of 1 and 0.5 from 2, at most 0.1 of tilt change and 0.02 of
// change of that an update on the ground (0.2 and 0.05 in the air); a manual angle of 0.4 x the
// manual up to 1, at most 0.05 and 0.01; a bump response from 1 to 3 with a smallest share of 0.2
// and the acceleration's x doubled.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "skater/SkaterNames.h"
#include "skater/StanceTiltBehaviours.h"
#include "skater/tests/LocomotionFixture.h"

namespace {

using namespace skater_test;
using Vyk::Behaviours::SetBumpCoefficients;
using Vyk::Physics::PhysOut;

Fixture& FakieClips() {
    static Fixture f([](abin::AbinWriter& w) {
        w.Add(abin::Pose{"rig_Tpose", {}});
        w.Add(Clip("B_FAKIE_CHANNEL", 1.0f, {}));
    });
    return f;
}

class StanceTilt : public LocomotionTest {
protected:
    // A skater in state "S" with `behaviours`, leaving for "Out" on the intent "Leave".
    std::unique_ptr<HarnessSkater> Graph(const std::string& behaviours, Fixture& clips = Clips()) {
        const std::string file = "stance/graph" + std::to_string(sGraph++) + ".xml";
        WriteGraph(file, R"(<state name="Top"><state name="S">)" + behaviours +
                             R"(<transition target="Out"><expression><condition name="HasIntent" intent="Leave"/></expression></transition>)"
                             R"(</state><state name="Out" interruptable="false"/></state>)");
        return std::make_unique<HarnessSkater>(cache, "", file, &clips.playback, kAllParts & ~kActionGraphPart);
    }
    static void Leave(HarnessSkater& s) {
        Mg(s)[Vyk::Intents::Name("Leave")] = 1.0f;
        Step(s);
    }
    static void Ground(PhysOut& o, float zSpeed) {
        o.mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND;
        o.mSkateboardMotion->mSkateboardZSpeed = zSpeed;
    }
    static bool Fakie(const HarnessSkater& s) { return s.GetAnim()->GetIsRidingFakie(); }
    static inline int sGraph = 0;
};

TEST_F(StanceTilt, NoFakieForThreeSecondsAfterATeleport) {
    auto s = Graph(R"(<behaviour name="UpdateRidingFakie"/>)");
    Out(*s).mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_TELEPORT;
    s->GetAnim()->SetIsRidingFakie(true);
    Step(*s, 0.5f);
    EXPECT_FALSE(Fakie(*s));  // cleared while teleporting
    Ground(Out(*s), -5.0f);   // rolling back fast, which would count at once
    for (int i = 0; i < 7; ++i) {
        s->GetAnim()->SetIsRidingFakie(true);
        Step(*s, 0.5f);
        EXPECT_FALSE(Fakie(*s)) << "after " << 0.5f * float(i) << " s";
    }
    Step(*s, 0.5f);  // 3.5 s before this step
    EXPECT_TRUE(Fakie(*s));
    // A new teleport starts the wait again.
    Out(*s).mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_TELEPORT;
    Step(*s, 0.5f);
    Ground(Out(*s), -5.0f);
    Step(*s, 0.5f);
    EXPECT_FALSE(Fakie(*s));
}

TEST_F(StanceTilt, FakieFromTheSpeedAlongTheBoard) {
    struct Row {
        const char* what;
        Vyk::Physics::eFilteredPhysicsState state;
        Vyk::Physics::eGrindType grind;
        bool doingTrick;
        float speed;
        bool fakie;
    };
    using namespace Vyk::Physics;
    constexpr auto kGround = FILTERED_PHYSICS_STATE_GROUND, kGrind = FILTERED_PHYSICS_STATE_GRIND;
    // Steps of 0.1 s, well past the teleport wait.
    const std::vector<Row> rows = {
        {"rolling forwards", kGround, GRIND_TYPE_NONE, false, 2.0f, false},
        {"slowly backwards: 0.1 s", kGround, GRIND_TYPE_NONE, false, -0.7f, false},
        {"slowly backwards: 0.2 s, not yet past", kGround, GRIND_TYPE_NONE, false, -0.7f, false},
        {"slowly backwards: 0.3 s", kGround, GRIND_TYPE_NONE, false, -0.7f, true},
        {"out of the band: off, the timer restarts", kGround, GRIND_TYPE_NONE, false, -0.2f, false},
        {"back in the band: 0.1 s", kGround, GRIND_TYPE_NONE, false, -1.0f, false},
        {"faster than -1: at once", kGround, GRIND_TYPE_NONE, false, -1.5f, true},
        {"in the air the flag stays", FILTERED_PHYSICS_STATE_AIR, GRIND_TYPE_NONE, false, 2.0f, true},
        {"a trick on the ground leaves it", kGround, GRIND_TYPE_NONE, true, 2.0f, true},
        {"the timer did not run in the trick", kGround, GRIND_TYPE_NONE, false, -0.7f, false},
        {"a boardslide leaves it", kGrind, GRIND_TYPE_BOARDSLIDE, false, 2.0f, false},
        {"a fast backwards boardslide too", kGrind, GRIND_TYPE_BOARDSLIDE, false, -3.0f, false},
        {"a 50-50 updates it", kGrind, GRIND_TYPE_5050, false, -3.0f, true},
        {"a 5-0 updates it", kGrind, GRIND_TYPE_5_O, false, 2.0f, false},
        {"a 5-0 backwards", kGrind, GRIND_TYPE_5_O, false, -3.0f, true},
    };
    auto s = Graph(R"(<behaviour name="UpdateRidingFakie"/>)");
    Ground(Out(*s), 2.0f);
    Step(*s, 3.5f);
    for (const Row& r : rows) {
        Out(*s).mFiltered->mFilteredPhysicsState = r.state;
        Out(*s).mFiltered->mGrindType = r.grind;
        Out(*s).mSkateboardMotion->mSkateboardZSpeed = r.speed;
        s->GetSkaterMotionGraph()->SetIsDoingTrick(r.doingTrick);
        Step(*s, 0.1f);
        EXPECT_EQ(Fakie(*s), r.fakie) << r.what;
    }
}

TEST_F(StanceTilt, ThresholdsFromTheElement) {
    auto s = Graph(R"(<behaviour name="UpdateRidingFakie" highSpeedThreshold="-3" lowSpeedThreshold="-0.1")"
                   R"( timeSlowlyRollingBackwardsThreshold="0.05" timeFromTeleportThreshold="0.5"/>)");
    Ground(Out(*s), -2.0f);
    Step(*s, 0.3f);
    Step(*s, 0.3f);
    EXPECT_FALSE(Fakie(*s));  // 0.3 s before the step: still waiting
    Step(*s, 0.3f);
    EXPECT_TRUE(Fakie(*s));  // in the slow band for 0.3 s, past 0.05
}

TEST_F(StanceTilt, FakieChannelAndTheTorsoCreep) {
    auto s = Graph(R"(<behaviour name="FakieHeadChannel"/>)", FakieClips());
    Out(*s).mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND;
    Step(*s);
    EXPECT_EQ(s->Calls(), "-");
    EXPECT_TRUE(std::isnan(Settable(*s, "torso")));
    s->GetAnim()->SetIsRidingFakie(true);
    Step(*s);
    EXPECT_EQ(s->Calls(), "channel FAKIE0 B_FAKIE_CHANNEL in 0.3 out 0.3");
    EXPECT_FLOAT_EQ(Settable(*s, "torso"), 0.5f);
    // Starting a manual: 0.5 to 1 at 0.01 an update.
    s->GetSkaterMotionGraph()->SetIsManualing(true);
    for (int i = 1; i <= 49; ++i) {
        Step(*s);
        EXPECT_NEAR(Settable(*s, "torso"), 0.5f + 0.01f * float(i), 1e-4f) << i;
    }
    EXPECT_LT(Settable(*s, "torso"), 1.0f);
    Step(*s);
    EXPECT_NEAR(Settable(*s, "torso"), 1.0f, 1e-5f);
    Step(*s);
    EXPECT_FLOAT_EQ(Settable(*s, "torso"), 1.0f);
    EXPECT_EQ(s->Calls(), "-");
    // A power slide without the manual: down toward 0.
    s->GetSkaterMotionGraph()->SetIsManualing(false);
    s->GetSkaterMotionGraph()->SetIsPowerSliding(true);
    Step(*s);
    EXPECT_FLOAT_EQ(Settable(*s, "torso"), 0.99f);
    // Leaving the ground ends all five channels, and no torso is set.
    Out(*s).mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_AIR;
    Step(*s);
    EXPECT_EQ(s->Calls(), "end FAKIE0; end FAKIE1; end FAKIE2; end FAKIE3; end FAKIE4");
    EXPECT_TRUE(std::isnan(Settable(*s, "torso")));
    // Back on the ground: a channel again, the torso from the target at once.
    Out(*s).mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND;
    Step(*s);
    EXPECT_NE(s->Calls().find("channel FAKIE"), std::string::npos) << s->Calls();
    EXPECT_FLOAT_EQ(Settable(*s, "torso"), 0.0f);
}

TEST_F(StanceTilt, AllFakieChannelsBusyStillDrivesTheTorso) {
    auto s = Graph(R"(<behaviour name="FakieHeadChannel"/>)", FakieClips());
    Zadivo::tChannelParams params;
    params.cycle = 1;
    for (const auto& name : Vyk::Behaviours::kFakieNames)
        ASSERT_EQ(s->GetAnim()->NewChannel(name, FakieSkaterAnim, params), Zadivo::CHANNEL_OK);
    Out(*s).mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND;
    s->GetAnim()->SetIsRidingFakie(true);
    s->GetSkaterMotionGraph()->SetIsManualing(true);
    Step(*s);
    EXPECT_EQ(s->Calls(), "-");
    EXPECT_FLOAT_EQ(Settable(*s, "torso"), 1.0f);
}

TEST_F(StanceTilt, FlagsOfTheSkaterFollowTheirStates) {
    auto s = Graph(R"(<behaviour name="UpdateIsWeightOnNose"/><behaviour name="ApplyingBodyTilt"/>)");
    Step(*s);
    EXPECT_TRUE(s->GetAnim()->GetIsWeightOnNose());
    EXPECT_TRUE(s->GetSkaterMotionGraph()->GetApplyingBodyTilt());
    Leave(*s);
    EXPECT_FALSE(s->GetAnim()->GetIsWeightOnNose());
    EXPECT_FALSE(s->GetSkaterMotionGraph()->GetApplyingBodyTilt());

    // The spawn stance comes back as the state begins.
    auto r = Graph(R"(<behaviour name="ResetToGivenStance"/>)");
    r->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
    ASSERT_TRUE(r->GetAnim()->GetIsSwitch());
    Step(*r);
    EXPECT_FALSE(r->GetAnim()->GetIsSwitch());
}

TEST_F(StanceTilt, BodyTiltFollowsWithinItsLimitsAndRestartsAtZero) {
    auto s = Graph(R"(<behaviour name="SettingBodyTilt"/>)");
    PhysOut& o = Out(*s);
    o.mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND;
    o.mAnimation->mAnimTilt = {-1.0f, 0.0f, 0.0f};  // a target of 1, negated unless mirrored
    Step(*s);
    EXPECT_TRUE(std::isnan(Settable(*s, "tilt_x")));  // tilt does not apply
    s->GetSkaterMotionGraph()->ApplyingBodyTilt(true);
    // The change of speed grows by 0.02 an update up to the speed limit of 0.1.
    const float expected[] = {0.02f, 0.06f, 0.12f, 0.2f, 0.3f, 0.4f};
    for (float e : expected) {
        Step(*s);
        EXPECT_NEAR(Settable(*s, "tilt_x"), e, 1e-5f);
    }
    s->GetSkaterMotionGraph()->ApplyingBodyTilt(false);
    Step(*s);
    EXPECT_TRUE(std::isnan(Settable(*s, "tilt_x")));
    // Applying again starts from upright, never jumping to where it was.
    s->GetSkaterMotionGraph()->ApplyingBodyTilt(true);
    Step(*s);
    EXPECT_NEAR(Settable(*s, "tilt_x"), 0.02f, 1e-6f);

    // In the air with a fast spin and a mirrored skater: the air limits, half the factor, the sign kept.
    auto m = Graph(R"(<behaviour name="SettingBodyTilt" tilt_x="side"/>)");
    Out(*m).mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_AIR;
    Out(*m).mAnimation->mAnimTilt = {-1.0f, 0.0f, 0.0f};
    Out(*m).mAir->mBodySpinSpeed = -2.5f;
    m->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
    m->GetSkaterMotionGraph()->ApplyingBodyTilt(true);
    const float air[] = {-0.05f, -0.15f, -0.3f, -0.5f, -0.65f};
    for (float e : air) {
        Step(*m);
        EXPECT_NEAR(Settable(*m, "side"), e, 1e-5f);
    }
}

TEST_F(StanceTilt, ManualAngleFromTheManualIntent) {
    auto s = Graph(R"(<behaviour name="SetManualAngle"/>)");
    Mg(*s)[Vyk::Intents::Name("Manual")] = -0.5f;  // a target of -0.2
    // The speed limit is reached on the way, and the speed only falls 0.01 an update: it overshoots.
    const float expected[] = {-0.01f, -0.03f, -0.06f, -0.1f, -0.15f, -0.2f, -0.24f};
    for (float e : expected) {
        Step(*s);
        EXPECT_NEAR(Settable(*s, "manual_angle"), e, 1e-5f);
    }
    Mg(*s).Clear();
    Step(*s);
    EXPECT_NEAR(Settable(*s, "manual_angle"), -0.27f, 1e-5f);  // turning back toward 0 takes time
}

TEST_F(StanceTilt, TweakProjectedOntoTheDiamondKeepingItsSigns) {
    struct Row {
        std::vector<std::pair<const char*, float>> tweak;
        float x, y;  // NaN: nothing set
    };
    const float none = std::nanf("");
    const Row rows[] = {
        {{{"TweakX", 0.8f}, {"TweakY", -0.6f}}, 0.8f / 1.4f, -0.6f / 1.4f},
        {{{"TweakX", 0.3f}, {"TweakY", 0.2f}}, 0.3f, 0.2f},
        {{{"TweakX", -2.0f}, {"TweakY", 2.0f}}, -0.5f, 0.5f},
        {{{"TweakX", -0.0f}}, 0.0f, 0.0f},
        {{{"TweakY", -3.0f}}, 0.0f, -1.0f},
        {{}, none, none},
    };
    for (const Row& r : rows) {
        auto s = Graph(R"(<behaviour name="TweakProject"/>)");
        for (const auto& [name, value] : r.tweak)
            s->GetSkaterMotionGraph()->GetFilteredMotionGraphIntents()[Vyk::Intents::Name(name)] = value;
        Step(*s);
        if (std::isnan(r.x)) {
            EXPECT_TRUE(std::isnan(Settable(*s, "tweak_x")));
            EXPECT_TRUE(std::isnan(Settable(*s, "tweak_y")));
            continue;
        }
        EXPECT_NEAR(Settable(*s, "tweak_x"), r.x, 1e-6f);
        EXPECT_NEAR(Settable(*s, "tweak_y"), r.y, 1e-6f);
        EXPECT_FALSE(std::signbit(Settable(*s, "tweak_x")) && r.x == 0.0f);  // a zero counts positive
    }
    auto s = Graph(R"(<behaviour name="TweakProject"/>)");
    s->GetSkaterMotionGraph()->GetFilteredMotionGraphIntents()[Vyk::Intents::Name("TweakX")] = 0.8f;
    s->GetSkaterMotionGraph()->GetFilteredMotionGraphIntents()[Vyk::Intents::Name("TweakY")] = -0.6f;
    Step(*s);
    EXPECT_NEAR(Settable(*s, "tweak_x"), 0.571f, 5e-4f);
    EXPECT_NEAR(Settable(*s, "tweak_y"), -0.429f, 5e-4f);
}

TEST_F(StanceTilt, DeckPitchAndYawAndTheCentreOfMassDistance) {
    struct Row {
        const char* element;
        float comToDeck, landingVelocity;
        const char* attribute;
        float value;
    };
    const Row rows[] = {
        {R"(<behaviour name="SetDistComToBoard" attribute="cog"/>)", 0.9f, 3.0f, "cog", 0.9f},
        {R"(<behaviour name="SetDistComToBoard" attribute="cog" setManually="true"/>)", 0.9f, 3.0f, "cog", 0.65f},
        {R"(<behaviour name="SetDistComToBoard" attribute="cog" adjustForVel="true"/>)", 0.9f, 3.0f, "cog", 0.85f},
        {R"(<behaviour name="SetDistComToBoard" attribute="cog" adjustForVel="true"/>)", 0.9f, 30.0f, "cog", 0.75f},
        {R"(<behaviour name="SetDeckPitchAndYaw"/>)", 0.0f, 0.0f, "vykyaw", 0.3f},
        {R"(<behaviour name="SetDeckPitchAndYaw"/>)", 0.0f, 0.0f, "vykpitch", -0.2f},
        {R"(<behaviour name="SetDeckPitchAndYaw" vykyaw="yaw" vykpitch="pitch"/>)", 0.0f, 0.0f, "pitch", -0.2f},
    };
    for (const Row& r : rows) {
        auto s = Graph(r.element);
        Out(*s).mAnimation->mCentreOfMassToDeck = r.comToDeck;
        Out(*s).mSkeleton->mSkeletonDeckYaw = 0.3f;
        Out(*s).mSkeleton->mSkeletonDeckPitch = -0.2f;
        s->GetSkaterMotionGraph()->SetLastGoodLandingVelocity(r.landingVelocity);
        Step(*s);
        EXPECT_NEAR(Settable(*s, r.attribute), r.value, 1e-6f) << r.element;
    }
}

TEST_F(StanceTilt, BumpResponseFromTheGroundAcceleration) {
    struct Row {
        const char* what;
        Vyk::Physics::Vec3 acceleration;
        bool mirrored;
        float x, y;
    };
    const Row rows[] = {
        {"below the start: the smallest share of the direction", {0.0f, 0.0f, 0.5f}, false, 0.0f, 0.2f},
        {"halfway", {0.0f, 0.0f, 2.0f}, false, 0.0f, 0.6f},
        {"across the board, x doubled: halfway", {1.0f, 0.0f, 0.0f}, false, 0.6f, 0.0f},
        {"past the full magnitude", {0.0f, 0.0f, -5.0f}, false, 0.0f, -1.0f},
        {"mirrored", {0.0f, 0.0f, 2.0f}, true, 0.0f, -0.6f},
        {"no acceleration: no direction", {0.0f, 0.0f, 0.0f}, false, 0.0f, 0.0f},
        {"up the ground is not published", {0.0f, 4.0f, 0.0f}, false, 0.0f, 0.0f},
    };
    for (const Row& r : rows) {
        auto s = Graph(R"(<behaviour name="SetBumpCoefficients" X="bump_x" Y="bump_y"/>)");
        Out(*s).mAnimation->mDeckGroundAcceleration = r.acceleration;
        if (r.mirrored) s->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
        Step(*s);
        EXPECT_NEAR(Settable(*s, "bump_x"), r.x, 1e-6f) << r.what;
        EXPECT_NEAR(Settable(*s, "bump_y"), r.y, 1e-6f) << r.what;
    }
}

TEST(StanceTiltBumps, ARangeThatDoesNotRiseSwitchesAtTheStart) {
    struct Row {
        float m, start, full, share;
    };
    const float nan = std::nanf("");
    const Row rows[] = {
        {2.0f, 1.0f, 3.0f, 0.5f}, {0.5f, 1.0f, 3.0f, 0.0f}, {4.0f, 1.0f, 3.0f, 1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f}, {0.99f, 1.0f, 1.0f, 0.0f}, {5.0f, 1.0f, 1.0f, 1.0f},
        {1.5f, 2.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 1.0f, 1.0f}, {2.0f, 1.0f, nan, 1.0f},
        {0.0f, 1.0f, nan, 0.0f},
    };
    for (const Row& r : rows)
        EXPECT_EQ(SetBumpCoefficients::BumpShare(r.m, r.start, r.full), r.share) << r.m << " " << r.start << " " << r.full;
}

TEST(StanceTiltFollower, LimitsTheSpeedAndItsChange) {
    float last = 0.0f, delta = 0.0f;
    EXPECT_FLOAT_EQ(Vyk::Behaviours::LimitedFollow(1.0f, last, delta, 0.1f, 0.02f), 0.02f);
    EXPECT_FLOAT_EQ(delta, 0.02f);
    // Reversing: the speed only changes by 0.02 an update, so it overshoots gently.
    EXPECT_FLOAT_EQ(Vyk::Behaviours::LimitedFollow(0.0f, last, delta, 0.1f, 0.02f), 0.02f);
    EXPECT_FLOAT_EQ(delta, 0.0f);
    EXPECT_FLOAT_EQ(Vyk::Behaviours::LimitedFollow(0.0f, last, delta, 0.1f, 0.02f), 0.0f);
}

}  // namespace
