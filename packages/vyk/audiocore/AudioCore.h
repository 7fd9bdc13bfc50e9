#pragma once
// The game's audio core: starts the audio engine with the game's sample-player factory and hands
// out the audio allocator. The engine behind it comes with the game sound; until then this keeps
// only the core's state (started, output on or off) and reports each call on the call trace.

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace Vyk::Audio {

// Makes the engine's sample players; the game has one.
class SamplePlayerFactory {};
SamplePlayerFactory* GetGameSamplePlayerFactory();
void ReleaseSamplePlayerFactory();  // after the audio singletons are gone

class AudioCore {
public:
    static void InitializeAudioCore(SamplePlayerFactory* factory);
    static Qe::Allocator::ICoreAllocator* GetAudioAllocator();  // null before InitializeAudioCore
    static void DisableAudio();                                 // output off; the core stays
    static void ShutDownAudioCore();
    static bool IsInitialized();
    static bool IsOutputEnabled();
};

}  // namespace Vyk::Audio
