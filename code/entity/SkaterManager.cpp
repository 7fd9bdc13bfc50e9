#include "code/entity/SkaterManager.h"

#include "code/entity/EntityManager.h"
#include "command/Command.h"
#include "scaffold/CallTrace.h"

namespace Vyk {

SkaterManager::SkaterManager(CommandManager* commands) : mCommandManager(commands) {
    if (mCommandManager) mCommandManager->RegisterReceiver(this);
}

SkaterManager::~SkaterManager() {
    if (mCommandManager) mCommandManager->UnregisterReceiver(this);
    for (uint32_t i = 0; i < kMaxSkaters; ++i)
        if (mSpawned[i] && mEntityManager) mEntityManager->Remove(&mActors[i]);
}

void SkaterManager::Init() { CallTrace("SkaterManager::Init"); }
void SkaterManager::UpdateAnimation(uint32_t) { CallTrace("SkaterManager::UpdateAnimation"); }
void SkaterManager::UpdatePhysics(uint32_t) { CallTrace("SkaterManager::UpdatePhysics"); }
void SkaterManager::PostUpdate(uint32_t) { CallTrace("SkaterManager::PostUpdate"); }

bool SkaterManager::SpawnPlayer(Anim::AnimManager*, int32_t index, const Actor::Matrix& where) {
    CallTrace("SkaterManager::SpawnPlayer");
    if (index < 0 || uint32_t(index) >= kMaxSkaters) return false;
    Actor& actor = mActors[index];
    actor.mPlayerIndex = index;
    actor.mTransform = where;
    actor.mVelocity = Actor::Vector3(0, 0, 0);
    if (!mSpawned[index]) {
        mSpawned[index] = true;
        ++mCount;
        if (mEntityManager) mEntityManager->Add(&actor);
    }
    return true;
}

Actor* SkaterManager::GetByIndex(uint32_t position) {
    for (uint32_t i = 0; i < kMaxSkaters; ++i)
        if (mSpawned[i] && position-- == 0) return &mActors[i];
    return nullptr;
}

const cTriggerTester* SkaterManager::GetTester(uint32_t index) const {
    for (uint32_t i = 0; i < kMaxSkaters; ++i)
        if (mSpawned[i] && index-- == 0) return &mActors[i];
    return nullptr;
}

Actor* SkaterManager::GetByPlayerIndex(int32_t index) {
    if (index < 0 || uint32_t(index) >= kMaxSkaters || !mSpawned[index]) return nullptr;
    return &mActors[index];
}

void SkaterManager::OnCommand(const Command& command) {
    CallTrace("SkaterManager::OnCommand");
    ++mCommands;
    if (command.mType == kCommand_PlayerSpawn) {
        PlayerSpawnData spawn;
        command.GetData(spawn);
        SpawnPlayer(nullptr, spawn.mPlayerIndex, spawn.mWhere);
    }
}

}  // namespace Vyk
