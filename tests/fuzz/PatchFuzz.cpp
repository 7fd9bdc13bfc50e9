// Voice patches: an image registered with the whole check (a refused one must be left as it
// was), then for an image taken two instances created, their voices built, parameters written,
// updated over a snapshot fade, released and the image unregistered. Nothing may outlive it.
#include <cstring>
#include <vector>

#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/ztaudiocontroller/DeRuvavEdidVoice.h"
#include "audiocore/ztaudiocontroller/Snapshot.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/MivoFuzzHost.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/System.h"
#include "platform/os/Host.h"
#include "platform/os/OSTime.h"
#include "thread/Futex.h"
#include "zt/audio/core/Timer.h"

namespace {

namespace core = zt::audio::core;
namespace ctl = zt::audio::controller;

constexpr uint32_t kMaxImage = 1u << 16;

struct Engine {
    Engine() {
        corvalo::fuzz::MivoHeap& heap = corvalo::fuzz::MivoHeap::Get();
        system = core::System::CreateInstance(&heap, 1u << 16);
        if (!system) corvalo::fuzz::Fail("patch: the engine did not start");
        system->SetSampleRate(32000.0f);
        system->Lock();
        system->RegisterStandardRunTime();
        // Every plug-in type the game's patches register.
        const Vyk::Audio::VoiceBuilder::VoicePatchClass* classes = Vyk::Audio::VoiceBuilder::GetVoicePatchClasses();
        for (uint32_t i = 0; i < Vyk::Audio::VoiceBuilder::kNumVoicePatchClasses; ++i)
            if (!classes[i].registry()->RegisterPlugins(system->GetPlugInRegistry())) corvalo::fuzz::Fail("patch: a plug-in type was refused");
        // The engine keeps the room of its first timer (the players take one) until it goes:
        // taken here, so that every input starts from the same heap.
        for (uint8_t stage : {core::TIMERSTAGE_BEFORECOMMANDS, core::TIMERSTAGE_BEFOREMIXER}) {
            core::TimerHandle warmUp;
            system->mTimerManager.AddTimer(&warmUp, [](void*, float) {}, nullptr, "warm-up", core::TimerStage(stage),
                                           core::TIMERVISIBILITY_HIDDEN);
            system->mTimerManager.RemoveTimer(&warmUp);
        }
        system->Unlock();
    }
    void Pass() {
        // A patch with an output plug-in starts the output's thread, which holds the command
        // lock for as long as it lives outside offline mode and runs the passes itself, one each
        // audio frame. Waiting for the lock here would never end (and the release that would end
        // the thread is one of those commands): an audio frame of the virtual clock instead.
        if (!system->mpExecuteCommandsMutex->TryLock()) {
            platform::os::AdvanceClock(OSMicrosecondsToTicks(3000));  // 96 samples at 32 kHz
            return;
        }
        system->ExecuteCommands();
        core::MixerExecuteParams params{system->mSystemTime, system->mpVoiceListNodes, 32000.0f, system->mNumActiveVoices, 0, 1};
        mixer.Execute(&params);
        system->mSystemTime += 256.0 / 32000.0;
        system->ExecuteCommandsUnlock();
    }
    core::System* system = nullptr;
    core::Mixer mixer;
};

// Writes every parameter of the instance with something of its type, from the input's bytes.
void Scribble(ctl::Patch* patch, const uint8_t* data, size_t size) {
    const ctl::InterfaceHeaderBinary* block = patch->mpInterfaceHeaderBinary;
    if (!block) return;
    const ctl::InterfaceParameterBinary* params = ctl::GetInterfaceParameters(patch->mpPatchHeaderBinary);
    for (uint32_t i = 0; i < block->numParameters; ++i) {
        ctl::ParameterHandle h{};
        if (patch->GetParameterHandle(params[i].name, params[i].type, &h) != 0) continue;
        const uint8_t b = size ? data[i % size] : 0;
        switch (params[i].type) {
            case ctl::kTypeFloat: patch->SetFloat(h, float(b) / 64.0f); break;
            case ctl::kTypeDouble: patch->SetDouble(h, double(b)); break;
            case ctl::kTypeInt: patch->SetInt(h, b & 7); break;
            case ctl::kTypeString: patch->SetString(h, (b & 1) ? "Master" : ""); break;
            default: patch->SetPointer(h, 0); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxImage) return 0;
    corvalo::fuzz::Platform();
    static Engine engine;
    corvalo::fuzz::MivoHeap& heap = corvalo::fuzz::MivoHeap::Get();
    const int before = heap.live;
    uint8_t* image = heap.Copy(data, size);
    if (!image && size) corvalo::fuzz::Fail("patch: no room for the image");
    ctl::System patches;
    patches.Initialize(&heap);
    patches.RegisterController(ctl::DeRuvavEdidVoice::GetDescriptor());
    patches.RegisterController(ctl::Snapshot::GetDescriptor());
    const int32_t result = patches.RegisterPatch(image, uint32_t(size));
    if (result != 0) {
        if (size && std::memcmp(image, data, size) != 0) corvalo::fuzz::Fail("patch: a refused image was changed");
        heap.Free(image, size);
        if (heap.live != before) corvalo::fuzz::Fail("patch: a refused image left memory behind");
        return 0;
    }
    const auto* header = reinterpret_cast<const ctl::PatchHeaderBinary*>(image);
    ctl::Patch* instances[2] = {};
    for (ctl::Patch*& p : instances) {
        if (patches.CreatePatch(header->name, &p) != 0 || !p) corvalo::fuzz::Fail("patch: a registered image made no instance");
        Scribble(p, data, size);
        p->Construct();
    }
    for (int step = 0; step < 6; ++step) {
        patches.mElapsedTime = 0.25f;
        for (ctl::Patch* p : instances) p->Update();
        engine.Pass();
        if (step == 2) Scribble(instances[0], data + size / 2, size - size / 2);
    }
    for (ctl::Patch* p : instances) p->Release();
    for (int pass = 0; pass < 4000 && engine.system->mNumActiveVoices; ++pass) engine.Pass();  // tails of up to 32 s
    if (engine.system->mNumActiveVoices != 0) corvalo::fuzz::Fail("patch: a voice outlived its patch");
    patches.UnregisterPatch(image);
    heap.Free(image, size);
    if (heap.live != before) corvalo::fuzz::Fail("patch: memory outlived the patches");
    return 0;
}
