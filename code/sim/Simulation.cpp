#include "code/sim/Simulation.h"

#include <cmath>

#include "activitymanager/ActivityManager.h"
#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "vykchallengeassets/ChallengeAssetManager.h"
#include "code/anim/AnimManager.h"
#include "code/assets/GameAssetManager.h"
#include "code/camera/CameraManager.h"
#include "code/entity/EntityManager.h"
#include "code/entity/SkaterConditions.h"
#include "code/entity/SkaterManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/main/VykAppMan.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/script/LuaManager.h"
#include "code/sim/NISManager.h"
#include "code/sim/Observers/SlowMotionObserver.h"
#include "code/sim/TransitionManager.h"
#include "code/sim/movableobjects/MovableObjects.h"
#include "code/sim/provideables/AudioProvideable.h"
#include "code/sim/provideables/CameraProvideable.h"
#include "code/sim/provideables/MovableObjectProvideable.h"
#include "code/sim/provideables/SkaterProvideable.h"
#include "code/sim/provideables/SimProvidable.h"
#include "code/sim/world/SimWorld.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "command/CommandManager.h"
#include "dataman/DataMan.h"
#include "didarez/WorldPaths.h"
#include "didarez/WorldRegions.h"
#include "didarez/WorldRender.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "eventsys/Postrel.h"
#include "locations/LocationManager.h"
#include "physgrindcollision/GrindData.h"
#include "platform/os/OSReport.h"
#include "scaffold/AppMan.h"
#include "scaffold/CallTrace.h"
#include "scaffold/ExecutionMan.h"
#include "scaffold/PauseMan.h"
#include "scaffold/Scheduler.h"
#include "trigger/TriggerVolumeManager.h"
#include "vykgenerated/eventsys/Messages.h"
#include "skater/SkaterRegistration.h"
#include "vykstatecore/Cache.h"
#include "vykworldpainter/LayerMan.h"

template <> const char* dizov::SingletonHolder<Vyk::Simulation>::sName = "Vyk::TheSimulation";

namespace Vyk {

namespace {

using Broadcaster = ::Events::Queues::ThreadSafeSinglePortBroadcaster;

template <typename T, typename... Args> T* NewSim(const char* name, Args&&... args) {
    return new (dizov::kMemCategory_Sim, name, 0) T(static_cast<Args&&>(args)...);
}

// Deletes an owned object, names it on the call trace and clears the pointer.
template <typename T> void DeleteOwned(T*& p, const char* trace) {
    if (!p) return;
    CallTrace(trace);
    dizov::Delete(p);
    p = nullptr;
}

bool SameMatrix(const CommandMatrix& a, const CommandMatrix& b) {
    auto same = [](const CommandVector& x, const CommandVector& y) { return x.x == y.x && x.y == y.y && x.z == y.z; };
    return same(a.xAxis, b.xAxis) && same(a.yAxis, b.yAxis) && same(a.zAxis, b.zAxis) && same(a.wAxis, b.wAxis);
}

CommandMatrix ToMatrix(const didarez::tAffine& a) {
    auto row = [](const didarez::tVector3& v) { return CommandVector(v.x, v.y, v.z); };
    return CommandMatrix(row(a.xAxis), row(a.yAxis), row(a.zAxis), row(a.wAxis));
}

}  // namespace

int32_t Simulation::TimerHzForSimTime(float simTime) {
    if (!std::isfinite(simTime)) simTime = kNormalUpdateRate;
    float hz = std::floor(std::fma(-1800.0f, simTime, 90.0f));
    if (!(hz >= 1.0f)) hz = 1.0f;                 // 0.05 s and above would stop the timer
    if (hz > 1000000.0f) hz = 1000000.0f;         // a negative step time: keep the conversion defined
    return int32_t(hz);
}

class Simulation::Implementation : public SimProvidable::Source {
public:
    // Present in every build; nothing to draw with. Nested, so that it shares the class's linkage.
    class DebugWrapper {};

    Implementation(const Simulation& owner, DataSystem::DataMan* dataMan, Zadivo::PlaybackDataManager* playback,
                   float updateRate, Broadcaster& sim, Broadcaster& pres, cVykAssetManager* assets);
    ~Implementation() override;
    Implementation(const Implementation&) = delete;
    Implementation& operator=(const Implementation&) = delete;

    void Init();
    void Simulate(float dt);
    void FillSimData(SimData& data) const override;

    // Handlers, run in the dispatch at the start of a step.
    void ReceiveRegArenaMsg(const cMsgAssetSimRegArena& m);
    void ReceiveDRegArenaMsg(const cMsgAssetSimDRegArena& m);
    void ReceiveRegCollectionMsg(const cMsgAssetSimRegCollection& m);
    void ReceiveDRegCollectionMsg(const cMsgAssetSimDRegCollection& m);
    void ReceiveCallbackMsg(const cMsgAssetSimCallback& m);
    void ReceiveSetSimRateMsg(const cMsgSetSimRate& m);

    void RegArena(assman::cAssetID id, cArena* arena);
    void DRegArena(assman::cAssetID id, cArena* arena);
    void SpawnAtFreeskateLocator(const didarez::tLocationDescData& list);
    void SetSimRate(int32_t ticks, float simTime);
    void ResetSimRate() { SetSimRate(-1, 0.0f); }
    void UpdateSlowMotion();

    const Simulation& mOwner;
    cVykAssetManager* mAssets;
    int32_t mRequestedTimerHz = 60;
    float mLastStepSeconds = 0.0f;

    Anim::AnimManager* mAnimMan = nullptr;
    DataSystem::DataMan* mDataMan;
    SimProvidable* mSimProvidable = nullptr;
    Lua::Manager* mLuaManager = nullptr;
    NISManager* mNISMan = nullptr;
    CameraProvideable* mCameraProvideable = nullptr;
    SkaterProvideable* mSkaterProvideable = nullptr;
    AudioProvideable* mAudioProvideable = nullptr;
    MovableObjectProvideable* mMovableObjectProvideable = nullptr;
    SimWorld* mWorld = nullptr;
    DebugWrapper* mDebugWrapper = nullptr;
    Camera::CameraManager* mCameraManager = nullptr;
    Scheduler<5, 5, 10> mScheduler;
    uint32_t mTick = 0;
    int32_t mTicksOfSlowMotionRemaining = -1;
    const float mkUpdateRate;
    float mCurrentUpdateRate;
    Broadcaster& mSimBroadcaster;
    Broadcaster& mPresBroadcaster;
    cLocationManager* mLocationMan = nullptr;
    Challenge::VykChallengeSystem* mChallengeSystem = nullptr;
    cTriggerVolumeManager* mTriggerVolumeManager = nullptr;
    TransitionManager mTransitionManager;
    CommandManager* mCommandMan = nullptr;
    EntityManager* mEntityManager = nullptr;
    StateGraph::Cache* mStateCache = nullptr;
    SkaterManager* mSkaterManager = nullptr;
    MovableObjectsInputManager* mMOInputMan = nullptr;
    WorldPainter::LayerMan* mLayerMan = nullptr;
    SlowMotionObserver* mSlowMotionObservers[2] = {};  // grind, then wipeout
    WipeoutSlowMotionObserver* mWipeoutObserver = nullptr;  // the second of them, which watches the skaters
    Postrel::SmartHandle mRegArenaHandle, mDRegArenaHandle, mRegCollectionHandle, mDRegCollectionHandle,
        mCallbackHandle, mSimRateHandler;
    bool mReportedUnknownLocator = false;
};

// ---- construction, start-up and destruction ----

Simulation::Implementation::Implementation(const Simulation& owner, DataSystem::DataMan* dataMan,
                                           Zadivo::PlaybackDataManager* playback, float updateRate, Broadcaster& sim,
                                           Broadcaster& pres, cVykAssetManager* assets)
    : mOwner(owner),
      mAssets(assets),
      mDataMan(dataMan),
      mkUpdateRate(updateRate),
      mCurrentUpdateRate(updateRate),
      mSimBroadcaster(sim),
      mPresBroadcaster(pres) {
    CallTrace("new DebugWrapper");
    mDebugWrapper = NewSim<DebugWrapper>("DebugWrapper");
    CallTrace("new SimProvidable");
    mSimProvidable = NewSim<SimProvidable>("SimProvidable", mDataMan, *this);
    CallTrace("new SimWorld");
    mWorld = NewSim<SimWorld>("SimWorld");
    CallTrace("new AnimManager");
    mAnimMan = new (dizov::kMemCategory_Anim, "AnimManager", 0) Anim::AnimManager();
    if (mAnimMan) {
        mAnimMan->mVectoralloc.mAllocFlag = Qe::Allocator::MEM_PERM;
        mAnimMan->mVectoralloc.mAllocator = nullptr;
        mAnimMan->mPlaybackDataManager = playback;
        CallTrace("AnimManager::InitAnimSystem");
        mAnimMan->InitAnimSystem(dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Anim), nullptr);
    }

    CallTrace("new cLocationManager");
    if (mAssets)
        mLocationMan = NewSim<cLocationManager>("cLocationManager", *mAssets, mSimBroadcaster);
    else
        OSReport("Simulation: no game asset manager; no locations, arenas or collections are registered\n");
    CallTrace("new CommandManager");
    mCommandMan = NewSim<CommandManager>("CommandManager");
    CallTrace("new SkaterManager");
    mSkaterManager = NewSim<SkaterManager>("SkaterManager", mCommandMan, &mOwner);
    CallTrace("new cTriggerVolumeManager");
    mTriggerVolumeManager = NewSim<cTriggerVolumeManager>("cTriggerVolumeManager");
    CallTrace("new VykChallengeSystem");
    mChallengeSystem = NewSim<Challenge::VykChallengeSystem>("VykChallengeSystem");
    CallTrace("new EntityManager");
    mEntityManager = NewSim<EntityManager>("EntityManager");
    if (mSkaterManager) mSkaterManager->SetEntityManager(mEntityManager);
    CallTrace("new StateGraph::Cache");
    mStateCache = new StateGraph::Cache();
    Skater::RegisterSkaterLibrary();     // once per run; a later simulation's call changes nothing
    Skater::RegisterSkaterConditions();  // before any skater graph loads through the cache
    CallTrace("new Lua::Manager");
    mLuaManager = NewSim<Lua::Manager>("Lua::Manager");
    CallTrace("new NISManager");
    mNISMan = NewSim<NISManager>("NISManager");
    mCameraManager = NewSim<Camera::CameraManager>("CameraManager");
    mAudioProvideable = NewSim<AudioProvideable>("AudioProvideable", mSkaterManager, mDataMan);
    mCameraProvideable = NewSim<CameraProvideable>("CameraProvideable", mCameraManager, mDataMan);
    mSkaterProvideable = NewSim<SkaterProvideable>("SkaterProvideable", mSkaterManager, mDataMan, mWorld);
    FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    mMOInputMan = NewSim<MovableObjectsInputManager>("MovableObjectsInputManager", fe ? fe->GetHUDManager() : nullptr);
    CallTrace("new LayerMan");
    mLayerMan = NewSim<WorldPainter::LayerMan>("LayerMan");

    CallTrace("new GrindSlowMotionObserver");
    mSlowMotionObservers[0] = NewSim<GrindSlowMotionObserver>("GrindSlowMotionObserver");
    CallTrace("new WipeoutSlowMotionObserver");
    mWipeoutObserver = NewSim<WipeoutSlowMotionObserver>("WipeoutSlowMotionObserver", mSkaterManager, &mSimBroadcaster);
    mSlowMotionObservers[1] = mWipeoutObserver;

    CallTrace("Simulation::AddHandlers");
    using I = Implementation;
    mRegArenaHandle.Set(sim.AddHandler<cMsgAssetSimRegArena, I, I>(this, &I::ReceiveRegArenaMsg, 0));
    mDRegArenaHandle.Set(sim.AddHandler<cMsgAssetSimDRegArena, I, I>(this, &I::ReceiveDRegArenaMsg, 0));
    mRegCollectionHandle.Set(sim.AddHandler<cMsgAssetSimRegCollection, I, I>(this, &I::ReceiveRegCollectionMsg, 0));
    mDRegCollectionHandle.Set(sim.AddHandler<cMsgAssetSimDRegCollection, I, I>(this, &I::ReceiveDRegCollectionMsg, 0));
    mCallbackHandle.Set(sim.AddHandler<cMsgAssetSimCallback, I, I>(this, &I::ReceiveCallbackMsg, 0));
    mSimRateHandler.Set(sim.AddHandler<cMsgSetSimRate, I, I>(this, &I::ReceiveSetSimRateMsg, 0));
}

void Simulation::Implementation::Init() {
    if (mChallengeSystem)
        mChallengeSystem->GameInit(mLocationMan, mLuaManager, mTriggerVolumeManager, mAssets, &mSimBroadcaster,
                                   &mPresBroadcaster);
    if (mSkaterManager) mSkaterManager->Init();
    if (mWorld) {
        SimWorld::Services services;
        services.simulation = &mOwner;
        services.commands = mCommandMan;
        services.dataMan = mDataMan;
        services.challengeBroadcaster = mChallengeSystem ? &mChallengeSystem->EventBroadcaster : nullptr;
        services.layers = mLayerMan;
        services.assets = mAssets;
        services.players = BE::BackEndManager::Get<BE::PlayersBackEnd>();
        CallTrace("SimWorld::Init");
        mWorld->Init(mSkaterManager, services);
    }
    if (mCameraManager) {
        Camera::CameraManager::Services cameras;
        cameras.stateGraphCache = mStateCache;
        cameras.island = mWorld ? mWorld->GetIsland() : nullptr;
        cameras.predictor = mWorld ? mWorld->GetPredictor() : nullptr;
        cameras.jungle = mWorld && mWorld->GetImplementation() ? mWorld->GetImplementation()->GetJungle() : nullptr;
        const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
        cameras.cameraIndex = profile ? int32_t(profile->mSettingsData.mCameraIndex) : 0;
        cameras.skaters = mSkaterManager;
        cameras.painter = mLayerMan;
        cameras.level = BE::GameBackEnd::sGameInfo.gameLevel;
        mCameraManager->Init(cameras);
    }
    mTransitionManager.Init(&mSimBroadcaster, &mPresBroadcaster);
    if (mChallengeSystem && mChallengeSystem->AssetManager)
        mChallengeSystem->AssetManager->SetTransitionManager(&mTransitionManager);
    if (mNISMan) {
        // The challenges' broadcaster exists only now, after the challenge system's GameInit.
        NISManager::Services nis;
        nis.sim = &mSimBroadcaster;
        nis.pres = &mPresBroadcaster;
        nis.challenge = mChallengeSystem ? &mChallengeSystem->EventBroadcaster : nullptr;
        nis.transitions = &mTransitionManager;
        mNISMan->SetServices(nis);
        mNISMan->Init();
    }
    if (mLayerMan) mLayerMan->Init(mAssets);
    if (mTriggerVolumeManager) {
        CallTrace("cTriggerVolumeManager::Init");
        // The loaded world's box; before any world is loaded it is the zero box, which stands for
        // the default ±1000.
        const cTriggerVolumeManager::Box worldBounds = mAssets ? mAssets->mWorldBBox : cTriggerVolumeManager::Box(0, 0, 0, 0, 0, 0);
        mTriggerVolumeManager->Init(worldBounds,
                                    dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Challenge),
                                    mSkaterManager, mAssets, mChallengeSystem ? &mChallengeSystem->EventBroadcaster : nullptr);
    }
    if (dizov::SingletonHolder<BE::BackEndManager>::Get()) BE::BackEndManager::InitHandlers();
    const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    const bool rumble = profile ? profile->mSettingsData.mRumble != 0 : true;
    CallTrace("enqueue cMsgRumbleState");
    cMsgRumbleState rumbleState(rumble);
    mSimBroadcaster.Post(rumbleState);
    MovableObjectsManager* objects = mWorld ? mWorld->GetMovableObjectsManager() : nullptr;
    mMovableObjectProvideable = NewSim<MovableObjectProvideable>("MovableObjectProvideable", objects, mDataMan);
    if (mMOInputMan) {
        MovableObjectsInputManager::Services mo;
        mo.camera = mCameraManager ? mCameraManager->GetMoveableObjectCamera() : nullptr;
        mo.island = mWorld ? mWorld->GetIsland() : nullptr;
        mo.pres = &mPresBroadcaster;
        mo.challenges = mChallengeSystem;
        mMOInputMan->SetServices(mo);
        mMOInputMan->Init(objects);
    }
}

Simulation::Implementation::~Implementation() {
    CallTrace("Simulation::ReleaseHandlers");
    mRegArenaHandle.Release();
    mDRegArenaHandle.Release();
    mRegCollectionHandle.Release();
    mDRegCollectionHandle.Release();
    mCallbackHandle.Release();
    mSimRateHandler.Release();
    if (mChallengeSystem) mChallengeSystem->GameDeInit();
    DeleteOwned(mChallengeSystem, "delete VykChallengeSystem");
    if (mTriggerVolumeManager) {
        CallTrace("cTriggerVolumeManager::DeInit");
        mTriggerVolumeManager->DeInit(dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Challenge));
    }
    DeleteOwned(mTriggerVolumeManager, "delete cTriggerVolumeManager");
    DeleteOwned(mLocationMan, "delete cLocationManager");
    if (mAnimMan) {
        CallTrace("AnimManager::DeInitAnimSystem");
        mAnimMan->DeInitAnimSystem();
    }
    DeleteOwned(mAnimMan, "delete AnimManager");
    DeleteOwned(mSimProvidable, "delete SimProvidable");
    DeleteOwned(mCameraProvideable, "delete CameraProvideable");
    DeleteOwned(mSkaterProvideable, "delete SkaterProvideable");
    DeleteOwned(mAudioProvideable, "delete AudioProvideable");
    DeleteOwned(mDebugWrapper, "delete DebugWrapper");
    // The camera graphs hold state-graph instances: their camera men go before the cache.
    if (mCameraManager) mCameraManager->ReleaseCameraMen();
    if (mStateCache) {
        CallTrace("delete StateGraph::Cache");
        delete mStateCache;
        mStateCache = nullptr;
    }
    DeleteOwned(mLuaManager, "delete Lua::Manager");
    DeleteOwned(mNISMan, "delete NISManager");
    if (mWipeoutObserver) mWipeoutObserver->StopWatching();  // the skater manager goes before the observers
    DeleteOwned(mSkaterManager, "delete SkaterManager");
    DeleteOwned(mCameraManager, "delete CameraManager");
    DeleteOwned(mCommandMan, "delete CommandManager");
    DeleteOwned(mMOInputMan, "delete MovableObjectsInputManager");
    DeleteOwned(mLayerMan, "delete LayerMan");
    DeleteOwned(mEntityManager, "delete EntityManager");
    DeleteOwned(mMovableObjectProvideable, "delete MovableObjectProvideable");
    DeleteOwned(mSlowMotionObservers[0], "delete GrindSlowMotionObserver");
    DeleteOwned(mSlowMotionObservers[1], "delete WipeoutSlowMotionObserver");
    if (mWorld) {
        CallTrace("SimWorld::Purge");
        mWorld->Purge();
    }
    DeleteOwned(mWorld, "delete SimWorld");
    CallTrace("SetTimerHz(60)");
    ResetSimRate();
}

// ---- one step ----

void Simulation::Implementation::Simulate(float dt) {
    mLastStepSeconds = dt;
    CallTrace("Simulation::Dispatch");
    mSimBroadcaster.Dispatch();
    CallTrace("AttribSys::Update");
    if (AttribSys* attributes = dizov::SingletonHolder<AttribSys>::Get()) attributes->Update();

    PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get();
    const bool active = (!pause || pause->IsActive(kPAUSE_FLAG_SIM)) && BE::GameBackEnd::sGameInfo.gameMode != BE::GM_Replay;
    if (active) {
        ++mTick;
        UpdateSlowMotion();
        CallTrace("Scheduler::Update");
        mScheduler.Update(dt);
        CallTrace("AnimManager::Update");
        if (mAnimMan) mAnimMan->Update();
        CallTrace("SimWorld::Update");
        if (mWorld) mWorld->Update();
        if (mChallengeSystem) mChallengeSystem->Update(dt);
        CallTrace("cAssetActivationManager::Update");
        if (mLocationMan) mLocationMan->Update();
        if (mTriggerVolumeManager) {
            CallTrace("cTriggerVolumeManager::Update");
            mTriggerVolumeManager->Update(1.0f / 60.0f);
        }
        if (mCameraManager) mCameraManager->Update(dt);
        if (mDataMan) {
            const bool skaters = mSkaterManager && mSkaterManager->GetCount() != 0;
            CallTrace(skaters ? "DataMan::AllowSubmissions" : "DataMan::IgnoreSubmissions");
            if (skaters)
                mDataMan->AllowSubmissions();
            else
                mDataMan->IgnoreSubmissions();
            CallTrace("DataMan::GatherAllData");
            mDataMan->GatherAllData();
        }
        if (mNISMan) mNISMan->Update();
        for (SlowMotionObserver* observer : mSlowMotionObservers)
            if (observer) observer->Update();
    } else {
        CallTrace("Simulation::_ResetSimRate");
        ResetSimRate();
    }
    if (mMOInputMan) mMOInputMan->Update();
    if (mChallengeSystem) mChallengeSystem->PostUpdate();
}

void Simulation::Implementation::FillSimData(SimData& data) const {
    data = SimData();
    data.mTick = mTick;
    data.mLastKnownSimRate = mCurrentUpdateRate;
    const Actor* local = mSkaterManager ? mSkaterManager->GetLocal() : nullptr;
    if (!local) return;
    const Actor::Vector3& p = local->GetPosition();
    const Actor::Vector3& v = local->GetVelocity();
    data.mDeckPos[0] = p.x;
    data.mDeckPos[1] = p.y;
    data.mDeckPos[2] = p.z;
    data.mVelocity = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// ---- rate and slow motion ----

void Simulation::Implementation::SetSimRate(int32_t ticks, float simTime) {
    if (ticks > 0) {
        mTicksOfSlowMotionRemaining = ticks;
        if (!std::isfinite(simTime)) simTime = mkUpdateRate;  // bad tuning data: the normal rate
    } else {
        simTime = mkUpdateRate;
        mTicksOfSlowMotionRemaining = -1;
    }
    mCurrentUpdateRate = simTime;
    mRequestedTimerHz = TimerHzForSimTime(simTime);
    ExecutionMan* execution = AppMan::sTheAppMan ? AppMan::sTheAppMan->mExecutionMan : nullptr;
    if (execution) execution->SetTimerHz(mRequestedTimerHz);
}

void Simulation::Implementation::UpdateSlowMotion() {
    CallTrace("Simulation::UpdateSlowMotion");
    if (mTicksOfSlowMotionRemaining < 0) return;
    if (--mTicksOfSlowMotionRemaining >= 0) return;
    ResetSimRate();
}

// ---- messages ----

void Simulation::Implementation::ReceiveRegArenaMsg(const cMsgAssetSimRegArena& m) {
    if (mAssets) RegArena(m.fArenaID, mAssets->GetRegistryObject<cArena>(m.fArenaID));
}

void Simulation::Implementation::ReceiveDRegArenaMsg(const cMsgAssetSimDRegArena& m) {
    if (mAssets) DRegArena(m.fArenaID, mAssets->GetRegistryObject<cArena>(m.fArenaID));
}

// A collection lists arenas beside other assets; only arenas are registered as arenas.
void Simulation::Implementation::ReceiveRegCollectionMsg(const cMsgAssetSimRegCollection& m) {
    cCollection* collection = mAssets ? mAssets->GetRegistryObject<cCollection>(m.fCollectionID) : nullptr;
    if (!collection) return;
    for (auto it = collection->Begin(assman::kAssetType_Arena); it.Asset(); it.Next(assman::kAssetType_Arena))
        RegArena(it.Asset()->mAssetID, static_cast<cArena*>(it.Asset()->mAssetData));
}

void Simulation::Implementation::ReceiveDRegCollectionMsg(const cMsgAssetSimDRegCollection& m) {
    cCollection* collection = mAssets ? mAssets->GetRegistryObject<cCollection>(m.fCollectionID) : nullptr;
    if (!collection) return;
    for (auto it = collection->Begin(assman::kAssetType_Arena); it.Asset(); it.Next(assman::kAssetType_Arena))
        DRegArena(it.Asset()->mAssetID, static_cast<cArena*>(it.Asset()->mAssetData));
}

void Simulation::Implementation::ReceiveCallbackMsg(const cMsgAssetSimCallback& m) {
    if (m.fCallback) m.fCallback->OnComplete(m.fAssetID);
}

void Simulation::Implementation::ReceiveSetSimRateMsg(const cMsgSetSimRate& m) {
    SetSimRate(m.fTicksOfSlowMotion, m.fSimTime);
}

// ---- arenas ----

void Simulation::Implementation::RegArena(assman::cAssetID, cArena* arena) {
    if (!arena) return;
    for (auto it = arena->Begin(kAssetType_EnviroInstance); it.Asset(); it.Next(kAssetType_EnviroInstance))
        if (mWorld) mWorld->AddAssembly(arena->mRwArena, static_cast<const didarez::tInstance*>(it.Asset()->mAssetData));
    // The world's box grows with its collision, which arrives after the trigger and activity trees
    // were built over the default one: they follow it, before this arena's triggers are filed.
    if (mAssets) {
        if (mTriggerVolumeManager) mTriggerVolumeManager->SetWorldBBox(mAssets->mWorldBBox);
        if (mChallengeSystem && mChallengeSystem->ActivityManager) mChallengeSystem->ActivityManager->SetWorldBBox(mAssets->mWorldBBox);
    }
    for (auto it = arena->Begin(kAssetType_SplineList); it.Asset(); it.Next(kAssetType_SplineList))
        Physics::GrindData::AddSplineData(it.Asset()->mAssetID, arena->mRwArena);
    for (auto it = arena->Begin(kAssetType_LocationList); it.Asset(); it.Next(kAssetType_LocationList)) {
        const auto* list = static_cast<const didarez::tLocationDescData*>(it.Asset()->mAssetData);
        if (list && list->m_uiNumLocationDescs != 0) SpawnAtFreeskateLocator(*list);
    }
    for (auto it = arena->Begin(kAssetType_WorldTriggerFull); it.Asset(); it.Next(kAssetType_WorldTriggerFull)) {
        const auto* trigger = static_cast<const didarez::tTriggerInstance*>(it.Asset()->mAssetData);
        if (mTriggerVolumeManager) mTriggerVolumeManager->AddTriggerVolume(trigger);
        if (mChallengeSystem) mChallengeSystem->AddTriggerVolume(trigger);
    }
    MovableObjectsManager* objects = mWorld ? mWorld->GetMovableObjectsManager() : nullptr;
    for (auto it = arena->Begin(kAssetType_DMO); it.Asset(); it.Next(kAssetType_DMO))
        if (objects && mAssets) objects->AddObject(mAssets->GetRegistryObject<didarez::tDMO>(it.Asset()->mAssetID), arena->mRwArena);
    for (auto it = arena->Begin(kAssetType_WorldPainterLayer); it.Asset(); it.Next(kAssetType_WorldPainterLayer))
        if (mLayerMan) mLayerMan->RegisterStreamedTile(it.Asset()->mAssetID);
}

void Simulation::Implementation::DRegArena(assman::cAssetID, cArena* arena) {
    if (!arena) return;
    // The arena's trigger instances leave the groups before its memory goes; the Challenge group
    // posts the exits of skaters still inside them.
    for (auto it = arena->Begin(kAssetType_WorldTriggerFull); it.Asset(); it.Next(kAssetType_WorldTriggerFull)) {
        const auto* trigger = static_cast<const didarez::tTriggerInstance*>(it.Asset()->mAssetData);
        if (mTriggerVolumeManager) mTriggerVolumeManager->RemoveTriggerVolume(trigger);
        if (mChallengeSystem) mChallengeSystem->RemoveTriggerVolume(trigger);
    }
    for (auto it = arena->Begin(kAssetType_SplineList); it.Asset(); it.Next(kAssetType_SplineList))
        Physics::GrindData::RemoveSplineData(it.Asset()->mAssetID);
    for (auto it = arena->Begin(kAssetType_EnviroInstance); it.Asset(); it.Next(kAssetType_EnviroInstance))
        if (mWorld) mWorld->RemoveAssembly(arena->mRwArena, static_cast<const didarez::tInstance*>(it.Asset()->mAssetData));
    MovableObjectsManager* objects = mWorld ? mWorld->GetMovableObjectsManager() : nullptr;
    for (auto it = arena->Begin(kAssetType_DMO); it.Asset(); it.Next(kAssetType_DMO))
        if (objects && mAssets) objects->RemoveObject(mAssets->GetRegistryObject<didarez::tDMO>(it.Asset()->mAssetID));
    for (auto it = arena->Begin(kAssetType_WorldPainterLayer); it.Asset(); it.Next(kAssetType_WorldPainterLayer))
        if (mLayerMan) mLayerMan->UnRegisterStreamedTile(it.Asset()->mAssetID);
}

// The spawn at the level's freeskate point. While the location manager does not know the point
// it answers its default for unknown names; then the list's first location stands in for it.
void Simulation::Implementation::SpawnAtFreeskateLocator(const didarez::tLocationDescData& list) {
    if (!mLocationMan || !mWorld) return;
    const char* locator = BE::GameBackEnd::GetFreeskateLocator();
    CommandMatrix where = mLocationMan->GetSpawnLocation(locator, 0);
    if (SameMatrix(where, cLocationManager::DefaultSpawnLocation(0))) {
        const didarez::tLocationDesc* first = list.m_LocationDescs.get();
        if (!first) return;
        where = ToMatrix(first->m_TransformMatrix);
        if (!mReportedUnknownLocator)
            OSReport("Simulation: no \"%s\" in the level; player 0 spawns at the first listed location\n", locator);
        mReportedUnknownLocator = true;
    }
    CallTrace("SimWorld::AddSkater");
    mWorld->AddSkater(mAnimMan, where);
    if (BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>()) {
        game->mMustSetDefaultSessionMarker = true;
        game->mSessionMarkerLocation = where;
    }
}

// ---- the facade ----

Simulation::~Simulation() { Purge(); }

Challenge::VykChallengeSystem* Simulation::GetChallengeSystem() {
    Simulation* simulation = dizov::SingletonHolder<Simulation>::Get();
    return simulation ? simulation->GetChallenges() : nullptr;
}

void Simulation::Init(DataSystem::DataMan* dataMan, Zadivo::PlaybackDataManager* playback, float updateRate,
                      Broadcaster* sim, Broadcaster* pres, cVykAssetManager* assets) {
    CallTrace("Simulation::Init");
    Purge();
    if (!sim || !pres) {
        OSReport("Simulation: no broadcasters; the simulation is not built\n");
        return;
    }
    if (!assets) assets = GetGameAssetManager();
    mImpl = NewSim<Implementation>("Simulation::Implementation", *this, dataMan, playback, updateRate, *sim, *pres, assets);
    if (mImpl) mImpl->Init();
}

void Simulation::Purge() {
    if (!mImpl) return;
    CallTrace("Simulation::Purge");
    dizov::Delete(mImpl);
    mImpl = nullptr;
}

void Simulation::Simulate(float dt) {
    CallTrace("Simulation::Simulate");
    if (mImpl) mImpl->Simulate(dt);
}

Zadivo::PlaybackDataManager* Simulation::GetPlaybackDataManager() const {
    return mImpl && mImpl->mAnimMan ? mImpl->mAnimMan->mPlaybackDataManager : nullptr;
}
uint32_t Simulation::GetGameTick() const { return mImpl ? mImpl->mTick : 0; }
float Simulation::GetCurrentUpdateRate() const { return mImpl ? mImpl->mCurrentUpdateRate : kNormalUpdateRate; }
int32_t Simulation::GetRequestedTimerHz() const { return mImpl ? mImpl->mRequestedTimerHz : 60; }
float Simulation::GetLastStepSeconds() const { return mImpl ? mImpl->mLastStepSeconds : 0.0f; }
Broadcaster* Simulation::GetBroadcaster() const { return mImpl ? &mImpl->mSimBroadcaster : nullptr; }
SimWorld* Simulation::GetSimWorld() const { return mImpl ? mImpl->mWorld : nullptr; }
Challenge::VykChallengeSystem* Simulation::GetChallenges() const { return mImpl ? mImpl->mChallengeSystem : nullptr; }
cTriggerVolumeManager* Simulation::GetTriggerVolumeManager() const { return mImpl ? mImpl->mTriggerVolumeManager : nullptr; }
NISManager* Simulation::GetNISManager() const { return mImpl ? mImpl->mNISMan : nullptr; }
CommandManager* Simulation::GetCommandManager() const { return mImpl ? mImpl->mCommandMan : nullptr; }
Anim::AnimManager* Simulation::GetAnimationManager() const { return mImpl ? mImpl->mAnimMan : nullptr; }
EntityManager* Simulation::GetEntityManager() const { return mImpl ? mImpl->mEntityManager : nullptr; }
StateGraph::Cache* Simulation::GetStateGraphCache() const { return mImpl ? mImpl->mStateCache : nullptr; }
Camera::CameraManager* Simulation::GetCameraManager() const { return mImpl ? mImpl->mCameraManager : nullptr; }
SkaterManager* Simulation::GetSkaterManager() const { return mImpl ? mImpl->mSkaterManager : nullptr; }
const SkaterProvideable* Simulation::GetSkaterProvideable() const {
    return mImpl ? mImpl->mSkaterProvideable : nullptr;
}
cLocationManager* Simulation::GetLocationManager() const { return mImpl ? mImpl->mLocationMan : nullptr; }
cVykAssetManager* Simulation::GetAssetManager() const { return mImpl ? mImpl->mAssets : nullptr; }
TransitionManager* Simulation::GetTransitionManager() const { return mImpl ? &mImpl->mTransitionManager : nullptr; }
DataSystem::DataMan* Simulation::GetDataMan() const { return mImpl ? mImpl->mDataMan : nullptr; }
MovableObjectsInputManager* Simulation::GetMovableObjectsInputManager() const { return mImpl ? mImpl->mMOInputMan : nullptr; }
WorldPainter::LayerMan* Simulation::GetWorldPainter() const { return mImpl ? mImpl->mLayerMan : nullptr; }

}  // namespace Vyk
