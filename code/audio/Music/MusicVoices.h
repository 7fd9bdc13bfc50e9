#pragma once
// The music engine's voices: one "Music" voice patch per track voice, its stream player queueing
// the track's requests. The one factory carries the music's volume, its dry and wet sends and a
// pause state, and applies them to every live voice.

#include <cstdint>

#include "melvane/Melvane.h"
#include "thread/Futex.h"

namespace zt::audio::core {
class PlugIn;
}

namespace Vyk::Audio {

namespace VoiceBuilder {
class Music_Patch;
}

class VykMelvaneVoiceFactory;

class MusicMelvaneVoice : public Melvane::MelvaneVoice {
public:
    explicit MusicMelvaneVoice(VykMelvaneVoiceFactory* factory) : mpFactory(factory) {}
    bool Initialize(const void* header, int32_t maxRequests);
    void Release() override;
    void ReleaseInternal();  // the patch shut down and released
    void GetPlayStatus(float& currentRequest, double& position, double& length) override;
    bool IsExpelled() override;
    void SetGain(float gain) override;
    void SetVolume(float volume);
    void SetPitch(float pitch) override;
    void SetStretch(float) override {}
    void Pause() override;
    void Resume() override;
    float Play(double startTime, double streamOffset, const void* header, const char* fileName, uint32_t streamHandle,
               float expelMode) override;
    void StopPlaying() override;
    void SetDryWetVolumes(float dry, float wet) override;
    float GetVoiceGain() const;  // the patch's voice gain parameter (0 without a patch)

    VoiceBuilder::Music_Patch* mpPatch = nullptr;
    zt::audio::core::PlugIn* mpPlayer = nullptr;
    float mMelvaneGain = 0.0f;
    float mVolume = 0.0f;
    int32_t mRefCount = 0;  // under the factory's futex

private:
    void SetParam(int32_t which, float value);  // 0 gain, 1 pitch, 2 pause, 3 dry, 4 wet; then an update
    VykMelvaneVoiceFactory* mpFactory;
};

class VykMelvaneVoiceFactory : public Melvane::MelvaneVoiceFactory {
public:
    static constexpr int32_t kMaxVoices = 16;
    static VykMelvaneVoiceFactory& Instance();

    Melvane::MelvaneVoice* CreateVoice(const void* header, int32_t maxRequests) override;
    void Release() override {}
    void ReleaseVoice(MusicMelvaneVoice* voice);
    void SetVolume(float volume);
    void SetDryWetVolumes(float dry, float wet);
    void Pause();
    void Resume();
    // A copy of the live voices, each held once more until ReleaseVoicesList; null when none.
    MusicMelvaneVoice** GetVoicesList(int32_t& count);
    void ReleaseVoicesList(MusicMelvaneVoice** list, int32_t count);

    float GetVolume() const { return mVolume; }
    float GetDryVolume() const { return mDryVolume; }
    float GetWetVolume() const { return mWetVolume; }
    bool IsPaused() const { return mbPaused != 0; }
    int32_t GetVoiceCount();
    uint32_t GetVoicesMade() const { return mVoicesMade; }

private:
    Qe::Thread::Futex mVoiceListFutex;
    float mVolume = 0.0f, mWetVolume = 1.0f, mDryVolume = 1.0f;
    uint8_t mbPaused = 0;
    MusicMelvaneVoice* mVoicesList[kMaxVoices] = {};
    int32_t mNumVoices = 0;
    uint32_t mVoicesMade = 0;
};

}  // namespace Vyk::Audio
