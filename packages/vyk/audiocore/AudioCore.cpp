#include "audiocore/AudioCore.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/VykSamplePlayerFactory.h"
#include "audiocore/ZtPatchManager.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "dulk/System.h"
#include "platform/os/OSReport.h"
#include "rod9/Mivo.h"
#include "scaffold/CallTrace.h"
#include "thread/Futex.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/StreamPool.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/plugins/ChannelRatePlugIns.h"
#include "zt/audio/core/plugins/GainPlugIns.h"

namespace Vyk::Audio {

namespace core = zt::audio::core;

namespace {

constexpr uint32_t kCommandBufferBytes = 0x80000;
constexpr uint32_t kMivoStreams = 3;
constexpr uint32_t kMivoStreamBytes = 0x20000;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

AudioCore sCore;
bool sInitialized = false;
const char* sFailedStep = nullptr;
Qe::Allocator::ICoreAllocator* sBase = nullptr;

struct Locked {
    core::System* system;
    explicit Locked(core::System* s) : system(s) { system->Lock(); }
    ~Locked() { system->Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

}  // namespace

void* AudioAllocator::Alloc(size_t size, const char* name, unsigned int flags) {
    return mAllocator ? mAllocator->Alloc(size, name, mFlags ? mFlags : flags) : nullptr;
}

void* AudioAllocator::Alloc(size_t size, const char* name, unsigned int flags, unsigned int align, unsigned int alignOffset) {
    if (!mAllocator) return nullptr;
    return mAllocator->Alloc(size, name, mFlags ? mFlags : flags, mAlign ? mAlign : align, mAlignOffset ? mAlignOffset : alignOffset);
}

void AudioAllocator::Free(void* block, size_t size) {
    if (mAllocator) mAllocator->Free(block, size);
}

Rod9::IMivoSamplePlayerFactory* GetGameSamplePlayerFactory() { return &gVykSamplePlayerFactory; }
void ReleaseSamplePlayerFactory() {
    CallTrace("SamplePlayerFactory::Release");
    gVykSamplePlayerFactory.Release();
}

bool AudioCore::InitDERuvavEdid() {
    Dulk::System::SetAllocator(&mAudioTempAllocator);
    Dulk::System::Init();
    mpDERuvavEdid = core::System::CreateInstance(&mAudioTempAllocator, kCommandBufferBytes);
    if (!mpDERuvavEdid) return false;
    mpDERuvavEdid->VectorToDulkMutex();
    Locked lock(mpDERuvavEdid);
    mpDERuvavEdid->mCpuLoadLimit = 100.0f;  // no voice is culled for processor load
    mpDERuvavEdid->RegisterStandardRunTime();
    mpPlugInRegistry = mpDERuvavEdid->GetPlugInRegistry();
    if (!mpPlugInRegistry || !mpPlugInRegistry->RegisterPlugInRunTime(core::Resample::GetPlugInDescRunTime()) ||
        !mpPlugInRegistry->RegisterPlugInRunTime(core::GainFader::GetPlugInDescRunTime()))
        return false;
    core::DecoderRegistry* decoders = mpDERuvavEdid->GetDecoderRegistry();
    if (!decoders) return false;
    decoders->RegisterAllDecoders();
    mpDERuvavEdid->SetAssertHandler(&AudioAssertHandler);
    return true;
}

bool AudioCore::InitMIVOStreamPool() {
    Locked lock(mpDERuvavEdid);
    mpMivoStreamPool = core::StreamPool::CreateInstance(FourCC('M', 'I', 'V', 'O'), kMivoStreams, kMivoStreamBytes, 1,
                                                        mpDERuvavEdid, mpDERuvavEdid->mpAllocator);
    return mpMivoStreamPool != nullptr;
}

bool AudioCore::CreatePatchManager() {
    mpPatchManager = new (dizov::kMemCategory_Audio, "ZTPatchManager", 1) ZtPatchManager();
    if (!mpPatchManager || !mpPatchManager->Init(&mAudioAllocator)) return false;
    mpPatchManager->RegisterPatches();
    bool registered;
    {
        Locked lock(mpDERuvavEdid);
        registered = mpPatchManager->RegisterPlugins(mpPlugInRegistry);
    }
    if (!registered) return false;
    // A patch left out was reported; only the global one is needed to start.
    mpPatchManager->LoadPatchData(&mAudioAllocator);
    uint32_t loaded = 0;
    for (uint32_t i = 0; i < mpPatchManager->GetNumPatches(); ++i) loaded += mpPatchManager->GetPatch(i)->getPatchData() != nullptr;
    OSReport("AudioCore: %u of %u voice patches registered\n", loaded, mpPatchManager->GetNumPatches());
    return true;
}

bool AudioCore::CreateMasteringVoice() {
    mMasterVoicePatch = new (dizov::kMemCategory_Audio, "Patch", 0) VoiceBuilder::Global_Patch();
    if (!mMasterVoicePatch) return false;
    mpPatchManager->InitializePatch(mMasterVoicePatch);
    zt::audio::controller::Patch* patch = mMasterVoicePatch->getZtPatch();
    if (!patch) return false;
    patch->SetFloat(mMasterVoicePatch->Sample_rate_06C78B87_Handle, 32000.0f);
    patch->SetFloat(mMasterVoicePatch->Mode_E84E67F2_Handle, 5.0f);  // the four-channel surround mode
    // The core drives these three by their events: a "Master" that lacks one is not started.
    auto is = [](const core::PlugIn* p, uint32_t guid) { return p && p->mpPlugInDescRunTime->guid == guid; };
    VoiceBuilder::MasterVoiceWrapper* master = mpPatchManager->ConstructPatch(mMasterVoicePatch) ? GetMasterVoice() : nullptr;
    if (!master || !is(master->GetSubMixPlugin(), FourCC('S', 'u', 'b', '0')) || !is(master->GetGainFaderPlugin(), FourCC('G', 'a', 'F', '0')) ||
        !is(master->GetDacPlugin(), FourCC('D', 'a', 'c', '0')))
        return false;
    Locked lock(mpDERuvavEdid);
    mpPatchManager->GetControllerSystem()->mElapsedTime = 0.0f;
    mMasterVoicePatch->Update();
    mpDERuvavEdid->SetMasteringSubMix(GetMasterVoice()->GetSubMixPlugin());
    // The chain as the patch file built it.
    char chain[160] = {};
    const core::Voice* voice = GetMasterVoice()->getZtVoice();
    for (uint32_t i = 0; i < voice->mNumPlugIns; ++i)
        std::snprintf(chain + std::strlen(chain), sizeof chain - std::strlen(chain), "%s%s", i ? ", " : "",
                      voice->GetPlugIn(i)->mpPlugInDescRunTime->name);
    OSReport("AudioCore: \"Master\" of Global.ptc: %s\n", chain);
    return true;
}

bool AudioCore::StartMasteringVoice() {
    const core::PlugInDescRunTime* dac;
    {
        Locked lock(mpDERuvavEdid);
        dac = mpPlugInRegistry->GetPlugInHandle(FourCC('D', 'a', 'c', '0'));
    }
    core::PlugIn* plugIn = GetMasterVoice()->GetDacPlugin();
    if (!dac || !plugIn) return false;
    core::Param params[4];
    core::InitEventParams(mpDERuvavEdid, dac, 4, params);
    params[0].SetFloat(0.0f);  // real time
    Locked lock(mpDERuvavEdid);
    plugIn->Event1(4, params);
    return true;
}

void AudioCore::DestroyMasteringVoice() {
    if (!mMasterVoicePatch) return;
    // Nothing may keep mixing into the sub-mix that goes: neither the engine nor new players.
    Rod9::Mivo::SetDrySubMix(nullptr);
    if (mpDERuvavEdid) {
        Locked lock(mpDERuvavEdid);
        mpDERuvavEdid->SetMasteringSubMix(nullptr);
        mMasterVoicePatch->Release();
    } else {
        dizov::Delete(mMasterVoicePatch);
    }
    mMasterVoicePatch = nullptr;
}

void AudioCore::ShutdownMIVOStreamPool() {
    if (!mpMivoStreamPool || !mpDERuvavEdid) return;
    // The release is a command; with the buffer full, the next walk makes room.
    for (int tries = 0; tries < 1000; ++tries) {
        bool queued;
        {
            Locked lock(mpDERuvavEdid);
            queued = mpMivoStreamPool->Release();
        }
        if (queued) break;
        mpDERuvavEdid->ExecuteCommandsLock();
        mpDERuvavEdid->ExecuteCommands();
        mpDERuvavEdid->ExecuteCommandsUnlock();
    }
    mpMivoStreamPool = nullptr;
}

void AudioCore::ShutDownDERuvavEdid() {
    if (mpDERuvavEdid) mpDERuvavEdid->Release();
    mpDERuvavEdid = nullptr;
    mpPlugInRegistry = nullptr;
    Dulk::System::Restore();
}

void AudioCore::DestroyPatchManager() {
    if (!mpPatchManager) return;
    mpPatchManager->ReleasePatchData();
    mpPatchManager->Deinit();
    dizov::Delete(mpPatchManager);
    mpPatchManager = nullptr;
}

void AudioCore::InitializeAudioCore(Rod9::IMivoSamplePlayerFactory* factory) {
    CallTrace("AudioCore::InitializeAudioCore");
    if (sInitialized) return;
    AudioCore& c = sCore;
    Qe::Allocator::ICoreAllocator* base = sBase ? sBase : dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Audio);
    c.mAudioAllocator = AudioAllocator(base);
    c.mAudioTempAllocator = AudioAllocator(base);
    sFailedStep = nullptr;
    if (!c.InitDERuvavEdid()) sFailedStep = "the audio engine";
    else if (!c.InitMIVOStreamPool()) sFailedStep = "the module banks' stream pool";
    else if (!c.CreatePatchManager()) sFailedStep = "the patch manager";
    else if (!c.CreateMasteringVoice()) sFailedStep = "the mastering voice";
    else if (!c.StartMasteringVoice()) sFailedStep = "the output";
    if (sFailedStep) {
        // Reported once; what was built goes again and the game runs without sound.
        OSReport("AudioCore: %s did not start; the game has no sound\n", sFailedStep);
        c.DestroyMasteringVoice();
        c.ShutdownMIVOStreamPool();
        c.ShutDownDERuvavEdid();
        c.DestroyPatchManager();
        return;
    }
    // The players mix into this engine's Master, with plug-in handles of this engine's registry.
    Rod9::Mivo::SetDrySubMix(c.GetMasterVoice()->GetSubMixPlugin());
    Rod9::Mivo::SetSamplePlayerFactory(factory);
    if (factory) factory->Release();  // registers its plug-ins again with its next player
    sInitialized = true;
    OSReport("AudioCore: engine running, \"Master\" at 32000 Hz in mode 5\n");
}

void AudioCore::ShutDownAudioCore() {
    CallTrace("AudioCore::ShutDownAudioCore");
    if (!sInitialized) return;
    AudioCore& c = sCore;
    c.DestroyMasteringVoice();
    // Its plug-in handles belong to the engine that goes.
    if (Rod9::IMivoSamplePlayerFactory* factory = Rod9::Mivo::GetSamplePlayerFactory()) factory->Release();
    c.ShutdownMIVOStreamPool();
    c.ShutDownDERuvavEdid();
    c.DestroyPatchManager();
    sInitialized = false;
}

void AudioCore::DisableAudio() {
    CallTrace("AudioCore::DisableAudio");
    AudioCore& c = sCore;
    if (!c.mpDERuvavEdid) return;
    c.DestroyMasteringVoice();
}

void AudioCore::PauseResumeMasterVoice(bool pause) {
    AudioCore& c = sCore;
    if (!c.mpDERuvavEdid || !c.mMasterVoicePatch) return;
    Locked lock(c.mpDERuvavEdid);
    const core::PlugInDescRunTime* fader = c.mpPlugInRegistry->GetPlugInHandle(FourCC('G', 'a', 'F', '0'));
    core::PlugIn* plugIn = c.GetMasterVoice()->GetGainFaderPlugin();
    if (!fader || !plugIn) return;
    core::Param params[4];
    core::InitEventParams(c.mpDERuvavEdid, fader, 0, params);
    params[1].SetFloat(0.1f);
    params[2].SetFloat(pause ? 0.0f : 1.0f);
    params[3].SetFloat(1.0f);  // linear power
    plugIn->Event1(0, params);
}

void AudioCore::UpdateMasterVoice(float seconds) {
    AudioCore& c = sCore;
    if (!sInitialized || !c.mMasterVoicePatch || !c.mpPatchManager) return;
    Locked lock(c.mpDERuvavEdid);
    c.mpPatchManager->GetControllerSystem()->mElapsedTime = seconds;
    c.mMasterVoicePatch->Update();
}

VoiceBuilder::MasterVoiceWrapper* AudioCore::GetMasterVoice() const { return mMasterVoicePatch->GetVoice(0); }

Qe::Allocator::ICoreAllocator* AudioCore::GetAudioAllocator() { return sInitialized ? &sCore.mAudioAllocator : nullptr; }
ZtPatchManager* AudioCore::GetPatchMan() { return sCore.mpPatchManager; }
bool AudioCore::AudioAssertHandler(const char*) { return true; }
bool AudioCore::IsInitialized() { return sInitialized; }
bool AudioCore::IsOutputEnabled() { return sInitialized && sCore.mMasterVoicePatch != nullptr; }

void AudioCore::WalkCommandsWhileDisabled() {
    AudioCore& c = sCore;
    if (!c.mpDERuvavEdid || c.mMasterVoicePatch) return;
    // The output thread holds the walk for as long as it lives; once it has ended the lock is free.
    if (!c.mpDERuvavEdid->mpExecuteCommandsMutex->TryLock()) return;
    c.mpDERuvavEdid->ExecuteCommands();
    c.mpDERuvavEdid->ExecuteCommandsUnlock();
}
core::System* AudioCore::GetSystem() { return sCore.mpDERuvavEdid; }
core::Voice* AudioCore::GetMasterEngineVoice() {
    VoiceBuilder::MasterVoiceWrapper* master = sCore.mMasterVoicePatch ? sCore.GetMasterVoice() : nullptr;
    return master ? master->getZtVoice() : nullptr;
}
core::PlugIn* AudioCore::GetMasterDac() {
    VoiceBuilder::MasterVoiceWrapper* master = sCore.mMasterVoicePatch ? sCore.GetMasterVoice() : nullptr;
    return master ? master->GetDacPlugin() : nullptr;
}
VoiceBuilder::Global_Patch* AudioCore::GetMasterPatch() { return sCore.mMasterVoicePatch; }
const char* AudioCore::GetFailedStep() { return sFailedStep; }
void AudioCore::SetBaseAllocator(Qe::Allocator::ICoreAllocator* allocator) { sBase = allocator; }

}  // namespace Vyk::Audio
