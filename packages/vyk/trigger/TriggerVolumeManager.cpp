#include "trigger/TriggerVolumeManager.h"

#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

namespace Vyk {

void cTriggerVolumeManager::Init(const void*, zt::IResourceAllocator*, cTriggerTesterManager* testers, cVykAssetManager*,
                                 Challenge::cChallengeEventBroadcaster*) {
    CallTrace("cTriggerVolumeManager::Init");
    mTesters = testers;
}

void cTriggerVolumeManager::DeInit(zt::IResourceAllocator*) {
    CallTrace("cTriggerVolumeManager::DeInit");
    mCount = 0;
    mTesters = nullptr;
}

void cTriggerVolumeManager::Update(float seconds) {
    CallTrace("cTriggerVolumeManager::Update");
    mLastSeconds = seconds;
}

void cTriggerVolumeManager::AddTriggerVolume(const didarez::tTriggerInstance* trigger) {
    CallTrace("cTriggerVolumeManager::AddTriggerVolume");
    if (!trigger) return;
    if (mCount == kMaxTriggers) {
        if (!mReportedFull) OSReport("cTriggerVolumeManager: more than %u triggers; the rest are left out\n", kMaxTriggers);
        mReportedFull = true;
        return;
    }
    mTriggers[mCount++] = trigger;
}

}  // namespace Vyk
