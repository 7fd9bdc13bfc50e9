// Event envelopes over their timelines (one update = one 60 Hz frame) and 3D controls over
// distance, azimuth, camera state and Doppler.

#include <gtest/gtest.h>

#include "Kestrin/HovMixShape.h"
#include "MixRig.h"

namespace {

using kestrin_test::MixRig;
using Kestrin::HovMixShape;

constexpr const char* kEvents =
    "state 0\n"
    "event ar type=AR trigger=obj:1:0 attack=6:UP_LINEAR release=6:DWN_LINEAR absolute\n"
    "event gated type=ASR trigger=obj:1:1 attack=10:UP_LINEAR release=10:UP_LINEAR sustain=30 gated\n"
    "event held type=ASR trigger=obj:1:2 attack=6:UP_LINEAR release=6:UP_LINEAR sustain=30\n"
    "event again type=AR trigger=obj:1:3 attack=6:UP_LINEAR release=6:DWN_LINEAR retrigger\n"
    "event duck type=AR trigger=obj:1:4 attack=6 release=60 swing=-600\n"
    "event flat type=ATR trigger=obj:1:5 swing=-600\n";

struct EventRig : MixRig {
    EventRig() { EXPECT_TRUE(Load(kEvents)); }
    void Trigger(int slot, int32_t v) { Obj(0, 1)->SetDMixInput(slot, v); }
};

// Steps until the control leaves `stage`; the number of updates it took (at most 200).
int StepWhile(MixRig& rig, uint32_t pos, Kestrin::eEnvelopeStage stage, bool monotonic, bool rising) {
    int frames = 0;
    int32_t previous = rig.Event(0, pos).qoutput;
    while (frames < 200) {
        rig.Step();
        ++frames;
        const auto& e = rig.Event(0, pos);
        if (e.eCurrentStage != stage) break;
        if (monotonic) {
            if (rising) EXPECT_GT(e.qoutput, previous) << "frame " << frames;
            else EXPECT_LT(e.qoutput, previous) << "frame " << frames;
        }
        previous = e.qoutput;
    }
    return frames;
}

TEST(MixEvents, AnARControlRisesAndFallsOverItsTimes) {
    EventRig rig;
    rig.Trigger(0, 1);
    rig.Step();
    rig.Trigger(0, 0);  // an AR control runs its whole envelope once started
    EXPECT_EQ(rig.Event(0, 0).eCurrentStage, Kestrin::eEnvelopeStage_Attack);
    EXPECT_GT(rig.Event(0, 0).qoutput, 0);
    const int attack = 1 + StepWhile(rig, 0, Kestrin::eEnvelopeStage_Attack, true, true);
    EXPECT_GE(attack, 6) << "100 ms of 60 Hz frames";
    EXPECT_LE(attack, 7);
    EXPECT_EQ(rig.Event(0, 0).eCurrentStage, Kestrin::eEnvelopeStage_Release);
    EXPECT_EQ(rig.Event(0, 0).qoutput, 32767) << "the release starts from the top in the update the attack ends";
    const int release = StepWhile(rig, 0, Kestrin::eEnvelopeStage_Release, true, false);
    EXPECT_GE(release, 6);
    EXPECT_LE(release, 7);
    EXPECT_EQ(rig.Event(0, 0).eCurrentStage, Kestrin::eEnvelopeStage_Off);
    EXPECT_EQ(rig.Event(0, 0).qoutput, 0);
    EXPECT_EQ(rig.Event(0, 0).output, -10000) << "an absolute level is silence when off";
    rig.Step();
    EXPECT_EQ(rig.Event(0, 0).output, -10000);
}

TEST(MixEvents, AGatedASRReleasesFromWhereItWasWhenTheTriggerDrops) {
    EventRig rig;
    rig.Trigger(1, 1);
    rig.Step(4);
    const int32_t reached = rig.Event(0, 1).qoutput;
    EXPECT_GT(reached, 10000);
    EXPECT_LT(reached, 20000);
    rig.Trigger(1, 0);
    rig.Step();  // 5 of 10 attack frames have passed
    const auto& e = rig.Event(0, 1);
    EXPECT_EQ(e.eCurrentStage, Kestrin::eEnvelopeStage_Release);
    EXPECT_NEAR(e.msStart, 0.5f * 10 * 16.66667f, 0.01f);
    EXPECT_EQ(e.qoutput, reached);
    rig.Step(2);
    EXPECT_LT(rig.Event(0, 1).qoutput, reached);
    rig.Step(4);
    EXPECT_EQ(rig.Event(0, 1).eCurrentStage, Kestrin::eEnvelopeStage_Off) << "half the release was left";
}

TEST(MixEvents, AnUngatedASRHoldsForItsSustainWhateverTheTrigger) {
    EventRig rig;
    rig.Trigger(2, 1);
    rig.Step();
    rig.Trigger(2, 0);
    rig.Step(6);
    int held = 0;
    while (rig.Event(0, 2).eCurrentStage == Kestrin::eEnvelopeStage_Sustain && held < 100) {
        EXPECT_EQ(rig.Event(0, 2).qoutput, 32767);
        ++held;
        rig.Step();
    }
    EXPECT_GE(held, 30);
    EXPECT_LE(held, 31) << "500 ms of 60 Hz frames";
    EXPECT_EQ(rig.Event(0, 2).eCurrentStage, Kestrin::eEnvelopeStage_Release);
}

TEST(MixEvents, ARetriggerInTheReleaseContinuesTheAttackFromTheCurrentLevel) {
    EventRig rig;
    rig.Trigger(3, 1);
    rig.Step();
    rig.Trigger(3, 0);
    StepWhile(rig, 3, Kestrin::eEnvelopeStage_Attack, false, true);
    rig.Step(2);
    const int32_t level = rig.Event(0, 3).qoutput;
    EXPECT_LT(level, 32767);
    rig.Trigger(3, 1);
    rig.Step();  // half the release has passed
    const auto& e = rig.Event(0, 3);
    EXPECT_EQ(e.eCurrentStage, Kestrin::eEnvelopeStage_Attack);
    EXPECT_EQ(e.qoutput, level);
    EXPECT_NEAR(e.msStart, 0.5f * 6 * 16.66667f, 0.01f);
    rig.Step();
    EXPECT_GT(rig.Event(0, 3).qoutput, level);
}

TEST(MixEvents, ANegativeSwingDucksWhileTheEnvelopeIsUp) {
    EventRig rig;
    rig.Trigger(4, 1);
    rig.Trigger(5, 1);
    rig.Step();
    StepWhile(rig, 4, Kestrin::eEnvelopeStage_Attack, false, true);
    EXPECT_EQ(rig.Event(0, 4).qoutput, 32767);
    EXPECT_NEAR(rig.Event(0, 4).output, -600, 2);
    EXPECT_EQ(rig.Event(0, 5).qoutput, 0) << "an ATR control has no envelope";
    EXPECT_EQ(rig.Event(0, 5).output, -1);
}

// An ADSR envelope runs attack, decay to its level, the sustain and the release on its own once
// triggered; an LFO control has no behaviour and keeps its level at 0.
TEST(MixEvents, AnADSRControlDecaysToItsLevelHoldsItAndReleasesWhileAnLFOStaysAtZero) {
    MixRig rig;
    ASSERT_TRUE(rig.Load("state 0\n"
                         "event adsr type=ADSR trigger=obj:1:0 attack=3:UP_LINEAR decay=4:UP_LINEAR release=6:UP_LINEAR "
                         "sustain=10 level=16384\n"
                         "event lfo type=LFO trigger=obj:1:0 swing=-600\n"));
    rig.Obj(0, 1)->SetDMixInput(0, 1);
    rig.Step();
    EXPECT_EQ(rig.Event(0, 1).qoutput, 0) << "a triggered LFO keeps its level at 0";
    EXPECT_EQ(rig.Event(0, 1).output, -1) << "and its swing gives no duck";
    rig.Obj(0, 1)->SetDMixInput(0, 0);
    const int attack = 1 + StepWhile(rig, 0, Kestrin::eEnvelopeStage_Attack, true, true);
    EXPECT_GE(attack, 3) << "50 ms of 60 Hz frames";
    EXPECT_LE(attack, 4);
    EXPECT_EQ(rig.Event(0, 0).eCurrentStage, Kestrin::eEnvelopeStage_Decay);
    const int decay = StepWhile(rig, 0, Kestrin::eEnvelopeStage_Decay, true, false);
    EXPECT_GE(decay, 4);
    EXPECT_LE(decay, 5);
    ASSERT_EQ(rig.Event(0, 0).eCurrentStage, Kestrin::eEnvelopeStage_Sustain);
    int held = 0;
    while (rig.Event(0, 0).eCurrentStage == Kestrin::eEnvelopeStage_Sustain && held < 100) {
        EXPECT_EQ(rig.Event(0, 0).qoutput, 16384) << "the sustain level";
        ++held;
        rig.Step();
    }
    EXPECT_GE(held, 10);
    EXPECT_LE(held, 11);
    ASSERT_EQ(rig.Event(0, 0).eCurrentStage, Kestrin::eEnvelopeStage_Release);
    rig.Step();
    EXPECT_LT(rig.Event(0, 0).qoutput, 16384) << "falling from the level";
    const int release = StepWhile(rig, 0, Kestrin::eEnvelopeStage_Release, true, false);
    EXPECT_GE(release, 4);
    EXPECT_LE(release, 5);
    EXPECT_EQ(rig.Event(0, 0).eCurrentStage, Kestrin::eEnvelopeStage_Off);
    EXPECT_EQ(rig.Event(0, 0).qoutput, 0);
}

// Quadrant 0 spans 10..110, quadrant 1 0..1000, quadrant 3 is empty (50..50); camera state 2
// has a set of its own.
constexpr const char* k3D =
    "state 0\n"
    "3d pos input=ctl:3\n"
    "  set cam=0 dist=0 azim=0 shapes=DWN_LINEAR,UP_LINEAR,DWN_LINEAR,DWN_LINEAR doppler=340 q0=10:110 q1=0:1000 "
    "q2=10:110 q3=50:50\n"
    "  set cam=2 dist=1 azim=1 shapes=DWN_LINEAR,DWN_LINEAR,DWN_LINEAR,DWN_LINEAR q0=0:100 q1=0:100 q2=0:100 q3=0:100\n";

struct Rig3D : MixRig {
    Rig3D() {
        EXPECT_TRUE(Load(k3D));
        block = Ctl(0, 3) ? Ctl(0, 3)->GetInputBlock() : nullptr;
        EXPECT_NE(block, nullptr);
    }
    Kestrin::st3DMixCtlUniqueData& Run(int32_t distance, int32_t azimuth, int32_t flags = 1) {
        block[1] = distance * 100;
        block[3] = azimuth;
        block[15] = flags;
        Step();
        return Ctl3D(0, 0);
    }
    int32_t* block = nullptr;
};

TEST(Mix3D, DistanceAndAzimuthGiveTheRolloff) {
    Rig3D rig;
    struct Case {
        const char* what;
        int32_t distance, azimuth, flags, q15;
    };
    const int32_t pA = 32767 * 50 / 100, pB = 32767 * 60 / 1000;
    const Case cases[] = {
        {"inactive block", 60, 0, 0, 0},
        {"below the minimum", 5, 0, 1, HovMixShape::GetAzimShapeOutput(8, 9, 0, 0, 0)},
        {"above both maxima", 2000, 0, 1, 0},
        {"azimuth 0 is quadrant 0 alone", 60, 0, 1, (HovMixShape::GetCurveOutput(8, pA) * 32767) >> 15},
        {"azimuth 8192 weighs both", 60, 8192, 1, HovMixShape::GetAzimShapeOutput(8, 9, pA, pB, 8192)},
        {"an empty quadrant is position 0", 60, 49152, 1, HovMixShape::GetAzimShapeOutput(8, 8, 0, pA, 0)},
    };
    for (const Case& c : cases) {
        const auto& u = rig.Run(c.distance, c.azimuth, c.flags);
        EXPECT_EQ(u.q15Rolloff, c.q15) << c.what;
        EXPECT_EQ(u.dBRolloff, HovMixShape::GetdBFromQ15(c.q15)) << c.what;
    }
    EXPECT_GE(rig.Run(5, 0).q15Rolloff, 32766) << "full level below a falling shape's minimum";
    EXPECT_EQ(rig.Run(2000, 0).dBRolloff, -10000);
    const int32_t half = rig.Run(60, 8192).q15Rolloff;
    EXPECT_NEAR(half, (HovMixShape::GetCurveOutput(8, pA) + HovMixShape::GetCurveOutput(9, pB)) / 2, 2);
}

TEST(Mix3D, ACameraStateWithoutASetOfItsOwnUsesStateZero) {
    Rig3D rig;
    const Kestrin::MixWord* first = rig.Map()->Get3DMixCtlProc(4u << 29)->pShared->pCurStateParams;
    rig.miCamState = 5;
    rig.Run(60, 0);
    EXPECT_EQ(rig.Map()->Get3DMixCtlProc(4u << 29)->pShared->pCurStateParams, first);
    rig.miCamState = 2;
    rig.block[0] = 5000;  // this set reads distance source 1
    rig.Run(0, 0);
    EXPECT_EQ(rig.Map()->Get3DMixCtlProc(4u << 29)->pShared->pCurStateParams, first + 6);
    EXPECT_EQ(rig.Ctl3D(0, 0).q15Rolloff, (HovMixShape::GetCurveOutput(8, 32767 / 2) * 32767) >> 15);
}

TEST(Mix3D, DopplerGlidesAFifthOfTheWayEachUpdateAndResets) {
    Rig3D rig;
    EXPECT_EQ(HovMixShape::GetCentsFromPitchMult(340.0f / 374.0f), -167);
    rig.block[14] = 3400;  // moving away at 34
    EXPECT_EQ(rig.Run(60, 0).DopplerCents, -33);
    EXPECT_EQ(rig.Run(60, 0).DopplerCents, -33 + int32_t(0.2f * float(-167 + 33)));
    const int32_t before = rig.Ctl3D(0, 0).DopplerCents;
    rig.Run(60, 0, 1 | 0x40000000);
    EXPECT_EQ(rig.block[15], 1) << "the update that sees the reset clears it";
    EXPECT_EQ(rig.Ctl3D(0, 0).DopplerCents, before - int32_t(0.2f * float(before)));
}

}  // namespace
