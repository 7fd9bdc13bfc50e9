#include "code/audio/Music/MusicLogic.h"

#include <new>

#include "code/audio/Music/MusicSystem.h"
#include "code/sim/Simulation.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSTime.h"
#include "code/audio/AudioSystem.h"

namespace Vyk::Audio {

uint32_t SecondsSinceTick(uint32_t tick) { return (uint32_t(OSGetTick()) - tick) / (OSGetBusClock() / 4); }

MusicSystem* MusicLogic::Music() { return dizov::SingletonHolder<MusicSystem>::Get(); }

MusicLogic::~MusicLogic() {
    if (mpMusicCtl) mpMusicCtl->ResetSignals();
}

void MusicLogic::StopCurrentSong() {
    if (MusicSystem* m = Music()) m->StopCurrentSong();
}

// ---- the front end ----

void FeMusicLogic::ProcessUpdate() {
    MusicSystem* music = Music();
    SFXCTL_DynMusic* c = mpMusicCtl;
    const bool inPause = SecondsSinceTick(mPauseTick) < uint32_t(mSwitchDelay < 0 ? 0 : mSwitchDelay);
    // Set the switch conditions of the state.
    switch (mCurrentState) {
    case eInit: mbCanSwitchState1 = c->mbReceivedTitleScreenSignal || c->mbReceivedMainMenuSignal; break;
    case eSongIsPlaying:
        mbCanSwitchState1 = !c->mbMusicIsPlaying;
        mbCanSwitchState2 = c->mbCurrentSongHasBeenCheckedOff;
        break;
    case ePauseBetweenSongs: mbCanSwitchState1 = !inPause; break;
    default: mbCanSwitchState1 = 1; break;
    }
    // At most one transition.
    const eStateIndicator before = mCurrentState;
    switch (mCurrentState) {
    case eInit:
        if (mbCanSwitchState1) mCurrentState = eSelectNewSong;
        break;
    case eSelectNewSong: mCurrentState = eSongIsPlaying; break;
    case eSongIsPlaying:
        if (mbCanSwitchState1) mCurrentState = eNaturalEnd;
        else if (mbCanSwitchState2) mCurrentState = eStopCurrentSong;
        break;
    case eStopCurrentSong:
    case eNaturalEnd: mCurrentState = ePauseBetweenSongs; break;
    case ePauseBetweenSongs:
        if (mbCanSwitchState1) mCurrentState = eSelectNewSong;
        break;
    }
    if (mCurrentState != before) OSReport("FeMusicLogic: state %d -> %d\n", int(before), int(mCurrentState));
    // The state's action.
    if (music) switch (mCurrentState) {
        case eSelectNewSong: music->PlayNewFESong(); break;
        case eStopCurrentSong:
            music->StopCurrentSong();
            mPauseTick = uint32_t(OSGetTick()), mSwitchDelay = music->GetSwitchSongDelay_FE_AbruptEnd();
            break;
        case eNaturalEnd: mPauseTick = uint32_t(OSGetTick()), mSwitchDelay = music->GetSwitchSongDelay_FE_NaturalEnd(); break;
        default: break;
        }
    c->ResetSignals();
}

// ---- contests ----

void ContestMusicLogic::StopCurrentSong() {
    if (MusicSystem* m = Music()) {
        m->StopCurrentSong();
        mPauseTick = uint32_t(OSGetTick()), mSwitchDelay = m->GetSwitchSongDelay_World_AbruptEnd();
    }
}

void ContestMusicLogic::ProcessUpdate() {
    MusicSystem* music = Music();
    SFXCTL_DynMusic* c = mpMusicCtl;
    AudioSystem* audio = dizov::SingletonHolder<AudioSystem>::Get();
    const bool inPause = SecondsSinceTick(mPauseTick) < uint32_t(mSwitchDelay < 0 ? 0 : mSwitchDelay);
    const bool wipeOrPopup = c->mbIsWipingOut || c->mbIsInPopup;
    const eStateIndicator before = mCurrentState;
    // A pro challenge's cutscene takes over from the waits and the song alike.
    const bool proCutscene = c->mbHasEnteredBasicNIS && c->mbIsInProChallenge;
    switch (mCurrentState) {
    case eInit:
        mbCanSwitchState1 = audio && audio->mContestState != eContestState_Undefined && audio->mContestState != eContestState_StartContest;
        mbCanSwitchState2 = proCutscene;
        break;
    case eSongIsPlaying:
        mbCanSwitchState1 = !c->mbMusicIsPlaying;
        mbCanSwitchState2 = wipeOrPopup;
        break;
    case ePauseBetweenSongs:
        mbCanSwitchState1 = !inPause;
        mbCanSwitchState2 = proCutscene;
        break;
    case eDuringWipeout: mbCanSwitchState1 = !wipeOrPopup; break;
    case eDuringProNIS: mbCanSwitchState1 = c->mbHasExitedNIS; break;
    default: mbCanSwitchState1 = 1; break;
    }
    switch (mCurrentState) {
    case eInit:
        if (mbCanSwitchState2) mCurrentState = eStartProNIS;
        else if (mbCanSwitchState1) mCurrentState = eSelectNewSong;
        break;
    case eSelectNewSong: mCurrentState = eSongIsPlaying; break;
    case eSongIsPlaying:
        if (proCutscene) mCurrentState = eStartProNIS;
        else if (mbCanSwitchState1) mCurrentState = eNaturalEnd;
        else if (mbCanSwitchState2) mReturnState = eSongIsPlaying, mCurrentState = eSendWipeoutEvent;
        break;
    case eStopCurrentSong:
    case eNaturalEnd: mCurrentState = ePauseBetweenSongs; break;
    case ePauseBetweenSongs:
        if (mbCanSwitchState2) mCurrentState = eStartProNIS;
        else if (mbCanSwitchState1) mCurrentState = eSelectNewSong;
        break;
    case eSendWipeoutEvent: mCurrentState = eDuringWipeout; break;
    case eDuringWipeout:
        if (mbCanSwitchState1) mCurrentState = eSendWipeoutOverEvent;
        break;
    case eSendWipeoutOverEvent: mCurrentState = mReturnState; break;
    case eStartProNIS: mCurrentState = eDuringProNIS; break;
    case eDuringProNIS:
        if (mbCanSwitchState1) mCurrentState = eEndProNIS;
        break;
    case eEndProNIS: mCurrentState = eSongIsPlaying; break;
    }
    if (mCurrentState != before) OSReport("ContestMusicLogic: state %d -> %d\n", int(before), int(mCurrentState));
    if (music) switch (mCurrentState) {
        case eSelectNewSong: music->PlayNewLicenseSong(); break;
        case eNaturalEnd: mPauseTick = uint32_t(OSGetTick()), mSwitchDelay = music->GetSwitchSongDelay_World_NaturalEnd(); break;
        case eSendWipeoutEvent: music->SendWipeoutEvent(); break;
        case eSendWipeoutOverEvent: music->SendWipeoutOverEvent(); break;
        case eStartProNIS: music->SendProNISBeginEvent(); break;
        case eEndProNIS: music->PlayProNISSong(); break;
        default: break;
        }
    c->ResetSignals();
}

// ---- the end sequence ----

void EndGameMusicLogic::ProcessUpdate() {
    MusicSystem* music = Music();
    if (!music || mpMusicCtl->mbMusicIsPlaying) return;
    if (SecondsSinceTick(mPauseTick) < uint32_t(mSwitchDelay < 0 ? 0 : mSwitchDelay)) return;
    if (mFirstTrack) {
        music->PlayGameEndSong();
        mFirstTrack = 0;
    } else {
        music->PlayGameEndSong2();
    }
    mPauseTick = uint32_t(OSGetTick()), mSwitchDelay = music->GetSwitchSongDelay_World_NaturalEnd();
}

// ---- free skating ----

int32_t FreeDozozMusicLogic::GameTick() {
    if (const Simulation* sim = dizov::SingletonHolder<Simulation>::Get()) mLastGameTick = int32_t(sim->GetGameTick());
    return mLastGameTick;
}

void FreeDozozMusicLogic::SetSwitchConditions() {
    const SFXCTL_DynMusic& c = *mpMusicCtl;
    MusicSystem* music = Music();
    const int32_t tick = GameTick();
    const bool active = c.mbControllerIsActive, wp = c.mbIsWipingOut || c.mbIsInPopup, playing = c.mbMusicIsPlaying;
    const bool checked = c.mbCurrentSongHasBeenCheckedOff, pro = c.mbIsInProChallenge, reg = c.mbIsInRegularChallenge;
    const bool inChallenge = reg || pro || c.mbIsInTutorial;
    const bool nisPro = c.mbHasEnteredBasicNIS && pro, nisReg = c.mbHasEnteredBasicNIS && reg, chReg = c.mbHasEnteredChallenge && reg;
    const bool pauseOver = !((tick - mSwitchPauseTick) / 60 < mSwitchPauseDelay);
    const bool inactivityOut = music && (tick - mInactivityTimerTick) / 60 > music->GetInactivityDelay();
    const bool lowScoreOut = music && (tick - mLowScoreTimerTick) / 60 > music->GetLowScoreDelay();
    const bool medium = music && c.mLineScore > music->GetLowToMediumScore();
    const bool high = music && c.mLineScore > music->GetMediumToHighScore();
    uint8_t* s = mbCanSwitchState;
    switch (mCurrentState) {
    case eInit:
        s[1] = mIsAfterContest || (c.mbNISIntroDoesNotExist && !c.mbIsInTutorial);
        s[2] = c.mbNISIntroExists || c.mbIsInTutorial;
        break;
    case eWaitForSwitchSongTimer: s[1] = pauseOver && !inChallenge, s[2] = pauseOver && inChallenge; break;
    case ePlayerActiveLow:
    case ePlayerInactiveLow:
        s[1] = !playing, s[2] = checked, s[3] = mCurrentState == ePlayerActiveLow ? !active : active;
        s[4] = mCurrentState == ePlayerActiveLow ? medium : inactivityOut;
        s[5] = wp, s[6] = nisPro, s[7] = nisReg, s[8] = chReg;
        break;
    case eDuringNoAction: s[1] = active; break;
    case eDuringMedKeepingUp:
    case eDuringMedLettingGo:
        s[1] = !playing, s[2] = checked, s[3] = mCurrentState == eDuringMedKeepingUp ? !medium : lowScoreOut;
        s[4] = mCurrentState == eDuringMedKeepingUp ? high : medium;
        s[5] = wp, s[6] = nisPro, s[7] = nisReg, s[8] = chReg;
        break;
    case eDuringHighKeepingUp: s[1] = !playing, s[2] = checked, s[3] = !high, s[4] = wp, s[5] = nisPro, s[6] = nisReg, s[7] = chReg; break;
    case eDuringHighLettingGo:
        s[1] = !playing, s[2] = checked, s[3] = lowScoreOut, s[4] = high, s[5] = wp, s[6] = nisPro, s[7] = nisReg, s[8] = chReg;
        break;
    case eDuringLicenseTunePlay:
        s[1] = !playing, s[2] = checked, s[3] = wp, s[4] = nisPro, s[5] = nisReg && c.mbLicenseSongIsAboutToEnd;
        break;
    case eDuringWipeout: s[1] = !wp; break;
    case eDuringNIS: s[1] = c.mbHasExitedNIS && !pro, s[2] = c.mbHasExitedNIS && pro; break;
    case eDuringLevelIntroNIS: s[1] = c.mbHasExitedNIS && !c.mbIsInTutorial, s[2] = c.mbHasExitedNIS && c.mbIsInTutorial; break;
    default: s[1] = 1; break;  // the one-frame states
    }
}

void FreeDozozMusicLogic::CheckForStateSwitch() {
    using S = eStateIndicator;
    constexpr S W = S(-1);  // to the wipe-out bracket
    // Each state's transitions for flags 1 to 8 (-2: none).
    constexpr S N = S(-2);
    static const S kNext[31][8] = {
        {eSelectNewComposedSong, eInitWithNISIntro, N, N, N, N, N, N},
        {eDuringLevelIntroNIS, N, N, N, N, N, N, N},
        {eWaitForSwitchSongTimer, N, N, N, N, N, N, N},
        {eWaitForSwitchSongTimer, N, N, N, N, N, N, N},
        {eSelectNewComposedSong, eSelectNewLicenseSong, N, N, N, N, N, N},
        {eDuringLicenseTunePlay, N, N, N, N, N, N, N},
        {ePlayerActiveLow, N, N, N, N, N, N, N},
        {eDuringLicenseTunePlay, N, N, N, N, N, N, N},
        {eSongEndsNaturally, eSongEndsAbruptly, ePlayerInactiveLow, eStepFromLowToMedIntensity, W, eStartProNIS, eStartNISDuringComposed, eSongEndsAbruptly},
        {eSongEndsNaturally, eSongEndsAbruptly, ePlayerActiveLow, eSendNoActionEvent, W, eStartProNIS, eStartNISDuringComposed, eSongEndsAbruptly},
        {eDuringNoAction, N, N, N, N, N, N, N},
        {eSendResumeActionEvent, N, N, N, N, N, N, N},
        {ePlayerActiveLow, N, N, N, N, N, N, N},
        {eDuringMedKeepingUp, N, N, N, N, N, N, N},
        {eSongEndsNaturally, eSongEndsAbruptly, eDuringMedLettingGo, eStepFromMedToHigh, W, eStartProNIS, eStartNISDuringComposed, eSongEndsAbruptly},
        {eSongEndsNaturally, eSongEndsAbruptly, eStepFromMedToLow, eDuringMedKeepingUp, W, eStartProNIS, eStartNISDuringComposed, eSongEndsAbruptly},
        {ePlayerActiveLow, N, N, N, N, N, N, N},
        {eDuringHighKeepingUp, N, N, N, N, N, N, N},
        {eSongEndsNaturally, eSongEndsAbruptly, eDuringHighLettingGo, W, eStartProNIS, eStartNISDuringComposed, eSongEndsAbruptly, N},
        {eSongEndsNaturally, eSongEndsAbruptly, eStepFromHighToMed, eDuringHighKeepingUp, W, eStartProNIS, eStartNISDuringComposed, eSongEndsAbruptly},
        {eDuringMedKeepingUp, N, N, N, N, N, N, N},
        {eSongEndsNaturally, eSongEndsAbruptly, W, eStartProNIS, eSongEndsAbruptly, N, N, N},
        {eDuringWipeout, N, N, N, N, N, N, N},
        {eSendWipeoutOverEvent, N, N, N, N, N, N, N},
        {N, N, N, N, N, N, N, N},  // back to the return state
        {eDuringNIS, N, N, N, N, N, N, N},
        {eSongEndsAbruptly, eEndProNIS, N, N, N, N, N, N},
        {eSendDozozEvent, eStartTutorialSong, N, N, N, N, N, N},
        {ePlayerActiveLow, N, N, N, N, N, N, N},
        {eDuringNIS, N, N, N, N, N, N, N},
        {eDuringLicenseTunePlay, N, N, N, N, N, N, N},
    };
    if (mCurrentState == eSendWipeoutOverEvent) {
        if (mbCanSwitchState[1]) mCurrentState = mReturnState;
        return;
    }
    for (int32_t flag = 1; flag <= 8; ++flag) {
        if (!mbCanSwitchState[flag]) continue;
        const S next = kNext[mCurrentState][flag - 1];
        if (next == N) continue;
        if (next == W) {
            mReturnState = mCurrentState;
            mCurrentState = eSendWipeoutEvent;
        } else {
            mCurrentState = next;
        }
        return;
    }
}

void FreeDozozMusicLogic::ExecuteState() {
    MusicSystem* music = Music();
    if (!music) return;
    const int32_t tick = GameTick();
    switch (mCurrentState) {
    case eInitWithNISIntro: music->PlayLevelIntroSong(); break;
    case eSongEndsNaturally:
        mSwitchPauseTick = tick, mSwitchPauseDelay = music->GetSwitchSongDelay_World_NaturalEnd();
        mCurrentIntensityLevel = eIntensityLevels_NoMusic;
        break;
    case eSongEndsAbruptly:
        music->StopCurrentSong();
        mSwitchPauseTick = tick, mSwitchPauseDelay = music->GetSwitchSongDelay_World_AbruptEnd();
        mCurrentIntensityLevel = eIntensityLevels_NoMusic;
        break;
    case eSelectNewLicenseSong: music->PlayNewLicenseSong(), mCurrentIntensityLevel = eIntensityLevels_Low; break;
    case eSelectNewComposedSong: music->PlayNewComposedSong(), mCurrentIntensityLevel = eIntensityLevels_Low; break;
    case eStartTutorialSong: music->PlayTutorialSong(); break;
    case ePlayerActiveLow: mInactivityTimerTick = tick; break;
    case eSendNoActionEvent: music->SendNoActionEvent(); break;
    case eSendResumeActionEvent: music->SendActionResumeEvent(); break;
    case eStepFromLowToMedIntensity:
    case eStepFromHighToMed: music->SendIntensityMediumEvent(), mCurrentIntensityLevel = eIntensityLevels_Medium; break;
    case eDuringMedKeepingUp:
    case eDuringHighKeepingUp: mLowScoreTimerTick = tick; break;
    case eStepFromMedToLow: music->SendIntensityLowEvent(), mCurrentIntensityLevel = eIntensityLevels_Low; break;
    case eStepFromMedToHigh: music->SendIntensityHighEvent(), mCurrentIntensityLevel = eIntensityLevels_High; break;
    case eSendWipeoutEvent: music->SendWipeoutEvent(); break;
    case eSendWipeoutOverEvent: music->SendWipeoutOverEvent(); break;
    case eStartNISDuringComposed: music->SendNISBeginEvent(); break;
    case eSendDozozEvent: music->SendDozozEvent(); break;
    case eStartProNIS: music->SendProNISBeginEvent(); break;
    case eEndProNIS: music->PlayProNISSong(); break;
    default: break;
    }
}

void FreeDozozMusicLogic::DoCleanup() {
    SFXCTL_DynMusic& c = *mpMusicCtl;
    switch (mCurrentState) {
    case eSongEndsAbruptly: c.mbCurrentSongHasBeenCheckedOff = c.mbLicenseSongIsAboutToEnd = c.mbHasExitedNIS = 0; break;
    case eSelectNewLicenseSong: c.mbHasEnteredChallenge = 0; break;
    case eDuringNIS: c.mbHasEnteredBasicNIS = 0; break;
    case ePlayerActiveLow:
    case ePlayerInactiveLow:
    case eDuringMedKeepingUp:
    case eDuringMedLettingGo:
    case eDuringHighKeepingUp:
    case eDuringHighLettingGo:
    case eDuringLicenseTunePlay: c.mbHasExitedNIS = 0; break;
    default: break;
    }
    for (uint8_t& f : mbCanSwitchState) f = 0;
    mIsAfterContest = 0;
}

void FreeDozozMusicLogic::ProcessUpdate() {
    const eStateIndicator before = mCurrentState;
    SetSwitchConditions();
    CheckForStateSwitch();
    if (mCurrentState != before) OSReport("FreeDozozMusicLogic: state %d -> %d\n", int(before), int(mCurrentState));
    ExecuteState();
    DoCleanup();
}

MusicLogic* CreateMusicLogic(eMusicMode mode, bool afterContest, SFXCTL_DynMusic* ctl) {
    switch (mode) {
    case eMusicMode_Fe: return new (dizov::kMemCategory_Audio, "FeMusicLogic", 0) FeMusicLogic(ctl);
    case eMusicMode_FreeDozoz: return new (dizov::kMemCategory_Audio, "FreeDozozMusicLogic", 0) FreeDozozMusicLogic(ctl, afterContest);
    case eMusicMode_Contest: return new (dizov::kMemCategory_Audio, "ContestMusicLogic", 0) ContestMusicLogic(ctl);
    case eMusicMode_EndSequence: return new (dizov::kMemCategory_Audio, "EndGameMusicLogic", 0) EndGameMusicLogic(ctl);
    default: return nullptr;
    }
}

}  // namespace Vyk::Audio
