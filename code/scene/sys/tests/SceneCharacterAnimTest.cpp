#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Zadivo/PlaybackData.h"
#include "code/scene/sys/SceneCharacterAnim.h"
#include "code/scene/sys/tests/CharacterDatabase.h"

namespace {

using namespace Vyk::Scene;

SceneQuat About(float ax, float ay, float az, float angle) {
    const float l = std::sqrt(ax * ax + ay * ay + az * az), h = std::sin(angle * 0.5f);
    return {ax / l * h, ay / l * h, az / l * h, std::cos(angle * 0.5f)};
}

void ExpectSameRotation(const SceneQuat& a, const SceneQuat& b, const char* what) {
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << what;
}

TEST(SceneCharacterAnim, TwistTakesTheWeightedTwistOfTheLimb) {
    const SceneQuat bindLimb = About(0, 0, 1, 0.3f), bindTwist = About(0, 1, 0, 0.2f);
    const float twist = 0.8f;
    const struct {
        const char* what;
        SceneQuat limb;
        float weight;
        SceneQuat expected;
    } cases[] = {
        // A pure twist: the limb along its bind x axis, where the swing axis is undefined.
        {"pure twist, weight 1", Multiply(bindLimb, About(1, 0, 0, twist)), 1.0f, Multiply(bindTwist, About(1, 0, 0, twist))},
        {"pure twist, weight 0.5", Multiply(bindLimb, About(1, 0, 0, twist)), 0.5f, Multiply(bindTwist, About(1, 0, 0, twist * 0.5f))},
        {"pure twist, weight 0", Multiply(bindLimb, About(1, 0, 0, twist)), 0.0f, bindTwist},
        {"at the bind pose", bindLimb, 1.0f, bindTwist},
        // A swing about z after the twist: the swing is taken out, the twist stays.
        {"swing and twist, weight 1", Multiply(bindLimb, Multiply(About(0, 0, 1, 0.6f), About(1, 0, 0, twist))), 1.0f,
         Multiply(bindTwist, About(1, 0, 0, twist))},
        {"swing and twist, weight 0", Multiply(bindLimb, Multiply(About(0, 0, 1, 0.6f), About(1, 0, 0, twist))), 0.0f, bindTwist},
        {"swing alone", Multiply(bindLimb, About(0, 1, 1, 0.9f)), 1.0f, bindTwist},
    };
    for (const auto& c : cases) {
        const SceneQuat out = TwistThatBone(bindLimb, c.limb, bindTwist, c.weight);
        EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.w)) << c.what;
        ExpectSameRotation(out, c.expected, c.what);
    }
}

TEST(SceneCharacterAnim, TheHandOverCameraMovesByTheRightHand) {
    EXPECT_STREQ(HipsBoneName("scene/Zadivo/Hand_Over_Cam1.abin"), "RightHand");
    EXPECT_STREQ(HipsBoneName("scene/Zadivo/hand_over_cam1.abin"), "Hips") << "an exact match";
    EXPECT_STREQ(HipsBoneName("scene/Zadivo/Trickbook_Ollie_S01_01.abin"), "Hips");
    EXPECT_STREQ(HipsBoneName(nullptr), "Hips");
}

using Host = scenetest::CharacterHost;

SceneMatrix44 Translation(float x, float y, float z) {
    SceneMatrix44 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

using scenetest::CharacterDatabase;
namespace bone = scenetest;
constexpr float kCodec = 3e-3f;  // the compressed clips' bound

class SceneCharacterAnimEval : public ::testing::Test {
protected:
    std::vector<uint8_t> bytes = CharacterDatabase();
};

TEST_F(SceneCharacterAnimEval, TheHipsAndTheSceneMoveTheModelAndTheLimbsPose) {
    Host host(bytes);
    host.scene = Translation(10.0f, 0.0f, -2.0f);
    SceneCharacterAnim anim(host, "scene/a.abin", "a_0");
    ASSERT_TRUE(anim.IsAnimValid());
    EXPECT_EQ(anim.GetHipsBoneIndex(), int32_t(bone::kHips));
    EXPECT_EQ(anim.GetTrajBoneIndex(), int32_t(bone::kTraj));
    EXPECT_EQ(anim.GetLimbBone(SceneCharacterAnim::kRightArmTwist), int32_t(bone::kRightArmTwist));
    EXPECT_EQ(anim.GetLimbBone(SceneCharacterAnim::kLeftArm), -1) << "a bone the skeleton lacks";
    EXPECT_EQ(anim.GetBindPoseSQTs()[bone::kRightArm].mTrans.x, -0.2f) << "the bind pose read from the database";

    anim.SetAnimToTime(0.4f);  // frame 12 (a compressed block's edge reads its later frame)
    EXPECT_EQ(anim.EvalCurrAnim(), 0u);
    ASSERT_EQ(host.placements, 1);
    // The hips' rise over the bind pose, in the scene's place.
    EXPECT_NEAR(host.placed.m[3][0], 10.0f, kCodec);
    EXPECT_NEAR(host.placed.m[3][1], 1.0f + 0.4f * bone::kHipsRisePerSecond, kCodec);
    EXPECT_NEAR(host.placed.m[3][2], -2.0f, kCodec);
    const AnimCmdSys::SQTExt& hips = anim.GetTwistSQTs()[bone::kHips];
    EXPECT_EQ(hips.mTrans.y, 0.0f) << "the hips' motion left the skeleton";
    EXPECT_EQ(hips.mQuat.w, 1.0f);
    // Without an inverse bind pose the skinning matrices are the global pose: the hand hangs off
    // the arm, which turns about its own length.
    const AnimCmdSys::Matrix* out = anim.GetPoseBuffer().Get();
    EXPECT_NEAR(out[bone::kRightHand].wAxis.x, -0.45f, kCodec);
    EXPECT_NEAR(out[bone::kRightHand].wAxis.y, 0.4f, kCodec);
    EXPECT_NEAR(out[bone::kRightArm].yAxis.z, std::sin(0.4f * bone::kTwistPerSecond), kCodec);
    EXPECT_NEAR(out[bone::kTraj].wAxis.y, 1.0f + 0.4f * bone::kHipsRisePerSecond, kCodec) << "the trajectory's entry is the hips' motion";

    anim.AddTime(0.25f);
    anim.EvalCurrAnim();
    EXPECT_NEAR(host.placed.m[3][1], 1.0f + 0.65f * bone::kHipsRisePerSecond, kCodec) << "time added";
}

TEST_F(SceneCharacterAnimEval, TwistWeightsZeroAndOne) {
    Host host(bytes);
    SceneCharacterAnim anim(host, "scene/a.abin", "a_0");
    ASSERT_TRUE(anim.IsAnimValid());
    anim.SetAnimToTime(1.0f);
    anim.EvalCurrAnim();  // no tuning here: every weight reads 0
    const AnimCmdSys::SQTExt* pose = anim.GetTwistSQTs();
    for (uint32_t b : {bone::kRightArmTwist, bone::kLeftUpLegTwist}) EXPECT_NEAR(pose[b].mQuat.w, 1.0f, 1e-6f) << b;
    const struct {
        TwistWeights weights;
        float arm, thigh;  // the twist bones' turn about x
    } cases[] = {
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
        {{1.0f, 0.0f, 0.0f, 0.0f}, bone::kTwistPerSecond, 0.0f},
        {{0.0f, 1.0f, 1.0f, 1.0f}, 0.0f, bone::kTwistPerSecond},
        {{0.5f, 0.0f, 0.0f, 0.25f}, 0.5f * bone::kTwistPerSecond, 0.25f * bone::kTwistPerSecond},
    };
    for (const auto& c : cases) {
        anim.ComputeExpressions(c.weights);
        EXPECT_NEAR(2.0f * std::asin(pose[bone::kRightArmTwist].mQuat.x), c.arm, kCodec) << c.weights.upperArm;
        EXPECT_NEAR(2.0f * std::asin(pose[bone::kLeftUpLegTwist].mQuat.x), c.thigh, kCodec) << c.weights.thigh;
    }
}

TEST_F(SceneCharacterAnimEval, TheModelsInverseBindPoseIsAppliedToTheSkinningMatrices) {
    Host host(bytes);
    host.invBind.assign(scenetest::kCharacterBones, zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>());
    for (auto& m : host.invBind) m.wAxis.y = -1.0f;
    SceneCharacterAnim anim(host, "scene/a.abin", "a_0");
    anim.SetAnimToTime(0.0f);
    EXPECT_EQ(anim.EvalCurrAnim(), 0u);
    EXPECT_NEAR(anim.GetPoseBuffer().Get()[bone::kRightHand].wAxis.y, 0.4f - 1.0f, kCodec);
    EXPECT_TRUE(anim.PosedWithInvBind()) << "the drawing takes these as skinning matrices, not multiplying again";
    host.invBind.resize(3);  // not the skeleton's count: ignored
    anim.EvalCurrAnim();
    EXPECT_NEAR(anim.GetPoseBuffer().Get()[bone::kRightHand].wAxis.y, 0.4f, kCodec);
    EXPECT_FALSE(anim.PosedWithInvBind()) << "global matrices: the drawing's own inverse binds apply";
}

TEST_F(SceneCharacterAnimEval, EachCharacterHasItsOwnPlaybackDataAndDatabase) {
    Zadivo::PlaybackDataManager pdm;
    Host first(bytes, 1, &pdm), second(bytes, 2, &pdm);
    const std::vector<uint32_t> before = first.image;
    auto a = std::make_unique<SceneCharacterAnim>(first, "scene/a.abin", "a_0");
    SceneCharacterAnim b(second, "scene/a.abin", "a_0");
    ASSERT_TRUE(a->IsAnimValid() && b.IsAnimValid());
    EXPECT_EQ(first.image, before) << "the loaded image is never written";
    const Util::FastString<36> name("a_0");
    EXPECT_EQ(pdm.GetPlaybackData(name, 1), a->GetOwnPlaybackData());
    EXPECT_EQ(pdm.GetPlaybackData(name, 2), b.GetOwnPlaybackData());
    a->SetAnimToTime(0.0f), b.SetAnimToTime(1.0f);
    a->EvalCurrAnim(), b.EvalCurrAnim();
    EXPECT_NEAR(first.placed.m[3][1], 1.0f, kCodec);
    EXPECT_NEAR(second.placed.m[3][1], 1.0f + bone::kHipsRisePerSecond, kCodec);
    a.reset();
    EXPECT_EQ(pdm.GetPlaybackData(name, 1), nullptr) << "unregistered with its animation";
    EXPECT_EQ(pdm.GetPlaybackData(name, 2), b.GetOwnPlaybackData()) << "the other's kept";
    // The same image played again (a scene replayed, a swap back) reads as the first time.
    SceneCharacterAnim again(first, "scene/a.abin", "a_0");
    again.SetAnimToTime(0.4f);
    EXPECT_EQ(again.EvalCurrAnim(), 0u);
    EXPECT_NEAR(first.placed.m[3][1], 1.0f + 0.4f * bone::kHipsRisePerSecond, kCodec);
    b.EvalCurrAnim();
    EXPECT_NEAR(second.placed.m[3][1], 1.0f + bone::kHipsRisePerSecond, kCodec);
}

TEST_F(SceneCharacterAnimEval, WhatCannotBeSetUpIsNotValidAndDoesNothing) {
    std::vector<uint8_t> broken = bytes;
    broken.resize(broken.size() / 2);
    const struct {
        const char* what;
        std::vector<uint8_t> image;
        const char* db;
        const char* anim;
    } cases[] = {
        {"no image", bytes, "scene/none.abin", "a_0"},
        {"a cut database", broken, "scene/a.abin", "a_0"},
        {"bytes that are no database", std::vector<uint8_t>(64, 0xAB), "scene/a.abin", "a_0"},
    };
    for (const auto& c : cases) {
        Host host(c.image);
        SceneCharacterAnim anim(host, c.db, c.anim);
        EXPECT_FALSE(anim.IsAnimValid()) << c.what;
        anim.SetAnimToTime(0.5f);
        EXPECT_EQ(anim.EvalCurrAnim(), 0u) << c.what;
        EXPECT_EQ(host.placements, 0) << c.what;
    }
    // A clip the database lacks plays the bind pose.
    Host host(bytes);
    SceneCharacterAnim anim(host, "scene/a.abin", "missing_0");
    ASSERT_TRUE(anim.IsAnimValid());
    anim.SetAnimToTime(0.5f);
    EXPECT_EQ(anim.EvalCurrAnim(), 0u);
    EXPECT_NEAR(host.placed.m[3][1], 1.0f, kCodec);
}

TEST_F(SceneCharacterAnimEval, TheHandOverCameraDatabaseMovesByTheRightHand) {
    Host host(bytes);
    SceneCharacterAnim anim(host, "scene/Zadivo/Hand_Over_Cam1.abin", "a_0");
    ASSERT_TRUE(anim.IsAnimValid());
    EXPECT_EQ(anim.GetHipsBoneIndex(), int32_t(bone::kRightHand));
}

}  // namespace
