#include <gtest/gtest.h>

#include <cmath>

#include "vykparticlesystem/ParticleSystem.h"

namespace {

using namespace Vyk::ParticleSystem;

// Camera at the origin looking down +z, right +x, up +y.
constexpr float kPsView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

tParticleEffectValues SteadyDust(uint32_t type = eParticleEffect_asphalt_wheelpowerslide) {
    tParticleEffectValues v;
    v.mEffectType = type;
    v.mRateBase = 10;
    v.mLifeBase = 10.0f;
    v.mScaleBase = 1.0f;
    return v;
}

struct PsEmitterRig {
    explicit PsEmitterRig(const tParticleEffectValues& v) {
        desc.mValues = v;
        desc.mComputeRotation = v.mEffectType == eParticleEffect_MetalGrind;
    }
    cParticleEffectDesc desc;
    cParticleEmitter emitter{&desc};
};

TEST(ParticleRandom, BuildsFollowTheSeedSequence) {
    cParticleRandomManager r(1);
    EXPECT_EQ(r.Build(0, 10), 1);  // seed 69110: (10 * 3574 + 0x8000) >> 16
    EXPECT_EQ(r.GetSeed(), 69110u);

    const uint32_t before = cParticleManager::mBaseSeed;
    cParticleManager manager;
    EXPECT_EQ(cParticleManager::mBaseSeed, before + 42);
    EXPECT_EQ(cParticleManager::mRandomManager.GetSeed(), before + 42);

    cParticleRandomManager first(0x12345678u + 42);  // the first manager's seed
    EXPECT_EQ(first.Build(7, 5), 10);
    EXPECT_FLOAT_EQ(first.Build(2.0f, 3.0f), 2.0f + 3.0f * 0.3418560028076172f);
    EXPECT_EQ(first.GetSeed(), 0x8a2bc1f0u);

    // Vectors draw their last component first.
    cParticleRandomManager a(5), b(5);
    const float base[3] = {0, 0, 0}, range[3] = {1, 1, 1};
    float out[3];
    a.Build(base, range, out);
    const float z = b.Build(0.0f, 1.0f), y = b.Build(0.0f, 1.0f), x = b.Build(0.0f, 1.0f);
    EXPECT_EQ(out[0], x);
    EXPECT_EQ(out[1], y);
    EXPECT_EQ(out[2], z);
}

TEST(ParticleEmitter, RateTenEmitsOncePastATenthOfASecond) {
    PsEmitterRig rig(SteadyDust());
    std::vector<uint32_t> counts;
    for (int i = 0; i < 5; ++i) counts.push_back(rig.emitter.Update(0.04f, true));  // t .04 .08 .12 .16 .20
    EXPECT_EQ(counts, (std::vector<uint32_t>{1, 1, 1, 2, 2}));
    EXPECT_EQ(rig.emitter.Update(0.5f, true), 3u);  // at most one per update
    EXPECT_EQ(rig.emitter.Update(0.5f, false), 3u);  // no emit flag, no particle
}

TEST(ParticleEmitter, DurationStopsEmissionAndZeroNeverDoes) {
    for (uint16_t duration : {uint16_t(2), uint16_t(0)}) {
        tParticleEffectValues v = SteadyDust();
        v.mEmissionDuration = duration;
        v.mLifeBase = 100.0f;
        PsEmitterRig rig(v);
        uint32_t count = 0;
        for (int i = 0; i < 8; ++i) count = rig.emitter.Update(0.5f, true);
        EXPECT_EQ(count, duration == 2 ? 3u : 8u) << duration;  // 0.5, 1.0 and 1.5 are below 2 s
    }
}

TEST(ParticleEmitter, ANegativeStepAgesBackwardsAndWaitsForTheNextEmission) {
    tParticleEffectValues v = SteadyDust();
    v.mRateBase = 1;
    PsEmitterRig rig(v);
    EXPECT_EQ(rig.emitter.Update(0.5f, true), 1u);  // t 0.5, next 1.5
    EXPECT_EQ(rig.emitter.Update(0.5f, true), 1u);
    EXPECT_EQ(rig.emitter.Update(0.5f, true), 1u);
    EXPECT_EQ(rig.emitter.Update(0.5f, true), 2u);  // t 2.0 emits, next 3.0; ages 1.5 and 0
    EXPECT_EQ(rig.emitter.Update(-0.5f, true), 1u);  // the young one drops below 0
    EXPECT_FLOAT_EQ(rig.emitter.GetParticles()[0].mLifeCurrent, 1.0f);
    EXPECT_EQ(rig.emitter.Update(-0.5f, true), 1u);
    EXPECT_EQ(rig.emitter.Update(-1.5f, true), 0u);  // t -0.5: first one gone, nothing emitted below 0
    for (int i = 0; i < 7; ++i) rig.emitter.Update(0.5f, true);  // back to t 3.0: not past 3.0 yet
    EXPECT_EQ(rig.emitter.GetParticles().size(), 0u);
    EXPECT_EQ(rig.emitter.Update(0.5f, true), 1u);
}

TEST(ParticleEmitter, ARewindingEmitterStartsParticlesAtTheEndOfTheirLife) {
    PsEmitterRig rig(SteadyDust());
    rig.emitter.mTime = 5.0f;
    ASSERT_EQ(rig.emitter.Update(-0.1f, true), 1u);
    EXPECT_FLOAT_EQ(rig.emitter.GetParticles()[0].mLifeCurrent, 10.0f);
}

TEST(ParticleEmitter, AlphaRampsAndFaultyDescriptionsStaySound) {
    struct Case {
        const char* name;
        float life;
        int16_t fadeIn, fadeOut, rate;
        float dt;  // one step after emission
        uint32_t aliveAfter;
        float alpha;  // of the particle after that step, when alive
        uint32_t aliveLater;  // after ten more steps of dt with emission
    };
    const Case cases[] = {
        {"fade in 50%", 1.0f, 50, 0, 10, 0.25f, 1, 0.5f, 10},
        {"fade out 50%", 1.0f, 0, 50, 10, 0.75f, 1, 0.5f, 2},
        {"no fades", 1.0f, 0, 0, 10, 0.5f, 1, 1.0f, 2},
        {"life 0 dies at once", 0.0f, 50, 50, 10, 0.25f, 0, 0, 0},
        {"rate 0 stops the emitter", 10.0f, 0, 0, 0, 0.25f, 1, 1.0f, 1},
        {"negative rate stops it", 10.0f, 0, 0, -5, 0.25f, 1, 1.0f, 1},
    };
    for (const Case& c : cases) {
        tParticleEffectValues v = SteadyDust();
        v.mLifeBase = c.life;
        v.mFadeIn = c.fadeIn;
        v.mFadeOut = c.fadeOut;
        v.mRateBase = c.rate;
        PsEmitterRig rig(v);
        rig.emitter.Update(1e-6f, true);  // emits at age 0
        EXPECT_EQ(rig.emitter.Update(c.dt, false), c.aliveAfter) << c.name;
        if (c.aliveAfter == 1) { EXPECT_NEAR(rig.emitter.GetParticles()[0].mColor[3], c.alpha, 1e-4f) << c.name; }
        uint32_t later = 0;
        for (int i = 0; i < 10; ++i) later = rig.emitter.Update(c.dt > 0.2f ? 0.11f : c.dt, true);
        if (c.aliveLater != 2) { EXPECT_EQ(later, c.aliveLater) << c.name; }
        for (const tParticle& p : rig.emitter.GetParticles()) EXPECT_TRUE(std::isfinite(p.mColor[3])) << c.name;
    }
}

TEST(ParticleEffect, ColoursPackToFourBitsClamped) {
    const float colours[][4] = {{1, 0.5f, 0.25f, 1}, {2, -1, 0.5f, NAN}, {0, 0, 0, 0}};
    const uint16_t packed[] = {0xF73F, 0xF070, 0x0000};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cParticleEffect::CreateColorRGBA4(colours[i]), packed[i]) << i;
}

TEST(ParticleEffect, DustWritesACameraFacingQuadAndNothingBehindTheCamera) {
    tParticleEffectValues v = SteadyDust();
    v.mScaleBase = 2.0f;
    cParticleEffectDesc desc;
    desc.mValues = v;
    cDustEffect dust(eParticleEffect_asphalt_wheelpowerslide, &desc);
    const float at[3] = {1, 2, 5};
    dust.SetPosition(at);
    tParticleVertex out[8] = {};
    ASSERT_EQ(dust.Update(kPsView, out, 600, 0.01f), 64u);
    const float expect[4][2] = {{0, 1}, {0, 3}, {2, 3}, {2, 1}};
    const uint8_t tex[4][2] = {{0, 0}, {0, 255}, {255, 255}, {255, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(out[k].x, expect[k][0]) << k;
        EXPECT_FLOAT_EQ(out[k].y, expect[k][1]) << k;
        EXPECT_FLOAT_EQ(out[k].z, 5.0f) << k;
        EXPECT_EQ(out[k].u, tex[k][0]);
        EXPECT_EQ(out[k].v, tex[k][1]);
    }
    EXPECT_EQ(dust.Update(kPsView, out, 0, 0.01f), 0u);  // over budget: skipped, particle kept
    EXPECT_EQ(dust.GetParticleCount(), 0u);
    const float behind[3] = {0, 0, -3};
    dust.SetPosition(behind);
    EXPECT_EQ(dust.Update(kPsView, out, 600, 0.01f), 0u);
}

TEST(ParticleFactory, RefusesMissingDescriptionsAndA65thEffect) {
    cParticleManager manager;
    const float at[3] = {0, 0, 1};
    EXPECT_EQ(manager.CreateEffect(at, eParticleEffect_concrete_footbrake), nullptr);  // no description
    EXPECT_EQ(manager.CreateEffect(at, eParticleEffect_Max), nullptr);
    ASSERT_TRUE(manager.GetFactory().GetDescManager().SetDescription(SteadyDust(eParticleEffect_concrete_footbrake)));
    EXPECT_FALSE(manager.GetFactory().GetDescManager().SetDescription(SteadyDust(13)));
    for (uint32_t i = 0; i < kMaxEffectsPerType; ++i) ASSERT_NE(manager.CreateEffect(at, eParticleEffect_concrete_footbrake), nullptr) << i;
    EXPECT_EQ(manager.CreateEffect(at, eParticleEffect_concrete_footbrake), nullptr);
    EXPECT_EQ(manager.GetFactory().GetEffectCount(eParticleEffect_concrete_footbrake), 64u);
    manager.Purge();
}

TEST(ParticleManager, ADestroyedEffectIsDrawnUntilItsLastParticleDies) {
    cParticleManager manager;
    tParticleEffectValues v = SteadyDust(eParticleEffect_asphalt_wheelland);
    v.mLifeBase = 0.3f;
    manager.GetFactory().GetDescManager().SetDescription(v);
    const float at[3] = {0, 0, 2};
    cParticleEffect* effect = manager.CreateEffect(at, eParticleEffect_asphalt_wheelland);
    ASSERT_NE(effect, nullptr);
    for (int i = 0; i < 6; ++i) manager.Update(kPsView, 0.05f);
    const uint32_t drawn = manager.GetRenderer().GetCount(eParticleEffect_asphalt_wheelland);
    EXPECT_GE(drawn, 2u);
    manager.DestroyEffect(effect);
    EXPECT_EQ(manager.GetFactory().GetEffectCount(eParticleEffect_asphalt_wheelland), 0u);
    manager.Update(kPsView, 0.05f);
    EXPECT_GT(manager.GetRenderer().GetCount(eParticleEffect_asphalt_wheelland), 0u);
    EXPECT_LE(manager.GetRenderer().GetCount(eParticleEffect_asphalt_wheelland), drawn);
    for (int i = 0; i < 10; ++i) manager.Update(kPsView, 0.05f);
    EXPECT_EQ(manager.GetRenderer().GetCount(eParticleEffect_asphalt_wheelland), 0u);
    EXPECT_EQ(manager.GetFactory().GetLiveEffects(eParticleEffect_asphalt_wheelland), 0u);
    manager.Purge();
}

TEST(ParticleManager, NeverWritesPastSixHundredQuadsAndFlipsBuffers) {
    cParticleManager manager;
    const float at[3] = {0, 0, 4};
    for (uint32_t type = 0; type < kParticleEffectTypes; ++type) {
        tParticleEffectValues v = SteadyDust(type);
        v.mRateBase = 1000;
        manager.GetFactory().GetDescManager().SetDescription(v);
        for (int i = 0; i < 20; ++i) manager.CreateEffect(at, type);
    }
    int buffer = manager.GetRenderer().GetActiveBuffer();
    for (int step = 0; step < 5; ++step) {
        manager.Update(kPsView, 0.01f);
        EXPECT_NE(manager.GetRenderer().GetActiveBuffer(), buffer);
        buffer = manager.GetRenderer().GetActiveBuffer();
        EXPECT_FALSE(manager.GetRenderer().IsLocked(buffer));
        uint32_t sum = 0;
        for (uint32_t type = 0; type < kParticleEffectTypes; ++type) sum += manager.GetRenderer().GetCount(type);
        EXPECT_EQ(sum, manager.GetRenderer().GetTotalCount());
        EXPECT_LE(sum, kParticleBudget);
    }
    EXPECT_EQ(manager.GetRenderer().GetTotalCount(), kParticleBudget);  // 13 x 20 effects of 5 particles: budget full
    manager.Purge();
}

}  // namespace
