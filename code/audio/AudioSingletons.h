#pragma once
// The smaller audio singletons the application creates with the audio system: the asset manager
// (packages/vyk/audioassetmanager), the cutscene audio (code/audio/AudioNIS.h), the listeners,
// music and speech. Music and speech are stand-ins until their own work: they hold what the
// application hands them and count what the audio system asks of them.

#include <cstdint>
#include <cstdio>

#include "audioassetmanager/AudioAssetManager.h"
#include "code/audio/AudioNIS.h"
#include "dizov/SingletonHolder.h"
#include "speechsystem/VykCharacters.h"
#include "ztmath/Matrix.h"

namespace Qe::Allocator {
class ICoreAllocator;
}
namespace dizov {
class FileLoader;
}

namespace Vyk::Audio {

// The two listeners: microphone 0 the camera, 1 the local skater, taken from the records restored
// with each presented frame. The 3D position controllers and the player state read them.
class MicrophoneMan {
public:
    struct Microphone {
        float v3CurPosition[3] = {};
        float v3PrevPosition[3] = {};
        float v3Direction[3] = {};
        float v3Velocity[3] = {};
    };
    enum : int32_t { kCamera = 0, kSkater = 1, kNumMicrophones = 2 };

    void InitializeCameras() {}
    // With no restored local skater both microphones keep their values. The camera's velocity
    // moves only on a new frame (zero for a time step of exactly 0).
    void UpdateCameras(float seconds, uint32_t frame, uint32_t skaterCount, const uint8_t* localSkater,
                       const zt::math::fpu::Matrix44AffineTemplate<float>* camera);
    const Microphone& GetMicrophone(int32_t i) const { return mMicrophones[i == kSkater ? kSkater : kCamera]; }
    uint32_t GetLastFrame() const { return mLastFrame; }

private:
    Microphone mMicrophones[kNumMicrophones];
    uint32_t mLastFrame = 0x7FFF;
};

// Makes the music engine's voices.
class VoiceFactory {};
VoiceFactory* GetMusicVoiceFactory();

class MusicSystem {
public:
    void Initialize(VoiceFactory* factory);
    void Uninitialize();
    bool IsInitialized() const { return mFactory != nullptr; }
    // The music's handlers for a world and its per-frame update. The music engine comes with the
    // music; until then they are counted.
    void InitializeHandlers() { ++mHandlerSetUps; }
    void UninitializeHandlers() { ++mHandlerRemovals; }
    void Update() { ++mUpdates; }
    uint32_t GetHandlerSetUps() const { return mHandlerSetUps; }
    uint32_t GetHandlerRemovals() const { return mHandlerRemovals; }
    uint32_t GetUpdates() const { return mUpdates; }
    void OnNISIntroExists(bool exists);  // whether the level starts with an intro cutscene
    int32_t GetIntroExists() const { return mIntroExists; }  // -1 before the first call
    // The music's challenge state. The music engine comes with the music; until then it counts.
    void OnEnteringChallenge() { ++mChallengeEntries; }
    uint32_t GetChallengeEntries() const { return mChallengeEntries; }
    // The music's volume (0..1) and pause; held until the music engine takes them.
    void SetVolume(float volume) { mVolume = volume, ++mVolumeSets; }
    void Pause(bool pause) { mPaused = pause; }
    float GetVolume() const { return mVolume; }
    uint32_t GetVolumeSets() const { return mVolumeSets; }
    bool IsPaused() const { return mPaused; }

private:
    float mVolume = 1.0f;
    uint32_t mVolumeSets = 0;
    bool mPaused = false;
    VoiceFactory* mFactory = nullptr;
    int32_t mIntroExists = -1;
    uint32_t mChallengeEntries = 0;
    uint32_t mHandlerSetUps = 0, mHandlerRemovals = 0, mUpdates = 0;
};

// The speech director: the commentator's contest lines, the mentor's lines and the pros' lines.
// The banks and their selection come with the speech; until then each request is kept as a text
// naming the line and its arguments (at most kKept, oldest first) and named on the call trace.
class VykSpeechSystem {
public:
    static constexpr uint32_t kKept = 16;
    static constexpr uint32_t kMaxLine = 64;

    void InitHandlers();  // the game's speech message handlers

    // Set by the created-skater back end when a saved skater changed clothes in an existing
    // career; the mentor's line about it reads and clears them.
    bool mSkaterChangedClothes = false;
    float mClothSpeechActualTime = 0.0f;

    // The director's life in the audio system: its banks and per-frame update come with the
    // speech; until then loading, unloading and stopping are named like the lines below.
    void Initialize() { mInitialized = true; }
    void Shutdown() { mInitialized = false; }
    bool IsInitialized() const { return mInitialized; }
    void LoadSpeech(int32_t a, int32_t b, const char* name) {
        char line[kMaxLine];
        std::snprintf(line, sizeof line, "LoadSpeech %s", name ? name : "");
        Say(line, a, b);
    }
    void UnLoadAllSpeech() { Say("UnLoadAllSpeech"); }
    void Update(float) { ++mUpdates; }
    uint32_t GetUpdates() const { return mUpdates; }
    void StopAllSpeech() { Say("StopAllSpeech"); }
    void ResetTrickMarker() { Say("ResetTrickMarker"); }

    // Contest commentary; characters are the contest bit set (0 none, 1-128 the marquee
    // characters, 256 announcer, 512 cameraman, 1024 the player).
    void PlayContestRoundIntroSpeech(int32_t round, bool a, bool b) { Say("PlayContestRoundIntroSpeech", round, a, b); }
    void PlayContestMegaRampRollInSpeech() { Say("PlayContestMegaRampRollInSpeech"); }
    void PlayContestMegaRampIdleSpeech() { Say("PlayContestMegaRampIdleSpeech"); }
    void PlayContestJumpGapSpeech() { Say("PlayContestJumpGapSpeech"); }
    void PlayContestMegaRampSlamSpeech() { Say("PlayContestMegaRampSlamSpeech"); }
    void PlayContestLandGapSpeech() { Say("PlayContestLandGapSpeech"); }
    void PlayContestLandHalfPipeSpeech() { Say("PlayContestLandHalfPipeSpeech"); }
    void PlayContestLeaderBoard_1stPlaceSpeech(int32_t character) { Say("PlayContestLeaderBoard_1stPlaceSpeech", character); }
    void PlayContestLeaderBoard_NewLeaderSpeech(int32_t character) { Say("PlayContestLeaderBoard_NewLeaderSpeech", character); }
    void PlayContestLeaderBoard_NoNewLeaderSpeech(int32_t character) {
        Say("PlayContestLeaderBoard_NoNewLeaderSpeech", character);
    }
    void PlayContestLeaderBoard_FinalScoreSpeech(int32_t mode, int32_t character) {
        Say("PlayContestLeaderBoard_FinalScoreSpeech", mode, character);
    }
    void PlayContestCountdownSpeech() { Say("PlayContestCountdownSpeech"); }
    void PlayContestTimesWarningSpeech() { Say("PlayContestTimesWarningSpeech"); }
    void PlayContestTimesUpSpeech(int32_t n, bool flag) { Say("PlayContestTimesUpSpeech", n, flag); }
    void PlayContestOutofBoundSpeech() { Say("PlayContestOutofBoundSpeech"); }
    void PlayContestPerformanceSpeech(int32_t n) { Say("PlayContestPerformanceSpeech", n); }

    // The mentor.
    void YolnAcceptChallenge() { Say("YolnAcceptChallenge"); }
    void YolnDeclineChallenge() { Say("YolnDeclineChallenge"); }
    void YolnCountdown() { Say("YolnCountdown"); }
    void YolnTimeWarning() { Say("YolnTimeWarning"); }
    void YolnOutOfBounds() { Say("YolnOutOfBounds"); }
    void YolnPickPhoto() { Say("YolnPickPhoto"); }
    void YolnKeepFilm() { Say("YolnKeepFilm"); }
    void YolnTossFilm() { Say("YolnTossFilm"); }
    void YolnLoseChallengeBail() { Say("YolnLoseChallengeBail"); }
    void YolnLoseChallengeOOB() { Say("YolnLoseChallengeOOB"); }
    void YolnLoseChallengeOOT() { Say("YolnLoseChallengeOOT"); }
    void YolnLoseTimeTrialOOT() { Say("YolnLoseTimeTrialOOT"); }
    void YolnLoseTrickTrialOOT() { Say("YolnLoseTrickTrialOOT"); }
    void YolnLoseTimeTrialOther() { Say("YolnLoseTimeTrialOther"); }
    void YolnLoseTrickTrialOther() { Say("YolnLoseTrickTrialOther"); }
    void YolnWinPhotoChallengeOwned() { Say("YolnWinPhotoChallengeOwned"); }
    void YolnWinPhotoChallengeKilled() { Say("YolnWinPhotoChallengeKilled"); }
    void YolnWinPhotoChallengeMazzoOwned() { Say("YolnWinPhotoChallengeMazzoOwned"); }
    void YolnWinPhotoChallengeMazzoKilled() { Say("YolnWinPhotoChallengeMazzoKilled"); }
    void YolnWinFilmChallengeOwned() { Say("YolnWinFilmChallengeOwned"); }
    void YolnWinFilmChallengeKilled() { Say("YolnWinFilmChallengeKilled"); }
    void YolnWinTimeTrialOwned() { Say("YolnWinTimeTrialOwned"); }
    void YolnWinTimeTrialKilled() { Say("YolnWinTimeTrialKilled"); }
    void YolnWinTrickTrialOwned() { Say("YolnWinTrickTrialOwned"); }
    void YolnWinTrickTrialKilled() { Say("YolnWinTrickTrialKilled"); }
    void YolnAnywhereFilmObjectiveOwned() { Say("YolnAnywhereFilmObjectiveOwned"); }
    void YolnAnywhereFilmObjectiveKilled() { Say("YolnAnywhereFilmObjectiveKilled"); }
    void YolnLotFilmObjectiveOwned() { Say("YolnLotFilmObjectiveOwned"); }
    void YolnLotFilmObjectiveKilled() { Say("YolnLotFilmObjectiveKilled"); }
    void YolnLineFilmObjectiveGroupOwned(int32_t group) { Say("YolnLineFilmObjectiveGroupOwned", group); }
    void YolnLineFilmObjectiveGroupKilled(int32_t group) { Say("YolnLineFilmObjectiveGroupKilled", group); }
    void YolnPhotoSeriesObjectiveGroupOwned(int32_t group) { Say("YolnPhotoSeriesObjectiveGroupOwned", group); }
    void YolnPhotoSeriesObjectiveGroupKilled(int32_t group) { Say("YolnPhotoSeriesObjectiveGroupKilled", group); }
    void PlayYolnObjectiveFailedSpeech() { Say("PlayYolnObjectiveFailedSpeech"); }
    void YolnTutorialWipeOut() { Say("YolnTutorialWipeOut"); }
    void YolnOneOnOne1() { Say("YolnOneOnOne1"); }
    void YolnOneOnOne5() { Say("YolnOneOnOne5"); }
    void YolnOneOnOne7() { Say("YolnOneOnOne7"); }
    void YolnOneOnOne9() { Say("YolnOneOnOne9"); }
    void YolnOneOnOne13() { Say("YolnOneOnOne13"); }
    void YolnOneOnOne14() { Say("YolnOneOnOne14"); }
    void YolnOneOnOne19() { Say("YolnOneOnOne19"); }
    void YolnOneOnOne20() { Say("YolnOneOnOne20"); }
    void PlayTutorialSucess(bool flag) { Say("PlayTutorialSucess", flag); }

    // The pros (and the announcer), each with the speaking character.
    void ProAcceptChallenge(eVykCharacters who) { Say("ProAcceptChallenge", who); }
    void ProDeclineChallenge(eVykCharacters who) { Say("ProDeclineChallenge", who); }
    void ProObjectiveFailed(eVykCharacters who) { Say("ProObjectiveFailed", who); }
    void ProWinChallengeOwned(eVykCharacters who) { Say("ProWinChallengeOwned", who); }
    void ProWinChallengeKilled(eVykCharacters who) { Say("ProWinChallengeKilled", who); }
    void ProLoseChallenge(eVykCharacters who) { Say("ProLoseChallenge", who); }
    void ProWipeOut(eVykCharacters who, int32_t severity) { Say("ProWipeOut", who, severity); }

    // The trick display's and the crash's reactions; floats are kept to the hundredth.
    void OnTrickComplete(int32_t scorableID, uint32_t score) { Say("OnTrickComplete", scorableID, int32_t(score)); }
    void OnFlipComplete(int32_t score) { Say("OnFlipComplete", score); }
    void OnGrindComplete(float distance) { Say("OnGrindComplete", Hundredths(distance)); }
    void OnAirComplete(float airTime) { Say("OnAirComplete", Hundredths(airTime)); }
    void OnSequenceComplete(int32_t score) { Say("OnSequenceComplete", score); }
    // Intensity bits: 1 low, 2 medium, 4 high, 8 any; 0 none.
    void PlaySlamSpeech(bool broken, bool wrapped, int32_t intensity, bool head, bool groin) {
        const int32_t values[5] = {broken, wrapped, intensity, head, groin};
        Say("PlaySlamSpeech", values, 5);
    }
    void PlayHoMSpeech() { Say("PlayHoMSpeech"); }
    void PlayPersonalBestSpeech(int32_t best) { Say("PlayPersonalBestSpeech", best); }

    // The speech's volume (0..1), pause and event queue; held until the speech banks exist, so
    // no line plays.
    void SetSpeechVolume(float volume) { mSpeechVolume = volume, ++mVolumeSets; }
    float GetSpeechVolume() const { return mSpeechVolume; }
    uint32_t GetVolumeSets() const { return mVolumeSets; }
    void Pause(bool pause) { mPaused = pause; }
    bool IsPaused() const { return mPaused; }
    bool SpeechPlaying(int32_t) const { return false; }
    void ClearEventQueue() { ++mQueueClears; }
    uint32_t GetQueueClears() const { return mQueueClears; }

    uint32_t GetLineCount() const { return mLines; }
    // The i-th kept request, oldest first ("ProWipeOut 7 3"); "" past them.
    const char* GetKept(uint32_t i) const;
    void ClearKept() { mLines = 0; }

private:
    // The line's name and up to three integer arguments.
    void Say(const char* line, const int32_t* values, int32_t count);
    void Say(const char* line) { Say(line, nullptr, 0); }
    void Say(const char* line, int32_t a) { Say(line, &a, 1); }
    void Say(const char* line, int32_t a, int32_t b) {
        const int32_t values[2] = {a, b};
        Say(line, values, 2);
    }
    void Say(const char* line, int32_t a, int32_t b, int32_t c) {
        const int32_t values[3] = {a, b, c};
        Say(line, values, 3);
    }
    static int32_t Hundredths(float value);

    char mKept[kKept][kMaxLine] = {};
    uint32_t mLines = 0;
    uint32_t mUpdates = 0;
    bool mInitialized = false;
    float mSpeechVolume = 1.0f;
    uint32_t mVolumeSets = 0, mQueueClears = 0;
    bool mPaused = false;
};

}  // namespace Vyk::Audio

template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioAssetManager>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioNIS>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::MicrophoneMan>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::MusicSystem>::sName;
template <> const char* dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::sName;
