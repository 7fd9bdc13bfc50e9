#pragma once
// The base of a physics world: it owns the rigid-body simulation, built once with fixed limits in
// two blocks of the allocator it is given, and steps it by 1/60 s.

#include <cstdint>

#include "TwMalloc/ICoreAllocator.h"
#include "ztphysics_base/physics/Simulation.h"

namespace Qe::Physics {

inline constexpr float kStepTime = 0.0166666675f;

class SimulationManager {
public:
    explicit SimulationManager(Qe::Allocator::ICoreAllocator* allocator);
    ~SimulationManager();
    SimulationManager(const SimulationManager&) = delete;
    SimulationManager& operator=(const SimulationManager&) = delete;

    void Step();  // one update of 1/60 s; nothing when the blocks could not be had

    static constexpr uint32_t GetMaxRigidBodies() { return 100; }
    static constexpr uint32_t GetMaxJoints() { return 30; }
    static constexpr uint32_t GetMaxDrives() { return 50; }
    static constexpr uint32_t GetMaxContacts() { return 200; }

    zt::physics::Simulation* mSimulation = nullptr;  // null when the allocator refused a block
    zt::physics::SimulationWorkspace* mSimulationWorkspace = nullptr;
    Qe::Allocator::ICoreAllocator* mAllocator;
    void* mSimulationMemory = nullptr;
    void* mSimulationWorkspaceMemory = nullptr;
    bool mProxyMode = false;  // while false the destructor gives the two blocks back
};

class WorldBase {
public:
    enum Mode : uint32_t { MODE_IDLE = 0, MODE_MODIFY = 1, MODE_QUERY = 2, MODE_UPDATE = 3 };

    explicit WorldBase(Qe::Allocator::ICoreAllocator* allocator) : mSimulationManager(allocator) {}
    virtual ~WorldBase() = default;
    virtual void BeginModify() { mCurrentMode = MODE_MODIFY; }
    virtual void EndModify() { mCurrentMode = MODE_IDLE; }
    virtual void BeginQuery() { mCurrentMode = MODE_QUERY; }
    virtual void EndQuery() { mCurrentMode = MODE_IDLE; }
    virtual void BeginUpdate() { mCurrentMode = MODE_UPDATE; }
    virtual void EndUpdate() { mCurrentMode = MODE_IDLE; }

    SimulationManager mSimulationManager;
    uint32_t mNextFreeObjectID = 0;
    Mode mCurrentMode;  // nothing reads it; left unset by construction
};

}  // namespace Qe::Physics
