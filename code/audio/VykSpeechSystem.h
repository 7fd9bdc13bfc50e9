#pragma once
// The game's speech director: the one speech system of the game (speechsystem/SpeechSystem.h).
// It decides when the mentor, the announcer and the cutscene voices speak and posts the matching
// events to the speech library (project 0, database 0, channel 0): commentary after tricks and
// sequences, slams, personal bests, clothing, the welcome back after a long pause, the mentor's
// idle lines, cutscene lines and the hall-of-meat line; the mentor's challenge, communication and
// tutorial lines, the pros' lines, the contest announcer, the phone calls and the sponsor picks.
// Its tuning is five aud_speech instances read by raw key (an absent attribute reads 0): the
// "default" collection, and four that each line switches to its own collection before reading.
//
// Every line is named on the call trace and kept as a text (at most kKept, oldest first).
//
// Cutscene speech: the scene manager calls PlayNISSpeech (the cutscene's speech ID) when a scene
// starts and FinishNIS when it ends.

#include <cstdint>
#include <initializer_list>
#include <list>
#include <map>

#include "dizov/BigFile.h"
#include "dizov/SingletonHolder.h"
#include "eventsys/Postrel.h"
#include "speechsystem/AudioInterface.h"
#include "speechsystem/SpeechSystem.h"
#include "speechsystem/VykCharacters.h"
#include "vykgenerated/eventsys/Messages.h"
#include "zt/audio/core/Param.h"
#include "ztmath/Random.h"

namespace zt::audio::core {
class PlugIn;
struct PlugInDescRunTime;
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
    // The current challenge's unique ID; false without a current challenge.
    virtual bool CurrentChallenge(uint64_t* uniqueID) const;
    // The game back end saw no restart, no bail or teleport and no failed objective in it.
    virtual bool ChallengeRunClean() const;
    virtual int32_t GameLevel() const;     // GameInfo's gameLevel
    virtual int32_t BoardSponsor() const;  // the progression's board sponsor, 0-5 (others: none)
    virtual uint32_t GeneralRandom();      // the shared generator (zt::math::Random)
};

// One aud_speech instance: the collection it reads, switched by the lines that own it.
class SpeechTuning {
public:
    static constexpr uint64_t kClass = 0xB29C3B2C13D96482ull;               // aud_speech
    static constexpr uint64_t kDefaultCollection = 0xD7EDBD362D7D2152ull;  // "default"
    void Change(uint64_t collection) { mCollection = collection; }
    uint64_t GetCollection() const { return mCollection; }
    // By raw key; 0 when the attribute or the collection is absent.
    int32_t Int(uint64_t key) const;
    float Float(uint64_t key) const;

private:
    uint64_t mCollection = kDefaultCollection;
};

class VykSpeechSystem : public SpeechSystem, public IAudioInterface {
public:
    static constexpr uint32_t kKept = 16;
    static constexpr uint32_t kMaxLine = 64;
    static constexpr uint64_t kTuningClass = SpeechTuning::kClass;
    static constexpr uint64_t kTuningCollection = SpeechTuning::kDefaultCollection;
    static constexpr uint32_t kScriptedDraws = 32;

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

    // Contest lines (VykSpeechContest.cpp); characters are speech character bits (0 none, 1-128
    // the pros, 0x100 the announcer, 0x200 the camera man, 0x400 the player). None has a tuned
    // chance; the leader-board, final-score and phone lines stop the sample being spoken first
    // (events waiting in the queue stay).
    void PlayContestRoundIntroSpeech(int32_t round, bool badPrevious, bool goodPrevious);
    void PlayContestMegaRampRollInSpeech() { ContestLine("PlayContestMegaRampRollInSpeech", 21, 0x10); }
    void PlayContestMegaRampIdleSpeech();
    void PlayContestJumpGapSpeech() { ContestLine("PlayContestJumpGapSpeech", 21, 0x1); }
    void PlayContestMegaRampSlamSpeech() { ContestLine("PlayContestMegaRampSlamSpeech", 21, 0x20); }
    void PlayContestLandGapSpeech() { ContestLine("PlayContestLandGapSpeech", 21, 0x2); }
    void PlayContestLandHalfPipeSpeech() { ContestLine("PlayContestLandHalfPipeSpeech", 21, 0x4); }
    void PlayContestLeaderBoard_1stPlaceSpeech(int32_t character);
    void PlayContestLeaderBoard_NewLeaderSpeech(int32_t character);
    void PlayContestLeaderBoard_NoNewLeaderSpeech(int32_t character);
    void PlayContestLeaderBoard_FinalScoreSpeech(int32_t mode, int32_t character);
    void PlayContestCountdownSpeech() { ContestLine("PlayContestCountdownSpeech", 21, 0x40); }
    void PlayContestTimesWarningSpeech() { ContestLine("PlayContestTimesWarningSpeech", 21, 0x100); }
    void PlayContestTimesUpSpeech(int32_t round, bool flag);
    void PlayContestOutofBoundSpeech() { ContestLine("PlayContestOutofBoundSpeech", 21, 0x8); }
    void PlayContestPerformanceSpeech(int32_t kind);
    static uint32_t ContestRoundBit(int32_t round);
    // The location bit of a level; Ferro's only for round introductions.
    static uint32_t ContestLocationBit(int32_t level, bool roundIntro);
    static uint32_t BoardSponsorBit(int32_t sponsor);  // with 0x2000 (any sponsor)

    // Sponsor phone calls (the front end's incoming calls) and sponsor picks (the unlock manager).
    void PlayCellmoSpeech(int32_t challengeState, int32_t challengeType, int32_t sponsor);
    void PlayCellmoYolnCommentSpeech(int32_t challengeState, int32_t challengeType, int32_t sponsor, int32_t location);
    void PlayTruckSponsorPicked();
    void PlayWheelSponsorPicked();

    // The mentor's challenge lines (SpeechModules/YolnChallenge/). Each switches mRCSpeechConfig to
    // its own collection first. A line with no current challenge has no retry context and keeps
    // no retry data.
    enum eFailReason : int32_t {
        eFailReason_Bail = 0,
        eFailReason_OOB = 1,
        eFailReason_OOT = 2,
        eFailReason_TimeTrialLost = 3,
        eFailReason_TrickTrialLost = 4,
    };
    enum eChallengeKind : int32_t { eChallenge_Photo = 0, eChallenge_PhotoMazzo = 1, eChallenge_Film = 2, eChallenge_Race = 3 };
    struct tChallengeRetryData {
        int32_t nbRetry = 0;
        int32_t nbOOB = 0;
        uint8_t hasWonOnce = 0;
        uint8_t hasKilledOnce = 0;
    };
    void YolnLoseChallenge(eFailReason reason);
    void YolnLoseRaceWithOOT(eFailReason reason);
    void YolnWinChallenge(bool killed, eChallengeKind kind);
    void YolnAcceptChallenge();
    void YolnDeclineChallenge() override;
    void YolnCountdown();
    void YolnTimeWarning();
    void YolnOutOfBounds();
    void YolnPickPhoto();
    void YolnKeepFilm();
    void YolnTossFilm();
    void YolnLoseChallengeBail();
    void YolnLoseChallengeOOB();
    void YolnLoseChallengeOOT();
    void YolnLoseTimeTrialOOT();
    void YolnLoseTrickTrialOOT();
    void YolnLoseTimeTrialOther();
    void YolnLoseTrickTrialOther();
    void YolnWinPhotoChallengeOwned();
    void YolnWinPhotoChallengeKilled();
    void YolnWinPhotoChallengeMazzoOwned();
    void YolnWinPhotoChallengeMazzoKilled();
    void YolnWinFilmChallengeOwned();
    void YolnWinFilmChallengeKilled();
    void YolnWinTimeTrialOwned();
    void YolnWinTimeTrialKilled();
    void YolnWinTrickTrialOwned();
    void YolnWinTrickTrialKilled();
    void YolnAnywhereFilmObjectiveOwned();
    void YolnAnywhereFilmObjectiveKilled();
    void YolnLotFilmObjectiveOwned();
    void YolnLotFilmObjectiveKilled();
    void YolnLineFilmObjectiveGroupOwned(int32_t objectivesLeft);
    void YolnLineFilmObjectiveGroupKilled(int32_t objectivesLeft);
    void YolnPhotoSeriesObjectiveGroupOwned(int32_t objectivesLeft);
    void YolnPhotoSeriesObjectiveGroupKilled(int32_t objectivesLeft);
    void PlayYolnObjectiveFailedSpeech();
    // The current challenge's retry data; null without a current challenge or an entry for it.
    const tChallengeRetryData* GetRetryData() const;
    size_t GetRetryEntryCount() const { return mChallengeRetries.size(); }
    bool HasSteppedOOB() const { return mHasSteppedOOB != 0; }

    // The mentor's messages between challenges (SpeechModules/YolnCommunicate/), on mRCOSpeechConfig.
    void YolnNearFilmChallenge() override;
    void YolnNearPhotoChallenge() override;
    void YolnNearProChallenge(eVykCharacters who) override;
    void YolnNearRace() override;
    void YolnNewMessage(bool force);
    void YolnNewUnlock();

    // The tutorial (SpeechModules/Tutorial/): the lessons' lines, the skip, the wipeout line on
    // mRTSpeechConfig and the lesson's end.
    void YolnOneOnOne1() { OneOnOne("YolnOneOnOne1", 4, 1); }
    void YolnOneOnOne5() { OneOnOne("YolnOneOnOne5", 0x800, 1); }
    void YolnOneOnOne7() { OneOnOne("YolnOneOnOne7", 0x1000, 2); }
    void YolnOneOnOne9() { OneOnOne("YolnOneOnOne9", 0x10000, 2); }
    void YolnOneOnOne10() { OneOnOne("YolnOneOnOne10", 0x800000, 1); }
    void YolnOneOnOne13() { OneOnOne("YolnOneOnOne13", 0x20000, 4); }
    void YolnOneOnOne14() { OneOnOne("YolnOneOnOne14", 0x1000000, 4); }
    void YolnOneOnOne19() { OneOnOne("YolnOneOnOne19", 0x400000, 1); }
    void YolnOneOnOne20() { OneOnOne("YolnOneOnOne20", 0x100000, 8); }
    void YolnOneOnOne20_101() { OneOnOne("YolnOneOnOne20_101", 0x100000, 1); }
    void PlayTutorialSkip() { OneOnOne("PlayTutorialSkip", 0x200000, 1); }
    void YolnTutorialWipeOut();
    void PlayTutorialSucess(bool flag);

    // The pros (SpeechModules/ProChallenge/), on mPCSpeechConfig; a character outside 0..10 speaks
    // as bit 0.
    void ProAcceptChallenge(eVykCharacters who);
    void ProDeclineChallenge(eVykCharacters who) override;
    void ProObjectiveFailed(eVykCharacters who);
    void ProWinChallengeOwned(eVykCharacters who);
    void ProWinChallengeKilled(eVykCharacters who);
    void ProLoseChallenge(eVykCharacters who);
    void ProWipeOut(eVykCharacters who, int32_t magnitude);
    static uint32_t CharacterBit(int32_t character);  // mCharacterSEDMap

    uint32_t GetLineCount() const { return mLines; }
    // The i-th kept request, oldest first ("ProWipeOut 7 3"); "" past them.
    const char* GetKept(uint32_t i) const;
    void ClearKept() { mLines = 0; }

    // A tuned chance of `percent` against a draw of the generator: draw mod 101 below it (unsigned),
    // so 0 never passes, 100 fails one draw in 101 and 101 or more always pass.
    static bool TunedChancePasses(uint32_t draw, int32_t percent) { return draw % 101u < uint32_t(percent); }
    // The director-wide tuning ("default") by raw key; 0 when absent.
    int32_t TuningInt(uint64_t key) const { return mSpeechConfig.Int(key); }
    float TuningFloat(uint64_t key) const { return mSpeechConfig.Float(key); }
    // The collections the line instances read last.
    uint64_t GetRCCollection() const { return mRCSpeechConfig.GetCollection(); }
    uint64_t GetRCOCollection() const { return mRCOSpeechConfig.GetCollection(); }
    uint64_t GetPCCollection() const { return mPCSpeechConfig.GetCollection(); }
    uint64_t GetRTCollection() const { return mRTSpeechConfig.GetCollection(); }
    // The next draws of the director's generator (tests script them); the generator gives the
    // rest. Past kScriptedDraws the rest are dropped.
    void ScriptDraws(std::initializer_list<uint32_t> draws);

    // Idle state, for the trace and tests.
    float GetIdleTime() const { return mElapsedTimeBeingIdle; }
    bool IsYolnIdleSpeaking() const { return mYolnIdleSpeaking != 0; }

private:
    void Post(uint32_t event, int32_t count, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0, uint32_t e = 0,
              uint32_t f = 0);
    bool NotSpeaking() const { return !SpeechSystem::SpeechPlaying(eSpeechInstance_Characters); }
    uint32_t Draw();  // rg's next number (or the next scripted one)
    uint32_t PercentDraw() { return Draw() % 100u; }
    bool TunedChance(uint64_t key) { return TunedChancePasses(Draw(), TuningInt(key)); }
    bool TunedChance(const SpeechTuning& tuning, uint64_t key) { return TunedChancePasses(Draw(), tuning.Int(key)); }
    // The current challenge's retry data, created on first use; null without a current challenge.
    tChallengeRetryData* CurrentRetryData();
    uint32_t RetryContext(const tChallengeRetryData* retry, bool winning, uint64_t* chanceKey) const;
    void YolnLoseLineStart(eFailReason reason, bool race);
    void YolnLoseLine(uint64_t collection, const char* line, bool race, eFailReason reason);
    void YolnWinLine(uint64_t collection, const char* line, bool killed, eChallengeKind kind);
    void PostFailureReason(eFailReason reason);
    void YolnSuccessLine(bool killed, const tChallengeRetryData* retry);
    void YolnObjectiveLine(uint64_t collection, const char* line, bool killed);
    void YolnObjectiveGroupLine(uint64_t collection, const char* line, int32_t objectivesLeft);
    void YolnChanceLine(uint64_t collection, const char* line, uint32_t event, uint32_t parm, bool challengeEvent);
    void YolnCommunicationLine(uint64_t collection, const char* line, uint32_t third, uint32_t character, bool twoChoices);
    void ProLine(uint64_t collection, const char* line, eVykCharacters who, uint32_t state);
    void OneOnOne(const char* line, uint32_t step, uint32_t variant);
    void ContestLine(const char* line, uint32_t event, uint32_t parm);
    void StopForLine(const char* line, const int32_t* values, int32_t count);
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

    // The director's own generator (the console's tick seeds it) and the draws a test scripted.
    zt::math::RandomNumberGenerator rg;
    uint32_t mScripted[kScriptedDraws] = {};
    uint32_t mScriptedCount = 0, mScriptedNext = 0;

    // The five tuning instances: director-wide, the mentor's challenge lines, the pros, the
    // mentor's communication lines, the tutorial.
    SpeechTuning mSpeechConfig, mRCSpeechConfig, mPCSpeechConfig, mRCOSpeechConfig, mRTSpeechConfig;
    // Per challenge (its unique ID), for the whole run.
    std::map<uint64_t, tChallengeRetryData> mChallengeRetries;
    uint8_t mHasSteppedOOB = 0;  // the first out-of-bounds of a gameplay load has its own line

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
