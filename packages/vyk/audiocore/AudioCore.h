#pragma once
// The game's owner of the audio engine. One call brings the audio path up in a fixed order: the
// sound interface broker, the engine with its command buffer (and one lock shared with the
// broker), the standard plug-ins and decoders, the stream pool of the module banks, the patch
// manager, the mastering voice ("Master": SubMix -> GainFader -> Dac) and the output thread.
// A step that fails is reported once and the game runs silent.

#include <cstddef>
#include <cstdint>

#include "TwMalloc/ICoreAllocator.h"

namespace Rod9 {
class IMivoSamplePlayerFactory;
}
namespace zt::audio::core {
class PlugIn;
class PlugInRegistry;
class StreamPool;
class System;
class Voice;
}  // namespace zt::audio::core

namespace Vyk::Audio {

class ZtPatchManager;
namespace VoiceBuilder {
class Global_Patch;
class MasterVoiceWrapper;
}

// Adapts another allocator; each non-zero setting replaces the caller's value.
class AudioAllocator : public Qe::Allocator::ICoreAllocator {
public:
    AudioAllocator() = default;
    explicit AudioAllocator(Qe::Allocator::ICoreAllocator* wrapped) : mAllocator(wrapped) {}
    void* Alloc(size_t size, const char* name, unsigned int flags) override;
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int align, unsigned int alignOffset) override;
    void Free(void* block, size_t size) override;
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
    uint32_t mFlags = 0, mAlign = 0, mAlignOffset = 0;
};

// The module banks' sample-player factory the game starts the core with: the game's own
// (`gVykSamplePlayerFactory`, VykSamplePlayerFactory.h).
Rod9::IMivoSamplePlayerFactory* GetGameSamplePlayerFactory();
void ReleaseSamplePlayerFactory();  // after the audio singletons are gone

class AudioCore {
public:
    static void InitializeAudioCore(Rod9::IMivoSamplePlayerFactory* factory);
    static void ShutDownAudioCore();
    static void DisableAudio();  // the mastering voice goes; the engine stays
    static void PauseResumeMasterVoice(bool pause);  // a 0.1 s fade to 0 or back to 1
    // The global patch's update, `seconds` after the previous one (snapshot fades, meters).
    static void UpdateMasterVoice(float seconds);
    static Qe::Allocator::ICoreAllocator* GetAudioAllocator();  // null before InitializeAudioCore
    static ZtPatchManager* GetPatchMan();
    static bool AudioAssertHandler(const char* message);
    static bool IsInitialized();
    static bool IsOutputEnabled();  // the mastering voice exists
    // With the mastering voice gone its output thread no longer walks the engine's commands (it
    // ends at its next walk): what is posted after that, a bank's removal at exit for one, is
    // walked here on the caller's thread. Nothing while the output runs, nor while that thread
    // still holds the walk.
    static void WalkCommandsWhileDisabled();

    static zt::audio::core::System* GetSystem();
    // The mastering voice's engine voice and its output plug-in; null while it does not exist.
    static zt::audio::core::Voice* GetMasterEngineVoice();
    static zt::audio::core::PlugIn* GetMasterDac();
    static VoiceBuilder::Global_Patch* GetMasterPatch();
    static const char* GetFailedStep();  // the start-up step that failed, or null
    // The allocator both audio allocators wrap; null: the audio memory category's.
    static void SetBaseAllocator(Qe::Allocator::ICoreAllocator* allocator);

    zt::audio::core::System* mpDERuvavEdid = nullptr;
    zt::audio::core::PlugInRegistry* mpPlugInRegistry = nullptr;
    ZtPatchManager* mpPatchManager = nullptr;
    zt::audio::core::StreamPool* mpMivoStreamPool = nullptr;
    VoiceBuilder::Global_Patch* mMasterVoicePatch = nullptr;
    AudioAllocator mAudioAllocator;
    AudioAllocator mAudioTempAllocator;

private:
    bool InitDERuvavEdid();
    bool InitMIVOStreamPool();
    bool CreatePatchManager();
    bool CreateMasteringVoice();
    bool StartMasteringVoice();
    void DestroyMasteringVoice();
    void ShutdownMIVOStreamPool();
    void ShutDownDERuvavEdid();
    void DestroyPatchManager();
    VoiceBuilder::MasterVoiceWrapper* GetMasterVoice() const;  // "Master", the global patch's first voice
};

}  // namespace Vyk::Audio
