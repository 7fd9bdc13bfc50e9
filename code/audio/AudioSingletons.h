#pragma once
// The smaller audio singletons the application creates with the audio system: the asset manager
// (packages/vyk/audioassetmanager), the cutscene audio (code/audio/AudioNIS.h), the listeners,
// music (code/audio/Music) and speech (the speech director is code/audio/VykSpeechSystem.h).

#include <cstdint>
#include <cstdio>

#include "audioassetmanager/AudioAssetManager.h"
#include "code/audio/Music/MusicSystem.h"
#include "code/audio/AudioNIS.h"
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
