#pragma once
// The game's speech director: the one speech system of the game (speechsystem/SpeechSystem.h).
// It decides when the mentor, the announcer and the cutscene voices speak and posts the matching
// events to the speech library (project 0, database 0, channel 0): commentary after tricks and
// sequences, slams, personal bests, clothing, the welcome back after a long pause, the mentor's
// idle lines, cutscene lines and the hall-of-meat line. Its tuning is the aud_speech "default"
// collection, read by raw key (an absent attribute reads 0).
//
// The contest, phone, sponsor, challenge, pro and tutorial lines are still kept as texts naming
// the line (at most kKept, oldest first) and named on the call trace.
//
// Cutscene speech: the scene manager calls PlayNISSpeech (the cutscene's speech ID) when a scene
// starts and FinishNIS when it ends.

#include <cstdint>
#include <list>

#include "dizov/BigFile.h"
#include "dizov/SingletonHolder.h"
#include "eventsys/Postrel.h"
#include "speechsystem/AudioInterface.h"
#include "speechsystem/SpeechSystem.h"
#include "speechsystem/VykCharacters.h"
#include "vykgenerated/eventsys/Messages.h"
#include "zt/audio/core/Param.h"

namespace zt::audio::core {
class PlugIn;
class PlugInDescRunTime;
class System;
}  // namespace zt::audio::core

namespace Vyk::Audio {

namespace VoiceBuilder {
class Speech_Patch;
}
class VykSpeechSystem;

// The voice of the speech: the "Speech" patch, its stream player sent plug-in events.
class VykSpeechVoice : public SpeechVoice {
public:
    VykSpeechVoice(VykSpeechSystem* director, zt::audio::core::System* engine) : mSpeechSys(director), mpAudioSys(engine) {}
    bool Initialize();  // false when the patch gives no voice (the voice then stays silent)
    void Release() override;
    float GetCurrentRequest() override;
    bool IsRequestDone(float handle) override;
    float Play(double startOffset, const void* sampleHeader, const char* fileName, uint32_t streamPoolTag, float startTime) override;
    void Stop() override;
    void StartQueued(float time) override;
    bool IsBuffered(float handle) override;
    void SetVolume(float volume);
    void Pause(bool pause);
    float GetVolume() const { return mVolume; }
    bool IsPaused() const { return mPaused; }

private:
    ~VykSpeechVoice() override = default;
    zt::audio::core::PlugIn* Player() const;
    void Event(uint32_t index, zt::audio::core::Param* params);

    VoiceBuilder::Speech_Patch* mpPatch = nullptr;
    VykSpeechSystem* mSpeechSys;
    zt::audio::core::System* mpAudioSys;
    zt::audio::core::PlugInDescRunTime* mSndPlayerHandle = nullptr;
    float mVolume = 1.0f;
    bool mPaused = false;
};

// What the director reads of the game; the default reads the running game, tests script it.
class SpeechWorld {
public:
    virtual ~SpeechWorld() = default;
    virtual uint32_t GameTick() const;
    virtual int32_t ChallengeType() const;  // the current challenge's eChallengeTypes, -1 without one
    virtual bool ChallengeBlocksSlamLines() const;  // the challenge data's 0xB3906386D1EF02D8
    virtual int32_t GameMode() const;               // a GameBackEnd eGameMode
    virtual int32_t HeroRank() const;
    virtual float PersonalBestToBreak(int32_t statistic) const;
    virtual bool OutOfBounds() const;
    virtual bool FrontEndActive() const;  // a front-end screen or pop-up
    virtual bool PauseMenuOrMap() const;
    virtual bool ControllerIdle() const;
    virtual bool CutscenePlaying() const;
    virtual bool EndGameStarted() const;
    virtual float DialogueVolume() const;  // the player's setting, 0..1
    virtual void EvaluateWipeoutNow();     // queue cMsgEvaluateWipeoutNow on the challenge queue
};

class VykSpeechSystem : public SpeechSystem, public IAudioInterface {
public:
    static constexpr uint32_t kKept = 16;
    static constexpr uint32_t kMaxLine = 64;
    static constexpr uint64_t kTuningClass = 0xB29C3B2C13D96482ull;       // aud_speech
    static constexpr uint64_t kTuningCollection = 0xD7EDBD362D7D2152ull;  // "default"

    VykSpeechSystem();
    ~VykSpeechSystem() override;

    // The game's start-up: the library set up (the calendar seconds seed it unless
    // SetGameNumber fixed it), then LoadSpeech(0, 0, "Main").
    bool Initialize();
    static void SetGameNumber(uint32_t gameNumber);  // a run on the virtual clock fixes it
    bool LoadSpeech(int32_t instance, int32_t channel, const char* project);
    // The project's folder in the speech archive for a language: "ENGLISH/Main/".
    static void FolderPrefix(long language, const char* project, char* out, size_t size);
    void UnLoadAllSpeech() {
        Say("UnLoadAllSpeech");
        SpeechSystem::UnLoadAllSpeech();
    }
    void InitHandlers();
    void ResetDefaultValues();
    void SetWorld(SpeechWorld* world) { mpWorld = world ? world : &mDefaultWorld; }

    void Update(float seconds) override;
    bool SpeechOutputEnabled() override { return false; }
    bool EvlogEnabled() override { return false; }
    SpeechVoice* CreateVoice() override;
    void ShowSubtitle(int32_t) {}
    uint32_t GetUpdates() const { return mUpdates; }
    static uint32_t GetTick();

    // Stopping and the trick markers' reset are named in the kept texts too, for the callers' tests.
    void StopAllSpeech() {
        Say("StopAllSpeech");
        StopSpeech(eSpeechInstance_Characters);
    }
    void FinishNIS() { StopAllSpeech(); }
    void SetSpeechVolume(float volume);
    float GetSpeechVolume() const { return mMasterSpeechVolume; }
    uint32_t GetVolumeSets() const { return mVolumeSets; }
    void Pause(bool pause);
    bool IsPaused() const { return mPaused; }
    bool SpeechPlaying(int32_t instance) const { return SpeechSystem::SpeechPlaying(instance); }
    void ClearEventQueue() {
        SPCH_ClearEventQueue();
        ++mQueueClears;
    }
    uint32_t GetQueueClears() const { return mQueueClears; }
    void RemoveVoice(VykSpeechVoice* voice) { mSpeechVoices.remove(voice); }

    // Cutscenes and the hall of meat.
    void PlayNISSpeech(int32_t cutsceneID);
    bool IsNISSpeechQueued(eVykCharacters, int32_t) const { return true; }
    void PlayHoMSpeech();
    void OnWipeout(const cMsgWipeout&);
    void OnWipeoutOver(const cMsgWipeoutOver&);

    // Commentary, slams, personal bests, clothing.
    bool IsYolnAllowedToSpeak() const;
    bool IsYolnAllowedToSpeakAboutSlams() const;
    bool IsAnnouncerAllowedToSpeak() const;
    void OnTrickComplete(int32_t scorableID, uint32_t score);
    void OnFlipComplete(int32_t points);
    void OnGrindComplete(float length);
    void OnAirComplete(float seconds);
    void OnSequenceComplete(int32_t points);
    void PlaySlamSpeech(bool flag1, bool flag2, int32_t intensity, bool headSlam, bool groinSlam);
    void PlayYolnPersonalBestSpeech(int32_t statistic);
    void ResetTrickMarker();
    // The trick bits and addendum of a scorable trick; false when the vocabulary has none.
    static bool FindTrickSpeech(int32_t scorableID, uint32_t* tricks, uint32_t* addendum);

    // Set by the created-skater back end when a saved skater changed clothes in an existing
    // career; the mentor's line about it reads and clears them.
    bool mSkaterChangedClothes = false;
    float mClothSpeechActualTime = 0.0f;

    // Contest commentary (still kept as texts); characters are the contest bit set (0 none, 1-128
    // the marquee characters, 256 announcer, 512 cameraman, 1024 the player).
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

    // The mentor's challenge and tutorial lines (still kept as texts).
    void YolnAcceptChallenge() { Say("YolnAcceptChallenge"); }
    void YolnDeclineChallenge() override { Say("YolnDeclineChallenge"); }
    void YolnNearFilmChallenge() override { Say("YolnNearFilmChallenge"); }
    void YolnNearPhotoChallenge() override { Say("YolnNearPhotoChallenge"); }
    void YolnNearProChallenge(eVykCharacters who) override { Say("YolnNearProChallenge", who); }
    void YolnNearRace() override { Say("YolnNearRace"); }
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
    void YolnOneOnOne10() { Say("YolnOneOnOne10"); }
    void YolnOneOnOne13() { Say("YolnOneOnOne13"); }
    void YolnOneOnOne14() { Say("YolnOneOnOne14"); }
    void YolnOneOnOne19() { Say("YolnOneOnOne19"); }
    void YolnOneOnOne20() { Say("YolnOneOnOne20"); }
    void YolnOneOnOne20_101() { Say("YolnOneOnOne20_101"); }
    void PlayTutorialSucess(bool flag) { Say("PlayTutorialSucess", flag); }

    // The pros (and the announcer), each with the speaking character (still kept as texts).
    void ProAcceptChallenge(eVykCharacters who) { Say("ProAcceptChallenge", who); }
    void ProDeclineChallenge(eVykCharacters who) override { Say("ProDeclineChallenge", who); }
    void ProObjectiveFailed(eVykCharacters who) { Say("ProObjectiveFailed", who); }
    void ProWinChallengeOwned(eVykCharacters who) { Say("ProWinChallengeOwned", who); }
    void ProWinChallengeKilled(eVykCharacters who) { Say("ProWinChallengeKilled", who); }
    void ProLoseChallenge(eVykCharacters who) { Say("ProLoseChallenge", who); }
    void ProWipeOut(eVykCharacters who, int32_t severity) { Say("ProWipeOut", who, severity); }

    uint32_t GetLineCount() const { return mLines; }
    // The i-th kept request, oldest first ("ProWipeOut 7 3"); "" past them.
    const char* GetKept(uint32_t i) const;
    void ClearKept() { mLines = 0; }

    // A tuned chance of `percent` against a draw of the generator: draw mod 101 below it (unsigned),
    // so 0 never passes, 100 fails one draw in 101 and 101 or more always pass. The lines that use
    // it (contest, challenge, pro and tutorial lines) come with their own work.
    static bool TunedChancePasses(uint32_t draw, int32_t percent) { return draw % 101u < uint32_t(percent); }
    // Tuning by raw key; 0 when absent.
    int32_t TuningInt(uint64_t key) const;
    float TuningFloat(uint64_t key) const;

    // Idle state, for the trace and tests.
    float GetIdleTime() const { return mElapsedTimeBeingIdle; }
    bool IsYolnIdleSpeaking() const { return mYolnIdleSpeaking != 0; }

private:
    void Post(uint32_t event, int32_t count, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0, uint32_t e = 0);
    bool NotSpeaking() const { return !SpeechSystem::SpeechPlaying(eSpeechInstance_Characters); }
    uint32_t PercentDraw() { return uint32_t(mRandom.Next()) % 100u; }
    bool TunedChance(uint64_t key) { return TunedChancePasses(mRandom.Next(), TuningInt(key)); }
    uint32_t ProgressionBits(bool forSlams) const;
    void AnnouncerAnalyzeTrick(int32_t scorableID, uint32_t score);
    void AnnouncerAnalyzeSequence(int32_t points);
    void YolnAnalyzeSequence(int32_t points);
    void CheckForClothChange(float seconds);
    void CheckForLongPauses(float seconds);
    void CheckForIdleControler(bool paused, float seconds);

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

    // The director's own generator (the console's tick seeds it).
    struct Random {
        uint32_t state = 0x1234567u;
        uint32_t Next() {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            return state;
        }
    } mRandom;

    dizov::BigFile* mpMainCastBigFile = nullptr;  // data\\audio\\speech.big
    SpeechWorld mDefaultWorld;
    SpeechWorld* mpWorld = &mDefaultWorld;
    Postrel::SmartHandle WipeoutHandler, WipeoutOverHandler;
    std::list<VykSpeechVoice*> mSpeechVoices;
    float mMasterSpeechVolume = 1.0f;
    uint32_t mVolumeSets = 0, mQueueClears = 0, mUpdates = 0;
    bool mPaused = false;

    bool mSlamSpeechCounterEnabled = false;
    float mSlamSpeechTriggerCounter = 0.0f;
    bool mSlamHasFinished = false;

    int32_t mLastFlipPoints = 0, mLastFlipTick = 0;
    float mMaxSequenceAirTime = 0.0f, mMaxGrindLength = 0.0f;
    int32_t mNumSameTrick = 0, mLastTrickID = -1;
    int32_t mNbRecordedTricks = 0;
    uint8_t mPlayedKickflipSpeech = 0, mPlayedNollieKickflipSpeech = 0, mPlayedHeelflipSpeech = 0, mPlayedNollieHeelflipSpeech = 0;
    float mElapsedTimeInPause = 0.0f, mElapsedTimeBeingIdle = 0.0f, mPeriodicalIdleCheckTime = 0.0f;
    uint8_t mGameInLongPause = 0, mPlayedIdleStoryIntroduction = 0, mIdleStoryMustPlay = 0;
    float mTestIdleCounter = 0.0f, mTestIdleCounter2 = 0.0f;
    uint8_t mYolnIdleSpeaking = 0;
    bool mIdleCheckRuns = false;
    bool mReportsPosts = false;  // for the report's line when it starts

    char mKept[kKept][kMaxLine] = {};
    uint32_t mLines = 0;
};

}  // namespace Vyk::Audio

template <> const char* dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::sName;
