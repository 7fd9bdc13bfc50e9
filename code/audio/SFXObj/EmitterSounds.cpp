#include "code/audio/SFXObj/EmitterSounds.h"

#include <cstdio>

#include "AttribSys/runtime/Key.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/Reverb.h"
#include "code/audio/SFXObj/SoundGlobals.h"
#include "code/wii/be/GameBackEnd.h"
#include "dizov/SingletonHolder.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Audio {

namespace {
template <class T> SndBase* MakeEmitterSound(int32_t) { return new T; }
AudioSystem* AmbienceAudio() { return dizov::SingletonHolder<AudioSystem>::Get(); }
AudioAssetManager* AmbienceAssets() { return dizov::SingletonHolder<AudioAssetManager>::Get(); }
constexpr const char* kEmitterBank = "data\\audio\\MIVO\\Emitter.abk";
}  // namespace

const SndBase::TypeInfo SFXObj_Emitter::s_TypeInfo = {SoundTypeId::Make(0, eMM_EMITTER), "SFXObj_Emitter", &SndBase::s_TypeInfo,
                                                      &MakeEmitterSound<SFXObj_Emitter>};
const SndBase::TypeInfo SFXObj_Ambience::s_TypeInfo = {SoundTypeId::Make(0, eMM_ENVIRONMENT), "SFXObj_Ambience", &SndBase::s_TypeInfo,
                                                       &MakeEmitterSound<SFXObj_Ambience>};

// ---- one emitter ----

void SFXObj_Emitter::AttachController(SndBase* controller) {
    if (controller && SoundTypeId::Number(controller->GetTypeInfo()->ObjectID) == 0)
        mpSFXCTLPosition = static_cast<SFXCTL_3DEmitterPos*>(controller);
}

void SFXObj_Emitter::SetupSFX(CSTATE_Base* state) {
    SFXObjBase::SetupSFX(state);
    mpEmitterState = static_cast<CSTATE_Emitter*>(state);
}

void SFXObj_Emitter::InitSFX() {
    SFXObjBase::InitSFX();
    mpEmitterInfo = mpEmitterState ? mpEmitterState->mpEmitterInfo : nullptr;
    if (!mpEmitterInfo) return;
    mPosition = SoundVector3{mpEmitterInfo->position[0], mpEmitterInfo->position[1], mpEmitterInfo->position[2]};
    if (mpSFXCTLPosition) mpSFXCTLPosition->AssignPositionVector(&mPosition);
    delete mpEmitter;
    mpEmitter = new Dulk::C_emitter(0, 0, 4096, 0, 25000, 0, 0, 32767, mpEmitterInfo->mivoID, 0);
    mCurrentTime = 0.0f;
}

void SFXObj_Emitter::Destroy() {
    mpEmitterInfo = nullptr;
    delete mpEmitter;
    mpEmitter = nullptr;
}

void SFXObj_Emitter::ProcessUpdate() {
    if (!mpEmitterState || !mpEmitterState->bIsAttached || !mpEmitterInfo) return;
    const bool volume = mpEmitterInfo->volState == eVolState_Volume;
    const int32_t level = GetVolumeFromMixer(volume ? kVolumeLevel : kRandomLevel);
    const int32_t pitch = GetPitchFromMixer(volume ? kVolumePitch : kRandomPitch);
    const int32_t filter = GetDMixOutput(volume ? kVolumeFilter : kRandomFilter, Kestrin::DMX_PRESET_LOWPASS);
    if (mpEmitter) {
        mpEmitter->SetCommon_parms_Volume(SoundTruncToInt(mpEmitterInfo->vol * float(level)));
        mpEmitter->SetCommon_parms_Pitch(pitch);
        mpEmitter->SetCommon_parms_LowPass(filter);
        mpEmitter->SetCommon_parms_Azimuth(mpEmitterInfo->azimState == eAzimState_External ? mpEmitterInfo->azimuth
                                                                                            : GetAzimuthFromMixer(kAzimuth));
        if (mpEmitter->mpClass) Dulk::Class::SetMemberData(mpEmitter->mpClass, mpEmitter->Data());
    }
    if (!mpEmitterInfo->expire) return;
    mCurrentTime += mpEmitterState->t_DeltaTime;
    if (mCurrentTime > mpEmitterInfo->timeout) mpEmitterState->Detach();  // ends this object too
}

// ---- the ambience ----

SFXObj_Ambience::SFXObj_Ambience() {
    const Attrib::Gen::aud_ambiance tuning(Attrib::StringToKey("default"), 0);
    SetSoundGlobal("Rnd_enveronnement_frequency", SoundTruncToInt(tuning.Random_Environment_Frequency()),
                   &Dulk::SetRnd_enveronnement_frequency);
    LoadAmbianceData();
}

SFXObj_Ambience::~SFXObj_Ambience() {
    Destroy();
    // The banks go once the runtime lets them go: the asset manager's later updates or the audio
    // system's global unload finish it (no wait here, as for the other phases' banks).
    if (AudioAssetManager* assets = AmbienceAssets(); assets && mLoadedBanks) {
        assets->UnLoad(kAssetGroup, 1);
        assets->UnLoad(kAssetGroup, 0);
    }
}

uint64_t SFXObj_Ambience::AmbianceCollectionForLevel(int32_t level) {
    if (level >= BE::eLevel_Barcelona && level <= BE::eLevel_Vuz) return Attrib::StringToKey(BE::GameBackEnd::GetLevelName(level));
    return Attrib::StringToKey("shared");
}

void SFXObj_Ambience::LoadAmbianceData() {
    AudioAssetManager* assets = AmbienceAssets();
    if (!assets) return;
    const Attrib::Gen::aud_ambiance level(AmbianceCollectionForLevel(BE::GameBackEnd::sGameInfo.gameLevel), 0);
    const char* bank = level.Bank_File().get();
    char path[96];
    if (bank && bank[0] && std::snprintf(path, sizeof path, "data\\audio\\MIVO\\%s", bank) < int(sizeof path))
        mLoadedBanks += assets->SyncLoad(path, kAssetGroup, 0, eAssetType_MIVOStream, 0, 1) != nullptr;
    mLoadedBanks += assets->SyncLoad(kEmitterBank, kAssetGroup, 1, eAssetType_MIVOStream, 0, 1) != nullptr;
    OSReport("SFXObj_Ambience: %d of 2 ambience banks loaded (level bank %s, %s)\n", int(mLoadedBanks), bank && bank[0] ? bank : "none",
             kEmitterBank);
}

void SFXObj_Ambience::SetupSFX(CSTATE_Base* state) {
    SFXObjBase::SetupSFX(state);
    mpEnvironmentState = static_cast<CSTATE_Environment*>(state);
    if (AudioSystem* audio = AmbienceAudio())
        if (Reverb* reverb = audio->GetReverb()) reverb->SetActive(true);
    UpdateGlobalReverb();
}

void SFXObj_Ambience::InitSFX() {
    SFXObjBase::InitSFX();
    mbEmitterAmbianceOn = 1;
    StartLocalAmbiance();
}

void SFXObj_Ambience::Detach() {
    delete mpEmitterAmbiance;
    mpEmitterAmbiance = nullptr;
    mbEmitterAmbianceOn = 0;
}

void SFXObj_Ambience::Destroy() {
    delete mpGlobalAmbiance;
    mpGlobalAmbiance = nullptr;
    delete mpEmitterAmbiance;
    mpEmitterAmbiance = nullptr;
}

const AmbianceInfo* SFXObj_Ambience::GetAmbianceInfo() const {
    const EnvironmentInfo* info = mpEnvironmentState ? mpEnvironmentState->mpEnvironmentInfo : nullptr;
    return info && info->mType == eEnvironmentInfoType_Ambiance ? static_cast<const AmbianceInfo*>(info) : nullptr;
}

void SFXObj_Ambience::StartLocalAmbiance() {
    const AmbianceInfo* info = GetAmbianceInfo();
    if (!mbEmitterAmbianceOn || !mbAmbianceOn || !info || mpEmitterAmbiance) return;
    mpEmitterAmbiance = new Dulk::Emitter_ambience(info->mivoId, SoundTruncToInt(32767.0f * info->volume), info->enclosed, 0);
}

void SFXObj_Ambience::ProcessUpdate() {
    const Attrib::Gen::aud_ambiance tuning(Attrib::StringToKey("default"), 0);
    const uint8_t on = AudioSystemUtil::GetCrowdType() == eCrowdType_None;
    const int32_t main = on ? GetVolumeFromMixer(1) * int32_t(tuning.Main_Volume()) / 32768 : 0;
    const int32_t random = on ? GetVolumeFromMixer(2) * int32_t(tuning.Random_Volume()) / 32768 : 0;
    if (on != mbAmbianceOn) {
        mbAmbianceOn = on;
        if (on) {
            mpGlobalAmbiance = new Dulk::Ambiance_start(main, random);
            StartLocalAmbiance();
        } else {
            Destroy();
        }
    }
    if (mpGlobalAmbiance) {
        mpGlobalAmbiance->SetAmb_volume_main(main);
        mpGlobalAmbiance->SetAmb_volume_random_1(random);
        if (mpGlobalAmbiance->mpClass) Dulk::Class::SetMemberData(mpGlobalAmbiance->mpClass, mpGlobalAmbiance->Data());
    }
    // A zone entered since: its local ambience.
    if (mbAmbianceOn && !mpEmitterAmbiance) StartLocalAmbiance();
    const AmbianceInfo* info = GetAmbianceInfo();
    if (mpEmitterAmbiance) {
        mpEmitterAmbiance->SetAmb_volume_emitter(GetVolumeFromMixer(0) * int32_t(tuning.Emitter_Volume()) / 32768);
        if (mpEmitterAmbiance->mpClass) Dulk::Class::SetMemberData(mpEmitterAmbiance->mpClass, mpEmitterAmbiance->Data());
        const int32_t proximity = info ? SoundTruncToInt(2000.0f * info->proximity) : 0;
        if (proximity != mLastProximity) SetSoundGlobal("Emitter_proximity", proximity, &Dulk::SetEmitter_proximity);
        mLastProximity = proximity;
    }
    UpdateReverb();
    const uint8_t contest = AmbienceAudio() && AmbienceAudio()->IsInContest();
    if (contest != mbInContest) {
        mbInContest = contest;
        UpdateGlobalReverb();
    }
}

void SFXObj_Ambience::UpdateReverb() {
    AudioSystem* audio = AmbienceAudio();
    Reverb* reverb = audio ? audio->GetReverb() : nullptr;
    if (!reverb) return;
    if (const AmbianceInfo* info = GetAmbianceInfo()) {
        reverb->SetLocalReverbParams(info->reverbInfo, info->reverbInfluence);
    } else {
        ReverbInfo off;
        off.Reset();
        reverb->SetLocalReverbParams(off, 0.0f);
    }
    reverb->Update();
}

void SFXObj_Ambience::UpdateGlobalReverb() {
    AudioSystem* audio = AmbienceAudio();
    Reverb* reverb = audio ? audio->GetReverb() : nullptr;
    if (!reverb) return;
    const Attrib::Gen::aud_emitter e(Attrib::StringToKey(mbInContest ? "reverb_contest" : "reverb_normal"), 0);
    auto first = [&](bool (Attrib::Gen::aud_emitter::*get)(be<float>&, uint32_t) const) {
        be<float> v = 0.0f;
        return (e.*get)(v, 0) ? float(v) : 0.0f;
    };
    ReverbInfo info;
    info.Reset();
    info.isOn = true;
    info.time = first(&Attrib::Gen::aud_emitter::Reverb_Time);
    info.spaceSize = first(&Attrib::Gen::aud_emitter::Reverb_Space_Size);
    info.brightness = first(&Attrib::Gen::aud_emitter::Reverb_Brightness);
    info.inVolume = first(&Attrib::Gen::aud_emitter::Reverb_In_Volume);
    info.outVolume = first(&Attrib::Gen::aud_emitter::Reverb_Out_Volume);
    reverb->SetGlobalReverbParams(info);
    ++mGlobalReverbSwitches;
}

}  // namespace Vyk::Audio
