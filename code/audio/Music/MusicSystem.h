#pragma once
// The game's music service: it ties the music engine to the game. It owns the song bank and the
// music player, the licensed and composed playlists, the song-enabled flags copied from the
// profile, the one-shot signals the game raises for the music logic, the music tuning (attribute
// class aud_music) and the front-end song's credit.
//
// The engine's call-back runs on whichever thread holds the engine lock (its service thread, as a
// rule): it only queues its code, which Update hands to the current track on the main thread.
// The signals are atomic bytes for the same reason.

#include <atomic>
#include <cstdint>
#include <list>
#include <vector>

#include "code/audio/Music/Tracks/MusicTracks.h"
#include "dizov/SingletonHolder.h"
#include "eventsys/Postrel.h"
#include "ztmath/Random.h"

namespace Qe::Allocator {
class ICoreAllocator;
}
namespace dizov {
class FileLoader;
}
class cMsgProfileLoadComplete;
class cMsgNISEnterBasic;
class cMsgNISComplete;

namespace Vyk::Audio {

// A shuffled playlist: each entry once per cycle, in random order.
class RandomList {
public:
    explicit RandomList(uint32_t seed);
    void Add(int32_t entry) { mBackupList.push_back(entry); }
    void Randomize();
    int32_t Fetch();  // the next entry, 0 when none; a used-up cycle is shuffled again at once
    void Remove(int32_t entry) { mRandomList.remove(entry); }
    int32_t GetCount() const { return int32_t(mBackupList.size()); }
    const std::list<int32_t>& GetOrder() const { return mRandomList; }

private:
    zt::math::RandomNumberGenerator rg;
    std::list<int32_t> mRandomList;
    std::vector<int32_t> mBackupList;
};

class MusicSystem {
public:
    MusicSystem();
    ~MusicSystem();
    bool Initialize(Melvane::MelvaneVoiceFactory* factory);
    void Uninitialize();
    bool IsInitialized() const { return mInitialized; }
    void InitializeHandlers();
    void UninitializeHandlers();
    void Update();

    // Song operations of the music logics.
    void PlayNewFESong();
    void PlayNewLicenseSong();
    void PlayNewComposedSong();
    void PlayLevelIntroSong();
    void PlayTutorialSong();
    void PlayProNISSong();
    void PlayGameEndSong();
    void PlayGameEndSong2();
    void StopCurrentSong();
    void SendIntensityLowEvent() { mMusicPlayer.SendEvent(eTrackEvent_IntensityLow); }
    void SendIntensityMediumEvent() { mMusicPlayer.SendEvent(eTrackEvent_IntensityMedium); }
    void SendIntensityHighEvent() { mMusicPlayer.SendEvent(eTrackEvent_IntensityHigh); }
    void SendNoActionEvent() { mMusicPlayer.SendEvent(eTrackEvent_NoAction); }
    void SendActionResumeEvent() { mMusicPlayer.SendEvent(eTrackEvent_ActionResume); }
    void SendNISBeginEvent() { mMusicPlayer.SendEvent(eTrackEvent_NISBegin); }
    void SendProNISBeginEvent() { mMusicPlayer.SendEvent(eTrackEvent_ProNISBegin); }
    void SendWipeoutEvent() { mMusicPlayer.SendEvent(eTrackEvent_WipeoutBegin); }
    void SendWipeoutOverEvent() { mMusicPlayer.SendEvent(eTrackEvent_WipeoutEnd); }
    void SendDozozEvent() { mMusicPlayer.SendEvent(eTrackEvent_Dozoz); }

    // Signals: raised by the game, read once by the music controller.
    void OnEnterTitleScreen() { mEnterTitleScreenSignal = 1; }
    void OnEnteringMainMenu() { mEnterMainMenuSignal = 1; }
    void OnLicenseSongAboutToEnd() { mLicenseSongAboutToEnd = 1; }
    void OnEnteringChallenge() { mEnteredChallenge = 1, ++mChallengeEntries; }
    void OnEnterBasicNIS(const cMsgNISEnterBasic&) { mEnteredBasicNIS = 1; }
    void OnNISComplete(const cMsgNISComplete&) { mExitedNIS = 1; }
    void OnProfileLoadComplete(const cMsgProfileLoadComplete&) { RenewSongEnabledData(); }
    void OnNISIntroExists(bool exists);
    void OnExitingJukaraMenu() { RenewSongEnabledData(); }
    bool HasEnteredTitleScreen() { return mEnterTitleScreenSignal.exchange(0) != 0; }
    bool HasEnteredMainMenu() { return mEnterMainMenuSignal.exchange(0) != 0; }
    bool HasCurrentSongBeenCheckedOff() { return mCurrentSongHasBeenCheckedOff.exchange(0) != 0; }
    bool IsLicenseSongAboutToEnd() { return mLicenseSongAboutToEnd.exchange(0) != 0; }
    bool HasEnteredChallenge() { return mEnteredChallenge.exchange(0) != 0; }
    bool HasEnteredBasicNIS() { return mEnteredBasicNIS.exchange(0) != 0; }
    bool HasExitedNIS() { return mExitedNIS.exchange(0) != 0; }
    bool DoesNISIntroExist() { return mNISIntroExists.exchange(0) != 0; }
    bool DoesNISIntroNotExist() { return mNISIntroDoesNotExist.exchange(0) != 0; }

    bool GetSongEnabled(int32_t index) const;
    void SetSongEnabled(int32_t index, bool enabled);
    void RenewSongEnabledData();

    void SetVolume(float volume);
    void Pause(bool pause);

    bool IsMusicPlaying() const { return mMusicPlayer.IsPlaying(); }
    MusicPlayer* GetMusicPlayer() { return &mMusicPlayer; }
    SongBank* GetSongBank() { return &mSongBank; }
    RandomList& GetLicensePlaylist() { return mLicensePlaylist; }
    RandomList& GetComposedPlaylist() { return mComposedPlaylist; }
    static dizov::FileLoader* GetFileLoader();
    Qe::Allocator::ICoreAllocator* GetAllocator() const;
    float GetLatency() const { return 500.0f; }
    float GetBufferTime() const { return 3.5f; }
    int32_t GetCurrentSongIndex() const { return mCurrentSongIndex; }

    int32_t GetLowIntensityMelvaneValue() const;
    int32_t GetMediumIntensityMelvaneValue() const;
    int32_t GetHighIntensityMelvaneValue() const;
    int32_t GetLowToMediumScore() const;
    int32_t GetMediumToHighScore() const;
    int32_t GetInactivityDelay() const;
    int32_t GetLowScoreDelay() const;
    int32_t GetSwitchSongDelay_FE_NaturalEnd() const;
    int32_t GetSwitchSongDelay_FE_AbruptEnd() const;
    int32_t GetSwitchSongDelay_World_NaturalEnd() const;
    int32_t GetSwitchSongDelay_World_AbruptEnd() const;

    // The engine's call-back action (track word, id, value): queued for Update.
    static void MelvaneCallback(uint32_t track, int32_t id, int32_t value);

    // What other code and tests read.
    int32_t GetIntroExists() const { return mIntroExists; }  // -1 before the first call
    uint32_t GetChallengeEntries() const { return mChallengeEntries; }
    float GetVolume() const { return mVolume; }
    uint32_t GetVolumeSets() const { return mVolumeSets; }
    bool IsPaused() const { return mPaused; }
    uint32_t GetChyronsShown() const { return mChyronsShown; }
    bool HasHandlers() const { return mHandlersOn; }

private:
    void InitializePlaylist(RandomList& list, const char* collection);
    bool Start(int32_t index, int32_t mode);  // false when the bank has no track for the song
    // Up to `fetches` songs from `list` until one is accepted and starts; false when none did.
    bool PlayFromList(RandomList& list, int32_t fetches, bool licenseOnly, int32_t mode);
    void ApplyVolume();
    void DisplayChyron();
    void DeliverCallbacks();
    bool Accept(int32_t index, bool licenseOnly) const;
    int32_t ReadInt(const char* name) const;
    uint32_t ChyronDelay() const;

    Postrel::SmartHandle mProfileLoadCompleteListener, mEnterBasicNISListener, mNISCompleteListener;
    MusicPlayer mMusicPlayer;
    SongBank mSongBank;
    RandomList mLicensePlaylist, mComposedPlaylist;
    std::atomic<uint8_t> mEnterTitleScreenSignal{0}, mEnterMainMenuSignal{0}, mCurrentSongHasBeenCheckedOff{0},
        mLicenseSongAboutToEnd{0}, mEnteredChallenge{0}, mEnteredBasicNIS{0}, mExitedNIS{0}, mNISIntroExists{0},
        mNISIntroDoesNotExist{0};
    uint8_t mSongEnabled[kNumSongs] = {};
    int32_t mCurrentSongIndex = 0;
    uint8_t mbMustDisplayChyron = 0;
    uint32_t mChyronTick = 0;
    bool mInitialized = false, mPaused = false, mHandlersOn = false;
    float mVolume = 1.0f, mAppliedVolume = -1.0f;
    uint32_t mVolumeSets = 0, mChallengeEntries = 0, mChyronsShown = 0;
    int32_t mIntroExists = -1;
};

}  // namespace Vyk::Audio

template <> const char* dizov::SingletonHolder<Vyk::Audio::MusicSystem>::sName;
