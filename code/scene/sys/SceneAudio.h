#pragma once
// What the cutscenes tell the cutscene sound: the scene manager's load and playback notices, the
// take's music, speech and post-production cues (the camera-take runtime's user channels), the
// skip's speech stop. The game's own (SceneGameAudio) is the call point of the cutscene audio;
// tests give theirs with SetSceneAudio. Main thread.

#include <cstdint>

namespace Vyk::Scene {

class ISceneAudio {
public:
    virtual ~ISceneAudio() = default;
    virtual void NotifyNISLoadStart(uint32_t sceneHash) = 0;
    virtual void NotifyNISPlaybackStart(uint32_t sceneHash) = 0;
    // The second playback notice of the delayed-audio scenes, 32 updates after the first.
    virtual void NotifyNISPlaybackStartPlusDelay(uint32_t sceneHash, bool firstKind) = 0;
    virtual void NotifyNISPlaybackFinish() = 0;
    virtual void NotifyNISPurged() = 0;
    virtual void QueueNISMusic(int32_t id) = 0;
    virtual void PlayNISMusic() = 0;
    virtual void StopNISMusic() = 0;
    virtual void PlayNISSpeech(int32_t id) = 0;
    virtual void QueueNISPost(int32_t id) = 0;
    virtual void StopAllSpeech() = 0;
};

// The cutscene audio's call point in the game: each notice goes to the game's cutscene sound.
class SceneGameAudio final : public ISceneAudio {
public:
    void NotifyNISLoadStart(uint32_t sceneHash) override;
    void NotifyNISPlaybackStart(uint32_t sceneHash) override;
    void NotifyNISPlaybackStartPlusDelay(uint32_t sceneHash, bool firstKind) override;
    void NotifyNISPlaybackFinish() override;
    void NotifyNISPurged() override;
    void QueueNISMusic(int32_t id) override;
    void PlayNISMusic() override;
    void StopNISMusic() override;
    void PlayNISSpeech(int32_t id) override;
    void QueueNISPost(int32_t id) override;
    void StopAllSpeech() override;
};

// The game's unless one was set (null puts the game's back).
ISceneAudio& GetSceneAudio();
void SetSceneAudio(ISceneAudio* audio);

// The speech id of a scene's speech events: the scenes' table, else the event's own parameter.
// The table holds at most kMaxSpeechScenes scenes.
inline constexpr uint32_t kMaxSpeechScenes = 44;
int32_t SceneSpeechID(uint32_t sceneHash, int32_t parameter);

}  // namespace Vyk::Scene
