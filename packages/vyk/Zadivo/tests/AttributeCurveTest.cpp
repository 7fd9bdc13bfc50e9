#include <gtest/gtest.h>

#include <vector>

#include "Zadivo/Attribute.h"
#include "Zadivo/Curve.h"
#include "Zadivo/NodeSupport.h"
#include "Zadivo/TreeNodes.h"
#include "Zadivo/tests/BlendFixture.h"

namespace {

using namespace Zadivo;
using zadivo_test::Name30;
using zadivo_test::Name36;
namespace abin = corvalo::tools::abin;

Attribute Float(const char* name, float v) { return Attribute(Name30(name), v); }

TEST(AttributeTest, StatusFollowsTheWindowAgainstTheEvaluatedInterval) {
    // A clip of length 2.0 s (61 frames at 30 fps) with a window from 0.25 to 0.5 (0.5 s to 1.0 s).
    zadivo_test::Rig rig([](abin::AbinWriter& w) {
        abin::Clip c = zadivo_test::TimingClip("window", 61.0f, 30.0f, true);
        c.attributes.push_back(zadivo_test::FloatAttr("event", 1.0f, 0.25f, 0.5f));
        w.Add(c);
    });
    ASSERT_TRUE(rig.ok);
    Clip clip;
    clip.Init(rig.Chunk("window"), 1.0f, 0.0f);
    ASSERT_FLOAT_EQ(clip.GetLength(), 2.0f);
    const auto* d = detail::PayloadOf<AnimationData>(rig.Chunk("window"));
    const auto& record = *reinterpret_cast<const AttributeHeader_*>(reinterpret_cast<const uint8_t*>(d) + uint32_t(d->mAttributesOffset));
    struct Case {
        float oldTime, time;
        int32_t loops;
        uint8_t status;
    };
    const Case cases[] = {
        {0.3f, 0.4f, 0, 17}, {0.6f, 0.7f, 0, 5}, {0.9f, 1.2f, 0, 9}, {0.4f, 1.2f, 0, 9},
        {1.8f, 0.2f, 1, 17}, {1.8f, 0.6f, 1, 5},
    };
    for (const Case& c : cases) {
        clip.SetInterval(c.oldTime, c.time, c.loops);
        EXPECT_EQ(clip.GetAttributeStatus(record), c.status) << c.oldTime << " to " << c.time;
        Attributes out;
        clip.GetAttributes(out, 15);
        EXPECT_EQ(out.Size(), c.status == 17 ? 0u : 1u);
        if (out.Size()) {
            EXPECT_FLOAT_EQ(out[0].mBeginTime, 0.5f);
            EXPECT_FLOAT_EQ(out[0].mEndTime, 1.0f);
        }
    }
}

TEST(AttributeTest, BlendKeepsNamesInBothCollections) {
    Attributes first, second, out;
    first.Push(Float("a", 1.0f)), first.Push(Float("b", 2.0f));
    second.Push(Float("b", 4.0f)), second.Push(Float("c", 5.0f));
    out.Blend(first, second, 0.5f);
    ASSERT_EQ(out.Size(), 1u);
    EXPECT_EQ(out[0].mName, Name30("b"));
    EXPECT_FLOAT_EQ(out[0].GetFloat(), 3.0f);
}

TEST(AttributeTest, MirrorNamesTheContactBonesPartnerAndNegatesVectors) {
    zadivo_test::Rig rig([](abin::AbinWriter&) {});
    ASSERT_TRUE(rig.ok);
    Attribute contact;
    contact.mType = Attribute::kContact;
    AttributeContact c;
    c.mBoneName = Name30("leg_l");  // bone 6, whose partner is bone 7
    c.mInContact = 1.0f;
    contact.SetContact(c);
    contact.Mirror(*rig.db.GetHierarchy());
    EXPECT_EQ(contact.GetContact().mBoneName, Name30("leg_r"));
    Attribute vec;
    vec.mType = Attribute::kVector;
    const float v[3] = {1.0f, 2.0f, 3.0f};
    vec.SetVector(v);
    vec.Mirror(*rig.db.GetHierarchy());
    float m[3];
    vec.GetVector(m);
    EXPECT_EQ(m[0], -1.0f);
    EXPECT_EQ(m[1], 2.0f);
}

TEST(AttributeTest, SimilarValuesNeedTheSameNormalisation) {
    SettableAtt a;
    a.mAttr = Float("speed", 0.5f);
    EXPECT_TRUE(a.HasSimilarValue(0.50005f, false));
    EXPECT_FALSE(a.HasSimilarValue(0.50005f, true));
    EXPECT_FALSE(a.HasSimilarValue(0.5002f, false));
}

TEST(AttributeTest, CollectionsDropEntriesPastTheirCapacity) {
    Attributes tree;
    for (int i = 0; i < 48; ++i) EXPECT_TRUE(tree.Push(Float("x", float(i))));
    EXPECT_FALSE(tree.Push(Float("y", 48.0f)));
    EXPECT_EQ(tree.Size(), 48u);
    EXPECT_EQ(tree[47].GetFloat(), 47.0f);
    SettableAtts settable;
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(settable.Push(SettableAtt{}));
    EXPECT_FALSE(settable.Push(SettableAtt{}));
    EXPECT_EQ(settable.Size(), 30u);
}

TEST(CurveTest, InterpolatesBetweenPointsAndHoldsTheEnds) {
    Curve c(2.0f);
    ASSERT_TRUE(c.Insert(0.0f, 0.0f));
    ASSERT_TRUE(c.Insert(1.0f, 10.0f));
    ASSERT_TRUE(c.Insert(3.0f, 20.0f));
    const float cases[][2] = {{2.0f, 15.0f}, {0.0f, 0.0f}, {5.0f, 20.0f}, {1.0f, 10.0f}, {0.5f, 5.0f}};
    for (const auto& x : cases) EXPECT_FLOAT_EQ(c.Get(x[0]), x[1]) << x[0];
}

TEST(CurveTest, EdgeCasesOfPointsAndInserts) {
    Curve none;
    EXPECT_EQ(none.Get(1.0f), 0.0f);
    Curve one;
    one.Insert(2.0f, 7.0f);
    for (float x : {0.0f, 2.0f, 9.0f}) EXPECT_EQ(one.Get(x), 7.0f);
    Curve full;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(full.Insert(float(i), float(i)));
    EXPECT_FALSE(full.Insert(10.0f, 10.0f));
    EXPECT_EQ(full.GetNbPoints(), 10);
    Curve descending;
    descending.Insert(2.0f, 1.0f);
    EXPECT_FALSE(descending.Insert(1.0f, 0.0f));
    EXPECT_EQ(descending.GetNbPoints(), 1);
}

}  // namespace
