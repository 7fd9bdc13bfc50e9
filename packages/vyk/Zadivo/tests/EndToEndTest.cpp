// Fixture trees of compressed clips played by an animatable and a channel animatable through the
// real pose command and fetch systems, with transitions and channels opened on the way.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Zadivo/BlendPoseBuffer.h"
#include "Zadivo/ChannelAnimatable.h"
#include "Zadivo/tests/BlendFixture.h"

namespace {

using namespace Zadivo;
using zadivo_test::Name30;
using zadivo_test::Name36;
using zadivo_test::Rig;
namespace abin = corvalo::tools::abin;

abin::Clip Clip(const char* name, uint32_t frames, bool loops, float phase, float speedValue) {
    abin::Clip c = zadivo_test::RigClip(name, frames, loops, abin::kCodecVBR, phase);
    c.attributes.push_back(zadivo_test::FloatAttr("speed", speedValue));
    c.attributes.push_back(zadivo_test::FloatAttr("event", 1.0f, 0.2f, 0.6f));
    abin::Attribute contact;
    contact.name = "foot", contact.type = 3, contact.begin = 0.1f, contact.end = 0.9f, contact.value = {1.0f};
    contact.contactBone = "leg_l";
    c.attributes.push_back(contact);
    c.blendPoseParts.push_back({"RightHand", "LeftHand", {{0, 2}, {4000, 5}, {8191, 9}}});
    return c;
}

void Fill(abin::AbinWriter& w) {
    w.Add(Clip("walk", 31, true, 0.0f, 1.0f));
    w.Add(Clip("run", 21, true, 0.5f, 3.0f));
    w.Add(Clip("turn", 16, false, 1.0f, 2.0f));
    w.Add(abin::Node{abin::NodeKind::PhaseBlend, "locomotion", {"walk", "run"}, {}, "speed", false});
    abin::BlendVolume line;
    line.anims = {0, 1}, line.heights = {1.0f, 1.0f}, line.normals = {{-1.0f, 0.0f}, {1.0f, 0.0f}};
    line.rows = {{0.0f, 1.0f}, {1.0f, 1.0f}};
    w.Add(abin::Node{abin::NodeKind::BlendSpace, "lean", {"walk", "run"}, {}, {}, false}, {{"set", {"lean"}, {line}}});
    abin::BlendVolume tri;
    tri.anims = {0, 1, 2}, tri.heights = {1.0f, 1.0f, 1.0f};
    tri.normals = {{-1.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    tri.rows = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f}};
    w.Add(abin::Node{abin::NodeKind::BlendSpace, "lean2", {"walk", "run", "turn"}, {}, {}, false},
          {{"set", {"x", "y"}, {tri}}});
    w.Add(abin::Node{abin::NodeKind::Sequence, "combo", {"turn", "walk"}, {}, {}, true});
    w.Add(abin::Node{abin::NodeKind::Switch, "stance", {"walk", "run"}, {"regular", "goofy"}, "stance", false});
}

struct Recorded {
    std::vector<float> matrices;
    std::vector<uint32_t> tokens;
    bool finite = true;
    uint32_t errors = 0;  // of every evaluation's command batch
    bool sawChannels = false;
};

template <typename Component>
void Step(Component& anim, Rig& rig, int step, Recorded& out) {
    const float s = float(step);
    anim.AddSettableAtt(Name30("speed"), 2.0f + std::sin(0.05f * s), false);
    anim.AddSettableAtt(Name30("lean"), 0.5f + 0.7f * std::sin(0.03f * s), false);
    anim.AddSettableAtt(Name30("x"), 0.4f + 0.5f * std::cos(0.02f * s), false);
    anim.AddSettableAtt(Name30("y"), 0.3f * std::sin(0.04f * s), false);
    anim.SetAttributes();
    anim.AddTime(1.0f / 60.0f);
    anim.ProcessTreeAttrs();
    anim.TrimLowWeightAnimations();
    rig.acs->BeginCommandSet();
    out.errors |= anim.EvalCurrAnim();
    rig.acs->EndCommandSet();
    rig.acs->Sync();
    const AnimCmdSys::Matrix* m = anim.GetPoseBuffer().Get();
    std::vector<float> f(12 * zadivo_test::kRigBones);
    std::memcpy(f.data(), m, f.size() * sizeof(float));
    for (float v : f) out.finite = out.finite && std::isfinite(v);
    out.matrices.insert(out.matrices.end(), f.begin(), f.end());
    BlendPoseBuffer::Reset();
    BlendPoseBuffer buffer;
    anim.EvalBlendPose(buffer);
    for (int32_t i = 0; i < buffer.GetNbStreams(); ++i)
        for (uint32_t t : buffer.GetStream(i)) out.tokens.push_back(t);
}

// Every request of the script is one that succeeds.
bool Script(Animatable& anim, int step) {
    switch (step) {
        case 0: return anim.PlayAnim(Name36("locomotion"), 1.0f, 0.0f);
        case 100: return anim.TransitionBlendAnim(Name36("lean"), 0.3f, 1.0f, 0.0f, false, OVER);
        case 200: return anim.SequenceAnim(Name36("combo"), 1.0f, 0.0f, OVER);
        case 210: return anim.TransitionChannelBlendAnim(Name36("lean2"), 0.2f, 1.2f, 0.1f, false, UNDER, true);
        case 300: anim.SetConstructionAttr(Name30("stance"), Name30("goofy")); return true;
        case 301: return anim.TransitionBlendAnim(Name36("stance"), 0.04f, 1.0f, 0.0f, true, OVER);
        case 302: return anim.TransitionBlendAnim(Name36("lean"), 0.5f, 0.8f, 0.0f, false, OVER);
        case 303: return anim.TransitionBlendAnim(Name36("walk"), 0.5f, 1.0f, 0.0f, false, OVER);
        case 304: return anim.TransitionBlendAnim(Name36("lean2"), 0.5f, 1.0f, 0.0f, false, UNDER);
        case 500: return anim.PlayAnim(Name36("locomotion"), 1.5f, 0.2f);
        default: return true;
    }
}

Recorded Play(bool channels) {
    Rig rig(Fill, Rig::Fetch::Real);
    Recorded out;
    EXPECT_TRUE(rig.ok);
    if (!rig.ok) return out;
    UCOM::Object owner;
    ChannelAnimatable anim(&owner, PERMANENT);
    EXPECT_TRUE(anim.Init(&rig.playback, rig.Bind(), 6144, 4, 3, 7));
    EXPECT_TRUE(anim.InitChannelAnimatable(2048, 4));
    for (int step = 0; step < 600; ++step) {
        EXPECT_TRUE(Script(anim, step)) << step;
        if (channels) {
            tChannelParams cycling;
            cycling.cycle = 1, cycling.mirror = 1, cycling.priority = eChannelPriority_High;
            switch (step) {
                case 50: EXPECT_EQ(anim.NewChannel(Name36("upper"), Name36("turn"), tChannelParams{}), CHANNEL_OK) << step; break;
                case 150: EXPECT_EQ(anim.NewChannel(Name36("spin"), Name36("walk"), cycling), CHANNEL_OK) << step; break;
                case 160: EXPECT_EQ(anim.NewChannel(Name36("head"), Name36("locomotion"), tChannelParams{}), CHANNEL_OK) << step; break;
                case 250: EXPECT_EQ(anim.TransitionTo(Name36("spin"), Name36("run"), 0.2f, cycling, false, false), CHANNEL_OK) << step; break;
                case 350: EXPECT_EQ(anim.SequenceTo(Name36("upper"), Name36("lean2"), tChannelParams{}, false, true), CHANNEL_OK) << step; break;
                case 420: anim.SetChannelInfluence(Name36("spin"), 0.5f); break;
                case 450: anim.EndAllChannelsPrematurely(); break;
                default: break;
            }
            out.sawChannels = out.sawChannels || anim.GetRootChannel() != nullptr;
        }
        Step(anim, rig, step, out);
    }
    return out;
}

TEST(EndToEndTest, SixHundredStepsGiveFiniteMatricesIdenticalInTwoRuns) {
    for (bool channels : {false, true}) {
        const Recorded a = Play(channels), b = Play(channels);
        EXPECT_TRUE(a.finite) << channels;
        EXPECT_EQ(a.errors, 0u) << channels;
        EXPECT_EQ(a.matrices.size(), 600u * 12u * zadivo_test::kRigBones);
        EXPECT_EQ(a.sawChannels, channels);
        EXPECT_TRUE(a.matrices == b.matrices) << channels;
        EXPECT_TRUE(a.tokens == b.tokens) << channels;
        EXPECT_FALSE(a.tokens.empty());
        // The pose moves: it is not the same in every step.
        bool moved = false;
        for (size_t i = 12 * zadivo_test::kRigBones; i < a.matrices.size() && !moved; ++i)
            moved = a.matrices[i] != a.matrices[i % (12 * zadivo_test::kRigBones)];
        EXPECT_TRUE(moved);
    }
}

}  // namespace
