#include <gtest/gtest.h>

#include <cstring>

#include "code/pres/particle/ParticleControllers.h"
#include "ztcore/BitFields.h"

namespace {

using namespace Vyk::Particle;
using namespace Vyk::ParticleSystem;

constexpr float kPcView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -10, 1}};

// A manager with dust descriptions for asphalt's three types.
struct PcRig {
    PcRig() {
        for (uint32_t type : {0u, 1u, 2u}) {
            tParticleEffectValues v;
            v.mEffectType = type;
            v.mRateBase = 30;
            v.mLifeBase = 0.5f;
            v.mScaleBase = 0.1f;
            manager.GetFactory().GetDescManager().SetDescription(v);
        }
        skater.Init(0);
    }
    ~PcRig() { manager.Purge(); }
    void Step(const SkaterSoundInput& in) {
        skater.Update(1.0f / 60, &in);
        manager.Update(kPcView, 1.0f / 60);
    }
    cParticleManager manager;
    cSkaterParticleController skater{&manager};
};

SkaterSoundInput OnGround(uint32_t material = 0) {  // material 0 is surface 1, asphalt
    SkaterSoundInput in;
    for (int i = 0; i < 4; ++i) {
        in.wheelLanded[i] = true;
        in.wheelMaterial[i] = material;
        in.wheelPos[i][0] = i < 2 ? 0.3f : -0.3f;
        in.wheelPos[i][2] = i % 2 ? 0.1f : -0.1f;
    }
    in.boardSpeed = 3.0f;
    return in;
}

void PutParticleTestF32(uint8_t* at, float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(u >> (24 - 8 * i));
}

TEST(SkaterSoundRecord, FieldsReadWhereTheRecordWriterPutsThem) {
    uint8_t record[432] = {};
    // Laid out the way the simulation's sound provider packs its words.
    zt::core::BitFields<uint32_t, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 9> w148;
    w148.Set<3>(1);   // foot braking
    w148.Set<10>(1);  // wheel 1 landed
    w148.Set<12>(1);  // wheel 3 landed
    std::memcpy(record + 148, &w148, 4);
    zt::core::BitFields<uint32_t, 1, 1, 1, 1, 1, 1, 1, 1, 1, 23> w156;
    w156.Set<1>(1);  // left foot on deck
    std::memcpy(record + 156, &w156, 4);
    PutParticleTestF32(record + 120, 2.5f);
    PutParticleTestF32(record + 108, 4.0f);
    PutParticleTestF32(record + 160 + 12 * 2 + 8, -7.0f);
    record[348 + 4 * 3 + 3] = 9;
    PutParticleTestF32(record + 404, -1.0f);  // board up's y

    SkaterSoundInput in;
    ReadSkaterSoundRecord(record, in);
    EXPECT_TRUE(in.footBreaking);
    EXPECT_FALSE(in.manualBreaking);
    EXPECT_TRUE(in.leftFootOnDeck);
    EXPECT_FALSE(in.wheelLanded[0]);
    EXPECT_TRUE(in.wheelLanded[1]);
    EXPECT_FALSE(in.wheelLanded[2]);
    EXPECT_TRUE(in.wheelLanded[3]);
    EXPECT_EQ(in.wheelSlide, 2.5f);
    EXPECT_EQ(in.boardSpeed, 4.0f);
    EXPECT_EQ(in.wheelPos[2][2], -7.0f);
    EXPECT_EQ(in.wheelMaterial[3], 9u);
    EXPECT_EQ(in.boardUp[1], -1.0f);

    // Wheels down before any landing (the flags wait for a touch-down after a while in the air):
    // four counted on the ground put each in contact; fewer leave it to the flags.
    for (const uint8_t down : {4, 3}) {
        record[100 + 3] = down;
        ReadSkaterSoundRecord(record, in);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(in.wheelLanded[i], down == 4 || i % 2 == 1) << int(down) << " " << i;
    }
}

TEST(ParticleClockSteps, FramesJumpsAndRewinds) {
    ParticleClock clock;
    EXPECT_EQ(clock.Step(0.0f, 0.0f), 0.0f);  // the first after a reset is a jump from -15
    EXPECT_FLOAT_EQ(clock.Step(1.0f, 0.0f), 1.0f / 60);
    EXPECT_FLOAT_EQ(clock.Step(2.0f, 0.5f), 1.5f / 60);  // plus the fraction's change
    EXPECT_FLOAT_EQ(clock.Step(2.0f, 0.5f), 0.0f);  // paused
    EXPECT_FLOAT_EQ(clock.Step(1.0f, 0.25f), -1.25f / 60);  // rewinding
    EXPECT_EQ(clock.Step(16.0f, 0.25f), 0.0f);  // 15 frames on
    EXPECT_EQ(clock.Step(1.0f, 0.25f), 0.0f);  // 15 back
    EXPECT_FLOAT_EQ(clock.Step(15.0f, 0.0f), (14.0f - 0.25f) / 60);
}

TEST(SkaterSurfaces, TableAndRecordedNumbers) {
    struct Case {
        uint32_t material, surface, base;
    };
    const Case cases[] = {
        {83, 0, 0},  {0, 1, 0},   {2, 3, 3},  {7, 8, 6},   {8, 9, 13},  {9, 10, 9},  {39, 40, 13},
        {40, 41, 6}, {46, 47, 13}, {52, 53, 3}, {54, 55, 9}, {61, 62, 13}, {71, 72, 0}, {72, 73, 13},
        {500, 73, 13}, {0xFFFFFFFFu, 73, 13},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cSkaterParticleController::GetDidarezMaterial(c.material), c.surface) << c.material;
        EXPECT_EQ(cSkaterParticleController::GetSurfaceBase(c.surface), c.base) << c.material;
    }
}

TEST(SkaterDust, LandingLastsOneStepAndSlidingStaysWhileSliding) {
    PcRig rig;
    SkaterSoundInput air = OnGround();
    for (bool& w : air.wheelLanded) w = false;
    rig.Step(air);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.skater.GetLandedEffect(i), nullptr);
    rig.Step(OnGround());
    for (int i = 0; i < 4; ++i) ASSERT_NE(rig.skater.GetLandedEffect(i), nullptr) << i;
    EXPECT_EQ(rig.skater.GetLandedEffect(2)->GetType(), eParticleEffect_asphalt_wheelland);
    rig.Step(OnGround());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.skater.GetLandedEffect(i), nullptr) << i;
    EXPECT_GT(rig.manager.GetRenderer().GetCount(eParticleEffect_asphalt_wheelland), 0u) << "its dust fades out";

    SkaterSoundInput slide = OnGround();
    slide.wheelSlide = 2.0f;
    for (int step = 0; step < 10; ++step) rig.Step(slide);
    for (int i = 0; i < 4; ++i) ASSERT_NE(rig.skater.GetSlidingEffect(i), nullptr) << i;
    EXPECT_FLOAT_EQ(rig.skater.GetSlidingEffect(3)->GetEmitter().mPos[0], -0.3f);
    EXPECT_GT(rig.manager.GetRenderer().GetCount(eParticleEffect_asphalt_wheelpowerslide), 0u);
    rig.Step(OnGround());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.skater.GetSlidingEffect(i), nullptr) << i;
}

TEST(SkaterDust, BrakesFollowTheirSurfaceAndMetalRemovesThem) {
    PcRig rig;
    SkaterSoundInput brake = OnGround();
    brake.manualBreaking = true;
    rig.Step(brake);
    ASSERT_NE(rig.skater.GetManualBrakeEffect(), nullptr);
    EXPECT_FLOAT_EQ(rig.skater.GetManualBrakeEffect()->GetEmitter().mPos[0], -0.3f);  // between the rear wheels
    brake.wheelMaterial[2] = 8;  // metal under the rear wheel
    rig.Step(brake);
    EXPECT_EQ(rig.skater.GetManualBrakeEffect(), nullptr);
    brake.wheelMaterial[2] = 0;
    brake.boardSpeed = 0.4f;  // too slow
    rig.Step(brake);
    EXPECT_EQ(rig.skater.GetManualBrakeEffect(), nullptr);

    SkaterSoundInput foot = OnGround();
    foot.footBreaking = true;
    foot.leftFootOnDeck = true;
    foot.rightFootPos[1] = 0.05f;
    foot.boardLook[0] = 1.0f;
    rig.Step(foot);
    ASSERT_NE(rig.skater.GetFootBrakeEffect(), nullptr);
    EXPECT_FLOAT_EQ(rig.skater.GetFootBrakeEffect()->GetEmitter().mPos[0], -0.1f);
    EXPECT_EQ(rig.skater.GetFootBrakeEffect()->GetType(), eParticleEffect_asphalt_footbrake);
    foot.footBreaking = false;
    rig.Step(foot);
    EXPECT_EQ(rig.skater.GetFootBrakeEffect(), nullptr);
}

TEST(SkaterDust, ARewindingClockRunsParticlesBackwards) {
    PcRig rig;
    SkaterSoundInput slide = OnGround();
    slide.wheelSlide = 2.0f;
    for (int step = 0; step < 20; ++step) rig.Step(slide);
    const float age = rig.skater.GetSlidingEffect(0)->GetEmitter().GetParticles().front().mLifeCurrent;
    rig.skater.Update(-1.0f / 60, &slide);
    rig.manager.Update(kPcView, -1.0f / 60);
    EXPECT_FLOAT_EQ(rig.skater.GetSlidingEffect(0)->GetEmitter().GetParticles().front().mLifeCurrent, age - 1.0f / 60);
}

TEST(BoardGlint, OnlyUpsideDownInTheAirAndInLight) {
    PcRig rig;
    SkaterSoundInput flip = OnGround();
    for (bool& w : flip.wheelLanded) w = false;
    flip.boardUp[1] = -1.0f;
    const float camera[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 5, 0, 1}};  // above, looking down
    rig.Step(flip);
    BoardGlint glint{};
    EXPECT_TRUE(rig.skater.ComputeGlint(camera, false, glint));
    EXPECT_GE(glint.mAlpha, 0.0f);
    EXPECT_LE(glint.mAlpha, 0.7f);
    EXPECT_FALSE(rig.skater.ComputeGlint(camera, true, glint)) << "in shadow";
    flip.wheelLanded[3] = true;
    rig.Step(flip);
    EXPECT_FALSE(rig.skater.ComputeGlint(camera, false, glint)) << "a wheel touches";
    flip.wheelLanded[3] = false;
    flip.boardUp[1] = 1.0f;
    rig.Step(flip);
    EXPECT_FALSE(rig.skater.ComputeGlint(camera, false, glint)) << "upright";
}

}  // namespace
