// The crouching and pumping behaviours on a harness skater over the test vault: the centre of mass
// between 0.5 (fully crouched) and 1 (standing) from the deck, a spring of 0.1, absorption and
// ground compression over 2, a tenth of the force a crouch change, at most 0.05 of change per
// update and 0.03 of change of that; auto-pump crouching 0.2 an update for 0.1 s; pumps over 2.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Zadivo/ChannelAnimatable.h"
#include "scaffold/SyncLog.h"
#include "skater/CrouchingBehaviours.h"
#include "skater/tests/LocomotionFixture.h"
#include "vykstatecore/HierarchicalController.h"

namespace {

using namespace skater_test;
using Vyk::Behaviours::Crouching;
using Vyk::Behaviours::Pumping;
using Inputs = std::vector<std::pair<std::string, float>>;

class CrouchingTest : public LocomotionTest {
protected:
    // A skater crouching from where the physics puts its centre of mass (1: standing, 0.5: down).
    std::unique_ptr<HarnessSkater> Crouch(float comToDeck, float minCrouch = 0.0f) {
        auto s = Skater(R"(<behaviour name="Crouching" crouchName="Crouch"/>)");
        Out(*s).mAnimation->mCentreOfMassToDeck = comToDeck;
        Out(*s).mSkeleton->mGroundNormalMinCrouch = minCrouch;
        return s;
    }
    template <typename D> static D& DataOf(HarnessSkater& s, uint32_t i = 0) {
        return *static_cast<D*>(s.GetMotionGraph()->GetController()->GetInstance(i));
    }
    static float LastCrouch(HarnessSkater& s) { return DataOf<Crouching::Data>(s).mLastCrouch; }
    void StepWith(HarnessSkater& s, const Inputs& intents, float seconds = 1.0f / 60.0f) {
        Mg(s).Clear();
        for (const auto& [name, value] : intents) Mg(s)[Vyk::Intents::Name(name.c_str())] = value;
        Step(s, seconds);
    }
};

TEST_F(CrouchingTest, RelaxesToTheMinimumWithinTheLimit) {
    auto s = Crouch(0.6f);  // seeded at 0.8 of crouch
    Step(*s);
    EXPECT_NEAR(LastCrouch(*s), 0.79f, 1e-6f);
    EXPECT_NEAR(Settable(*s, "Crouch"), 0.605f, 1e-6f);
    float previous = LastCrouch(*s);
    for (int i = 0; i < 100; ++i) {
        Step(*s);
        EXPECT_LE(previous - LastCrouch(*s), 0.05f + 1e-6f);
        EXPECT_LE(LastCrouch(*s), previous);
        previous = LastCrouch(*s);
    }
    EXPECT_EQ(LastCrouch(*s), 0.0f);
    EXPECT_EQ(Settable(*s, "Crouch"), 1.0f);  // the highest distance
}

TEST_F(CrouchingTest, LandingsPushTheCrouchAndRisingBoardsFlipThem) {
    struct Row {
        const char* what;
        float absorption, deckVelocityY, crouch;  // after the first update, from half crouched
    };
    const Row rows[] = {
        // absorption 0.5 less the spring's 0.1, a tenth of it: jerk-limited to 0.03
        {"landing", -1.0f, 0.0f, 0.53f},
        // the board's accumulated vertical speed below 0 flips it
        {"flipped", -1.0f, -1.0f, 0.47f},
        {"calm", 0.0f, 0.0f, 0.49f},
    };
    for (const Row& r : rows) {
        auto s = Crouch(0.75f);
        Out(*s).mSkeleton->mAbsorptionCompression = r.absorption;
        Out(*s).mSkateboardMotion->mDeckVelocity = {0.0f, r.deckVelocityY, 0.0f};
        Step(*s);
        EXPECT_NEAR(LastCrouch(*s), r.crouch, 1e-6f) << r.what;
    }
}

TEST_F(CrouchingTest, FollowsTheSmoothedInputNoFasterThanTheLimit) {
    auto s = Crouch(1.0f);
    const float expected[] = {0.03f, 0.08f, 0.13f};
    for (float e : expected) {
        StepWith(*s, {{"Crouch", 1.0f}});
        EXPECT_NEAR(LastCrouch(*s), e, 1e-6f);
    }
    for (int i = 0; i < 40; ++i) StepWith(*s, {{"Crouch", 1.0f}});
    EXPECT_NEAR(LastCrouch(*s), 1.0f, 1e-5f);
    EXPECT_NEAR(Settable(*s, "Crouch"), 0.5f, 1e-5f);
    // Never below the physics' minimum.
    auto low = Crouch(1.0f, 0.3f);
    for (int i = 0; i < 10; ++i) {
        StepWith(*low, {{"Crouch", 0.1f}});
        EXPECT_GE(LastCrouch(*low), 0.3f);
    }
}

TEST_F(CrouchingTest, PowerSlidingIgnoresHardTurnsAndCrouchesForTheTail) {
    struct Row {
        const char* what;
        bool sliding;
        Inputs intents;
        float crouch;  // after 60 updates
    };
    const std::vector<Row> rows = {
        {"hard turn", false, {{"HardTurnCrouch", 0.6f}}, 0.6f},
        {"hard turn while sliding", true, {{"HardTurnCrouch", 0.6f}}, 0.0f},
        {"tail press while sliding", true, {{"Manual", -0.2f}}, 0.4f},
        {"nose press while sliding", true, {{"Manual", 0.2f}}, 0.0f},
        {"tail press riding", false, {{"Manual", -0.2f}}, 0.0f},
    };
    for (const Row& r : rows) {
        auto s = Crouch(1.0f);
        s->GetSkaterMotionGraph()->SetIsPowerSliding(r.sliding);
        for (int i = 0; i < 60; ++i) StepWith(*s, r.intents);
        EXPECT_NEAR(LastCrouch(*s), r.crouch, 1e-3f) << r.what;
    }
}

TEST_F(CrouchingTest, AutoPumpStateMachine) {
    using S = Crouching::AutoPumpState;
    struct Row {
        const char* what;
        float angle, mag;
        S state;
    };
    // Steps of 0.04 s: crouching for more than 0.1 s, then standing until back near the minimum.
    const Row rows[] = {
        {"a push from rest triggers", 0.0f, 0.8f, Crouching::CROUCHING},
        {"held", 0.1f, 0.8f, Crouching::CROUCHING},
        {"held", 0.1f, 0.9f, Crouching::CROUCHING},
        {"held: no second trigger, so time runs out", 0.0f, 0.8f, Crouching::STANDING},
        {"held", 0.0f, 0.8f, Crouching::STANDING},
        {"back to rest", 0.0f, 0.0f, Crouching::STANDING},
        {"pushed again", 0.0f, 0.8f, Crouching::CROUCHING},
        {"at rest", 0.0f, 0.0f, Crouching::CROUCHING},
        {"at rest", 0.0f, 0.0f, Crouching::CROUCHING},
        {"time out", 0.0f, 0.0f, Crouching::STANDING},
        {"a push outside the angle region triggers nothing", 1.0f, 0.8f, Crouching::STANDING},
    };
    auto s = Crouch(1.0f);
    for (const Row& r : rows) {
        StepWith(*s, {{"AutoPumpAngle", r.angle}, {"AutoPumpMag", r.mag}}, 0.04f);
        EXPECT_EQ(DataOf<Crouching::Data>(*s).mAutoPumpState, r.state) << r.what;
    }
    // The time crouching never passes the crouch time plus a second.
    auto slow = Crouch(1.0f);
    StepWith(*slow, {{"AutoPumpMag", 0.8f}}, 5.0f);
    EXPECT_FLOAT_EQ(DataOf<Crouching::Data>(*slow).mAutoPumpTimeCrouching, 1.1f);
}

TEST_F(CrouchingTest, AutoPumpTellsThePhysicsToPumpOnce) {
    auto s = Crouch(0.6f);  // crouched 0.8, enough to pump
    Out(*s).mSkateboardMotion->mPumpPotential = 0.5f;
    StepWith(*s, {{"AutoPumpMag", 0.8f}});
    EXPECT_EQ(DataOf<Crouching::Data>(*s).mAutoPumpState, Crouching::PUMPING);
    EXPECT_EQ(MgAttributes(*s), (std::vector<std::pair<std::string, float>>{{"NEWAUTOPUMP", 1.0f}}));
    StepWith(*s, {{"AutoPumpMag", 0.8f}});
    EXPECT_TRUE(MgAttributes(*s).empty());
    // Without pump potential the crouch alone does not pump.
    auto flat = Crouch(0.6f);
    StepWith(*flat, {{"AutoPumpMag", 0.8f}});
    EXPECT_EQ(DataOf<Crouching::Data>(*flat).mAutoPumpState, Crouching::CROUCHING);
}

TEST_F(CrouchingTest, DeckAngleCompressionAfterTheLimits) {
    auto s = Crouch(1.0f);
    Out(*s).mSkeleton->mDeckAngleCompression = 0.6f;
    Step(*s);
    EXPECT_FLOAT_EQ(LastCrouch(*s), 0.6f);
    EXPECT_FLOAT_EQ(Settable(*s, "Crouch"), 0.7f);
}

class PumpingTest : public LocomotionTest {
protected:
    static Zadivo::ChannelAnimatable& Channels(HarnessSkater& s) { return *s.GetAnim(); }
    void Accelerate(HarnessSkater& s, float acceleration) {
        Out(s).mGround->mPumpingAcceleration = acceleration;
        Step(s);
    }
};

TEST_F(PumpingTest, ARisingPumpStartsAChannelAndCarriesItsInfluence) {
    auto s = Skater(R"(<behaviour name="Pumping"/>)");
    Accelerate(*s, 0.0f);
    EXPECT_EQ(s->Calls(), "-");
    Accelerate(*s, 1.0f);  // 0.5 of the divisor: through the threshold of 0.25
    EXPECT_EQ(s->Calls(), "channel PUMP0 B_PUMP in 0.1 out 0.2");
    float influence = 0.0f;
    ASSERT_TRUE(Channels(*s).GetChannelInfluence(Util::FastString<36>("PUMP0"), influence));
    EXPECT_FLOAT_EQ(influence, 0.5f);
    Accelerate(*s, 1.6f);
    Channels(*s).GetChannelInfluence(Util::FastString<36>("PUMP0"), influence);
    EXPECT_FLOAT_EQ(influence, 0.8f);
    Accelerate(*s, 0.8f);  // falling: the influence reached is kept
    Channels(*s).GetChannelInfluence(Util::FastString<36>("PUMP0"), influence);
    EXPECT_FLOAT_EQ(influence, 0.8f);
    EXPECT_EQ(s->Calls(), "-");
}

TEST_F(PumpingTest, ASixthPumpIsDropped) {
    auto s = Skater(R"(<behaviour name="Pumping"/>)");
    for (int pump = 0; pump < 6; ++pump) {
        Accelerate(*s, 0.0f);
        Accelerate(*s, 1.0f);
        const std::string expected = pump < 5 ? "channel PUMP" + std::to_string(pump) + " B_PUMP in 0.1 out 0.2" : "-";
        EXPECT_EQ(s->Calls(), expected) << pump;
    }
}

TEST_F(PumpingTest, EndingPumpsEndsFiveChannels) {
    const char* const ends = "end PUMP0; end PUMP1; end PUMP2; end PUMP3; end PUMP4";
    WriteGraph("loco/pumps.xml", R"(<state name="Top"><state name="Pump"><transition target="Stop"><expression>
        <condition name="IsPhysicsWiping"/></expression></transition><behaviour name="Pumping"/></state>
        <state name="Stop"><behaviour name="EndPumping"/></state></state>)");
    HarnessSkater s(cache, "", "loco/pumps.xml", &Clips().playback, kAllParts & ~kActionGraphPart);
    Step(s);
    Out(s).mState->mIsWipingOut = true;
    Step(s);
    // Pumping's end, then EndPumping's begin.
    EXPECT_EQ(s.Calls(), std::string(ends) + "; " + ends);
}

std::vector<uint8_t> gLogged;
uint32_t Record(const void* bytes, uint32_t count) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    gLogged.insert(gLogged.end(), b, b + count);
    return 0;
}

TEST_F(PumpingTest, SyncLogHoldsTheFourFieldsBigEndian) {
    auto s = Skater(R"(<behaviour name="Pumping"/>)");
    Accelerate(*s, 0.0f);
    Accelerate(*s, 1.0f);
    const Pumping::Data& d = *static_cast<const Pumping::Data*>(s->GetMotionGraph()->GetController()->GetInstance(0));
    gLogged.clear();
    Vyk::SyncLog log(Vyk::SL_High, Vyk::SS_Entity, &Record);
    d.GetSyncLog(log);
    const uint8_t expected[16] = {0x3f, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00,   // 0.5, 0.5
                                  0x00, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00};  // pump 0, influence 0.5
    ASSERT_EQ(gLogged.size(), 16u);
    EXPECT_EQ(std::memcmp(gLogged.data(), expected, 16), 0);
}

}  // namespace
