#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "PatchTestSupport.h"
#include "tests/support/AudioBands.h"
#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/AudioCore.h"
#include "audiocore/ZtPatchManager.h"
#include "platform/ax/AXHost.h"
#include "platform/os/Host.h"
#include "rod9/MivoSamplePlayer.h"
#include "tools/audio/SampleWriter.h"
#include "rod9/Mivo.h"
#include "thread/ThreadTypes.h"
#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/plugins/GainPlugIns.h"
#include "tests/support/TestDisc.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using Vyk::Audio::AudioCore;
namespace core = zt::audio::core;

void Discard(const int16_t*, uint32_t, void*) {}

// What the output played, stereo, left then right.
std::vector<int16_t> gPlayed;
void Collect(const int16_t* samples, uint32_t frames, void*) { gPlayed.insert(gPlayed.end(), samples, samples + 2 * frames); }

// One channel of the played samples from `from` on (stereo frames), in full scale.
std::vector<double> Channel(size_t from, int which) {
    std::vector<double> out;
    for (size_t i = 2 * from + size_t(which); i < gPlayed.size(); i += 2) out.push_back(gPlayed[i] / 32768.0);
    return out;
}
double Peak(const std::vector<double>& x) {
    double p = 0.0;
    for (double v : x) p = std::max(p, std::fabs(v));
    return p;
}
// The frequency of the strongest bin of a 1 Hz-step scan from 100 to 3000 Hz (Goertzel over x).
double PeakFrequency(const std::vector<double>& x) {
    double best = 0.0, bestHz = 0.0;
    for (double hz = 100.0; hz <= 3000.0; hz += 1.0) {
        const double power = corvalo::test::Goertzel(x, 0, x.size(), 32000, hz);
        if (power > best) best = power, bestHz = hz;
    }
    return bestHz;
}

// The module banks' stream pool needs the file system's manager, and the core its voice patches
// on the disc: mounted once, by the first test that needs them, taken down at the end.
[[maybe_unused]] ::testing::Environment* const gDiscEnvironment =
    ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

// Lets the output thread run `n` audio frames of the virtual clock (3 ms each): it runs the
// queued commands with its mix.
void Frames(int n) {
    for (int i = 0; i < n; ++i) platform::os::AdvanceClock(182250);
}

class AudioCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(corvalo::test::MountPatchDisc());
        platform::ax::SetOutputSink(&Discard, nullptr);
        AudioCore::SetBaseAllocator(&heap);
    }
    void TearDown() override {
        AudioCore::ShutDownAudioCore();
        AudioCore::SetBaseAllocator(nullptr);
        platform::ax::SetOutputSink(nullptr, nullptr);
        EXPECT_EQ(heap.live.load(), 0) << "every block of the audio allocators is freed";
        EXPECT_EQ(core::System::spInstance, nullptr);
    }
    core::GainFader* Fader() {
        return static_cast<core::GainFader*>(AudioCore::GetMasterPatch()->GetVoice(0)->GetGainFaderPlugin());
    }
    corvalo::test::ConsoleCountingAllocator heap;
};

TEST_F(AudioCoreTest, TheCoreStartsTheMasteringVoiceAtItsRateAndModeAndCullsNothing) {
    AudioCore::InitializeAudioCore(Vyk::Audio::GetGameSamplePlayerFactory());
    ASSERT_TRUE(AudioCore::IsInitialized());
    EXPECT_TRUE(AudioCore::IsOutputEnabled());
    EXPECT_EQ(AudioCore::GetFailedStep(), nullptr);
    core::System* system = AudioCore::GetSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->mCpuLoadLimit, 100.0f);
    Vyk::Audio::VoiceBuilder::MasterVoiceWrapper* master = AudioCore::GetMasterPatch()->GetVoice(0);
    ASSERT_NE(master->getZtVoice(), nullptr);
    EXPECT_STREQ(master->getZtVoice()->mpName, "Master");
    EXPECT_EQ(system->GetMasteringSubMix(), master->GetSubMixPlugin()) << "the mastering sub-mix is the Master voice's";
    float rate = 0.0f, mode = 0.0f;
    master->GetDacPlugin()->GetAttribute(1, &rate);
    master->GetDacPlugin()->GetAttribute(0, &mode);
    EXPECT_EQ(rate, 32000.0f);
    EXPECT_EQ(mode, 5.0f);
    EXPECT_EQ(Rod9::Mivo::GetSamplePlayerFactory(), Vyk::Audio::GetGameSamplePlayerFactory());
    EXPECT_NE(AudioCore::GetAudioAllocator(), nullptr);
    AudioCore::InitializeAudioCore(Vyk::Audio::GetGameSamplePlayerFactory());
    EXPECT_EQ(AudioCore::GetSystem(), system) << "a second start changes nothing";
}

TEST_F(AudioCoreTest, PauseFadesTheMasterToSilenceInATenthOfASecondAndResumeFadesItBack) {
    AudioCore::InitializeAudioCore(Vyk::Audio::GetGameSamplePlayerFactory());
    ASSERT_TRUE(AudioCore::IsOutputEnabled());
    AudioCore::PauseResumeMasterVoice(true);
    AudioCore::PauseResumeMasterVoice(true);
    Frames(12);
    EXPECT_EQ(Fader()->mEndGain, 0.0f);
    EXPECT_FLOAT_EQ(Fader()->mFadeTime, 0.1f);
    AudioCore::PauseResumeMasterVoice(false);
    Frames(12);
    EXPECT_EQ(Fader()->mEndGain, 1.0f);
}

// A standard player of a synthesized sample, made as the player component makes it.
class AudioCorePlayerTest : public AudioCoreTest {
protected:
    void SetUp() override {
        AudioCoreTest::SetUp();
        platform::ax::SetOutputSink(&Collect, nullptr);
        gPlayed.clear();
        AudioCore::InitializeAudioCore(Vyk::Audio::GetGameSamplePlayerFactory());
        ASSERT_TRUE(AudioCore::IsOutputEnabled());
        bytes = corvalo::tools::audio::SynthSample('s', 440.0, 2.0, 0.5);
        ASSERT_FALSE(bytes.empty());
    }
    void TearDown() override {
        if (player) {
            AudioCore::GetSystem()->Lock();
            player->Release();
            AudioCore::GetSystem()->Unlock();
        }
        AudioCoreTest::TearDown();
    }
    // `azimuth` is the bank entry's byte; the component hands it on in 1/65536 turns.
    void Play(int32_t azimuth, int32_t pitch) {
        const int32_t a = azimuth * 256, azimuths[6] = {a, a, a, a, a, a};
        core::System* system = AudioCore::GetSystem();
        system->Lock();
        player = Rod9::Mivo::GetSamplePlayerFactory()->CreateInstance(bytes.data(), 50, azimuths, nullptr, 0,
                                                                      Rod9::MivoPlayerInputAccessor(0, nullptr));
        if (player) player->SetInput(Rod9::PLAYER_INPUT_PITCHMULT, pitch);
        system->Unlock();
        ASSERT_NE(player, nullptr);
    }
    std::vector<uint8_t> bytes;
    Rod9::IMivoSamplePlayer* player = nullptr;
};

TEST_F(AudioCorePlayerTest, PitchAtUnityPlaysTheSampleAndAzimuthByte32IsTheFrontRightSpeaker) {
    Play(32, 4096);
    Frames(100);  // 0.3 s
    const std::vector<double> left = Channel(3200, 0), right = Channel(3200, 1);
    ASSERT_GT(right.size(), 6000u);
    EXPECT_NEAR(PeakFrequency(right), 440.0, 2.0);
    EXPECT_NEAR(20.0 * std::log10(Peak(right) / 0.5), 0.0, 1.0) << "the sample's level";
    EXPECT_LT(Peak(left), 0.01) << "45 degrees: nothing on the left";
}

TEST_F(AudioCorePlayerTest, PitchInput8192DoublesThePeakFrequency) {
    Play(0, 8192);
    Frames(100);
    const std::vector<double> left = Channel(3200, 0), right = Channel(3200, 1);
    EXPECT_NEAR(PeakFrequency(right), 880.0, 2.0);
    EXPECT_NEAR(PeakFrequency(left), 880.0, 2.0);
    EXPECT_NEAR(Peak(left), Peak(right), 0.02) << "azimuth 0: straight ahead, even on both sides";
}

// The chain's silence after the sample's end, while the voice decays, reaches the output as
// silence: a 0.2 s sample is heard for 0.2 s and no stale block follows it.
TEST_F(AudioCorePlayerTest, AShortSampleIsHeardForItsOwnLengthAndThenNothing) {
    bytes = corvalo::tools::audio::SynthSample('s', 880.0, 0.2, 0.5);
    Play(32, 4096);
    Frames(200);  // 0.6 s: the sample, the voice's decay and silence after it
    const std::vector<double> right = Channel(0, 1);
    size_t first = right.size(), last = 0;
    for (size_t i = 0; i < right.size(); ++i)
        if (std::fabs(right[i]) > 0.01) first = std::min(first, i), last = i;
    ASSERT_LT(first, right.size()) << "the sample was heard";
    EXPECT_NEAR(double(last + 1 - first), 6400.0, 40.0) << "6400 samples at 32 kHz";
}

TEST_F(AudioCorePlayerTest, PauseTwiceIsSilentWithinATenthOfASecondAndResumeBringsTheLevelBack) {
    Play(32, 4096);
    Frames(50);
    const double full = Peak(Channel(gPlayed.size() / 2 - 3200, 1));
    EXPECT_GT(full, 0.4);
    AudioCore::PauseResumeMasterVoice(true);
    AudioCore::PauseResumeMasterVoice(true);
    const size_t paused = gPlayed.size() / 2;
    Frames(50);
    // 0.1 s of fade plus the output's own latency (a few 8 ms passes).
    EXPECT_LT(Peak(Channel(paused + 3200 + 1024, 1)), 0.001) << "silent after the fade";
    AudioCore::PauseResumeMasterVoice(false);
    const size_t resumed = gPlayed.size() / 2;
    Frames(50);
    const std::vector<double> after = Channel(resumed + 3200 + 1024, 1);
    EXPECT_NEAR(Peak(after), full, 0.01) << "full again after the fade back";
}

TEST_F(AudioCoreTest, DisablingTakesTheMasterAwayOnceAndLeavesTheEngine) {
    AudioCore::InitializeAudioCore(Vyk::Audio::GetGameSamplePlayerFactory());
    ASSERT_TRUE(AudioCore::IsOutputEnabled());
    AudioCore::DisableAudio();
    EXPECT_FALSE(AudioCore::IsOutputEnabled());
    EXPECT_TRUE(AudioCore::IsInitialized());
    EXPECT_EQ(AudioCore::GetSystem()->GetMasteringSubMix(), nullptr);
    EXPECT_EQ(Rod9::Mivo::GetDrySubMix(), nullptr) << "no new player mixes into the sub-mix that went";
    AudioCore::DisableAudio();
    AudioCore::PauseResumeMasterVoice(true);  // nothing to fade; nothing happens
    EXPECT_NE(AudioCore::GetSystem(), nullptr);
}

// A record whose handler counts the walks that reached it.
uint32_t NoteWalked(core::Command* record) {
    ++*static_cast<int*>(record->pObject);
    return sizeof(core::Command);
}
bool PostNote(core::System* system, int* walked) {
    system->Lock();
    auto* record = static_cast<core::Command*>(system->GetCommandSlot(sizeof(core::Command)));
    if (record) *record = core::Command{&NoteWalked, walked};
    system->Unlock();
    return record != nullptr;
}

// The exit posts work after the master went (a bank's removal): its output thread, which walked
// the commands, ended with it, so the waiting caller walks them.
TEST_F(AudioCoreTest, WhatIsPostedAfterTheOutputThreadEndedIsWalkedByTheWaitingCaller) {
    AudioCore::InitializeAudioCore(Vyk::Audio::GetGameSamplePlayerFactory());
    core::System* system = AudioCore::GetSystem();
    ASSERT_NE(system, nullptr);
    ASSERT_NE(*system->mpDeRuvavEdidThreadId, Qe::Thread::kThreadIdInvalid) << "an output thread walks the commands";
    int walkedBefore = 0;
    ASSERT_TRUE(PostNote(system, &walkedBefore));
    Frames(4);
    EXPECT_EQ(walkedBefore, 1) << "the output thread's walk";

    AudioCore::DisableAudio();
    for (int i = 0; i < 100 && *system->mpDeRuvavEdidThreadId != Qe::Thread::kThreadIdInvalid; ++i) Frames(1);
    ASSERT_EQ(*system->mpDeRuvavEdidThreadId, Qe::Thread::kThreadIdInvalid) << "the output thread ended with the master";
    int walked = 0;
    ASSERT_TRUE(PostNote(system, &walked));
    Frames(10);
    EXPECT_EQ(walked, 0) << "no thread walks the commands any more";
    // The thread's last step after its release is to let the walk go: bounded, never timed.
    for (int i = 0; i < 2000 && walked == 0; ++i) {
        AudioCore::WalkCommandsWhileDisabled();
        if (walked == 0) Qe::Thread::ThreadSleep(1);
    }
    EXPECT_EQ(walked, 1);
    AudioCore::WalkCommandsWhileDisabled();
    EXPECT_EQ(walked, 1) << "a record is walked once";
}

TEST_F(AudioCoreTest, AStepThatCannotStartIsReportedAndTheGameRunsSilentWithNothingLeft) {
    // Refusing the n-th block of the audio allocators fails one start-up step after another.
    bool sawLaterStep = false;
    for (int granted = 0; granted < 64; ++granted) {
        heap.failAfter = granted;
        AudioCore::InitializeAudioCore(Vyk::Audio::GetGameSamplePlayerFactory());
        heap.failAfter = -1;
        if (AudioCore::IsInitialized()) {
            AudioCore::ShutDownAudioCore();
            break;
        }
        ASSERT_NE(AudioCore::GetFailedStep(), nullptr) << granted;
        if (std::string(AudioCore::GetFailedStep()) != "the audio engine") sawLaterStep = true;
        EXPECT_EQ(AudioCore::GetSystem(), nullptr) << granted;
        EXPECT_EQ(AudioCore::GetMasterPatch(), nullptr) << granted;
        EXPECT_EQ(AudioCore::GetPatchMan(), nullptr) << granted;
        EXPECT_EQ(heap.live.load(), 0) << granted;
        AudioCore::DisableAudio();
        AudioCore::PauseResumeMasterVoice(false);
    }
    EXPECT_TRUE(sawLaterStep) << "a step after the engine's was failed too";
}

TEST_F(AudioCoreTest, TheCoreStartsAgainAfterItsShutDown) {
    AudioCore::InitializeAudioCore(Vyk::Audio::GetGameSamplePlayerFactory());
    ASSERT_TRUE(AudioCore::IsInitialized());
    AudioCore::ShutDownAudioCore();
    EXPECT_FALSE(AudioCore::IsInitialized());
    EXPECT_EQ(AudioCore::GetAudioAllocator(), nullptr);
    AudioCore::InitializeAudioCore(Vyk::Audio::GetGameSamplePlayerFactory());
    ASSERT_TRUE(AudioCore::IsInitialized());
    EXPECT_EQ(AudioCore::GetSystem()->GetMasteringSubMix(), AudioCore::GetMasterPatch()->GetVoice(0)->GetSubMixPlugin());
    EXPECT_EQ(Rod9::Mivo::GetDrySubMix(), AudioCore::GetMasterPatch()->GetVoice(0)->GetSubMixPlugin())
        << "new players mix into the new Master";
}

}  // namespace

