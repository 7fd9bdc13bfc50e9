// The cutscenes' notices to the game's cutscene sound. The cutscene audio object hears them here
// once it plays cutscene sound; until then each is a call point that changes nothing.
#include "code/scene/sys/SceneAudio.h"

#include "code/scene/sys/SceneTypes.h"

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
};
static_assert(sizeof(kSpeechScenes) / sizeof(kSpeechScenes[0]) <= kMaxSpeechScenes);

}  // namespace

ISceneAudio& GetSceneAudio() { return sAudio ? *sAudio : sGameAudio; }
void SetSceneAudio(ISceneAudio* audio) { sAudio = audio; }

int32_t SceneSpeechID(uint32_t sceneHash, int32_t parameter) {
    for (const SpeechScene& s : kSpeechScenes)
        if (SceneNameHash(s.name) == sceneHash) return s.speechID;
    return parameter;
}

void SceneGameAudio::NotifyNISLoadStart(uint32_t) {}
void SceneGameAudio::NotifyNISPlaybackStart(uint32_t) {}
void SceneGameAudio::NotifyNISPlaybackStartPlusDelay(uint32_t, bool) {}
void SceneGameAudio::NotifyNISPlaybackFinish() {}
void SceneGameAudio::NotifyNISPurged() {}
void SceneGameAudio::QueueNISMusic(int32_t) {}
void SceneGameAudio::PlayNISMusic() {}
void SceneGameAudio::StopNISMusic() {}
void SceneGameAudio::PlayNISSpeech(int32_t) {}
void SceneGameAudio::QueueNISPost(int32_t) {}
void SceneGameAudio::StopAllSpeech() {}

}  // namespace Vyk::Scene
