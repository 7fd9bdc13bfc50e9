#include "code/sim/world/SimWorld.h"

#include <cstring>
#include <new>

#include "assets/VykAssetManager.h"
#include "code/entity/SkaterManager.h"
#include "code/physics/GrabSplineQueryManager.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/sim/Simulation.h"
#include "code/sim/world/StaticAssembly.h"
#include "dataman/DataMan.h"
#include "didarez/WorldRender.h"
#include "dizov/XAllocator.h"
#include "physgrindcollision/GrindData.h"
#include "physlowlevel/Jungle.h"
#include "event/EventQueues.h"
#include "eventsys/EventSys.h"
#include "physout/PhysicsOutput.h"
#include "physsystems/TrajectorySelector.h"
#include "physskateboard/SkateboardBody.h"
#include "physskeleton/SkeletonBody.h"
#include "phystypes/IPhysical.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "scaffold/Inventory.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/Assembly.h"

namespace Vyk {

namespace {

using Attrib::Gen::kDefaultCollectionKey;

zt::IResourceAllocator* PhysicsAllocator() {
    return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Physics);
}

template <typename T, typename... Args> T* NewPhysics(const char* name, Args&&... args) {
    return new (dizov::kMemCategory_Physics, name, 0) T(static_cast<Args&&>(args)...);
}

template <typename T> void DeletePhysics(T* p) { dizov::Delete(p); }

}  // namespace

// ---- the facade ----

SimWorld::~SimWorld() { Purge(); }

bool SimWorld::Init(SkaterManager* skaters, const Services& services) {
    Purge();
    mImpl = NewPhysics<Implementation>("SimWorld::Implementation", services);
    if (mImpl && !mImpl->IsReady()) Purge();
    if (!mImpl) {
        OSReport("SimWorld: the physics world could not be made; the world does not step\n");
        return false;
    }
    mImpl->Init(skaters);
    return true;
}

void SimWorld::Purge() {
    DeletePhysics(mImpl);
    mImpl = nullptr;
}

void SimWorld::Update() {
    if (mImpl) mImpl->Update();
}

void SimWorld::AddSkater(Anim::AnimManager*, const CommandMatrix& where) {
    SkaterManager* skaters = mImpl ? mImpl->GetSkaterManager() : nullptr;
    if (!skaters) return;
    skaters->SpawnPlayer(0, where);
    skaters->SetLocalIndex(0);
}

void SimWorld::AddAssembly(zt::core::arena::Arena* arena, const didarez::tInstance* instance) {
    if (mImpl) mImpl->AddAssembly(arena, instance);
}

void SimWorld::RemoveAssembly(zt::core::arena::Arena* arena, const didarez::tInstance* instance) {
    if (mImpl) mImpl->RemoveAssembly(arena, instance);
}

Physics::IIsland* SimWorld::GetIsland() { return mImpl ? mImpl->GetJungle() : nullptr; }
Physics::Predictor* SimWorld::GetPredictor() { return mImpl ? mImpl->GetPredictor() : nullptr; }
Physics::iGrabSplineQueryManager* SimWorld::GetGrabSplineQueryManager() {
    return mImpl ? mImpl->GetGrabSplineQueryManager() : nullptr;
}
Actor* SimWorld::GetActor() {
    SkaterManager* skaters = mImpl ? mImpl->GetSkaterManager() : nullptr;
    return skaters ? skaters->FindByIndex(skaters->GetLocalIndex()) : nullptr;
}
MovableObjectsManager* SimWorld::GetMovableObjectsManager() { return mImpl ? mImpl->GetMovableObjectsManager() : nullptr; }

// ---- the assembly list ----

void SimWorld::Implementation::AssemblyList::Reserve(uint32_t more) {
    const uint64_t wanted = uint64_t(mCount) + more;
    if (wanted > kAssembliesInPlace) mHeap.reserve(size_t(wanted - kAssembliesInPlace));
}

void SimWorld::Implementation::AssemblyList::PushBack(zt::physics::Assembly* assembly) {
    if (mCount < kAssembliesInPlace)
        mInPlace[mCount] = assembly;
    else
        mHeap.push_back(assembly);
    ++mCount;
}

void SimWorld::Implementation::AssemblyList::Erase(uint32_t i) {
    for (uint32_t j = i + 1; j < mCount; ++j) At(j - 1) = At(j);
    --mCount;
    if (mCount >= kAssembliesInPlace)
        mHeap.pop_back();
    else
        mInPlace[mCount] = nullptr;
}

// ---- the implementation ----

SimWorld::Implementation::Implementation(const Services& services)
    : mServices(services),
      mPhysicalCollection(nullptr, [](Physics::PhysicalCollection* p) { DeletePhysics(p); }),
      mGrabSplineQueryManager(nullptr, [](Physics::iGrabSplineQueryManager* p) { DeletePhysics(p); }),
      mAttributes(kDefaultCollectionKey, 0) {
    zt::collision::InitializeVTables();
    zt::collision::Volume::InitializeVTable();
    const Attrib::Gen::Vector4Value& g = mAttributes.gravity();
    const Physics::sJungleInit init{Physics::Vector3(float(g.x), float(g.y), float(g.z)), 20};
    mJungle = NewPhysics<Physics::Jungle>("Jungle", PhysicsAllocator(), init, false);
    mPhysicalCollection.reset(NewPhysics<Physics::PhysicalCollection>("PhysicalCollection"));
    mGrabSplineQueryManager.reset(NewPhysics<Physics::GrabSplineQueryManager>("GrabSplineQueryManager"));
    if (mJungle)
        mPredictor = NewPhysics<Physics::Predictor>("Predictor", static_cast<Physics::IIsland*>(mJungle),
                                                    Physics::Vector3(0.0f, Physics::kPredictionGravityY, 0.0f));
    mInventory = NewPhysics<Inventory>("Predictor");
    mPhysicsOutput = NewPhysics<Physics::PhysicsOutput>("PhysicsOutput");
    if (!mPhysicalCollection || !mGrabSplineQueryManager || !mPredictor || !mInventory || !mPhysicsOutput) {
        DeletePhysics(mJungle);  // not ready: the facade deletes the rest
        mJungle = nullptr;
    }
}

SimWorld::Implementation::~Implementation() {
    // Static collision first: its assemblies are in the physics world's ground pool.
    while (mAssemblies.size() > 0) {
        zt::physics::Assembly* assembly = mAssemblies[mAssemblies.size() - 1];
        mAssemblies.Erase(mAssemblies.size() - 1);
        ReleaseAssembly(assembly);
    }
    // The shared pointers handed out in Init go first; the skater manager is already gone (the
    // simulation deletes it before purging the world).
    if (Physics::TrajectorySelector::sPredictor == mPredictor) Physics::TrajectorySelector::sPredictor = nullptr;
    if (Physics::SkeletonBody::sInventory == mInventory) Physics::SkeletonBody::sInventory = nullptr;
    if (Physics::SkeletonBody::sCommandManager == mServices.commands) Physics::SkeletonBody::sCommandManager = nullptr;
    if (Physics::SkateboardBody::sCommandManager == mServices.commands) Physics::SkateboardBody::sCommandManager = nullptr;
    mMovableObjectsMan.Purge();  // its assemblies are in the ground pool too
    DeletePhysics(mJungle);
    DeletePhysics(mInventory);
    DeletePhysics(mPredictor);
    // The HUD's queued messages point into the output modules: deliver them while those live.
    EventSys::Flush(Events::Queues::eEQChallenge);
    DeletePhysics(mPhysicsOutput);
    zt::collision::Volume::ReleaseVTable();
    Physics::GrindData::ShutDown();
}

void SimWorld::Implementation::Init(SkaterManager* skaters) {
    mSkaterManager = skaters;
    if (mSkaterManager) {
        mSkaterManager->mIPhysWorldServices = this;
        mSkaterManager->mINetworkGameQuery = this;
        mSkaterManager->mINetworkGameCollisionQuery = this;
    }
    Physics::SkateboardBody::sCommandManager = mServices.commands;
    Physics::SkeletonBody::sCommandManager = mServices.commands;
    Physics::SkeletonBody::sInventory = mInventory;
    Physics::GrindData::Init();
    Physics::GrindData::sGameAssetManager = mServices.assets;
    Physics::TrajectorySelector::sPredictor = mPredictor;
    mSkaterQueries = SkaterManagerQueries(mSkaterManager);
    mPhysicsOutput->Init(mServices.challengeBroadcaster, &mSkaterQueries);
    mMovableObjectsMan.Init(mJungle, mServices.layers, mServices.assets);
}

void SimWorld::Implementation::Update() {
    ++mSteps;
    if (mSkaterManager) {
        mSkaterManager->UpdateAnimation(Physics::FLAG_Simulation);
        mSkaterManager->UpdatePhysics(Physics::FLAG_Simulation);
    }
    Physics::PhysicalCollection& physicals = *mPhysicalCollection;
    bool anyWipingOut = false;
    for (Physics::IPhysical* physical : physicals) {
        physical->Update1_ProcessInput(physicals);
        physical->Update2_SystemLogic();
        physical->Update3_State();
        if (physical->GetIsWipingOut()) anyWipingOut = true;
    }
    CallTrace(anyWipingOut ? "Jungle::Step(wiping out)" : "Jungle::Step");
    mJungle->Step(anyWipingOut);

    const uint32_t tick = mServices.simulation ? mServices.simulation->GetGameTick() : 0;
    const uint32_t lastFrame = mServices.dataMan ? mServices.dataMan->GetLastFrameNumberWritten() : 0;
    for (Physics::IPhysical* physical : physicals) {
        physical->Update4_PostEngineAdjust();
        physical->Update5_ProcessOutput();
        Physics::PhysOutConditionerExternalInput input;
        input.mTick = tick;
        input.mVisualTick = tick;
        input.mLastFrameNumberWritten = lastFrame;
        if (BE::PlayersBackEnd* players = mServices.players) {
            const int32_t player = physical->GetPlayerID();
            input.mManualsAreConnectors = players->GetManualsAreConnectors(player);
            input.mResetSequence = players->PopResetSequence(player);
            input.mResetScoring = players->PopResetScoring(player);
            input.mIsMultiplierActive = players->GetMultiplierActive(player);
        }
        physical->UpdateConditioners(input);
    }
    if (mSkaterManager) mSkaterManager->PostUpdate(Physics::FLAG_Simulation);
    mPhysicsOutput->UpdateAll(Physics::FLAG_Simulation);
    mPredictor->Update();
    CallTrace("Jungle::ResolveContactSpyList");
    mJungle->ResolveContactSpyList();
    mMovableObjectsMan.DebugDraw();
}

void SimWorld::Implementation::AddAssembly(zt::core::arena::Arena* arena, const didarez::tInstance* instance) {
    const uint32_t count = CollisionMeshCount(instance);
    mAssemblies.Reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        zt::collision::Volume* volume = CollisionMeshVolume(arena, instance, i);
        if (!volume) continue;  // a triangle mesh or nothing: no static part to make
        // The world's box grows with each piece of the level's static collision.
        zt::collision::AABBox box;
        if (mServices.assets && volume->GetBBox(nullptr, 0, box)) mServices.assets->ExtendWorldBBox(box);
        zt::physics::Assembly* assembly = NewStaticAssembly(volume);
        if (!assembly) continue;
        mAssemblies.PushBack(assembly);
        if (!mJungle->mGroundPool.InsertAssembly(assembly, zt::physics::STATIC_BODY) && !mReportedGroundFull) {
            OSReport("SimWorld: the ground pool is full; further level collision does not collide\n");
            mReportedGroundFull = true;
        }
    }
}

void SimWorld::Implementation::RemoveAssembly(zt::core::arena::Arena* arena, const didarez::tInstance* instance) {
    const uint32_t count = CollisionMeshCount(instance);
    for (uint32_t m = 0; m < count; ++m) {
        const zt::collision::Volume* volume = CollisionMeshVolume(arena, instance, m);
        if (!volume) continue;
        for (uint32_t i = 0; i < mAssemblies.size();) {
            zt::physics::Assembly* assembly = mAssemblies[i];
            const zt::physics::AssemblyDefinition* definition = assembly->m_definition;
            if (definition && definition->m_partDef[0].m_volume == volume) {
                mAssemblies.Erase(i);  // the next entry moved to i: look at it next
                ReleaseAssembly(assembly);
            } else {
                ++i;
            }
        }
    }
}

void SimWorld::Implementation::ReleaseAssembly(zt::physics::Assembly* assembly) {
    mJungle->mGroundPool.RemoveAssembly(assembly);
    DeleteStaticAssembly(assembly);
}

bool SimWorld::Implementation::LineCollisionTestComprehensive(const WorldVector3& from, const WorldVector3& to,
                                                              zt::collision::VolumeLineSegIntersectResult* result,
                                                              uint32_t flags, float radius) const {
    return mJungle->LineCollisionTestComprehensive(from, to, result, flags, radius);
}

bool SimWorld::Implementation::DoMovableLineTest(const WorldVector3& from, const WorldVector3& to,
                                                 zt::collision::VolumeLineSegIntersectResult* result, float radius) const {
    return mJungle->DoMovableLineTest(from, to, result, radius);
}

bool SimWorld::Implementation::DoMovableLineTest(const WorldVector3& from, const WorldVector3& to, float radius) const {
    return mJungle->DoMovableLineTest(from, to, nullptr, radius);
}

bool SimWorld::Implementation::Add(Physics::IPhysical* physical) {
    if (mPhysicalCollection->Add(physical)) return true;
    if (physical && !mReportedPhysicalsFull)
        OSReport("SimWorld: a physics object past the %u the world holds is refused\n", Physics::PhysicalCollection::kMaxPhysicals);
    mReportedPhysicalsFull = mReportedPhysicalsFull || physical;
    return false;
}

void SimWorld::Implementation::Remove(Physics::IPhysical* physical) { mPhysicalCollection->Remove(physical); }

}  // namespace Vyk
