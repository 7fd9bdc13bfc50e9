#include "code/entity/SkaterManager.h"

#include <new>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "Zadivo/PlaybackData.h"
#include "code/entity/EntityManager.h"
#include "code/sim/Simulation.h"
#include "code/sim/movableobjects/MovableObjectsManager.h"
#include "code/sim/world/SimWorld.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "command/Command.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "interfaces/PhysicalWorldServices.h"
#include "scaffold/CallTrace.h"
#include "platform/os/OSReport.h"
#include "skater/SkaterLibrary.h"
#include "vykactiongraph/ActionGraph.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykmotiongraph/MotionGraph.h"
#include "vykstatecore/Cache.h"

namespace Vyk {

namespace {

constexpr Util::FastString<36> kSkaterPlaybackName{"Skater"};

bool IsPlayerIndex(int32_t index) { return index >= 0 && uint32_t(index) < SkaterManager::kMaxSkaters; }

// The pose command system of a player's "Skater" playback data, or null.
AnimCmdSys::AnimCommandSystem* PoseCommands(const Simulation* simulation, int32_t player) {
    Zadivo::PlaybackDataManager* manager = simulation ? simulation->GetPlaybackDataManager() : nullptr;
    Zadivo::PlaybackData* playback = manager ? manager->GetPlaybackData(kSkaterPlaybackName, player) : nullptr;
    return playback ? playback->mACS : nullptr;
}

}  // namespace

SkaterManager::SkaterManager(CommandManager* commands, const Simulation* simulation)
    : mSimulation(simulation), mCommandManagerRef(commands) {
    if (mCommandManagerRef) mCommandManagerRef->RegisterReceiver(this);
}

SkaterManager::~SkaterManager() {
    if (mCommandManagerRef) mCommandManagerRef->UnregisterReceiver(this);
    Purge();
}

void SkaterManager::Init() {
    CallTrace("SkaterManager::Init");
    // The simulation's broadcaster exists from its Init on, not while it builds this manager.
    Input::RumbleManager::Broadcaster* broadcaster = mSimulation ? mSimulation->GetBroadcaster() : nullptr;
    mRumbleManager.SetBroadcaster(broadcaster);
    Skater::InitSkaterManager(this);
    Skater::InitEventBroadcaster(broadcaster);
    // Loaded once here so that every actor's controllers find both graphs cached.
    if (StateGraph::Cache* cache = mSimulation ? mSimulation->GetStateGraphCache() : nullptr) {
        cache->Load(ActionGraph::kGraphName, false);
        cache->Load(MotionGraph::kGraphName, false);
    }
    Zadivo::PlaybackDataManager* playback = mSimulation ? mSimulation->GetPlaybackDataManager() : nullptr;
    // A missing tree leaves its values 0 and its recover point at (0, 0); the game still runs.
    if (const uint32_t missing = mSkaterAnimShared.Init(playback ? playback->GetPlaybackData(kSkaterPlaybackName, 0) : nullptr))
        OSReport("SkaterManager: %u push or recover trees missing from \"Skater\"\n", missing);
}

void SkaterManager::Purge() {
    Reset();
    Skater::DeInitEventBroadcaster();
    Skater::DeInitZoltVykSimManager();
    if (Skater::gpSkaterManager == this) Skater::DeInitSkaterManager();
}

void SkaterManager::Reset() {
    for (int32_t index = 0; index < int32_t(kMaxSkaters); ++index) DestroyPlayer(index);
}

void SkaterManager::UpdateAnimation(uint32_t flags) {
    CallTrace("SkaterManager::UpdateAnimation");
    for (uint32_t i = 0; i < mCount; ++i) {
        Actor& actor = *mSkaterList[i];
        if ((actor.GetFlags() & flags) == 0) continue;
        actor.GenerateActionGraphIntents();
        actor.SetUpAnimation(kStepSeconds);
        actor.DispatchBodyAnim(kStepSeconds);
    }
}

void SkaterManager::UpdatePhysics(uint32_t flags) {
    CallTrace("SkaterManager::UpdatePhysics");
    for (uint32_t i = 0; i < mCount; ++i) {
        Actor& actor = *mSkaterList[i];
        // Every actor's poses are synchronised, selected or not.
        if (AnimCmdSys::AnimCommandSystem* poses = PoseCommands(mSimulation, actor.GetPlayerID())) poses->Sync();
        if ((actor.GetFlags() & flags) != 0) actor.SetUpPhysics(kStepSeconds);
    }
}

void SkaterManager::PostUpdate(uint32_t flags) {
    CallTrace("SkaterManager::PostUpdate");
    for (uint32_t i = 0; i < mCount; ++i)
        if ((mSkaterList[i]->GetFlags() & flags) != 0) mSkaterList[i]->PostPhysicsUpdate();
    if (!mLocal || (mLocal->GetFlags() & flags) == 0 || mLocal->GetAIController()) return;
    if (const Physics::PhysOut* out = mLocal->GetPhysOut()) mRumbleManager.Update(*out, mLocal->GetPlayerID());
}

const Actor* SkaterManager::FindByIndex(int32_t index) const {
    for (uint32_t i = 0; i < mCount; ++i)
        if (mSkaterList[i]->GetPlayerID() == index) return mSkaterList[i];
    return nullptr;
}

Actor* SkaterManager::FindByIndex(int32_t index) {
    return const_cast<Actor*>(static_cast<const SkaterManager*>(this)->FindByIndex(index));
}

void SkaterManager::SetLocalIndex(int32_t index) {
    mLocalIndex = index;
    UpdateLocalPlayer();
}

void SkaterManager::UpdateLocalPlayer() {
    const Actor* local = FindByIndex(mLocalIndex);
    if (local == mLocal) return;
    mLocal = local;
    Notify(&ISkaterObserver::OnLocalSkaterChanged, mLocal);
}

void SkaterManager::InitPlayer(Actor* actor) {
    Notify(&ISkaterObserver::OnSkaterCreated, static_cast<const Actor*>(actor));
    UpdateLocalPlayer();
}

void SkaterManager::Sort() {
    for (uint32_t i = 1; i < mCount; ++i) {
        Actor* actor = mSkaterList[i];
        uint32_t j = i;
        for (; j > 0 && mSkaterList[j - 1]->GetPlayerID() > actor->GetPlayerID(); --j) mSkaterList[j] = mSkaterList[j - 1];
        mSkaterList[j] = actor;
    }
}

bool SkaterManager::SpawnPlayer(int32_t index, const Actor::Matrix& where) {
    if (!IsPlayerIndex(index) || FindByIndex(index)) return false;
    TestAndResetMoveableObjects(where.wAxis);
    ActorServices services;
    services.mPhysicalWorld = mIPhysWorldServices;
    services.mNetworkGame = mINetworkGameQuery;
    services.mNetworkGameCollision = mINetworkGameCollisionQuery;
    services.mSkaters = this;
    services.mSimulation = mSimulation;
    services.mPhysicsMaker = mPhysicsMaker;
    services.mAnimationSource = mAnimationSource;
    Actor* actor = new (dizov::kMemCategory_Sim, "Actor", 0) Actor(where, index, FLAG_Simulation, services);
    if (!actor) return false;
    mSkaterList[mCount++] = actor;
    if (mEntityManager) mEntityManager->Add(actor);
    Sort();
    InitPlayer(actor);
    return true;
}

void SkaterManager::DestroyPlayer(int32_t index) {
    Actor* actor = FindByIndex(index);
    if (!actor) return;
    if (mEntityManager) {
        for (uint32_t before = mEntityManager->GetCount() + 1; mEntityManager->GetCount() < before;) {
            before = mEntityManager->GetCount();
            mEntityManager->Remove(actor);
        }
    }
    for (uint32_t i = 0; i < mCount; ++i) {
        if (mSkaterList[i] != actor) continue;
        mSkaterList[i] = mSkaterList[--mCount];
        mSkaterList[mCount] = nullptr;
        break;
    }
    Sort();
    UpdateLocalPlayer();
    Notify(&ISkaterObserver::OnSkaterDestroyed, static_cast<const Actor*>(actor));
    dizov::Delete(actor);
}

void SkaterManager::TeleportPlayer(int32_t index, const Actor::Matrix& where, Skater::FootForward foot) {
    Actor* actor = FindByIndex(index);
    if (!actor) return;
    TestAndResetMoveableObjects(where.wAxis);
    actor->SpawnFootForwardStance(foot);
    actor->Teleport(where);
}

void SkaterManager::TestAndResetMoveableObjects(const Actor::Vector3& position) {
    if (!mIPhysWorldServices) return;
    const Actor::Vector3 a = position + Actor::Vector3(0.0f, 0.2f, 0.0f);
    const Actor::Vector3 b = a + Actor::Vector3(0.0f, 1.4f, 0.0f);
    if (!mIPhysWorldServices->DoMovableLineTest(b, a, 0.2f)) return;
    SimWorld* world = mSimulation ? mSimulation->GetSimWorld() : nullptr;
    if (MovableObjectsManager* objects = world ? world->GetMovableObjectsManager() : nullptr) objects->ResetAllObjects();
}

void SkaterManager::OnCommand(const Command& command) {
    switch (command.mType) {
        case kCommand_PlayerSpawn: {
            PlayerSpawnData data;
            command.GetData(data);
            DestroyPlayer(data.mPlayerIndex);
            SpawnPlayer(data.mPlayerIndex, data.mWhere);
            break;
        }
        case kCommand_PlayerUnSpawn: {
            PlayerUnSpawnData data;
            data.mPlayerIndex = -1;
            command.GetData(data);
            DestroyPlayer(data.mPlayerIndex);
            Challenge::VykChallengeSystem* challenges =
                mSimulation ? mSimulation->GetChallenges() : Simulation::GetChallengeSystem();
            if (data.mDisconnected != 0 && challenges) {
                cMsgPlayerDisconnected message(data.mPlayerIndex);
                challenges->EventBroadcaster.Post(message);
            }
            break;
        }
        case kCommand_PlayerTeleport: {
            PlayerTeleportData data;
            command.GetData(data);
            TeleportPlayer(data.mPlayerIndex, data.mWhere, data.mFootForward);
            break;
        }
        case kCommand_PlayerWipeout: {
            PlayerWipeoutData data;
            command.GetData(data);
            if (Actor* actor = FindByIndex(data.mPlayerIndex)) actor->SetManualWipeOut();
            break;
        }
        case kCommand_PlayerPin: {
            PlayerPinData data;
            command.GetData(data);
            if (Actor* actor = FindByIndex(data.mPlayerIndex)) actor->SetForceBrake(data.mPin != 0);
            break;
        }
        case kCommand_PlayerSetTransform: {
            PlayerSetTransformData data;
            command.GetData(data);
            if (Actor* actor = FindByIndex(data.mPlayerIndex)) actor->SetTransform(data.mTransform);
            break;
        }
        case kCommand_GhostSpawn: {
            GhostSpawnData data;
            command.GetData(data);
            DestroyPlayer(0);
            SpawnGhost();
            break;
        }
        case kCommand_AiSpawn: {
            AiSpawnData data;
            command.GetData(data);
            DestroyPlayer(data.mPlayerIndex);
            SpawnAi();
            break;
        }
        case kCommand_AiUnSpawn: {
            AiUnSpawnData data;
            command.GetData(data);
            DestroyPlayer(data.mPlayerIndex);
            break;
        }
        default: break;
    }
    UpdateLocalPlayer();
}

}  // namespace Vyk
