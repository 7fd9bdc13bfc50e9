#pragma once
// The game sound's front door as the application drives it: global data, the front end's sound
// and the loading screen's loop. So far it subscribes the two interface files, adds the global
// and front-end module banks and starts the front end's start-up module; the rest of the game's
// sound only moves the state below and is reported on the call trace.

#include <cstdint>

#include "code/audio/AudioSystemUtil.h"
#include "code/audio/SoundBanks.h"
#include "dizov/SingletonHolder.h"
#include "Kestrin/IDynamicMixer.h"

namespace Vyk::Audio {

// The sound of the loading screen.
class LoadLoop {
public:
    void EnterLoadLoop();
    void UpdateLoadLoop();
    void ExitLoadLoop();
    bool IsInLoadLoop() const { return mInLoop; }

private:
    bool mInLoop = false;
};

// A sound map that plays sounds by name. The sound banks come with the game sound; until then each
// play is named on the call trace and the last names are kept (at most kKept, oldest first).
class cSoundMap {
public:
    static constexpr uint32_t kKept = 16;
    static constexpr uint32_t kMaxName = 48;
    void play(const char* name);
    uint32_t GetPlayCount() const { return mPlays; }
    // The i-th of the kept names, oldest first; "" past them.
    const char* GetKept(uint32_t i) const;
    void ClearKept() { mPlays = 0; }

private:
    char mNames[kKept][kMaxName] = {};
    uint32_t mPlays = 0;
};

// The front end's looping sounds by name, at most kMaxSounds playing at once: a sound starts
// unless it already plays and plays until stopped. The banks come with the game sound; until then
// the map keeps which names play and names each start and stop on the call trace.
class cPersistentSoundMap {
public:
    static constexpr uint32_t kMaxSounds = 50;
    static constexpr uint32_t kMaxName = 48;
    // False when the name is empty, already playing, or every slot plays (reported once).
    bool startPersistentSound(const char* name, int32_t a, int32_t b);
    void stopPersistentSound(const char* name);  // nothing for a name that does not play
    bool IsPlaying(const char* name) const;
    uint32_t GetPlayingCount() const;
    uint32_t GetStartCount() const { return mStarts; }
    uint32_t GetStopCount() const { return mStops; }

private:
    int32_t Find(const char* name) const;
    char mNames[kMaxSounds][kMaxName] = {};
    uint32_t mStarts = 0, mStops = 0;
    bool mReportedFull = false;
};

// Drives the dynamic mixer as its owner: the mix map loaded at boot, stepped with the front end's
// update. Until the game's sound states exist, only the main state has an instance and no sound
// object takes a mixer block.
class AudioSystem : public Kestrin::IDynamicMixer {
public:
    static constexpr int32_t kNumMixStates = 8;

    AudioSystem() = default;
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;
    bool IsStartUpSoundPlaying() const { return mStartUpFe && mStartUpFe->mpClass; }

    cSoundMap* GetFESingleSoundMap() { return &mFESingleSoundMap; }
    cPersistentSoundMap* GetFEPersistentSoundMap() { return &mFEPersistentSoundMap; }
    AudioSystemUtil* GetUtil() { return &mUtil; }

    void Initialize();
    // Destroys the mix map and frees its file; the banks go with the object.
    void Shutdown();
    void LoadGlobalData();
    void UnloadGlobalData();
    void EnterFE();
    void ExitFE();
    void UpdateFE(int32_t milliseconds);
    // The game's sound frame, once a presented frame: the audio assets, the mix map and the
    // master voice. The sound states, music, speech, listeners and emitters come with the game
    // sound; until then the update runs only these.
    void Update(float seconds);
    uint32_t GetUpdates() const { return mUpdates; }
    void EnterWorld();
    void EnterGamePlay();
    void ExitGamePlay();
    void ExitWorld();
    bool IsInFE() const { return mInFE; }
    bool IsInWorld() const { return mInWorld; }
    bool IsInGamePlay() const { return mInGamePlay; }
    bool HasGlobalData() const { return mGlobalData; }
    // Runs the sound update at once (the console's error screens stop the game loop). The mixer
    // comes with the audio; until then it counts the calls.
    void ForceUpdate() { ++mForcedUpdates; }
    uint32_t GetForcedUpdates() const { return mForcedUpdates; }

    // The mixer's call-backs: no sound object exists to take a block yet, so its output is
    // turned off; the main state has one instance, no other state any.
    bool ConnectDMixIO(Kestrin::DMixIO* block) override;
    int32_t GetStateCount(int32_t state) override { return state == 0 ? 1 : 0; }
    void DMixPrintf(const char*, ...) override {}
    bool HasMixMapFile() const { return mpDynamicMixerFile != nullptr; }

    LoadLoop mLoadLoop;

private:
    void InitializeMixer();
    void UnloadFEData(bool wait);  // the front end's instance and banks; `wait`: the removals finished
    void UnloadCommonBank();
    void* mpDynamicMixerFile = nullptr;  // kept while the map exists: the mixer reads it in place
    uint32_t mDynamicMixerFileBytes = 0;
    cSoundMap mFESingleSoundMap;
    cPersistentSoundMap mFEPersistentSoundMap;
    AudioSystemUtil mUtil;
    bool mInFE = false;
    bool mInWorld = false;
    bool mInGamePlay = false;
    bool mGlobalData = false;
    uint32_t mForcedUpdates = 0;
    uint32_t mUpdates = 0;
    SoundBanks mBanks;  // the interface files
    // The asset manager's slots this object loaded: (0, 0) the global bank, (0, 4), (0, 5) and
    // (0, 7) the front end's.
    bool mCommonLoaded = false;
    bool mFeLoaded[3] = {};
    Dulk::Start_up_Play_ctl_Fe* mStartUpFe = nullptr;
};

}  // namespace Vyk::Audio

template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioSystem>::sName;
