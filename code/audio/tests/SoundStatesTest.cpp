// The game's sound states, controllers and main-state objects over scripted presented frames:
// when the player, crowd, environment and emitter states attach and let go, the physics and 3D
// position controllers' mixer inputs, the master volumes and the pause switches.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ScriptedSoundFrame.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/SFXCTL/SoundControllers.h"
#include "code/audio/SFXObj/MasterPause.h"
#include "code/audio/SFXObj/SoundGlobals.h"
#include "code/audio/StateManager/StateManagers.h"
#include "code/audio/States/SoundStates.h"
#include "code/wii/be/GameBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "scaffold/PauseMan.h"

namespace {

using namespace Vyk::Audio;
using corvalo::test::sound::ScriptedSoundFrame;
using Vyk::kPAUSE_FLAG_AUDIO_AMBIANCE;
using Vyk::kPAUSE_FLAG_AUDIO_MUSIC;
using Vyk::kPAUSE_FLAG_AUDIO_SFX;
using Vyk::kPAUSE_FLAG_AUDIO_SPEECH;
using Vyk::kPAUSE_FLAG_AUDIO_SYSTEM;

// A mixer block with its own input and output words.
struct SoundTestBlock {
    Kestrin::DMixIO io;
    int32_t in[16] = {}, out[16] = {};
    SoundTestBlock() { io.SetDMixInputPtr(in), io.SetDMixOutputPtr(out); }
    void Give(SndBase* s) {
        ASSERT_NE(s, nullptr);
        s->SetDMixIOPtr(&io);
    }
};

class SoundStatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CSTATEMGR_Base::ClearRegistries();
        AudioSystem::RegisterSFX();
        AudioSystem::RegisterStates();
        AudioSystem::RegisterStateManagers();
        dizov::SingletonHolder<MicrophoneMan>::Create(dizov::kMemCategory_Audio);
        savedLevel = Vyk::BE::GameBackEnd::sGameInfo.gameLevel;
        Vyk::BE::GameBackEnd::sGameInfo.gameLevel = Vyk::BE::eLevel_London;
        ClearSoundGlobalSets();
        frame.Camera(0, 0, 0, 0, 0, 1);
    }
    void TearDown() override {
        Vyk::BE::GameBackEnd::sGameInfo.gameLevel = savedLevel;
        SetPresentedAudioFrame({});
        dizov::SingletonHolder<MicrophoneMan>::Destroy();
        CSTATEMGR_Base::ClearRegistries();
    }
    static CSTATEMGR_Base* Manager(int32_t kind) {
        CSTATEMGR_Base* m = CSTATEMGR_Base::CreateStateMan(kind);
        if (m) m->EnterGamePlay();
        return m;
    }
    ScriptedSoundFrame frame;
    int32_t savedLevel = 0;
};

TEST_F(SoundStatesTest, EachManagerBuildsItsStatesWithTheirSetUpFlags) {
    const struct {
        int32_t kind;
        const char* manager;
        int32_t states;
        int32_t flags;
        std::vector<std::string> controllers;
    } cases[] = {
        {eMM_MAIN, "CSTATEMGR_Main", 1, 0x144, {"SFXCTL_DynMusic"}},
        {eMM_PLAYER, "CSTATE_Player", 1, 0x17F, {"SFXCTL_PlayerPhysics", "SFXCTL_3DPlayerPos", "SFXCTL_3DBoardPos"}},
        {eMM_ENVIRONMENT, "CSTATE_Environment", 2, 0x1, {}},
        {eMM_EMITTER, "CSTATE_Emitter", 5, 0x1, {"SFXCTL_3DEmitterPos"}},
        {eMM_CROWD, "CSTATE_Crowd", 1, 0x1, {"SFXCTL_Crowd"}},
    };
    for (const auto& c : cases) {
        CSTATEMGR_Base* m = Manager(c.kind);
        ASSERT_NE(m, nullptr) << c.manager;
        EXPECT_EQ(m->m_CurNumStates, c.states) << c.manager;
        EXPECT_EQ(m->m_pHeadStateObj->m_SFXFlags, c.flags) << c.manager;
        std::vector<std::string> names;
        for (SndBase* s = m->m_pHeadStateObj->m_pHeadSFXCTL; s; s = s->m_pNextSFX) names.push_back(s->GetTypeName());
        EXPECT_EQ(names, c.controllers) << c.manager;
        m->EnterGamePlay();
        EXPECT_EQ(m->m_CurNumStates, c.states) << c.manager << ": a second EnterGamePlay builds nothing more";
        delete m;
    }
    for (int32_t kind : {eMM_COLLISION, eMM_TRAFFICCAR, eMM_PEDESTRIAN}) EXPECT_EQ(CSTATEMGR_Base::CreateStateMan(kind), nullptr);
    CSTATEMGR_Base* environment = CSTATEMGR_Base::CreateStateMan(eMM_ENVIRONMENT);
    environment->EnterGamePlay();
    EXPECT_EQ(environment->m_pHeadStateObj->m_pNextState->m_SFXFlags, 0x2) << "the music environment";
    delete environment;
}

TEST_F(SoundStatesTest, ThePlayerStateFollowsTheLocalSkaterWithinThirtyMetresOfTheCamera) {
    CSTATEMGR_Base* base = Manager(eMM_PLAYER);
    auto* player = static_cast<CSTATEMGR_Player*>(base);
    auto* state = static_cast<CSTATE_Player*>(player->m_pHeadStateObj);
    const struct {
        const char* what;
        uint32_t count;
        float z;
        bool attached;
        int32_t skater;
    } steps[] = {
        {"no skater record", 0, 0.0f, false, 0},
        {"29.9 from the camera attaches", 1, 29.9f, true, 0},
        {"30.0 detaches (strictly below)", 1, 30.0f, false, -1},
        {"back in range", 1, 10.0f, true, 0},
        {"a second record: the local index moves, detached and attached in one update", 2, 10.0f, true, 1},
        {"NaN is out of range", 2, std::numeric_limits<float>::quiet_NaN(), false, -1},
        {"the record gone", 0, 10.0f, false, -1},
    };
    for (const auto& s : steps) {
        frame.SetCount(s.count);
        for (uint32_t i = 0; i < s.count; ++i) frame.Position(i, 0.0f, 0.0f, s.z);
        frame.Present();
        player->UpdateParams(1.0f / 30.0f);  // attaches after the states' own check
        player->UpdateParams(1.0f / 30.0f);  // and the state checks it again
        EXPECT_EQ(state->bIsAttached, s.attached) << s.what;
        EXPECT_EQ(state->mStateData.skaterID, s.skater) << s.what;
        EXPECT_EQ(player->IsAttached(int32_t(s.count) - 1), s.attached) << s.what;
    }
    base->ExitGamePlay();
    EXPECT_EQ(base->m_pHeadStateObj, nullptr);
    delete base;
}

TEST_F(SoundStatesTest, ThePlayerStateCopiesItsRecordAndANewRequestTakesItOver) {
    CSTATEMGR_Base* base = Manager(eMM_PLAYER);
    auto* state = static_cast<CSTATE_Player*>(base->m_pHeadStateObj);
    {
        SkaterAudioStateData temporary{7, eVykCharacters(3)};
        state->Attach(&temporary);
        temporary.skaterID = 99;  // the caller's record is gone after the call
    }
    EXPECT_EQ(state->mStateData.skaterID, 7);
    EXPECT_EQ(state->m_pAttachment, nullptr) << "the pointer is not kept";
    EXPECT_EQ(base->CSTATEMGR_Base::GetFreeState(nullptr), nullptr);
    EXPECT_EQ(base->GetFreeState(nullptr), nullptr) << "no attachment: nothing taken over";
    SkaterAudioStateData next{0, eVykCharacters(0)};
    EXPECT_EQ(base->GetFreeState(&next), state) << "the newest request takes the state";
    EXPECT_FALSE(state->bIsAttached);
    delete base;
}

TEST_F(SoundStatesTest, TheCrowdAttachesOnceForAContestAndDetachesOnceAfter) {
    CSTATEMGR_Base* crowd = Manager(eMM_CROWD);
    CSTATE_Base* state = crowd->m_pHeadStateObj;
    const struct {
        int32_t level;
        bool attached;
    } steps[] = {{Vyk::BE::eLevel_London, false}, {Vyk::BE::eLevel_Ferro, true}, {Vyk::BE::eLevel_Ferro, true},
                 {Vyk::BE::eLevel_London, false}, {Vyk::BE::eLevel_London, false}};
    int attaches = 0, detaches = 0;
    bool was = false;
    for (const auto& s : steps) {
        Vyk::BE::GameBackEnd::sGameInfo.gameLevel = s.level;
        crowd->UpdateParams(0.1f);
        EXPECT_EQ(state->bIsAttached, s.attached) << s.level;
        attaches += !was && state->bIsAttached;
        detaches += was && !state->bIsAttached;
        was = state->bIsAttached;
    }
    EXPECT_EQ(attaches, 1);
    EXPECT_EQ(detaches, 1);

    // Attached without a local skater the crowd controller reads zeros.
    Vyk::BE::GameBackEnd::sGameInfo.gameLevel = Vyk::BE::eLevel_Ferro;
    crowd->UpdateParams(0.1f);
    auto* ctl = static_cast<SFXCTL_Crowd*>(state->GetSFXCTLObject(0));
    if (ctl) {
        frame.SetCount(0);
        frame.Present();
        ctl->mBoardSpeed = 3.0f;
        ctl->UpdateParams(0.1f);
        EXPECT_EQ(ctl->mBoardSpeed, 0.0f);
    }
    delete crowd;
}

TEST_F(SoundStatesTest, EnvironmentAndEmitterStatesOwnWhatTheySoundFor) {
    CSTATEMGR_Base* base = Manager(eMM_ENVIRONMENT);
    auto* environment = static_cast<CSTATEMGR_Environment*>(base);
    auto* ambiance = new AmbianceInfo;
    CSTATE_Base* s = environment->GetFreeState(ambiance);
    ASSERT_EQ(s, environment->mAmbianceEnvironment);
    s->Attach(ambiance);
    AmbianceInfo second;
    EXPECT_EQ(environment->GetFreeState(&second), nullptr) << "a second of one type is refused";
    MusicInfo music;
    EXPECT_EQ(environment->GetFreeState(&music), environment->mMusicEnvironment);
    EnvironmentInfo other(5);
    EXPECT_EQ(environment->GetFreeState(&other), nullptr) << "only the two types have states";
    EXPECT_EQ(environment->GetFreeState(nullptr), nullptr);
    s->Detach();
    EXPECT_EQ(static_cast<CSTATE_Environment*>(s)->mpEnvironmentInfo, nullptr) << "freed on detach";
    s->Attach(new AmbianceInfo);  // the destructor frees one still held
    delete base;

    CSTATEMGR_Base* emitters = Manager(eMM_EMITTER);
    for (int i = 0; i < CSTATEMGR_Emitter::kNumEmitters; ++i) {
        CSTATE_Base* e = emitters->GetFreeState(nullptr);
        ASSERT_NE(e, nullptr) << i;
        e->Attach(new tEmitterInfo);
    }
    EXPECT_EQ(emitters->GetFreeState(nullptr), nullptr) << "five at once";
    delete emitters;
}

// The player state with its controllers, attached on the scripted frame, blocks on the controllers.
class PlayerControllersTest : public SoundStatesTest {
protected:
    void SetUp() override {
        SoundStatesTest::SetUp();
        manager = Manager(eMM_PLAYER);
        state = manager->m_pHeadStateObj;
        physics = static_cast<SFXCTL_PlayerPhysics*>(state->GetSFXCTLObject(0));
        playerPos = static_cast<SFXCTL_3DObjPos*>(state->GetSFXCTLObject(1));
        ASSERT_TRUE(physics && playerPos);
        physicsBlock.Give(physics);
        positionBlock.Give(playerPos);
        frame.Position(0, 0, 0, 5);
        frame.Present();
        manager->UpdateParams(1.0f / 30.0f);
        ASSERT_TRUE(state->bIsAttached);
    }
    void TearDown() override {
        delete manager;
        SoundStatesTest::TearDown();
    }
    void Step() {
        frame.Present();
        manager->UpdateParams(1.0f / 30.0f);
    }
    CSTATEMGR_Base* manager = nullptr;
    CSTATE_Base* state = nullptr;
    SFXCTL_PlayerPhysics* physics = nullptr;
    SFXCTL_3DObjPos* playerPos = nullptr;
    SoundTestBlock physicsBlock, positionBlock;
};

TEST_F(PlayerControllersTest, TheBoardSpeedAndWheelsBecomeMixerInputs) {
    const struct {
        float speed;
        int32_t wheels;
        int32_t in0, in1, in2, in11;
    } cases[] = {
        {1.0f, 4, 23592, 3932, 0, 32767},
        {2.0f, 3, 32767, 7864, 0, 24575},
        {0.0f, 0, 0, 0, 32767, 0},
        {std::numeric_limits<float>::quiet_NaN(), 1, 0, 0, 0, 8191},
        {std::numeric_limits<float>::infinity(), 2, 32767, 32767, 0, 16383},
        {-3.0f, 5, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        frame.BoardSpeed(c.speed);
        frame.WheelsDown(c.wheels);
        Step();
        EXPECT_EQ(physicsBlock.in[0], c.in0) << c.speed;
        EXPECT_EQ(physicsBlock.in[1], c.in1) << c.speed;
        EXPECT_EQ(physicsBlock.in[2], c.in2) << c.wheels;
        EXPECT_EQ(physicsBlock.in[11], c.in11) << c.wheels;
    }
}

TEST_F(PlayerControllersTest, ALandingWheelReportsTheTimeItWasInTheAir) {
    frame.Landed(false);
    for (int i = 0; i < 30; ++i) {
        frame.InAir(true, float(i + 1) / 30.0f);
        Step();
    }
    EXPECT_EQ(physicsBlock.in[3], 16383) << "air level 0.5 after 1 s";
    frame.InAir(false, 0.0f);
    frame.Landed(true);
    Step();
    for (int w = 0; w < 4; ++w) EXPECT_EQ(physics->mAirImpactLevel[w], 500) << w;
    EXPECT_EQ(physicsBlock.in[3], 0);
    Step();
    for (int w = 0; w < 4; ++w) EXPECT_EQ(physics->mAirImpactLevel[w], 0) << w << ": the next frame on the ground";
}

TEST_F(PlayerControllersTest, AnglesByTheSideOfTheSourceAndAPassingSourceFlipsItsSpeed) {
    using Ref = SFXCTL_3DObjPos::Ref2D;
    const Ref listener{{0, 1}, {0, 0}, {}};
    const struct {
        float x, z;
        int32_t angle;
    } sides[] = {{0, 5, 0}, {0, -5, 32767}, {5, 0, 16383}, {-5, 0, 49152}, {0, 0, 0}};
    for (const auto& s : sides) {
        const Ref source{{}, {s.x, s.z}, {}};
        const int32_t a = SFXCTL_3DObjPos::CalculateAngle(listener, source);
        EXPECT_TRUE(a == s.angle || 65535 - a == s.angle) << s.x << " " << s.z << ": " << a;
        if (s.angle == 0 || s.angle == 32767) { EXPECT_EQ(a, s.angle); }
    }
    const Ref left{{}, {-5, 0}, {}}, right{{}, {5, 0}, {}};
    EXPECT_EQ(SFXCTL_3DObjPos::CalculateAngle(listener, left) + SFXCTL_3DObjPos::CalculateAngle(listener, right), 65535)
        << "the two sides mirror";
    EXPECT_EQ(SFXCTL_3DObjPos::CalculateAngle({{0, 0}, {0, 0}, {}}, right), 0) << "a zero facing";

    // A source passing the skater listener (at the origin, still) along x.
    frame.Position(0, 0, 0, 0);
    SFXCTL_3DObjPos source;
    SoundTestBlock block;
    block.Give(&source);
    SoundVector3 pos{-3, 0, 1}, vel{30, 0, 0};
    source.AssignPositionVector(&pos);
    source.AssignVelocityVector(&vel);
    int passes = 0;
    int32_t previous = 0;
    for (int i = 0; i < 8; ++i) {
        frame.Present();
        const int32_t bits = block.in[15];
        source.UpdateParams(1.0f / 30.0f);
        passes += (block.in[15] & SFXCTL_3DObjPos::kSkaterPassBit) && !(bits & SFXCTL_3DObjPos::kSkaterPassBit);
        if (i > 1 && pos.x < 0) { EXPECT_LT(block.in[13], 0) << i << ": approaching"; }
        if (pos.x > 0.5f) { EXPECT_GT(block.in[13], 0) << i << ": moving away"; }
        previous = block.in[13];
        pos.x += 1.0f;
    }
    EXPECT_GT(previous, 0);
    EXPECT_EQ(passes, 1) << "bit 31 set once at the crossing and kept";
    EXPECT_NE(block.in[15] & SFXCTL_3DObjPos::kActiveBit, 0);
    source.Detach();
    source.UpdateParams(1.0f / 30.0f);
    EXPECT_EQ(block.in[0], -1) << "no source: distance -1";
    EXPECT_EQ(block.in[15] & SFXCTL_3DObjPos::kActiveBit, 0);
    EXPECT_NE(block.in[15] & SFXCTL_3DObjPos::kSkaterPassBit, 0) << "the pass bit stays";
}

TEST_F(SoundStatesTest, MasterVolumesGoOutOnTheFirstFrameAndFollowTheGameSpeed) {
    SFXObj_Master master;
    SoundTestBlock block;
    block.Give(&master);
    master.InitSFX();  // as the main state's attach does: output on
    PresentedAudioFrame f;
    SetPresentedAudioFrame(f);
    master.UpdateParams(1.0f / 30.0f);
    std::vector<std::string> sent;
    for (uint32_t i = 0; i < GetSoundGlobalSetCount(); ++i) sent.push_back(GetSoundGlobalSet(i)->name);
    EXPECT_EQ(sent, (std::vector<std::string>{"Master_sfx_volume", "Master_amb_volume", "Master_system_volume_Fe", "Pitch_scaler"}));
    ClearSoundGlobalSets();
    master.UpdateParams(1.0f / 30.0f);
    EXPECT_EQ(GetSoundGlobalSetCount(), 1u) << "unchanged volumes are not sent again";

    const struct {
        float speed;
        bool replay;
        int32_t in4, in5, in7, pitch;
    } cases[] = {
        {0.5f, false, 16383, 0, 0, 50},   {2.0f, false, 32767, 8191, 0, 200}, {1.0f, false, 32767, 0, 0, 100},
        {0.0f, true, 100, 0, 32767, 0},   {0.0f, false, 100, 0, 0, 0},        {std::numeric_limits<float>::quiet_NaN(), false, 100, 0, 0, 0},
    };
    for (const auto& c : cases) {
        f.gameSpeed = c.speed;
        f.inReplay = c.replay;
        SetPresentedAudioFrame(f);
        ClearSoundGlobalSets();
        master.UpdateParams(1.0f / 30.0f);
        EXPECT_EQ(block.in[4], c.in4) << c.speed;
        EXPECT_EQ(block.in[5], c.in5) << c.speed;
        EXPECT_EQ(block.in[7], c.in7) << c.speed;
        EXPECT_EQ(block.in[0], c.replay ? 32767 : 0) << c.speed;
        ASSERT_EQ(GetSoundGlobalSetCount(), 1u);
        EXPECT_EQ(GetSoundGlobalSet(0)->value, c.pitch) << c.speed;
    }
    EXPECT_EQ(block.in[8], 1000);
    EXPECT_EQ(block.in[2], 32767) << "full volume without a profile";
}

TEST_F(SoundStatesTest, PauseFlagsSwitchOnlyWhatChanged) {
    auto* music = dizov::SingletonHolder<MusicSystem>::Create(dizov::kMemCategory_Audio);
    auto* speech = dizov::SingletonHolder<VykSpeechSystem>::Create(dizov::kMemCategory_Audio);
    SFXObj_Pause pause;
    SoundTestBlock block;
    block.Give(&pause);
    pause.InitSFX();
    const auto names = [] {
        std::string s;
        for (uint32_t i = 0; i < GetSoundGlobalSetCount(); ++i)
            s += std::string(s.empty() ? "" : " ") + GetSoundGlobalSet(i)->name + "=" + std::to_string(GetSoundGlobalSet(i)->value);
        ClearSoundGlobalSets();
        return s;
    };
    pause.ApplyPauseFlags(kPAUSE_FLAG_AUDIO_MUSIC);
    EXPECT_EQ(names(), "") << "music alone leaves the sound interface's switches";
    EXPECT_TRUE(music->IsPaused());
    EXPECT_EQ(block.in[0], 0);
    pause.ApplyPauseFlags(0);
    EXPECT_FALSE(music->IsPaused());
    pause.ApplyPauseFlags(kPAUSE_FLAG_AUDIO_SYSTEM | kPAUSE_FLAG_AUDIO_SPEECH);
    EXPECT_EQ(names(), "Pause_on_off=1 Pause_on_off_Fe=1");
    EXPECT_TRUE(speech->IsPaused() && music->IsPaused());
    EXPECT_EQ(speech->GetQueueClears(), 1u);
    EXPECT_EQ(block.in[0], 32767);
    pause.ApplyPauseFlags(kPAUSE_FLAG_AUDIO_SYSTEM | kPAUSE_FLAG_AUDIO_SPEECH);
    EXPECT_EQ(names(), "") << "nothing changed";
    pause.ApplyPauseFlags(0);
    EXPECT_EQ(names(), "Pause_on_off=0 Pause_on_off_Fe=0") << "resumed in one frame";
    EXPECT_FALSE(music->IsPaused());
    pause.ApplyPauseFlags(kPAUSE_FLAG_AUDIO_SFX | kPAUSE_FLAG_AUDIO_AMBIANCE);
    EXPECT_EQ(names(), "Pause_on_off_sfx=1 Pause_on_off_sfx_Fe=1 Pause_on_off_amb=1");
    dizov::SingletonHolder<VykSpeechSystem>::Destroy();
    dizov::SingletonHolder<MusicSystem>::Destroy();
}

}  // namespace
