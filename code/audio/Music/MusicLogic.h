#pragma once
// The music logics, one a game mode: each a small state machine that calls the music system's
// song and event operations from what the music controller has gathered. A frame runs
// SetSwitchConditions, CheckForStateSwitch (at most one transition) and ExecuteState.

#include <cstdint>

#include "code/audio/SFXCTL/SFXCTL_DynMusic.h"

namespace Vyk::Audio {

class MusicSystem;

enum eIntensityLevels : int32_t {
    eIntensityLevels_NoMusic = 0,
    eIntensityLevels_Low = 1,
    eIntensityLevels_Medium = 2,
    eIntensityLevels_High = 3,
};

// Whole seconds since an OS tick (ticks at the bus clock / 4).
uint32_t SecondsSinceTick(uint32_t tick);

class MusicLogic {
public:
    explicit MusicLogic(SFXCTL_DynMusic* ctl) : mpMusicCtl(ctl) {}
    virtual ~MusicLogic();
    virtual void UpdateParams() {}
    virtual void ProcessUpdate() = 0;
    virtual void StopCurrentSong();
    virtual const char* GetName() const = 0;
    virtual int32_t GetState() const { return 0; }

    SFXCTL_DynMusic* mpMusicCtl;
    eIntensityLevels mCurrentIntensityLevel = eIntensityLevels_NoMusic;

protected:
    static MusicSystem* Music();
};

class FeMusicLogic : public MusicLogic {
public:
    enum eStateIndicator : int32_t { eInit, eSelectNewSong, eSongIsPlaying, eStopCurrentSong, eNaturalEnd, ePauseBetweenSongs };
    using MusicLogic::MusicLogic;
    void ProcessUpdate() override;
    const char* GetName() const override { return "FeMusicLogic"; }
    int32_t GetState() const override { return mCurrentState; }

    eStateIndicator mCurrentState = eInit;
    uint8_t mbCanSwitchState1 = 0, mbCanSwitchState2 = 0;
    uint32_t mPauseTick = 0;
    int32_t mSwitchDelay = 0;
};

class ContestMusicLogic : public MusicLogic {
public:
    enum eStateIndicator : int32_t {
        eInit, eSelectNewSong, eSongIsPlaying, eStopCurrentSong, eNaturalEnd, ePauseBetweenSongs,
        eSendWipeoutEvent, eDuringWipeout, eSendWipeoutOverEvent,
        // A pro challenge's cutscene on a level with crowds: its begin event, the wait for its
        // end, then the challenge's own song, which the contest plays as its song.
        eStartProNIS, eDuringProNIS, eEndProNIS,
    };
    using MusicLogic::MusicLogic;
    void ProcessUpdate() override;
    void StopCurrentSong() override;
    const char* GetName() const override { return "ContestMusicLogic"; }
    int32_t GetState() const override { return mCurrentState; }

    eStateIndicator mCurrentState = eInit, mReturnState = eInit;
    uint8_t mbCanSwitchState1 = 0, mbCanSwitchState2 = 0;
    uint32_t mPauseTick = 0;
    int32_t mSwitchDelay = 0;
};

class EndGameMusicLogic : public MusicLogic {
public:
    using MusicLogic::MusicLogic;
    void ProcessUpdate() override;
    const char* GetName() const override { return "EndGameMusicLogic"; }

    uint8_t mFirstTrack = 1;
    uint32_t mPauseTick = 0;
    int32_t mSwitchDelay = 0;
};

class FreeDozozMusicLogic : public MusicLogic {
public:
    enum eStateIndicator : int32_t {
        eInit, eInitWithNISIntro, eSongEndsNaturally, eSongEndsAbruptly, eWaitForSwitchSongTimer, eSelectNewLicenseSong,
        eSelectNewComposedSong, eStartTutorialSong, ePlayerActiveLow, ePlayerInactiveLow, eSendNoActionEvent, eDuringNoAction,
        eSendResumeActionEvent, eStepFromLowToMedIntensity, eDuringMedKeepingUp, eDuringMedLettingGo, eStepFromMedToLow,
        eStepFromMedToHigh, eDuringHighKeepingUp, eDuringHighLettingGo, eStepFromHighToMed, eDuringLicenseTunePlay,
        eSendWipeoutEvent, eDuringWipeout, eSendWipeoutOverEvent, eStartNISDuringComposed, eDuringNIS, eDuringLevelIntroNIS,
        eSendDozozEvent, eStartProNIS, eEndProNIS,
    };
    FreeDozozMusicLogic(SFXCTL_DynMusic* ctl, bool afterContest) : MusicLogic(ctl), mIsAfterContest(afterContest) {}
    void ProcessUpdate() override;
    const char* GetName() const override { return "FreeDozozMusicLogic"; }
    int32_t GetState() const override { return mCurrentState; }
    // The game tick its timers count (60 a second); the last one while no simulation exists.
    int32_t GameTick();

    eStateIndicator mCurrentState = eInit, mReturnState = eInit;
    int32_t mLastGameTick = 0, mSwitchPauseTick = 0, mInactivityTimerTick = 0, mLowScoreTimerTick = 0, mSwitchPauseDelay = 0;
    uint8_t mbCanSwitchState[9] = {};  // 1 to 8
    uint8_t mIsAfterContest = 0;

private:
    void SetSwitchConditions();
    void CheckForStateSwitch();
    void ExecuteState();
    void DoCleanup();
};

MusicLogic* CreateMusicLogic(eMusicMode mode, bool afterContest, SFXCTL_DynMusic* ctl);

}  // namespace Vyk::Audio
