// The scene characters' twist weights as the demo disc's vault gives them, and their effect on an
// evaluation: the upper-arm weight turns the arm's twist bone by that share of the arm's twist.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "code/main/vykattribsys/tests/TuningVaultTest.h"
#include "code/scene/sys/SceneCharacterAnim.h"
#include "code/scene/sys/tests/CharacterDatabase.h"

namespace {

using namespace Vyk::Scene;

// The disc's collection of the four weights, as tools/disc/db/skater.txt writes it.
std::string DiscTwistCollection() {
    std::ifstream in(CORVALO_DEMO_SKATER_DB, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t begin = text.find("collection animation twistbones\n");
    const size_t end = begin == std::string::npos ? begin : text.find("end\n", begin);
    return end == std::string::npos ? std::string() : text.substr(begin, end + 4 - begin);
}

class SceneTwistVaultTest : public corvalo::test::TuningVaultTest {
public:
    static void SetUpTestSuite() {
        const std::string tuning = DiscTwistCollection();
        ASSERT_FALSE(tuning.empty()) << "the disc's twist collection";
        LoadSuiteVault(CORVALO_ATTRIB_SCHEMA, tuning, "twist/data/db/");
    }
};

TEST_F(SceneTwistVaultTest, TheDiscsWeightsReachTheTwistBones) {
    const TwistWeights w = ReadTwistWeights();
    EXPECT_FLOAT_EQ(w.upperArm, 0.5f);
    EXPECT_FLOAT_EQ(w.foreArm, 0.25f);
    EXPECT_FLOAT_EQ(w.foreArm1, 0.75f);
    EXPECT_FLOAT_EQ(w.thigh, 0.5f);

    scenetest::CharacterHost host(scenetest::CharacterDatabase());
    SceneCharacterAnim anim(host, "scene/a.abin", "a_0");
    ASSERT_TRUE(anim.IsAnimValid());
    anim.SetAnimToTime(1.0f);
    ASSERT_EQ(anim.EvalCurrAnim(), 0u);
    const AnimCmdSys::SQTExt* pose = anim.GetTwistSQTs();
    EXPECT_NEAR(2.0f * std::asin(pose[scenetest::kRightArmTwist].mQuat.x), 0.5f * scenetest::kTwistPerSecond, 3e-3f);
    EXPECT_NEAR(2.0f * std::asin(pose[scenetest::kLeftUpLegTwist].mQuat.x), 0.5f * scenetest::kTwistPerSecond, 3e-3f);
}

}  // namespace
