#include "code/scene/sys/SceneCharacterManager.h"

#include "code/scene/sys/SceneLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Vyk::Scene {

SceneCharacter::SceneCharacter(SceneCharacterManager& manager, uint32_t slot, const char* schemaName, const char* animDBName,
                               const char* animName)
    : mManager(manager), mManagerIndex(slot), mSchemaName(schemaName ? schemaName : ""),
      mAnimDBName(animDBName ? animDBName : ""), mAnimPlayName(animName ? animName : "") {}

SceneCharacter::~SceneCharacter() { mManager.Forget(*this); }

void SceneCharacter::SwapAnimation(const char* animDBName, const char* animName) {
    mAnimDBName = animDBName ? animDBName : "";
    mAnimPlayName = animName ? animName : "";
}

SceneCharacterManager::SceneCharacterManager(const SceneLoader& loader, ISceneCharacterModels* models)
    : mLoader(loader), mModels(models) {
    Init();
}

SceneCharacterManager::~SceneCharacterManager() { Purge(); }

void SceneCharacterManager::Init() {
    for (uint32_t i = 0; i < kMaxCharacters; ++i) {
        mSceneCharacters[i] = nullptr;
        mHasModel[i] = mRenderModelOwnerships[i] = false;
        mRenderModelSavedEntityTypes[i] = 0;
    }
}

void SceneCharacterManager::Purge() {
    for (uint32_t i = 0; i < kMaxCharacters; ++i) {
        RemoveCharacterRenderable(i);
        mSceneCharacters[i] = nullptr;
    }
}

int32_t SceneCharacterManager::FindFreeManagerIndex() const {
    for (uint32_t i = 0; i < kMaxCharacters; ++i)
        if (!mHasModel[i] && !mSceneCharacters[i]) return int32_t(i);
    return -1;
}

IEntity* SceneCharacterManager::InstanceCharacter(uint32_t sceneHash, const char* schemaName, const char* animDBName,
                                                  const char* animName) {
    if (!mLoader.GetAnimLoaderData(animDBName)) return nullptr;
    const int32_t slot = FindFreeManagerIndex();
    if (slot < 0) return nullptr;  // a ninth character: the scene plays without it
    auto* character = new (dizov::kMemCategory_Scene, "SceneCharacter", 0)
        SceneCharacter(*this, uint32_t(slot), schemaName, animDBName, animName);
    if (!character) return nullptr;
    mSceneCharacters[slot] = character;
    if (!InstanceCharacterRenderable(uint32_t(slot), schemaName, mLoader.GetSchemaAssetID(sceneHash, schemaName))) {
        dizov::Delete(character);  // its destructor empties the slot
        return nullptr;
    }
    return character;
}

bool SceneCharacterManager::InstanceCharacterRenderable(uint32_t slot, const char* schemaName, assman::cAssetID asset) {
    if (!mModels || slot >= kMaxCharacters || mHasModel[slot]) return false;
    const char* player = mModels->GetPlayerSchemaName();
    if (schemaName && player && std::string(schemaName) == player) {
        const int32_t saved = mModels->BorrowPlayerModel(slot, kEntityTypeNISCharacter);
        if (saved < 0) return false;
        mRenderModelSavedEntityTypes[slot] = saved;
        mRenderModelOwnerships[slot] = false;
        mHasModel[slot] = true;
        return true;
    }
    if (!mModels->CreateModel(slot, asset, kEntityTypeNISCharacter)) return false;
    mRenderModelOwnerships[slot] = true;
    mHasModel[slot] = true;
    return true;
}

void SceneCharacterManager::RemoveCharacterRenderable(uint32_t slot) {
    if (slot >= kMaxCharacters || !mHasModel[slot]) return;
    if (mModels) {
        if (mRenderModelOwnerships[slot]) mModels->ReleaseModel(slot);
        else mModels->ReturnPlayerModel(slot, mRenderModelSavedEntityTypes[slot]);
    }
    mHasModel[slot] = mRenderModelOwnerships[slot] = false;
}

void SceneCharacterManager::Forget(const SceneCharacter& character) {
    const uint32_t slot = character.GetManagerIndex();
    if (slot >= kMaxCharacters || mSceneCharacters[slot] != &character) return;  // the manager was purged since
    RemoveCharacterRenderable(slot);
    mSceneCharacters[slot] = nullptr;
}

}  // namespace Vyk::Scene
