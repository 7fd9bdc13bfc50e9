#include "code/audio/SFXObj/SFXObj_DynMusic.h"

#include "AttribSys/runtime/Key.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/Music/MusicSystem.h"
#include "code/audio/Music/MusicVoices.h"
#include "code/audio/States/SoundStates.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Audio {

namespace {
SndBase* MakeDynMusic(int32_t) { return new SFXObj_DynMusic(); }
SndBase* MakeMusic(int32_t) { return new SFXObj_Music(); }
}  // namespace

const SndBase::TypeInfo SFXObj_DynMusic::s_TypeInfo = {SoundTypeId::Make(8, eMM_MAIN), "SFXObj_DynMusic", &SndBase::s_TypeInfo,
                                                       &MakeDynMusic};
const SndBase::TypeInfo SFXObj_Music::s_TypeInfo = {SoundTypeId::Make(1, eMM_ENVIRONMENT), "SFXObj_Music", &SndBase::s_TypeInfo,
                                                    &MakeMusic};

void SFXObj_DynMusic::AttachController(SndBase* controller) {
    if (controller && SoundTypeId::ObjectNumber(controller->objectID) == 0) mpMusicCtl = static_cast<SFXCTL_DynMusic*>(controller);
}

void SFXObj_DynMusic::Destroy() {
    dizov::Delete(mpLogic);
    mpLogic = nullptr;
}

void SFXObj_DynMusic::UpdateParams(float) {
    if (!mpMusicCtl) return;
    const eMusicMode mode = mpMusicCtl->GetMusicMode();
    if (mode != mCurrentMode) {
        if (mpLogic) {
            mpLogic->StopCurrentSong();
            dizov::Delete(mpLogic);
            mpLogic = nullptr;
        }
        if (mode != eMusicMode_None) mpLogic = CreateMusicLogic(mode, mCurrentMode == eMusicMode_Contest, mpMusicCtl);
        OSReport("SFXObj_DynMusic: music mode %d -> %d (%s)\n", int(mCurrentMode), int(mode), mpLogic ? mpLogic->GetName() : "none");
        mCurrentMode = mode;
    }
    if (mpLogic) {
        mpLogic->UpdateParams();
        SetDMIX_Input(2, mpLogic->mCurrentIntensityLevel == eIntensityLevels_Low ? 32767 : 0);
        SetDMIX_Input(3, mpLogic->mCurrentIntensityLevel == eIntensityLevels_Medium ? 32767 : 0);
        SetDMIX_Input(4, mpLogic->mCurrentIntensityLevel == eIntensityLevels_High ? 32767 : 0);
    }
    MusicSystem* music = dizov::SingletonHolder<MusicSystem>::Get();
    const bool playing = music && music->IsMusicPlaying();
    SetDMIX_Input(0, playing ? 32767 : 0);
    SetDMIX_Input(1, playing && music->GetMusicPlayer()->GetSongType() == eSongType_License ? 32767 : 0);
}

void SFXObj_DynMusic::ProcessUpdate() {
    if (mpLogic) mpLogic->ProcessUpdate();
}

void SFXObj_Music::SetupSFX(CSTATE_Base* state) {
    SFXObjBase::SetupSFX(state);
    mpEnvironmentState = state;
    ReadGlobalVolumes();
}

void SFXObj_Music::ReadGlobalVolumes() {
    const AudioSystem* audio = dizov::SingletonHolder<AudioSystem>::Get();
    const bool contest = audio && audio->IsInContest();
    const Attrib::Gen::aud_emitter tuning(Attrib::StringToKey(contest ? "music_contest" : "music_default"), 0);
    be<float> dry = 0.0f, wet = 0.0f;
    tuning.Music_Dry_Volume(dry);
    tuning.Music_Wet_Volume(wet);
    mGlobalDryVolume = dry, mGlobalWetVolume = wet;
}

void SFXObj_Music::ProcessUpdate() {
    ReadGlobalVolumes();
    float dry = mGlobalDryVolume, wet = mGlobalWetVolume;
    if (auto* environment = static_cast<CSTATE_Environment*>(mpEnvironmentState))
        if (environment->mpEnvironmentInfo && environment->mpEnvironmentInfo->mType == eEnvironmentInfoType_Music) {
            const auto* info = static_cast<const MusicInfo*>(environment->mpEnvironmentInfo);
            dry = info->dryVolume, wet = info->wetVolume;
        }
    VykMelvaneVoiceFactory::Instance().SetDryWetVolumes(dry, wet);
}

}  // namespace Vyk::Audio
