#pragma once
// The cutscenes' sound. The scene system tells it when a cutscene loads, starts, finishes and is
// purged: a pro skater's cutscene gets its sound prepared at the load (a NIS_pro instance, not yet
// playing) and started with the cutscene; contest intros and outros move the contest state; the
// master sound object asks whether cutscene sound plays. The cutscene speech goes to the speech
// director; the music and sound-post hooks of the camera tracks do nothing.

#include <cstdint>

#include "audiocore/SoundInterfaces.h"
#include "code/scene/sys/SceneTypes.h"

namespace Vyk::Audio {

// The scene system's scene types.
using Scene::eSceneType;
using Scene::SCENE_TYPE_NONE;

class AudioNIS {
public:
    static constexpr int32_t kNumProNIS = 16;

    AudioNIS();
    virtual ~AudioNIS();
    AudioNIS(const AudioNIS&) = delete;
    AudioNIS& operator=(const AudioNIS&) = delete;

    // From the scene system, in this order for one cutscene.
    virtual void NotifyNISLoadStart(uint32_t id);
    virtual void NotifyNISPlaybackStart(uint32_t id);
    virtual void NotifyNISPlaybackStartPlusDelay(uint32_t id, bool intro);  // contest start (true) or outro
    virtual void NotifyNISPlaybackFinish();
    virtual void NotifyNISPurged() { NotifyNISPlaybackFinish(); }
    virtual void NotifyNISUnloadFinish() {}

    // From the cutscene's camera-track channels.
    void PlayNISSpeech(int32_t line);
    bool IsSpeechQueued(int32_t character, int32_t line) const;
    void QueueNISMusic(int32_t) {}
    void PlayNISMusic() {}
    void StopNISMusic() {}
    void QueueNISPost(int32_t) {}
    bool IsPostQueued() const { return false; }

    // The master sound object's.
    bool IsNISPlaying() const { return mpNIS != nullptr || mbProNisPlaying; }
    void SetKestrinOutputNisVol(int32_t level);
    void SetKestrinOutputProNisVol(int32_t level);
    int32_t GetKestrinOutputNisVol() const { return mKestrinOutputNisVol; }
    int32_t GetKestrinOutputProNisVol() const { return mKestrinOutputProNisVol; }

    void QueueProNISSfx(int32_t type);
    void PlayProNISSfx();
    void StopProNISSfx();
    void StopNISSfx();

    // The pro cutscene sound type (1-16) of a cutscene id, or -1. The ids are the scene name
    // hashes of "pro_nis_01" .. "pro_nis_16", sorted as unsigned numbers and mapped in that
    // order onto the types the table lists.
    static int32_t ProNISType(uint32_t id);
    static uint32_t ProNISId(int32_t index);  // the index-th sorted id

    eSceneType mCurrentSceneType = SCENE_TYPE_NONE;
    Dulk::NIS* mpNIS = nullptr;  // nothing in the game makes one
    Dulk::NIS_pro* mpNISPro = nullptr;
    bool mbProNisPlaying = false;
    int32_t mAttribNisVol = 0;
    int32_t mAttribProNisVol = 0;
    uint64_t mNisKey = 0;  // the aud_nis collection of the current pro cutscene sound
    int32_t mProNIS_SFXID = -1;
    int32_t mNISPost = 0;

    // Calls, for the trace and tests.
    uint32_t GetStops() const { return mStops; }
    uint32_t GetProStops() const { return mProStops; }
    uint32_t GetSpeechFinishes() const { return mSpeechFinishes; }
    uint32_t GetNISSpeechLines() const { return mSpeechLines; }

private:
    uint32_t mStops = 0, mProStops = 0, mSpeechFinishes = 0, mSpeechLines = 0;
    int32_t mKestrinOutputNisVol = 0, mKestrinOutputProNisVol = 0;
};

}  // namespace Vyk::Audio
