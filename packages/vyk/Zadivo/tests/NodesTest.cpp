#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Zadivo/BlendPoseBuffer.h"
#include "Zadivo/TreeNodes.h"
#include "Zadivo/tests/BlendFixture.h"

namespace {

using namespace Zadivo;
using zadivo_test::FloatAttr;
using zadivo_test::Name30;
using zadivo_test::Name36;
using zadivo_test::Rig;
using zadivo_test::TimingClip;
namespace abin = corvalo::tools::abin;

abin::Clip Valued(const std::string& name, float value, float frames = 31.0f) {
    abin::Clip c = TimingClip(name, frames, 30.0f, true);
    c.attributes.push_back(FloatAttr("speed", value));
    return c;
}

abin::BlendVolumeSet Line1D(std::vector<uint32_t> anims = {0, 1}) {
    abin::BlendVolume v;
    v.anims = std::move(anims), v.heights = {1.0f, 1.0f};
    v.normals = {{-1.0f, 0.0f}, {1.0f, 0.0f}};
    v.rows = {{0.0f, 1.0f}, {1.0f, 1.0f}};
    return {"set", {"lean"}, {v}};
}

// The triangle (0, 0), (1, 0), (0, 1), whose face coordinates are the barycentric ones.
abin::BlendVolumeSet Triangle2D() {
    abin::BlendVolume v;
    v.anims = {0, 1, 2}, v.heights = {1.0f, 1.0f, 1.0f};
    v.normals = {{-1.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    v.rows = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f}};
    return {"set", {"x", "y"}, {v}};
}

abin::Node NodeOf(abin::NodeKind kind, const std::string& name, std::vector<std::string> children,
                  const std::string& key = {}, bool looping = false) {
    return {kind, name, std::move(children), {}, key, looping};
}

SettableAtts Settable(std::initializer_list<std::pair<const char*, float>> values, bool norm = false) {
    SettableAtts s;
    for (const auto& [name, v] : values) {
        SettableAtt a;
        a.mAttr = Attribute(Name30(name), v);
        a.SetNorm(norm);
        s.Push(a);
    }
    return s;
}

// A rig with timing clips, blend-pose keys and every compound node the tests use.
class NodesTest : public ::testing::Test {
protected:
    NodesTest()
        : rig([](abin::AbinWriter& w) {
              w.Add(TimingClip("one_second", 31.0f, 30.0f, true));
              w.Add(TimingClip("one_shot", 31.0f, 30.0f, false));
              w.Add(TimingClip("single", 1.0f, 30.0f, true));
              w.Add(TimingClip("tiny", 31.0f, 1.0e30f, true));  // a length of 3e-29 s
              w.Add(TimingClip("half", 16.0f, 30.0f, false));
              abin::Clip hands = TimingClip("hands", 31.0f, 30.0f, true);
              hands.blendPoseParts.push_back({"RightHand", "LeftHand", {{0, 3}, {8191, 7}}});
              w.Add(hands);
              w.Add(Valued("v1", 1.0f)), w.Add(Valued("v2", 2.0f, 21.0f)), w.Add(Valued("v4", 4.0f, 41.0f));
              w.Add(NodeOf(abin::NodeKind::PhaseBlend, "phase124", {"v4", "v1", "v2"}, "speed"));
              w.Add(NodeOf(abin::NodeKind::PhaseBlend, "phase12", {"v1", "v2"}, "speed"));
              w.Add(NodeOf(abin::NodeKind::PhaseBlend, "flat", {"single", "single"}, "speed"));
              w.Add(NodeOf(abin::NodeKind::Sequence, "seq", {"one_shot", "half"}));
              w.Add(NodeOf(abin::NodeKind::Sequence, "loopseq", {"one_shot", "half"}, {}, true));
              w.Add(NodeOf(abin::NodeKind::BlendSpace, "line", {"v1", "v2"}), {Line1D()});
              w.Add(NodeOf(abin::NodeKind::BlendSpace, "tri", {"v1", "v2", "v4"}), {Triangle2D()});
              w.Add(NodeOf(abin::NodeKind::BlendSpace, "ghostly", {"v1", "ghost"}), {Line1D()});
          }) {
        pool.Resize(8192, 64, nullptr, 0, "test");
    }
    template <typename T = Animation> T* Tree(const char* name) {
        pool.Clear();
        return static_cast<T*>(rig.db.GetAnimTree(pool, Name36(name), nullptr));
    }
    Rig rig;
    AnimPool pool;
};

TEST_F(NodesTest, ClipLengthFollowsFramesRateAndSpeed) {
    ASSERT_TRUE(rig.ok);
    Clip* c = Tree<Clip>("one_second");
    ASSERT_TRUE(c);
    EXPECT_FLOAT_EQ(c->GetLength(), 1.0f);
    c->SetTime(0.4f);
    c->SetSpeed(2.0f);
    EXPECT_FLOAT_EQ(c->GetLength(), 0.5f);
    EXPECT_FLOAT_EQ(c->GetTime(), 0.2f);
    c->SetSpeed(0.0f);  // refused: the old speed stays
    EXPECT_FLOAT_EQ(c->GetSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(c->GetLength(), 0.5f);
}

TEST_F(NodesTest, ClipOvershootLoopsOrHolds) {
    struct Case {
        const char* clip;
        float expectedTime;
        int32_t loops;
    };
    const Case cases[] = {{"one_second", 0.15f, 1}, {"one_shot", 1.0f, 0}};
    for (const Case& k : cases) {
        Clip* c = Tree<Clip>(k.clip);
        c->SetTime(0.9f);
        AnimProperty prop;
        c->AddTime(0.25f, &prop);
        EXPECT_EQ(prop.mHasExpiredOrLooped, 1) << k.clip;
        EXPECT_NEAR(prop.mHasExpiredOrLoopedByTime, 0.15f, 1e-5f) << k.clip;
        EXPECT_NEAR(c->GetTime(), k.expectedTime, 1e-5f) << k.clip;
        EXPECT_EQ(c->GetNumLoops(), k.loops) << k.clip;
    }
    // The looping clip's next evaluation fetches from 0.9 to 0.15 with one loop.
    Clip* c = Tree<Clip>("one_second");
    c->SetTime(0.9f);
    AnimProperty prop;
    c->AddTime(0.25f, &prop);
    bool pushed = false;
    rig.recording.calls.clear();
    rig.EvalSQT(*c, pushed);
    ASSERT_EQ(rig.recording.calls.size(), 1u);
    EXPECT_NEAR(rig.recording.calls[0].prev, 0.9f, 1e-5f);
    EXPECT_NEAR(rig.recording.calls[0].curr, 0.15f, 1e-5f);
    EXPECT_EQ(rig.recording.calls[0].loops, 1u);
    EXPECT_EQ(c->GetNumLoops(), 0);  // the evaluation closed the interval
}

TEST_F(NodesTest, ASingleFrameLoopingClipEndsInsteadOfWrapping) {
    Clip* c = Tree<Clip>("single");
    ASSERT_EQ(c->GetLength(), 0.0f);
    AnimProperty prop;
    c->AddTime(1.0f / 60.0f, &prop);  // would never leave a wrap loop over a zero length
    EXPECT_EQ(prop.mHasExpiredOrLooped, 1);
    EXPECT_EQ(c->GetNumLoops(), 0);
    EXPECT_EQ(c->GetTime(), 0.0f);
}

TEST_F(NodesTest, ALoopingClipFarPastItsEndWrapsWithoutStalling) {
    Clip* c = Tree<Clip>("tiny");
    ASSERT_GT(c->GetLength(), 0.0f);
    AnimProperty prop;
    c->AddTime(1.0f, &prop);  // some 3e28 loops: subtracting the length one loop at a time never ends
    EXPECT_EQ(prop.mHasExpiredOrLooped, 1);
    EXPECT_GT(c->GetRawTime(), 0.0f);
    EXPECT_LE(c->GetRawTime(), c->GetLength());
    EXPECT_GT(c->GetNumLoops(), 1000);
}

TEST_F(NodesTest, ABackwardJumpWithoutALoopFetchesFromTheNewTime) {
    Clip* c = Tree<Clip>("one_second");
    c->SetInterval(0.8f, 0.3f, 0);
    bool pushed = false;
    rig.recording.calls.clear();
    rig.EvalSQT(*c, pushed);
    ASSERT_EQ(rig.recording.calls.size(), 1u);
    EXPECT_FLOAT_EQ(rig.recording.calls[0].prev, 0.3f);
    EXPECT_FLOAT_EQ(rig.recording.calls[0].curr, 0.3f);
}

TEST_F(NodesTest, ATrimmedClipFetchesNothing) {
    Clip* c = Tree<Clip>("one_second");
    c->Trim();
    bool pushed = true;
    rig.recording.calls.clear();
    rig.EvalSQT(*c, pushed);
    EXPECT_FALSE(pushed);
    EXPECT_TRUE(rig.recording.calls.empty());
    Weights w;
    c->GetWeight(1.0f, w);  // reporting a weight untrims
    EXPECT_FALSE(c->IsTrimmed());
}

TEST_F(NodesTest, BlendPoseKeysInterpolateAndUnusedStreamsTakeFrameZero) {
    Clip* c = Tree<Clip>("hands");
    struct Case {
        float time;
        std::vector<uint32_t> tokens;
    };
    const Case cases[] = {
        {0.25f, {BlendPoseBuffer::PoseToken(3), BlendPoseBuffer::PoseToken(7), BlendPoseBuffer::CoefToken(0.25f),
                 BlendPoseBuffer::CommandToken(2)}},
        {0.0f, {BlendPoseBuffer::PoseToken(3)}},
    };
    for (const Case& k : cases) {
        BlendPoseBuffer::Reset();
        BlendPoseBuffer b;
        c->SetTime(k.time);
        c->EvalBlendPose(b);
        ASSERT_EQ(b.GetNbStreams(), 1);
        const auto s0 = b.GetStream(0);
        EXPECT_EQ(std::vector<uint32_t>(s0.begin(), s0.end()), k.tokens) << k.time;
        for (int32_t s = 1; s < 3; ++s) {
            const auto other = b.GetStream(s);
            EXPECT_EQ(std::vector<uint32_t>(other.begin(), other.end()), std::vector<uint32_t>{0u}) << k.time;
        }
    }
}

TEST_F(NodesTest, AMirrorOverAClipNamesItsStreamsByTheirMirroredNames) {
    Clip* c = Tree<Clip>("hands");
    Mirror* m = pool.Push<Mirror>(rig.db.GetHierarchy(), c, AnimCmdSys::UseTrajectoryWithoutAdjtoChildren);
    BlendPoseBuffer::Reset();
    BlendPoseBuffer b;
    m->EvalBlendPose(b);
    EXPECT_EQ(b.GetIndex(), 1);
    EXPECT_EQ(b.GetStreamIndex(Name36("LeftHand")), 0);
}

TEST_F(NodesTest, AdditionEvaluatesTheMotionOperandFirstAndAddsAOntoBEitherWay) {
    std::vector<AnimCmdSys::SQTExt> results[2];
    for (uint32_t motion = 0; motion < 2; ++motion) {
        pool.Clear();
        Clip* a = static_cast<Clip*>(rig.db.GetAnimTree(pool, Name36("v1"), nullptr));
        Clip* b = static_cast<Clip*>(rig.db.GetAnimTree(pool, Name36("v4"), nullptr));
        AddSQT* add = pool.Push<AddSQT>();
        add->Init(a, b, motion);
        rig.recording.calls.clear();
        bool pushed = false;
        results[motion] = rig.EvalSQT(*add, pushed);
        ASSERT_TRUE(pushed);
        ASSERT_EQ(rig.recording.calls.size(), 2u);
        EXPECT_EQ(rig.recording.calls[0].id, rig.Id(motion ? "v4" : "v1"));
        EXPECT_FLOAT_EQ(results[motion][0].mTrans.x, rig.Index("v1") + rig.Index("v4"));
    }
    EXPECT_FLOAT_EQ(results[0][0].mTrans.x, results[1][0].mTrans.x);
}

TEST_F(NodesTest, StoredAndCallerPosesPushTheirRecords) {
    std::vector<AnimCmdSys::SQTExt> mine(zadivo_test::kRigBones);
    zadivo_test::RecordingFetch::Fill(mine.data(), 7.0f, 8.0f, 9.0f);
    SetSQT given(mine.data());
    bool pushed = false;
    EXPECT_EQ(rig.EvalSQT(given, pushed)[0].mTrans.y, 8.0f);
    EXPECT_TRUE(pushed);
    Pose stored(rig.Bind());
    rig.recording.poses.clear();
    EXPECT_EQ(rig.EvalSQT(stored, pushed)[0].mTrans.x, 100.0f + float(rig.Bind()->mGUID & 31));
    EXPECT_TRUE(pushed);
    EXPECT_EQ(rig.recording.poses, std::vector<uint32_t>{uint32_t(rig.Bind()->mGUID)});
    Pose none;
    EXPECT_FALSE(none.Eval(rig.Params(), true));
}

TEST_F(NodesTest, SequenceHandsOverWithAPreRollAndLoopsBackToItsFirstChild) {
    for (bool looping : {false, true}) {
        SequenceNode* s = Tree<SequenceNode>(looping ? "loopseq" : "seq");
        ASSERT_TRUE(s);
        Clip* first = static_cast<Clip*>(s->GetChild(0));
        Clip* second = static_cast<Clip*>(s->GetChild(1));
        AnimProperty prop;
        s->AddTime(0.0f, &prop);
        EXPECT_FLOAT_EQ(first->GetTime(), 1.0f / 30.0f);  // the first call sets the pre-roll
        s->AddTime(0.9f, &prop);
        s->AddTime(0.05f, &prop);  // 1/60 s left: the second child starts at 1/30 - 1/60
        EXPECT_NEAR(second->GetTime(), 1.0f / 30.0f - (1.0f - first->GetTime()), 1e-5f);
        EXPECT_EQ(s->GetSelected(), 0u);
        s->AddTime(0.02f, &prop);
        EXPECT_EQ(s->GetSelected(), 1u);
        EXPECT_EQ(s->GetNext(), looping ? 0u : 2u);
        Attributes atts;
        s->GetAttributes(atts, 15);
        ASSERT_GE(atts.Size(), 3u);
        EXPECT_EQ(atts[0].mName, Name30("SequenceStateTime"));
        EXPECT_EQ(atts[2].mName, Name30("SequenceStateLength"));
        EXPECT_EQ(atts[2].mSequenceID, 1);
    }
}

// Settable attributes tagged with a child's index reach that child, untagged ones the selected,
// and the handing on stops at the first child that reports no change.
TEST(SequenceAttributesTest, TaggedAttributesReachTheirChildWhileEachReportsAChange) {
    Rig rig([](abin::AbinWriter& w) {
        w.Add(Valued("v1", 1.0f)), w.Add(Valued("v2", 2.0f));
        w.Add(NodeOf(abin::NodeKind::PhaseBlend, "pa", {"v1", "v2"}, "speed"));
        w.Add(NodeOf(abin::NodeKind::PhaseBlend, "pb", {"v1", "v2"}, "speed"));
        w.Add(NodeOf(abin::NodeKind::Sequence, "seq", {"pa", "pb"}));
    });
    ASSERT_TRUE(rig.ok);
    AnimPool pool(8192, 64, nullptr, 0, "test");
    auto* s = static_cast<SequenceNode*>(rig.db.GetAnimTree(pool, Name36("seq"), nullptr));
    ASSERT_TRUE(s);
    auto* first = static_cast<PhaseBlend*>(s->GetChild(0));
    auto* second = static_cast<PhaseBlend*>(s->GetChild(1));
    SettableAtts skipping = Settable({{"speed", 1.5f}, {"speed", 2.0f}});
    skipping[1].mAttr.mSequenceID = 1;
    EXPECT_FALSE(s->SetAttributes(skipping));  // child 0 gets nothing new, so child 1 is not asked
    EXPECT_FLOAT_EQ(first->GetBlendCoef(), 0.5f);
    EXPECT_FLOAT_EQ(second->GetBlendCoef(), 0.0f);
    SettableAtts all = Settable({{"speed", 1.2f}, {"speed", 1.8f}, {"speed", 2.0f}});
    all[1].mAttr.mSequenceID = 0, all[2].mAttr.mSequenceID = 1;
    EXPECT_TRUE(s->SetAttributes(all));
    EXPECT_FLOAT_EQ(first->GetBlendCoef(), 0.8f);
    EXPECT_FLOAT_EQ(second->GetBlendCoef(), 1.0f);
}

TEST_F(NodesTest, PhaseBlendChoosesThePairAroundTheAttribute) {
    struct Case {
        const char* tree;
        float value;
        bool norm;
        const char *lo, *hi;
        float coef;
    };
    const Case cases[] = {
        {"phase124", 3.0f, false, "v2", "v4", 0.5f},
        {"phase124", 0.5f, true, "v2", "v4", 0.25f},
        {"phase124", 9.0f, false, "v2", "v4", 1.0f},
        {"phase12", 0.0f, false, "v1", "v2", 0.0f},
    };
    for (const Case& k : cases) {
        PhaseBlend* p = Tree<PhaseBlend>(k.tree);
        ASSERT_TRUE(p->SetAttributes(Settable({{"speed", k.value}}, k.norm))) << k.value;
        EXPECT_FLOAT_EQ(p->GetBlendCoef(), k.coef) << k.value;
        EXPECT_EQ(static_cast<Clip*>(p->GetChild1())->GetHeader(), rig.Chunk(k.lo)) << k.value;
        EXPECT_EQ(static_cast<Clip*>(p->GetChild2())->GetHeader(), rig.Chunk(k.hi)) << k.value;
        EXPECT_FALSE(p->SetAttributes(Settable({{"speed", k.value + 0.00005f}}, k.norm))) << "similar value";
    }
    PhaseBlend* p = Tree<PhaseBlend>("phase12");
    p->SetAttributes(Settable({{"speed", 0.0f}}));
    rig.recording.calls.clear();
    bool pushed = false;
    rig.EvalSQT(*p, pushed);
    ASSERT_TRUE(pushed);
    ASSERT_EQ(rig.recording.calls.size(), 1u);  // the zero-weight child pushes nothing
    EXPECT_EQ(rig.recording.calls[0].id, rig.Id("v1"));
}

TEST_F(NodesTest, PhaseBlendEasesTheEndsOfTheValueRange) {
    PhaseBlend* p = Tree<PhaseBlend>("phase124");
    p->SetAttributes(Settable({{"speed", 1.25f}}));
    EXPECT_FLOAT_EQ(p->GetBlendCoef(), 0.25f);
    EXPECT_FLOAT_EQ(p->EasedWeight(0.0f), 0.1875f);
    p->SetAttributes(Settable({{"speed", 3.5f}}));
    EXPECT_FLOAT_EQ(p->GetBlendCoef(), 0.75f);
    EXPECT_FLOAT_EQ(p->EasedWeight(0.0f), 0.8125f);
}

TEST_F(NodesTest, ZeroLengthsGivePhaseZeroNotNaN) {
    PhaseBlend* p = Tree<PhaseBlend>("flat");
    p->SetTime(0.5f);
    AnimProperty prop;
    p->AddTime(0.1f, &prop);
    p->SetSpeed(2.0f);
    EXPECT_TRUE(std::isfinite(p->GetTime()));
    EXPECT_TRUE(std::isfinite(static_cast<Clip*>(p->GetChild1())->GetRawTime()));
    EXPECT_TRUE(std::isfinite(prop.mTimeToExpireOrLoop));
}

TEST_F(NodesTest, OneDimensionalBlendSpaceLocatesAndProjectsThePoint) {
    BlendSpace* b = Tree<BlendSpace>("line");
    ASSERT_TRUE(b);
    ASSERT_EQ(b->GetNbDimensions(), 1u);
    const float cases[][3] = {{0.25f, 0.75f, 0.25f}, {1.5f, 0.0f, 1.0f}, {-1.0f, 1.0f, 0.0f}};
    for (const auto& k : cases) {
        b->SetAttributes(Settable({{"lean", k[0]}}));
        EXPECT_NEAR(b->GetBlendCoef(0), k[1], 1e-6f) << k[0];
        EXPECT_NEAR(b->GetBlendCoef(1), k[2], 1e-6f) << k[0];
    }
}

TEST_F(NodesTest, TwoDimensionalBlendSpaceBlendsThreeClips) {
    BlendSpace* b = Tree<BlendSpace>("tri");
    ASSERT_TRUE(b);
    b->SetAttributes(Settable({{"x", 0.2f}, {"y", 0.3f}}));
    EXPECT_NEAR(b->GetBlendCoef(0), 0.5f, 1e-6f);
    EXPECT_NEAR(b->GetBlendCoef(1), 0.2f, 1e-6f);
    EXPECT_NEAR(b->GetBlendCoef(2), 0.3f, 1e-6f);
    rig.recording.calls.clear();
    bool pushed = false;
    const auto pose = rig.EvalSQT(*b, pushed);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(rig.recording.calls.size(), 3u);
    const float x = 0.5f * rig.Index("v1") + 0.2f * rig.Index("v2") + 0.3f * rig.Index("v4");
    EXPECT_NEAR(pose[0].mTrans.x, x, 1e-4f);
    AnimProperty prop;
    b->AddTime(0.1f, &prop);
    EXPECT_TRUE(std::isfinite(b->GetTime()));
}

TEST_F(NodesTest, ABlendSpaceWithoutAVertexClipBlendsThePresentOnes) {
    BlendSpace* b = Tree<BlendSpace>("ghostly");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->VertexClip(1), nullptr);
    b->SetAttributes(Settable({{"lean", 0.5f}}));
    AnimProperty prop;
    b->AddTime(0.1f, &prop);
    b->SetTime(0.2f);
    BlendPoseBuffer::Reset();
    BlendPoseBuffer buffer;
    b->EvalBlendPose(buffer);
    Attributes atts;
    b->GetAttributes(atts, 15);
    rig.recording.calls.clear();
    bool pushed = false;
    const auto pose = rig.EvalSQT(*b, pushed);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(rig.recording.calls.size(), 1u);
    EXPECT_FLOAT_EQ(pose[0].mTrans.x, rig.Index("v1"));
}

// Blend spaces whose first volume set cannot be read are refused when the tree is built.
TEST(BlendSpaceInitTest, UnusableVolumeSetsRefuseTheTree) {
    struct Case {
        const char* what;
        std::vector<abin::BlendVolumeSet> sets;
        bool built;
    };
    abin::BlendVolumeSet shortRows = Line1D();
    shortRows.volumes[0].rows = {{0.0f}, {1.0f}};
    abin::BlendVolumeSet fourD;
    fourD.name = "set", fourD.dimensions = {"a", "b", "c", "d"};
    abin::BlendVolume v;
    for (uint32_t k = 0; k < 5; ++k) {
        v.anims.push_back(k % 2), v.heights.push_back(1.0f);
        v.normals.push_back(std::vector<float>(5, 0.0f)), v.rows.push_back(std::vector<float>(5, 1.0f));
    }
    fourD.volumes = {v};
    abin::BlendVolumeSet noVolume = {"set", {"lean"}, {}};
    const Case cases[] = {
        {"usable", {Line1D()}, true},
        {"no volume set", {}, false},
        {"no volume", {noVolume}, false},
        {"rows shorter than a vertex", {shortRows}, false},
        {"four dimensions", {fourD}, false},
    };
    for (const Case& c : cases) {
        Rig rig([&](abin::AbinWriter& w) {
            w.Add(Valued("v1", 1.0f)), w.Add(Valued("v2", 2.0f));
            w.Add(NodeOf(abin::NodeKind::BlendSpace, "space", {"v1", "v2"}), c.sets);
        });
        ASSERT_TRUE(rig.ok) << c.what;
        AnimPool pool(4096, 32, nullptr, 0, "test");
        EXPECT_EQ(rig.db.GetAnimTree(pool, Name36("space"), nullptr) != nullptr, c.built) << c.what;
        EXPECT_EQ(pool.GetNbElements(), c.built ? 3u : 0u) << c.what;
    }
}

}  // namespace
