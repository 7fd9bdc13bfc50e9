// The game's emitter answers over a vault our writer builds (variations, world-painter weights and
// times, bank names, music bounds), an emitter sound's time-out, and the cutscene audio's pro
// cutscene table and sounds.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/Vault.h"
#include "code/audio/AudioNIS.h"
#include "code/audio/Emitters/VykEmitterSystem.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/SFXObj/Crowd.h"
#include "code/audio/SFXObj/EmitterSounds.h"
#include "code/camera/CameraManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/FileLoader.h"
#include "TwMalloc/ICoreAllocator.h"
#include "audioassetmanager/AudioAssetManager.h"

namespace {

using namespace Vyk::Audio;
using Attrib::StringToKey;

const char kSources[] =
    "collection aud_emitter plain\n  Bank_File = \"Emitter_tone.abk\"\nend\n"
    "collection aud_emitter v1\nend\ncollection aud_emitter v2\nend\ncollection aud_emitter v3\nend\n"
    "collection aud_emitter varied\n  variations = [ref aud_emitter v1, ref aud_emitter v2, ref aud_emitter v3]\nend\n"
    "collection aud_emitter escaping\n  Bank_File = \"../save/x.abk\"\nend\n"
    "collection aud_emitter long\n  Bank_File = \"a_bank_name_long_enough_that_the_whole_path_does_not_fit_sixty_four.abk\"\nend\n"
    "collection aud_wp_emitters street\n  emitters = [ref aud_emitter v1, ref aud_emitter v2, ref aud_emitter v3]\n"
    "  weight = [4.0, 7.0]\n  Min_Time = 2.0\n  Max_Time = 6.0\nend\n"
    "collection aud_crowds default\n  Crowd_Cheer_Step = 100\n  Min_Speed = 2.0\n  Cheers_Large_Intensity = 800\nend\n"
    "collection aud_nis pro_nis\nend\n"
    "collection aud_nis pro_a parent pro_nis\n  Type = 1\n  Volume = 9000\n  Whoosh_Volume = 1200\nend\n"
    "collection aud_nis pro_b parent pro_nis\n  Type = 14\n  Volume = 7000\n  Whoosh_Volume = 300\nend\n";

class GameEmittersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        sVault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, kSources, "gameemitters/", error);
        ASSERT_NE(sVault, nullptr) << error;
    }
    static Attrib::Vault* sVault;
};
Attrib::Vault* GameEmittersTest::sVault = nullptr;

// The hooks under test need no swap bank or state: a system over no swap block.
class Emitters {
public:
    Emitters() : system(nullptr, 0, 0, 1, assets, loader, *Qe::Allocator::ICoreAllocator::GetDefaultAllocator()) {}
    AudioAssetManager assets;
    dizov::FileLoader loader;
    VykEmitterSystem system;
};

tEmitterVolume VolumeOf(const char* name) {
    tEmitterVolume v{};
    const uint64_t key = StringToKey(name);
    v.keyHigh = uint32_t(key >> 32), v.keyLow = uint32_t(key);
    return v;
}

TEST_F(GameEmittersTest, VariationsComeUpAQuarterEachAndAnEmitterWithoutThemPlaysItself) {
    Emitters e;
    std::map<uint64_t, int> counts;
    for (int i = 0; i < 4000; ++i) ++counts[e.system.GetKeyFromVolume(VolumeOf("varied"))];
    ASSERT_EQ(counts.size(), 4u);
    for (const char* name : {"varied", "v1", "v2", "v3"}) EXPECT_NEAR(counts[StringToKey(name)], 1000, 150) << name;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(e.system.GetKeyFromVolume(VolumeOf("plain")), StringToKey("plain"));
}

TEST_F(GameEmittersTest, WorldPainterWeightsTimesAndBankNames) {
    Emitters e;
    const uint64_t street = StringToKey("street");
    EXPECT_EQ(e.system.GetNumEmitters(street), 3);
    EXPECT_EQ(e.system.GetRandomEmitterKey(street, 2), StringToKey("v3"));
    EXPECT_EQ(e.system.GetEmitterWeight(street, 0), 4);
    EXPECT_EQ(e.system.GetEmitterWeight(street, 1), 7);
    EXPECT_EQ(e.system.GetEmitterWeight(street, 2), 10) << "three emitters, two weights: the third weighs 10";
    for (int i = 0; i < 100; ++i) {
        const float t = e.system.ChooseTimeForNextRandomEmitter(street);
        EXPECT_GE(t, 2.0f);
        EXPECT_LT(t, 6.0f);
    }
    char name[64];
    ASSERT_TRUE(e.system.GetEmitterFilename(StringToKey("plain"), name, sizeof name));
    EXPECT_STREQ(name, "data\\audio\\MIVO\\Emitter_tone.abk");
    EXPECT_FALSE(e.system.GetEmitterFilename(StringToKey("escaping"), name, sizeof name)) << "confined to the bank folder";
    EXPECT_FALSE(e.system.GetEmitterFilename(StringToKey("long"), name, sizeof name)) << "a name that does not fit is refused";
    EXPECT_FALSE(e.system.GetEmitterFilename(StringToKey("v1"), name, sizeof name)) << "no bank";
    EXPECT_TRUE(e.system.EmitterIsValid(StringToKey("v1")));
    EXPECT_FALSE(e.system.EmitterIsValid(StringToKey("nobody")));
}

// The emitters are heard from the given listener, or from the debug camera while it is on (its
// world-space and orbit modes), and from the listener again once it is off.
TEST_F(GameEmittersTest, TheDebugCameraIsTheEmittersListenerInItsModesOneAndTwo) {
    Emitters e;
    const float listener[3] = {1.0f, 2.0f, 3.0f};
    auto heardFrom = [&] {
        e.system.Update(0.0f, listener);
        const float* p = e.system.GetListenerUsed();
        return std::vector<float>{p[0], p[1], p[2]};
    };
    const std::vector<float> game = {1.0f, 2.0f, 3.0f}, flown = {20.0f, 1.5f, -4.0f};
    EXPECT_EQ(heardFrom(), game) << "no camera manager";
    Vyk::CameraManager* debug = dizov::SingletonHolder<Vyk::CameraManager>::Create(dizov::kMemCategory_System);
    ASSERT_NE(debug, nullptr);
    debug->SetDebugCameraMode(1);
    EXPECT_EQ(heardFrom(), game) << "no simulation's cameras";
    {
        Vyk::Camera::CameraManager cameras;
        cameras.Init();
        ASSERT_EQ(debug->GetGameCameras(), &cameras);
        cameras.GetDebugCamera()->mMatrix.wAxis = Vyk::Camera::DebugCamera::Vector3(20.0f, 1.5f, -4.0f);
        const struct {
            int32_t mode;
            bool fromCamera;
        } rows[] = {{0, false}, {1, true}, {2, true}, {0, false}};
        for (const auto& row : rows) {
            debug->SetDebugCameraMode(row.mode);
            EXPECT_EQ(heardFrom(), row.fromCamera ? flown : game) << "mode " << row.mode;
        }
    }
    dizov::SingletonHolder<Vyk::CameraManager>::Destroy();
}

TEST(GameEmitterMusic, MusicVolumesAreClampedByTheDefaultOnTheCurvesSide) {
    for (float d = 0.0f; d <= 1.0f; d += 0.125f) {
        const float falling = VykEmitterSystem::ClampMusicVolume(0.2f, 0.8f, 0.5f, d, 4);
        EXPECT_GE(falling, 0.5f);
        EXPECT_LE(falling, 0.8f);
        const float rising = VykEmitterSystem::ClampMusicVolume(0.2f, 0.8f, 0.5f, d, 9);
        EXPECT_GE(rising, 0.2f);
        EXPECT_LE(rising, 0.5f);
        EXPECT_FLOAT_EQ(VykEmitterSystem::ClampMusicVolume(0.2f, 0.8f, 0.9f, d, 4), 0.8f) << "a default above the upper bound";
    }
}

TEST(GameEmitterSound, AnExpiringEmitterOfTimeOutZeroDetachesInItsFirstFrameAndAVolumeStays) {
    for (const bool expire : {true, false}) {
        CSTATE_Emitter state;
        auto* info = new tEmitterInfo;
        info->Init();
        info->expire = expire;
        info->timeout = 0.0f;
        info->mivoID = 1;
        SFXObj_Emitter object;
        object.SetupSFX(&state);
        state.Attach(info);
        object.InitSFX();
        ASSERT_EQ(object.mpEmitterInfo, info);
        state.t_DeltaTime = 1.0f / 30.0f;
        object.ProcessUpdate();
        if (expire) {
            EXPECT_FALSE(state.bIsAttached) << "detached in its first processed frame";
            continue;
        }
        for (int i = 0; i < 300; ++i) object.ProcessUpdate();
        EXPECT_TRUE(state.bIsAttached) << "a non-expiring emitter plays until the emitter system detaches it";
        state.Detach();
        object.Destroy();
        EXPECT_EQ(object.mpEmitter, nullptr);
    }
}

TEST_F(GameEmittersTest, TheProCutsceneTableAndItsSounds) {
    AudioNIS nis;
    std::map<int32_t, int> types;
    for (int32_t i = 0; i < AudioNIS::kNumProNIS; ++i) {
        EXPECT_LT(i ? AudioNIS::ProNISId(i - 1) : 0u, AudioNIS::ProNISId(i)) << "sorted ids";
        ++types[AudioNIS::ProNISType(AudioNIS::ProNISId(i))];
    }
    EXPECT_EQ(types.size(), 16u) << "each type 1-16 once";
    EXPECT_EQ(AudioNIS::ProNISType(AudioNIS::ProNISId(0)), 14);
    EXPECT_EQ(AudioNIS::ProNISType(AudioNIS::ProNISId(1)), 1);

    nis.NotifyNISLoadStart(0x12345678u);
    EXPECT_EQ(nis.mProNIS_SFXID, -1) << "not a pro cutscene";
    nis.NotifyNISPlaybackStart(0x12345678u);
    EXPECT_FALSE(nis.IsNISPlaying()) << "nothing plays";
    nis.NotifyNISPlaybackFinish();
    EXPECT_EQ(nis.mCurrentSceneType, SCENE_TYPE_NONE) << "a finish without a load is harmless";

    nis.NotifyNISLoadStart(AudioNIS::ProNISId(1));
    EXPECT_EQ(nis.mProNIS_SFXID, 1);
    EXPECT_EQ(nis.mNisKey, StringToKey("pro_a")) << "the leaf below pro_nis of type 1";
    EXPECT_EQ(nis.mAttribProNisVol, 9000);
    nis.NotifyNISLoadStart(AudioNIS::ProNISId(0));
    EXPECT_EQ(nis.mNisKey, StringToKey("pro_b")) << "a second pro load takes the second's sound";
    EXPECT_EQ(nis.mAttribProNisVol, 7000);
    nis.NotifyNISPurged();
    EXPECT_FALSE(nis.IsNISPlaying());
    EXPECT_EQ(nis.mpNISPro, nullptr);
    EXPECT_EQ(nis.GetSpeechFinishes(), 2u) << "each finish (a purge too) tells the speech";
    nis.SetKestrinOutputNisVol(1234);
    EXPECT_EQ(nis.mpNIS, nullptr) << "no cutscene instance is ever made, so the level only is kept";
}

// The crowd's logics against a scripted contest record (the audio system's) and controller.
class CrowdTest : public GameEmittersTest {
protected:
    void SetUp() override { audio = dizov::SingletonHolder<AudioSystem>::Create(dizov::kMemCategory_Audio); }
    void TearDown() override { dizov::SingletonHolder<AudioSystem>::Destroy(); }
    void Contest(eContestState s, int32_t stage, CrowdLogic& logic) {
        audio->SetContestState(s, stage);
        logic.Update(state, ctl);
    }
    AudioSystem* audio = nullptr;
    CSTATE_Crowd state;
    SFXCTL_Crowd ctl;
    SFXObjBase object;
};

TEST_F(CrowdTest, TheRampCrowdSwellsWithTheDescendAndReactsToJumpsAndLandings) {
    RampCrowdLogic ramp(&object);
    EXPECT_EQ(ramp.mAttribUpdateList.GetSets(), 12u) << "every tuning value once";
    const struct {
        int32_t stage, intensity;
    } descends[] = {{0, 200}, {3, 800}, {4, 1000}, {7, 1000}, {-5, 0}};
    for (const auto& d : descends) {
        Contest(eContestState_Descend, d.stage, ramp);
        EXPECT_EQ(ramp.mIntensity, d.intensity) << "stage " << d.stage;
        EXPECT_EQ(ramp.mUpLoud, 0);
    }
    ctl.mBoardSpeed = 5.0f;
    Contest(eContestState_Descend, 4, ramp);
    ctl.mInAir = 1;
    ramp.Update(state, ctl);
    EXPECT_EQ(audio->mContestState, eContestState_Jump) << "leaving the ground at stage 4";
    EXPECT_EQ(ramp.mJumps, 1u);
    EXPECT_EQ(ramp.mIntensity, 100);
    ramp.Update(state, ctl);
    EXPECT_EQ(ramp.mJumps, 1u) << "one jump sound";
    ctl.mInAir = 0;
    ramp.Update(state, ctl);
    EXPECT_EQ(audio->mContestState, eContestState_Land);
    EXPECT_EQ(ramp.mCheers, 1u) << "touching down: one cheer";
    ctl.mbIsWipingOut = 1;
    ramp.Update(state, ctl);
    ramp.Update(state, ctl);
    EXPECT_EQ(audio->mContestState, eContestState_Wipeout);
    EXPECT_EQ(ramp.mOhs, 1u);
    ctl.mbIsWipingOut = 0;
    Contest(eContestState_StartContest, -1, ramp);
    Contest(eContestState_Descend, 0, ramp);
    ctl.mBoardSpeed = 1.0f;
    ramp.Update(state, ctl);
    EXPECT_EQ(audio->mContestState, eContestState_OutOfCompetition) << "slowing below the minimum speed";
    EXPECT_EQ(ramp.mLoopStarts, 1u);
}

TEST_F(CrowdTest, TheStreetCrowdCheersEachStepOfTheScoreAndStartsOneLoop) {
    StreetCrowdLogic street(&object);
    Contest(eContestState_StartRound, -1, street);
    EXPECT_EQ(street.mLoopStarts, 1u);
    audio->SetContestScore(950);
    street.Update(state, ctl);
    EXPECT_EQ(street.mCheers, 1u) << "0 to 950 passes nine steps of 100 at once: one cheer";
    audio->SetContestScore(1050);
    street.Update(state, ctl);
    EXPECT_EQ(street.mCheers, 2u) << "950 to 1050: one cheer";
    audio->SetContestScore(1099);
    street.Update(state, ctl);
    EXPECT_EQ(street.mCheers, 2u) << "1050 to 1099: none";
    ctl.mbIsWipingOut = 1;
    street.Update(state, ctl);
    street.Update(state, ctl);
    EXPECT_EQ(street.mOhs, 1u) << "one oh as the wipe-out starts";
    ctl.mbIsWipingOut = 0;
    Contest(eContestState_StartContest, -1, street);
    EXPECT_EQ(street.mLoopStarts, 1u) << "a second start while the loop runs starts no second loop";
    const uint32_t sets = street.mKestrinUpdateList.GetSets();
    for (int i = 0; i < 5; ++i) street.UpdateOutputs();
    EXPECT_EQ(sets, 10u) << "every output once on the first update";
    EXPECT_EQ(street.mKestrinUpdateList.GetSets(), sets) << "unchanged outputs set nothing";
    MivoUpdateList<int32_t, 2> two;
    EXPECT_TRUE(two.AddUpdateVar("a", &Dulk::SetCrowd_intesity, 0));
    EXPECT_TRUE(two.AddUpdateVar("b", &Dulk::SetCrowd_intesity, 1));
    EXPECT_FALSE(two.AddUpdateVar("c", &Dulk::SetCrowd_intesity, 2)) << "one past the capacity is refused";
}

}  // namespace
