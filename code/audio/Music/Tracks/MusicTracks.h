#pragma once
// The game's songs: a song is a disc folder with a music map ("FreDozoz.mpf") and two stream
// banks ("track.mus", "ram.mus"). A licensed or composed track loads its song into the music
// engine, starts and stops it by the map's events and turns the game's track events into engine
// events and control values; the song bank holds one track per song of the song table, and the
// music player holds the current track and swaps tracks.

#include <cstdint>

#include "melvane/Melvane.h"

namespace Vyk::Audio {

class MusicSystem;

enum eSongType : int32_t { eSongType_Invalid = 0, eSongType_License = 1, eSongType_Composed = 2 };
enum eTransitionMode : int32_t { eSmootheTransition = 0, eHardTransition = 1 };

constexpr int32_t kNumSongs = 25;
constexpr uint32_t kMainTrack = 0x11000001, kSecondTrack = 0x11000002;

// The events and values every song's map defines (with the project bit of project 0).
namespace SongEvents {
constexpr uint32_t kStartWorld = 0x1e994dd, kStartFe = 0x184f5c1, kStartIntro = 0x14a2bad;
constexpr uint32_t kStopFe = 0x146409c, kStopWorld = 0x1a6208f;
constexpr uint32_t kActionResume = 0x137f08d, kNoAction = 0x1f04938;
constexpr uint32_t kPromptIn = 0x14d799a, kPromptOut = 0x1ac10a7, kNISBegin = 0x135fed7, kNISEnd = 0x16fca64;
constexpr uint32_t kProNISBegin = 0x13d4127, kProNISEnd = 0x1fc5a33;
constexpr int32_t kLicenseControl = 100;
}  // namespace SongEvents

// Track event codes (SendEvent).
enum eTrackEvent : int32_t {
    eTrackEvent_CanPause = 0, eTrackEvent_CannotPause = 1, eTrackEvent_SongEnded = 2, eTrackEvent_IntensityLow = 3,
    eTrackEvent_IntensityMedium = 4, eTrackEvent_IntensityHigh = 5, eTrackEvent_NoAction = 6, eTrackEvent_ActionResume = 7,
    eTrackEvent_PromptIn = 8, eTrackEvent_PromptOut = 9, eTrackEvent_NISBegin = 10, eTrackEvent_NISEnd = 11,
    eTrackEvent_ProNISBegin = 12, eTrackEvent_ProNISEnd = 13, eTrackEvent_WipeoutBegin = 14, eTrackEvent_WipeoutEnd = 15,
    eTrackEvent_Dozoz = 16,
};

struct tSongInfo {
    const char* mTitle;
    const char* mArtist;
    const char* mPath;
    eSongType mType;
    const char* mKeyName;  // the song's own aud_music collection
};
const tSongInfo& GetSongInfo(int32_t index);  // record 0 (the invalid song) outside 0..24
uint64_t GetSongKey(int32_t index);

// Every engine call of a song goes through here, so tests can record them.
struct MusicEngineCalls {
    virtual ~MusicEngineCalls() = default;
    virtual int32_t Event(uint32_t id, uint32_t event);  // named in the log
    virtual int32_t Control(uint32_t id, int32_t value) { return MELVANE_control(id, value); }
    virtual int32_t Pause(uint32_t id, int32_t on) { return MELVANE_pause(id, on); }
    virtual int32_t Jump(uint32_t id, int32_t node) { return MELVANE_jump(id, node); }
    virtual int32_t Status(uint32_t id, Melvane::MELVANESTATUS* s) { return MELVANE_status(id, s); }
    virtual int32_t Destroy(uint32_t id) { return MELVANE_destroy(id); }
    virtual int32_t AddMap(const void* image, uint32_t size) { return MELVANE_addmapfile(image, size); }
    virtual int32_t CreateStream(uint32_t id, const char* path, int32_t latency, float bufferSeconds);
    virtual bool Lock(const char* name) { return MELVANE_lock(name, 0x7FFFFFFF) == 1; }
    virtual void Unlock() { MELVANE_unlock(); }
};
MusicEngineCalls& EngineCalls();
void SetEngineCalls(MusicEngineCalls* calls);  // null: the engine itself

class MusicTrack {
public:
    MusicTrack(const char* path, const char* title, const char* artist, MusicSystem* system, uint64_t key)
        : mSongKey(key), mMusicSys(system), mDiscPath(path), mTitle(title), mArtist(artist) {}
    virtual ~MusicTrack();
    virtual void Load();
    virtual void Purge();
    virtual void Play(int32_t mode);
    virtual void Stop();
    virtual void Pause();
    virtual void Resume();
    virtual void Save();
    virtual void Restore();
    virtual void SendEvent(int32_t code);
    virtual const char* GetTitle() const { return mTitle; }
    virtual const char* GetArtist() const { return mArtist; }
    virtual int32_t GetType() const = 0;
    virtual bool IsPlaying() const { return mIsPlaying; }
    virtual bool IsPaused() const { return mIsPaused; }
    virtual bool IsSaved() const { return mIsSaved; }
    virtual eSongType GetSongType() const { return eSongType(GetType()); }
    bool IsLoaded() const { return mIsLoaded; }
    bool CanPause() const { return mCanPause; }

    uint64_t mSongKey;

protected:
    virtual const char* Name() const { return "MusicTrack"; }  // the engine lock's names
    virtual uint32_t StartEvent(int32_t mode) const = 0;  // 0: none
    virtual uint32_t StopEvent() const = 0;
    virtual void OnLoaded() {}
    virtual void OnPurged() {}
    virtual void OnCanPause();
    virtual void OnIntensity(int32_t) {}
    virtual void OnNoAction() {}
    virtual void OnActionResume() {}
    virtual void OnDozoz() {}
    bool LoadMapFile();
    void LoadStreamTrack(uint32_t id, const char* fileName);
    void Locked(const char* op, void (*fn)(MusicTrack*));

    MusicSystem* mMusicSys;
    Melvane::MELVANESTATUS mSavedStatus{};
    char* mMapFile = nullptr;
    uint32_t mMapSize = 0;
    const char* mDiscPath;
    const char* mTitle;
    const char* mArtist;
    uint8_t mIsPaused = 0, mIsPlaying = 0, mIsSaved = 0, mIsLoaded = 0, mCanPause = 0;
};

class LicenseTrack : public MusicTrack {
public:
    using MusicTrack::MusicTrack;
    int32_t GetType() const override { return eSongType_License; }
    void Play(int32_t mode) override;
    void Stop() override;
    void Restore() override;
    void SendEvent(int32_t code) override;
    int32_t GetCurrentPlayMode() const { return mCurrentPlayMode; }

protected:
    const char* Name() const override { return "LicenseTrack"; }
    uint32_t StartEvent(int32_t mode) const override;
    uint32_t StopEvent() const override;
    void OnLoaded() override { mWaitingForInitialIntensitySetup = 1; }
    void OnPurged() override { mCurrentPlayMode = -1, mWaitingForInitialIntensitySetup = 0; }
    void OnCanPause() override;

    int32_t mCurrentPlayMode = -1;
    uint8_t mWaitingForInitialIntensitySetup = 0;
};

class ComposedTrack : public MusicTrack {
public:
    using MusicTrack::MusicTrack;
    int32_t GetType() const override { return eSongType_Composed; }

protected:
    const char* Name() const override { return "ComposedTrack"; }
    uint32_t StartEvent(int32_t mode) const override;
    uint32_t StopEvent() const override { return SongEvents::kStopWorld; }
    void OnPurged() override { mWaitingForActionResume = 0; }
    void OnCanPause() override;
    void OnIntensity(int32_t level) override;
    void OnNoAction() override;
    void OnActionResume() override;
    void OnDozoz() override;

    uint8_t mWaitingForActionResume = 0;
};

class SongBank {
public:
    ~SongBank() { Purge(); }
    void Load(MusicSystem* system);
    void Purge();  // each track purged (its engine tracks and map gone) and freed
    MusicTrack* GetSong(int32_t index) const { return index >= 0 && index < kNumSongs ? mTracks[index] : nullptr; }

private:
    MusicTrack* mTracks[kNumSongs] = {};
    MusicSystem* mMusicSystem = nullptr;
};

class MusicPlayer {
public:
    void Play(MusicTrack* track, int32_t playMode, eTransitionMode transition);
    void Update();
    void Stop();
    void SendEvent(int32_t code);
    bool IsPlaying() const { return mCurrent && mCurrent->IsPlaying(); }
    const char* GetTitle() const { return mCurrent ? mCurrent->GetTitle() : "Invalid Title"; }
    const char* GetArtist() const { return mCurrent ? mCurrent->GetArtist() : "Invalid Artist"; }
    uint64_t GetSongKey() const;
    eSongType GetSongType() const { return mCurrent ? mCurrent->GetSongType() : eSongType_Invalid; }
    MusicTrack* GetCurrent() const { return mCurrent; }
    void Forget(MusicTrack* track);  // the bank frees it

private:
    MusicTrack* mCurrent = nullptr;  // the stack holds at most one track
    MusicTrack* mEndingTrack = nullptr;
    int32_t mNextPlayMode = 0;
    uint8_t mSongQueuedForSmootheTransition = 0;
};

}  // namespace Vyk::Audio
