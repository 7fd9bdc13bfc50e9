#pragma once
// The calls one simulation step names on the call trace, in order: an active step of a world
// without a skater (submissions ignored), and an inactive one (paused or replay).

#include <string>
#include <vector>

namespace simtest {

inline const std::vector<std::string> kActiveStep = {
    "Simulation::Simulate", "Simulation::Dispatch", "AttribSys::Update", "Simulation::UpdateSlowMotion",
    "Scheduler::Update", "AnimManager::Update", "SimWorld::Update", "SkaterManager::UpdateAnimation",
    "SkaterManager::UpdatePhysics", "Jungle::Step", "SkaterManager::PostUpdate", "PhysicsOutput::UpdateAll",
    "Predictor::Update", "Jungle::ResolveContactSpyList", "VykChallengeSystem::Update",
    "cAssetActivationManager::Update", "cTriggerVolumeManager::Update", "Camera::CameraManager::Update",
    "DataMan::IgnoreSubmissions", "DataMan::GatherAllData", "SkaterProvideable::SubmitNow", "NISManager::Update",
    "GrindSlowMotionObserver::Update", "WipeoutSlowMotionObserver::Update", "MovableObjectsInputManager::Update",
    "VykChallengeSystem::PostUpdate",
};

inline const std::vector<std::string> kInactiveStep = {
    "Simulation::Simulate", "Simulation::Dispatch", "AttribSys::Update", "Simulation::_ResetSimRate",
    "MovableObjectsInputManager::Update", "VykChallengeSystem::PostUpdate",
};

}  // namespace simtest
