#pragma once
// The smaller audio singletons the application creates with the audio system: the asset manager
// (packages/vyk/audioassetmanager), the cutscene audio, the listeners, music (code/audio/Music) and
// speech (the speech director is code/audio/VykSpeechSystem.h). The cutscene audio is a stand-in
// until its own work: it holds what the application hands it and counts what the audio system asks
// of it.

#include <cstdint>
#include <cstdio>

#include "audioassetmanager/AudioAssetManager.h"
#include "code/audio/Music/MusicSystem.h"
#include "dizov/SingletonHolder.h"
#include "code/audio/VykSpeechSystem.h"
#include "speechsystem/VykCharacters.h"
#include "ztmath/Matrix.h"

namespace Qe::Allocator {
class ICoreAllocator;
}
namespace dizov {
class FileLoader;
}

namespace Vyk::Audio {

// The cutscene audio. Its cutscene sounds come with the cutscene audio's own work; until then the
// stops the audio system asks for are counted.
class AudioNIS {
public:
    void StopNISSfx() { ++mStops; }
    void StopProNISSfx() { ++mProStops; }
    uint32_t GetStops() const { return mStops; }
    uint32_t GetProStops() const { return mProStops; }
    // No cutscene sound plays until the cutscene audio exists.
    bool IsNISPlaying() const { return false; }
    // The mixer's cutscene levels, kept for the cutscene sounds.
    void SetKestrinOutputNisVol(int32_t level) { mKestrinOutputNisVol = level; }
    void SetKestrinOutputProNisVol(int32_t level) { mKestrinOutputProNisVol = level; }
    int32_t GetKestrinOutputNisVol() const { return mKestrinOutputNisVol; }
    int32_t GetKestrinOutputProNisVol() const { return mKestrinOutputProNisVol; }
    int32_t mAttribNisVol = 0, mAttribProNisVol = 0;  // the cutscene tuning's levels

private:
    uint32_t mStops = 0, mProStops = 0;
    int32_t mKestrinOutputNisVol = 0, mKestrinOutputProNisVol = 0;
};

// The two listeners: microphone 0 the camera, 1 the local skater, taken from the records restored
// with each presented frame. The 3D position controllers and the player state read them.
class MicrophoneMan {
public:
    struct Microphone {
        float v3CurPosition[3] = {};
        float v3PrevPosition[3] = {};
        float v3Direction[3] = {};
        float v3Velocity[3] = {};
    };
    enum : int32_t { kCamera = 0, kSkater = 1, kNumMicrophones = 2 };

    void InitializeCameras() {}
    // With no restored local skater both microphones keep their values. The camera's velocity
    // moves only on a new frame (zero for a time step of exactly 0).
    void UpdateCameras(float seconds, uint32_t frame, uint32_t skaterCount, const uint8_t* localSkater,
                       const zt::math::fpu::Matrix44AffineTemplate<float>* camera);
    const Microphone& GetMicrophone(int32_t i) const { return mMicrophones[i == kSkater ? kSkater : kCamera]; }
    uint32_t GetLastFrame() const { return mLastFrame; }

private:
    Microphone mMicrophones[kNumMicrophones];
    uint32_t mLastFrame = 0x7FFF;
};

// The music engine's voices: the one factory of code/audio/Music/MusicVoices.h.
Melvane::MelvaneVoiceFactory* GetMusicVoiceFactory();

}  // namespace Vyk::Audio

template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioAssetManager>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioNIS>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::MicrophoneMan>::sName;
