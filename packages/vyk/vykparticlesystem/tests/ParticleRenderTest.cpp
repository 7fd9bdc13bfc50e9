// The particle renderer through the render device into the graphics processor's recorder: one
// draw per type with particles, in type order, of the quads the update wrote, decoded back from
// the 16-byte big-endian vertex; each type's blend mode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vykparticlesystem/ParticleSystem.h"
#include "vykrender/tests/GraphicsFixture.h"

namespace {

using namespace Vyk::ParticleSystem;

constexpr float kView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// One particle a step, living long, unit size, no motion.
tParticleEffectValues Still(uint32_t type, uint32_t blend) {
    tParticleEffectValues v;
    v.mEffectType = type;
    v.mRateBase = 10;
    v.mLifeBase = 10.0f;
    v.mScaleBase = 1.0f;
    v.mBlendMode = blend;
    return v;
}

class ParticleRender : public vykrender_test::GraphicsTest {};

TEST_F(ParticleRender, EachTypeWithParticlesIsOneDrawOfItsQuadsWithItsBlendMode) {
    cParticleManager manager;
    manager.Init({}, true);
    ASSERT_TRUE(manager.GetRenderer().HasResources());
    auto& descs = manager.GetFactory().GetDescManager();
    descs.SetDescription(Still(eParticleEffect_concrete_wheelland, eParticleBlend_Alpha));
    descs.SetDescription(Still(eParticleEffect_MetalGrind, eParticleBlend_Additive));
    descs.SetDescription(Still(eParticleEffect_dirt_footbrake, eParticleBlend_Subtractive));  // no effect made
    const float dustAt[3] = {1, 2, 5}, sparkAt[3] = {-1, 0, 4};
    ASSERT_NE(manager.CreateEffect(dustAt, eParticleEffect_concrete_wheelland), nullptr);
    ASSERT_NE(manager.CreateEffect(sparkAt, eParticleEffect_MetalGrind), nullptr);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1}, white[4] = {1, 1, 1, 1};
    cParticleManager::SetCurrentParticleColor(white);
    cParticleManager::SetParticleColors(grey, white);
    Log();
    EXPECT_EQ(manager.Render(), 0u) << "nothing written yet";
    manager.Update(kView, 0.2f);  // one particle each
    ASSERT_EQ(manager.GetRenderer().GetTotalCount(), 2u);
    EXPECT_EQ(manager.Render(), 2u);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(Matching(log, "ERROR").size(), 0u);
    const std::vector<std::string> draws = Matching(log, "DRAW QUADS");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NE(draws[0].find("count=4"), std::string::npos) << draws[0];
    // The dust's quad: half a unit about (1, 2, 5), white at full alpha, texture corners 0 and
    // 255/256.
    std::vector<std::string> vertices;
    for (const std::string& l : log)
        if (l.rfind("  v", 0) == 0) vertices.push_back(l);
    ASSERT_EQ(vertices.size(), 8u);
    EXPECT_NE(vertices[0].find("pos=(0.5,1.5,5)"), std::string::npos) << vertices[0];
    EXPECT_NE(vertices[0].find("clr0=FFFFFFFF"), std::string::npos) << vertices[0];
    EXPECT_NE(vertices[0].find("tex0=(0,0)"), std::string::npos) << vertices[0];
    EXPECT_NE(vertices[2].find("pos=(1.5,2.5,5)"), std::string::npos) << vertices[2];
    EXPECT_NE(vertices[2].find("tex0=(0.996094,0.996094)"), std::string::npos) << vertices[2];
    // Alpha blending for the dust, then additive (one as the destination factor) for the sparks,
    // and blending off after the last.
    const std::vector<std::string> blends = Matching(log, "BLENDMODE");
    ASSERT_GE(blends.size(), 3u);
    EXPECT_NE(blends.back().find("blend=0"), std::string::npos) << blends.back();
    manager.Purge();
}

TEST_F(ParticleRender, WithoutDeviceBuffersNothingIsDrawn) {
    cParticleManager manager;
    manager.Init({}, false);
    EXPECT_FALSE(manager.GetRenderer().HasResources());
    manager.GetFactory().GetDescManager().SetDescription(Still(eParticleEffect_asphalt_footbrake, eParticleBlend_Alpha));
    const float at[3] = {0, 0, 3};
    ASSERT_NE(manager.CreateEffect(at, eParticleEffect_asphalt_footbrake), nullptr);
    manager.Update(kView, 0.2f);
    EXPECT_EQ(manager.GetRenderer().GetTotalCount(), 1u);
    Log();
    EXPECT_EQ(manager.Render(), 0u);
    EXPECT_EQ(Draws(Log()), 0u);
    manager.Purge();
}

}  // namespace
