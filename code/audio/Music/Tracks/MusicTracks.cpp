#include "code/audio/Music/Tracks/MusicTracks.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "AttribSys/runtime/Key.h"
#include "code/audio/Music/MusicSystem.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "platform/ax/AXHost.h"
#include "platform/os/OSReport.h"
#include "TwMalloc/ICoreAllocator.h"

namespace Vyk::Audio {

namespace {

// The song table: 20 licensed songs and 4 composed ones (2, 15, 19, 24). The demo disc carries
// songs 1 to 8 (licensed but 2) and the four composed ones; the playlists name only those.
const tSongInfo kSongs[kNumSongs] = {
    {"Invalid Song", "Invalid Song", "data\\audio\\music\\invalid\\", eSongType_Invalid, "invalid"},
    {"Front End Demo", "Corvalo", "data\\audio\\music\\demo_fe\\", eSongType_License, "demo_fe"},
    {"Free Skate Demo", "Corvalo", "data\\audio\\music\\demo_dozoz\\", eSongType_Composed, "demo_dozoz"},
    {"Kerb Line", "The Flatbars", "data\\audio\\music\\song03\\", eSongType_License, "song03"},
    {"Night Session", "Grip Tape", "data\\audio\\music\\song04\\", eSongType_License, "song04"},
    {"Rollaway", "The Flatbars", "data\\audio\\music\\song05\\", eSongType_License, "song05"},
    {"Concrete Wave", "Bail Out", "data\\audio\\music\\song06\\", eSongType_License, "song06"},
    {"Late Push", "Grip Tape", "data\\audio\\music\\song07\\", eSongType_License, "song07"},
    {"Coping", "Bail Out", "data\\audio\\music\\song08\\", eSongType_License, "song08"},
    {"Song 9", "Corvalo", "data\\audio\\music\\song09\\", eSongType_License, "song09"},
    {"Song 10", "Corvalo", "data\\audio\\music\\song10\\", eSongType_License, "song10"},
    {"Song 11", "Corvalo", "data\\audio\\music\\song11\\", eSongType_License, "song11"},
    {"Song 12", "Corvalo", "data\\audio\\music\\song12\\", eSongType_License, "song12"},
    {"Song 13", "Corvalo", "data\\audio\\music\\song13\\", eSongType_License, "song13"},
    {"Song 14", "Corvalo", "data\\audio\\music\\song14\\", eSongType_License, "song14"},
    {"Warehouse Loop", "Corvalo", "data\\audio\\music\\song15\\", eSongType_Composed, "song15"},
    {"Song 16", "Corvalo", "data\\audio\\music\\song16\\", eSongType_License, "song16"},
    {"Song 17", "Corvalo", "data\\audio\\music\\song17\\", eSongType_License, "song17"},
    {"Song 18", "Corvalo", "data\\audio\\music\\song18\\", eSongType_License, "song18"},
    {"Bowl Drift", "Corvalo", "data\\audio\\music\\song19\\", eSongType_Composed, "song19"},
    {"Song 20", "Corvalo", "data\\audio\\music\\song20\\", eSongType_License, "song20"},
    {"Song 21", "Corvalo", "data\\audio\\music\\song21\\", eSongType_License, "song21"},
    {"Song 22", "Corvalo", "data\\audio\\music\\song22\\", eSongType_License, "song22"},
    {"Song 23", "Corvalo", "data\\audio\\music\\song23\\", eSongType_License, "song23"},
    {"Last Run", "Corvalo", "data\\audio\\music\\song24\\", eSongType_Composed, "song24"},
};

MusicEngineCalls gEngineCalls;
MusicEngineCalls* gCalls = &gEngineCalls;

}  // namespace

const tSongInfo& GetSongInfo(int32_t index) { return kSongs[index >= 0 && index < kNumSongs ? index : 0]; }
uint64_t GetSongKey(int32_t index) { return Attrib::StringToKey(GetSongInfo(index).mKeyName); }

MusicEngineCalls& EngineCalls() { return *gCalls; }
void SetEngineCalls(MusicEngineCalls* calls) { gCalls = calls ? calls : &gEngineCalls; }

int32_t MusicEngineCalls::Event(uint32_t id, uint32_t event) {
    const int32_t r = MELVANE_event(id, event);
    OSReport("Music: event 0x%07x to track 0x%08x: %d at output sample %llu\n", unsigned(event), unsigned(id), int(r),
             static_cast<unsigned long long>(platform::ax::SamplesPlayed()));
    return r;
}

int32_t MusicEngineCalls::CreateStream(uint32_t id, const char* path, int32_t latency, float bufferSeconds) {
    const int32_t r = MELVANE_createstreamtrack(id, path, latency);
    if (r >= 0 && !MELVANE_createstreamimp(id, 3, bufferSeconds)) return Melvane::MELVANE_NOIMP;
    return r;
}

// ---- MusicTrack ----

MusicTrack::~MusicTrack() {
    // A track freed while loaded lets its engine tracks and map go first.
    if (mIsLoaded) Purge();
}

void MusicTrack::Locked(const char* op, void (*fn)(MusicTrack*)) {
    char name[48];
    std::snprintf(name, sizeof name, "%s::%s", Name(), op);
    if (!EngineCalls().Lock(name)) return;
    fn(this);
    EngineCalls().Unlock();
}

bool MusicTrack::LoadMapFile() {
    char path[200] = {};
    std::snprintf(path, sizeof path, "%sFreDozoz.mpf", mDiscPath);
    dizov::FileLoader* loader = dizov::SingletonHolder<dizov::FileLoader>::Get();
    Qe::Allocator::ICoreAllocator* allocator = mMusicSys ? mMusicSys->GetAllocator() : nullptr;
    uint32_t size = 0;
    void* data = loader ? loader->SyncLoad(path, &size, 1, 16, allocator) : nullptr;
    if (!data) {
        // A map that cannot be read is never handed to the engine: the song stays silent.
        OSReport("Music: %s could not be read\n", path);
        return false;
    }
    mMapFile = static_cast<char*>(data), mMapSize = size;
    char name[48];
    std::snprintf(name, sizeof name, "%s::LoadMapFile", Name());
    int32_t project = Melvane::MELVANE_REFUSED;
    if (EngineCalls().Lock(name)) {
        project = EngineCalls().AddMap(mMapFile, mMapSize);
        EngineCalls().Unlock();
    }
    if (project < 0) {
        OSReport("Music: %s was refused (%d)\n", path, int(project));
        if (allocator) allocator->Free(mMapFile, 0);
        mMapFile = nullptr, mMapSize = 0;
        return false;
    }
    return true;
}

void MusicTrack::LoadStreamTrack(uint32_t id, const char* fileName) {
    char path[200] = {};
    std::snprintf(path, sizeof path, "%s%s", mDiscPath, fileName);
    char name[48];
    std::snprintf(name, sizeof name, "%s::LoadStreamTrack", Name());
    if (!EngineCalls().Lock(name)) return;
    const int32_t latency = mMusicSys ? int32_t(mMusicSys->GetLatency()) : 500;
    const float buffer = mMusicSys ? mMusicSys->GetBufferTime() : 3.5f;
    EngineCalls().CreateStream(id, path, latency, buffer);
    EngineCalls().Unlock();
}

void MusicTrack::Load() {
    if (mIsLoaded) return;
    if (LoadMapFile()) {
        LoadStreamTrack(kMainTrack, "track.mus");
        LoadStreamTrack(kSecondTrack, "ram.mus");
    }
    OnLoaded();
    mIsLoaded = 1;
}

void MusicTrack::Purge() {
    if (!mIsLoaded) return;
    Locked("Purge", [](MusicTrack* t) {
        if (t->mIsPaused) EngineCalls().Pause(0xFFFFFFFF, 0);
        EngineCalls().Destroy(0xFFFFFFFF);
    });
    if (mMapFile) {
        Qe::Allocator::ICoreAllocator* allocator = mMusicSys ? mMusicSys->GetAllocator() : nullptr;
        if (allocator) allocator->Free(mMapFile, 0);
    }
    mMapFile = nullptr, mMapSize = 0;
    mCanPause = 0, mIsPlaying = 0, mIsPaused = 0, mIsLoaded = 0;
    OnPurged();
}

void MusicTrack::Play(int32_t mode) {
    if (mIsPaused) {
        Resume();
        mIsPaused = 0;
    } else if (!mIsPlaying) {
        if (const uint32_t e = StartEvent(mode)) EngineCalls().Event(kMainTrack, e);
    }
    mIsPlaying = 1;
}

void MusicTrack::Stop() {
    if (!mIsPlaying) return;
    if (const uint32_t e = StopEvent()) EngineCalls().Event(kMainTrack, e);
    mIsPlaying = 0;
}

void MusicTrack::Pause() {
    if (!mIsPlaying) return;
    Locked("Pause", [](MusicTrack*) { EngineCalls().Pause(0xFFFFFFFF, 1); });
    mIsPaused = 1, mIsPlaying = 0;
}

void MusicTrack::Resume() {
    if (!mIsPaused) return;
    Locked("Resume", [](MusicTrack*) { EngineCalls().Pause(0xFFFFFFFF, 0); });
    mIsPaused = 0, mIsPlaying = 1;
}

void MusicTrack::Save() {
    EngineCalls().Status(kMainTrack, &mSavedStatus);
    mIsSaved = 1;
}

void MusicTrack::Restore() {
    if (!mIsLoaded) Load();
    if (mIsSaved) Locked("Restore", [](MusicTrack* t) { EngineCalls().Jump(kMainTrack, t->mSavedStatus.currentnode); });
    mIsSaved = 0, mIsPlaying = 1;
}

void MusicTrack::OnCanPause() { mCanPause = 1; }

void MusicTrack::SendEvent(int32_t code) {
    switch (code) {
    case eTrackEvent_CanPause: OnCanPause(); break;
    case eTrackEvent_CannotPause: mCanPause = 0; break;
    case eTrackEvent_SongEnded: mIsPlaying = 0, mIsPaused = 0; break;
    case eTrackEvent_IntensityLow:
    case eTrackEvent_IntensityMedium:
    case eTrackEvent_IntensityHigh: OnIntensity(code); break;
    case eTrackEvent_NoAction: OnNoAction(); break;
    case eTrackEvent_ActionResume: OnActionResume(); break;
    case eTrackEvent_PromptIn:
    case eTrackEvent_WipeoutBegin: EngineCalls().Event(kMainTrack, SongEvents::kPromptIn); break;
    case eTrackEvent_PromptOut:
    case eTrackEvent_WipeoutEnd: EngineCalls().Event(kMainTrack, SongEvents::kPromptOut); break;
    case eTrackEvent_NISBegin: EngineCalls().Event(kMainTrack, SongEvents::kNISBegin); break;
    case eTrackEvent_NISEnd: EngineCalls().Event(kMainTrack, SongEvents::kNISEnd); break;
    case eTrackEvent_ProNISBegin: EngineCalls().Event(kMainTrack, SongEvents::kProNISBegin); break;
    case eTrackEvent_ProNISEnd: EngineCalls().Event(kMainTrack, SongEvents::kProNISEnd); break;
    case eTrackEvent_Dozoz: OnDozoz(); break;
    default: break;
    }
}

// ---- LicenseTrack ----

uint32_t LicenseTrack::StartEvent(int32_t mode) const {
    return mode == 0 ? SongEvents::kStartWorld : mode == 1 ? SongEvents::kStartFe : 0;
}
uint32_t LicenseTrack::StopEvent() const {
    return mCurrentPlayMode == 1 ? SongEvents::kStopFe : mCurrentPlayMode == 0 ? SongEvents::kStopWorld : 0;
}

void LicenseTrack::Play(int32_t mode) {
    const bool starts = !mIsPaused && !mIsPlaying;
    MusicTrack::Play(mode);
    if (starts) mCurrentPlayMode = mode;
}

void LicenseTrack::Stop() {
    if (!mIsPlaying) return;
    MusicTrack::Stop();
    mCurrentPlayMode = -1;
}

void LicenseTrack::Restore() {
    if (!mIsLoaded) Load();
    if (mIsSaved)
        Locked("Restore", [](MusicTrack* t) {
            EngineCalls().Jump(kMainTrack, static_cast<LicenseTrack*>(t)->mSavedStatus.currentnode);
            EngineCalls().Control(kMainTrack, SongEvents::kLicenseControl);
        });
    mIsSaved = 0, mIsPlaying = 1;
}

void LicenseTrack::SendEvent(int32_t code) {
    if ((code >= eTrackEvent_IntensityLow && code <= eTrackEvent_ActionResume) || code == eTrackEvent_Dozoz) return;
    MusicTrack::SendEvent(code);
}

void LicenseTrack::OnCanPause() {
    mCanPause = 1;
    if (mWaitingForInitialIntensitySetup) {
        EngineCalls().Control(kMainTrack, SongEvents::kLicenseControl);
        mWaitingForInitialIntensitySetup = 0;
    }
}

// ---- ComposedTrack ----

uint32_t ComposedTrack::StartEvent(int32_t mode) const {
    return mode == 0 ? SongEvents::kStartWorld : mode == 2 ? SongEvents::kStartIntro : 0;
}

void ComposedTrack::OnCanPause() {
    mCanPause = 1;
    if (mWaitingForActionResume) {
        mWaitingForActionResume = 0;
        EngineCalls().Event(kMainTrack, SongEvents::kActionResume);
    }
}

void ComposedTrack::OnIntensity(int32_t code) {
    int32_t value = 0;
    if (mMusicSys)
        value = code == eTrackEvent_IntensityLow      ? mMusicSys->GetLowIntensityMelvaneValue()
                : code == eTrackEvent_IntensityMedium ? mMusicSys->GetMediumIntensityMelvaneValue()
                                                      : mMusicSys->GetHighIntensityMelvaneValue();
    EngineCalls().Control(kMainTrack, value);
}

void ComposedTrack::OnNoAction() { EngineCalls().Event(kMainTrack, SongEvents::kNoAction); }

void ComposedTrack::OnActionResume() {
    if (mCanPause) EngineCalls().Event(kMainTrack, SongEvents::kActionResume);
    else mWaitingForActionResume = 1;
}

void ComposedTrack::OnDozoz() { EngineCalls().Event(kMainTrack, SongEvents::kStartWorld); }

// ---- SongBank ----

void SongBank::Load(MusicSystem* system) {
    mMusicSystem = system;
    // A song whose map is not on the disc gets no track, so the music menu lists only what can
    // play; with no loader to ask (a bank built on its own) every song of the table gets one.
    dizov::FileLoader* loader = dizov::SingletonHolder<dizov::FileLoader>::Get();
    for (int32_t i = 0; i < kNumSongs; ++i) {
        if (mTracks[i]) continue;
        const tSongInfo& s = kSongs[i];
        const uint64_t key = GetSongKey(i);
        if (loader && s.mType != eSongType_Invalid) {
            char path[200] = {};
            std::snprintf(path, sizeof path, "%sFreDozoz.mpf", s.mPath);
            if (loader->SyncSize(path) == 0xFFFFFFFFu) continue;
        }
        if (s.mType == eSongType_License)
            mTracks[i] = new (dizov::kMemCategory_Audio, "SongBank", 0) LicenseTrack(s.mPath, s.mTitle, s.mArtist, system, key);
        else if (s.mType == eSongType_Composed)
            mTracks[i] = new (dizov::kMemCategory_Audio, "SongBank", 0) ComposedTrack(s.mPath, s.mTitle, s.mArtist, system, key);
    }
}

void SongBank::Purge() {
    for (MusicTrack*& t : mTracks) {
        if (!t) continue;
        if (mMusicSystem) mMusicSystem->GetMusicPlayer()->Forget(t);
        t->Purge();
        dizov::Delete(t);
        t = nullptr;
    }
}

// ---- MusicPlayer ----

void MusicPlayer::Play(MusicTrack* track, int32_t playMode, eTransitionMode transition) {
    if (!track) return;
    if (!mCurrent) {
        track->Load();
        track->Play(playMode);
        mCurrent = track;
        return;
    }
    if (mCurrent->IsPlaying() && transition == eSmootheTransition) {
        mEndingTrack = mCurrent;
        mNextPlayMode = playMode;
        mCurrent = track;
        mEndingTrack->Stop();
        mSongQueuedForSmootheTransition = 1;
        return;
    }
    mCurrent->Purge();
    track->Load();
    track->Play(playMode);
    mCurrent = track;
}

void MusicPlayer::Update() {
    if (!mSongQueuedForSmootheTransition || (mEndingTrack && mEndingTrack->IsPlaying())) return;
    if (mEndingTrack) mEndingTrack->Purge();
    mEndingTrack = nullptr;
    if (mCurrent) {
        mCurrent->Load();
        mCurrent->Play(mNextPlayMode);
    }
    mSongQueuedForSmootheTransition = 0;
    mNextPlayMode = 0;
}

void MusicPlayer::Stop() {
    if (mCurrent && mCurrent->IsPlaying()) mCurrent->Stop();
}

void MusicPlayer::SendEvent(int32_t code) {
    if (mCurrent && mCurrent->IsPlaying()) mCurrent->SendEvent(code);
}

uint64_t MusicPlayer::GetSongKey() const { return mCurrent ? mCurrent->mSongKey : Vyk::Audio::GetSongKey(0); }

void MusicPlayer::Forget(MusicTrack* track) {
    if (mCurrent == track) mCurrent = nullptr;
    if (mEndingTrack == track) mEndingTrack = nullptr, mSongQueuedForSmootheTransition = 0;
}

}  // namespace Vyk::Audio
