#pragma once
// The per-skater chain of ten output conditioners and the once-per-step set of four output
// modules, plus the trajectory predictor the simulation world updates after them.

#include <cstdint>

#include "physout/PhysOutConditionerExternalInput.h"
#include "physutility/Predictor.h"
#include "ztmath/Vector.h"

namespace Vyk {
class IPhysOutSkaters;
}
namespace Vyk::Challenge {
class cChallengeEventBroadcaster;
}
namespace Vyk::Physics {

class IIsland;
class PhysOut;
class IPhysOutConditioner;
class PhysOutConditioner_Audio;
class PhysOutConditioner_Intents;
class PhysOutConditioner_Grinds;
class PhysOutConditioner_MissionSystem;
class PhysOutConditioner_Camera;
class PhysOutConditioner_Physics;
class PhysOutConditioner_Animation;
class PhysOutConditioner_Scoring;
class PhysOutConditioner_Stats;
class PhysOutConditioner_GameCam;
class PhysOutModule_StatsKeeper;
class PhysOutModule_MissionSystem;
class PhysOutModule_Hud;
class PhysOutModule_Camera;

enum eUpdateFlag : uint32_t { FLAG_Simulation = 1 };

// One skater's conditioners, bound to its record; every pass runs them in declaration order.
class PhysOutConditioners {
public:
    static constexpr int kNumConditioners = 10;

    explicit PhysOutConditioners(PhysOut* physOut);  // each conditioner resets itself; physics category
    ~PhysOutConditioners();
    PhysOutConditioners(const PhysOutConditioners&) = delete;
    PhysOutConditioners& operator=(const PhysOutConditioners&) = delete;

    void UpdateAll(const PhysOutConditionerExternalInput& input);
    void ResetAll();  // after a teleport: no history carries over

    PhysOutConditioner_Audio* mPhysOutConditioner_Audio;
    PhysOutConditioner_Intents* mPhysOutConditioner_Intents;
    PhysOutConditioner_Grinds* mPhysOutConditioner_Grinds;
    PhysOutConditioner_MissionSystem* mPhysOutConditioner_MissionSystem;
    PhysOutConditioner_Camera* mPhysOutConditioner_Camera;
    PhysOutConditioner_Physics* mPhysOutConditioner_Physics;
    PhysOutConditioner_Animation* mPhysOutConditioner_Animation;
    PhysOutConditioner_Scoring* mPhysOutConditioner_Scoring;
    PhysOutConditioner_Stats* mPhysOutConditioner_Stats;
    PhysOutConditioner_GameCam* mPhysOutConditioner_GameCam;

private:
    IPhysOutConditioner* At(int i) const;
};

class PhysicsOutput {
public:
    PhysicsOutput();  // the four modules, physics category
    ~PhysicsOutput();
    PhysicsOutput(const PhysicsOutput&) = delete;
    PhysicsOutput& operator=(const PhysicsOutput&) = delete;

    // The mission-system and HUD modules post through the broadcaster and ask the skaters.
    void Init(Challenge::cChallengeEventBroadcaster* challengeBroadcaster, IPhysOutSkaters* skaters);
    void UpdateAll(uint32_t flags);  // StatsKeeper, MissionSystem, Hud, Camera
    uint32_t GetUpdates() const { return mUpdates; }

    PhysOutModule_StatsKeeper* mPhysOutModule_StatsKeeper;
    PhysOutModule_MissionSystem* mPhysOutModule_MissionSystem;
    PhysOutModule_Hud* mPhysOutModule_Hud;
    PhysOutModule_Camera* mPhysOutModule_Camera;

private:
    uint32_t mUpdates = 0;
};

}  // namespace Vyk::Physics
