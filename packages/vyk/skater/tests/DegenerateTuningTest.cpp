// Every locomotion behaviour over the degenerate test vault (every ramp time, divisor and graph
// 0) and push cycles of no length at one speed (every range empty): whatever the input, nothing
// infinite or NaN reaches an animation attribute, the physics' attributes, the push state or the
// sync log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "scaffold/SyncLog.h"
#include "skater/AirLandingBehaviours.h"
#include "skater/PushingBehaviours.h"
#include "skater/tests/LocomotionFixture.h"
#include "vykstatecore/HierarchicalController.h"

namespace {

using namespace skater_test;

std::vector<uint8_t> gLogged;
uint32_t Record(const void* bytes, uint32_t count) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    gLogged.insert(gLogged.end(), b, b + count);
    return 0;
}

class DegenerateTuning : public LocomotionTest {
protected:
    void SetUp() override {
        LocomotionTest::SetUp();
        ASSERT_TRUE(UseDegenerateTuning(true));
        ASSERT_TRUE(PushCycles(true).ok);
        mManager.mShared.Init(&PushCycles(true).playback);
    }
    void TearDown() override {
        LocomotionTest::TearDown();
        EXPECT_TRUE(UseDegenerateTuning(false));
    }
};

const char kEveryBehaviour[] = R"(<state name="Top"><state name="All"><transition target="Done"><expression>
    <condition name="IsPhysicsWiping"/></expression></transition>
    <behaviour name="InitPush"/><behaviour name="ComputeFirstPushStrength"/>
    <behaviour name="ComputeTargetCoefsFromSpeedAndStrength"/><behaviour name="SetPushCoefs"/>
    <behaviour name="PushCycle"/><behaviour name="ComputeRepushDeadline"/><behaviour name="PushOut"/>
    <behaviour name="DebugPush" inState="all"/>
    <behaviour name="InCandidateSlidingState"/><behaviour name="PowerSliding"/><behaviour name="CreateSlide"/>
    <behaviour name="PowerSlideDecel"/><behaviour name="PowerSlideSpin"/><behaviour name="PowerSlideManualAtt"/>
    <behaviour name="IsPowerSliding"/>
    <behaviour name="SetTurning"/><behaviour name="KickTurnSteering"/><behaviour name="ResetTimeSinceKickturn"/>
    <behaviour name="UpdateTimeSinceKickturn"/><behaviour name="SetSpeed" attribute="Speed"/>
    <behaviour name="Crouching" crouchName="Crouch"/><behaviour name="Pumping"/>
  </state><state name="Done"><behaviour name="EndPumping"/></state></state>)";

bool Finite(float v) { return std::isfinite(v); }

TEST_F(DegenerateTuning, EveryBehaviourGivesFiniteOutputs) {
    WriteGraph("loco/degenerate.xml", kEveryBehaviour);
    HarnessSkater s(cache, "", "loco/degenerate.xml", &Clips().playback, kAllParts & ~kActionGraphPart);
    Vyk::Physics::PhysOut& out = Out(s);
    out.mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND;
    out.mSkateboardMotion->mSkateboardZSpeed = out.mSkateboardMotion->mSkateboardSurfaceSpeed = 2.0f;
    out.mSkateboardMotion->mDeckVelocity = {1.5f, -0.5f, 1.0f};
    out.mSkateboardMotion->mPumpPotential = 0.5f;
    out.mSkeleton->mAbsorptionCompression = -1.0f;
    out.mSkeleton->mGroundNormalCompression = 0.5f;
    out.mSkeleton->mGroundNormalMinCrouch = 0.1f;
    out.mSkeleton->mDeckAngleCompression = 0.2f;
    out.mAnimation->mCentreOfMassToDeck = 0.7f;
    out.mAnimation->mAnimationTurn = 0.3f;
    out.mAnimation->mAnimationTargetLean = -0.3f;
    out.mGround->mPumpingAcceleration = 1.0f;
    const std::vector<std::vector<std::pair<std::string, float>>> steps = {
        {{"Pushing", 0.2f}, {"NewPush", 1}, {"LeftPush", 1}, {"Crouch", 0.5f}, {"AutoPumpMag", 0.8f}},
        {{"Pushing", 0.4f}, {"LeftPush", 1}, {"RightSlideStart", 1}, {"RightSlide", 0.6f}, {"KickTurn", -1}},
        {{"RightSlide", 0.7f}, {"Manual", -0.5f}, {"HardTurnCrouch", 1}, {"fakieturn", 0.2f}},
        {{"LeftSlideStart", 1}, {"LeftSlide", -0.5f}, {"AutoPumpMag", 0.0f}},
        {{"AutoPumpMag", 0.9f}, {"Crouch", 1}},
        {},
    };
    const auto check = [&](const std::string& when) {
        for (const auto& [name, value] : s.SettableValues()) EXPECT_TRUE(Finite(value)) << when << " settable";
        for (const auto& [name, value] : MgAttributes(s)) EXPECT_TRUE(Finite(value)) << when << " " << name;
        const Vyk::Skater::PushState& p = s.GetSkaterMotionGraph()->GetPushStateReadOnly();
        for (float v : {p.mOutFactor, p.mCurrPushDv, p.mCurrHStrPushSpeedCoef, p.mCurrLStrPushSpeedCoef, p.mCurrPushSpeedCoef,
                        p.mTargetHStrPushSpeedCoef, p.mTargetLStrPushSpeedCoef, p.mTargetPushSpeedCoef})
            EXPECT_TRUE(Finite(v)) << when << " push state";
        const StateGraph::HierarchicalController& controller = *s.GetMotionGraph()->GetController();
        gLogged.clear();
        Vyk::SyncLog log(Vyk::SL_High, Vyk::SS_Entity, &Record);
        for (uint32_t i = 0; i < controller.GetBehaviourCount(); ++i)
            if (const StateGraph::Instance* instance = controller.GetInstance(i)) instance->GetSyncLog(log);
        for (size_t i = 0; i + 4 <= gLogged.size(); i += 4) {
            const uint32_t word = uint32_t(gLogged[i]) << 24 | uint32_t(gLogged[i + 1]) << 16 | uint32_t(gLogged[i + 2]) << 8 | gLogged[i + 3];
            float v;
            std::memcpy(&v, &word, 4);
            EXPECT_TRUE(Finite(v)) << when << " sync log word " << i / 4;
        }
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        Mg(s).Clear();
        for (const auto& [name, value] : steps[i]) Mg(s)[Vyk::Intents::Name(name.c_str())] = value;
        if (i == 4) {
            // Nothing over nothing.
            out.mSkeleton->mAbsorptionCompression = out.mSkeleton->mGroundNormalCompression = 0.0f;
            out.mGround->mPumpingAcceleration = 0.0f;
        }
        Step(s, i == 2 ? 0.0f : 0.1f);
        EXPECT_FALSE(s.SettableValues().empty());
        check("step " + std::to_string(i));
    }
    // Leaving ends the push (its out factor) and the pumps.
    out.mState->mIsWipingOut = true;
    Step(s);
    check("leaving");
    EXPECT_EQ(s.GetSkaterMotionGraph()->GetPushStateReadOnly().mOutFactor, 0.0f);
}

TEST_F(DegenerateTuning, ClampedEnds) {
    namespace B = Vyk::Behaviours;
    // No usable hold time: any press is a whole one; an empty gain graph gives 0.
    EXPECT_EQ(B::MapButtonPressToChangeVel(0.0f, 2.0f), 0.0f);
    // A ramp of no length reaches its target at once, even over a step of no time.
    auto s = Skater(R"(<behaviour name="SetPushCoefs"/>)");
    Vyk::Skater::PushState& push = s->GetSkaterMotionGraph()->GetPushStateWrite();
    push.SetTargetPushCoefs(0.0f, 0.0f, 0.0f);
    push.SetCurrPushCoefs(-1.0f, -1.0f, -1.0f);
    Step(*s);
    push.SetTargetPushCoefs(1.0f, 0.5f, 1.0f);
    Step(*s, 0.0f);
    float h, l, st;
    push.GetCurrPushCoefs(h, l, st);
    EXPECT_EQ(h, 1.0f);
    EXPECT_EQ(l, 0.5f);
    EXPECT_EQ(st, 1.0f);
    // A centre-of-mass range of no height: the seed and the distance at the lowest.
    auto crouch = Skater(R"(<behaviour name="Crouching" crouchName="Crouch"/>)");
    Out(*crouch).mAnimation->mCentreOfMassToDeck = 0.7f;
    Step(*crouch);
    EXPECT_EQ(Settable(*crouch, "Crouch"), 0.0f);
    // A kick turn without length is at its end at once.
    auto kick = Skater(R"(<behaviour name="KickTurnSteering"/>)");
    Step(*kick);
    EXPECT_EQ(MgAttributes(*kick).size(), 2u);
}

// An extension rate of 0 before landing can never reach full extension: preparing starts at once
// rather than dividing by it, and the legs then stay where they are.
TEST_F(DegenerateTuning, NoExtensionRateMeansPrepareNow) {
    static Fixture extended([](abin::AbinWriter& w) {
        w.Add(abin::Pose{"rig_Tpose", {}});
        w.Add(Clip("EXTENDED", 1.0f, {Float("FullExtension", 1.2f)}));
    });
    ASSERT_TRUE(extended.ok);
    WriteGraph("loco/degenerate_air.xml", R"(<state name="Top"><state name="S">
        <behaviour name="PlayAnimation" anim="EXTENDED"/><behaviour name="ControlAirLegExtension"/></state></state>)");
    HarnessSkater s(cache, "", "loco/degenerate_air.xml", &extended.playback, kAllParts & ~kActionGraphPart);
    Vyk::Physics::PhysOut& out = Out(s);
    out.mAir->mLandingNormal.y = out.mAir->mTrajCollNormal.y = 1.0f;
    out.mAir->mIsTrajValid = true;
    out.mAir->mTrajCollisionTime = 0.1f;
    out.mSystemReckoning->mCentreOfMassVelocity = {0.0f, -1.0f, 0.0f};
    out.mAnimation->mCentreOfMassToDeck = 1.5f;  // past the mark: the quotient would be -infinity
    Step(s);
    StateGraph::Context c{};
    c.mController = s.GetMotionGraph()->GetController();
    c.mEntity = &s;
    EXPECT_TRUE(Vyk::Behaviours::IsTimeToPrepareToLand(c));
    Step(s);
    const auto* d = static_cast<const Vyk::Behaviours::ControlAirLegExtension::Data*>(c.mController->GetInstance(1));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mAirState, Vyk::Behaviours::ControlAirLegExtension::AirState_PreLand);
    EXPECT_EQ(Settable(s, "disttocog"), 1.5f);
    EXPECT_EQ(Settable(s, "extend"), 0.0f);  // no graph
}

}  // namespace
