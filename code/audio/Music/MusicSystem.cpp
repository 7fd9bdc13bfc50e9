#include "code/audio/Music/MusicSystem.h"

#include <atomic>

#include "AttribSys/runtime/Key.h"
#include "audiocore/AudioCore.h"
#include "code/audio/Music/MusicVoices.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "event/Broadcaster.h"
#include "melvaneztaudiocore/MelvaneZtAudioCore.h"
#include "platform/ax/AXHost.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSTime.h"
#include "scaffold/CallTrace.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"

namespace Vyk::Audio {

namespace {

uint64_t Key(const char* name) { return Attrib::StringToKey(name); }
constexpr const char* kConfig = "config";

// Call-back codes from the engine's threads, delivered by Update on the main thread.
constexpr uint32_t kQueued = 32;
std::atomic<uint32_t> gCallbackHead{0}, gCallbackTail{0};
std::atomic<int32_t> gCallbackCodes[kQueued];
std::atomic<uint32_t> gCallbacksDropped{0};

void QueueCode(int32_t code) {
    const uint32_t head = gCallbackHead.load();
    if (head - gCallbackTail.load() >= kQueued) {
        ++gCallbacksDropped;
        return;
    }
    gCallbackCodes[head % kQueued].store(code);
    gCallbackHead.store(head + 1);
}

// Code 100: the license song is about to end (a signal, not a track event).
constexpr int32_t kAboutToEndCode = 100;

}  // namespace

// ---- RandomList ----

RandomList::RandomList(uint32_t seed) { rg.Seed(seed); }

void RandomList::Randomize() {
    mRandomList.clear();
    std::vector<int32_t> scratch = mBackupList;
    while (!scratch.empty()) {
        const size_t at = rg.Random() % scratch.size();
        mRandomList.push_back(scratch[at]);
        scratch.erase(scratch.begin() + std::ptrdiff_t(at));
    }
}

int32_t RandomList::Fetch() {
    int32_t entry = 0;
    if (!mRandomList.empty()) {
        entry = mRandomList.front();
        mRandomList.pop_front();
    }
    if (mRandomList.empty()) Randomize();
    return entry;
}

// ---- MusicSystem ----

MusicSystem::MusicSystem() : mLicensePlaylist(uint32_t(OSGetTick())), mComposedPlaylist(uint32_t(OSGetTick()) + 1) {}

MusicSystem::~MusicSystem() { mSongBank.Purge(); }

Qe::Allocator::ICoreAllocator* MusicSystem::GetAllocator() const {
    if (Qe::Allocator::ICoreAllocator* a = AudioCore::GetAudioAllocator()) return a;
    return dizov::XAllocator::Get() ? dizov::XAllocator::Get()->GetCoreAllocator(dizov::kMemCategory_Audio) : nullptr;
}

dizov::FileLoader* MusicSystem::GetFileLoader() { return dizov::SingletonHolder<dizov::FileLoader>::Get(); }

bool MusicSystem::Initialize(Melvane::MelvaneVoiceFactory* factory) {
    CallTrace("MusicSystem::Initialize");
    // The engine's memory is the audio category's; the lock is linked first, since every other
    // link takes it.
    Qe::Allocator::ICoreAllocator* allocator =
        dizov::XAllocator::Get() ? dizov::XAllocator::Get()->GetCoreAllocator(dizov::kMemCategory_Audio) : nullptr;
    Melvane::MelvaneToICoreAllocator::SetCoreAllocator(allocator, 0);
    MELVANE_linktothreadsys(nullptr);
    MELVANE_linktoaudiosys(factory);
    MELVANE_linktofilesys(nullptr);
    MELVANE_setautoverify(0);
    MELVANE_callbacks(nullptr, nullptr, &MelvaneCallback);
    if (PresThreadBroadcaster* pres = dizov::SingletonHolder<PresThreadBroadcaster>::Get()) {
        mProfileLoadCompleteListener.Set(pres->AddHandler<cMsgProfileLoadComplete, MusicSystem, MusicSystem>(
            this, &MusicSystem::OnProfileLoadComplete, 0));
        mEnterBasicNISListener.Set(pres->AddHandler<cMsgNISEnterBasic, MusicSystem, MusicSystem>(this, &MusicSystem::OnEnterBasicNIS, 0));
    }
    mSongBank.Load(this);
    InitializePlaylist(mLicensePlaylist, "playlist_license");
    InitializePlaylist(mComposedPlaylist, "playlist_composed");
    RenewSongEnabledData();
    mInitialized = true;
    OSReport("MusicSystem: %d licensed and %d composed songs in the playlists\n", mLicensePlaylist.GetCount(),
             mComposedPlaylist.GetCount());
    return true;
}

void MusicSystem::Uninitialize() {
    CallTrace("MusicSystem::Uninitialize");
    mSongBank.Purge();
    MELVANE_unlinkfromfilesys();
    MELVANE_unlinkfromthreadsys();
    MELVANE_unlinkfromaudiosys();
    mProfileLoadCompleteListener.Release();
    mEnterBasicNISListener.Release();
    mNISCompleteListener.Release();
    mInitialized = false;
}

void MusicSystem::InitializeHandlers() {
    mHandlersOn = true;
    Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    Challenge::VykChallengeSystem* challenges = sim ? sim->GetChallenges() : nullptr;
    if (challenges)
        mNISCompleteListener.Set(challenges->EventBroadcaster.AddHandler<cMsgNISComplete, MusicSystem, MusicSystem>(
            this, &MusicSystem::OnNISComplete, 0));
    // The front end loads the profile before the world's broadcasters exist, so its load notice
    // never reaches us: the world takes the saved flags now. The song playing is the front end's,
    // over as the world starts, so turning it off signals nothing.
    RenewSongEnabledData();
    mCurrentSongHasBeenCheckedOff = 0;
}

void MusicSystem::UninitializeHandlers() {
    mHandlersOn = false;
    mNISCompleteListener.Release();
}

void MusicSystem::InitializePlaylist(RandomList& list, const char* collection) {
    const Attrib::Gen::aud_music config(Key(collection), 0);
    const uint32_t n = config.Num_Playlist_Global();
    for (uint32_t i = 0; i < n; ++i) {
        be<int32_t> v = 0;
        config.Playlist_Global(v, i);
        if (int32_t(v) > 0 && int32_t(v) < kNumSongs) list.Add(int32_t(v));
    }
    list.Randomize();
}

int32_t MusicSystem::ReadInt(const char* name) const {
    const Attrib::Gen::aud_music c(Key(kConfig), 0);
    be<int32_t> v = 0;
    const std::string_view n(name);
    if (n == "LowIntensityMelvaneValue") c.LowIntensityMelvaneValue(v);
    else if (n == "MediumIntensityMelvaneValue") c.MediumIntensityMelvaneValue(v);
    else if (n == "HighIntensityMelvaneValue") c.HighIntensityMelvaneValue(v);
    else if (n == "LowToMediumScore") c.LowToMediumScore(v);
    else if (n == "MediumToHighScore") c.MediumToHighScore(v);
    else if (n == "InactivityDelay") c.InactivityDelay(v);
    else if (n == "LowScoreDelay") c.LowScoreDelay(v);
    else if (n == "SwitchSongDelay_FE_NaturalEnd") c.SwitchSongDelay_FE_NaturalEnd(v);
    else if (n == "SwitchSongDelay_FE_AbruptEnd") c.SwitchSongDelay_FE_AbruptEnd(v);
    else if (n == "SwitchSongDelay_World_NaturalEnd") c.SwitchSongDelay_World_NaturalEnd(v);
    else if (n == "SwitchSongDelay_World_AbruptEnd") c.SwitchSongDelay_World_AbruptEnd(v);
    else if (n == "GameEndSong") c.GameEndSong(v);
    else if (n == "GameEndSong2") c.GameEndSong2(v);
    return v;
}

uint32_t MusicSystem::ChyronDelay() const {
    const Attrib::Gen::aud_music c(Key(kConfig), 0);
    be<uint32_t> v = 0;
    c.ChyronDelay(v);
    return v;
}

int32_t MusicSystem::GetLowIntensityMelvaneValue() const { return ReadInt("LowIntensityMelvaneValue"); }
int32_t MusicSystem::GetMediumIntensityMelvaneValue() const { return ReadInt("MediumIntensityMelvaneValue"); }
int32_t MusicSystem::GetHighIntensityMelvaneValue() const { return ReadInt("HighIntensityMelvaneValue"); }
int32_t MusicSystem::GetLowToMediumScore() const { return ReadInt("LowToMediumScore"); }
int32_t MusicSystem::GetMediumToHighScore() const { return ReadInt("MediumToHighScore"); }
int32_t MusicSystem::GetInactivityDelay() const { return ReadInt("InactivityDelay"); }
int32_t MusicSystem::GetLowScoreDelay() const { return ReadInt("LowScoreDelay"); }
int32_t MusicSystem::GetSwitchSongDelay_FE_NaturalEnd() const { return ReadInt("SwitchSongDelay_FE_NaturalEnd"); }
int32_t MusicSystem::GetSwitchSongDelay_FE_AbruptEnd() const { return ReadInt("SwitchSongDelay_FE_AbruptEnd"); }
int32_t MusicSystem::GetSwitchSongDelay_World_NaturalEnd() const { return ReadInt("SwitchSongDelay_World_NaturalEnd"); }
int32_t MusicSystem::GetSwitchSongDelay_World_AbruptEnd() const { return ReadInt("SwitchSongDelay_World_AbruptEnd"); }

void MusicSystem::MelvaneCallback(uint32_t track, int32_t id, int32_t value) {
    if (track != kMainTrack) return;
    if (id == 1 && value == 1) QueueCode(eTrackEvent_SongEnded);
    if (id == 0) QueueCode(value == 0 ? eTrackEvent_CannotPause : eTrackEvent_CanPause);
    if (id == 4 && value == 1) QueueCode(kAboutToEndCode);
}

void MusicSystem::DeliverCallbacks() {
    for (uint32_t tail = gCallbackTail.load(); tail != gCallbackHead.load(); tail = gCallbackTail.load()) {
        const int32_t code = gCallbackCodes[tail % kQueued].load();
        gCallbackTail.store(tail + 1);
        OSReport("MusicSystem: the song's call-back %d\n", int(code));
        if (code == kAboutToEndCode) OnLicenseSongAboutToEnd();
        else mMusicPlayer.SendEvent(code);
    }
}

void MusicSystem::Update() {
    DeliverCallbacks();
    mMusicPlayer.Update();
    if (!mbMustDisplayChyron) return;
    const uint32_t elapsed = (uint32_t(OSGetTick()) - mChyronTick) / (OSGetBusClock() / 4);
    if (elapsed <= ChyronDelay()) return;
    mbMustDisplayChyron = 0;
    FE::OvoIntegration* ovo = dizov::SingletonHolder<FE::OvoIntegration>::Get();
    if (!ovo || !ovo->IsInitialized()) return;
    const char* arguments[2] = {mMusicPlayer.GetArtist(), mMusicPlayer.GetTitle()};
    ovo->CallFunction(FE::eASCall_DisplayChyron, true, 2, arguments);
    ++mChyronsShown;
    OSReport("MusicSystem: credit \"%s\" by %s\n", arguments[1], arguments[0]);
}

void MusicSystem::DisplayChyron() {
    mChyronTick = uint32_t(OSGetTick());
    mbMustDisplayChyron = 1;
}

bool MusicSystem::Accept(int32_t index, bool licenseOnly) const {
    if (index <= 0 || index >= kNumSongs || !mSongEnabled[index]) return false;
    if (licenseOnly) {
        const MusicTrack* t = const_cast<SongBank&>(mSongBank).GetSong(index);
        return t && t->GetSongType() == eSongType_License;
    }
    return true;
}

bool MusicSystem::Start(int32_t index, int32_t mode) {
    MusicTrack* track = mSongBank.GetSong(index);
    if (!track) return false;
    mMusicPlayer.Play(track, mode, eHardTransition);
    // The output's sample count then: nothing of the song is heard before it.
    OSReport("MusicSystem: song %d \"%s\" in play mode %d at output sample %llu\n", int(index), track->GetTitle(), int(mode),
             static_cast<unsigned long long>(platform::ax::SamplesPlayed()));
    // The song's own volume applies from its start, not only at the next change of the level.
    if (mVolumeSets) ApplyVolume();
    return true;
}

bool MusicSystem::PlayFromList(RandomList& list, int32_t fetches, bool licenseOnly, int32_t mode) {
    for (int32_t i = 0; i < fetches; ++i) {
        const int32_t index = list.Fetch();
        if (Accept(index, licenseOnly) && Start(index, mode)) {
            mCurrentSongIndex = index;
            return true;
        }
    }
    return false;
}

void MusicSystem::PlayNewFESong() {
    if (PlayFromList(mLicensePlaylist, mLicensePlaylist.GetCount(), false, 1)) DisplayChyron();
}

void MusicSystem::PlayNewLicenseSong() { PlayFromList(mLicensePlaylist, 2 * mLicensePlaylist.GetCount(), false, 0); }

void MusicSystem::PlayNewComposedSong() { PlayFromList(mComposedPlaylist, mComposedPlaylist.GetCount(), false, 0); }

void MusicSystem::PlayLevelIntroSong() {
    if (PlayFromList(mComposedPlaylist, mComposedPlaylist.GetCount(), false, 2)) mComposedPlaylist.Remove(mCurrentSongIndex);
}

void MusicSystem::PlayTutorialSong() {
    if (!PlayFromList(mLicensePlaylist, 2 * mLicensePlaylist.GetCount(), true, 0)) StopCurrentSong();
}

void MusicSystem::PlayProNISSong() {
    // The pro's song is the running challenge's own; it is taken out of the licensed shuffle so the
    // free skate after the challenge does not play it again at once.
    const Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    const ChallengeRuntime::cActivity* activity =
        challenges && challenges->ActivityManager ? challenges->ActivityManager->GetMainChallenge() : nullptr;
    const Attrib::Gen::challenges* data = activity ? activity->GetChallengeData() : nullptr;
    if (!data) return;
    const int32_t index = data->ProSong();
    if (index <= 0 || index >= kNumSongs) {
        OSReport("MusicSystem: the pro challenge names no song (%d)\n", int(index));
        return;
    }
    Start(index, 0);
    mLicensePlaylist.Remove(index);
}

void MusicSystem::PlayGameEndSong() {
    Start(ReadInt("GameEndSong"), 0);
    mCurrentSongIndex = 0;
}

void MusicSystem::PlayGameEndSong2() {
    Start(ReadInt("GameEndSong2"), 0);
    mCurrentSongIndex = 0;
}

void MusicSystem::StopCurrentSong() {
    mMusicPlayer.Stop();
    mCurrentSongIndex = 0;
}

void MusicSystem::OnNISIntroExists(bool exists) {
    mIntroExists = exists ? 1 : 0;
    (exists ? mNISIntroExists : mNISIntroDoesNotExist) = 1;
}

bool MusicSystem::GetSongEnabled(int32_t index) const {
    const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    if (!profile || index < 0 || index >= BE::kNumSongs) return false;
    return profile->mSettingsData.mSongEnable[index] != 0;
}

void MusicSystem::SetSongEnabled(int32_t index, bool enabled) {
    BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    if (profile && index >= 0 && index < BE::kNumSongs) profile->mSettingsData.mSongEnable[index] = enabled ? 1 : 0;
}

void MusicSystem::RenewSongEnabledData() {
    const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    for (int32_t i = 0; i < kNumSongs; ++i) mSongEnabled[i] = profile ? profile->mSettingsData.mSongEnable[i] : 1;
    if (mCurrentSongIndex > 0 && mCurrentSongIndex < kNumSongs && !mSongEnabled[mCurrentSongIndex]) {
        mCurrentSongHasBeenCheckedOff = 1;
        OSReport("MusicSystem: song %d, playing, is turned off\n", int(mCurrentSongIndex));
    }
}

void MusicSystem::SetVolume(float volume) {
    float factor = 1.0f;
    if (mMusicPlayer.IsPlaying()) {
        const Attrib::Gen::aud_music song(mMusicPlayer.GetSongKey(), 0);
        be<float> scale = 0.0f;
        song.Volume_Scale(scale);
        factor = scale;
    }
    mVolume = volume;
    ++mVolumeSets;
    const float applied = volume * factor;
    if (applied != mAppliedVolume)
        OSReport("MusicSystem: music volume %.4f (level %.4f, song scale %.2f)\n", double(applied), double(volume), double(factor));
    mAppliedVolume = applied;
    VykMelvaneVoiceFactory::Instance().SetVolume(applied);
}

void MusicSystem::ApplyVolume() {
    const float volume = mVolume;
    const uint32_t sets = mVolumeSets;
    SetVolume(volume);
    mVolumeSets = sets;
}

void MusicSystem::Pause(bool pause) {
    mPaused = pause;
    if (pause) VykMelvaneVoiceFactory::Instance().Pause();
    else VykMelvaneVoiceFactory::Instance().Resume();
}

}  // namespace Vyk::Audio
