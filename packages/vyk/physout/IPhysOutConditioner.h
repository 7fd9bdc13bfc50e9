#pragma once
// The two small frameworks of the physics output: a conditioner reads one skater's record after
// the physics step and writes derived values back into it; an output module turns all skaters'
// finished records into messages once per step. Simulation task only.

#include <cstdint>

namespace Vyk::Physics {

class PhysOut;
struct PhysOutConditionerExternalInput;

class IPhysOutConditioner {
public:
    explicit IPhysOutConditioner(PhysOut* physOut) : mPhysOut(physOut) {}
    virtual ~IPhysOutConditioner() = default;
    virtual void Update(const PhysOutConditionerExternalInput& input) = 0;
    virtual void Reset() = 0;

protected:
    PhysOut* mPhysOut;  // the conditioned skater's record; not owned
};

class IPhysOutModule {
public:
    virtual ~IPhysOutModule() = default;
    virtual void Update(uint32_t simulationFlags) = 0;
};

// Conditioners and modules that compute nothing.
class PhysOutConditioner_Intents : public IPhysOutConditioner {
public:
    explicit PhysOutConditioner_Intents(PhysOut* physOut) : IPhysOutConditioner(physOut) { Reset(); }
    void Update(const PhysOutConditionerExternalInput&) override {}
    void Reset() override {}
};

class PhysOutConditioner_MissionSystem : public IPhysOutConditioner {
public:
    explicit PhysOutConditioner_MissionSystem(PhysOut* physOut) : IPhysOutConditioner(physOut) { Reset(); }
    void Update(const PhysOutConditionerExternalInput&) override { UpdateTutorial(); }
    void Reset() override {}

private:
    void UpdateTutorial() {}
};

class PhysOutConditioner_Camera : public IPhysOutConditioner {
public:
    explicit PhysOutConditioner_Camera(PhysOut* physOut) : IPhysOutConditioner(physOut) { Reset(); }
    void Update(const PhysOutConditionerExternalInput&) override {}
    void Reset() override {}
};

class PhysOutConditioner_Stats : public IPhysOutConditioner {
public:
    explicit PhysOutConditioner_Stats(PhysOut* physOut) : IPhysOutConditioner(physOut) { Reset(); }
    void Update(const PhysOutConditionerExternalInput&) override {}
    void Reset() override {}
};

struct StatsKeeperData {};

class PhysOutModule_StatsKeeper : public IPhysOutModule {
public:
    void Update(uint32_t) override {}
    const StatsKeeperData& GetData() const { return mData; }

private:
    StatsKeeperData mData;
};

class PhysOutModule_Camera : public IPhysOutModule {
public:
    void Update(uint32_t) override {}
};

}  // namespace Vyk::Physics
