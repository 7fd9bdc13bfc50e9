#pragma once
// The skaters of the running simulation: command receiver 1, which turns the player commands
// (spawn, unspawn, teleport, wipe-out, pin, set transform, ghost and AI spawn) into actors, keeps
// them sorted by player index, runs their three update phases each step, follows the local
// player, tells up to 10 observers when skaters come, go or the local one changes, and drives the
// local skater's rumble. Player indices are 0 to 3: a spawn for any other index creates nothing.
// Simulation task only.

#include <cstdint>

#include "code/entity/Actor.h"
#include "code/entity/RumbleManager.h"
#include "command/Command.h"
#include "command/CommandManager.h"
#include "interfaces/SkaterInterfaces.h"
#include "scaffold/Observable.h"
#include "skater/SkaterAnim.h"
#include "trigger/TriggerTester.h"

namespace Vyk {

class EntityManager;
class IPhysicalWorldServices;
class INetworkGameQuery;
class INetworkGameCollisionQuery;
class Simulation;

class SkaterManager : public ISkaterManager,
                      public ICommandReceiver,
                      public Observable<ISkaterObserver, 10>,
                      public cTriggerTesterManager {
public:
    static constexpr uint32_t kMaxSkaters = 4;
    static constexpr float kStepSeconds = 1.0f / 60.0f;

    // Registers as receiver 1. Without a simulation the actors go without its services.
    explicit SkaterManager(CommandManager* commands, const Simulation* simulation = nullptr);
    ~SkaterManager() override;  // unregisters, then purges
    SkaterManager(const SkaterManager&) = delete;
    SkaterManager& operator=(const SkaterManager&) = delete;

    void Init();   // records itself for the skater library, caches both graphs, the shared animation
    void Purge();  // Reset, then releases what Init recorded
    void Reset();  // destroys players 0 to 3
    void SetEntityManager(EntityManager* entities) { mEntityManager = entities; }  // spawned actors go in

    void UpdateAnimation(uint32_t flags);
    void UpdatePhysics(uint32_t flags);
    void PostUpdate(uint32_t flags);

    // A new actor at `where`; nothing (false) when the index has one or lies outside 0 to 3.
    bool SpawnPlayer(int32_t index, const Actor::Matrix& where);
    void DestroyPlayer(int32_t index);
    void TeleportPlayer(int32_t index, const Actor::Matrix& where, Skater::FootForward foot);
    void SpawnAi() {}
    void SpawnGhost() {}
    bool HasGhost() const { return false; }  // SpawnGhost makes none
    int32_t GetLocalSimIndex() const { return mLocalIndex; }

    // ISkaterManager
    uint32_t GetCount() const override { return mCount; }
    Actor* GetActor(uint32_t position) override { return position < mCount ? mSkaterList[position] : nullptr; }
    const Actor* GetActor(uint32_t position) const override {
        return position < mCount ? mSkaterList[position] : nullptr;
    }
    const Actor* GetLocal() const override { return mLocal; }
    const Actor* FindByIndex(int32_t index) const override;
    Actor* FindByIndex(int32_t index) override;
    int32_t GetLocalIndex() const override { return mLocalIndex; }
    void SetLocalIndex(int32_t index) override;
    bool IsInAnOnlineGame() const override { return false; }
    Skater::GestureTrickMapping& GetGestureTrickMapping() override { return mGestureTrickMapping; }
    Skater::SkaterAnimShared& GetSkaterAnimShared() override { return mSkaterAnimShared; }

    // ICommandReceiver
    void OnCommand(const Command& command) override;
    uint32_t GetReceiverID() const override { return kSkaterManagerReceiverID; }

    // cTriggerTesterManager
    uint32_t GetTesterCount() const override { return GetCount(); }
    const cTriggerTester* GetTester(uint32_t index) const override { return GetActor(index); }
    const cTriggerTester* GetLocalTester() const override { return GetLocal(); }

    Input::RumbleManager& GetRumbleManager() { return mRumbleManager; }

    IPhysicalWorldServices* mIPhysWorldServices = nullptr;
    INetworkGameQuery* mINetworkGameQuery = nullptr;
    INetworkGameCollisionQuery* mINetworkGameCollisionQuery = nullptr;
    // Handed to every actor spawned after they are set (not owned; null: the actor's own parts).
    IActorPhysicsMaker* mPhysicsMaker = nullptr;
    IActorAnimationSource* mAnimationSource = nullptr;

private:
    void InitPlayer(Actor* actor);
    void UpdateLocalPlayer();
    void Sort();
    // Resets the movable objects when one lies on the short vertical segment above the position.
    void TestAndResetMoveableObjects(const Actor::Vector3& position);

    const Simulation* mSimulation;
    Actor* mSkaterList[kMaxSkaters] = {};
    uint32_t mCount = 0;
    const Actor* mLocal = nullptr;
    int32_t mLocalIndex = -1;
    CommandManager* mCommandManagerRef;
    EntityManager* mEntityManager = nullptr;
    Skater::GestureTrickMapping mGestureTrickMapping;
    Skater::SkaterAnimShared mSkaterAnimShared;
    Input::RumbleManager mRumbleManager;
};

}  // namespace Vyk
