// The body-spin and gesture layers on a harness skater over the test vault: the spin's influence
// target is |spin| up to 1, followed at rate A (0.5) toward a fading goal and rate B (0.25)
// otherwise, changing by at most 0.1 more than last time and 0.2 in all a step. The gesture
// channels start from the skater's gesture set, the intents and the grab hands.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Zadivo/ChannelAnimatable.h"
#include "skater/GestureBehaviours.h"
#include "skater/SkaterNames.h"
#include "skater/tests/LocomotionFixture.h"
#include "vykmath/Random.h"
#include "vykstatecore/HierarchicalController.h"

namespace {

using namespace skater_test;
using Vyk::Behaviours::BodySpin;
using Vyk::Behaviours::CharacterGesture;
using Vyk::Physics::PhysOut;
using Inputs = std::vector<std::pair<std::string, float>>;
using Name = Util::FastString<36>;

const char* const kFs = "IA_BODYSPIN_OLLIE_FS_0_N";
const char* const kBs = "IA_BODYSPIN_OLLIE_BS_0_N";

// The bind pose, the two spins and every gesture animation.
Fixture& LayerClips() {
    static Fixture f([](abin::AbinWriter& w) {
        w.Add(abin::Pose{"rig_Tpose", {}});
        w.Add(Clip("KeepDefaultAnim", 1.0f, {}));
        w.Add(Clip(kFs, 1.0f, {}));
        w.Add(Clip(kBs, 1.0f, {}));
        for (const char* move : {"SKY", "WHAT", "THMB_DWN", "PUMP_HI", "ZEDO", "KARVIN", "SHRUG", "PUMP_LO", "DEVIL", "THROWARMS"})
            for (const char* hands : {"BOTH", "LEFT", "RIGHT"})
                w.Add(Clip(std::string("B_GSTR_") + move + "_" + hands, 1.0f, {}));
    });
    return f;
}

class LayerTest : public LocomotionTest {
protected:
    void SetUp() override {
        LocomotionTest::SetUp();
        ASSERT_TRUE(LayerClips().ok);
    }
    // A skater whose motion graph is the state "S" holding `behaviours` and the child states
    // `children`, left for "Out" on the intent "Leave".
    std::unique_ptr<HarnessSkater> Graph(const std::string& behaviours, const std::string& children = "") {
        const std::string file = "layers/graph" + std::to_string(sGraph++) + ".xml";
        WriteGraph(file, R"(<state name="Top"><state name="S">)" + behaviours + children +
                             R"(<transition target="Out"><expression><condition name="HasIntent" intent="Leave"/></expression></transition>)"
                             R"(</state><state name="Out" interruptable="false"/></state>)");
        return std::make_unique<HarnessSkater>(cache, "", file, &LayerClips().playback, kAllParts & ~kActionGraphPart);
    }
    static void StepWith(HarnessSkater& s, const Inputs& intents) {
        Mg(s).Clear();
        for (const auto& [name, value] : intents) Mg(s)[Vyk::Intents::Name(name.c_str())] = value;
        Step(s);
    }
    static BodySpin::Data& Spin(HarnessSkater& s) {
        return *static_cast<BodySpin::Data*>(s.GetMotionGraph()->GetController()->GetInstance(0));
    }
    static float Influence(const HarnessSkater& s, const char* channel) {
        float influence = std::nanf("");
        s.GetAnim()->GetChannelInfluence(Name(channel), influence);
        return influence;
    }
    static const Zadivo::ChannelAnimatable::Channel* FindChannel(const HarnessSkater& s, const char* name) {
        for (const auto* c = s.GetAnim()->GetRootChannel(); c; c = c->mBase)
            if (c->mName == Name(name)) return c;
        return nullptr;
    }
    static void Air(PhysOut& o) {
        o.mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_AIR;
        o.mSystemReckoning->mCentreOfMassVelocity = {0.0f, 1.0f, 0.0f};  // rising: no landing near
    }
    static void Ground(PhysOut& o) { o.mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND; }
    // Falling onto a valid trajectory close enough that the skater state prepares to land.
    static void AboutToLand(PhysOut& o) {
        Air(o);
        o.mAir->mLandingNormal.y = 1.0f;
        o.mAir->mTrajCollNormal.y = 1.0f;
        o.mAir->mIsTrajValid = true;
        o.mAir->mTrajCollisionTime = 0.5f;
        o.mSystemReckoning->mCentreOfMassVelocity = {0.0f, -2.0f, 0.0f};
        o.mAnimation->mCentreOfMassToDeck = 0.6f;
    }
    static inline int sGraph = 0;
};

const std::string kBodySpin = R"(<behaviour name="BodySpin"/>)";

TEST_F(LayerTest, ASpinStartsAbove0Point3) {
    struct Row {
        float spin;
        bool mirrored;
        BodySpin::eSpinState state;
        std::string calls;
    };
    const std::string startFs = std::string("channel ") + kFs + " " + kFs + " in 0.2 out 0.3; end " + kBs;
    const std::string startBs = std::string("channel ") + kBs + " " + kBs + " in 0.2 out 0.3; end " + kFs;
    const Row rows[] = {
        {0.3f, false, BodySpin::AllowSpin, "-"},
        {0.31f, false, BodySpin::Spinning, startFs},
        {-0.3f, false, BodySpin::AllowSpin, "-"},
        {-0.31f, false, BodySpin::Spinning, startBs},
        {0.5f, true, BodySpin::Spinning, startBs},  // mirrored: a positive spin is a backside one
        {-0.5f, true, BodySpin::Spinning, startFs},
    };
    for (const Row& r : rows) {
        auto s = Graph(kBodySpin);
        if (r.mirrored) s->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
        ASSERT_EQ(s->GetAnim()->GetIsMirrored(), r.mirrored);
        Air(Out(*s));
        StepWith(*s, {});
        EXPECT_EQ(Spin(*s).mState, BodySpin::AllowSpin) << r.spin;
        StepWith(*s, {{"BodySpin", r.spin}});
        EXPECT_EQ(Spin(*s).mState, r.state) << r.spin << (r.mirrored ? " mirrored" : "");
        EXPECT_EQ(s->Calls(), r.calls) << r.spin << (r.mirrored ? " mirrored" : "");
        EXPECT_EQ(Spin(*s).mLastRawSpin, r.mirrored ? -r.spin : r.spin);
    }
}

// The influences through a spin in the air and its release: frontside rate B toward a higher goal
// and A toward a lower one, backside the other way round, each change within 0.1 of the last.
TEST_F(LayerTest, InfluenceFollowsTheSpinResponse) {
    struct Row {
        float spin;
        BodySpin::eSpinState state;
        float influence;
    };
    const struct {
        float sign;
        const char* channel;
        std::vector<Row> rows;
    } cases[] = {
        {1.0f, kFs, {{0.5f, BodySpin::Spinning, 0.1f}, {0.5f, BodySpin::NoNewSpins, 0.2f}, {0.5f, BodySpin::NoNewSpins, 0.275f},
                     {0.0f, BodySpin::NoNewSpins, 0.25f}, {0.0f, BodySpin::NoNewSpins, 0.125f}}},
        {-1.0f, kBs, {{0.5f, BodySpin::Spinning, 0.1f}, {0.5f, BodySpin::NoNewSpins, 0.3f}, {0.5f, BodySpin::NoNewSpins, 0.4f},
                      {0.0f, BodySpin::NoNewSpins, 0.4f}, {0.0f, BodySpin::NoNewSpins, 0.3f}}},
    };
    for (const auto& k : cases) {
        auto s = Graph(kBodySpin);
        Air(Out(*s));
        StepWith(*s, {});
        for (const Row& r : k.rows) {
            StepWith(*s, {{"BodySpin", k.sign * r.spin}});
            EXPECT_EQ(Spin(*s).mState, r.state) << k.channel;
            EXPECT_NEAR(Influence(*s, k.channel), r.influence, 1e-6f) << k.channel;
        }
    }
}

TEST_F(LayerTest, BlendRatesAndTheInfluenceStep) {
    struct RateRow {
        bool frontside;
        float goal, current, rate;
    };
    const RateRow rates[] = {
        {true, 0.4f, 0.4f, 0.25f},  {false, 0.4f, 0.4f, 0.25f},  // equal values: B on both sides
        {true, 0.2f, 0.4f, 0.5f},   {true, 0.6f, 0.4f, 0.25f},
        {false, 0.6f, 0.4f, 0.5f},  {false, 0.2f, 0.4f, 0.25f},
    };
    for (const RateRow& r : rates)
        EXPECT_EQ(BodySpin::BlendRate(r.frontside, r.goal, r.current, 0.5f, 0.25f), r.rate) << r.frontside << " " << r.goal;
    struct StepRow {
        const char* what;
        float current, goal, rate, lastDelta, acc, step, result, delta;
    };
    const StepRow steps[] = {
        {"within the limits", 0.2f, 0.6f, 0.5f, 0.2f, 0.1f, 0.5f, 0.4f, 0.2f},
        {"the acceleration limit", 0.2f, 0.6f, 0.5f, 0.0f, 0.1f, 0.5f, 0.3f, 0.1f},
        {"the step limit after it", 0.2f, 0.6f, 0.5f, 0.2f, 0.1f, 0.05f, 0.25f, 0.2f},
        {"never above 1", 0.95f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.05f},
        {"never below 0", 0.05f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 0.0f, -1.05f},
    };
    for (const StepRow& r : steps) {
        float delta = r.lastDelta;
        EXPECT_NEAR(BodySpin::FollowInfluence(r.current, r.goal, r.rate, delta, r.acc, r.step), r.result, 1e-6f) << r.what;
        EXPECT_NEAR(delta, r.delta, 1e-6f) << r.what;
    }
}

// A grab during a spin ends both channels and keeps the layer cancelled until the skater is on the
// ground without a trick.
TEST_F(LayerTest, AGrabCancelsTheSpinUntilGrounded) {
    auto s = Graph(kBodySpin, R"(<state name="Free"><transition target="Grab"><expression><condition name="HasIntent" intent="Grab"/></expression></transition></state>)"
                              R"(<state name="Grab" interruptable="false"><behaviour name="HandBusy" hand="fs"/>)"
                              R"(<transition target="Free"><expression><condition name="HasIntent" intent="Release"/></expression></transition></state>)");
    PhysOut& o = Out(*s);
    Air(o);
    StepWith(*s, {});
    StepWith(*s, {{"BodySpin", 0.5f}});
    StepWith(*s, {{"BodySpin", 0.5f}});
    ASSERT_EQ(Spin(*s).mState, BodySpin::NoNewSpins);
    const std::string ends = std::string("end ") + kFs + "; end " + kBs;
    struct Row {
        const char* what;
        Inputs intents;
        bool ground, trick;
        BodySpin::eSpinState state;
    };
    const Row rows[] = {
        {"grabbing", {{"Grab", 1}, {"BodySpin", 0.5f}}, false, false, BodySpin::CancelSpins},
        {"let go, still in the air", {{"Release", 1}, {"BodySpin", 0.5f}}, false, false, BodySpin::CancelSpins},
        {"on the ground in a trick", {{"BodySpin", 0.5f}}, true, true, BodySpin::CancelSpins},
        {"on the ground, no trick", {}, true, false, BodySpin::DontSpin},
    };
    for (const Row& r : rows) {
        if (r.ground) Ground(o);
        s->GetSkaterMotionGraph()->SetIsDoingTrick(r.trick);
        StepWith(*s, r.intents);
        EXPECT_EQ(Spin(*s).mState, r.state) << r.what;
        EXPECT_EQ(s->Calls(), ends) << r.what;
    }
    EXPECT_EQ(s->GetSkaterMotionGraph()->GetGrabStateReadOnly().mFsHandBusy, 0);
    const auto* fs = FindChannel(*s, kFs);
    ASSERT_NE(fs, nullptr);  // still blending out
    EXPECT_FLOAT_EQ(fs->mNode.mBlendOutLength, 0.2f);
    EXPECT_TRUE(fs->mNode.BlendOutFromLastFrame());
}

TEST_F(LayerTest, PreparingToLandStartsNoNewSpinButKeepsOneBlending) {
    // No channel yet: none starts.
    auto s = Graph(kBodySpin);
    Air(Out(*s));
    StepWith(*s, {});
    AboutToLand(Out(*s));
    StepWith(*s, {{"BodySpin", 0.5f}});
    EXPECT_EQ(Spin(*s).mState, BodySpin::Spinning);
    EXPECT_EQ(s->Calls(), std::string("end ") + kBs);
    EXPECT_FALSE(s->GetAnim()->HasChannel(Name(kFs)));
    // A frontside spin already playing keeps following its goal.
    auto t = Graph(kBodySpin);
    Zadivo::tChannelParams params;
    ASSERT_EQ(t->GetAnim()->NewChannel(Name(kFs), Name(kFs), params), Zadivo::CHANNEL_OK);
    Air(Out(*t));
    StepWith(*t, {});
    AboutToLand(Out(*t));
    StepWith(*t, {{"BodySpin", 0.5f}});
    EXPECT_EQ(t->Calls(), std::string("end ") + kBs);
    EXPECT_NEAR(Influence(*t, kFs), 0.1f, 1e-6f);
    StepWith(*t, {{"BodySpin", 0.5f}});
    EXPECT_EQ(Spin(*t).mState, BodySpin::NoNewSpins);
    EXPECT_NEAR(Influence(*t, kFs), 0.2f, 1e-6f);
}

TEST_F(LayerTest, SpinStatesFromEachState) {
    using S = BodySpin::eSpinState;
    struct Row {
        S from;
        bool inAir, inGrind, onGround, trick, grabbing;
        float spin;
        S to;
    };
    const Row rows[] = {
        {BodySpin::DontSpin, false, false, true, false, false, 0.0f, BodySpin::DontSpin},
        {BodySpin::DontSpin, false, true, false, false, false, 0.0f, BodySpin::CancelSpins},
        {BodySpin::DontSpin, false, true, false, true, false, 0.0f, BodySpin::AllowSpin},  // a trick overrides the grind
        {BodySpin::DontSpin, true, false, false, true, true, 0.0f, BodySpin::CancelSpins},
        {BodySpin::AllowSpin, false, false, true, false, false, 0.0f, BodySpin::DontSpin},
        {BodySpin::AllowSpin, true, false, false, true, true, 0.0f, BodySpin::CancelSpins},
        {BodySpin::AllowSpin, true, false, false, true, true, 0.5f, BodySpin::Spinning},  // the spin overrides the grab
        {BodySpin::Spinning, false, false, true, true, false, 0.5f, BodySpin::Spinning},  // a trick on the ground
        {BodySpin::Spinning, false, false, true, true, true, 0.5f, BodySpin::CancelSpins},
        {BodySpin::Spinning, true, false, false, true, true, 0.5f, BodySpin::NoNewSpins},
        {BodySpin::NoNewSpins, true, false, false, true, true, 0.5f, BodySpin::CancelSpins},
        {BodySpin::NoNewSpins, false, false, true, true, true, 0.5f, BodySpin::DontSpin},
        {BodySpin::CancelSpins, false, true, false, false, false, 0.0f, BodySpin::CancelSpins},  // grinding, not ground
        {BodySpin::CancelSpins, false, false, true, false, false, 0.0f, BodySpin::DontSpin},
    };
    for (const Row& r : rows) {
        const BodySpin::Situation s{r.inAir, r.inGrind, r.onGround, r.inAir || r.trick, r.grabbing, r.spin};
        EXPECT_EQ(BodySpin::NextState(r.from, s), r.to) << int(r.from) << " air " << r.inAir << " grind " << r.inGrind;
    }
}

// ---- the gestures ----

const std::string kGesture = R"(<behaviour name="CharacterGesture"/>)";

std::string Start(const char* channel, const char* anim) {
    return std::string("channel ") + channel + " " + anim + " in 0.2 out 0.2";
}

TEST_F(LayerTest, TheLastGestureIntentChoosesTheSlot) {
    struct Row {
        Vyk::Skater::eGestureSet set;
        Inputs intents;
        std::string calls;
    };
    const Row rows[] = {
        {Vyk::Skater::ROCK, {{"GestureLeft", 1}}, Start("GESTUREBOTH", "B_GSTR_SKY_BOTH")},
        {Vyk::Skater::ROCK, {{"GestureLeft", 1}, {"GestureUp", 1}}, Start("GESTUREBOTH", "B_GSTR_WHAT_BOTH")},
        {Vyk::Skater::ROCK, {{"GestureDown", 0}}, Start("GESTUREBOTH", "B_GSTR_THMB_DWN_BOTH")},
        {Vyk::Skater::ROCK, {{"GestureDown", 1}, {"GestureLeft", 1}}, Start("GESTUREBOTH", "B_GSTR_SKY_BOTH")},
        {Vyk::Skater::COOL, {{"GestureRight", 1}}, Start("GESTUREBOTH", "B_GSTR_KARVIN_BOTH")},
        {Vyk::Skater::COOL, {{"GestureRight", 1}, {"GestureDown", 1}}, Start("GESTUREBOTH", "B_GSTR_KARVIN_BOTH")},
        {Vyk::Skater::PUNK, {{"GestureUp", 1}}, Start("GESTUREBOTH", "B_GSTR_DEVIL_BOTH")},
        {Vyk::Skater::COOL, {}, "-"},
    };
    for (const Row& r : rows) {
        auto s = Graph(kGesture);
        s->GetAnim()->SetGestureSet(r.set);
        Out(*s).mAnimation->mCentreOfMassToDeck = 0.8f;
        StepWith(*s, r.intents);
        EXPECT_EQ(s->Calls(), r.calls) << r.calls;
        const float distance = Settable(*s, "GstrDistToCog");
        if (r.intents.empty()) EXPECT_TRUE(std::isnan(distance));
        else EXPECT_EQ(distance, 0.8f) << r.calls;
    }
}

// Gesture up in the Rock set: "B_GSTR_WHAT_..." on the channel the hands leave free. The left
// channel needs the frontside hand free, the right one the backside hand.
TEST_F(LayerTest, TheGrabHandsChooseTheChannel) {
    struct Row {
        const char* what;
        int bsBusy, fsBusy;
        std::string calls;
    };
    const Row rows[] = {
        {"both free", 0, 0, Start("GESTUREBOTH", "B_GSTR_WHAT_BOTH")},
        {"the frontside hand busy", 0, 1, Start("GESTURERIGHT", "B_GSTR_WHAT_RIGHT")},
        {"the backside hand busy", 2, 0, Start("GESTURELEFT", "B_GSTR_WHAT_LEFT")},
        {"both busy", 1, 1, "-"},
    };
    for (const Row& r : rows) {
        auto s = Graph(kGesture);
        Out(*s).mAnimation->mCentreOfMassToDeck = 0.7f;
        Vyk::Skater::GrabState& grab = s->GetSkaterMotionGraph()->GetGrabStateWrite();
        grab.mBsHandBusy = r.bsBusy, grab.mFsHandBusy = r.fsBusy;
        StepWith(*s, {{"GestureUp", 1}});
        EXPECT_EQ(s->Calls(), r.calls) << r.what;
        EXPECT_FLOAT_EQ(Settable(*s, "GstrDistToCog"), 0.7f) << r.what;
    }
}

TEST_F(LayerTest, APlayingGestureTakesItsHands) {
    auto s = Graph(kGesture);
    Out(*s).mAnimation->mCentreOfMassToDeck = 0.9f;
    StepWith(*s, {{"GestureUp", 1}});
    EXPECT_EQ(s->Calls(), Start("GESTUREBOTH", "B_GSTR_WHAT_BOTH"));
    StepWith(*s, {{"GestureLeft", 1}});
    EXPECT_EQ(s->Calls(), "-");  // both hands are taken
    EXPECT_FLOAT_EQ(Settable(*s, "GstrDistToCog"), 0.9f);
    StepWith(*s, {});
    EXPECT_FLOAT_EQ(Settable(*s, "GstrDistToCog"), 0.9f);  // still playing
    // With the left channel playing the right one is free.
    auto t = Graph(kGesture);
    t->GetSkaterMotionGraph()->GetGrabStateWrite().mBsHandBusy = 1;
    StepWith(*t, {{"GestureUp", 1}});
    EXPECT_EQ(t->Calls(), Start("GESTURELEFT", "B_GSTR_WHAT_LEFT"));
    t->GetSkaterMotionGraph()->GetGrabStateWrite().mBsHandBusy = 0;
    StepWith(*t, {{"GestureUp", 1}});
    EXPECT_EQ(t->Calls(), Start("GESTURERIGHT", "B_GSTR_WHAT_RIGHT"));
    // Nothing playing and nothing asked: no distance.
    auto u = Graph(kGesture);
    StepWith(*u, {});
    EXPECT_TRUE(std::isnan(Settable(*u, "GstrDistToCog")));
}

// The Punk set's L slot draws its Both name from its Left and Right names (an odd draw: Left), so
// the Both name of its row, which is the Left one, never plays as such: the Right name plays too.
TEST_F(LayerTest, ThePunkLeftBothNameIsACoinToss) {
    std::set<std::string> played;
    for (int k = 0; k < 8; ++k) {
        auto s = Graph(kGesture);
        s->GetAnim()->SetGestureSet(Vyk::Skater::PUNK);
        Vyk::Random twin;
        for (int i = 0; i < k; ++i) s->GetSkaterMotionGraph()->GetRandomInt(), twin.RandValue();
        const bool odd = (int32_t(twin.RandValue()) & 1) != 0;
        StepWith(*s, {{"GestureLeft", 1}});
        const char* expected = odd ? "B_GSTR_PUMP_LO_LEFT" : "B_GSTR_PUMP_LO_RIGHT";
        EXPECT_EQ(s->Calls(), Start("GESTUREBOTH", expected)) << k;
        played.insert(expected);
    }
    EXPECT_EQ(played.size(), 2u);
}

TEST_F(LayerTest, DrawsPerUpdateBySet) {
    const struct {
        Vyk::Skater::eGestureSet set;
        int draws;
        Inputs intents;
    } rows[] = {{Vyk::Skater::ROCK, 1, {}}, {Vyk::Skater::COOL, 0, {}}, {Vyk::Skater::PUNK, 2, {}},
                {Vyk::Skater::PUNK, 2, {{"GestureRight", 1}}}, {Vyk::Skater::eGestureSet(7), 0, {{"GestureUp", 1}}}};
    for (const auto& r : rows) {
        auto s = Graph(kGesture);
        s->GetAnim()->SetGestureSet(r.set);
        for (int i = 0; i < 5; ++i) StepWith(*s, r.intents);
        Vyk::Random twin;
        for (int i = 0; i < 5 * r.draws; ++i) twin.RandValue();
        EXPECT_EQ(s->GetSkaterMotionGraph()->GetRandomInt(), int32_t(twin.RandValue())) << int(r.set);
    }
}

TEST_F(LayerTest, UnknownSetsHaveNoNames) {
    auto s = Graph(kGesture);
    s->GetAnim()->SetGestureSet(Vyk::Skater::eGestureSet(7));
    StepWith(*s, {{"GestureUp", 1}});
    EXPECT_EQ(s->Calls(), "channel GESTUREBOTH  in 0.2 out 0.2");  // the empty name: no tree, no channel
    EXPECT_FALSE(s->GetAnim()->HasChannel(GestureBothSkaterAnim));
}

TEST_F(LayerTest, HandBusyCountsAHandWhileItsStateRuns) {
    struct Row {
        const char* attribute;
        int bs, fs;
    };
    const Row rows[] = {{nullptr, 1, 0}, {R"( hand="bs")", 1, 0}, {R"( hand="BS")", 0, 1}, {R"( hand="fs")", 0, 1}, {R"( hand="")", 0, 1}};
    for (const Row& r : rows) {
        auto s = Graph(std::string(R"(<behaviour name="HandBusy")") + (r.attribute ? r.attribute : "") + "/>");
        StepWith(*s, {});
        const Vyk::Skater::GrabState& grab = s->GetSkaterMotionGraph()->GetGrabStateReadOnly();
        EXPECT_EQ(grab.mBsHandBusy, r.bs) << (r.attribute ? r.attribute : "none");
        EXPECT_EQ(grab.mFsHandBusy, r.fs) << (r.attribute ? r.attribute : "none");
        StepWith(*s, {{"Leave", 1}});
        EXPECT_EQ(grab.mBsHandBusy, 0);
        EXPECT_EQ(grab.mFsHandBusy, 0);
    }
}

TEST_F(LayerTest, EndGestureEndsItsHandsChannels) {
    const struct {
        const char* attribute;
        const char* calls;
    } rows[] = {{"", "end GESTURELEFT; end GESTUREBOTH"},
                {R"( hand="bs")", "end GESTURELEFT; end GESTUREBOTH"},
                {R"( hand="fs")", "end GESTURERIGHT; end GESTUREBOTH"}};
    for (const auto& r : rows) {
        auto s = Graph(std::string(R"(<behaviour name="EndGesture")") + r.attribute + "/>");
        StepWith(*s, {});
        EXPECT_EQ(s->Calls(), r.calls) << r.attribute;
        StepWith(*s, {});
        EXPECT_EQ(s->Calls(), "-") << r.attribute;
    }
}

}  // namespace
