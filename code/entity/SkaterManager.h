#pragma once
// The skaters of play, found by list position, by player index and as the local one, and the
// receiver of the player commands (id 1). The skater entity (listener, graphs, animation,
// physics) comes with its own work; until then a spawned player is an actor at its spawn
// transform, and every call is named on the call trace. Main thread.

#include <cstdint>

#include "code/entity/Actor.h"
#include "command/Command.h"
#include "command/CommandManager.h"
#include "trigger/TriggerTester.h"

namespace Anim {
class AnimManager;
}

namespace Vyk {

class EntityManager;
class IPhysicalWorldServices;
class INetworkGameQuery;
class INetworkGameCollisionQuery;

class SkaterManager : public ICommandReceiver, public cTriggerTesterManager {
public:
    static constexpr uint32_t kMaxSkaters = 4;

    explicit SkaterManager(CommandManager* commands);  // registers as receiver 1
    ~SkaterManager() override;
    SkaterManager(const SkaterManager&) = delete;
    SkaterManager& operator=(const SkaterManager&) = delete;

    void Init();
    void SetEntityManager(EntityManager* entities) { mEntityManager = entities; }  // spawned actors go in
    void UpdateAnimation(uint32_t flag);
    void UpdatePhysics(uint32_t flag);
    void PostUpdate(uint32_t flag);

    // Player `index` at `where` (again at the new place when it exists); false for an index
    // outside 0-3.
    bool SpawnPlayer(Anim::AnimManager* anim, int32_t index, const Actor::Matrix& where);
    void SetLocalIndex(int32_t index) { mLocalIndex = index; }
    int32_t GetLocalIndex() const { return mLocalIndex; }

    uint32_t GetCount() const { return mCount; }
    Actor* GetByIndex(uint32_t position);      // list position
    Actor* GetByPlayerIndex(int32_t index);
    Actor* GetLocal() { return GetByPlayerIndex(mLocalIndex); }

    // ICommandReceiver
    void OnCommand(const Command& command) override;
    uint32_t GetReceiverID() const override { return kSkaterManagerReceiverID; }
    uint32_t GetCommandCount() const { return mCommands; }

    // cTriggerTesterManager
    uint32_t GetTesterCount() const override { return mCount; }
    const cTriggerTester* GetTester(uint32_t index) const override;  // list position

    IPhysicalWorldServices* mIPhysWorldServices = nullptr;
    INetworkGameQuery* mINetworkGameQuery = nullptr;
    INetworkGameCollisionQuery* mINetworkGameCollisionQuery = nullptr;

private:
    CommandManager* mCommandManager;
    EntityManager* mEntityManager = nullptr;
    Actor mActors[kMaxSkaters];
    bool mSpawned[kMaxSkaters] = {};
    uint32_t mCount = 0;
    int32_t mLocalIndex = -1;
    uint32_t mCommands = 0;
};

}  // namespace Vyk
