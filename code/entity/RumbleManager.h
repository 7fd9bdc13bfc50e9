#pragma once
// The local skater's controller rumble: each step after the physics, a surface rumble from what
// the board rolls, grinds or brakes on (scaled by its speed, plus speed wobble) and four impact
// channels (0 body impact, 1 deck contact, 2 landing or push, 3 wheel slide), posted as rumble
// messages on the simulation broadcaster's queue for the input side to play. Every strength comes
// from "rumble" tuning collections. Simulation task only.

#include <cstdint>

#include "code/input/Vibration.h"  // tRumbleInfo, the request the input side plays
#include "physout/PhysOutTypes.h"
#include "phystypes/PhysicsStates.h"

namespace Attrib::Gen {
class rumble;
}
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
namespace Vyk::Physics {
class PhysOut;
}

namespace Vyk::Input {

// The five surface collections and the choice of a record by surface or sound category; any
// value outside the tables gives zeros.
class RumbleDataMapper {
public:
    RumbleDataMapper();
    ~RumbleDataMapper();
    RumbleDataMapper(const RumbleDataMapper&) = delete;
    RumbleDataMapper& operator=(const RumbleDataMapper&) = delete;

    tRumbleInfo GetPhysSurfaceRumble(const Attrib::Gen::rumble& atts, Physics::tPhysicsSurfaceType surface) const;
    tRumbleInfo GetAudioSurfaceRumble(const Attrib::Gen::rumble& atts, Physics::tAudioSurfaceType surface) const;
    tRumbleInfo GetGrindSurfaceRumble(const Attrib::Gen::rumble& atts, Physics::tAudioSurfaceType surface) const;

    Attrib::Gen::rumble* grindTruckAtts;  // "grind_truck"
    Attrib::Gen::rumble* grindDeckAtts;   // "grind_deck"
    Attrib::Gen::rumble* brakeFootAtts;   // "brake_foot"
    Attrib::Gen::rumble* brakeDeckAtts;   // "brake_deck"
    Attrib::Gen::rumble* ridingAtts;      // "riding"
    // Impact and wobble tuning: the global collection's "default", or this binding of it while
    // there is no global collection.
    const Attrib::Gen::rumble& GetDefault() const;

private:
    Attrib::Gen::rumble* mDefaultAtts;
};

class RumbleManager {
public:
    using Broadcaster = ::Events::Queues::ThreadSafeSinglePortBroadcaster;

    explicit RumbleManager(Broadcaster* simulation = nullptr) : mBroadcaster(simulation) {}
    void SetBroadcaster(Broadcaster* simulation) { mBroadcaster = simulation; }  // where messages go

    void Update(const Physics::PhysOut& out, int32_t player);  // UpdateSurface, then UpdateImpactStatus
    void UpdateSurface(const Physics::PhysOut& out, int32_t player);
    void UpdateImpactStatus(const Physics::PhysOut& out, int32_t player);

    const RumbleDataMapper& GetDataMapper() const { return mDataMapper; }

private:
    RumbleDataMapper mDataMapper;
    Broadcaster* mBroadcaster;
};

}  // namespace Vyk::Input
