#include <gtest/gtest.h>

#include <cmath>

#include "code/scene/sys/SceneCharacterAnim.h"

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

}  // namespace
