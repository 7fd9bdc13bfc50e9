#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Zadivo/Animatable.h"
#include "Zadivo/BlendPoseBuffer.h"
#include "Zadivo/tests/BlendFixture.h"
#include "Zadivo/tests/LoadedDatabase.h"

namespace {

using namespace Zadivo;
using zadivo_test::FloatAttr;
using zadivo_test::Name30;
using zadivo_test::Name36;
using zadivo_test::Rig;
using zadivo_test::TimingClip;
namespace abin = corvalo::tools::abin;

constexpr float kDt = 1.0f / 64.0f;  // exact in binary, so step counts land clear of the thresholds

void AddTrees(abin::AbinWriter& w) {
    for (const char* name : {"t1", "t2", "t3", "t4", "t5"}) w.Add(TimingClip(name, 31.0f, 30.0f, true));
    w.Add(TimingClip("one_shot", 31.0f, 30.0f, false));
    w.Add(TimingClip("half", 16.0f, 30.0f, false));
    abin::Clip tagged = TimingClip("tagged", 31.0f, 30.0f, true);
    tagged.attributes.push_back(FloatAttr("speed", 2.0f));
    w.Add(tagged);
    w.Add(abin::Node{abin::NodeKind::PhaseBlend, "pair1", {"t1", "t2"}, {}, "speed", false});
    w.Add(abin::Node{abin::NodeKind::PhaseBlend, "pair2", {"t3", "t4"}, {}, "speed", false});
    w.Add(abin::Node{abin::NodeKind::PhaseBlend, "quad", {"pair1", "pair2"}, {}, "speed", false});
}

class AnimatableTest : public ::testing::Test {
protected:
    AnimatableTest() : rig(AddTrees), anim(&owner, TRANSIENT) {}
    void SetUp() override {
        ASSERT_TRUE(rig.ok);
        ASSERT_TRUE(anim.Init(&rig.playback, rig.Bind(), 6144, 4, 3, 7));
    }
    const Clip* AsClip(const Animation* a) const {
        return a && a->GetKind() == NodeKind::Clip ? static_cast<const Clip*>(a) : nullptr;
    }
    bool IsClip(const Animation* a, const char* name) { return AsClip(a) && AsClip(a)->GetHeader() == rig.Chunk(name); }
    void Eval() {
        rig.acs->BeginCommandSet();
        anim.EvalCurrAnim();
        rig.acs->EndCommandSet();
        rig.acs->Sync();
    }

    Rig rig;
    UCOM::Object owner;
    Animatable anim;
};

TEST_F(AnimatableTest, IsFoundThroughItsOwner) {
    EXPECT_EQ(UCOM::QueryInterface<IAnimatable>(&owner), &anim);
}

TEST_F(AnimatableTest, ABlendWhileNothingPlaysJustPlaysFromTheStart) {
    ASSERT_TRUE(anim.TransitionBlendAnim(Name36("t1"), 0.2f, 1.0f, 0.5f, false, OVER));
    EXPECT_TRUE(IsClip(anim.GetBaseAnim(), "t1"));
    EXPECT_FALSE(anim.Transitioning());
    EXPECT_EQ(anim.GetBaseAnim()->GetTime(), 0.0f);
}

TEST_F(AnimatableTest, AFourthTransitionCollapsesTheOldestIntoTheFreedPool) {
    ASSERT_TRUE(anim.PlayAnim(Name36("t1"), 1.0f, 0.0f));
    const Animation* first = anim.GetBaseAnim();
    for (const char* name : {"t2", "t3", "t4"}) ASSERT_TRUE(anim.SequenceAnim(Name36(name), 1.0f, 0.0f, OVER));
    EXPECT_EQ(anim.GetTransitionStore().GetNbTransitions(), 3);
    EXPECT_EQ(anim.GetTreeStore().GetNbFree(), 0);
    ASSERT_TRUE(anim.SequenceAnim(Name36("t5"), 1.0f, 0.0f, OVER));
    EXPECT_EQ(anim.GetTransitionStore().GetNbTransitions(), 3);
    // The oldest (t1 to t2) collapsed to t2; t1's pool now holds t5 at the same place.
    const auto* root = static_cast<const Transition*>(anim.GetBaseAnim());
    EXPECT_TRUE(IsClip(root->mToAnim, "t5"));
    EXPECT_EQ(root->mToAnim, first);
    const Animation* bottom = root;
    while (anim.GetTransitionStore().IsTransition(bottom)) bottom = static_cast<const Transition*>(bottom)->mFromAnim;
    EXPECT_TRUE(IsClip(bottom, "t2"));
}

TEST_F(AnimatableTest, BlendsBelowFiftyMillisecondsAreLinearAndLongerOnesSmooth) {
    AnimPool pool(4096, 32, nullptr, 0, "test");
    Animation* from = rig.db.GetAnimTree(pool, Name36("t1"), nullptr);
    Animation* to = rig.db.GetAnimTree(pool, Name36("t2"), nullptr);
    struct Case {
        float length, expected;
    };
    for (const Case& c : {Case{0.04f, 0.25f}, Case{0.05f, 0.15625f}}) {
        TransitionBlend b;
        b.Init(to, from, c.length, false);
        AnimProperty prop;
        b.AddTime(c.length / 4.0f, &prop);
        EXPECT_NEAR(b.GetBlend(), c.expected, 1e-6f) << c.length;
        b.AddTime(c.length, &prop);
        EXPECT_TRUE(b.TransitionComplete());
        EXPECT_EQ(b.GetBlend(), 1.0f);
    }
}

TEST_F(AnimatableTest, BlendingFromTheCurrentFrameFreezesTheFromSide) {
    AnimPool pool(4096, 32, nullptr, 0, "test");
    Animation* from = rig.db.GetAnimTree(pool, Name36("t1"), nullptr);
    Animation* to = rig.db.GetAnimTree(pool, Name36("t2"), nullptr);
    from->SetTime(0.4f);
    TransitionBlend b;
    b.Init(to, from, 1.0f, true);
    AnimProperty prop;
    b.AddTime(0.3f, &prop);
    EXPECT_FLOAT_EQ(from->GetTime(), 0.4f);
    EXPECT_FLOAT_EQ(to->GetTime(), 0.3f);
}

TEST_F(AnimatableTest, ASequenceReportsTheRemainderAndHandsOverTheOvershoot) {
    AnimPool pool(4096, 32, nullptr, 0, "test");
    Animation* from = rig.db.GetAnimTree(pool, Name36("one_shot"), nullptr);
    Animation* to = rig.db.GetAnimTree(pool, Name36("half"), nullptr);
    from->SetTime(0.7f);
    Sequence s;
    s.Init(to, from);
    AnimProperty prop;
    s.AddTime(0.0f, &prop);
    EXPECT_NEAR(prop.mTimeToExpireOrLoop, 0.3f + 0.5f, 1e-5f);
    EXPECT_FALSE(s.TransitionComplete());
    s.AddTime(0.31f, &prop);
    EXPECT_TRUE(s.TransitionComplete());
    EXPECT_NEAR(to->GetTime(), 0.01f, 1e-5f);
    EXPECT_EQ(s.GetTransitionLength(), 0.0f);
}

TEST_F(AnimatableTest, UnderNestsTheNewBlendBelowTheNewestTransitionsTarget) {
    ASSERT_TRUE(anim.PlayAnim(Name36("t1"), 1.0f, 0.0f));
    ASSERT_TRUE(anim.TransitionBlendAnim(Name36("t2"), 1.0f, 1.0f, 0.0f, false, OVER));
    const auto* x = static_cast<const Transition*>(anim.GetBaseAnim());
    ASSERT_TRUE(anim.TransitionBlendAnim(Name36("t3"), 1.0f, 1.0f, 0.0f, false, UNDER));
    EXPECT_EQ(anim.GetBaseAnim(), x);
    EXPECT_TRUE(IsClip(x->mFromAnim, "t1"));
    ASSERT_TRUE(anim.GetTransitionStore().IsTransition(x->mToAnim));
    const auto* inner = static_cast<const Transition*>(x->mToAnim);
    EXPECT_TRUE(IsClip(inner->mFromAnim, "t2"));
    EXPECT_TRUE(IsClip(inner->mToAnim, "t3"));
    // Once both complete they collapse to t3, and their pools come back.
    for (int i = 0; i < 70; ++i) anim.AddTime(kDt);
    anim.AddTime(kDt);
    EXPECT_TRUE(IsClip(anim.GetBaseAnim(), "t3"));
    EXPECT_FALSE(anim.Transitioning());
    EXPECT_EQ(anim.GetTreeStore().GetNbFree(), 3);
}

TEST_F(AnimatableTest, TrimmingKeepsTheHeaviestLeavesWithinTheBudget) {
    ASSERT_TRUE(anim.PlayAnim(Name36("quad"), 1.0f, 0.0f));
    ASSERT_TRUE(anim.TransitionBlendAnim(Name36("quad"), 1.0f, 1.0f, 0.0f, false, OVER));
    ASSERT_TRUE(anim.TransitionBlendAnim(Name36("t5"), 1.0f, 1.0f, 0.0f, false, OVER));
    for (int i = 0; i < 20; ++i) anim.AddTime(kDt);
    Weights weights;
    anim.GetBaseAnim()->GetWeight(1.0f, weights);
    ASSERT_EQ(weights.size(), 9u);
    std::stable_sort(weights.begin(), weights.end(), [](const auto& a, const auto& b) { return a._Value < b._Value; });
    anim.TrimLowWeightAnimations();
    for (size_t i = 0; i < weights.size(); ++i) EXPECT_EQ(weights[i]._Animation->IsTrimmed(), i < 2) << i;
}

TEST_F(AnimatableTest, AFailedPlayLeavesTheBindPosePlayingWithEveryPoolFree) {
    for (bool transition : {false, true}) {
        ASSERT_TRUE(anim.PlayAnim(Name36("t1"), 1.0f, 0.0f));
        ASSERT_TRUE(anim.TransitionBlendAnim(Name36("t2"), 1.0f, 1.0f, 0.0f, false, OVER));
        const bool ok = transition ? anim.TransitionBlendAnim(Name36("nowhere"), 1.0f, 1.0f, 0.0f, false, OVER)
                                   : anim.PlayAnim(Name36("nowhere"), 1.0f, 0.0f);
        EXPECT_FALSE(ok);
        EXPECT_EQ(anim.GetBaseAnim(), nullptr);
        EXPECT_FALSE(anim.Transitioning());
        EXPECT_EQ(anim.GetTreeStore().GetNbFree(), 4);
        anim.AddTime(kDt);
        rig.recording.poses.clear();
        rig.recording.calls.clear();
        Eval();
        EXPECT_EQ(rig.recording.poses.size(), 1u);
        EXPECT_TRUE(rig.recording.calls.empty());
    }
}

TEST_F(AnimatableTest, ClearAndASecondInitDropTheRoot) {
    ASSERT_TRUE(anim.PlayAnim(Name36("t1"), 1.0f, 0.0f));
    anim.Clear();
    EXPECT_EQ(anim.GetBaseAnim(), nullptr);
    ASSERT_TRUE(anim.PlayAnim(Name36("t1"), 1.0f, 0.0f));
    ASSERT_TRUE(anim.Init(&rig.playback, rig.Bind(), 1024, 2, 1, 5));
    EXPECT_EQ(anim.GetBaseAnim(), nullptr);
    anim.AddTime(kDt);
    Eval();
    // With two trees the store still collapses to make room.
    ASSERT_TRUE(anim.PlayAnim(Name36("t1"), 1.0f, 0.0f));
    ASSERT_TRUE(anim.TransitionBlendAnim(Name36("t2"), 1.0f, 1.0f, 0.0f, false, OVER));
    ASSERT_TRUE(anim.TransitionBlendAnim(Name36("t3"), 1.0f, 1.0f, 0.0f, false, OVER));
    EXPECT_EQ(anim.GetTransitionStore().GetNbTransitions(), 1);
}

TEST(TreeStoreTest, NoFreePoolGivesNullAndAStrangerIsNotReleased) {
    TreeStore store;
    ASSERT_TRUE(store.Resize(1024, 2, 0));
    AnimPool* a = store.NewTree();
    AnimPool* b = store.NewTree();
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(store.NewTree(), nullptr);
    Pose stranger;
    store.Release(&stranger);
    EXPECT_EQ(store.GetNbFree(), 0);
    Pose* inA = a->Push<Pose>();
    store.Release(inA);
    store.Release(inA);  // twice: the pool is listed once
    EXPECT_EQ(store.GetNbFree(), 1);
    EXPECT_EQ(store.NewTree(), a);
}

TEST_F(AnimatableTest, SettableAttributesActOnceAndTheThirtyFirstIsDropped) {
    for (int i = 0; i < 31; ++i) anim.AddSettableAtt(Name30(("k" + std::to_string(i)).c_str()), float(i), false);
    EXPECT_EQ(anim.GetSettableAtts().Size(), 30u);
    anim.AddSettableAtt(Name30("k3"), 9.0f, true);  // overwrites in place
    EXPECT_EQ(anim.GetSettableAtts()[3].mAttr.GetFloat(), 9.0f);
    EXPECT_TRUE(anim.GetSettableAtts()[3].IsNorm());
    anim.SetAttributes();  // nothing plays: they are still emptied
    EXPECT_EQ(anim.GetSettableAtts().Size(), 0u);
}

TEST_F(AnimatableTest, TreeAttributesComeFromWhatPlays) {
    ASSERT_TRUE(anim.PlayAnim(Name36("tagged"), 1.0f, 0.0f));
    anim.AddTime(kDt);
    anim.ProcessTreeAttrs();
    Attribute a;
    ASSERT_TRUE(anim.GetTreeAttr(Name30("speed"), a));
    EXPECT_EQ(a.GetFloat(), 2.0f);
    EXPECT_FALSE(anim.GetTreeAttr(Name30("lean"), a));
}

TEST_F(AnimatableTest, TheBindPoseComesOutAsGlobalMatrices) {
    PoseBufferExt<AnimCmdSys::Matrix> buffer;
    rig.recording.poses.clear();
    anim.GetBindpose(buffer);
    ASSERT_NE(buffer.Get(), nullptr);
    EXPECT_EQ(rig.recording.poses, std::vector<uint32_t>{uint32_t(rig.Bind()->mGUID)});
    EXPECT_EQ(buffer.Get()[0].wAxis.x, 100.0f + float(rig.Bind()->mGUID & 31));
}

TEST_F(AnimatableTest, TransitionParamsCarryTheirFlags) {
    const TransitionParams p(TRANS_TYPE_CHANNELBLEND, 0.3f, true, UNDER, false);
    EXPECT_TRUE(p.BlendWithCurrentFrame());
    EXPECT_FALSE(p.UseChannelFromWeights());
    EXPECT_EQ(p.mFlags, 0x80000000u);
}

}  // namespace

namespace {

TEST(PoseBufferExtTest, OverrideCopiesThePartsBothHierarchiesName) {
    zadivo_test::Rig rig([](abin::AbinWriter&) {});
    Zadivo::DataBaseManager otherManager;
    zadivo_test::LoadedDatabase body(otherManager, "Other", [](abin::AbinWriter&) {});  // "Body": bones 0-1
    ASSERT_TRUE(rig.ok && body.ok);
    PoseBufferExt<AnimCmdSys::SQTExt> mine, theirs;
    ASSERT_TRUE(mine.Init(rig.db.GetHierarchy(), 0));
    ASSERT_TRUE(theirs.Init(body.db.GetHierarchy(), 0));
    for (uint32_t b = 0; b < zadivo_test::kRigBones; ++b) mine.Get()[b].mTrans.x = 1.0f;
    for (uint32_t b = 0; b < 2; ++b) theirs.Get()[b].mTrans.x = 2.0f + float(b);
    mine.OverrideWith(theirs);
    const float expected[zadivo_test::kRigBones] = {2, 3, 1, 1, 1, 1, 1, 1};
    for (uint32_t b = 0; b < zadivo_test::kRigBones; ++b) EXPECT_EQ(mine.Get()[b].mTrans.x, expected[b]) << b;
}

}  // namespace
