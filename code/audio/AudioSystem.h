#pragma once
// The game sound's front door as the application drives it: global data, the front end's sound
// and the loading screen's loop. The sound itself comes with the game sound; until then each call
// only moves the state below and is reported on the call trace.

#include <cstdint>

#include "dizov/SingletonHolder.h"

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

class AudioSystem {
public:
    cSoundMap* GetFESingleSoundMap() { return &mFESingleSoundMap; }

    void Initialize();
    void LoadGlobalData();
    void UnloadGlobalData();
    void EnterFE();
    void ExitFE();
    void UpdateFE(int32_t milliseconds);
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

    LoadLoop mLoadLoop;

private:
    cSoundMap mFESingleSoundMap;
    bool mInFE = false;
    bool mInWorld = false;
    bool mInGamePlay = false;
    bool mGlobalData = false;
    uint32_t mForcedUpdates = 0;
};

}  // namespace Vyk::Audio

template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioSystem>::sName;
