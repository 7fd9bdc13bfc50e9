#include "code/be/cac/CACSchemaMsgHandler.h"

#include <algorithm>

#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykrecipes/CharacterAssetManager.h"

namespace Vyk {

void (*CACSchemaMsgHandler::sFlushSkaterPres)() = nullptr;

CACSchemaMsgHandler::CACSchemaMsgHandler(Broadcaster* pres, CharacterAssetManager* assets)
    : mAssets(assets ? assets : dizov::SingletonHolder<CharacterAssetManager>::Get()) {
    void* block = ::operator new(sizeof(CAC::Matrix44) * kPoseBones, dizov::kMemCategory_CAC, "CAC posebuffer", 0);
    mPoseBuffer[0] = static_cast<CAC::Matrix44(*)[kPoseBones]>(block);
    Broadcaster* b = pres ? pres : dizov::SingletonHolder<Vyk::PresThreadBroadcaster>::Get();
    if (!b) return;
    using H = CACSchemaMsgHandler;
    mRenderCharacterHandle.Set(b->AddHandler<cMsgRenderCharacter, H, H>(this, &H::ReceiveRenderCharacterMsg, 0));
    mUseCaCAsSkaterHandle.Set(b->AddHandler<cMsgUseCaCAsSkater, H, H>(this, &H::ReceiveUseCaCAsSkaterMsg, 0));
}

CACSchemaMsgHandler::~CACSchemaMsgHandler() {
    mRenderCharacterHandle.Release();
    mUseCaCAsSkaterHandle.Release();
    // Watched recipes that still exist forget this handler.
    for (const auto& [id, unused] : mPresEntities) {
        Character::CharacterEntity* recipe = mAssets ? mAssets->GetRecipe(assman::cAssetID(id)) : nullptr;
        if (!recipe) continue;
        recipe->Lock();
        recipe->RemoveDeletedListener(this);
        recipe->RemoveModelsChangingListener(this);
        recipe->Unlock();
    }
    dizov::Free(mPoseBuffer[0]);
}

void CACSchemaMsgHandler::ReceiveRenderCharacterMsg(const cMsgRenderCharacter& m) {
    Character::CharacterEntity* recipe = mAssets ? mAssets->GetRecipe(m.fRecipeID) : nullptr;
    if (recipe) UpdateRecipe(recipe, m.fRecipeType, m.fTransformation, m.fCommand);
}

void CACSchemaMsgHandler::UpdateRecipe(Character::CharacterEntity* recipe, int32_t type, const CAC::Matrix44& trans, int32_t command) {
    mPendingUpdateMutex.Lock();
    mPendingUpdates.push_back({recipe, type, trans, command});
    mPendingUpdateMutex.Unlock();
}

void CACSchemaMsgHandler::SchemaDeleted(assman::cAssetID schemaID) {
    mPendingDeleteMutex.Lock();
    mPendingDeletes.push_back(schemaID);
    mPendingDeleteMutex.Unlock();
}

void CACSchemaMsgHandler::SchemaModelsChanging(assman::cAssetID schemaID, const Character::tInstanceLevelList& added,
                                               const Character::tInstanceLevelList& toBeRemoved) {
    mPendingModelsChangingMutex.Lock();
    m_addedTInstances = added;
    m_toBeRemovedTInstances = toBeRemoved;
    m_ModelChangingRecipeID = schemaID;
    mPendingModelsChangingMutex.Unlock();
}

void CACSchemaMsgHandler::ReceiveUseCaCAsSkaterMsg(const cMsgUseCaCAsSkater& m) { FinalizeCAC(m.fRecipeID); }

void CACSchemaMsgHandler::FinalizeCAC(assman::cAssetID recipeID) {
    if (Character::CharacterEntity* recipe = mAssets ? mAssets->GetRecipe(recipeID) : nullptr) recipe->UnloadGeoArenas();
    Flush();
}

void CACSchemaMsgHandler::Update() {
    std::vector<assman::cAssetID> deletes;
    std::vector<PendingUpdates> updates;
    assman::cAssetID changing = assman::cAssetID(uint64_t(0));
    bool changed = false;
    mPendingDeleteMutex.Lock();
    mPendingUpdateMutex.Lock();
    mPendingModelsChangingMutex.Lock();
    deletes.swap(mPendingDeletes);
    updates.swap(mPendingUpdates);
    if (uint64_t(m_ModelChangingRecipeID) != 0 && (!m_addedTInstances.empty() || !m_toBeRemovedTInstances.empty())) {
        changing = m_ModelChangingRecipeID;
        changed = true;
        m_ModelChangingRecipeID = assman::cAssetID(uint64_t(0));
        m_addedTInstances.clear();
        m_toBeRemovedTInstances.clear();
    }
    mPendingModelsChangingMutex.Unlock();
    mPendingUpdateMutex.Unlock();
    mPendingDeleteMutex.Unlock();

    for (assman::cAssetID id : deletes) {
        mPresEntities.erase(uint64_t(id));
        Character::CharacterEntity* recipe = mAssets ? mAssets->GetRecipe(id) : nullptr;
        if (!recipe) continue;
        recipe->Lock();
        recipe->RemoveDeletedListener(this);
        recipe->RemoveModelsChangingListener(this);
        recipe->ListenerDeletedCompleted();
        recipe->Unlock();
    }
    if (changed) {
        if (IsWatched(changing) && sFlushSkaterPres) sFlushSkaterPres();
        if (Character::CharacterEntity* recipe = mAssets ? mAssets->GetRecipe(changing) : nullptr) recipe->ListenerModelsChangingCompleted();
    }
    for (const PendingUpdates& u : updates) {
        if (!u.mRecipe) continue;
        const uint64_t id = uint64_t(u.mRecipe->mAssetID);
        if (mPresEntities.count(id)) continue;
        mPresEntities[id] = 0;
        // A flush forgets what is watched but leaves the listeners: register only once.
        Character::CharacterEntity& r = *u.mRecipe;
        r.Lock();
        if (std::find(r.mSchemaDeletedListeners.begin(), r.mSchemaDeletedListeners.end(), this) == r.mSchemaDeletedListeners.end())
            r.AddDeletedListener(this);
        if (std::find(r.mSchemaModelChangingListeners.begin(), r.mSchemaModelChangingListeners.end(), this) ==
            r.mSchemaModelChangingListeners.end())
            r.AddModelsChangingListener(this);
        r.Unlock();
    }
}

}  // namespace Vyk
