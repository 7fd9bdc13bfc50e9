#include "code/audio/SFXObj/MasterPause.h"


#include "audiocore/AudioCore.h"
#include "audiocore/SoundInterfaces.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/SFXObj/DozozBoard.h"
#include "code/audio/SFXObj/SoundGlobals.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "scaffold/PauseMan.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Audio {

namespace {

template <typename Object> SndBase* MakeMainSoundObject(int32_t) { return new Object(); }

int32_t MasterLevel(float fraction) { return SoundTruncToInt(32767.0f * fraction); }
float MasterClamp(float v, float lo, float hi) { return !(v >= lo) ? lo : v > hi ? hi : v; }  // NaN: the low end

// The player's three volume settings; full volume without a profile.
struct MasterVolumeSettings {
    float sfx = 1.0f, dialogue = 1.0f, music = 1.0f;
};
MasterVolumeSettings ReadMasterVolumeSettings() {
    MasterVolumeSettings v;
    if (const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>()) {
        v.sfx = profile->mSettingsData.mSFXVolume;
        v.dialogue = profile->mSettingsData.mDialogueVolume;
        v.music = profile->mSettingsData.mMusicVolume;
    }
    return v;
}

struct SoundGlobalJournal {
    SoundGlobalSet sets[kKeptSoundGlobalSets];
    uint32_t count = 0;
};
SoundGlobalJournal sSoundGlobalJournal;

}  // namespace

void SetSoundGlobal(const char* name, int32_t value, Dulk::Result (*setter)(int32_t)) {
    if (setter) setter(value);
    SoundGlobalJournal& j = sSoundGlobalJournal;
    if (j.count < kKeptSoundGlobalSets) j.sets[j.count] = {name, value};
    ++j.count;
}
uint32_t GetSoundGlobalSetCount() { return sSoundGlobalJournal.count; }
const SoundGlobalSet* GetSoundGlobalSet(uint32_t i) {
    return i < sSoundGlobalJournal.count && i < kKeptSoundGlobalSets ? &sSoundGlobalJournal.sets[i] : nullptr;
}
void ClearSoundGlobalSets() { sSoundGlobalJournal.count = 0; }

const SndBase::TypeInfo SFXObj_Master::s_TypeInfo = {SoundTypeId::Make(2, eMM_MAIN), "SFXObj_Master", &SndBase::s_TypeInfo,
                                                     &MakeMainSoundObject<SFXObj_Master>};
const SndBase::TypeInfo SFXObj_Pause::s_TypeInfo = {SoundTypeId::Make(6, eMM_MAIN), "SFXObj_Pause", &SndBase::s_TypeInfo,
                                                    &MakeMainSoundObject<SFXObj_Pause>};

// ---- master ----

void SFXObj_Master::UpdateParams(float) {
    const PresentedAudioFrame& frame = GetPresentedAudioFrame();
    const MasterVolumeSettings settings = ReadMasterVolumeSettings();
    const VykSpeechSystem* speech = dizov::SingletonHolder<VykSpeechSystem>::Get();
    const AudioNIS* nis = dizov::SingletonHolder<AudioNIS>::Get();
    const AudioSystem* audio = dizov::SingletonHolder<AudioSystem>::Get();

    SetDMIX_Input(0, frame.inReplay ? 32767 : 0);
    SetDMIX_Input(3, MasterLevel(settings.dialogue));
    const int32_t sfx = MasterLevel(settings.sfx);
    SetDMIX_Input(2, sfx);
    SetDMIX_Input(13, speech && speech->SpeechPlaying(0) ? 32767 : 0);
    SetDMIX_Input(1, MasterLevel(settings.music));
    if (sfx != mMasterSFXVol) {
        mMasterSFXVol = sfx;
        SetSoundGlobal("Master_sfx_volume", 32767, &Dulk::SetMaster_sfx_volume);
        SetSoundGlobal("Master_amb_volume", 32767, &Dulk::SetMaster_amb_volume);
        SetSoundGlobal("Master_system_volume_Fe", mMasterSFXVol, &Dulk::SetMaster_system_volume_Fe);
    }
    const float g = frame.gameSpeed;
    SetDMIX_Input(4, SoundTruncToInt(MasterClamp(32767.0f * g, 100.0f, 32767.0f)));
    SetDMIX_Input(5, g > 1.0f ? SoundTruncToInt(MasterClamp(0.25f * 32767.0f * (g - 1.0f), 0.0f, 32767.0f)) : 0);
    SetDMIX_Input(7, frame.inReplay && g == 0.0f ? 32767 : 0);
    SetSoundGlobal("Pitch_scaler", SoundTruncToInt(MasterClamp(100.0f * g, 0.0f, 200.0f)), &Dulk::SetPitch_scaler);
    SetDMIX_Input(6, nis && nis->IsNISPlaying() ? 32767 : 0);
    SetDMIX_Input(9, audio && audio->IsInContest() ? 32767 : 0);
    SetDMIX_Input(12, audio && audio->mGameState == eGameState_Fe ? 32767 : 0);
    SetDMIX_Input(10, nis ? nis->mAttribNisVol : 0);
    SetDMIX_Input(11, nis ? nis->mAttribProNisVol : 0);
    SetDMIX_Input(8, 1000);
}

void SFXObj_Master::ProcessUpdate() {
    const int32_t music = GetDMixOutput(1, Kestrin::DMX_PRESET_LEVEL);
    if (music != mMasterMusicVol) {
        mMasterMusicVol = music;
        if (MusicSystem* m = dizov::SingletonHolder<MusicSystem>::Get()) m->SetVolume(float(music) / 32767.0f);
    }
    const int32_t speech = GetDMixOutput(0, Kestrin::DMX_PRESET_LEVEL);
    if (speech != mMasterSpeechVol) {
        mMasterSpeechVol = speech;
        if (VykSpeechSystem* s = dizov::SingletonHolder<VykSpeechSystem>::Get()) s->SetSpeechVolume(float(speech) / 32767.0f);
    }
    const int32_t fe = GetDMixOutput(2, Kestrin::DMX_PRESET_LEVEL);
    if (fe != mMasterFeVol) {
        mMasterFeVol = fe;
        SetSoundGlobal("Master_sfx_volume_Fe", fe, &Dulk::SetMaster_sfx_volume_Fe);
    }
    if (AudioNIS* nis = dizov::SingletonHolder<AudioNIS>::Get()) {
        nis->SetKestrinOutputNisVol(GetDMixOutput(3, Kestrin::DMX_PRESET_LEVEL));
        nis->SetKestrinOutputProNisVol(GetDMixOutput(4, Kestrin::DMX_PRESET_LEVEL));
    }
}

// ---- pause ----

void SFXObj_Pause::InitSFX() {
    SFXObjBase::InitSFX();
    mbSfxWasPaused = mbAmbianceWasPaused = mbSystemWasPaused = 0;
    UpdateRampTime();
}

// The ramp time comes with the audio tuning's general (mapping) collection; without the tuning the
// sound interface keeps the value its file carries.
void SFXObj_Pause::UpdateRampTime() {
    const GlobalAttributeCollection* tuning = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    const Attrib::Gen::aud_general* general = tuning ? tuning->aud_general_mapping : nullptr;
    if (!general) return;
    SetSoundGlobal("Pause_ramp_time", int16_t(general->Pause_Ramp_Time()), &Dulk::SetPause_ramp_time);
}

void SFXObj_Pause::UpdateParams(float) {
    PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get();
    if (!pause) return;
    uint32_t flags = 0;
    for (ePauseFlag flag : {kPAUSE_FLAG_AUDIO_SYSTEM, kPAUSE_FLAG_AUDIO_SFX, kPAUSE_FLAG_AUDIO_AMBIANCE, kPAUSE_FLAG_AUDIO_MUSIC,
                            kPAUSE_FLAG_AUDIO_SPEECH})
        if (pause->IsPaused(flag)) flags |= uint32_t(flag);
    ApplyPauseFlags(flags);
}

void SFXObj_Pause::ApplyPauseFlags(uint32_t flags) {
    const uint8_t system = (flags & kPAUSE_FLAG_AUDIO_SYSTEM) != 0;
    const uint8_t sfx = (flags & kPAUSE_FLAG_AUDIO_SFX) != 0;
    const uint8_t ambiance = (flags & kPAUSE_FLAG_AUDIO_AMBIANCE) != 0;
    const uint8_t music = (flags & kPAUSE_FLAG_AUDIO_MUSIC) != 0;
    const uint8_t speechFlag = (flags & kPAUSE_FLAG_AUDIO_SPEECH) != 0;
    MusicSystem* musicSystem = dizov::SingletonHolder<MusicSystem>::Get();
    VykSpeechSystem* speech = dizov::SingletonHolder<VykSpeechSystem>::Get();

    SetDMIX_Input(0, sfx || system ? 32767 : 0);
    if (sfx != mbSfxWasPaused) {
        SetSoundGlobal("Pause_on_off_sfx", sfx, &Dulk::SetPause_on_off_sfx);
        SetSoundGlobal("Pause_on_off_sfx_Fe", sfx, &Dulk::SetPause_on_off_sfx_Fe);
        mbSfxWasPaused = sfx;
    }
    if (music != mbMusicWasPaused) {
        if (musicSystem) musicSystem->Pause(music);
        mbMusicWasPaused = music;
    }
    if (speechFlag != mbSpeechWasPaused) {
        if (speech) {
            speech->Pause(speechFlag);
            if (speechFlag) speech->ClearEventQueue();
        }
        mbSpeechWasPaused = speechFlag;
    }
    if (ambiance != mbAmbianceWasPaused) {
        SetSoundGlobal("Pause_on_off_amb", ambiance, &Dulk::SetPause_on_off_amb);
        mbAmbianceWasPaused = ambiance;
    }
    if (system != mbSystemWasPaused) {
        SetSoundGlobal("Pause_on_off", system, &Dulk::SetPause_on_off);
        SetSoundGlobal("Pause_on_off_Fe", system, &Dulk::SetPause_on_off_Fe);
        if (speech) speech->Pause(system);
        if (musicSystem) musicSystem->Pause(system);
        if (AudioSystem* audio = dizov::SingletonHolder<AudioSystem>::Get())
            if (SFXObj_DozozBoard* board = audio->mpSkateboardSfx) system ? board->PauseGrains() : board->ResumeGrains();
        AudioCore::PauseResumeMasterVoice(system != 0);
        mbSystemWasPaused = system;
    }
}

}  // namespace Vyk::Audio
