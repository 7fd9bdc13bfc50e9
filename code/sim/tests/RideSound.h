#pragma once
// The game sound of a ride, heard in process: the audio engine with the demo disc's banks, mix
// map and grain recordings, the audio system brought into game play as the game brings it, and at
// each sound frame the simulation's newest audio record restored through the presentation's
// restoreable and handed to AudioSystem::Update, as the presentation does. The engine's output
// runs on the virtual clock beside the simulation's timer; what it plays is kept, and each sound
// frame notes how many samples had played by then, so a step maps onto the samples without any
// host time.
//
//   RideSound sound;  ASSERT_TRUE(sound.Start(dataMan));  ... after every second step: sound.Hear(at);

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "audiocore/AudioCore.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/SFXObj/SkaterSoundBase.h"
#include "code/pres/restoreables/PresRestoreables.h"
#include "dataman/DataMan.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "platform/ax/AXHost.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"

namespace simride {

class RideSound {
public:
    static constexpr uint32_t kRate = 32000;
    static constexpr uint32_t kAudioProviderID = 4;  // the simulation's audio record
    static constexpr float kFrameSeconds = 1.0f / 30.0f;

    RideSound() = default;
    RideSound(const RideSound&) = delete;
    RideSound& operator=(const RideSound&) = delete;
    ~RideSound() { Stop(); }

    // The demo disc's sound files beside the ride's disc, the engine and the audio system in game
    // play. False (with a failure) when any of it does not come up.
    bool Start(DataSystem::DataMan* dataMan) {
        namespace fs = std::filesystem;
        const fs::path audio = fs::path(CORVALO_DEMO_DISC) / "data" / "audio";
        for (const auto& entry : fs::recursive_directory_iterator(audio)) {
            if (!entry.is_directory()) continue;
            corvalo::test::CopyHostFilesToDisc(entry.path(), "vaultdisc/data/audio/" + fs::relative(entry.path(), audio).string());
        }
        corvalo::test::CopyHostFilesToDisc(audio, "vaultdisc/data/audio");
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "vaultdisc").string());  // the file table again
        mDataMan = dataMan;
        mDataMan->RegisterIRestoreable(kAudioProviderID, &mRecord);
        platform::ax::SetOutputSink(&Collect, this);
        Vyk::Audio::AudioCore::InitializeAudioCore(Vyk::Audio::GetGameSamplePlayerFactory());
        mCore = true;
        if (!Vyk::Audio::AudioCore::IsOutputEnabled()) {
            ADD_FAILURE() << "the audio engine's output did not start";
            return false;
        }
        using dizov::SingletonHolder;
        Vyk::Audio::AudioAssetManager* assets = SingletonHolder<Vyk::Audio::AudioAssetManager>::Create(dizov::kMemCategory_Audio);
        if (!assets) {
            ADD_FAILURE() << "no audio asset manager";
            return false;
        }
        assets->mFileLoader = dizov::FileLoaderHolder::Get();
        assets->mAllocator = Vyk::Audio::AudioCore::GetAudioAllocator();
        mAudio = SingletonHolder<Vyk::Audio::AudioSystem>::Create(dizov::kMemCategory_Audio);
        SingletonHolder<Vyk::Audio::AudioNIS>::Create(dizov::kMemCategory_Audio);
        if (!mAudio) {
            ADD_FAILURE() << "no audio system";
            return false;
        }
        mAudio->Initialize();
        SingletonHolder<Vyk::Audio::MicrophoneMan>::Create(dizov::kMemCategory_Audio);
        mAudio->LoadGlobalData();
        mAudio->EnterWorld();
        mAudio->EnterGamePlay();
        Vyk::Audio::ClearSkaterSounds();
        mAudio->Update(0.0f, {});  // the switch into game play, on the main thread's update
        if (!mAudio->IsMapReady() || !mAudio->IsInGamePlay()) {
            ADD_FAILURE() << "the audio system is not in game play over the demo mix map";
            return false;
        }
        return true;
    }

    void Stop() {
        using dizov::SingletonHolder;
        if (mAudio) {
            mAudio->ExitGamePlay();
            mAudio->ExitWorld();
            mAudio->UnloadGlobalData();
            mAudio->Shutdown();
            SingletonHolder<Vyk::Audio::MicrophoneMan>::Destroy();
            SingletonHolder<Vyk::Audio::AudioNIS>::Destroy();
            SingletonHolder<Vyk::Audio::AudioSystem>::Destroy();
            mAudio = nullptr;
        }
        SingletonHolder<Vyk::Audio::AudioAssetManager>::Destroy();
        if (mCore) Vyk::Audio::AudioCore::ShutDownAudioCore();
        mCore = false;
        platform::ax::SetOutputSink(nullptr, nullptr);
        if (mDataMan) mDataMan->DeregisterIRestoreable(kAudioProviderID);
        mDataMan = nullptr;
    }

    // A sound frame as the audio system heard it: the samples played when it was handed over and
    // the restored record's fields the checks read (as the audio trace shows them).
    struct Frame {
        int step;
        size_t sample;
        uint32_t flags;   // the word at 148: bit 31 in the air, bit 25 grinding
        float speed;      // the board's speed (108)
        int32_t wheels;   // wheels on the ground (100)
        uint32_t sounds;  // the skater sounds made by the end of this frame (the sound objects' journal)
        int32_t materials[4];  // the wheels' sound materials (348)
        bool InAir() const { return (flags >> 31) != 0; }
        bool Grinding() const { return (flags & 0x02000000u) != 0; }
    };

    // One sound frame over the newest recorded frame, the listener on `camera`; the samples played
    // by then.
    size_t Hear(const zt::math::fpu::Matrix44AffineTemplate<float>& camera, int step) {
        const uint32_t frame = mDataMan->GetLastFrameNumberWritten() - 1;
        mDataMan->RestoreData(frame, 1.0f, 1.0f, false);
        Vyk::Audio::PresentedAudioFrame f;
        f.frame = frame;
        f.skaterCount = mRecord.mCount, f.localSkater = mRecord.mLocal, f.skaters = mRecord.mSkater;
        f.gameSpeed = mRecord.mGameSpeed, f.isRewinding = mRecord.mIsRewinding;
        f.camera = &camera;
        const size_t sample = Played();
        mAudio->Update(kFrameSeconds, f);
        if (const uint8_t* r = mRecord.mLocal) {
            const auto word = [r](uint32_t at) { return uint32_t(r[at]) << 24 | uint32_t(r[at + 1]) << 16 | uint32_t(r[at + 2]) << 8 | r[at + 3]; };
            const uint32_t speed = word(108);
            float v;
            std::memcpy(&v, &speed, 4);
            frames.push_back({step, sample, word(148), v, int32_t(word(100)), Vyk::Audio::GetSkaterSoundCount(), {}});
            for (uint32_t w = 0; w < 4; ++w) frames.back().materials[w] = int32_t(word(348 + 4 * w));
        }
        return sample;
    }
    std::vector<Frame> frames;  // every heard frame with a skater record

    size_t Played() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mPlayed.size() / 2;
    }
    // Left plus right of what played, in full scale.
    std::vector<float> Mono() const {
        std::lock_guard<std::mutex> lock(mLock);
        std::vector<float> mono(mPlayed.size() / 2);
        for (size_t i = 0; i < mono.size(); ++i) mono[i] = (mPlayed[2 * i] + mPlayed[2 * i + 1]) / 32768.0f;
        return mono;
    }
    Vyk::Audio::AudioSystem* Audio() const { return mAudio; }

private:
    static void Collect(const int16_t* samples, uint32_t frames, void* context) {
        RideSound* self = static_cast<RideSound*>(context);
        std::lock_guard<std::mutex> lock(self->mLock);
        self->mPlayed.insert(self->mPlayed.end(), samples, samples + size_t(frames) * 2);
    }

    DataSystem::DataMan* mDataMan = nullptr;
    Vyk::Audio::AudioSystem* mAudio = nullptr;
    Vyk::AudioRestoreable mRecord;
    bool mCore = false;
    mutable std::mutex mLock;
    std::vector<int16_t> mPlayed;  // interleaved stereo, as the output played it
};

}  // namespace simride
