#pragma once
// The simulation of play ("Vyk::TheSimulation"): it owns every manager that takes part in a step,
// wires them together once, and runs one fixed step of 1/60 s each time the game module's
// simulation task calls Simulate. Slow motion never shortens the step: it lowers the rate of the
// execution manager's timer, so fewer steps come per real second. Main thread; other threads
// reach it only through messages on the simulation broadcaster (queue 1), which the next step
// dispatches first.
//
// The class is a facade over Implementation, which exists from Init to Purge.

#include <cstdint>

#include "dizov/SingletonHolder.h"

namespace DataSystem {
class DataMan;
}
namespace Zadivo {
class PlaybackDataManager;
}
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
namespace Anim {
class AnimManager;
}
namespace StateGraph {
class Cache;
}
namespace WorldPainter {
class LayerMan;
}
namespace Vyk::Challenge {
class VykChallengeSystem;
}
namespace Vyk::Camera {
class CameraManager;
}
class cVykAssetManager;

namespace Vyk {

class CommandManager;
class EntityManager;
class MovableObjectsInputManager;
class NISManager;
class SimWorld;
class SkaterManager;
class SkaterProvideable;
class TransitionManager;
class cLocationManager;
class cTriggerVolumeManager;

class Simulation {
public:
    class Implementation;

    static constexpr float kNormalUpdateRate = 1.0f / 60.0f;

    // The timer rate for a step time: floor(90 - 1800 t), formed in single precision with one
    // rounding. Never below 1 Hz (the timer needs a positive rate); a non-finite step time counts
    // as the normal rate.
    static int32_t TimerHzForSimTime(float simTime);

    // The simulation singleton's challenge system; null while there is no simulation.
    static Challenge::VykChallengeSystem* GetChallengeSystem();

    Simulation() = default;
    ~Simulation();  // purges
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Builds and starts everything. Without both broadcasters nothing is built (reported). The
    // asset manager is the game's unless one is given.
    void Init(DataSystem::DataMan* dataMan, Zadivo::PlaybackDataManager* playback, float updateRate,
              ::Events::Queues::ThreadSafeSinglePortBroadcaster* sim, ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres,
              cVykAssetManager* assets = nullptr);
    void Purge();
    void Simulate(float dt);  // one step; the game module passes 1/60

    bool IsInitialised() const { return mImpl != nullptr; }
    Zadivo::PlaybackDataManager* GetPlaybackDataManager() const;
    uint32_t GetGameTick() const;          // active steps since Init
    float GetCurrentUpdateRate() const;    // seconds a step of the last rate request (or the normal)
    int32_t GetRequestedTimerHz() const;   // the timer rate last asked for
    float GetLastStepSeconds() const;      // the dt of the last step
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* GetBroadcaster() const;
    SimWorld* GetSimWorld() const;
    Challenge::VykChallengeSystem* GetChallenges() const;
    cTriggerVolumeManager* GetTriggerVolumeManager() const;
    NISManager* GetNISManager() const;
    CommandManager* GetCommandManager() const;
    Anim::AnimManager* GetAnimationManager() const;
    EntityManager* GetEntityManager() const;
    StateGraph::Cache* GetStateGraphCache() const;
    Camera::CameraManager* GetCameraManager() const;
    SkaterManager* GetSkaterManager() const;
    const SkaterProvideable* GetSkaterProvideable() const;  // the frame store's skater provider
    cLocationManager* GetLocationManager() const;  // null without an asset manager
    cVykAssetManager* GetAssetManager() const;      // the one Init was given
    TransitionManager* GetTransitionManager() const;
    DataSystem::DataMan* GetDataMan() const;
    MovableObjectsInputManager* GetMovableObjectsInputManager() const;
    WorldPainter::LayerMan* GetWorldPainter() const;

private:
    Implementation* mImpl = nullptr;
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::Simulation>::sName;
