#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Zadivo/PlaybackData.h"
#include "ZadivoFormat/DataBase.h"
#include "skater/SignalFilter.h"
#include "skater/SkaterAnimShared.h"
#include "skater/tests/PlaybackFixture.h"

namespace {

using namespace skater_test;
using Vyk::Skater::PushAttributes;
using Vyk::Skater::SkaterAnimShared;
using Name = Util::FastString<36>;

void AddAllRecoveries(abin::AbinWriter& w, float lean, float twist) {
    for (const char* name : SkaterAnimShared::kRecoverAnims)
        w.Add(Clip(name, 1.0f, {Float("Lean", lean), Float("Twist", twist)}));
}

TEST(SkaterAnimShared, PushAttributesFromTheCycles) {
    const Fixture f([](abin::AbinWriter& w) {
        // begin speed, end speed, seconds per cycle; the second cycle's begin is given twice and
        // the later one counts; the fourth cycle lacks its end speed.
        w.Add(Clip("R_PUSHLSP_HSTR_N_0_CYC1", 1.0f, {Float("HStr_Vel_B", 1.0f), Float("Vel_E", 2.5f)}));
        w.Add(Clip("R_PUSHHSP_HSTR_N_0_CYC1", 0.5f,
                   {Float("HStr_Vel_B", 9.0f), Float("Vel_E", 4.0f), Float("LStr_Vel_B", 3.0f)}));
        w.Add(Clip("R_PUSHLSP_LSTR_N_0_CYC1", 2.0f, {Float("LStr_Vel_B", 0.5f), Float("Vel_E", 1.5f)}));
        w.Add(Clip("R_PUSHHSP_LSTR_N_0_CYC1", 1.5f, {Float("LStr_Vel_B", 3.5f), Float("Other", 7.0f)}));
        AddAllRecoveries(w, 0.0f, 0.0f);
    });
    ASSERT_TRUE(f.ok);
    SkaterAnimShared shared;
    EXPECT_EQ(shared.Init(&f.playback), 4u);  // the four mongo cycles are missing
    const PushAttributes& p = shared.GetRegularPushAttributes();
    struct Row {
        const char* what;
        float got, expected;
    };
    const Row rows[] = {
        {"length lsp_hst", p.mLength_lsp_hst, 1.0f}, {"begin lsp_hst", p.mVel_b_lsp_hst, 1.0f},
        {"end lsp_hst", p.mVel_e_lsp_hst, 2.5f},     {"length hsp_hst", p.mLength_hsp_hst, 0.5f},
        {"begin hsp_hst", p.mVel_b_hsp_hst, 3.0f},   {"end hsp_hst", p.mVel_e_hsp_hst, 4.0f},
        {"length lsp_lst", p.mLength_lsp_lst, 2.0f}, {"begin lsp_lst", p.mVel_b_lsp_lst, 0.5f},
        {"end lsp_lst", p.mVel_e_lsp_lst, 1.5f},     {"length hsp_lst", p.mLength_hsp_lst, 1.5f},
        {"begin hsp_lst", p.mVel_b_hsp_lst, 3.5f},   {"end hsp_lst (missing)", p.mVel_e_hsp_lst, 0.0f},
        {"least begin", p.mVel_b_min, 0.5f},         {"greatest begin", p.mVel_b_max, 3.5f},
        {"least dv", p.mDv_min, -3.5f},              {"greatest dv", p.mDv_max, 1.5f},
    };
    for (const Row& r : rows) EXPECT_NEAR(r.got, r.expected, 1e-5f) << r.what;
    const PushAttributes& mongo = shared.GetMongoPushAttributes();
    EXPECT_EQ(mongo.mLength_lsp_hst, 0.0f);
    EXPECT_EQ(mongo.mVel_b_max, 0.0f);
    EXPECT_EQ(mongo.mDv_min, 0.0f);
}

TEST(SkaterAnimShared, RecoverGraphWithTwinsAcrossTheSeam) {
    const Fixture f([](abin::AbinWriter& w) {
        const float lean[9] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
        const float twist[9] = {3.0f, -1.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        for (int i = 0; i < 9; ++i)
            w.Add(Clip(SkaterAnimShared::kRecoverAnims[i], 1.0f, {Float("Lean", lean[i]), Float("Twist", twist[i])}));
    });
    ASSERT_TRUE(f.ok);
    SkaterAnimShared shared;
    EXPECT_EQ(shared.Init(&f.playback), 8u);  // no push cycles
    const auto& g = shared.GetWipeoutRecoverGraph();
    ASSERT_EQ(g.size(), 17u);  // one twin each but for the zero twist
    EXPECT_FLOAT_EQ(g[1].mTwist, 3.0f - Vyk::Behaviours::kTwoPi);
    EXPECT_FLOAT_EQ(g[3].mTwist, -1.0f + Vyk::Behaviours::kTwoPi);
    EXPECT_EQ(g[4].mAnim, Name(SkaterAnimShared::kRecoverAnims[2]));
    struct Row {
        float lean, twist;
        int anim;
    };
    const Row rows[] = {
        {0.0f, -3.1f, 0},  // finds 3.0 through its twin at 3.0 - 2pi
        {0.0f, 3.1f, 0},   {1.0f, -1.0f, 1}, {1.0f, 5.2f, 1}, {2.1f, 0.1f, 2}, {8.4f, 0.5f, 8},
        {3.5f, 0.5f, 3},   // equally near 3 and 4: the earlier point wins
        {4.5f, 0.5f, 4},
    };
    for (const Row& r : rows)
        EXPECT_EQ(shared.GetWipeoutRecoverAnim(r.lean, r.twist), Name(SkaterAnimShared::kRecoverAnims[r.anim]))
            << r.lean << ", " << r.twist;
}

TEST(SkaterAnimShared, WithoutDataEverythingStaysZero) {
    SkaterAnimShared shared;
    EXPECT_EQ(shared.GetWipeoutRecoverAnim(0.0f, 0.0f), Name());  // empty graph: the empty name
    EXPECT_EQ(shared.Init(nullptr), 17u);
    EXPECT_EQ(shared.GetRegularPushAttributes().mVel_b_max, 0.0f);
    // Each recovery is still a point at (0, 0); the first of them answers.
    EXPECT_EQ(shared.GetWipeoutRecoverAnim(0.3f, 0.3f), Name(SkaterAnimShared::kRecoverAnims[0]));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The demo disc's database carries every tree the shared data measures.
TEST(SkaterAnimShared, DemoDiscDatabaseFillsEverything) {
    const Fixture f(ReadFile(std::string(CORVALO_SOURCE_DIR) + "/tools/disc/anim/GameplayVBR.xml"));
    ASSERT_TRUE(f.described && f.ok) << f.error;
    SkaterAnimShared shared;
    EXPECT_EQ(shared.Init(&f.playback), 0u);
    EXPECT_GT(shared.GetRegularPushAttributes().mVel_b_max, 0.0f);
    EXPECT_GT(shared.GetMongoPushAttributes().mLength_hsp_lst, 0.0f);
    EXPECT_EQ(shared.GetWipeoutRecoverAnim(1.3f, 0.0f), Name("W_RECOVERY_ONFRONT_N_0_N"));
    EXPECT_EQ(shared.GetWipeoutRecoverAnim(-1.5f, -3.1f), Name("W_RECOVERY_ONBACKSPRAWL_N_0_N"));
    for (const char* pose : {"rig_Tpose", "board_backwards", "board_backwards_ik"})
        EXPECT_NE(f.playback.GetPose(Name(pose)), nullptr) << pose;
}

}  // namespace
