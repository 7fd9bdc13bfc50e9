#pragma once
// The smaller audio singletons the application creates with the audio system: the asset
// manager's sources, the cutscene audio, the microphone, music and speech. They come with the
// game sound and the music; until then they hold what the application hands them.

#include "dizov/SingletonHolder.h"

namespace Qe::Allocator {
class ICoreAllocator;
}
namespace dizov {
class FileLoader;
}

namespace Vyk::Audio {

class AudioAssetManager {
public:
    dizov::FileLoader* mFileLoader = nullptr;
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
};

class AudioNIS {};
class MicrophoneMan {};

// Makes the music engine's voices.
class VoiceFactory {};
VoiceFactory* GetMusicVoiceFactory();

class MusicSystem {
public:
    void Initialize(VoiceFactory* factory);
    void Uninitialize();
    bool IsInitialized() const { return mFactory != nullptr; }
    void OnNISIntroExists(bool exists);  // whether the level starts with an intro cutscene
    int32_t GetIntroExists() const { return mIntroExists; }  // -1 before the first call

private:
    VoiceFactory* mFactory = nullptr;
    int32_t mIntroExists = -1;
};

class VykSpeechSystem {
public:
    void InitHandlers();  // the game's speech message handlers
};

}  // namespace Vyk::Audio

template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioAssetManager>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioNIS>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::MicrophoneMan>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::MusicSystem>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::sName;
