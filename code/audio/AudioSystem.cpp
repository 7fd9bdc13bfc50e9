#include "code/audio/AudioSystem.h"
#include "ztmath/Scalar.h"

#include <cstdio>
#include <cstring>

#include "audiocore/AudioCore.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "code/audio/AudioSingletons.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioSystem>::sName = "Vyk::Audio::TheAudioSystem";
template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioAssetManager>::sName = "Vyk::Audio::TheAudioAssetManager";
template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioNIS>::sName = "Vyk::Audio::TheAudioNIS";
template <> const char* dizov::SingletonHolder<Vyk::Audio::MicrophoneMan>::sName = "Vyk::Audio::TheMicrophoneMan";
template <> const char* dizov::SingletonHolder<Vyk::Audio::MusicSystem>::sName = "Vyk::Audio::TheMusicSystem";
template <> const char* dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::sName = "Vyk::Audio::TheSpeechSystem";

namespace Vyk::Audio {

namespace {
VoiceFactory sVoiceFactory;
}  // namespace

void LoadLoop::EnterLoadLoop() {
    CallTrace("LoadLoop::EnterLoadLoop");
    mInLoop = true;
}
void LoadLoop::UpdateLoadLoop() { CallTrace("LoadLoop::UpdateLoadLoop"); }
void LoadLoop::ExitLoadLoop() {
    CallTrace("LoadLoop::ExitLoadLoop");
    mInLoop = false;
}

void cSoundMap::play(const char* name) {
    char trace[kMaxName + 16];
    std::snprintf(trace, sizeof(trace), "play %s", name ? name : "");
    CallTrace(trace);
    std::snprintf(mNames[mPlays % kKept], kMaxName, "%s", name ? name : "");
    ++mPlays;
}

const char* cSoundMap::GetKept(uint32_t i) const {
    const uint32_t kept = mPlays < kKept ? mPlays : kKept;
    if (i >= kept) return "";
    return mNames[(mPlays - kept + i) % kKept];
}

int32_t cPersistentSoundMap::Find(const char* name) const {
    if (!name || !name[0]) return -1;
    for (uint32_t i = 0; i < kMaxSounds; ++i)
        if (std::strncmp(mNames[i], name, kMaxName - 1) == 0 && mNames[i][0]) return int32_t(i);
    return -1;
}

bool cPersistentSoundMap::startPersistentSound(const char* name, int32_t, int32_t) {
    if (!name || !name[0] || Find(name) >= 0) return false;
    for (char* slot : mNames) {
        if (slot[0]) continue;
        char trace[kMaxName + 16];
        std::snprintf(trace, sizeof(trace), "start %s", name);
        CallTrace(trace);
        std::snprintf(slot, kMaxName, "%s", name);
        ++mStarts;
        return true;
    }
    if (!mReportedFull) OSReport("cPersistentSoundMap: %u sounds play; \"%s\" not started\n", kMaxSounds, name);
    mReportedFull = true;
    return false;
}

void cPersistentSoundMap::stopPersistentSound(const char* name) {
    const int32_t i = Find(name);
    if (i < 0) return;
    char trace[kMaxName + 16];
    std::snprintf(trace, sizeof(trace), "stop %s", mNames[i]);
    CallTrace(trace);
    mNames[i][0] = '\0';
    ++mStops;
}

bool cPersistentSoundMap::IsPlaying(const char* name) const { return Find(name) >= 0; }

uint32_t cPersistentSoundMap::GetPlayingCount() const {
    uint32_t n = 0;
    for (const char* slot : mNames) n += slot[0] != '\0';
    return n;
}

namespace {
// The front end's banks and the asset slots they take, loaded in this order and unloaded in the
// reverse.
struct FeBank {
    const char* path;
    int32_t sound;
};
constexpr FeBank kFeBanks[3] = {{"data\\audio/MIVO/fe.abk", 4}, {"data\\audio/MIVO/Fe_common.abk", 5}, {"data\\audio/MIVO/Fe_pause.abk", 7}};
constexpr int32_t kCommonSound = 0;

AudioAssetManager* Assets() { return dizov::SingletonHolder<AudioAssetManager>::Get(); }
}  // namespace

AudioSystem::~AudioSystem() {
    Shutdown();
    UnloadFEData(true);
    UnloadCommonBank();
}

void AudioSystem::Initialize() {
    CallTrace("AudioSystem::Initialize");
    if (!AudioCore::IsInitialized()) return;
    // The handles are cached right after each file; what fails to bind is bound again on use.
    if (mBanks.LoadInterfaceFile("data\\audio\\MIVO\\InGameSFX.csi")) Dulk::CacheHandlesInGameSFX();
    if (mBanks.LoadInterfaceFile("data\\audio\\MIVO\\CORVALO_FE.csi")) Dulk::CacheHandlesCORVALO_FE();
    InitializeMixer();
}

void AudioSystem::InitializeMixer() {
    Kestrin::MAP_CREATE_PARAMS params;
    params.mPrintSelect = 0;
    params.NumMixStates = kNumMixStates;
    params.MixerAllocator = dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Audio);
    if (!CreateMixer(params)) {
        OSReport("AudioSystem: no memory for the mixer\n");
        return;
    }
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    Qe::Allocator::ICoreAllocator* allocator = AudioCore::GetAudioAllocator();
    const char* path = "data\\audio/MixMapVYK.mxb";
    uint32_t size = 0;
    mpDynamicMixerFile = loader && allocator ? loader->SyncLoad(path, &size, 1, 16, allocator) : nullptr;
    if (!mpDynamicMixerFile) {
        OSReport("AudioSystem: no mix map %s\n", path);
        return;
    }
    mDynamicMixerFileBytes = size;
    if (!InitMap(static_cast<int32_t*>(mpDynamicMixerFile), size)) return;  // the mixer said why
    const Kestrin::HovMixMap::BuildCounts c = mMixMaster->m_pMainMixMap->GetBuildCounts();
    OSReport("AudioSystem: mix map built: %u state instance(s), %u mix control(s), %u 3D and %u event control(s), "
             "%u sub and %u master channel(s), %u DMixIO block(s)\n",
             c.states, c.mixCtls, c.ctl3D, c.evtCtls, c.subChannels, c.masterChannels, c.dmixio);
}

bool AudioSystem::ConnectDMixIO(Kestrin::DMixIO* block) {
    block->TurnOffMixOutput();
    return false;
}

void AudioSystem::Shutdown() {
    DestroyMap();
    if (mpDynamicMixerFile) {
        if (Qe::Allocator::ICoreAllocator* allocator = AudioCore::GetAudioAllocator()) allocator->Free(mpDynamicMixerFile, 0);
        mpDynamicMixerFile = nullptr;
        mDynamicMixerFileBytes = 0;
    }
}

void AudioSystem::LoadGlobalData() {
    CallTrace("AudioSystem::LoadGlobalData");
    mGlobalData = true;
    AudioAssetManager* assets = Assets();
    if (AudioCore::IsInitialized() && assets && !mCommonLoaded)
        mCommonLoaded = assets->SyncLoad("data\\audio\\MIVO\\Common.abk", 0, kCommonSound, eAssetType_MIVOBank, 0, 1) != nullptr;
}

void AudioSystem::UnloadGlobalData() {
    CallTrace("AudioSystem::UnloadGlobalData");
    mGlobalData = false;
    UnloadCommonBank();
}

void AudioSystem::UnloadCommonBank() {
    AudioAssetManager* assets = Assets();
    if (!assets) return;
    if (mCommonLoaded) assets->UnLoad(0, kCommonSound);
    mCommonLoaded = false;
    assets->ForceBanksUnload();
}

void AudioSystem::EnterFE() {
    CallTrace("AudioSystem::EnterFE");
    mInFE = true;
    AudioAssetManager* assets = Assets();
    if (!AudioCore::IsInitialized() || !assets) return;
    char loaded[64] = "";
    uint32_t added = 0;
    for (int i = 0; i < 3; ++i) {
        if (!mFeLoaded[i]) mFeLoaded[i] = assets->SyncLoad(kFeBanks[i].path, 0, kFeBanks[i].sound, eAssetType_MIVOBank, 0, 1) != nullptr;
        if (!mFeLoaded[i]) continue;
        const size_t used = std::strlen(loaded);
        std::snprintf(loaded + used, sizeof(loaded) - used, "%s(0, %d)", added ? ", " : "", int(kFeBanks[i].sound));
        ++added;
    }
    if (!mStartUpFe) mStartUpFe = new Dulk::Start_up_Play_ctl_Fe();  // null when the broker has no memory
    OSReport("AudioSystem: front end sound: %u of 3 banks in slots %s, Start_up_Play_ctl_Fe %s\n", added, added ? loaded : "none",
             IsStartUpSoundPlaying() ? "created" : "not created");
}

void AudioSystem::ExitFE() {
    CallTrace("AudioSystem::ExitFE");
    mInFE = false;
    UnloadFEData(false);
}

void AudioSystem::UnloadFEData(bool wait) {
    delete mStartUpFe;
    mStartUpFe = nullptr;
    AudioAssetManager* assets = Assets();
    if (!assets) return;
    // The memory goes only once the runtime reports each bank removed. Leaving the front end does
    // not wait for that: a wait on the audio thread inside a frame would make the frame's console
    // time depend on the host's scheduling. Later updates, or the global unload, finish them.
    for (int i = 2; i >= 0; --i)
        if (mFeLoaded[i]) assets->UnLoad(0, kFeBanks[i].sound), mFeLoaded[i] = false;
    if (wait) assets->ForceBanksUnload();
    else assets->Update();
}

void AudioSystem::UpdateFE(int32_t milliseconds) {
    CallTrace("AudioSystem::UpdateFE");
    if (AudioAssetManager* assets = Assets()) assets->Update();
    ProcessMixMap(float(milliseconds) / 1000.0f);
    AudioCore::UpdateMasterVoice(float(milliseconds) / 1000.0f);
}
void AudioSystem::Update(float seconds) {
    CallTrace("AudioSystem::Update");
    if (AudioAssetManager* assets = Assets()) assets->Update();
    ProcessMixMap(seconds);
    AudioCore::UpdateMasterVoice(seconds);
    if (++mUpdates == 1) OSReport("AudioSystem: first game sound update\n");
}
void AudioSystem::EnterWorld() {
    CallTrace("AudioSystem::EnterWorld");
    mInWorld = true;
}
void AudioSystem::EnterGamePlay() {
    CallTrace("AudioSystem::EnterGamePlay");
    mInGamePlay = true;
}
void AudioSystem::ExitGamePlay() {
    CallTrace("AudioSystem::ExitGamePlay");
    mInGamePlay = false;
}
void AudioSystem::ExitWorld() {
    CallTrace("AudioSystem::ExitWorld");
    mInWorld = false;
}

VoiceFactory* GetMusicVoiceFactory() { return &sVoiceFactory; }

void MusicSystem::Initialize(VoiceFactory* factory) {
    CallTrace("MusicSystem::Initialize");
    mFactory = factory;
}
void MusicSystem::Uninitialize() {
    CallTrace("MusicSystem::Uninitialize");
    mFactory = nullptr;
}

void MusicSystem::OnNISIntroExists(bool exists) {
    CallTrace("MusicSystem::OnNISIntroExists");
    mIntroExists = exists ? 1 : 0;
}

void VykSpeechSystem::InitHandlers() { CallTrace("VykSpeechSystem::InitHandlers"); }

int32_t VykSpeechSystem::Hundredths(float value) { return zt::math::fpu::detail::TruncToInt32(value * 100.0f); }

void VykSpeechSystem::Say(const char* line, const int32_t* values, int32_t count) {
    char* out = mKept[mLines % kKept];
    int used = std::snprintf(out, kMaxLine, "%s", line);
    for (int32_t i = 0; i < count && used > 0 && uint32_t(used) < kMaxLine; ++i)
        used += std::snprintf(out + used, kMaxLine - uint32_t(used), " %d", values[i]);
    CallTrace(out);
    ++mLines;
}

const char* VykSpeechSystem::GetKept(uint32_t i) const {
    const uint32_t kept = mLines < kKept ? mLines : kKept;
    if (i >= kept) return "";
    return mKept[(mLines - kept + i) % kKept];
}

}  // namespace Vyk::Audio
