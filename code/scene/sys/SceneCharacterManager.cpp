#include "code/scene/sys/SceneCharacterManager.h"

#include "code/scene/sys/SceneLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Vyk::Scene {

SceneCharacter::SceneCharacter(SceneCharacterManager& manager, uint32_t slot, const char* schemaName, const char* animDBName,
                               const char* animName)
    : mManager(manager), mManagerIndex(slot), mSchemaName(schemaName ? schemaName : ""),
      mAnimDBName(animDBName ? animDBName : ""), mAnimPlayName(animName ? animName : "") {
    mCharacterAnim = new (dizov::kMemCategory_Scene, "SceneCharacterAnim", 0)
        SceneCharacterAnim(*this, mAnimDBName.c_str(), mAnimPlayName.c_str());
}

SceneCharacter::~SceneCharacter() {
    mManager.Forget(*this);
    dizov::Delete(mCharacterAnim);
}

void SceneCharacter::SetTime(float seconds) {
    mTime = seconds;
    if (!mCharacterAnim) return;
    mCharacterAnim->SetAnimToTime(seconds);
    mCharacterAnim->EvalCurrAnim();
}

void SceneCharacter::AddTime(float seconds) {
    mTime += seconds;
    if (!mCharacterAnim) return;
    mCharacterAnim->AddTime(seconds);
    mCharacterAnim->EvalCurrAnim();
}

SceneMatrix44 SceneCharacter::GetObjectTransform() const {
    ISceneCharacterModels* models = mManager.GetModels();
    return models && mManager.HasModel(mManagerIndex) ? models->GetLocalToWorldMatrix(mManagerIndex) : mObjectTransform;
}

void SceneCharacter::SetObjectTransform(const SceneMatrix44& transform) {
    mObjectTransform = transform;
    ISceneCharacterModels* models = mManager.GetModels();
    if (models && mManager.HasModel(mManagerIndex)) models->SetLocalToWorldMatrix(mManagerIndex, transform);
}

// The new animation starts from its set-up pose until the next time change.
void SceneCharacter::SwapAnimation(const char* animDBName, const char* animName) {
    mAnimDBName = animDBName ? animDBName : "";
    mAnimPlayName = animName ? animName : "";
    dizov::Delete(mCharacterAnim);  // its playback data first, so the new one's key is free
    mCharacterAnim = new (dizov::kMemCategory_Scene, "SceneCharacterAnim", 0)
        SceneCharacterAnim(*this, mAnimDBName.c_str(), mAnimPlayName.c_str());
}

const void* SceneCharacter::GetAnimImage(const char* animDBName, uint32_t& size) const {
    return mManager.GetLoader().GetAnimLoaderData(animDBName, &size);
}

const AnimCmdSys::Matrix* SceneCharacter::GetInvBindPose(uint32_t& count) const {
    count = 0;
    ISceneCharacterModels* models = mManager.GetModels();
    return models && mManager.HasModel(mManagerIndex) ? models->GetInvBindPose(mManagerIndex, count) : nullptr;
}

Zadivo::PlaybackDataManager* SceneCharacter::GetPlaybackDataManager() const {
    ISceneCharacterModels* models = mManager.GetModels();
    return models ? models->GetPlaybackDataManager() : nullptr;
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

void SceneCharacterManager::SetModels(ISceneCharacterModels* models) {
    if (models == mModels) return;
    for (uint32_t i = 0; i < kMaxCharacters; ++i) RemoveCharacterRenderable(i);
    mModels = models;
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
    if (!character->IsAnimValid() ||
        !InstanceCharacterRenderable(uint32_t(slot), schemaName, mLoader.GetSchemaAssetID(sceneHash, schemaName),
                                     character->GetCharacterAnim()->GetHierarchy())) {
        dizov::Delete(character);  // its destructor empties the slot
        return nullptr;
    }
    return character;
}

bool SceneCharacterManager::InstanceCharacterRenderable(uint32_t slot, const char* schemaName, assman::cAssetID asset,
                                                        const Zadivo::HierarchyData* skeleton) {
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
    if (!mModels->CreateModel(slot, asset, kEntityTypeNISCharacter, skeleton)) return false;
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

const AnimCmdSys::Matrix* SceneCharacterManager::GetSkaterBoneBuffer(uint32_t slot, uint32_t* count, bool* skinning) const {
    const SceneCharacter* character = GetCharacter(slot);
    SceneCharacterAnim* anim = character && character->IsAnimValid() ? character->GetCharacterAnim() : nullptr;
    if (count) *count = anim ? uint32_t(anim->GetNbBones()) : 0;
    if (skinning) *skinning = anim && anim->PosedWithInvBind();
    return anim ? anim->GetPoseBuffer().Get() : nullptr;
}

SceneMatrix44 SceneCharacterManager::GetLocalToWorldMatrix(uint32_t slot) const {
    const SceneCharacter* character = GetCharacter(slot);
    return character ? character->GetObjectTransform() : SceneMatrix44{};
}

void SceneCharacterManager::Forget(const SceneCharacter& character) {
    const uint32_t slot = character.GetManagerIndex();
    if (slot >= kMaxCharacters || mSceneCharacters[slot] != &character) return;  // the manager was purged since
    RemoveCharacterRenderable(slot);
    mSceneCharacters[slot] = nullptr;
}

}  // namespace Vyk::Scene
