#pragma once
// "FEAudio": front-end sounds by name through the front end's sound maps (a name the maps do not
// hold plays nothing) and whether the mentor is speaking. The song, preview and voice-over
// methods exist so that the movies' calls resolve; they do nothing and their questions answer
// false.

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#define CORVALO_FEAUDIO_METHODS(X)                                                                                 \
    X(PlaySong) X(StopSong) X(PauseSong) X(ResumeSong) X(IsSongPlaying) X(IsMusicPreviewPlaying) X(FadeMusicOut)  \
    X(PlaySingleSound) X(StartPersistentSound) X(StopPersistentSound) X(SetPersistentSoundParameters)             \
    X(PlayVoiceover) X(IsVoiceoverPlaying) X(StartMusicPreview) X(FadeMusicForPreview) X(UnfadeMusicForPreview)  \
    X(StopMusicPreview) X(SongHasAlt) X(IsYolnSpeaking)

namespace Vyk::FE {

class AudioCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 19;
    static const char* const kMethodNames[kNumMethods];

    AudioCmdTranslator() : OvoBaseCmdTranslator("FEAudio") {}
    void Initialize() override;

#define CORVALO_FEAUDIO_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_FEAUDIO_METHODS(CORVALO_FEAUDIO_DECLARE)
#undef CORVALO_FEAUDIO_DECLARE

    static inline bool smVoiceoverPlaying = false;  // main thread; nothing plays voice-overs here
};

}  // namespace Vyk::FE
