#include "code/audio/Music/MusicVoices.h"

#include <new>

#include "audiocore/AudioCore.h"
#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/ZtPatchManager.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "melvaneztaudiocore/MelvaneZtAudioCore.h"
#include "zt/audio/core/Param.h"
#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

namespace Vyk::Audio {

namespace core = zt::audio::core;
namespace vb = VoiceBuilder;

namespace {
constexpr uint32_t kSnP1 = uint32_t('S') << 24 | uint32_t('n') << 16 | uint32_t('P') << 8 | uint32_t('1');
// The stream player's play-with-seek event: start time, stream offset, seek position, file name,
// header, seek table and its size, pool, expel mode, and the request number out.
constexpr uint32_t kPlayEvent = 5;
constexpr int32_t kPlayParams = 10;
}  // namespace

// ---- the voice ----

bool MusicMelvaneVoice::Initialize(const void* header, int32_t maxRequests) {
    mRefCount = 1;
    ZtPatchManager* manager = AudioCore::GetPatchMan();
    if (!manager || !header) return false;
    core::FileInfo info{};
    core::SndPlayer1::GetFileInfo(header, &info);
    if (info.numChannels == 0) return false;
    auto* patch = new (dizov::kMemCategory_Audio, "Patch", 0) vb::Music_Patch();
    if (!patch) return false;
    mpPatch = patch;
    Melvane::AudioCoreLock lock;
    manager->InitializePatch(patch);
    if (zt::audio::controller::Patch* p = patch->getZtPatch()) {
        p->SetInt(patch->Output_Channels_7BE61B54_Handle, info.numChannels);
        p->SetFloat(patch->Max_queue_requests_D7A0E7BF_Handle, float(maxRequests));
    }
    if (!manager->ConstructPatch(patch) || !patch->GetVoice(0) || !patch->GetVoice(0)->getZtVoice()) return false;
    mpPlayer = patch->GetVoice(0)->GetSndPlayer1Plugin();
    patch->Update();
    return mpPlayer != nullptr;
}

void MusicMelvaneVoice::Release() {
    if (mpFactory) mpFactory->ReleaseVoice(this);
}

void MusicMelvaneVoice::ReleaseInternal() {
    Melvane::AudioCoreLock lock;
    if (mpPatch) mpPatch->Release();
    mpPatch = nullptr;
    mpPlayer = nullptr;
}

void MusicMelvaneVoice::GetPlayStatus(float& currentRequest, double& position, double& length) {
    currentRequest = 0.0f, position = 0.0, length = 0.0;
    if (!mpPatch) return;
    Melvane::AudioCoreLock lock;
    mpPatch->Update();
    currentRequest = float(mpPatch->Get_Music_SndPlayer1_Current_request());
    position = mpPatch->Get_Music_SndPlayer1_Sample_position();
    length = mpPatch->Get_Music_SndPlayer1_Sample_length();
}

bool MusicMelvaneVoice::IsExpelled() {
    if (!mpPatch || !mpPatch->GetVoice(0)) return true;
    const core::Voice* voice = mpPatch->GetVoice(0)->getZtVoice();
    return !voice || voice->mState == 2;
}

void MusicMelvaneVoice::SetParam(int32_t which, float value) {
    if (!mpPatch || !mpPatch->getZtPatch()) return;
    zt::audio::controller::Patch* p = mpPatch->getZtPatch();
    const zt::audio::controller::ParameterHandle handles[5] = {mpPatch->Gain_525D341D_Handle, mpPatch->Pitch_52B79080_Handle,
                                                                mpPatch->Pause_control_354FAC42_Handle, mpPatch->Gain_D587B623_Handle,
                                                                mpPatch->Gain_0743C6DE_Handle};
    Melvane::AudioCoreLock lock;
    p->SetFloat(handles[which], value);
    mpPatch->Update();
}

float MusicMelvaneVoice::GetVoiceGain() const {
    if (!mpPatch || !mpPatch->getZtPatch()) return 0.0f;
    Melvane::AudioCoreLock lock;
    return mpPatch->getZtPatch()->GetFloat(mpPatch->Gain_525D341D_Handle);
}

void MusicMelvaneVoice::SetGain(float gain) {
    mMelvaneGain = gain;
    SetParam(0, mMelvaneGain * mVolume);
}
void MusicMelvaneVoice::SetVolume(float volume) {
    mVolume = volume;
    SetParam(0, mMelvaneGain * mVolume);
}
void MusicMelvaneVoice::SetPitch(float pitch) { SetParam(1, pitch); }
void MusicMelvaneVoice::Pause() { SetParam(2, 1.0f); }
void MusicMelvaneVoice::Resume() { SetParam(2, 0.0f); }
void MusicMelvaneVoice::SetDryWetVolumes(float dry, float wet) {
    SetParam(3, dry);
    SetParam(4, wet);
}

float MusicMelvaneVoice::Play(double startTime, double streamOffset, const void* header, const char* fileName, uint32_t streamHandle,
                              float expelMode) {
    core::System* engine = core::System::spInstance;
    if (!mpPlayer || !engine) return -1.0f;
    Melvane::AudioCoreLock lock;
    core::Param params[kPlayParams];
    if (core::PlugInRegistry* registry = engine->GetPlugInRegistry())
        if (core::PlugInDescRunTime* handle = registry->GetPlugInHandle(kSnP1)) core::InitEventParams(engine, handle, kPlayEvent, params);
    params[0].SetDouble(startTime);
    params[1].SetDouble(streamOffset);
    params[2].SetDouble(0.0);
    params[3].SetPString(fileName);
    params[4].SetPointer(header);
    params[5].SetPointer(nullptr);
    params[6].SetGuid(0);
    params[7].SetGuid(streamHandle);
    params[8].SetFloat(expelMode);
    mpPlayer->Event1(kPlayEvent, params);
    return params[9].GetFloat();
}

void MusicMelvaneVoice::StopPlaying() {
    Melvane::AudioCoreLock lock;
    if (mpPlayer) mpPlayer->Event1(1, nullptr);
}

// ---- the factory ----

namespace {
// The music engine's lock around a change of every voice: the timer pass steps the tracks' fades
// into the same voices from the mixing thread, under that lock. Taken before the audio lock (the
// voices take it) and never with the voice list's futex held.
struct VoicesLock {
    explicit VoicesLock(const char* name) : held(MELVANE_lock(name, 0x7FFFFFFF) == 1) {}
    ~VoicesLock() {
        if (held) MELVANE_unlock();
    }
    VoicesLock(const VoicesLock&) = delete;
    VoicesLock& operator=(const VoicesLock&) = delete;
    bool held;
};
}  // namespace

VykMelvaneVoiceFactory& VykMelvaneVoiceFactory::Instance() {
    static VykMelvaneVoiceFactory gMelvaneVoiceFactory;
    return gMelvaneVoiceFactory;
}

Melvane::MelvaneVoice* VykMelvaneVoiceFactory::CreateVoice(const void* header, int32_t maxRequests) {
    auto* voice = new MusicMelvaneVoice(this);
    if (!voice) return nullptr;
    if (!voice->Initialize(header, maxRequests)) {
        voice->ReleaseInternal();
        delete voice;
        return nullptr;
    }
    voice->SetGain(0.0f);
    voice->SetVolume(mVolume);
    voice->SetDryWetVolumes(mDryVolume, mWetVolume);
    if (mbPaused) voice->Pause();
    mVoiceListFutex.Lock();
    const bool listed = mNumVoices < kMaxVoices;
    if (listed) mVoicesList[mNumVoices++] = voice, ++mVoicesMade;
    mVoiceListFutex.Unlock();
    if (!listed) {
        voice->ReleaseInternal();
        delete voice;
        return nullptr;
    }
    return voice;
}

void VykMelvaneVoiceFactory::ReleaseVoice(MusicMelvaneVoice* voice) {
    if (!voice) return;
    mVoiceListFutex.Lock();
    const bool last = --voice->mRefCount <= 0;
    if (last)
        for (int32_t i = 0; i < mNumVoices; ++i)
            if (mVoicesList[i] == voice) {
                for (int32_t j = i; j + 1 < mNumVoices; ++j) mVoicesList[j] = mVoicesList[j + 1];
                mVoicesList[--mNumVoices] = nullptr;
                break;
            }
    mVoiceListFutex.Unlock();
    if (last) {
        voice->ReleaseInternal();
        delete voice;
    }
}

MusicMelvaneVoice** VykMelvaneVoiceFactory::GetVoicesList(int32_t& count) {
    mVoiceListFutex.Lock();
    count = mNumVoices;
    MusicMelvaneVoice** list = nullptr;
    if (count > 0) {
        list = static_cast<MusicMelvaneVoice**>(Melvane::MemAlloc(uint32_t(sizeof(MusicMelvaneVoice*) * uint32_t(count))));
        if (list)
            for (int32_t i = 0; i < count; ++i) list[i] = mVoicesList[i], ++mVoicesList[i]->mRefCount;
        else
            count = 0;
    }
    mVoiceListFutex.Unlock();
    return list;
}

void VykMelvaneVoiceFactory::ReleaseVoicesList(MusicMelvaneVoice** list, int32_t count) {
    for (int32_t i = 0; i < count; ++i) list[i]->Release();
    Melvane::MemFree(list);
}

int32_t VykMelvaneVoiceFactory::GetVoiceCount() {
    mVoiceListFutex.Lock();
    const int32_t n = mNumVoices;
    mVoiceListFutex.Unlock();
    return n;
}

void VykMelvaneVoiceFactory::SetVolume(float volume) {
    VoicesLock lock("VykMelvaneVoiceFactory::SetVolume");
    mVolume = volume;
    int32_t count = 0;
    MusicMelvaneVoice** list = GetVoicesList(count);
    for (int32_t i = 0; i < count; ++i) list[i]->SetVolume(volume);
    if (list) ReleaseVoicesList(list, count);
}

void VykMelvaneVoiceFactory::SetDryWetVolumes(float dry, float wet) {
    VoicesLock lock("VykMelvaneVoiceFactory::SetDryWetVolumes");
    mDryVolume = dry, mWetVolume = wet;
    int32_t count = 0;
    MusicMelvaneVoice** list = GetVoicesList(count);
    for (int32_t i = 0; i < count; ++i) list[i]->SetDryWetVolumes(dry, wet);
    if (list) ReleaseVoicesList(list, count);
}

void VykMelvaneVoiceFactory::Pause() {
    VoicesLock lock("VykMelvaneVoiceFactory::Pause");
    mbPaused = 1;
    int32_t count = 0;
    MusicMelvaneVoice** list = GetVoicesList(count);
    for (int32_t i = 0; i < count; ++i) list[i]->Pause();
    if (list) ReleaseVoicesList(list, count);
}

void VykMelvaneVoiceFactory::Resume() {
    VoicesLock lock("VykMelvaneVoiceFactory::Resume");
    int32_t count = 0;
    MusicMelvaneVoice** list = GetVoicesList(count);
    for (int32_t i = 0; i < count; ++i) list[i]->Resume();
    if (list) ReleaseVoicesList(list, count);
    mbPaused = 0;
}

}  // namespace Vyk::Audio
