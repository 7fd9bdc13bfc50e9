#include "code/wii/challenge/VykChallengeSystem.h"

#include "scaffold/CallTrace.h"

namespace Vyk::Challenge {

void VykChallengeSystem::GameInit(cLocationManager*, Lua::Manager*, cTriggerVolumeManager*, cVykAssetManager*,
                                  ::Events::Queues::ThreadSafeSinglePortBroadcaster*,
                                  ::Events::Queues::ThreadSafeSinglePortBroadcaster*) {
    CallTrace("VykChallengeSystem::GameInit");
}

void VykChallengeSystem::GameDeInit() {
    CallTrace("VykChallengeSystem::GameDeInit");
    mTriggers.Clear();
}

void VykChallengeSystem::Update(float) { CallTrace("VykChallengeSystem::Update"); }

void VykChallengeSystem::PostUpdate() {
    CallTrace("VykChallengeSystem::PostUpdate");
    EventBroadcaster.Dispatch();
}

void VykChallengeSystem::AddTriggerVolume(const didarez::tTriggerInstance* trigger) {
    CallTrace("VykChallengeSystem::AddTriggerVolume");
    if (trigger) mTriggers.Add(trigger);
}

void VykChallengeSystem::RemoveTriggerVolume(const didarez::tTriggerInstance* trigger) {
    CallTrace("VykChallengeSystem::RemoveTriggerVolume");
    mTriggers.RemoveOne(trigger);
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
