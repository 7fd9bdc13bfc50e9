#include "code/wii/challenge/VykChallengeSystem.h"

#include "AttribSys/runtime/Key.h"
#include "activitymanager/ActivityManager.h"
#include "challenge/ActivityStateManager.h"
#include "challenge/ChallengeSystem.h"
#include "code/entity/SkaterManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/script/LuaManager.h"
#include "code/script/module/ModuleSupport.h"
#include "skater/SkaterLibrary.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "code/wii/challenge/ChallengeAssetManager.h"
#include "code/wii/challenge/ChallengeAudioManager.h"
#include "code/wii/challenge/ChallengeSpriteManager.h"
#include "code/wii/challenge/LevelChallengeManagers.h"
#include "code/wii/challenge/pause/ChallengePauseManager.h"
#include "luaState/LuaStateManager.h"
#include "platform/os/OSReport.h"
#include "thread/ThreadTypes.h"
#include "scaffold/CallTrace.h"
#include "trigger/TriggerTester.h"
#include "trigger/TriggerVolumeManager.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykchallenge/ChallengeStatus.h"
#include "vykchallenge/ChallengeTimerManager.h"
#include "vykchallenge/ChallengeTrickGroupManager.h"
#include "vykchallenge/VisualIndicatorManager.h"
#include "vykobjectives/ObjectivesManager.h"

namespace Vyk::Challenge {

namespace {

// A change to any of these classes may change a challenge's scripts.
constexpr uint64_t kWatchedClasses[] = {
    Attrib::StringToKey("challenge_messagehandlers"),
    Attrib::StringToKey("challenge_states"),
    Attrib::StringToKey("challenges"),
};

// Allocations left before one is refused; negative: none is.
int32_t sAllocationsBeforeFailure = -1;
uint32_t sLiveSubSystems = 0;
uint32_t sUnloadPassLimit = VykChallengeSystem::kUnloadPassLimit;

template <class T, class... Args> T* Allocate(const char* tag, Args&&... args) {
    if (sAllocationsBeforeFailure == 0) return nullptr;
    if (sAllocationsBeforeFailure > 0) --sAllocationsBeforeFailure;
    T* p = new (dizov::kMemCategory_Challenge, tag, 0) T(static_cast<Args&&>(args)...);
    sLiveSubSystems += p != nullptr;
    return p;
}

template <class T> void Release(T*& p) {
    sLiveSubSystems -= p != nullptr;
    dizov::Delete(p);
    p = nullptr;
}

// The simulation's skaters and the front end's HUD, when they exist.
ISkaterManager* Skaters() {
    if (ISkaterManager* skaters = Lua::Module::GetSkaters()) return skaters;
    return Skater::gpSkaterManager;
}
HUD::HUDManager2* HUD() {
    FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    return fe ? fe->GetHUDManager() : nullptr;
}

bool Refused(const char* what) {
    OSReport("VykChallengeSystem: no room for the %s in the challenge budget; no challenge runs\n", what);
    return false;
}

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
    if (!AllocateSubSystems(locations, lua, triggers)) {
        ReleaseSubSystems();
        return;
    }
    // The order the activity manager calls their hooks in.
    ActivityManager->RegisterSubController(AssetManager);
    ActivityManager->RegisterSubController(PauseManager);
    ActivityManager->RegisterSubController(OwnTheLotManager);
    ActivityManager->RegisterSubController(HallOfMeatManager);
    ActivityManager->RegisterSubController(VisualIndicatorManager);
    ActivityManager->RegisterSubController(SignUpManager);
    ActivityManager->RegisterSubController(TimerManager);
    ActivityManager->RegisterSubController(ObjectivesManager);
    ActivityManager->RegisterSubController(TrickGroupManager);
    ActivityManager->RegisterSubController(TrickPatternManager);
    ActivityManager->RegisterSubController(SpriteManager);
    // The asset manager keeps no world bounds yet: the zero box stands for the default ±1000.
    ActivityManager->Init(locations, zt::collision::AABBox(0, 0, 0, 0, 0, 0));
    Initialized = true;
}

bool VykChallengeSystem::AllocateSubSystems(cLocationManager* locations, Lua::Manager* lua, cTriggerVolumeManager* triggers) {
    ChallengeRuntime = Allocate<ChallengeRuntime::cChallengeSystem>("VykChallengeSystem::ChallengeRuntime", kRuntimeHeapSize, lua);
    if (!ChallengeRuntime) return Refused("ChallengeRuntime");
    ActivityManager = Allocate<cActivityManager>("VykChallengeSystem::ActivityManager", Progression(),
                                                 *ChallengeRuntime->LuaStateManager,
                                                 *ChallengeRuntime->ActivityStateManager, *ChallengeRuntime->LuaPostOffice);
    if (!ActivityManager) return Refused("ActivityManager");
    TimerManager = Allocate<cChallengeTimerManager>("VykChallengeSystem::TimerManager", *ActivityManager, EventBroadcaster);
    if (!TimerManager) return Refused("TimerManager");
    PauseManager = Allocate<cChallengePauseManager>("VykChallengeSystem::PauseManager", *ActivityManager);
    if (!PauseManager) return Refused("PauseManager");
    OwnTheLotManager = Allocate<cOwnTheLotManager>("VykChallengeSystem::OwnTheLotManager", *ActivityManager,
                                                   GetProgressionManager());
    if (!OwnTheLotManager) return Refused("OwnTheLotManager");
    HallOfMeatManager = Allocate<cHallOfMeatManager>("VykChallengeSystem::HallOfMeatManager", *ActivityManager,
                                                     GetProgressionManager());
    if (!HallOfMeatManager) return Refused("HallOfMeatManager");
    VisualIndicatorManager = Allocate<cVisualIndicatorManager>("VykChallengeSystem::VisualIndicatorManager",
                                                               *ActivityManager, triggers, locations);
    if (!VisualIndicatorManager) return Refused("VisualIndicatorManager");
    AudioManager = Allocate<ChallengeAudioManager>("VykChallengeSystem::AudioManager", mSpeech);
    if (!AudioManager) return Refused("AudioManager");
    ObjectivesManager = Allocate<cChallengeObjectivesManager>("VykChallengeSystem::ObjectivesManager", kRuntimeHeapSize,
                                                              *ActivityManager, EventBroadcaster, triggers, Skaters(), HUD());
    if (!ObjectivesManager) return Refused("ObjectivesManager");
    SignUpManager = Allocate<cChallengeSignUpManager>("VykChallengeSystem::SignUpManager", *ActivityManager, Progression(),
                                                      mSimBroadcaster);
    if (!SignUpManager) return Refused("SignUpManager");
    SignUpManager->SetInputHandler(mSignUpInput);
    AssetManager = Allocate<cChallengeAssetManager>("VykChallengeSystem::AssetManager", *ActivityManager);
    if (!AssetManager) return Refused("AssetManager");
    TrickGroupManager = Allocate<cChallengeTrickGroupManager>("VykChallengeSystem::TrickGroupManager", *ActivityManager, EventBroadcaster);
    if (!TrickGroupManager) return Refused("TrickGroupManager");
    TrickPatternManager = Allocate<cChallengeTrickPatternManager>("VykChallengeSystem::TrickPatternManager", *ActivityManager, EventBroadcaster);
    if (!TrickPatternManager) return Refused("TrickPatternManager");
    ChallengeStatus = Allocate<cChallengeStatus>("VykChallengeSystem::ChallengeStatus", *TimerManager);
    if (!ChallengeStatus) return Refused("ChallengeStatus");
    SpriteManager = Allocate<cChallengeSpriteManager>("VykChallengeSyste::SpriteManager", *ActivityManager);
    if (!SpriteManager) return Refused("SpriteManager");
    if (!ChallengeRuntime->Init(lua)) {
        OSReport("VykChallengeSystem: the challenge scripts' state could not be built; no challenge runs\n");
        return false;
    }
    return true;
}

void VykChallengeSystem::GameDeInit() {
    CallTrace("VykChallengeSystem::GameDeInit");
    mTriggers.Clear();
    ReleaseSubSystems();
}

void VykChallengeSystem::ReleaseSubSystems() {
    if (ActivityManager) ActivityManager->DeInit();
    Release(ChallengeStatus);
    Release(TrickGroupManager);
    Release(TrickPatternManager);
    Release(SignUpManager);
    Release(ObjectivesManager);
    Release(AudioManager);
    Release(VisualIndicatorManager);
    Release(PauseManager);
    Release(OwnTheLotManager);
    Release(HallOfMeatManager);
    Release(AssetManager);
    Release(TimerManager);
    Release(ActivityManager);
    Release(ChallengeRuntime);
    Release(SpriteManager);
    Initialized = false;
}

const cTriggerTester* VykChallengeSystem::LocalTester() const {
    const cTriggerTesterManager* testers = mTriggerManager ? mTriggerManager->GetTesterManager() : nullptr;
    return testers ? testers->GetLocalTester() : nullptr;
}

void VykChallengeSystem::Update(float seconds) {
    CallTrace("VykChallengeSystem::Update");
    if (!Initialized) return;
    if (BE::StatsBackEnd* stats = BE::BackEndManager::Get<BE::StatsBackEnd>())
        stats->UpdateStats(BE::eStatistic_Time_Played, seconds, false);
    ActivityManager->Update(LocalTester());  // every sub-controller's update, the timers' too
}

// Every step, paused ones too: what was posted on "Challenge" during the step is handled in it.
// Without sub-systems (before GameInit, or when it found no room) only the port is delivered, so
// that queue 4 does not fill up.
void VykChallengeSystem::PostUpdate() {
    CallTrace("VykChallengeSystem::PostUpdate");
    EventBroadcaster.Dispatch();
    if (!ActivityManager) return;
    ObjectivesManager->PostUpdate();
    const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    if (game && game->IsQuitting()) ActivityManager->Update(LocalTester());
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
    VisualIndicatorManager->ClearAll();
    ActivityManager->GameUnload();
    AssetManager->UnloadAll();
    // Each pass sleeps so that the loader (and the platform clock) moves; a loader that never
    // answers must not hold the main thread for ever.
    for (uint32_t pass = 1;; ++pass) {
        AssetManager->Update(nullptr);
        if (AssetManager->IsAllUnloadComplete()) break;
        if (pass >= sUnloadPassLimit) {
            OSReport("VykChallengeSystem: the challenge assets did not unload in %u passes; their entries are dropped\n",
                     pass);
            AssetManager->AbandonUnloads();
            break;
        }
        Qe::Thread::ThreadSleep(1);
    }
    EventBroadcaster.Dispatch();
}

void VykChallengeSystem::ChallengeAccepted(ChallengeRuntime::cActivity* activity) {
    CallTrace("VykChallengeSystem::ChallengeAccepted");
    if (!ActivityManager) return;
    AssetManager->ChallengeAccepted(activity);
    ActivityManager->ChallengeAccepted(activity);
}

void VykChallengeSystem::SetUnloadPassLimitForTest(uint32_t passes) { sUnloadPassLimit = passes ? passes : kUnloadPassLimit; }

void VykChallengeSystem::MarkHOMChallengeComplete() {
    CallTrace("HallOfMeatManager::MarkHOMChallengeComplete");
    ++mHOMCompletions;
    if (HallOfMeatManager) HallOfMeatManager->MarkHOMChallengeComplete();
}

void VykChallengeSystem::OnAttributeChangedNotify(uint64_t) {
    if (ChallengeRuntime && ChallengeRuntime->LuaStateManager) ChallengeRuntime->LuaStateManager->ResetHeapWhenSafe();
}

void VykChallengeSystem::SetAllocationsBeforeFailureForTest(int32_t count) { sAllocationsBeforeFailure = count; }
uint32_t VykChallengeSystem::GetLiveSubSystemCount() { return sLiveSubSystems; }

void VykChallengeSystem::SetSignUpInputHandler(ISignUpInputHandler* input) {
    mSignUpInput = input;
    if (SignUpManager) SignUpManager->SetInputHandler(input);
}

}  // namespace Vyk::Challenge
