#include "code/wii/challenge/VykChallengeSystem.h"

#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

namespace Vyk::Challenge {

void VykChallengeSystem::GameInit(cLocationManager*, Lua::Manager*, cTriggerVolumeManager*, cVykAssetManager*,
                                  ::Events::Queues::ThreadSafeSinglePortBroadcaster*,
                                  ::Events::Queues::ThreadSafeSinglePortBroadcaster*) {
    CallTrace("VykChallengeSystem::GameInit");
}

void VykChallengeSystem::GameDeInit() {
    CallTrace("VykChallengeSystem::GameDeInit");
    mTriggerCount = 0;
}

void VykChallengeSystem::Update(float) { CallTrace("VykChallengeSystem::Update"); }

void VykChallengeSystem::PostUpdate() {
    CallTrace("VykChallengeSystem::PostUpdate");
    EventBroadcaster.Dispatch();
}

void VykChallengeSystem::AddTriggerVolume(const didarez::tTriggerInstance* trigger) {
    CallTrace("VykChallengeSystem::AddTriggerVolume");
    if (!trigger) return;
    if (mTriggerCount == kMaxTriggers) {
        if (!mReportedFull) OSReport("VykChallengeSystem: more than %u triggers; the rest are left out\n", kMaxTriggers);
        mReportedFull = true;
        return;
    }
    mTriggers[mTriggerCount++] = trigger;
}

void VykChallengeSystem::RemoveTriggerVolume(const didarez::tTriggerInstance* trigger) {
    CallTrace("VykChallengeSystem::RemoveTriggerVolume");
    for (uint32_t i = 0; i < mTriggerCount; ++i) {
        if (mTriggers[i] != trigger) continue;
        mTriggers[i] = mTriggers[--mTriggerCount];
        return;
    }
}

void VykChallengeSystem::GameLoad() {
    CallTrace("VykChallengeSystem::GameLoad");
    mGameLoaded = true;
}

void VykChallengeSystem::GameUnload() {
    CallTrace("VykChallengeSystem::GameUnload");
    mGameLoaded = false;
}

void VykChallengeSystem::MarkHOMChallengeComplete() {
    CallTrace("HallOfMeatManager::MarkHOMChallengeComplete");
    ++mHOMCompletions;
}

}  // namespace Vyk::Challenge
