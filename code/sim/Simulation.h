#pragma once
// The simulation as the application drives it: its challenge system, whose "Challenge" port
// (queue 4) takes the character load announcement, and the calls the game module makes on it.
// The entities and their step come with the simulation; until then Init, Simulate and Purge
// keep count and report themselves on the call trace.
#include <cstdint>

#include "dizov/SingletonHolder.h"
#include "event/Broadcaster.h"
#include "eventsys/Postrel.h"
#include "vykgenerated/eventsys/Messages.h"

namespace DataSystem {
class DataMan;
}
namespace Zadivo {
class PlaybackDataManager;
}

namespace Vyk::Challenge {

class cChallengeEventBroadcaster : public ::Events::Queues::ThreadSafeSinglePortBroadcaster {
public:
    cChallengeEventBroadcaster() : ThreadSafeSinglePortBroadcaster("Challenge", Events::Queues::eEQChallenge) {}
};

class VykChallengeSystem {
public:
    void GameLoad();    // a game is being loaded
    void GameUnload();  // the game is going
    bool IsGameLoaded() const { return mGameLoaded; }
    void MarkHOMChallengeComplete();  // the hall-of-meat manager's
    uint32_t GetHOMCompletions() const { return mHOMCompletions; }

    cChallengeEventBroadcaster EventBroadcaster;  // the port and, as its mutex, the system's
    bool mGameLoaded = false;
    uint32_t mHOMCompletions = 0;
};

}  // namespace Vyk::Challenge

namespace Vyk {

// The player's record of a play session; none in party play.
class ISessionMarker {
public:
    virtual ~ISessionMarker() = default;
};

class SessionMarker : public ISessionMarker {
public:
    SessionMarker();
    ~SessionMarker() override;
    static int32_t GetLiveCount();  // markers that exist now
};

// The cutscene manager: whether one runs, and the start of a basic one. Cutscenes come with the
// simulation; until then a started one runs until Stop. Main thread.
class NISManager {
public:
    static constexpr uint32_t kMaxName = 64;

    static bool IsInNIS() { return sRunning; }
    static void RunBasicNIS(const char* name, int32_t a, bool b, int32_t c, int32_t d, bool e, int32_t f, bool g);
    static void Stop() { sRunning = false; }
    static const char* GetLastNIS() { return sLast; }

private:
    static inline bool sRunning = false;
    static inline char sLast[kMaxName] = {};
};

class cCommandManager {};
class cLocationManager {};

class Simulation {
public:
    // The simulation singleton's challenge system; null while there is no simulation.
    static Challenge::VykChallengeSystem* GetChallengeSystem();

    void Init(DataSystem::DataMan* dataMan, Zadivo::PlaybackDataManager* playback, float stepSeconds,
              ::Events::Queues::ThreadSafeSinglePortBroadcaster* sim, ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres);
    void Purge();
    void Simulate(float seconds);  // one step

    cCommandManager* GetCommandManager() { return &mCommandManager; }
    cLocationManager* GetLocationManager() { return &mLocationManager; }
    bool IsInitialised() const { return mInitialised; }
    uint32_t GetStepCount() const { return mSteps; }
    float GetLastStepSeconds() const { return mLastStep; }
    double GetSimulatedSeconds() const { return mSimulatedSeconds; }

    Challenge::VykChallengeSystem mChallengeSystem;

private:
    // A collection's registration on this thread: its arenas wait for the entities; the callback
    // message tells the level loader this side is done.
    void OnAssetRegCollection(const cMsgAssetSimRegCollection& m);
    void OnAssetDRegCollection(const cMsgAssetSimDRegCollection& m);
    void OnAssetCallback(const cMsgAssetSimCallback& m);

    HHANDLER mAssetHandlers[3] = {};
    DataSystem::DataMan* mDataMan = nullptr;
    Zadivo::PlaybackDataManager* mPlayback = nullptr;
    float mStepSeconds = 0.0f;
    bool mInitialised = false;
    uint32_t mSteps = 0;
    float mLastStep = 0.0f;
    double mSimulatedSeconds = 0.0;
    cCommandManager mCommandManager;
    cLocationManager mLocationManager;
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::Simulation>::sName;
