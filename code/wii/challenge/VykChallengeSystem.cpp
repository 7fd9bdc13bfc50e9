#include "code/wii/challenge/VykChallengeSystem.h"

#include "AttribSys/runtime/Key.h"
#include "activitymanager/ActivityManager.h"
#include "challenge/ActivityStateManager.h"
#include "challenge/ChallengeSystem.h"
#include "code/script/LuaManager.h"
#include "luaState/LuaStateManager.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "trigger/TriggerTester.h"
#include "trigger/TriggerVolumeManager.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykchallenge/ChallengeStatus.h"
#include "vykchallenge/ChallengeTimerManager.h"
#include "vykchallenge/VisualIndicatorManager.h"
#include "vykchallengeassets/ChallengeAssetManager.h"
#include "vykobjectives/ObjectivesManager.h"

namespace Vyk::Challenge {

namespace {

// A change to any of these classes may change a challenge's scripts.
constexpr uint64_t kWatchedClasses[] = {
    Attrib::StringToKey("challenge_messagehandlers"),
    Attrib::StringToKey("challenge_states"),
    Attrib::StringToKey("challenges"),
};

}  // namespace

VykChallengeSystem::VykChallengeSystem() {
    if (AttribSys* system = dizov::SingletonHolder<AttribSys>::Get())
        for (uint64_t key : kWatchedClasses) system->GetMonitor().AddKeyNotification(key, this);
}

VykChallengeSystem::~VykChallengeSystem() {
    ReleaseSubSystems();
    if (AttribSys* system = dizov::SingletonHolder<AttribSys>::Get())
        for (uint64_t key : kWatchedClasses) system->GetMonitor().RemoveKeyNotification(key, this);
}

cProgressionManager& VykChallengeSystem::GetProgressionManager() {
    cProgressionManager* progression = dizov::SingletonHolder<cProgressionManager>::Get();
    return progression ? *progression : mOwnProgression;
}

IActivityProgressionInterface& VykChallengeSystem::Progression() { return GetProgressionManager(); }

void VykChallengeSystem::GameInit(cLocationManager* locations, Lua::Manager* lua, cTriggerVolumeManager* triggers,
                                  cVykAssetManager*, ::Events::Queues::ThreadSafeSinglePortBroadcaster* sim,
                                  ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres) {
    CallTrace("VykChallengeSystem::GameInit");
    if (Initialized) return;
    mTriggerManager = triggers;
    mSimBroadcaster = sim;
    mPresBroadcaster = pres;
    if (!lua) {
        OSReport("VykChallengeSystem: no Lua manager; no challenge runs\n");
        return;
    }
    ChallengeRuntime = new ChallengeRuntime::cChallengeSystem(kRuntimeHeapSize, lua);
    if (!ChallengeRuntime->Init(lua)) {
        OSReport("VykChallengeSystem: the challenge scripts' state could not be built; no challenge runs\n");
        delete ChallengeRuntime;
        ChallengeRuntime = nullptr;
        return;
    }
    ActivityManager = new cActivityManager(Progression(), *ChallengeRuntime->LuaStateManager,
                                           *ChallengeRuntime->ActivityStateManager, *ChallengeRuntime->LuaPostOffice);
    SignUpManager = new cChallengeSignUpManager(*ActivityManager, Progression(), sim);
    SignUpManager->SetInputHandler(mSignUpInput);
    ActivityManager->RegisterSubController(SignUpManager);
    TimerManager = new cChallengeTimerManager(*ActivityManager);
    ActivityManager->RegisterSubController(TimerManager);
    ChallengeStatus = new cChallengeStatus(*TimerManager);
    VisualIndicatorManager = new cVisualIndicatorManager;
    ObjectivesManager = new cChallengeObjectivesManager;
    ChallengeAssetManager = new cChallengeAssetManager;
    // The asset manager keeps no world bounds yet: the zero box stands for the default ±1000.
    ActivityManager->Init(locations, zt::collision::AABBox(0, 0, 0, 0, 0, 0));
    Initialized = true;
}

void VykChallengeSystem::ChallengeAccepted(ChallengeRuntime::cActivity* activity) {
    CallTrace("VykChallengeSystem::ChallengeAccepted");
    if (!activity) return;
    if (ChallengeAssetManager) ChallengeAssetManager->ChallengeAccepted(*activity);
    if (ActivityManager) ActivityManager->ChallengeAccepted(activity);
}

void VykChallengeSystem::GameDeInit() {
    CallTrace("VykChallengeSystem::GameDeInit");
    mTriggers.Clear();
    ReleaseSubSystems();
}

void VykChallengeSystem::ReleaseSubSystems() {
    if (ActivityManager) ActivityManager->DeInit();
    delete ChallengeAssetManager;
    ChallengeAssetManager = nullptr;
    delete ObjectivesManager;
    ObjectivesManager = nullptr;
    delete VisualIndicatorManager;
    VisualIndicatorManager = nullptr;
    delete ChallengeStatus;
    ChallengeStatus = nullptr;
    delete TimerManager;
    TimerManager = nullptr;
    delete SignUpManager;
    SignUpManager = nullptr;
    delete ActivityManager;
    ActivityManager = nullptr;
    delete ChallengeRuntime;
    ChallengeRuntime = nullptr;
    Initialized = false;
}

void VykChallengeSystem::Update(float) {
    CallTrace("VykChallengeSystem::Update");
    if (!Initialized) return;
    const cTriggerTesterManager* testers = mTriggerManager ? mTriggerManager->GetTesterManager() : nullptr;
    ActivityManager->Update(testers ? testers->GetLocalTester() : nullptr);
    TimerManager->Tick();
}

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
    if (ActivityManager) ActivityManager->GameLoad(0, mSimBroadcaster);
}

void VykChallengeSystem::GameUnload() {
    CallTrace("VykChallengeSystem::GameUnload");
    mGameLoaded = false;
    if (!ActivityManager) return;
    ActivityManager->GameUnload();
    EventBroadcaster.Dispatch();
}

void VykChallengeSystem::MarkHOMChallengeComplete() {
    CallTrace("HallOfMeatManager::MarkHOMChallengeComplete");
    ++mHOMCompletions;
}

void VykChallengeSystem::OnAttributeChangedNotify(uint64_t) {
    if (ChallengeRuntime && ChallengeRuntime->LuaStateManager) ChallengeRuntime->LuaStateManager->ResetHeapWhenSafe();
}

void VykChallengeSystem::SetSignUpInputHandler(ISignUpInputHandler* input) {
    mSignUpInput = input;
    if (SignUpManager) SignUpManager->SetInputHandler(input);
}

}  // namespace Vyk::Challenge
