#include <gtest/gtest.h>

#include <string>

#include "AudioTestSupport.h"
#include "audiocore/AudioCore.h"
#include "audiocore/ZtPatchManager.h"
#include "platform/ax/AXHost.h"
#include "platform/os/Host.h"
#include "rod9/Mivo.h"
#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/plugins/GainPlugIns.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using Vyk::Audio::AudioCore;
namespace core = zt::audio::core;

void Discard(const int16_t*, uint32_t, void*) {}

// The module banks' stream pool needs the file system's manager: made once, destroyed at the end.
class ManagerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        ASSERT_NE(zt::core::filesys::Manager::CreateInstance(options), nullptr);
    }
    void TearDown() override { zt::core::filesys::Manager::DestroyInstance(); }
};
[[maybe_unused]] ::testing::Environment* const gManagerEnvironment =
    ::testing::AddGlobalTestEnvironment(new ManagerEnvironment);

// Lets the output thread run `n` audio frames of the virtual clock (3 ms each): it runs the
// queued commands with its mix.
void Frames(int n) {
    for (int i = 0; i < n; ++i) platform::os::AdvanceClock(182250);
}

class AudioCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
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
        return static_cast<core::GainFader*>(AudioCore::GetMasterPatch()->GetMaster()->GetGainFaderPlugin());
    }
    zt::audio::core::test::CountingAllocator heap;
};

TEST_F(AudioCoreTest, TheCoreStartsTheMasteringVoiceAtItsRateAndModeAndCullsNothing) {
    AudioCore::InitializeAudioCore(Vyk::Audio::GetGameSamplePlayerFactory());
    ASSERT_TRUE(AudioCore::IsInitialized());
    EXPECT_TRUE(AudioCore::IsOutputEnabled());
    EXPECT_EQ(AudioCore::GetFailedStep(), nullptr);
    core::System* system = AudioCore::GetSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->mCpuLoadLimit, 100.0f);
    Vyk::Audio::VoiceBuilder::MasterVoiceWrapper* master = AudioCore::GetMasterPatch()->GetMaster();
    ASSERT_NE(master->mpVoice, nullptr);
    EXPECT_STREQ(master->mpVoice->mpName, "Master");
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
    EXPECT_EQ(AudioCore::GetSystem()->GetMasteringSubMix(), AudioCore::GetMasterPatch()->GetMaster()->GetSubMixPlugin());
}

}  // namespace
