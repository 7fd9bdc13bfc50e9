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

private:
    VoiceFactory* mFactory = nullptr;
};

class VykSpeechSystem {};

}  // namespace Vyk::Audio

template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioAssetManager>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioNIS>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::MicrophoneMan>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::MusicSystem>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::sName;
