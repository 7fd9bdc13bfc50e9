#include "code/wii/challenge/VykChallengeSystem.h"

#include <utility>

#include "AttribSys/runtime/Key.h"
#include "activitymanager/ActivityManager.h"
#include "assets/VykAssetManager.h"
#include "challenge/ActivityStateManager.h"
#include "challenge/ChallengeSystem.h"
#include "code/audio/VykSpeechSystem.h"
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
#include "challenge/ActivitySubControllers.h"
#include "code/wii/challenge/ChallengeAssetManager.h"
#include "vykchallengeassets/ChallengeHullLoader.h"
#include "code/fe/FrontEndManager.h"
#include "code/sim/NISManager.h"
#include "code/entity/SkaterManager.h"
#include "physout/PhysOut.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/ChallengeAudioManager.h"
#include "code/wii/challenge/ChallengeFlowManager.h"
#include "code/wii/challenge/ChallengeSpriteManager.h"
#include "code/wii/challenge/LevelChallengeManagers.h"
#include "code/wii/challenge/pause/ChallengePauseManager.h"
#include "luaState/LuaStateManager.h"
#include "platform/os/OSReport.h"
#include "thread/ThreadTypes.h"
#include "scaffold/AppStubs.h"
#include "scaffold/CallTrace.h"
#include "trigger/TriggerTester.h"
#include "trigger/TriggerVolumeManager.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykchallenge/SignUpInputHandler.h"
#include "vykchallenge/SignUpPoster.h"
#include "vykchallenge/ChallengeStatus.h"
#include "vykchallenge/ChallengeTimerManager.h"
#include "vykchallenge/ChallengeTrickGroupManager.h"
#include "vykchallenge/VisualIndicatorManager.h"
#include "vykhighlightreel/HighlightReelManager.h"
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

template <class T, class... Args> bool Make(T*& p, const char* tag, Args&&... args) {
    p = nullptr;
    if (sAllocationsBeforeFailure == 0) {
        OSReport("VykChallengeSystem: no room for %s in the challenge budget; no challenge runs\n", tag);
        return false;
    }
    if (sAllocationsBeforeFailure > 0) --sAllocationsBeforeFailure;
    p = new (dizov::kMemCategory_Challenge, tag, 0) T(static_cast<Args&&>(args)...);
    if (!p) {
        OSReport("VykChallengeSystem: no room for %s in the challenge budget; no challenge runs\n", tag);
        return false;
    }
    ++sLiveSubSystems;
    return true;
}

template <class T> void Release(T*& p) {
    sLiveSubSystems -= p != nullptr;
    dizov::Delete(p);
    p = nullptr;
}

// The simulation's skaters, when they exist.
ISkaterManager* Skaters() {
    if (ISkaterManager* skaters = Lua::Module::GetSkaters()) return skaters;
    return Skater::gpSkaterManager;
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
                                  cVykAssetManager* assets, ::Events::Queues::ThreadSafeSinglePortBroadcaster* sim,
                                  ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres) {
    CallTrace("VykChallengeSystem::GameInit");
    if (Initialized) return;
    mTriggerManager = triggers;
    mSimBroadcaster = sim;
    mPresBroadcaster = pres;
    mAssets = assets;
    if (!lua) {
        OSReport("VykChallengeSystem: no Lua manager; no challenge runs\n");
        return;
    }
    if (!AllocateSubSystems(locations, lua, triggers)) {
        ReleaseSubSystems();
        return;
    }
    // The order the activity manager calls their hooks in; the AI and character managers
    // through their second base.
    ActivityManager->RegisterSubController(AssetManager);
    ActivityManager->RegisterSubController(PauseManager);
    ActivityManager->RegisterSubController(OwnTheLotManager);
    ActivityManager->RegisterSubController(HallOfMeatManager);
    ActivityManager->RegisterSubController(VisualIndicatorManager);
    ActivityManager->RegisterSubController(static_cast<IActivitySubController*>(CharacterManager));
    ActivityManager->RegisterSubController(SignUpManager);
    ActivityManager->RegisterSubController(static_cast<IActivitySubController*>(AIManager));
    ActivityManager->RegisterSubController(TimerManager);
    ActivityManager->RegisterSubController(ObjectivesManager);
    ActivityManager->RegisterSubController(TrickGroupManager);
    ActivityManager->RegisterSubController(TrickPatternManager);
    ActivityManager->RegisterSubController(HighlightReelManager);
    ActivityManager->RegisterSubController(HudTracker);
    ActivityManager->RegisterSubController(SpriteManager);
    ActivityManager->RegisterSubController(ChallengeFlowManager);
    // The loaded world's box; before any world is loaded it is the zero box, which stands for the
    // default ±1000.
    ActivityManager->Init(locations, assets ? assets->mWorldBBox : zt::collision::AABBox(0, 0, 0, 0, 0, 0));
    ChallengeStatus->Init();
    mRaceWorld.triggers = mTriggerManager;
    ChallengeStatus->SetRaceWorld(&mRaceWorld);
    ChallengeStatus->SetIndicators(VisualIndicatorManager);
    GetProgressionManager().UpdateOpenChallenges();
    Initialized = true;
}

// One line per sub-system, in the order they are made; the first without room stops the rest.
bool VykChallengeSystem::AllocateSubSystems(cLocationManager* locations, Lua::Manager* lua, cTriggerVolumeManager* triggers) {
    Simulation* simulation = dizov::SingletonHolder<Simulation>::Get();
    DataSystem::DataMan* frames = simulation ? simulation->GetDataMan() : nullptr;
    INISManager* cutscenes = simulation ? simulation->GetNISManager() : nullptr;
    FE::FrontEndManager* frontEnd = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    HUD::HUDManager2* hud = frontEnd ? frontEnd->GetHUDManager() : nullptr;
    vemmStubDataSysClient dataSystem;  // the AI manager looks at it only while it is built
    if (!Make(ChallengeRuntime, "VykChallengeSystem::ChallengeRuntime", kRuntimeHeapSize, lua)) return false;
    if (!Make(ActivityManager, "VykChallengeSystem::ActivityManager", Progression(), *ChallengeRuntime->LuaStateManager,
              *ChallengeRuntime->ActivityStateManager, *ChallengeRuntime->LuaPostOffice)) return false;
    if (!Make(TimerManager, "VykChallengeSystem::TimerManager", *ActivityManager, EventBroadcaster)) return false;
    if (!Make(PauseManager, "VykChallengeSystem::PauseManager", *ActivityManager)) return false;
    if (!Make(OwnTheLotManager, "VykChallengeSystem::OwnTheLotManager", *ActivityManager, GetProgressionManager())) return false;
    if (!Make(HallOfMeatManager, "VykChallengeSystem::HallOfMeatManager", *ActivityManager, GetProgressionManager())) return false;
    if (!Make(VisualIndicatorManager, "VykChallengeSystem::VisualIndicatorManager", *ActivityManager, triggers, locations)) return false;
    if (!Make(CharacterManager, "VykChallengeSystem::CharacterManager", *ActivityManager)) return false;
    // The speech director answers the challenges' near-challenge lines when the game made one.
    Vyk::Audio::IAudioInterface* speech = dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::Get();
    if (!Make(AudioManager, "VykChallengeSystem::AudioManager", speech ? *speech : mSpeech)) return false;
    if (!Make(Poster, "VykChallengeSystem::SignUpPoster", EventBroadcaster)) return false;
    if (!Make(SignUpInput, "VykChallengeSystem::SignUpInputHandler")) return false;
    if (!Make(ObjectivesManager, "VykChallengeSystem::ObjectivesManager", kRuntimeHeapSize, *ActivityManager,
              EventBroadcaster, triggers, Skaters(), hud)) return false;
    if (!Make(HighlightReelManager, "VykChallengeSystem::HighlightReelManager", *ActivityManager, frames, EventBroadcaster, cutscenes)) return false;
    if (!Make(SignUpManager, "VykChallengeSystem::SignUpManager", *ActivityManager, Progression(), mSimBroadcaster,
              cChallengeSignUpManager::Services{&EventBroadcaster, hud, VisualIndicatorManager, AudioManager, cutscenes, Poster})) return false;
    if (!Make(AIManager, "VykChallengeSystem::AIManager", *ActivityManager, dataSystem)) return false;
    // Hulls load through the game asset manager when there is one; without it every hull is missing.
    if (mAssets && mSimBroadcaster && mPresBroadcaster &&
        !Make(HullLoader, "VykChallengeSystem::HullLoader", *mAssets, *mSimBroadcaster, *mPresBroadcaster)) return false;
    if (!Make(AssetManager, "VykChallengeSystem::AssetManager", *ActivityManager, &EventBroadcaster, AIManager, CharacterManager,
              static_cast<IChallengeHullLoader*>(HullLoader))) return false;
    if (!Make(TrickGroupManager, "VykChallengeSystem::TrickGroupManager", *ActivityManager, EventBroadcaster)) return false;
    if (!Make(TrickPatternManager, "VykChallengeSystem::TrickPatternManager", *ActivityManager, EventBroadcaster)) return false;
    if (!Make(ChallengeStatus, "VykChallengeSystem::ChallengeStatus", *TimerManager)) return false;
    if (!Make(HudTracker, "VykChallengeSystem::HudTracker", *ActivityManager, hud)) return false;
    if (!Make(SpriteManager, "VykChallengeSyste::SpriteManager", *ActivityManager)) return false;
    if (!Make(ChallengeFlowManager, "VykChallengeSystem::ChallengeFlowManager", *ActivityManager, EventBroadcaster, GetProgressionManager())) return false;
    SignUpPoster = Poster;
    SignUpManager->SetInputHandler(mSignUpInput ? mSignUpInput : SignUpInput);
    ChallengeFlowManager->SetSignUpManager(SignUpManager);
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
    if (ChallengeStatus) ChallengeStatus->DeInit();
    if (ActivityManager) ActivityManager->DeInit();
    SignUpPoster = nullptr;
    Release(ChallengeStatus);
    Release(TrickGroupManager);
    Release(TrickPatternManager);
    Release(AIManager);
    Release(SignUpManager);
    Release(HighlightReelManager);
    Release(ObjectivesManager);
    Release(SignUpInput);
    Release(Poster);
    Release(AudioManager);
    Release(CharacterManager);
    Release(VisualIndicatorManager);
    Release(PauseManager);
    Release(OwnTheLotManager);
    Release(HallOfMeatManager);
    Release(AssetManager);
    Release(HullLoader);
    Release(TimerManager);
    Release(ActivityManager);
    Release(ChallengeRuntime);
    Release(SpriteManager);
    Release(HudTracker);
    Release(ChallengeFlowManager);
    Initialized = false;
}

namespace {
const Actor* RaceActor(int32_t player) {
    const Simulation* simulation = dizov::SingletonHolder<Simulation>::Get();
    const SkaterManager* skaters = simulation ? simulation->GetSkaterManager() : nullptr;
    return skaters ? skaters->FindByIndex(player) : nullptr;
}
}  // namespace

bool VykChallengeSystem::RaceWorld::GetDeckPosition(int32_t player, float out[3]) const {
    const Actor* actor = RaceActor(player);
    const Physics::PhysOut* physics = actor ? actor->GetPhysicsOutput() : nullptr;
    if (!physics || !physics->mSkateboardReckoning) return false;
    const auto& deck = physics->mSkateboardReckoning->mDeckPosition;
    out[0] = deck.x;
    out[1] = deck.y;
    out[2] = deck.z;
    return true;
}

bool VykChallengeSystem::RaceWorld::IsWipingOut(int32_t player) const {
    const Actor* actor = RaceActor(player);
    const Physics::PhysOut* physics = actor ? actor->GetPhysicsOutput() : nullptr;
    return physics && physics->mState && physics->mState->mIsWipingOut;
}

const didarez::tTriggerInstance* VykChallengeSystem::RaceWorld::FindTrigger(uint64_t localAssetId) const {
    return triggers ? triggers->GetTriggerInstanceFromLocalAssetID(assman::cAssetID(localAssetId)) : nullptr;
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
    ChallengeStatus->Update(seconds);
    ServeActivityRequests();
}

void VykChallengeSystem::ServeActivityRequests() {
    // The game module asks through the activity facade, which holds no challenges of its own: the
    // live manager answers whether a main challenge may start, and takes the starts and sign-ups
    // asked since the last step.
    using Facade = Vyk::ActivityManager;
    Facade::sCanStartMainChallenge = ActivityManager->CanStartMainChallenge();
    if (const uint64_t key = std::exchange(Facade::sStarted, 0)) ActivityManager->StartMainChallenge(key);
    if (const uint64_t key = std::exchange(Facade::sSignedUp, 0)) {
        ChallengeRuntime::cActivity* activity = ActivityManager->GetChallenge(key);
        if (!activity) OSReport("VykChallengeSystem: no challenge %016llx to sign up for\n", (unsigned long long)key);
        else if (SignUpManager) SignUpManager->ShowSignUpScreen(activity, Facade::sSignUpTutorial);
    }
}

// Every step, paused ones too: what was posted on "Challenge" during the step is handled in it.
// Without sub-systems (before GameInit, or when it found no room) only the port is delivered, so
// that queue 4 does not fill up.
void VykChallengeSystem::PostUpdate() {
    CallTrace("VykChallengeSystem::PostUpdate");
    EventBroadcaster.Dispatch();
    if (!ActivityManager) return;
    ObjectivesManager->PostUpdate();
    HighlightReelManager->HighlightUpdate();
    const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    if (game && game->IsQuitting()) ActivityManager->Update(LocalTester());
}

void VykChallengeSystem::AddTriggerVolume(const didarez::tTriggerInstance* trigger) {
    CallTrace("VykChallengeSystem::AddTriggerVolume");
    if (!trigger) return;
    mTriggers.Add(trigger);
    if (ChallengeStatus) ChallengeStatus->AddTriggerVolume(trigger);
}

void VykChallengeSystem::RemoveTriggerVolume(const didarez::tTriggerInstance* trigger) {
    CallTrace("VykChallengeSystem::RemoveTriggerVolume");
    mTriggers.RemoveOne(trigger);
    if (ChallengeStatus) ChallengeStatus->RemoveTriggerVolume(trigger);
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
        // A hull's withdrawal is handled on both threads' queues: pump them as the other
        // synchronous unloads do, or the withdrawal would wait for a frame that never comes.
        if (mPresBroadcaster) mPresBroadcaster->Dispatch();
        if (mSimBroadcaster) mSimBroadcaster->Dispatch();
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
    if (SignUpManager) SignUpManager->SetInputHandler(input ? input : SignUpInput);
}

}  // namespace Vyk::Challenge
