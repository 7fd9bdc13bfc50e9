// The game's sample players over the demo disc's voice patches: which class a request gets, the
// play request, the outputs before the engine starts it, pause and resume, the hardware filter,
// the requests that get no player, and a software or hardware player's wet send heard through the
// two reverbs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "PatchTestSupport.h"
#include "audiocore/AudioCore.h"
#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/VykSamplePlayerFactory.h"
#include "platform/ax/AXHost.h"
#include "platform/os/Host.h"
#include "dulk/System.h"
#include "rod9/Mivo.h"
#include "tests/support/TestDisc.h"
#include "tests/support/ConsoleHeap.h"
#include "tools/audio/MivoAssembler.h"
#include "tools/audio/SampleWriter.h"
#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"

namespace {

using namespace Vyk::Audio;
namespace core = zt::audio::core;
namespace audio = corvalo::tools::audio;

[[maybe_unused]] ::testing::Environment* const gDiscEnvironment =
    ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

void Discard(const int16_t*, uint32_t, void*) {}

// Output frames of 3 ms on the virtual clock; the output thread runs the queued commands.
void Frames(int n) {
    for (int i = 0; i < n; ++i) platform::os::AdvanceClock(182250);
}

float Attribute(core::PlugIn* plugIn, int32_t index) {
    float v = -1.0f;
    plugIn->GetAttribute(index, &v);
    return v;
}

class SamplePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(corvalo::test::MountPatchDisc());
        platform::ax::SetOutputSink(&Discard, nullptr);
        AudioCore::SetBaseAllocator(&heap);
        AudioCore::InitializeAudioCore(GetGameSamplePlayerFactory());
        ASSERT_TRUE(AudioCore::IsOutputEnabled());
    }
    void TearDown() override {
        core::System* engine = AudioCore::GetSystem();
        engine->Lock();
        for (Rod9::IMivoSamplePlayer* p : players) p->Release();
        engine->Unlock();
        AudioCore::ShutDownAudioCore();
        for (const auto& [block, size] : placed) corvalo::test::ConsoleHeap::Get().Free(block, size);
        AudioCore::SetBaseAllocator(nullptr);
        platform::ax::SetOutputSink(nullptr, nullptr);
        EXPECT_EQ(heap.live.load(), 0) << "every player's patch and memory went back";
    }
    // A request as the player component makes it: the sample, priority 50, the entry's azimuth
    // in 1/65536 turns and the request's inputs.
    VykSamplePlayer* Create(const std::vector<uint8_t>& sample, std::vector<MivoDef::PlayerInputState> inputs = {},
                            int32_t offset = 0, int32_t azimuth = 8192) {
        samples.push_back(sample);
        return CreateAt(samples.back().data(), inputs, offset, azimuth);
    }
    // The same with the sample in console memory, where a hardware voice can read it.
    VykSamplePlayer* CreateInConsoleMemory(const std::vector<uint8_t>& sample) {
        void* block = corvalo::test::ConsoleHeap::Get().Alloc(sample.size(), "test sample", 0, 32, 0);
        if (!block) return nullptr;
        placed.push_back({block, sample.size()});
        std::memcpy(block, sample.data(), sample.size());
        return CreateAt(static_cast<const uint8_t*>(block), {}, 0, 8192);
    }
    VykSamplePlayer* CreateAt(const uint8_t* sample, std::vector<MivoDef::PlayerInputState> inputs, int32_t offset, int32_t azimuth) {
        core::System* engine = AudioCore::GetSystem();
        engine->Lock();
        Rod9::IMivoSamplePlayer* p = GetGameSamplePlayerFactory()->CreateInstance(
            sample, 50, &azimuth, nullptr, offset, Rod9::MivoPlayerInputAccessor(uint32_t(inputs.size()), inputs.data()));
        engine->Unlock();
        if (p) players.push_back(p);
        return static_cast<VykSamplePlayer*>(p);
    }
    static MivoDef::PlayerInputState Input(int32_t type, int32_t value) {
        MivoDef::PlayerInputState s{};
        s.type = uint8_t(type);
        s.value = value;
        return s;
    }
    corvalo::test::ConsoleCountingAllocator heap;
    std::vector<std::vector<uint8_t>> samples;  // kept while their players play
    std::vector<Rod9::IMivoSamplePlayer*> players;
    std::vector<std::pair<void*, size_t>> placed;  // console memory of CreateInConsoleMemory
};

std::vector<uint8_t> Sine(uint8_t channels, uint8_t codec = audio::kCodecP6B0, double seconds = 0.5) {
    return audio::SynthSample('s', 440.0, seconds, 0.5, 32000, codec, channels);
}

TEST(SamplePlayerChoice, CodecChannelsAndTypeChooseTheClass) {
    struct Case {
        uint8_t codec, channels;
        int32_t type;
        bool player;
        ePlayerClass expected;
    };
    const Case cases[] = {
        {audio::kCodecP6B0, 1, ePlayerType_Undefined, true, ePlayerClass_Sw_1Ch_Pan},
        {audio::kCodecP6B0, 1, ePlayerType_Crowds, true, ePlayerClass_Sw_1Ch_Dry_Send},
        {audio::kCodecP6B0, 1, ePlayerType_Amb_Random, true, ePlayerClass_Sw_1Ch_Pan_Low},
        {audio::kCodecXas1, 1, ePlayerType_Grind, true, ePlayerClass_Sw_1Ch_Pan},
        {audio::kCodecP6B0, 2, ePlayerType_Crowds, true, ePlayerClass_Sw_2Ch},
        {audio::kCodecP6B0, 4, ePlayerType_Amb_Main, true, ePlayerClass_Sw_4Ch},
        {audio::kCodecP6B0, 4, ePlayerType_Crowds_4ch, true, ePlayerClass_Sw_4Ch_Pan},
        {audio::kCodecGcAdpcm, 1, ePlayerType_Crowds, true, ePlayerClass_Hw},
        {audio::kCodecGcAdpcm, 3, ePlayerType_Undefined, true, ePlayerClass_Hw},
        {audio::kCodecP6B0, 3, ePlayerType_Undefined, false, ePlayerClass_Hw},
        {audio::kCodecP6B0, 6, ePlayerType_Amb_Main, false, ePlayerClass_Hw},
    };
    for (const Case& c : cases) {
        ePlayerClass got = ePlayerClass(-1);
        EXPECT_EQ(VykSamplePlayerFactory::ChoosePlayerClass(c.codec, c.channels, c.type, &got), c.player)
            << int(c.codec) << " " << int(c.channels) << " " << c.type;
        if (c.player) { EXPECT_EQ(got, c.expected) << int(c.codec) << " " << int(c.channels) << " " << c.type; }
    }
}

TEST(SamplePlayerChoice, TheLastInputOfTheFirstUserTypeIsTheType) {
    MivoDef::PlayerInputState in[4]{};
    in[0].type = uint8_t(Rod9::PLAYER_INPUT_USER_FIRST), in[0].value = 3;
    in[1].type = uint8_t(Rod9::PLAYER_INPUT_VOL), in[1].value = 25;
    in[2].type = uint8_t(Rod9::PLAYER_INPUT_USER_FIRST), in[2].value = 25;
    in[3].type = uint8_t(Rod9::PLAYER_INPUT_USER_FIRST + 1), in[3].value = 1;
    EXPECT_EQ(VykSamplePlayerFactory::SafeGetType(Rod9::MivoPlayerInputAccessor(4, in)), 25);
    EXPECT_EQ(VykSamplePlayerFactory::SafeGetType(Rod9::MivoPlayerInputAccessor(2, in)), 3);
    EXPECT_EQ(VykSamplePlayerFactory::SafeGetType(Rod9::MivoPlayerInputAccessor(0, nullptr)), 0);
    EXPECT_EQ(VykSamplePlayerFactory::SafeGetType(Rod9::MivoPlayerInputAccessor(1, in + 1)), 0) << "no type input: type 0";
}

TEST(SamplePlayerRequest, ANegativeOffsetIsSentAsZeroAndTheRestAsTheRuntimeGaveThem) {
    const char text[] = "data\\audio\\MIVO\\fe.ast";
    const uint8_t sample[16] = {};
    for (const auto& [offset, expected] : {std::pair{-1, 0.0}, std::pair{-70000, 0.0}, std::pair{0, 0.0}, std::pair{4096, 4096.0}}) {
        core::Param params[SwSamplePlayer::kPlayParams];
        SwSamplePlayer::FillPlayRequest(params, sample, text, offset);
        EXPECT_EQ(params[1].GetDouble(), expected) << offset;
        EXPECT_EQ(params[0].GetDouble(), 0.0);
        EXPECT_EQ(params[3].GetPString(), text);
        EXPECT_EQ(params[4].GetPointer(), sample);
        EXPECT_EQ(params[7].GetGuid(), 0x4D49564Fu) << "\"MIVO\"";
        EXPECT_EQ(params[8].GetFloat(), 1.0f);
    }
}

TEST_F(SamplePlayerTest, EachRequestGetsItsClassWithItsPatchAndOneChannelUndefinedIsPanned) {
    struct Case {
        uint8_t channels, codec;
        int32_t type;
        ePlayerClass expected;
        const char* voice;
    };
    const Case cases[] = {
        {1, audio::kCodecP6B0, -1, ePlayerClass_Sw_1Ch_Pan, "MivoPlayer1_Pan"},
        {1, audio::kCodecP6B0, ePlayerType_Crowds, ePlayerClass_Sw_1Ch_Dry_Send, "MivoPlayer1_DrySend"},
        {1, audio::kCodecP6B0, ePlayerType_Amb_Random, ePlayerClass_Sw_1Ch_Pan_Low, "MivoPlayer1_Low_Pan"},
        {2, audio::kCodecP6B0, -1, ePlayerClass_Sw_2Ch, "MivoPlayer2"},
        {4, audio::kCodecP6B0, ePlayerType_Amb_Main, ePlayerClass_Sw_4Ch, "MivoPlayer4"},
        {4, audio::kCodecP6B0, ePlayerType_Crowds_4ch, ePlayerClass_Sw_4Ch_Pan, "MivoPlayer4_Pan"},
        {1, audio::kCodecGcAdpcm, -1, ePlayerClass_Hw, "HwMivoPlayer"},
    };
    for (const Case& c : cases) {
        std::vector<MivoDef::PlayerInputState> inputs;
        if (c.type >= 0) inputs.push_back(Input(Rod9::PLAYER_INPUT_USER_FIRST, c.type));
        VykSamplePlayer* p = Create(Sine(c.channels, c.codec), inputs);
        ASSERT_NE(p, nullptr) << c.voice;
        EXPECT_EQ(p->GetPlayerClass(), c.expected) << c.voice;
        EXPECT_STREQ(PlayerPatchName(p->GetPlayerClass()), c.voice);
        ASSERT_NE(p->mpVoice, nullptr);
        EXPECT_STREQ(p->mpVoice->mpName, c.voice) << "the voice of the class's patch";
        EXPECT_EQ(p->mType, c.type < 0 ? ePlayerType_Undefined : c.type);
        EXPECT_DOUBLE_EQ(p->mSampleLength, 0.5);
    }
    auto* pan = static_cast<SwSamplePlayer*>(players[0]);
    EXPECT_NE(pan->mpSendWet, nullptr);
    EXPECT_NE(pan->mpSendDry, nullptr);
    EXPECT_NE(pan->mpPan, nullptr);
    EXPECT_EQ(pan->mpHighPass, nullptr) << "no player patch has a high-pass";
    EXPECT_NE(static_cast<SwSamplePlayer*>(players[2])->mpLowPass, nullptr);
    EXPECT_EQ(static_cast<SwSamplePlayer*>(players[4])->mpPan, nullptr) << "MivoPlayer4 has no panner";
}

TEST_F(SamplePlayerTest, ThreeChannelsOrAFailedAllocationGiveNoPlayerAndLeaveNothing) {
    EXPECT_EQ(Create(Sine(3)), nullptr);
    EXPECT_EQ(Create(Sine(6)), nullptr);
    const int before = heap.live.load();
    // Every allocation of a player in turn refused: no player, and nothing of it left.
    for (int granted = 0;; ++granted) {
        heap.failAfter = granted;
        VykSamplePlayer* p = Create(Sine(1));
        heap.failAfter = -1;
        if (p) {
            EXPECT_GT(granted, 1) << "a player needs its own memory and its patch's";
            break;
        }
        EXPECT_EQ(heap.live.load(), before) << "after " << granted << " allocations granted";
        ASSERT_LT(granted, 100);
    }
}

TEST_F(SamplePlayerTest, BeforeTheEngineStartsTheRequestThePlayerReportsPlayingNothingPlayedAndAllLeft) {
    for (uint8_t codec : {audio::kCodecP6B0, audio::kCodecGcAdpcm}) {
        VykSamplePlayer* p = Create(Sine(1, codec, 1.25));
        ASSERT_NE(p, nullptr);
        int32_t out[Rod9::kPlayerOutputWords];
        for (int32_t& o : out) o = 77;
        p->GetOutputs(Rod9::kPlayerOutputWords, out);
        EXPECT_EQ(out[0], 1) << "playing";
        EXPECT_EQ(out[1], 1250) << "the whole length left, in milliseconds";
        EXPECT_EQ(out[2], 0) << "nothing played";
        for (int i = 3; i < Rod9::kPlayerOutputWords; ++i) EXPECT_EQ(out[i], 0);
        EXPECT_GE(p->mRequestHandle, 1.0f) << "the play request's id";
    }
    auto* p = Create(Sine(1, audio::kCodecP6B0, 1.0));
    Frames(40);  // 0.12 s
    int32_t out[3];
    p->GetOutputs(3, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_GT(out[2], 50) << "started: time played";
    EXPECT_NEAR(out[1] + out[2], 1000, 2);
}

TEST_F(SamplePlayerTest, PauseAndUnpauseBringBackTheLastPitchVolumeDryAndWetLevels) {
    auto* p = static_cast<SwSamplePlayer*>(Create(Sine(1)));
    ASSERT_NE(p, nullptr);
    core::System* engine = AudioCore::GetSystem();
    engine->Lock();
    p->SetInput(Rod9::PLAYER_INPUT_PITCHMULT, 8192);
    p->SetInput(Rod9::PLAYER_INPUT_VOL, 16384);
    p->SetInput(Rod9::PLAYER_INPUT_DRYLEVEL, 32767);
    p->SetInput(Rod9::PLAYER_INPUT_FXWET0, 8192);
    p->SetInput(Rod9::PLAYER_INPUT_USER_FIRST, 12345);  // ignored
    engine->Unlock();
    Frames(4);
    const float vol = 16384.0f / 32767.0f, wet = 8192.0f / 32767.0f;
    EXPECT_FLOAT_EQ(Attribute(p->mpResample, 0), 2.0f);
    EXPECT_FLOAT_EQ(Attribute(p->mpSendDry, 0), vol);
    EXPECT_FLOAT_EQ(Attribute(p->mpSendWet, 0), vol * wet);
    engine->Lock();
    p->Pause();
    engine->Unlock();
    Frames(4);
    EXPECT_EQ(p->mPauseState, VykSamplePlayer::PAUSESTATE_PAUSED);
    EXPECT_EQ(Attribute(p->mpResample, 0), 0.0f);
    EXPECT_EQ(Attribute(p->mpSendDry, 0), 0.0f);
    EXPECT_EQ(Attribute(p->mpSendWet, 0), 0.0f);
    engine->Lock();
    p->Unpause();
    engine->Unlock();
    Frames(4);
    EXPECT_EQ(p->mPauseState, VykSamplePlayer::PAUSESTATE_UNPAUSED);
    EXPECT_FLOAT_EQ(Attribute(p->mpResample, 0), 2.0f);
    EXPECT_FLOAT_EQ(Attribute(p->mpSendDry, 0), vol);
    EXPECT_FLOAT_EQ(Attribute(p->mpSendWet, 0), vol * wet);
}

std::vector<double> gHeard;  // both channels of the output, interleaved, in full scale
void Hear(const int16_t* samples, uint32_t frames, void*) {
    for (uint32_t i = 0; i < 2 * frames; ++i) gHeard.push_back(samples[i] / 32768.0);
}

// A noise burst on a player's wet send alone (no dry share) reaches the master only through the
// reverbs, each fed by its own input gain on the effects' send bus: half the gain leaves that
// reverb's tail 6 dB down, none leaves the output silent. Each reverb is heard with the other's
// gain at 0, so a send bus that fed a reverb past its gain would show in every row.
TEST_F(SamplePlayerTest, EachReverbsInputGainScalesItsTailAndNoGainLeavesSilence) {
    VoiceBuilder::Global_Patch* patch = AudioCore::GetMasterPatch();
    ASSERT_TRUE(patch && patch->mZtPatch);
    core::System* engine = AudioCore::GetSystem();
    platform::ax::SetOutputSink(&Hear, nullptr);
    // Both reverbs stopped long enough for their lines to clear, then ringing with the given gains.
    const auto reverbsWith = [&](float globalIn, float localIn) {
        engine->Lock();
        patch->Set_ReverbGlobal_ReverbModel1_Reverb_time(0.0f);
        patch->Set_ReverbLocal_ReverbModel1_Reverb_time(0.0f);
        patch->Update();
        engine->Unlock();
        Frames(20);
        engine->Lock();
        patch->Set_ReverbGlobal_ReverbModel1_Reverb_time(2.0f);
        patch->Set_ReverbLocal_ReverbModel1_Reverb_time(1.0f);
        patch->Set_ReverbGlobal_Send_Gain(0.6f);
        patch->Set_ReverbLocal_Send_Gain(0.6f);
        patch->Set_ReverbGlobal_Input_Gain(globalIn);
        patch->Set_ReverbLocal_Input_Gain(localIn);
        patch->Update();
        engine->Unlock();
        Frames(20);
    };
    // The RMS of the output from 0.15 s to 0.45 s after a 40 ms burst starts: its tail alone. A
    // software player's wet send reaches "ReverbSend" itself; a hardware player's goes out on the
    // first effect bus and comes back through "reverb_send".
    const auto tail = [&](uint8_t codec) {
        gHeard.clear();
        const std::vector<uint8_t> burst = audio::SynthSample('n', 0.0, 0.04, 0.7, 32000, codec, 1);
        VykSamplePlayer* p = codec == audio::kCodecGcAdpcm ? CreateInConsoleMemory(burst) : Create(burst);
        if (!p) return -1.0;
        engine->Lock();
        p->SetInput(Rod9::PLAYER_INPUT_VOL, 32767);
        p->SetInput(Rod9::PLAYER_INPUT_DRYLEVEL, 0);
        p->SetInput(Rod9::PLAYER_INPUT_FXWET0, 32767);
        engine->Unlock();
        Frames(160);
        const size_t from = 2 * size_t(0.15 * 32000), to = std::min(gHeard.size(), 2 * size_t(0.45 * 32000));
        double sum = 0.0;
        for (size_t i = from; i < to; ++i) sum += gHeard[i] * gHeard[i];
        return to > from ? std::sqrt(sum / double(to - from)) : -1.0;
    };
    const struct {
        const char* reverb;
        float full[2], half[2];  // {global, local} input gains
    } rows[] = {
        {"global", {1.0f, 0.0f}, {0.5f, 0.0f}},
        {"local", {0.0f, 1.0f}, {0.0f, 0.5f}},
    };
    const struct {
        const char* player;
        uint8_t codec;
    } players[] = {{"software", audio::kCodecP6B0}, {"hardware", audio::kCodecGcAdpcm}};
    // A hardware voice's send reaches the bus in the console's 3 ms frames and comes back in the
    // engine's 8 ms ones, so a short burst's tail moves by some 0.5 dB with where it falls between
    // them: its reading is the mean power of four bursts in a row.
    const auto tails = [&](uint8_t codec, float globalIn, float localIn) {
        double power = 0.0;
        for (int i = 0; i < 4; ++i) {
            reverbsWith(globalIn, localIn);
            const double t = tail(codec);
            if (t < 0.0) return -1.0;
            power += t * t / 4.0;
        }
        return std::sqrt(power);
    };
    for (const auto& pl : players) {
        for (const auto& r : rows) {
            const double full = tails(pl.codec, r.full[0], r.full[1]);
            const double half = tails(pl.codec, r.half[0], r.half[1]);
            ASSERT_GT(full, 1e-3) << pl.player << ", " << r.reverb << ": its tail at gain 1";
            EXPECT_NEAR(20.0 * std::log10(full / half), 6.0, 0.3) << pl.player << ", " << r.reverb << ": gain 0.5";
        }
        EXPECT_EQ(tails(pl.codec, 0.0f, 0.0f), 0.0) << pl.player << ": nothing reaches either reverb at gain 0";
    }
}

TEST_F(SamplePlayerTest, TheHardwarePlayersOneFilterTakesTheLastOfLowAndHighPass) {
    auto* p = static_cast<HwSamplePlayer*>(Create(Sine(1, audio::kCodecGcAdpcm)));
    ASSERT_NE(p, nullptr);
    core::System* engine = AudioCore::GetSystem();
    engine->Lock();
    p->SetInput(Rod9::PLAYER_INPUT_LOWPASS, 4000);
    engine->Unlock();
    Frames(4);
    EXPECT_EQ(Attribute(p->mpHwPlayer, 12), 1.0f) << "low-pass";
    EXPECT_EQ(Attribute(p->mpHwPlayer, 13), 4000.0f);
    engine->Lock();
    p->SetInput(Rod9::PLAYER_INPUT_HIGHPASS, 300);
    p->SetInput(Rod9::PLAYER_INPUT_VOL, 32767);
    engine->Unlock();
    Frames(4);
    EXPECT_EQ(Attribute(p->mpHwPlayer, 12), 2.0f) << "high-pass after low-pass";
    EXPECT_EQ(Attribute(p->mpHwPlayer, 13), 300.0f);
    EXPECT_FLOAT_EQ(Attribute(p->mpHwPlayer, 2), 0.8f) << "full volume is 0.8 on the hardware voice";
    engine->Lock();
    p->Pause();
    engine->Unlock();
    Frames(4);
    EXPECT_EQ(Attribute(p->mpHwPlayer, 0), 1.0f);
}

TEST_F(SamplePlayerTest, AOneChannelPlayerTurnsItsPannerByAzimuthAndOffsetAroundTheCircle) {
    auto* p = static_cast<SwSamplePlayer*>(Create(Sine(1), {}, 0, 16384));
    ASSERT_NE(p, nullptr);
    Frames(4);
    EXPECT_FLOAT_EQ(Attribute(p->mpPan, 0), 90.0f) << "a quarter turn";
    const int32_t offset = 8192;
    core::System* engine = AudioCore::GetSystem();
    engine->Lock();
    p->SetAzimuth(65536 - 4096, &offset);
    engine->Unlock();
    Frames(4);
    EXPECT_FLOAT_EQ(Attribute(p->mpPan, 0), 22.5f) << "past a whole turn, wrapped";
}

// A one-class bank from the bank writer, its player's first input the designer's type (25,
// crowds): the runtime asks the game's factory, which gives the dry-send player.
TEST_F(SamplePlayerTest, ABanksPlayerWithATypeInputGetsThePlayerOfThatTypeFromTheRuntime) {
    const audio::Assembled csi = audio::BuildCsi("system T 77\nclass C 11\nglobal G 14\n");
    ASSERT_EQ(csi.error, "");
    uint8_t* csiMemory = corvalo::test::ConsoleHeap::Get().Copy(csi.image);  // kept: handles point into it
    ASSERT_EQ(Dulk::System::Subscribe(csiMemory, uint32_t(csi.image.size())), 0);
    const audio::Assembled bank = audio::BuildMivoBank(
        "interface class C 77 11\ninterface global G 77 14\nsample crowd synth:sine:440:1.0:0.5\n"
        "group g\nentry sample=crowd priority=10 azimuth=32\n"
        "module M class=C max=1\n  gone classdestructor\n  pc globalvariable handle=G\n"
        "  p player group=g count=2 type0=9 in0=25 type1=2 in1=16384\n  route pc -> p.playcontrol\n"
        "  done destroy\n  route gone -> done.triggered\nend\n",
        [](const std::string& path, std::vector<uint8_t>* out) { return audio::LoadBankSample("", path, out); });
    ASSERT_EQ(bank.error, "");
    uint8_t* bankMemory = corvalo::test::ConsoleHeap::Get().Copy(bank.image);
    const int32_t handle = SNDMIVO_addmodulebank(bankMemory, uint32_t(bank.image.size()), nullptr, 0,
                                                 [](void* image, uint32_t, uint32_t) { return image; });
    ASSERT_GT(handle, 0);
    Dulk::ClassHandle classC;
    Dulk::GlobalVariableHandle globalG;
    ASSERT_EQ(Dulk::ClassHandle::Set(&classC, {"C", 77, 11}), 0);
    ASSERT_EQ(Dulk::GlobalVariableHandle::Set(&globalG, {"G", 77, 14}), 0);
    Dulk::Parameter members[1] = {}, play;
    Dulk::Class* instance = nullptr;
    ASSERT_EQ(Dulk::Class::CreateInstance(&classC, members, &instance), 0);
    play.setInt(1);
    Dulk::GlobalVariable::Set(&globalG, &play);
    Frames(24);  // three module ticks
    VykSamplePlayer* found = nullptr;
    for (uint32_t slot = 1; slot <= 256; ++slot)
        if (Rod9::IMivoSamplePlayer* p = Rod9::PlayerOfSlot(slot)) found = static_cast<VykSamplePlayer*>(p);
    ASSERT_NE(found, nullptr) << "the module's player plays";
    EXPECT_EQ(found->GetPlayerClass(), ePlayerClass_Sw_1Ch_Dry_Send);
    EXPECT_EQ(found->mType, ePlayerType_Crowds);
    EXPECT_FLOAT_EQ(static_cast<SwSamplePlayer*>(found)->mVol, 16384.0f / 32767.0f) << "the volume input reached it";
    Dulk::Class::Release(instance);
    EXPECT_EQ(Rod9::Mivo::BeginRemoveModuleBank(handle), 0);
    for (int i = 0; i < 100 && Rod9::Mivo::IsModuleBankRemoved(handle) != 1; ++i) Frames(1);
    EXPECT_EQ(Rod9::Mivo::IsModuleBankRemoved(handle), 1);
    corvalo::test::ConsoleHeap::Get().Free(bankMemory, 0);
}

}  // namespace
