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

class AudioSystem {
public:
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
    bool mInFE = false;
    bool mInWorld = false;
    bool mInGamePlay = false;
    bool mGlobalData = false;
    uint32_t mForcedUpdates = 0;
};

}  // namespace Vyk::Audio

template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioSystem>::sName;
