#include "code/pres/SceneCharacterModels.h"

#include "code/assets/SkaterAssetManager.h"
#include "code/pres/PresentationImpl.h"
#include "code/pres/SkaterPresEntity.h"
#include "code/pres/restoreables/SkaterRestoreable.h"
#include "code/scene/sys/SceneManager.h"
#include "dizov/SingletonHolder.h"
#include "platform/os/OSReport.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrecipes/CharacterEntity.h"

namespace Vyk {

PresSceneCharacterModels::~PresSceneCharacterModels() {
    for (uint32_t i = 0; i < Scene::SceneCharacterManager::kMaxCharacters; ++i) ReleaseModel(i);
}

const char* PresSceneCharacterModels::GetPlayerSchemaName() const {
    const cSkaterAssetManager* skaters = dizov::SingletonHolder<cSkaterAssetManager>::Get();
    const CharacterAssetManager* recipes = dizov::SingletonHolder<CharacterAssetManager>::Get();
    if (!skaters || !recipes) return "";
    const assman::cAssetID id = skaters->GetSkaterAssetID();
    const char* name = recipes->EntityExists(id) ? recipes->GetSchemaName(id) : nullptr;
    return name ? name : "";
}

int32_t PresSceneCharacterModels::BorrowPlayerModel(uint32_t slot, int32_t newType) {
    if (slot >= Scene::SceneCharacterManager::kMaxCharacters || !mPresentation.mSkaterEntity) return -1;
    const int32_t saved = mPlayerEntityType;
    mPlayerEntityType = newType;
    mSlots[slot].borrowed = true;
    mSlots[slot].type = newType;
    return saved;
}

void PresSceneCharacterModels::ReturnPlayerModel(uint32_t slot, int32_t savedType) {
    if (slot >= Scene::SceneCharacterManager::kMaxCharacters || !mSlots[slot].borrowed) return;
    mPlayerEntityType = savedType;
    mSlots[slot] = Slot{};
}

bool PresSceneCharacterModels::CreateModel(uint32_t slot, assman::cAssetID asset, int32_t type,
                                           const Zadivo::HierarchyData* skeleton) {
    if (slot >= Scene::SceneCharacterManager::kMaxCharacters || mSlots[slot].owned || mSlots[slot].borrowed) return false;
    const CharacterAssetManager* recipes = dizov::SingletonHolder<CharacterAssetManager>::Get();
    Character::CharacterEntity* recipe = recipes ? recipes->GetRecipe(asset) : nullptr;
    if (!recipe || recipe->GetNumParts(0) == 0 || !recipe->GetTInstances(0)) return false;
    mSlots[slot].owned = new SkaterPresEntity(recipe->GetTInstances(0), recipe->GetNumParts(0), skeleton, Render::eEntityType(type));
    mSlots[slot].type = type;
    OSReport("Presentation: scene character model %u of its own: %u parts, %u inverse bind poses%s\n", slot, recipe->GetNumParts(0),
             unsigned(mSlots[slot].owned->GetInvBindPoses().size()), mSlots[slot].owned->IsValid() ? "" : " (bones missing: not used)");
    return true;
}

void PresSceneCharacterModels::ReleaseModel(uint32_t slot) {
    if (slot >= Scene::SceneCharacterManager::kMaxCharacters || !mSlots[slot].owned) return;
    delete mSlots[slot].owned;
    mSlots[slot] = Slot{};
}

const AnimCmdSys::Matrix* PresSceneCharacterModels::GetInvBindPose(uint32_t slot, uint32_t& count) const {
    count = 0;
    const SkaterPresEntity* model = GetModel(slot);
    // A model whose bones the skeleton lacks has no usable inverse bind pose.
    if (!model || !model->IsValid() || model->GetInvBindPoses().empty()) return nullptr;
    count = uint32_t(model->GetInvBindPoses().size());
    return model->GetInvBindPoses().data();
}

Scene::SceneMatrix44 PresSceneCharacterModels::GetLocalToWorldMatrix(uint32_t slot) const {
    return slot < Scene::SceneCharacterManager::kMaxCharacters ? mSlots[slot].localToWorld : Scene::SceneMatrix44{};
}

void PresSceneCharacterModels::SetLocalToWorldMatrix(uint32_t slot, const Scene::SceneMatrix44& transform) {
    if (slot < Scene::SceneCharacterManager::kMaxCharacters) mSlots[slot].localToWorld = transform;
}

Zadivo::PlaybackDataManager* PresSceneCharacterModels::GetPlaybackDataManager() const { return mPresentation.mPlaybackDataMan; }

const Zadivo::HierarchyData* PresSceneCharacterModels::GetSkaterHierarchy() const {
    return mPresentation.mSkaterRestoreable && mPresentation.mSkaterRestoreable->GetLocalPlayerIndex() >= 0
               ? mPresentation.mSkaterRestoreable->GetHierarchy()
               : nullptr;
}

DataSystem::DataMan* PresSceneCharacterModels::GetDataMan() const { return mPresentation.mDataMan; }

DataSystem::ITimeController* PresSceneCharacterModels::SwapClock(DataSystem::ITimeController* clock) {
    return mPresentation.SwapTimeController(clock);
}

DataSystem::ITimeController* PresSceneCharacterModels::GetClock() const { return mPresentation.GetTimeController(); }

DataSystem::ITimeController* PresSceneCharacterModels::CreateRealTimeClock() const {
    return mPresentation.CreateRealTimeController();
}

SkaterPresEntity* PresSceneCharacterModels::GetModel(uint32_t slot) const {
    if (slot >= Scene::SceneCharacterManager::kMaxCharacters) return nullptr;
    return mSlots[slot].borrowed ? mPresentation.mSkaterEntity : mSlots[slot].owned;
}

int32_t PresSceneCharacterModels::GetEntityType(uint32_t slot) const {
    return GetModel(slot) ? mSlots[slot].type : 0;
}

PresSceneCharacterModels* AttachSceneCharacterModels(Presentation::Implementation& presentation) {
    Scene::SceneManager* scenes = dizov::SingletonHolder<Scene::SceneManager>::Get();
    if (!scenes || !scenes->Characters()) return nullptr;
    auto* models = new PresSceneCharacterModels(presentation);
    scenes->Characters()->SetModels(models);
    if (Scene::CharacterAnimSaver* saver = scenes->Saver()) saver->SetHost(models);
    if (Scene::ScenePlayer* player = scenes->Player()) player->SetClockHost(models);
    return models;
}

void DetachSceneCharacterModels(PresSceneCharacterModels* models) {
    if (!models) return;
    Scene::SceneManager* scenes = dizov::SingletonHolder<Scene::SceneManager>::Get();
    if (scenes && scenes->Characters() && scenes->Characters()->GetModels() == models) scenes->Characters()->SetModels(nullptr);
    if (scenes && scenes->Saver() && scenes->Saver()->GetHost() == models) scenes->Saver()->SetHost(nullptr);
    if (scenes && scenes->Player() && scenes->Player()->GetClockHost() == models) {
        scenes->Player()->HoldReplayClock(nullptr);  // the presentation's clock goes with it
        scenes->Player()->SetClockHost(nullptr);
    }
    delete models;
}

}  // namespace Vyk
