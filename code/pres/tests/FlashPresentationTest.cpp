#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "code/pres/FlashPresentation.h"
#include "vykparticlesystem/ParticleSystem.h"

namespace {

using Vyk::FlashPresentation;
using Zone = FlashPresentation::VertexInputData;

// A 2 x 1 quad at z 5 with the texture pairs its corners carry.
std::vector<Zone> FlashTestQuad() {
    return {{{0, 0, 5}, {0, 0}}, {{2, 0, 5}, {512, 0}}, {{0, 1, 5}, {0, 512}}, {{2, 1, 5}, {512, 512}}};
}

bool AddFlashTestZone(FlashPresentation& flashes, const std::vector<Zone>& zone, uint32_t stride = 16) {
    return flashes.AddFlashZone(reinterpret_cast<const uint8_t*>(zone.data()), uint32_t(zone.size()), stride);
}

TEST(FlashZones, SortPointsTakesTheCornersByTexturePair) {
    std::vector<Zone> zone = FlashTestQuad();
    std::swap(zone[0], zone[3]);
    FlashPresentation::tFlashPlane plane{};
    ASSERT_TRUE(FlashPresentation::SortPoints(plane, zone.data()));
    const float expect[4][3] = {{0, 0, 5}, {2, 0, 5}, {0, 1, 5}, {2, 1, 5}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(plane.mPoint[k][i], expect[k][i]) << k;
}

TEST(FlashZones, BadZonesAndA51stAreRefused) {
    FlashPresentation flashes;
    std::vector<Zone> missingPair = FlashTestQuad();
    missingPair[3].uv[0] = 256;
    std::vector<Zone> three = FlashTestQuad();
    three.pop_back();
    std::vector<Zone> notFinite = FlashTestQuad();
    notFinite[1].pos[0] = NAN;
    EXPECT_FALSE(AddFlashTestZone(flashes, missingPair));
    EXPECT_FALSE(AddFlashTestZone(flashes, three));
    EXPECT_FALSE(AddFlashTestZone(flashes, FlashTestQuad(), 20));
    EXPECT_FALSE(AddFlashTestZone(flashes, notFinite));
    EXPECT_FALSE(flashes.AddFlashZone(nullptr, 4, 16));
    EXPECT_EQ(flashes.GetNumFlashPlanes(), 0);
    for (int i = 0; i < FlashPresentation::kMaxFlashPlanes; ++i) ASSERT_TRUE(AddFlashTestZone(flashes, FlashTestQuad())) << i;
    EXPECT_FALSE(AddFlashTestZone(flashes, FlashTestQuad()));
    EXPECT_EQ(flashes.GetNumFlashPlanes(), 50);
    flashes.Purge();
    EXPECT_EQ(flashes.GetNumFlashPlanes(), 0);
}

TEST(FlashSpawning, NoZoneNoFlashAndThreePerUpdateReachTwelve) {
    FlashPresentation flashes;
    for (int i = 0; i < 5; ++i) flashes.Update(1.0f / 60);
    EXPECT_TRUE(flashes.GetFlashes().empty());

    ASSERT_TRUE(AddFlashTestZone(flashes, FlashTestQuad()));
    std::vector<size_t> counts;
    for (int i = 0; i < 6; ++i) {
        flashes.Update(0.01f);
        counts.push_back(flashes.GetFlashes().size());
    }
    EXPECT_EQ(counts, (std::vector<size_t>{3, 6, 9, 12, 12, 12}));
    for (const auto& f : flashes.GetFlashes()) {
        EXPECT_GE(f.mPos[0], 0.0f);
        EXPECT_LE(f.mPos[0], 2.0f);
        EXPECT_GE(f.mPos[1], 0.0f);
        EXPECT_LE(f.mPos[1], 1.0f);
        EXPECT_FLOAT_EQ(f.mPos[2], 5.0f);
    }
}

TEST(FlashSpawning, AFlashLivesOneSecondAndNoLifeEndsItAtOnce) {
    FlashPresentation flashes;
    FlashPresentation::tFlashEffectValues values;
    values.mFlashesPerUpdate = 1;
    values.mMaxFlashes = 1;
    flashes.SetEffectValues(values);
    ASSERT_TRUE(AddFlashTestZone(flashes, FlashTestQuad()));
    flashes.Update(0.0f);  // born
    for (int i = 0; i < 3; ++i) flashes.Update(0.25f);
    ASSERT_EQ(flashes.GetFlashes().size(), 1u);
    EXPECT_FLOAT_EQ(flashes.GetFlashes()[0].mLifePercent, 0.75f);
    flashes.Update(0.25f);  // the first dies at 1 s; a new one is born
    ASSERT_EQ(flashes.GetFlashes().size(), 1u);
    EXPECT_FLOAT_EQ(flashes.GetFlashes()[0].mLifePercent, 0.0f);

    values.mLife = 0.0f;
    flashes.SetEffectValues(values);
    flashes.Update(0.01f);
    EXPECT_TRUE(flashes.GetFlashes().empty());
}

TEST(FlashDrawing, QuadsFaceTheCamera) {
    FlashPresentation flashes;
    FlashPresentation::tFlashEffectValues values;
    values.mFlashesPerUpdate = 1;
    values.mSize = 2.0f;
    flashes.SetEffectValues(values);
    const float right[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    flashes.SetCamera(right, up);
    ASSERT_TRUE(AddFlashTestZone(flashes, FlashTestQuad()));
    flashes.Update(0.01f);
    flashes.Draw();
    ASSERT_EQ(flashes.GetQuads().size(), 4u);
    const float* p = flashes.GetFlashes()[0].mPos;
    const float offsets[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};  // along right, up
    for (int k = 0; k < 4; ++k) {
        const auto& v = flashes.GetQuads()[k];
        EXPECT_FLOAT_EQ(v.pos[0], p[0]) << k;
        EXPECT_FLOAT_EQ(v.pos[1], p[1] + offsets[k][1]) << k;
        EXPECT_FLOAT_EQ(v.pos[2], p[2] + offsets[k][0]) << k;
        EXPECT_EQ(v.uv[0], offsets[k][0] > 0 ? 1.0f : 0.0f);
        EXPECT_EQ(v.uv[1], offsets[k][1] > 0 ? 1.0f : 0.0f);
    }
}

}  // namespace
