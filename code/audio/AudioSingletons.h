#pragma once
// The smaller audio singletons the application creates with the audio system: the asset manager
// (packages/vyk/audioassetmanager), the cutscene audio, the listeners, music and speech (the speech
// director is code/audio/VykSpeechSystem.h). The cutscene audio and music are stand-ins until
// their own work: they hold what the application hands them and count what the audio system asks
// of them.

#include <cstdint>
#include <cstdio>

#include "audioassetmanager/AudioAssetManager.h"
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

// Makes the music engine's voices.
class VoiceFactory {};
VoiceFactory* GetMusicVoiceFactory();

class MusicSystem {
public:
    void Initialize(VoiceFactory* factory);
    void Uninitialize();
    bool IsInitialized() const { return mFactory != nullptr; }
    // The music's handlers for a world and its per-frame update. The music engine comes with the
    // music; until then they are counted.
    void InitializeHandlers() { ++mHandlerSetUps; }
    void UninitializeHandlers() { ++mHandlerRemovals; }
    void Update() { ++mUpdates; }
    uint32_t GetHandlerSetUps() const { return mHandlerSetUps; }
    uint32_t GetHandlerRemovals() const { return mHandlerRemovals; }
    uint32_t GetUpdates() const { return mUpdates; }
    void OnNISIntroExists(bool exists);  // whether the level starts with an intro cutscene
    int32_t GetIntroExists() const { return mIntroExists; }  // -1 before the first call
    // The music's challenge state. The music engine comes with the music; until then it counts.
    void OnEnteringChallenge() { ++mChallengeEntries; }
    uint32_t GetChallengeEntries() const { return mChallengeEntries; }
    // The music's volume (0..1) and pause; held until the music engine takes them.
    void SetVolume(float volume) { mVolume = volume, ++mVolumeSets; }
    void Pause(bool pause) { mPaused = pause; }
    float GetVolume() const { return mVolume; }
    uint32_t GetVolumeSets() const { return mVolumeSets; }
    bool IsPaused() const { return mPaused; }

private:
    float mVolume = 1.0f;
    uint32_t mVolumeSets = 0;
    bool mPaused = false;
    VoiceFactory* mFactory = nullptr;
    int32_t mIntroExists = -1;
    uint32_t mChallengeEntries = 0;
    uint32_t mHandlerSetUps = 0, mHandlerRemovals = 0, mUpdates = 0;
};

}  // namespace Vyk::Audio

template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioAssetManager>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioNIS>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::MicrophoneMan>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::MusicSystem>::sName;
