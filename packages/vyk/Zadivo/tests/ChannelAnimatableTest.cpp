#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Zadivo/ChannelAnimatable.h"
#include "Zadivo/tests/BlendFixture.h"

namespace {

using namespace Zadivo;
using zadivo_test::Name36;
using zadivo_test::Rig;
using zadivo_test::TimingClip;
namespace abin = corvalo::tools::abin;

constexpr float kDt = 1.0f / 64.0f;  // exact in binary, so step counts land clear of the thresholds

class ChannelTest : public ::testing::Test {
protected:
    ChannelTest()
        : rig([](abin::AbinWriter& w) {
              w.Add(TimingClip("base", 31.0f, 30.0f, true));
              w.Add(TimingClip("gesture", 31.0f, 30.0f, false));      // 1.0 s
              w.Add(TimingClip("short", 23.5f, 30.0f, false));        // 0.75 s
              w.Add(TimingClip("spin", 31.0f, 30.0f, true));
              w.Add(TimingClip("pump", 16.0f, 30.0f, false));
          }),
          anim(&owner, TRANSIENT) {}
    void SetUp() override {
        ASSERT_TRUE(rig.ok);
        ASSERT_TRUE(anim.Init(&rig.playback, rig.Bind(), 6144, 4, 3, 7));
        ASSERT_TRUE(anim.InitChannelAnimatable(2048, 4));
        ASSERT_TRUE(anim.PlayAnim(Name36("base"), 1.0f, 0.0f));
    }
    const ChannelBlend& Node(const char* name) { return anim.FindChannel(Name36(name))->mNode; }
    float Coef(const char* name) { return Node(name).mBlendCoef; }
    // The channel tree's clip time (the tree is the clip with the bind pose added).
    float ChannelTime(const char* name) { return Node(name).mChannelAnim->GetTime(); }
    std::vector<uint32_t> Fetched() {
        rig.recording.calls.clear();
        rig.acs->BeginCommandSet();
        anim.EvalCurrAnim();
        rig.acs->EndCommandSet();
        rig.acs->Sync();
        std::vector<uint32_t> ids;
        for (const auto& c : rig.recording.calls) ids.push_back(c.id);
        return ids;
    }

    Rig rig;
    UCOM::Object owner;
    ChannelAnimatable anim;
};

TEST_F(ChannelTest, IsFoundThroughBothInterfaces) {
    EXPECT_EQ(UCOM::QueryInterface<IChannelAnimatable>(&owner), static_cast<IChannelAnimatable*>(&anim));
    EXPECT_EQ(UCOM::QueryInterface<IAnimatable>(&owner), static_cast<IAnimatable*>(&anim));
}

TEST_F(ChannelTest, DefaultFadesRunInAndOutAndTheChannelIsRemovedAfterwards) {
    ASSERT_EQ(anim.NewChannel(Name36("g"), Name36("gesture"), tChannelParams{}), CHANNEL_OK);
    std::vector<float> coefs;
    int removedAt = 0;
    for (int step = 1; step <= 80 && !removedAt; ++step) {
        anim.AddTime(kDt);
        if (!anim.HasChannel(Name36("g"))) removedAt = step;
        else coefs.push_back(Coef("g"));
    }
    ASSERT_GE(coefs.size(), 65u);
    EXPECT_EQ(coefs[0], 0.0f);
    EXPECT_FLOAT_EQ(coefs[6], 6.0f * kDt / 0.2f);  // fading in over 0.2 s
    EXPECT_EQ(coefs[30], 1.0f);
    // The fade-out starts once less than 0.2 s remains (after 52 steps of the clip) and runs 0.2 s.
    EXPECT_EQ(coefs[52], 1.0f);
    EXPECT_FLOAT_EQ(coefs[53], 1.0f - kDt / 0.2f);
    EXPECT_FLOAT_EQ(coefs[64], 1.0f - 12.0f * kDt / 0.2f);
    EXPECT_EQ(removedAt, 66);
    EXPECT_EQ(anim.GetCurrAnim(), anim.GetBaseAnim());
    EXPECT_EQ(anim.GetNbFreeChannels(), 4);
    EXPECT_EQ(anim.GetNbFreeTrees(), 8);
}

TEST_F(ChannelTest, ACyclingChannelFadesOutOnlyWhenEndedAndASecondEndChangesNothing) {
    tChannelParams p;
    p.cycle = 1;
    ASSERT_EQ(anim.NewChannel(Name36("spin"), Name36("spin"), p), CHANNEL_OK);
    for (int i = 0; i < 200; ++i) anim.AddTime(kDt);
    EXPECT_EQ(Coef("spin"), 1.0f);
    anim.EndChannelPrematurely(Name36("spin"));
    anim.AddTime(kDt);
    anim.AddTime(kDt);
    anim.EndChannelPrematurely(Name36("spin"), 5.0f, true);  // already fading: ignored
    EXPECT_FLOAT_EQ(Node("spin").mBlendOutLength, 0.2f);
    EXPECT_FALSE(Node("spin").BlendOutFromLastFrame());
    for (int i = 0; i < 12; ++i) anim.AddTime(kDt);
    EXPECT_FALSE(anim.HasChannel(Name36("spin")));
}

TEST_F(ChannelTest, AFadingChannelRefusesASequenceUnlessResurrected) {
    ASSERT_EQ(anim.NewChannel(Name36("g"), Name36("gesture"), tChannelParams{}), CHANNEL_OK);
    for (int i = 0; i < 20; ++i) anim.AddTime(kDt);
    anim.EndChannelPrematurely(Name36("g"));
    for (int i = 0; i < 4; ++i) anim.AddTime(kDt);  // out time 4/64, weight reached 1 - 0.3125
    EXPECT_EQ(anim.SequenceTo(Name36("g"), Name36("pump"), tChannelParams{}, false, false), CHANNEL_BLENDING_OUT);
    ASSERT_EQ(anim.SequenceTo(Name36("g"), Name36("pump"), tChannelParams{}, true, false), CHANNEL_OK);
    const ChannelBlend& n = Node("g");
    EXPECT_FLOAT_EQ(n.mResurrectTime, (1.0f - 4.0f * kDt / 0.2f) * 0.2f);
    EXPECT_EQ(n.mBlendOutTime, 0.0f);
    anim.AddTime(kDt);
    EXPECT_FLOAT_EQ(n.mBlendCoef, 1.0f - 4.0f * kDt / 0.2f);  // fades back in from where it was
    anim.AddTime(kDt);
    EXPECT_GT(n.mBlendCoef, 1.0f - 4.0f * kDt / 0.2f);
}

TEST_F(ChannelTest, InfluenceScalesTheWeightAtEveryStage) {
    ChannelAnimatable other(nullptr, TRANSIENT);
    ASSERT_TRUE(other.Init(&rig.playback, rig.Bind(), 6144, 4, 3, 7));
    ASSERT_TRUE(other.InitChannelAnimatable(2048, 4));
    ASSERT_TRUE(other.PlayAnim(Name36("base"), 1.0f, 0.0f));
    ASSERT_EQ(anim.NewChannel(Name36("g"), Name36("gesture"), tChannelParams{}), CHANNEL_OK);
    ASSERT_EQ(other.NewChannel(Name36("g"), Name36("gesture"), tChannelParams{}), CHANNEL_OK);
    ASSERT_TRUE(other.SetChannelInfluence(Name36("g"), 0.5f));
    float influence = 0.0f;
    ASSERT_TRUE(other.GetChannelInfluence(Name36("g"), influence));
    EXPECT_EQ(influence, 0.5f);
    EXPECT_FALSE(other.GetChannelInfluence(Name36("none"), influence));
    for (int i = 0; i < 64 && anim.HasChannel(Name36("g")); ++i) {
        anim.AddTime(kDt), other.AddTime(kDt);
        EXPECT_FLOAT_EQ(other.FindChannel(Name36("g"))->mNode.mBlendCoef, 0.5f * Coef("g")) << i;
    }
}

TEST_F(ChannelTest, TimeLeftAndFreezingAtTheFirstFrame) {
    ASSERT_EQ(anim.NewChannel(Name36("s"), Name36("short"), tChannelParams{}), CHANNEL_OK);
    for (int i = 0; i < 16; ++i) anim.AddTime(kDt);
    EXPECT_FLOAT_EQ(anim.TimeLeftInChannel(Name36("s")), 0.5f);
    EXPECT_EQ(anim.TimeLeftInChannel(Name36("none")), 0.0f);
    tChannelParams p;
    p.blendInToFirstFrame = 1;
    ASSERT_EQ(anim.NewChannel(Name36("f"), Name36("gesture"), p), CHANNEL_OK);
    for (int i = 0; i < 12; ++i) {
        anim.AddTime(kDt);
        EXPECT_EQ(ChannelTime("f"), 0.0f) << i;
    }
    anim.AddTime(kDt), anim.AddTime(kDt);
    EXPECT_GT(ChannelTime("f"), 0.0f);
}

TEST_F(ChannelTest, StatusCodesOfOpeningAndTransitioning) {
    struct Case {
        const char* what;
        std::function<eChannelStatus()> call;
        eChannelStatus status;
    };
    const tChannelParams p;
    const Case cases[] = {
        {"new", [&] { return anim.NewChannel(Name36("a"), Name36("gesture"), p); }, CHANNEL_OK},
        {"again", [&] { return anim.NewChannel(Name36("a"), Name36("spin"), p); }, CHANNEL_ALREADY_EXISTS},
        {"missing tree", [&] { return anim.NewChannel(Name36("b"), Name36("nowhere"), p); }, CHANNEL_ANIM_NOT_FOUND},
        {"missing channel, no create", [&] { return anim.SequenceTo(Name36("c"), Name36("pump"), p, false, false); },
         CHANNEL_ALREADY_EXISTS},
        {"missing channel, create", [&] { return anim.TransitionTo(Name36("c"), Name36("pump"), 0.1f, p, false, true); },
         CHANNEL_OK},
        {"transition to a missing tree", [&] { return anim.TransitionTo(Name36("a"), Name36("nowhere"), 0.1f, p, false, false); },
         CHANNEL_ANIM_NOT_FOUND},
        {"third", [&] { return anim.NewChannel(Name36("d"), Name36("spin"), p); }, CHANNEL_OK},
        {"fourth", [&] { return anim.NewChannel(Name36("e"), Name36("spin"), p); }, CHANNEL_OK},
        {"fifth", [&] { return anim.NewChannel(Name36("f"), Name36("spin"), p); }, CHANNEL_NONE_FREE},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.status) << c.what;
    EXPECT_EQ(anim.GetNbFreeChannels(), 0);
    EXPECT_EQ(anim.GetNbFreeTrees(), 4);  // nothing half-made by the failures
}

TEST_F(ChannelTest, ATransitionInAChannelCompletesAndReturnsThePool) {
    ASSERT_EQ(anim.NewChannel(Name36("a"), Name36("spin"), tChannelParams{}), CHANNEL_OK);
    ASSERT_EQ(anim.TransitionTo(Name36("a"), Name36("pump"), 0.1f, tChannelParams{}, false, false), CHANNEL_OK);
    EXPECT_EQ(anim.GetNbFreeTrees(), 6);
    // A second transition completes the first at once.
    ASSERT_EQ(anim.TransitionTo(Name36("a"), Name36("spin"), 0.1f, tChannelParams{}, false, false), CHANNEL_OK);
    EXPECT_EQ(anim.GetNbFreeTrees(), 6);
    for (int i = 0; i < 8; ++i) anim.AddTime(kDt);
    EXPECT_EQ(anim.FindChannel(Name36("a"))->mIsTransitioning, 0);
    EXPECT_EQ(anim.GetNbFreeTrees(), 7);
}

TEST_F(ChannelTest, ALowerPriorityChannelIsSplicedBelowAndEvaluated) {
    tChannelParams high, low, med;
    high.priority = eChannelPriority_High, med.priority = eChannelPriority_Med;
    high.cycle = low.cycle = med.cycle = 1;
    ASSERT_EQ(anim.NewChannel(Name36("hi"), Name36("spin"), high), CHANNEL_OK);
    ASSERT_EQ(anim.NewChannel(Name36("lo"), Name36("pump"), low), CHANNEL_OK);
    EXPECT_EQ(anim.FindChannel(Name36("hi"))->mNode.mBaseAnim, &anim.FindChannel(Name36("lo"))->mNode);
    for (int i = 0; i < 3; ++i) anim.AddTime(kDt);  // past the first step, whose weight is 0
    const std::vector<uint32_t> two = Fetched();
    EXPECT_NE(std::find(two.begin(), two.end(), rig.Id("pump")), two.end());
    ASSERT_EQ(anim.NewChannel(Name36("mid"), Name36("gesture"), med), CHANNEL_OK);
    const auto* hi = anim.FindChannel(Name36("hi"));
    const auto* mid = anim.FindChannel(Name36("mid"));
    const auto* lo = anim.FindChannel(Name36("lo"));
    EXPECT_EQ(anim.GetRootChannel(), hi);
    EXPECT_EQ(hi->mBase, mid);
    EXPECT_EQ(mid->mBase, lo);
    EXPECT_EQ(hi->mNode.mBaseAnim, &mid->mNode);
    EXPECT_EQ(mid->mNode.mBaseAnim, &lo->mNode);
    EXPECT_EQ(lo->mNode.mBaseAnim, anim.GetBaseAnim());
    for (int i = 0; i < 20; ++i) anim.AddTime(kDt);
    const std::vector<uint32_t> ids = Fetched();
    for (const char* clip : {"base", "spin", "pump", "gesture"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), rig.Id(clip)), ids.end()) << clip;
    // Removing the middle one links its neighbours.
    anim.EndChannelPrematurely(Name36("mid"), 0.05f, false);
    for (int i = 0; i < 6; ++i) anim.AddTime(kDt);
    EXPECT_FALSE(anim.HasChannel(Name36("mid")));
    EXPECT_EQ(hi->mBase, lo);
    EXPECT_EQ(hi->mNode.mBaseAnim, &lo->mNode);
    // A new base animation reaches the lowest channel.
    ASSERT_TRUE(anim.PlayAnim(Name36("gesture"), 1.0f, 0.0f));
    EXPECT_EQ(lo->mNode.mBaseAnim, anim.GetBaseAnim());
}

TEST_F(ChannelTest, ChannelsOverNothingBlendOverTheBindPose) {
    anim.ResetChannelAnimatable();
    EXPECT_EQ(anim.GetBaseAnim(), nullptr);
    ASSERT_EQ(anim.NewChannel(Name36("g"), Name36("gesture"), tChannelParams{}), CHANNEL_OK);
    for (int i = 0; i < 20; ++i) anim.AddTime(kDt);
    rig.recording.poses.clear();
    EXPECT_FALSE(Fetched().empty());
    EXPECT_FALSE(rig.recording.poses.empty());
}

}  // namespace
