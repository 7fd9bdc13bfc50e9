#include "code/fe/globalcmdtranslators/AudioCmdTranslator.h"

#include "code/audio/AudioSystem.h"
#include "code/audio/VykSpeechSystem.h"
#include "dizov/SingletonHolder.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"

namespace Vyk::FE {

const char* const AudioCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_FEAUDIO_NAME(name) #name,
    CORVALO_FEAUDIO_METHODS(CORVALO_FEAUDIO_NAME)
#undef CORVALO_FEAUDIO_NAME
};

namespace {

Audio::AudioSystem* Sound() { return dizov::SingletonHolder<Audio::AudioSystem>::Get(); }
OvoValue* None() { return OvoValueFactory::CreateUndefined(); }
OvoValue* Bool(bool b) { return OvoValueFactory::CreateBoolean(b ? 1 : 0); }

}  // namespace

void AudioCmdTranslator::Initialize() {
    smVoiceoverPlaying = false;
#define CORVALO_FEAUDIO_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_FEAUDIO_METHODS(CORVALO_FEAUDIO_ADD)
#undef CORVALO_FEAUDIO_ADD
}

OvoValue* AudioCmdTranslator::sMethod_PlaySong(OvoValue*, int) { return None(); }
OvoValue* AudioCmdTranslator::sMethod_StopSong(OvoValue*, int) { return None(); }
OvoValue* AudioCmdTranslator::sMethod_PauseSong(OvoValue*, int) { return None(); }
OvoValue* AudioCmdTranslator::sMethod_ResumeSong(OvoValue*, int) { return None(); }
OvoValue* AudioCmdTranslator::sMethod_IsSongPlaying(OvoValue*, int) { return Bool(false); }
OvoValue* AudioCmdTranslator::sMethod_IsMusicPreviewPlaying(OvoValue*, int) { return Bool(false); }
OvoValue* AudioCmdTranslator::sMethod_FadeMusicOut(OvoValue*, int) { return None(); }

OvoValue* AudioCmdTranslator::sMethod_PlaySingleSound(OvoValue*, int) {
    if (Audio::AudioSystem* sound = Sound()) sound->GetFESingleSoundMap()->play(GetStringParam(0));
    return None();
}
OvoValue* AudioCmdTranslator::sMethod_StartPersistentSound(OvoValue*, int) {
    if (Audio::AudioSystem* sound = Sound()) sound->GetFEPersistentSoundMap()->startPersistentSound(GetStringParam(0), 0, 0);
    return None();
}
OvoValue* AudioCmdTranslator::sMethod_StopPersistentSound(OvoValue*, int) {
    if (Audio::AudioSystem* sound = Sound()) sound->GetFEPersistentSoundMap()->stopPersistentSound(GetStringParam(0));
    return None();
}

OvoValue* AudioCmdTranslator::sMethod_SetPersistentSoundParameters(OvoValue*, int) { return None(); }
OvoValue* AudioCmdTranslator::sMethod_PlayVoiceover(OvoValue*, int) { return None(); }
OvoValue* AudioCmdTranslator::sMethod_IsVoiceoverPlaying(OvoValue*, int) { return Bool(smVoiceoverPlaying); }
OvoValue* AudioCmdTranslator::sMethod_StartMusicPreview(OvoValue*, int) { return None(); }
OvoValue* AudioCmdTranslator::sMethod_FadeMusicForPreview(OvoValue*, int) { return None(); }
OvoValue* AudioCmdTranslator::sMethod_UnfadeMusicForPreview(OvoValue*, int) { return None(); }
OvoValue* AudioCmdTranslator::sMethod_StopMusicPreview(OvoValue*, int) { return None(); }
OvoValue* AudioCmdTranslator::sMethod_SongHasAlt(OvoValue*, int) { return Bool(false); }

OvoValue* AudioCmdTranslator::sMethod_IsYolnSpeaking(OvoValue*, int) {
    const Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get();
    return Bool(speech && speech->SpeechPlaying(0));
}

}  // namespace Vyk::FE
