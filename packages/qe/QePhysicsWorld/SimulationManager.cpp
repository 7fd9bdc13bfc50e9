#include "QePhysicsWorld/SimulationManager.h"

namespace Qe::Physics {

using zt::physics::Simulation;
using zt::physics::SimulationWorkspace;

SimulationManager::SimulationManager(Qe::Allocator::ICoreAllocator* allocator) : mAllocator(allocator) {
    const uint32_t bodies = GetMaxRigidBodies(), joints = GetMaxJoints(), drives = GetMaxDrives();
    const zt::ResourceDescriptor sd = Simulation::GetResourceDescriptor(bodies, joints, drives);
    mSimulationMemory = mAllocator->Alloc(sd.GetSize(), "Qe::Physics::SimulationManager Simulation", 1,
                                          sd.GetAlignment());
    if (!mSimulationMemory) return;
    const zt::ResourceDescriptor wd = SimulationWorkspace::GetResourceDescriptor(bodies, joints, drives, GetMaxContacts());
    mSimulationWorkspaceMemory = mAllocator->Alloc(wd.GetSize(), "Qe::Physics::SimulationManager Simulation Workspace",
                                                   1, wd.GetAlignment());
    if (!mSimulationWorkspaceMemory) return;
    mSimulation = Simulation::Initialize(mSimulationMemory, bodies, joints, drives);
    mSimulationWorkspace =
        SimulationWorkspace::Initialize(mSimulationWorkspaceMemory, bodies, joints, drives, GetMaxContacts());
    mSimulation->SetWorkspace(mSimulationWorkspace, bodies, joints, drives, GetMaxContacts());
    mSimulation->m_SpyFlag = zt::physics::SPY_CONTACTS;
}

SimulationManager::~SimulationManager() {
    if (mProxyMode) return;
    if (mSimulationWorkspaceMemory) mAllocator->Free(mSimulationWorkspaceMemory);
    if (mSimulationMemory) mAllocator->Free(mSimulationMemory);
}

void SimulationManager::Step() {
    if (mSimulation) mSimulation->SimulationUpdate(kStepTime);
}

}  // namespace Qe::Physics
