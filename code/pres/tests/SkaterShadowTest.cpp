// The skater's cast shadow and the level's tuning: the shadow camera's box, the light left in the
// shadow, the projection the receivers use, the shadow on the skater and the collection a level
// reads; and when the second stage draws its layers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "code/pres/PresentationImpl.h"
#include "code/pres/SkaterPresEntity.h"
#include "code/pres/restoreables/PresRestoreables.h"
#include "code/sim/provideables/RecordWriter.h"
#include "code/wii/be/GameBackEnd.h"
#include "vykrender/ViewMan.h"

namespace {

using Impl = Vyk::Presentation::Implementation;

// A shadow camera one unit above the origin, looking straight down, up along -z in the picture.
void DownView(float view[4][4]) {
    Vyk::Render::ViewCamera cam;
    cam.SetLookAt({0, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, -1, 0});
    std::memcpy(view, cam.mV, sizeof cam.mV);
}

TEST(SkaterShadow, TheBoxFramesTheCornersWidenedAcrossAndSpansTheirDepth) {
    float view[4][4];
    DownView(view);
    const float lo[3] = {-0.5f, -1.0f, -0.25f}, hi[3] = {0.5f, 0.8f, 0.75f};
    const Impl::ShadowBox b = Impl::ShadowBoxOf(view, lo, hi);
    // Seen from above: x stays x, world -z is up the picture, depth is the distance below the eye.
    EXPECT_NEAR(b.left, -0.8f, 1e-5f);
    EXPECT_NEAR(b.right, 0.8f, 1e-5f);
    EXPECT_NEAR(b.bottom, -1.05f, 1e-5f);
    EXPECT_NEAR(b.top, 0.55f, 1e-5f);
    EXPECT_NEAR(b.nearZ, 0.2f, 1e-5f) << "the box's top, 0.2 below the eye, not widened";
    EXPECT_NEAR(b.farZ, 2.0f, 1e-5f);
}

TEST(SkaterShadow, TheReceiversProjectionMapsTheBoxOntoTheWholeMap) {
    float view[4][4];
    DownView(view);
    const float lo[3] = {-0.5f, 0.0f, -0.25f}, hi[3] = {0.5f, 1.0f, 0.75f};
    const Impl::ShadowBox b = Impl::ShadowBoxOf(view, lo, hi);
    float m[3][4];
    Impl::ShadowViewProjection(b, view, m);
    const auto st = [&](float x, float y, float z, float& s, float& t) {
        s = m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3];
        t = m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3];
        EXPECT_NEAR(m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3], 1.0f, 1e-5f) << "no divide";
    };
    float s, t;
    // The box's top left (smallest x, farthest up the picture: world z = -0.25 - 0.3) is the
    // map's first texel, its bottom right the last, whatever the height.
    st(-0.8f, 0.0f, -0.55f, s, t);
    EXPECT_NEAR(s, 0.0f, 1e-5f);
    EXPECT_NEAR(t, 0.0f, 1e-5f);
    st(0.8f, 0.7f, 1.05f, s, t);
    EXPECT_NEAR(s, 1.0f, 1e-5f);
    EXPECT_NEAR(t, 1.0f, 1e-5f);
    st(0.0f, 0.3f, 0.25f, s, t);
    EXPECT_NEAR(s, 0.5f, 1e-5f);
    EXPECT_NEAR(t, 0.5f, 1e-5f);
}

TEST(SkaterShadow, TheLightLeftInTheShadowFollowsHeightAndAlpha) {
    const struct {
        float a, b, height, alpha;
        uint8_t scale;
    } cases[] = {
        {0.55f, 0.15f, 1.0f, 1.0f, 114},  // on the ground: a alone (255 x 0.45)
        {0.55f, 0.15f, 0.0f, 1.0f, 216},  // a unit up or higher: b alone (255 x 0.85)
        {0.55f, 0.15f, 0.5f, 1.0f, 165},  // half way: 255 x (1 - 0.35) = 165.75
        {0.55f, 0.15f, 1.0f, 0.5f, 242},  // half faded: 0.05 of darkness left
        {0.55f, 0.15f, 1.0f, 0.2f, 255},  // faded past the strength: no shadow, never below 0
        {1.5f, 0.15f, 1.0f, 1.0f, 0},     // a strength past 1 is clamped: black
    };
    for (const auto& c : cases) EXPECT_EQ(Impl::ShadowColorScale(c.a, c.b, c.height, c.alpha), c.scale) << c.height << " " << c.alpha;
}

TEST(SkaterShadow, TheShadowOnTheSkaterFadesOverThreeFramesAndStaysInRange) {
    Vyk::SkaterPresEntity entity(nullptr, 0);
    EXPECT_FLOAT_EQ(entity.GetShadowScale(), 1.0f);
    for (int i = 0; i < 3; ++i) entity.UpdateShadowScale(true);
    EXPECT_NEAR(entity.GetShadowScale(), 0.0f, 1e-6f);
    entity.UpdateShadowScale(true);
    EXPECT_EQ(entity.GetShadowScale(), 0.0f);
    entity.UpdateShadowScale(false);
    EXPECT_NEAR(entity.GetShadowScale(), 1.0f / 3.0f, 1e-6f);
    for (int i = 0; i < 3; ++i) entity.UpdateShadowScale(false);
    EXPECT_EQ(entity.GetShadowScale(), 1.0f);
}

TEST(SkaterShadow, TheJumpHeightIsTheRestoredSoundRecordsAndZeroWithoutOne) {
    Vyk::AudioRestoreable audio;
    EXPECT_EQ(audio.GetJumpHeight(), 0.0f);
    const uint32_t size = Vyk::AudioRestoreable::kGlobalSize + Vyk::AudioRestoreable::kSkaterSize;
    std::vector<uint64_t> now((size + 7) / 8), before((size + 7) / 8);
    Vyk::RecordWriter(reinterpret_cast<uint8_t*>(now.data()) + 8).F32(Vyk::AudioRestoreable::kJumpHeightOffset, 1.75f);
    DataSystem::IRestoreable::RestoreData d;
    d.mRestoreDataContainer[0] = {reinterpret_cast<const uint8_t*>(now.data()), size};
    d.mRestoreDataContainer[1] = {reinterpret_cast<const uint8_t*>(before.data()), size};
    d.mNumRestoreData = 2;
    d.mRestoreDataRate = 1.0f;
    audio.Restore(d, 0.5f);
    EXPECT_FLOAT_EQ(audio.GetJumpHeight(), 1.75f) << "the presented frame's, not blended";
    d.mRestoreDataContainer[0].datasize = 16;  // too short to be a record
    audio.Restore(d, 0.5f);
    EXPECT_EQ(audio.GetJumpHeight(), 0.0f);
}

TEST(PresentationTuning, LevelsFromSixOnHaveTheirOwnCollectionAndTheRestShareTheDefault) {
    const struct {
        int32_t level;
        uint64_t key;
    } cases[] = {{-1, 0xd7edbd362d7d2152}, {0, 0xd7edbd362d7d2152}, {5, 0xd7edbd362d7d2152},
                 {6, 0xf946232439fcdeba},  {10, 0x93d0169b1010e337}, {20, 0xda87a965b57486f4},
                 {21, 0xd7edbd362d7d2152}};
    for (const auto& c : cases) EXPECT_EQ(Impl::TuningCollectionKey(c.level), c.key) << c.level;
}

TEST(PresentationFrame, TheLayersAreDrawnUnlessTheGameWaitsOrAReplayLacksItsEditor) {
    const struct {
        bool intro, teleport;
        int32_t mode;
        bool editor, draws;
    } cases[] = {
        {false, false, Vyk::BE::GM_Career, false, true},  {true, false, Vyk::BE::GM_Career, false, false},
        {false, true, Vyk::BE::GM_Career, false, false},  {false, false, Vyk::BE::GM_Replay, false, false},
        {false, false, Vyk::BE::GM_Replay, true, true},   {true, false, Vyk::BE::GM_Replay, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Impl::DrawsLayers(c.intro, c.teleport, c.mode, c.editor), c.draws)
            << c.intro << c.teleport << " mode " << c.mode << " editor " << c.editor;
}

}  // namespace
