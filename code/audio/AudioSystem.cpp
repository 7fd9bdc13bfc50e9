#include "code/audio/AudioSystem.h"

#include "code/assets/GameAssetManager.h"
#include "code/main/VykAppMan.h"
#include "code/audio/SFXCTL/SoundControllers.h"
#include "code/audio/SFXObj/ClothingTricks.h"
#include "code/audio/SFXObj/Cracks.h"
#include "code/audio/SFXObj/Treatments.h"
#include "code/audio/SFXObj/Contacts.h"
#include "code/audio/SFXObj/DozozBoard.h"
#include "code/audio/Emitters/VykEmitterSystem.h"
#include "code/audio/SFXObj/Crowd.h"
#include "code/audio/SFXObj/EmitterSounds.h"
#include "code/audio/SFXObj/MasterPause.h"
#include "code/audio/SFXObj/WheelsRail.h"
#include "code/audio/SFXObj/SFXObj_DynMusic.h"
#include "code/audio/SFXCTL/SFXCTL_DynMusic.h"
#include "code/audio/Music/MusicVoices.h"
#include "code/audio/StateManager/StateManagers.h"
#include "code/audio/States/SoundStates.h"
#include "ztmath/Scalar.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "audiocore/AudioCore.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/Reverb.h"
#include "dataman/DataSys.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioSystem>::sName = "Vyk::Audio::TheAudioSystem";
template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioAssetManager>::sName = "Vyk::Audio::TheAudioAssetManager";
template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioNIS>::sName = "Vyk::Audio::TheAudioNIS";
template <> const char* dizov::SingletonHolder<Vyk::Audio::MicrophoneMan>::sName = "Vyk::Audio::TheMicrophoneMan";
template <> const char* dizov::SingletonHolder<Vyk::Audio::MusicSystem>::sName = "Vyk::Audio::TheMusicSystem";

namespace Vyk::Audio {


namespace {

using BankSlot = AudioSystem::BankSlot;

constexpr BankSlot kGlobalBank = {0, 0, "data\\audio\\MIVO\\Common.abk"};
constexpr BankSlot kFeBanks[3] = {
    {0, 4, "data\\audio/MIVO/fe.abk"}, {0, 5, "data\\audio/MIVO/Fe_common.abk"}, {0, 7, "data\\audio/MIVO/Fe_pause.abk"}};
// The common in-game banks in load order; the level with crowds takes the "_opt" builds.
constexpr BankSlot kCommonBanks[2][3] = {
    {{0, 3, "data\\audio\\MIVO\\All_coll_test.abk"}, {0, 2, "data\\audio\\MIVO\\all_vyk_sfx_test.abk"}, {0, 1, "data\\audio\\MIVO\\all_vyk_test.abk"}},
    {{0, 3, "data\\audio\\MIVO\\all_coll_opt.abk"}, {0, 2, "data\\audio\\MIVO\\all_vyk_sfx_test_opt.abk"}, {0, 1, "data\\audio\\MIVO\\all_vyk_test_opt.abk"}}};
constexpr BankSlot kInGameFeBanks[3] = {
    {0, 7, "data\\audio\\MIVO\\Fe_pause.abk"}, {0, 5, "data\\audio\\MIVO\\Fe_common.abk"}, {0, 6, "data\\audio\\MIVO\\Fe_in_game.abk"}};
constexpr BankSlot kNisStream = {1, 0, "data\\audio\\MIVO\\NIS.abk"};
constexpr const char* kMixMapPath = "data\\audio/MixMapVYK.mxb";

AudioAssetManager* AudioSystemAssets() { return dizov::SingletonHolder<AudioAssetManager>::Get(); }
VykSpeechSystem* AudioSystemSpeech() { return dizov::SingletonHolder<VykSpeechSystem>::Get(); }
MusicSystem* AudioSystemMusic() { return dizov::SingletonHolder<MusicSystem>::Get(); }

}  // namespace

const AudioSystem::BankSlot* AudioSystem::CommonBanks(bool crowds) { return kCommonBanks[crowds ? 1 : 0]; }

// ---- the loading screen ----

LoadLoop::~LoadLoop() { ExitLoadLoop(); }

void LoadLoop::EnterLoadLoop() {
    CallTrace("LoadLoop::EnterLoadLoop");
    mInLoop = true;
    // Creating the instance starts the loading sound; null when the broker has no memory.
    if (!mpLoadLoop && AudioCore::IsInitialized()) mpLoadLoop = new Dulk::Class_loading();
}

void LoadLoop::UpdateLoadLoop() {
    CallTrace("LoadLoop::UpdateLoadLoop");
    if (CSTATEMGR_Base* main = GetMainStateMgr()) {
        main->UpdateParams(0.0f);
        main->ProcessUpdate();
    }
}

void LoadLoop::ExitLoadLoop() {
    if (mInLoop) CallTrace("LoadLoop::ExitLoadLoop");
    mInLoop = false;
    delete mpLoadLoop;
    mpLoadLoop = nullptr;
}

// ---- construction and set-up ----

AudioSystem::AudioSystem() {
    mpBigFileSwapBlock = static_cast<uint8_t*>(
        ::operator new[](kSwapBlockBytes, dizov::kMemCategory_Audio, "BigFile_MIVO_SwapBlock", 0, 32, 0));
    if (!mpBigFileSwapBlock) OSReport("AudioSystem: no memory for the %u-byte swap block\n", kSwapBlockBytes);
}

AudioSystem::~AudioSystem() {
    delete mpEmitterSystem;
    mpEmitterSystem = nullptr;
    Shutdown();
    // What a phase left loaded goes with the object.
    UnloadFEData();
    UnloadCommonSfxData();
    if (AudioAssetManager* assets = AudioSystemAssets()) {
        UnloadBank(kNisStream.list, kNisStream.slot);
        UnloadBank(kGlobalBank.list, kGlobalBank.slot);
        assets->ForceBanksUnload(&AudioCore::WalkCommandsWhileDisabled);
    }
    ExitLoadLoop();
    dizov::Free(mpBigFileSwapBlock);
    mpBigFileSwapBlock = nullptr;
}

void AudioSystem::Initialize() {
    CallTrace("AudioSystem::Initialize");
    mShutDown = false;
    AudioSystemUtil::Initialize();
    OSReport("AudioSystem: initialize 1: reverb over the global patch %s\n", AudioCore::GetMasterPatch() ? "set" : "missing (silent)");
    LoadDulkEventSystem();
    RegisterSFX();
    RegisterStates();
    RegisterStateManagers();
    OSReport("AudioSystem: initialize 3: %d sound object, %d controller, %d state and %d state manager types registered\n",
             CSTATEMGR_Base::GetNumRegistered(0), CSTATEMGR_Base::GetNumRegistered(1), CSTATEMGR_Base::GetNumRegistered(2),
             CSTATEMGR_Base::GetNumRegistered(3));
    char slots[64] = "";
    for (int32_t slot = 0; slot < kNumMixStates; ++slot) {
        if (!mStateManagers[slot]) mStateManagers[slot] = CSTATEMGR_Base::CreateStateMan(slot);
        if (!mStateManagers[slot]) continue;
        const size_t used = std::strlen(slots);
        std::snprintf(slots + used, sizeof(slots) - used, "%s%d", used ? " " : "", int(slot));
    }
    OSReport("AudioSystem: initialize 4: state managers in slots %s\n", slots[0] ? slots : "none");
    if (CSTATEMGR_Base* main = mStateManagers[eMM_MAIN]) main->EnterGamePlay();
    OSReport("AudioSystem: initialize 5: main state manager %s\n", mStateManagers[eMM_MAIN] ? "in game play" : "absent");
    InitializeMixer();
    CreateEmitterSystem();
    if (VykSpeechSystem* speech = AudioSystemSpeech()) {
        speech->Initialize();
        speech->LoadSpeech(0, 0, "Main");
    }
    OSReport("AudioSystem: initialize 8: speech director %s\n", AudioSystemSpeech() ? "loaded \"Main\"" : "absent");
}

void AudioSystem::CreateEmitterSystem() {
    AudioAssetManager* assets = AudioSystemAssets();
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    Qe::Allocator::ICoreAllocator* allocator = AudioCore::GetAudioAllocator();
    if (!mpEmitterSystem && assets && loader && allocator && mpBigFileSwapBlock)
        mpEmitterSystem = new VykEmitterSystem(mpBigFileSwapBlock, int32_t(kSwapBlockBytes), 0, int32_t(kSwapSlotBytes), *assets, *loader,
                                               *allocator);
    OSReport("AudioSystem: emitter system %s\n", mpEmitterSystem ? (mpEmitterSystem->GetSwapBank() >= 0 ? "over 5 swap slots of 102400 bytes" : "without a swap bank")
                                                                  : "absent (no asset manager, file loader or audio core)");
}

void AudioSystem::LoadDulkEventSystem() {
    int loaded = 0;
    if (AudioCore::IsInitialized()) {
        // What fails to bind is bound again on use; a missing file leaves its sounds silent.
        const char* files[2] = {"data\\audio\\MIVO\\InGameSFX.csi", "data\\audio\\MIVO\\CORVALO_FE.csi"};
        for (int i = 0; i < 2; ++i) {
            if (!mBanks.LoadInterfaceFile(files[i])) {
                OSReport("AudioSystem: interface file %s did not load; its sounds stay silent\n", files[i]);
                continue;
            }
            ++loaded;
            if (i == 0) Dulk::CacheHandlesInGameSFX();
            else Dulk::CacheHandlesCORVALO_FE();
        }
    }
    OSReport("AudioSystem: initialize 2: %d of 2 interface files subscribed\n", loaded);
}

// The game's sound object, controller, state and state-manager types register here, in the
// order their lists give.
void AudioSystem::RegisterSFX() {
    CSTATEMGR_Base::RegisterSFX(&SFXObj_DozozBoard::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFX(&SFXObj_Contacts::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFX(&SFXObj_Wheels::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFX(&SFXObj_Rail::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFX(&SFXObj_Cracks::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFX(&SFXObj_Crowd::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFX(&SFXObj_Clothing::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFX(&SFXObj_DynMusic::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFX(&SFXObj_Ambience::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFX(&SFXObj_Master::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFX(&SFXObj_Emitter::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFX(&SFXObj_Music::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFX(&SFXObj_Pause::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFX(&SFXObj_Treatments::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFX(&SFXObj_Tricks::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFXCTL(&SFXCTL_PlayerPhysics::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFXCTL(&SFXCTL_3DPlayerPos::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFXCTL(&SFXCTL_3DBoardPos::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFXCTL(&SFXCTL_3DEmitterPos::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFXCTL(&SFXCTL_Crowd::s_TypeInfo);
    CSTATEMGR_Base::RegisterSFXCTL(&SFXCTL_DynMusic::s_TypeInfo);
}
void AudioSystem::RegisterStates() {
    CSTATEMGR_Base::RegisterSTATE(&CSTATE_Environment::s_StateInfo);
    CSTATEMGR_Base::RegisterSTATE(&CSTATE_Main::s_StateInfo);
    CSTATEMGR_Base::RegisterSTATE(&CSTATE_Player::s_StateInfo);
    CSTATEMGR_Base::RegisterSTATE(&CSTATE_Emitter::s_StateInfo);
    CSTATEMGR_Base::RegisterSTATE(&CSTATE_Crowd::s_StateInfo);
}
void AudioSystem::RegisterStateManagers() {
    CSTATEMGR_Base::RegisterSTATEMANAGERS(&CSTATEMGR_Environment::s_StateInfo);
    CSTATEMGR_Base::RegisterSTATEMANAGERS(&CSTATEMGR_Crowd::s_StateInfo);
    CSTATEMGR_Base::RegisterSTATEMANAGERS(&CSTATEMGR_Main::s_StateInfo);
    CSTATEMGR_Base::RegisterSTATEMANAGERS(&CSTATEMGR_Player::s_StateInfo);
    CSTATEMGR_Base::RegisterSTATEMANAGERS(&CSTATEMGR_Emitter::s_StateInfo);
}

void AudioSystem::InitializeMixer() {
    Kestrin::MAP_CREATE_PARAMS params;
    params.mPrintSelect = 0;
    params.NumMixStates = kNumMixStates;
    params.MixerAllocator = dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Audio);
    if (!AudioCore::IsInitialized()) return;
    if (!CreateMixer(params)) {
        OSReport("AudioSystem: no memory for the mixer; the game stays silent\n");
        return;
    }
    OSReport("AudioSystem: initialize 6: mixer created for %d mix states\n", int(params.NumMixStates));
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    Qe::Allocator::ICoreAllocator* allocator = AudioCore::GetAudioAllocator();
    uint32_t size = 0;
    mpDynamicMixerFile = loader && allocator ? loader->SyncLoad(kMixMapPath, &size, 1, 16, allocator) : nullptr;
    if (!mpDynamicMixerFile) {
        OSReport("AudioSystem: no mix map %s; the game stays silent\n", kMixMapPath);
        return;
    }
    mDynamicMixerFileBytes = size;
    if (!InitMap(static_cast<int32_t*>(mpDynamicMixerFile), size)) return;  // the mixer said why
    const Kestrin::HovMixMap::BuildCounts c = mMixMaster->m_pMainMixMap->GetBuildCounts();
    OSReport("AudioSystem: initialize 7: mix map built: %u state instance(s), %u mix control(s), %u 3D and %u event control(s), "
             "%u sub and %u master channel(s), %u DMixIO block(s)\n",
             c.states, c.mixCtls, c.ctl3D, c.evtCtls, c.subChannels, c.masterChannels, c.dmixio);
}

void AudioSystem::DisconnectDMixIO() {
    for (CSTATEMGR_Base* manager : mStateManagers)
        for (CSTATE_Base* s = manager ? manager->m_pHeadStateObj : nullptr; s; s = s->m_pNextState)
            for (SndBase* head : {s->m_pHeadSFXObj, s->m_pHeadSFXCTL})
                for (SndBase* o = head; o; o = o->m_pNextSFX) o->SetDMixIOPtr(nullptr);
}

void AudioSystem::ReinitKestrin() {
    // The blocks go with the map: no object keeps one, whether or not the map builds again.
    DisconnectDMixIO();
    DestroyMap();
    if (!mpDynamicMixerFile) return;
    if (InitMap(static_cast<int32_t*>(mpDynamicMixerFile), mDynamicMixerFileBytes)) ++mMixMapRebuilds;
}

void AudioSystem::Shutdown() {
    if (!mShutDown) CallTrace("AudioSystem::Shutdown");
    mShutDown = true;
    mDeferred.store(kDeferNone);
    if (VykSpeechSystem* speech = AudioSystemSpeech(); speech && speech->IsInitialized()) {
        speech->UnLoadAllSpeech();
        speech->Shutdown();
    }
    for (CSTATEMGR_Base*& manager : mStateManagers) {
        if (!manager) continue;
        manager->ExitGamePlay();
        delete manager;
        manager = nullptr;
    }
    mbStateManagerInitialized = eStateManagerState_NotInitialized;
    DestroyMap();
    if (mpDynamicMixerFile) {
        if (Qe::Allocator::ICoreAllocator* allocator = AudioCore::GetAudioAllocator()) allocator->Free(mpDynamicMixerFile, 0);
        mpDynamicMixerFile = nullptr;
        mDynamicMixerFileBytes = 0;
    }
    AudioSystemUtil::Shutdown();
}

// ---- banks ----

void AudioSystem::LoadBank(const BankSlot& bank, int32_t type) {
    AudioAssetManager* assets = AudioSystemAssets();
    if (!assets || !AudioCore::IsInitialized()) return;
    if (assets->SyncLoad(bank.file, bank.list, bank.slot, eAssetType(type), 0, 1)) return;
    const uint64_t bit = uint64_t(1) << (bank.list * 8 + bank.slot);
    if (mReportedMissing & bit) return;
    mReportedMissing |= bit;
    OSReport("AudioSystem: bank %s did not load into (%d, %d); its sounds stay silent\n", bank.file, int(bank.list), int(bank.slot));
}

void AudioSystem::UnloadBank(int32_t list, int32_t slot) {
    // An empty slot (never loaded, or a load that failed) is left alone by the asset manager.
    if (AudioAssetManager* assets = AudioSystemAssets()) assets->UnLoad(list, slot);
}

void AudioSystem::LoadGlobalData() {
    CallTrace("AudioSystem::LoadGlobalData");
    LoadBank(kGlobalBank, eAssetType_MIVOBank);
}

void AudioSystem::UnloadGlobalData() {
    CallTrace("AudioSystem::UnloadGlobalData");
    UnloadBank(kGlobalBank.list, kGlobalBank.slot);
    if (AudioAssetManager* assets = AudioSystemAssets()) assets->ForceBanksUnload(&AudioCore::WalkCommandsWhileDisabled);
}

void AudioSystem::LoadFEData() {
    for (const BankSlot& bank : kFeBanks) LoadBank(bank, eAssetType_MIVOBank);
    // One front-end utility instance at a time: the game's may still hold one.
    if (!mpUtilityCtlFe && AudioCore::IsInitialized()) mpUtilityCtlFe = new Dulk::Start_up_Play_ctl_Fe();
}

void AudioSystem::UnloadFEData() {
    delete mpUtilityCtlFe;
    mpUtilityCtlFe = nullptr;
    for (int i = 2; i >= 0; --i) UnloadBank(kFeBanks[i].list, kFeBanks[i].slot);
    // The memory goes once the runtime reports each bank removed. A phase change does not wait
    // for that: a wait for the audio thread inside a frame would make the frame's console time
    // depend on the host's scheduling. Later updates, or the global unload, finish them.
    if (AudioAssetManager* assets = AudioSystemAssets()) assets->Update();
}

void AudioSystem::LoadCommonSfxData() {
    const bool crowds = IsLevelWithCrowds();
    for (int i = 0; i < 3; ++i) LoadBank(CommonBanks(crowds)[i], eAssetType_MIVOBank);
    for (const BankSlot& bank : kInGameFeBanks) LoadBank(bank, eAssetType_MIVOBank);
    if (!AudioCore::IsInitialized()) return;
    if (!mpUtilityCtl) mpUtilityCtl = new Dulk::Start_up_Play_ctl();
    if (!mpUtilityCtlFe) mpUtilityCtlFe = new Dulk::Start_up_Play_ctl_Fe();
}

void AudioSystem::UnloadCommonSfxData() {
    delete mpUtilityCtlFe;
    mpUtilityCtlFe = nullptr;
    delete mpUtilityCtl;
    mpUtilityCtl = nullptr;
    for (int32_t slot : {3, 2, 1, 6, 5, 7}) UnloadBank(0, slot);
}

void AudioSystem::LoadInGameData() {
    LoadCommonSfxData();
    LoadBank(kNisStream, eAssetType_MIVOStream);
}

void AudioSystem::UnloadInGameData() {
    UnloadBank(kNisStream.list, kNisStream.slot);
    UnloadCommonSfxData();
    if (AudioAssetManager* assets = AudioSystemAssets()) assets->Update();  // not waited for: see UnloadFEData
    if (VykSpeechSystem* speech = AudioSystemSpeech()) speech->StopAllSpeech();
}

// ---- phases ----

void AudioSystem::EnterFE() {
    CallTrace("AudioSystem::EnterFE");
    LoadFEData();
    // The front end's music is heard dry: game play's music object sets the tuned sends again.
    VykMelvaneVoiceFactory::Instance().SetDryWetVolumes(1.0f, 0.0f);
    if (Reverb* reverb = GetReverb()) reverb->SetActive(false);
    mGameState = eGameState_Fe;
    AudioAssetManager* assets = AudioSystemAssets();
    char loaded[64] = "";
    uint32_t added = 0;
    for (const BankSlot& bank : kFeBanks) {
        const tAudioAssetInfo* a = assets ? assets->GetAssetInfo(bank.list, bank.slot) : nullptr;
        if (!a || a->assetStatus != eAssetStatus_Loaded) continue;
        const size_t used = std::strlen(loaded);
        std::snprintf(loaded + used, sizeof(loaded) - used, "%s(0, %d)", added ? ", " : "", int(bank.slot));
        ++added;
    }
    OSReport("AudioSystem: front end sound: %u of 3 banks in slots %s, Start_up_Play_ctl_Fe %s\n", added, added ? loaded : "none",
             IsStartUpSoundPlaying() ? "created" : "not created");
}

void AudioSystem::ExitFE(bool) {
    CallTrace("AudioSystem::ExitFE");
    mGameState = eGameState_None;
    if (Reverb* reverb = GetReverb()) reverb->SetActive(false);
    UnloadFEData();
}

void AudioSystem::EnterWorld() {
    CallTrace("AudioSystem::EnterWorld");
    mInWorld = true;
    if (MusicSystem* music = AudioSystemMusic()) music->InitializeHandlers();
    LoadInGameData();
    uint32_t loaded = 0;
    if (AudioAssetManager* assets = AudioSystemAssets())
        for (const auto& [list, slot] : {std::pair{0, 1}, {0, 2}, {0, 3}, {0, 5}, {0, 6}, {0, 7}, {1, 0}}) {
            const tAudioAssetInfo* a = assets->GetAssetInfo(list, slot);
            loaded += a && a->assetStatus == eAssetStatus_Loaded;
        }
    OSReport("AudioSystem: EnterWorld: %u of 7 in-game banks loaded%s, Start_up_Play_ctl %s\n", loaded,
             IsLevelWithCrowds() ? " (the crowds' \"_opt\" builds)" : "", mpUtilityCtl ? "created" : "not created");
}

void AudioSystem::ExitWorld(bool) {
    CallTrace("AudioSystem::ExitWorld");
    // Leaving the world leaves game play: the ambience's and the emitters' banks go with their
    // phase, while the runtime still removes banks (not at the end, once the sound is silent).
    if (mInGamePlay) ExitGamePlay();
    mInWorld = false;
    UnloadInGameData();
    if (MusicSystem* music = AudioSystemMusic()) music->UninitializeHandlers();
}

void AudioSystem::EnterGamePlay() {
    CallTrace("AudioSystem::EnterGamePlay");
    mInGamePlay = true;
    if (MicrophoneMan* microphones = dizov::SingletonHolder<MicrophoneMan>::Get()) microphones->InitializeCameras();
    for (int32_t slot = eMM_PLAYER; slot < kNumMixStates; ++slot)
        if (mStateManagers[slot]) mStateManagers[slot]->EnterGamePlay();
    // The emitter system enters game play over the world's box once it exists.
    mDeferred.store(kDeferEnter);
    OSReport("AudioSystem: EnterGamePlay: ReinitKestrin and the switch to game play deferred to the next main-thread update\n");
}

void AudioSystem::ExitGamePlay() {
    CallTrace("AudioSystem::ExitGamePlay");
    mInGamePlay = false;
    mGameState = eGameState_None;
    if (Reverb* reverb = GetReverb()) reverb->SetActive(false);
    if (AudioNIS* nis = dizov::SingletonHolder<AudioNIS>::Get()) {
        nis->StopNISSfx();
        nis->StopProNISSfx();
    }
    // The emitters let their states go before the managers delete them.
    if (mpEmitterSystem && mpEmitterSystem->IsInGamePlay()) mpEmitterSystem->ExitGamePlay();
    for (int32_t slot = eMM_PLAYER; slot < kNumMixStates; ++slot)
        if (mStateManagers[slot]) mStateManagers[slot]->ExitGamePlay();
    mDeferred.store(kDeferExit);
}

void AudioSystem::ApplyDeferredGamePlaySwitch() {
    const int32_t deferred = mDeferred.exchange(kDeferNone);
    if (deferred == kDeferNone) return;
    ReinitKestrin();
    const bool enter = deferred == kDeferEnter;
    mbStateManagerInitialized = enter ? eStateManagerState_Initialized : eStateManagerState_NotInitialized;
    if (enter) {
        if (Reverb* reverb = GetReverb()) reverb->SetActive(true);
        mGameState = eGameState_InGame;
        // The level's emitter data on the main thread, which updates the emitters, in the loaded
        // world's box (all zero before a world has loaded: the emitter system's own, 2000 m wide).
        if (mpEmitterSystem && !mpEmitterSystem->IsInGamePlay()) {
            float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
            if (const cGameAssetManager* assets = GetGameAssetManager()) {
                const zt::collision::AABBox& box = assets->mWorldBBox;
                lo[0] = box.m_min.x, lo[1] = box.m_min.y, lo[2] = box.m_min.z;
                hi[0] = box.m_max.x, hi[1] = box.m_max.y, hi[2] = box.m_max.z;
            }
            mpEmitterSystem->EnterGamePlay(lo, hi);
            OSReport("AudioSystem: emitters in game play: %u volume(s) from %d data file(s), world box (%.1f %.1f %.1f)-(%.1f %.1f %.1f)\n",
                     unsigned(mpEmitterSystem->GetNumVolumes()), int(mpEmitterSystem->GetNumFiles()), double(lo[0]), double(lo[1]),
                     double(lo[2]), double(hi[0]), double(hi[1]), double(hi[2]));
        }
    }
    OSReport("AudioSystem: ReinitKestrin on the main thread's update after %s (mix map %s), state managers %s\n",
             enter ? "EnterGamePlay" : "ExitGamePlay", IsMapReady() ? "rebuilt" : "absent", enter ? "in game play" : "out of game play");
}

// ---- updates ----

namespace {
PresentedAudioFrame sPresentedAudioFrame;
AudioSystem::FrameSink sFrameSink = nullptr;
void* sFrameSinkContext = nullptr;
}  // namespace

void AudioSystem::SetFrameSink(FrameSink sink, void* context) {
    sFrameSink = sink;
    sFrameSinkContext = context;
}

const PresentedAudioFrame& GetPresentedAudioFrame() { return sPresentedAudioFrame; }
void SetPresentedAudioFrame(const PresentedAudioFrame& frame) { sPresentedAudioFrame = frame; }

void AudioSystem::UpdateFE(float seconds) {
    CallTrace("AudioSystem::UpdateFE");
    sPresentedAudioFrame = PresentedAudioFrame{};  // the front end presents no recorded frame
    ApplyDeferredGamePlaySwitch();
    if (AudioAssetManager* assets = AudioSystemAssets()) assets->Update();
    CSTATEMGR_Base* main = mStateManagers[eMM_MAIN];
    if (main) main->UpdateParams(seconds);
    ProcessMixMap(seconds);
    if (main) main->ProcessUpdate();
    AudioCore::UpdateMasterVoice(seconds);
    if (sFrameSink) sFrameSink(*this, sFrameSinkContext);
}

void AudioSystem::ForceUpdate() {
    // Not a place for the deferred game-play switch: a pause push may come from whichever thread
    // starts a movie.
    ++mForcedUpdates;
    if (CSTATEMGR_Base* main = mStateManagers[eMM_MAIN]) main->UpdateParams(kForceUpdateSeconds);
    if (sFrameSink) sFrameSink(*this, sFrameSinkContext);
}

void AudioSystem::UpdateManagers(float seconds, bool allParams) {
    if (allParams) {
        for (CSTATEMGR_Base* manager : mStateManagers)
            if (manager) manager->UpdateParams(seconds);
    } else if (CSTATEMGR_Base* main = mStateManagers[eMM_MAIN]) {
        main->UpdateParams(seconds);
    }
    ProcessMixMap(seconds);
    for (CSTATEMGR_Base* manager : mStateManagers)
        if (manager) manager->ProcessUpdate();
}

void AudioSystem::Update(float seconds, const PresentedAudioFrame& frame) {
    CallTrace("AudioSystem::Update");
    sPresentedAudioFrame = frame;
    ApplyDeferredGamePlaySwitch();
    if (++mUpdates == 1) OSReport("AudioSystem: first game sound update\n");
    if (AudioAssetManager* assets = AudioSystemAssets()) assets->Update();
    if (MusicSystem* music = AudioSystemMusic()) music->Update();
    AudioEventBroadcaster.Dispatch();
    if (VykSpeechSystem* speech = AudioSystemSpeech()) speech->Update(seconds);
    const bool initialized = IsStateManagerInitialized();
    if (frame.frame == DataSystem::kInvalidFrameNumber) {
        // No recorded frame presented yet: neither listeners nor emitters.
        if (initialized) UpdateManagers(seconds, false);
    } else {
        if (MicrophoneMan* microphones = dizov::SingletonHolder<MicrophoneMan>::Get())
            microphones->UpdateCameras(seconds, frame.frame, frame.skaterCount, frame.localSkater, frame.camera);
        if (initialized) UpdateManagers(seconds, true);
        if (initialized && mpEmitterSystem && mpEmitterSystem->IsInGamePlay())
            if (MicrophoneMan* microphones = dizov::SingletonHolder<MicrophoneMan>::Get())
                mpEmitterSystem->Update(seconds, microphones->GetMicrophone(MicrophoneMan::kCamera).v3CurPosition);
    }
    AudioCore::UpdateMasterVoice(seconds);
    if (sFrameSink) sFrameSink(*this, sFrameSinkContext);
}

// ---- the mixer's call-backs ----

bool AudioSystem::ConnectDMixIO(Kestrin::DMixIO* block) {
    const uint32_t state = block->GetStateID();
    CSTATEMGR_Base* manager = state < uint32_t(kNumMixStates) ? mStateManagers[state] : nullptr;
    SndBase* object = nullptr;
    if (manager)
        if (CSTATE_Base* s = manager->GetStateObj(int32_t(block->GetInstanceNum())))
            object = block->IsSFXObj() ? s->GetSFXObject(int32_t(block->GetSFX_ID())) : s->GetSFXCTLObject(int32_t(block->GetSFX_ID()));
    if (object) {
        object->SetDMixIOPtr(block);
        return true;
    }
    block->TurnOffMixOutput();
    return false;
}

int32_t AudioSystem::GetStateCount(int32_t state) {
    CSTATEMGR_Base* manager = state >= 0 && state < kNumMixStates ? mStateManagers[state] : nullptr;
    return manager ? manager->m_CurNumStates : 0;
}

Melvane::MelvaneVoiceFactory* GetMusicVoiceFactory() { return &VykMelvaneVoiceFactory::Instance(); }

}  // namespace Vyk::Audio
