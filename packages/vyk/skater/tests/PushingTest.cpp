// The pushing behaviours on a harness skater over the test vault's round tuning (gain 1 + the
// normalised hold time, holds of at most 0.5 s, ramps of 6 and 12 frames) and the push cycles of
// LocomotionFixture.h, and the four helpers against hand values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scaffold/AppStubs.h"
#include "skater/PushingBehaviours.h"
#include "skater/tests/LocomotionFixture.h"

namespace {

using namespace skater_test;
namespace B = Vyk::Behaviours;

TEST(PushHelpers, BlendCoefficientAndSpeedAgainstHandValues) {
    struct Row {
        float vt, La, Lb, Sa, Sb, theta;
    };
    const Row rows[] = {
        {2.0f, 1.0f, 0.8f, 1.0f, 3.0f, 1.0f / 1.8f},
        {1.5f, 2.0f, 1.0f, 1.0f, 3.0f, 0.4f},
        {0.5f, 1.0f, 1.0f, 1.0f, 3.0f, 0.0f},  // below A's speed
        {4.0f, 1.0f, 1.0f, 1.0f, 3.0f, 1.0f},  // above B's
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(B::ComputeBlendCoefFromVel(r.vt, r.La, r.Lb, r.Sa, r.Sb), r.theta, 1e-6f) << r.vt;
        const float clamped = r.vt < r.Sa ? r.Sa : (r.vt > r.Sb ? r.Sb : r.vt);
        EXPECT_NEAR(B::ComputeVelFromBlendCoef(r.theta, r.La, r.Lb, r.Sa, r.Sb), clamped, 1e-5f) << r.vt;
    }
    // Each the other's inverse across the range, both ways.
    for (float v = 1.0f; v <= 3.0f; v += 0.25f)
        EXPECT_NEAR(B::ComputeVelFromBlendCoef(B::ComputeBlendCoefFromVel(v, 1.2f, 0.7f, 1.0f, 3.0f), 1.2f, 0.7f, 1.0f, 3.0f), v,
                    1e-5f);
    for (float t = 0.0f; t <= 1.0f; t += 0.125f)
        EXPECT_NEAR(B::ComputeBlendCoefFromVel(B::ComputeVelFromBlendCoef(t, 1.2f, 0.7f, 1.0f, 3.0f), 1.2f, 0.7f, 1.0f, 3.0f), t,
                    1e-5f);
    // Cycles without length: weight 0, and the plain mean of the speeds.
    EXPECT_EQ(B::ComputeBlendCoefFromVel(2.0f, 0.0f, 0.0f, 1.0f, 3.0f), 0.0f);
    EXPECT_FLOAT_EQ(B::ComputeVelFromBlendCoef(0.25f, 0.0f, 0.0f, 1.0f, 3.0f), 1.5f);
}

TEST(PushHelpers, BlendValueMovesAtItsRateAndSnaps) {
    struct Row {
        float current, target, rate, dt, result;
    };
    const Row rows[] = {
        {0.0f, 1.0f, 10.0f, 0.05f, 0.5f},     {1.0f, 0.0f, 10.0f, 0.05f, 0.5f},
        {0.2f, 0.25f, 10.0f, 0.1f, 0.25f},    // does not overshoot
        {0.9995f, 1.0f, 0.0f, 0.1f, 1.0f},    // within 0.001: the target exactly
        {1.0015f, 1.0f, 0.01f, 0.1f, 1.0005f},
    };
    for (const Row& r : rows) EXPECT_FLOAT_EQ(B::BlendValue(r.current, r.target, r.rate, r.dt), r.result) << r.current;
}

class Pushing : public LocomotionTest {};

TEST_F(Pushing, ButtonPressToGainOverTheHoldTime) {
    // Maximum hold 0.5 s: the gain is 1 + held / 0.5, and 2 from the maximum on.
    const float rows[][2] = {{0.0f, 1.0f}, {0.25f, 1.5f}, {0.5f, 2.0f}, {3.0f, 2.0f}, {-1.0f, 1.0f}};
    for (const auto& r : rows) EXPECT_FLOAT_EQ(B::MapButtonPressToChangeVel(r[0], 2.0f), r[1]) << r[0];
}

TEST_F(Pushing, InitPushResetsAllButTheOutFactor) {
    auto s = Skater(R"(<behaviour name="InitPush"/>)");
    Vyk::Skater::PushState& push = s->GetSkaterMotionGraph()->GetPushStateWrite();
    push.mOutFactor = 0.3f, push.mCurrPushDv = 2.0f, push.mContinuePush = true;
    push.SetCurrPushCoefs(0.5f, 0.5f, 0.5f);
    Step(*s);
    float h, l, st;
    push.GetCurrPushCoefs(h, l, st);
    EXPECT_EQ(h, -1.0f); EXPECT_EQ(l, -1.0f); EXPECT_EQ(st, -1.0f);
    push.GetTargetPushCoefs(h, l, st);
    EXPECT_EQ(h, -1.0f); EXPECT_EQ(l, -1.0f); EXPECT_EQ(st, -1.0f);
    EXPECT_EQ(push.mCurrPushDv, 0.0f);
    EXPECT_FALSE(push.mContinuePush);
    EXPECT_EQ(push.mOutFactor, 0.3f);
}

TEST_F(Pushing, TargetsFromSpeedAndStrength) {
    struct Row {
        const char* what;
        float speed, dv;
        bool switchStance;
        const char* attributes;
        float h, l, strength;
    };
    const Row rows[] = {
        // speed 2 sits between the slow and fast cycles; a gain of 1 asks for speed 3 at the end
        {"regular", 2.0f, 1.0f, false, "", 1.0f / 1.8f, 1.2f / 2.1f, 0.7431f},
        // no gain counts as the smallest (0.25): the low-strength blend already ends faster
        {"no gain", 2.0f, 0.0f, false, "", 1.0f / 1.8f, 1.2f / 2.1f, 0.0f},
        // slower than the slowest cycle, and rolling backwards, count as the slowest
        {"slow", 0.5f, 1.0f, false, "", 0.0f, 0.0f, 0.6f / 1.1f},
        {"backwards", -2.0f, 1.0f, false, "", 0.0f, 0.0f, 0.6f / 1.1f},
        // the mongo cycles begin 0.5 slower
        {"mongo when switch", 2.0f, 1.0f, true, "", 1.5f / 1.9f, 1.8f / 2.25f, -1.0f},
        {"mongo asked for", 2.0f, 1.0f, false, R"(regularAttributes="false")", 1.5f / 1.9f, 1.8f / 2.25f, -1.0f},
        {"regular again when switch", 2.0f, 1.0f, true, R"(regularAttributes="false")", 1.0f / 1.8f, 1.2f / 2.1f, 0.7431f},
    };
    for (const Row& r : rows) {
        auto s = Skater(std::string(R"(<behaviour name="ComputeTargetCoefsFromSpeedAndStrength" )") + r.attributes + "/>");
        if (r.switchStance) s->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
        Out(*s).mSkateboardMotion->mSkateboardZSpeed = r.speed;
        Vyk::Skater::PushState& push = s->GetSkaterMotionGraph()->GetPushStateWrite();
        push.mCurrPushDv = r.dv;
        Step(*s);
        float h, l, st;
        push.GetTargetPushCoefs(h, l, st);
        EXPECT_NEAR(h, r.h, 1e-3f) << r.what;
        EXPECT_NEAR(l, r.l, 1e-3f) << r.what;
        if (r.strength >= 0.0f) {
            EXPECT_NEAR(st, r.strength, 1e-3f) << r.what;
        }
        EXPECT_GE(st, 0.0f) << r.what;
        EXPECT_LE(st, 1.0f) << r.what;
    }
}

TEST_F(Pushing, RampStartsAtTheTargetsThenMovesAtItsRates) {
    // A push sequence's start: InitPush leaves the currents at -1, the targets follow the board,
    // and the first ramp copies them rather than ramping up from -1.
    auto chain = Skater(R"(<behaviour name="InitPush"/><behaviour name="ComputeTargetCoefsFromSpeedAndStrength"/>
        <behaviour name="SetPushCoefs"/>)");
    Out(*chain).mSkateboardMotion->mSkateboardZSpeed = 2.0f;
    Step(*chain);
    float th, tl, ts;
    chain->GetSkaterMotionGraph()->GetPushStateReadOnly().GetTargetPushCoefs(th, tl, ts);
    EXPECT_NEAR(th, 1.0f / 1.8f, 1e-5f);
    EXPECT_EQ(Settable(*chain, "HStr_Vel_B"), th);
    EXPECT_EQ(Settable(*chain, "LStr_Vel_B"), tl);
    EXPECT_EQ(Settable(*chain, "Vel_E"), ts);

    auto s = Skater(R"(<behaviour name="SetPushCoefs"/>)");
    Vyk::Skater::PushState& push = s->GetSkaterMotionGraph()->GetPushStateWrite();
    Out(*s).mSkateboardMotion->mSkateboardZSpeed = 2.0f;
    push.SetTargetPushCoefs(0.2f, 0.3f, 0.4f);
    push.SetCurrPushCoefs(-1.0f, -1.0f, -1.0f);
    Step(*s);
    EXPECT_EQ(Settable(*s, "HStr_Vel_B"), 0.2f);
    // Then 6 frames a whole ramp for the speed blends (10 a second), 12 for the strength (5).
    push.SetTargetPushCoefs(1.0f, 0.0f, 1.0f);
    const float expected[][3] = {{0.3667f, 0.1333f, 0.4833f}, {0.5333f, 0.0f, 0.5667f}};
    for (const auto& e : expected) {
        Step(*s, 1.0f / 60.0f);
        float h, l, st;
        push.GetCurrPushCoefs(h, l, st);
        EXPECT_NEAR(h, e[0], 1e-4f); EXPECT_NEAR(l, e[1], 1e-4f); EXPECT_NEAR(st, e[2], 1e-4f);
        EXPECT_EQ(Settable(*s, "HStr_Vel_B"), h);
        EXPECT_EQ(Settable(*s, "Vel_E"), st);
    }
    // They reach their targets exactly.
    for (int i = 0; i < 20; ++i) Step(*s);
    float h, l, st;
    push.GetCurrPushCoefs(h, l, st);
    EXPECT_EQ(h, 1.0f); EXPECT_EQ(l, 0.0f); EXPECT_EQ(st, 1.0f);
}

TEST_F(Pushing, OnFirstUpdateOnlyPublishesOnce) {
    auto s = Skater(R"(<behaviour name="SetPushCoefs" onFirstUpdateOnly="true"/>)");
    Vyk::Skater::PushState& push = s->GetSkaterMotionGraph()->GetPushStateWrite();
    push.SetTargetPushCoefs(0.5f, 0.5f, 0.5f);
    push.SetCurrPushCoefs(-1.0f, -1.0f, -1.0f);
    Step(*s);
    EXPECT_EQ(Settable(*s, "Vel_E"), 0.5f);
    push.SetTargetPushCoefs(1.0f, 1.0f, 1.0f);
    for (int i = 0; i < 3; ++i) {
        Step(*s);
        EXPECT_TRUE(std::isnan(Settable(*s, "Vel_E"))) << i;
    }
    float h, l, st;
    push.GetCurrPushCoefs(h, l, st);
    EXPECT_EQ(st, 0.5f);
}

TEST_F(Pushing, PushCycleStates) {
    struct Row {
        std::vector<std::pair<std::string, float>> intents;
        float presetDv;  // written before the step when not negative
        float dv;
        bool continuePush;
    };
    using I = std::vector<std::pair<std::string, float>>;
    const std::vector<Row> rows = {
        // held at Begin: holding; the gain follows the hold time
        {I{{"Pushing", 0.1f}, {"LeftPush", 1.0f}}, -1.0f, 1.2f, true},
        // a gain above 1.6 is capped
        {I{{"Pushing", 0.45f}, {"LeftPush", 1.0f}}, -1.0f, 1.6f, true},
        // below the cap a higher stored gain stays; above it, the cap lowers it
        {I{{"Pushing", 0.05f}, {"LeftPush", 1.0f}}, 1.8f, 1.8f, true},
        {I{{"Pushing", 0.5f}, {"LeftPush", 1.0f}}, -1.0f, 1.6f, true},
        // released: waiting, the gain kept
        {I{}, -1.0f, 1.6f, false},
        // a new push with the foot: first push; a weaker gain does not lower the stored one
        {I{{"NewPush", 1.0f}, {"LeftPush", 1.0f}, {"Pushing", 0.05f}}, -1.0f, 1.6f, true},
        {I{{"LeftPush", 1.0f}, {"Pushing", 0.1f}}, -1.0f, 1.6f, true},
        // the foot released: the last gain is assigned, even when lower
        {I{{"Pushing", 0.4f}}, -1.0f, 1.2f, true},
        // over: nothing changes any more
        {I{{"NewPush", 1.0f}, {"LeftPush", 1.0f}, {"Pushing", 0.5f}}, -1.0f, 1.2f, true},
    };
    auto s = Skater(R"(<behaviour name="PushCycle"/>)");
    Vyk::Skater::PushState& push = s->GetSkaterMotionGraph()->GetPushStateWrite();
    for (size_t i = 0; i < rows.size(); ++i) {
        Vyk::Intents& mg = Mg(*s);
        mg.Clear();
        for (const auto& [name, value] : rows[i].intents) mg[Vyk::Intents::Name(name.c_str())] = value;
        if (rows[i].presetDv >= 0.0f) push.mCurrPushDv = rows[i].presetDv;
        Step(*s);
        EXPECT_NEAR(push.mCurrPushDv, rows[i].dv, 1e-5f) << "step " << i;
        EXPECT_EQ(push.mContinuePush, rows[i].continuePush) << "step " << i;
    }
    // Another foot's name: a press of the left foot starts nothing.
    auto right = Skater(R"(<behaviour name="PushCycle" newPushName="RightPush"/>)");
    Mg(*right)[Vyk::Intents::Name("NewPush")] = 1.0f;
    Mg(*right)[Vyk::Intents::Name("LeftPush")] = 1.0f;
    Step(*right);
    EXPECT_FALSE(right->GetSkaterMotionGraph()->GetPushStateReadOnly().mContinuePush);
}

TEST_F(Pushing, FirstPushFromTheButtonOrTheTeleport) {
    // Held 0.25 s: a gain of 1.5, raised as the hold goes on and kept once released.
    auto held = Skater(R"(<behaviour name="ComputeFirstPushStrength"/>)");
    held->GetSkaterMotionGraph()->UpdateTimeSinceTeleport(1.0f);
    const float holds[] = {0.25f, 0.4f, -1.0f, 0.1f};
    const float gains[] = {1.5f, 1.8f, 1.8f, 1.8f};
    for (int i = 0; i < 4; ++i) {
        Mg(*held).Clear();
        if (holds[i] >= 0.0f) Mg(*held)[Vyk::Intents::Name("Pushing")] = holds[i];
        Step(*held);
        EXPECT_FLOAT_EQ(held->GetSkaterMotionGraph()->GetPushStateReadOnly().mCurrPushDv, gains[i]) << i;
    }
    // Within the teleport window, without any "Pushing": as if held since the teleport.
    auto teleported = Skater(R"(<behaviour name="ComputeFirstPushStrength"/>)");
    const float expected[] = {1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f, 2.0f};
    for (float e : expected) {
        Step(*teleported, 0.1f);
        EXPECT_NEAR(teleported->GetSkaterMotionGraph()->GetPushStateReadOnly().mCurrPushDv, e, 1e-5f);
    }
    EXPECT_FALSE(Mg(*teleported).HasIntent(Vyk::Intents::Name("Pushing")));
    // Outside it, nothing.
    auto late = Skater(R"(<behaviour name="ComputeFirstPushStrength"/>)");
    late->GetSkaterMotionGraph()->UpdateTimeSinceTeleport(0.5f);
    for (int i = 0; i < 3; ++i) Step(*late);
    EXPECT_EQ(late->GetSkaterMotionGraph()->GetPushStateReadOnly().mCurrPushDv, 0.0f);
}

TEST_F(Pushing, OutFactorWhenThePushEnds) {
    struct Row {
        float speed, dv, out;
    };
    // minV = 1 + 0.25, maxV = 3; the gain runs from 0.25 to 1.5; half each, at most 0.8.
    const Row rows[] = {
        {1.25f, 0.25f, 0.0f}, {0.5f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.5f * 0.75f / 1.75f + 0.5f * 0.6f}, {3.0f, 1.5f, 0.8f},
    };
    for (const Row& r : rows) {
        const std::string file = "loco/repush" + std::to_string(r.speed) + ".xml";
        WriteGraph(file, R"(<state name="Top"><state name="Push"><transition target="Out"><expression>
            <condition name="IsPhysicsWiping"/></expression></transition>
            <behaviour name="ComputeRepushDeadline"/></state><state name="Out"/></state>)");
        HarnessSkater s(cache, "", file, &Clips().playback, kAllParts & ~kActionGraphPart);
        Step(s);
        Vyk::Skater::PushState& push = s.GetSkaterMotionGraph()->GetPushStateWrite();
        push.mOutFactor = -1.0f;
        push.mCurrPushDv = r.dv;
        Out(s).mSkateboardMotion->mSkateboardZSpeed = r.speed;
        Step(s);
        EXPECT_EQ(push.mOutFactor, -1.0f) << "only when the state ends";
        Out(s).mState->mIsWipingOut = true;
        Step(s);
        EXPECT_NEAR(push.mOutFactor, r.out, 1e-5f) << r.speed;
    }
}

TEST_F(Pushing, PushOutReachesForTheFoot) {
    for (const bool right : {true, false}) {
        auto s = Skater(std::string(R"(<behaviour name="PushOut" isRightFoot=")") + (right ? "true" : "false") + "\"/>");
        Vyk::Physics::PhysOut& out = Out(*s);
        out.mSkeleton->mSkeletonFootRightPos = {0.1f, 0.2f, 0.3f};
        out.mSkeleton->mSkeletonFootLeftPos = {-0.1f, 0.25f, -0.4f};
        out.mSkateboardReckoning->mDeckPosition = {0.0f, 0.05f, 0.0f};
        Step(*s);
        EXPECT_FLOAT_EQ(Settable(*s, "OutDistanceX"), right ? 0.3f : -0.4f);
        EXPECT_FLOAT_EQ(Settable(*s, "OutDistanceY"), right ? 0.15f : 0.2f);
    }
}

TEST_F(Pushing, DebugPushDrawsThePushState) {
    using Vyk::Debug::DebugOverlay;
    DebugOverlay::SetRecording(true);
    auto s = Skater(R"(<behaviour name="DebugPush" inState="pushing"/>)");
    s->GetSkaterMotionGraph()->GetPushStateWrite().mCurrPushDv = 1.5f;
    Step(*s);
    ASSERT_EQ(DebugOverlay::GetRecordedCount(), 4);
    EXPECT_STREQ(DebugOverlay::GetRecorded(0)->mText, "PUSHING");
    EXPECT_STREQ(DebugOverlay::GetRecorded(1)->mText, "mCurrPushDv: 1.500000");
    EXPECT_EQ(DebugOverlay::GetRecorded(3)->mY, 260);
    EXPECT_TRUE(DebugOverlay::GetRecorded(2)->mColour == dizov::tRGBA::kWhite);
    DebugOverlay::SetRecording(false);
}

TEST_F(Pushing, NothingWithoutTheComponents) {
    // Without the skater motion graph nothing is written anywhere it could be read.
    auto s = Skater(R"(<behaviour name="InitPush"/><behaviour name="SetPushCoefs"/><behaviour name="PushOut"/>)",
                    kAllParts & ~(kActionGraphPart | kSkaterMotionGraphPart));
    Step(*s);
    EXPECT_EQ(s->Settable(), "");
}

}  // namespace
