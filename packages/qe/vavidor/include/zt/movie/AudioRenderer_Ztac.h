#pragma once
// The movie audio renderer on the game's audio engine: one voice [packet player, rechannel,
// resample, gain fader, send to the mastering sub-mix] fed from a ring of 32 PCM packets of
// 1/16 s. An engine timer on the audio thread pulls decoded audio through the player's decode
// callback into free packets (at most 6 a call) and submits them; the packet player's playing
// position is the movie clock, and the finished callback is told once the position reaches the
// audio length (once per length: a stitched movie's added length allows it again).

#include <cstdint>

#include "thread/Mutex.h"
#include "zt/audio/core/Timer.h"
#include "zt/movie/MovieComponents.h"

namespace zt::audio::core {
class PlugIn;
class Voice;
struct Packet;
}  // namespace zt::audio::core

namespace zt::movie {

class AudioRenderer_Ztac : public IAudioRenderer {
public:
    static constexpr uint32_t kNumPackets = 32;
    static constexpr uint32_t kPacketsPerSecond = 16;
    static constexpr uint32_t kMaxSubmitsPerCall = 6;
    static constexpr uint32_t kTeardownWaits = 1000;  // 1 ms each

    // The ring of packets: handed out at the head, given back oldest first.
    struct PacketManager {
        uint32_t mNumPackets = 0;
        uint32_t mNumPacketsInUse = 0;
        uint32_t mNumSamplesPerPacket = 0;
        uint32_t mHead = 0;
        uint32_t mTail = 0;
        zt::audio::core::Packet* mPackets = nullptr;

        zt::audio::core::Packet* GetNextFreePacket();  // null when all are in use
        zt::audio::core::Packet* GetOldestPacket();    // null when none is in use
        void ReleaseOldestPacket();
        bool IsEmpty() const { return mNumPacketsInUse == 0; }
        bool IsFull() const { return mNumPacketsInUse == mNumPackets; }
        zt::audio::core::Packet* PacketAt(uint32_t index);
    };

    explicit AudioRenderer_Ztac(zt::audio::core::System* system);
    ~AudioRenderer_Ztac() override;
    AudioRenderer_Ztac(const AudioRenderer_Ztac&) = delete;
    AudioRenderer_Ztac& operator=(const AudioRenderer_Ztac&) = delete;

    static const AudioRendererDesc& GetRendererDesc();

    // False without a system, for a rate below 16 or channels outside 1..6, or when memory or the
    // voice cannot be had; nothing is then left allocated.
    bool Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t samplesPerSecond, uint32_t numChannels,
              float audioLength) override;
    float GetRenderingDelay() override { return 0.0f; }
    float GetRenderingPosition() override;
    void AddAudioLength(float seconds) override;
    void SetAudioDecodeCallback(DecodeCallback callback, IAudioDecoder* decoder) override;
    void SetAudioFinishedCallback(FinishedCallback callback, void* context) override;
    void SetVolume(float volume) override;
    float GetVolume() override { return mVolume; }
    void Begin() override;
    void Pause() override;
    void Resume() override;
    void Stop() override;

    // The feeding, once per engine timer call (audio thread); public for the tests, which drive
    // it by hand.
    static void DeRuvavEdidTimer(void* renderer, float elapsed);
    float GetAudioLength();
    uint32_t GetPacketsInUse() const { return mPacketManager.mNumPacketsInUse; }
    zt::audio::core::Voice* GetVoice() const { return mVoice; }

private:
    void Fade(float gain);  // caller holds the system lock
    void ReleasePlayedPackets();
    void Teardown();

    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
    zt::audio::core::System* mZTACSystem = nullptr;
    zt::audio::core::TimerHandle mTimerHandle;
    bool mTimerAdded = false;
    DecodeCallback mAudioDecodeCallbackFunc = nullptr;
    IAudioDecoder* mAudioDecodeCallbackFuncContext = nullptr;
    FinishedCallback mAudioFinishedCallbackFunc = nullptr;
    void* mAudioFinishedCallbackFuncContext = nullptr;
    float mVolume = 1.0f;
    uint32_t mSamplesPerSecond = 0;
    uint32_t mNumChannels = 0;
    float mLength = 0.0f;
    Qe::Thread::Mutex mLengthMutex;
    bool mFinished = false;
    PacketManager mPacketManager;
    zt::audio::core::Voice* mVoice = nullptr;
    zt::audio::core::PlugIn* mPacketPlayerPlugin = nullptr;
    zt::audio::core::PlugIn* mGainFaderPlugin = nullptr;
    zt::audio::core::PlugIn* mResamplePlugin = nullptr;
};

}  // namespace zt::movie
