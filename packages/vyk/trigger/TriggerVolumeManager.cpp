#include "trigger/TriggerVolumeManager.h"

#include "scaffold/CallTrace.h"

namespace Vyk {

void cTriggerVolumeManager::Init(const void*, zt::IResourceAllocator*, cTriggerTesterManager* testers, cVykAssetManager*,
                                 Challenge::cChallengeEventBroadcaster*) {
    CallTrace("cTriggerVolumeManager::Init");
    mTesters = testers;
}

void cTriggerVolumeManager::DeInit(zt::IResourceAllocator*) {
    CallTrace("cTriggerVolumeManager::DeInit");
    mTriggers.Clear();
    mTesters = nullptr;
}

void cTriggerVolumeManager::Update(float seconds) {
    CallTrace("cTriggerVolumeManager::Update");
    mLastSeconds = seconds;
}

void cTriggerVolumeManager::AddTriggerVolume(const didarez::tTriggerInstance* trigger) {
    CallTrace("cTriggerVolumeManager::AddTriggerVolume");
    if (trigger) mTriggers.Add(trigger);
}

}  // namespace Vyk
