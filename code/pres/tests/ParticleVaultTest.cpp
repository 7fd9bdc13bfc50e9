// The particle and flash descriptions as the game reads them from the attribute vault: a vault
// built with the game's schema from the demo disc's particle sources (tools/disc/db/particles.txt)
// plus a few collections of this test.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "code/main/vykattribsys/tests/TuningVaultTest.h"
#include "code/pres/FlashPresentation.h"
#include "code/pres/PresentationSingletons.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykparticlesystem/ParticleSystem.h"

namespace {

using namespace Vyk::ParticleSystem;

// A child's values are read, its parent's are not (only leaves describe effects); an effect type
// past the 13 is refused.
const char* const kTestSources = R"(
collection particleeffects test_grass_parent
  EffectType = 40
end
collection particleeffects test_grass_footbrake parent test_grass_parent
  EffectType = 9
  TextureName = "nothing_here"
  RateBase = 12
  FadeOut = 30
end
collection particleeffects test_out_of_range
  EffectType = 13
end
)";

std::string DiscParticles() {
    std::ifstream in(CORVALO_DEMO_PARTICLES_DB);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Fake textures: the lookup hands out one address per name it knows.
alignas(32) uint8_t sDustTexture[64], sSparkTexture[64], sMissingTexture[64];
const renderengine::Texture* Fake(uint8_t* bytes) { return reinterpret_cast<const renderengine::Texture*>(bytes); }

tParticleTexture TestLookup(const char* name) {
    tParticleTexture t;
    if (std::string(name) == "dust") t.mTexture = Fake(sDustTexture);
    if (std::string(name) == "spark") t.mTexture = Fake(sSparkTexture);
    return t;
}

class ParticleVaultTest : public corvalo::test::TuningVaultTest {
public:
    static void SetUpTestSuite() {
        const std::string disc = DiscParticles();
        ASSERT_FALSE(disc.empty()) << "the disc's particle sources";
        LoadSuiteVault(CORVALO_ATTRIB_SCHEMA, disc + kTestSources, "particles/data/db/");
    }
};

TEST_F(ParticleVaultTest, EveryLeafCollectionDescribesItsTypeWithTheDiscsValues) {
    cParticleEffectDescManager descs;
    tParticleTexture missing;
    missing.mTexture = Fake(sMissingTexture);
    // 7 of the disc, the test's grass child; its parent and the type 13 are not descriptions.
    EXPECT_EQ(descs.UpdateAttributes(&TestLookup, missing), 8u);
    for (uint32_t type : {0u, 1u, 2u, 3u, 4u, 5u, 9u, 12u}) EXPECT_NE(descs.Get(type), nullptr) << type;
    for (uint32_t type : {6u, 7u, 8u, 10u, 11u}) EXPECT_EQ(descs.Get(type), nullptr) << type;

    const cParticleEffectDesc* slide = descs.Get(eParticleEffect_asphalt_wheelpowerslide);
    ASSERT_NE(slide, nullptr);
    const tParticleEffectValues& v = slide->mValues;
    EXPECT_EQ(v.mTextureName, "dust");
    EXPECT_EQ(slide->mTexture, Fake(sDustTexture));
    EXPECT_EQ(v.mRateBase, 25);
    EXPECT_EQ(v.mRateRange, 10);
    EXPECT_FLOAT_EQ(v.mLifeBase, 0.45f);
    EXPECT_FLOAT_EQ(v.mColorRange[2], -0.25f);
    EXPECT_FLOAT_EQ(v.mOriginRange[1], 0.05f);
    EXPECT_FLOAT_EQ(v.mVelocityBase[0], -0.25f);
    EXPECT_EQ(v.mFadeIn, 10);
    EXPECT_EQ(v.mFadeOut, 60);
    EXPECT_EQ(v.mBlendMode, uint32_t(eParticleBlend_Alpha));
    EXPECT_FALSE(slide->mComputeRotation);

    const cParticleEffectDesc* sparks = descs.Get(eParticleEffect_MetalGrind);
    ASSERT_NE(sparks, nullptr);
    EXPECT_TRUE(sparks->mComputeRotation);
    EXPECT_EQ(sparks->mTexture, Fake(sSparkTexture));
    EXPECT_EQ(sparks->mValues.mBlendMode, uint32_t(eParticleBlend_Additive));

    // A texture the lookup does not find, and no lookup at all: the missing texture.
    const cParticleEffectDesc* grass = descs.Get(eParticleEffect_grass_footbrake);
    ASSERT_NE(grass, nullptr);
    EXPECT_EQ(grass->mTexture, Fake(sMissingTexture));
    EXPECT_EQ(grass->mValues.mRateBase, 12);
    EXPECT_EQ(grass->mValues.mFadeOut, 30);
    EXPECT_EQ(descs.UpdateAttributes(nullptr, missing), 8u);
    EXPECT_EQ(descs.Get(eParticleEffect_asphalt_footbrake)->mTexture, Fake(sMissingTexture));
    descs.PurgeAttributes();
}

TEST_F(ParticleVaultTest, TheControllersEffectsComeOutOfTheDiscsDescriptions) {
    cParticleManager manager;
    manager.Init({});
    ASSERT_EQ(manager.UpdateAttributes(&TestLookup), 8u);
    const float at[3] = {0, 0, 2};
    for (uint32_t type : {0u, 1u, 2u, 3u, 4u, 5u, 12u}) EXPECT_NE(manager.CreateEffect(at, type), nullptr) << type;
    const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 30; ++i) manager.Update(view, 1.0f / 60);
    EXPECT_GT(manager.GetRenderer().GetCount(eParticleEffect_asphalt_wheelpowerslide), 5u);
    EXPECT_GT(manager.GetRenderer().GetCount(eParticleEffect_MetalGrind), 5u);
    manager.Purge();
}

// The presentation reads the descriptions at its first update after Init, and again only after
// a change of the class is announced.
TEST_F(ParticleVaultTest, TheDescriptionsAreReadAfterInitAndAgainAfterAChange) {
    Vyk::ParticlePresentation particles;
    particles.Init();
    particles.Update(0.0f, 0.0f);
    EXPECT_EQ(particles.GetDescriptionCount(), 8u);
    cParticleEffectDescManager& descs = particles.GetManager()->GetFactory().GetDescManager();
    descs.PurgeAttributes();
    particles.Update(1.0f, 0.0f);
    EXPECT_EQ(descs.Get(eParticleEffect_asphalt_wheelpowerslide), nullptr) << "no change announced, nothing read";
    particles.OnAttributeChangedNotify(Attrib::Gen::particleeffects::kClassKey);
    particles.Update(2.0f, 0.0f);
    EXPECT_NE(descs.Get(eParticleEffect_asphalt_wheelpowerslide), nullptr);
    particles.Purge();
}

TEST_F(ParticleVaultTest, FlashesTakeTheFirstFlashCollection) {
    Vyk::FlashPresentation::tFlashEffectValues v;
    v.mLife = 7.0f, v.mMaxFlashes = 1, v.mFlashesPerUpdate = 1, v.mSize = 0, v.mOpacity = 0;
    ASSERT_TRUE(Vyk::FlashPresentation::ReadEffectValues(v));
    EXPECT_FLOAT_EQ(v.mLife, 1.0f);
    EXPECT_EQ(v.mMaxFlashes, 10);
    EXPECT_EQ(v.mFlashesPerUpdate, 3);
    EXPECT_FLOAT_EQ(v.mSize, 1.0f);
    EXPECT_FLOAT_EQ(v.mOpacity, 1.0f);
}

}  // namespace
