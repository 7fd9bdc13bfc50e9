// The cutscenes' notices to the game's cutscene sound: the cutscene audio object (and through it
// the speech director) hears them; without one, as before the audio starts, they change nothing.
#include "code/scene/sys/SceneAudio.h"

#include "code/audio/AudioNIS.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/scene/sys/SceneTypes.h"
#include "dizov/SingletonHolder.h"

namespace Vyk::Scene {

namespace {

SceneGameAudio sGameAudio;
ISceneAudio* sAudio = nullptr;

// The demo scenes that speak, and their speech ids (the cutscene content's table).
struct SpeechScene {
    const char* name;
    int32_t speechID;
};
constexpr SpeechScene kSpeechScenes[] = {
    {"london_intro_nis", 10},
    {"demo_race_decline_nis", 33},
    {"pro_nis_01", 34},
    {"tellon_contest_intro", 200},
};
static_assert(sizeof(kSpeechScenes) / sizeof(kSpeechScenes[0]) <= kMaxSpeechScenes);

Audio::AudioNIS* Nis() { return dizov::SingletonHolder<Audio::AudioNIS>::Get(); }

}  // namespace

ISceneAudio& GetSceneAudio() { return sAudio ? *sAudio : sGameAudio; }
void SetSceneAudio(ISceneAudio* audio) { sAudio = audio; }

int32_t SceneSpeechID(uint32_t sceneHash, int32_t parameter) {
    for (const SpeechScene& s : kSpeechScenes)
        if (SceneNameHash(s.name) == sceneHash) return s.speechID;
    return parameter;
}

void SceneGameAudio::NotifyNISLoadStart(uint32_t id) {
    if (Audio::AudioNIS* nis = Nis()) nis->NotifyNISLoadStart(id);
}
void SceneGameAudio::NotifyNISPlaybackStart(uint32_t id) {
    if (Audio::AudioNIS* nis = Nis()) nis->NotifyNISPlaybackStart(id);
}
void SceneGameAudio::NotifyNISPlaybackStartPlusDelay(uint32_t id, bool intro) {
    if (Audio::AudioNIS* nis = Nis()) nis->NotifyNISPlaybackStartPlusDelay(id, intro);
}
void SceneGameAudio::NotifyNISPlaybackFinish() {
    if (Audio::AudioNIS* nis = Nis()) nis->NotifyNISPlaybackFinish();
}
void SceneGameAudio::NotifyNISPurged() {
    if (Audio::AudioNIS* nis = Nis()) nis->NotifyNISPurged();
}
void SceneGameAudio::QueueNISMusic(int32_t id) {
    if (Audio::AudioNIS* nis = Nis()) nis->QueueNISMusic(id);
}
void SceneGameAudio::PlayNISMusic() {
    if (Audio::AudioNIS* nis = Nis()) nis->PlayNISMusic();
}
void SceneGameAudio::StopNISMusic() {
    if (Audio::AudioNIS* nis = Nis()) nis->StopNISMusic();
}
void SceneGameAudio::PlayNISSpeech(int32_t line) {
    if (Audio::AudioNIS* nis = Nis()) nis->PlayNISSpeech(line);
}
void SceneGameAudio::QueueNISPost(int32_t id) {
    if (Audio::AudioNIS* nis = Nis()) nis->QueueNISPost(id);
}
void SceneGameAudio::StopAllSpeech() {
    if (Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get()) speech->StopAllSpeech();
}

}  // namespace Vyk::Scene
