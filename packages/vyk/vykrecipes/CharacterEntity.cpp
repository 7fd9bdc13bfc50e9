#include "vykrecipes/CharacterEntity.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "didarez/WorldRender.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/ByteStream.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrecipes/InstanceCloning.h"

namespace Character {

namespace {

constexpr uint32_t kPackVersion = 4;  // CHARACTER_SCHEMA_PACK_VERSION
constexpr uint32_t kMaxPackedName = 256;

template <typename T, typename... Args> T* NewIn(dizov::MemCategoryID category, const char* tag, Args&&... args) {
    void* block = ::operator new(sizeof(T), category, tag, 0);
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

bool RemoveOne(std::vector<assman::cAssetID>& list, assman::cAssetID id) {
    for (size_t i = 0; i < list.size(); ++i)
        if (uint64_t(list[i]) == uint64_t(id)) {
            list[i] = list.back();  // the last entry moves into its place
            list.pop_back();
            return true;
        }
    return false;
}

void WriteId(Vyk::ByteStream& s, assman::cAssetID id) { s.WriteValue(uint64_t(id)); }

// A count read from packed data, refused when its entries could not fit the bytes left.
bool ReadCount(Vyk::ByteStream& s, uint32_t entryBytes, uint32_t& count) {
    return s.ReadValue(count) == 4 && uint64_t(count) * entryBytes <= s.GetRemaining();
}

// "0x" and 16 lower-case digits.
void HexName(char (&out)[19], uint64_t id) { std::snprintf(out, sizeof out, "0x%016" PRIx64, id); }

}  // namespace

// ---- shader parameters ----

tShaderParam* tShaderParams::Find(const Util::PooledString& name) {
    for (uint32_t i = 0; i < Size(); ++i)
        if (At(i).first == name) return &At(i).second;
    return nullptr;
}

const tShaderParam* tShaderParams::Find(const Util::PooledString& name) const {
    return const_cast<tShaderParams*>(this)->Find(name);
}

bool tShaderParams::Add(const Util::PooledString& name, const tShaderParam& p) {
    if (Find(name)) return false;
    if (mCount < kInline) mInline[mCount++] = {name, p};
    else mMore.emplace_back(name, p);
    return true;
}

void tShaderParams::Set(const Util::PooledString& name, const tShaderParam& p) {
    if (tShaderParam* existing = Find(name)) *existing = p;
    else Add(name, p);
}

// ---- entity ----

CharacterEntity::CharacterEntity(CharacterAssetManager& manager, assman::cAssetID missingTexture, tInstanceCloneType cloneType)
    : mVykAssetManager(manager.GetVykAssetManager()),
      mCharacterAssetManager(manager),
      mMissingTextureID(missingTexture),
      mTInstanceCloneType(cloneType) {}

CharacterEntity::~CharacterEntity() {
    for (auto& [name, component] : mCompositeAsset) DeleteComponent(component);
    for (auto& [name, component] : mComponentsToUnLoadAndDelete) DeleteComponent(component);
    mCompositeAsset.clear();
    mComponentsToUnLoadAndDelete.clear();
    DestroyTInstanceArray();
}

void CharacterEntity::DeleteComponent(tComponent* component) {
    if (!component) return;
    for (auto& [id, model] : component->models) {
        DeleteAnyClonedTInstancesOfModel(model);
        DeRefArenasOfModel(model);
    }
    dizov::Delete(component);
}

bool CharacterEntity::AddComponent(const Util::PooledString& name, tComponent* component) {
    return mCompositeAsset.emplace(name, component).second;
}

tComponent* CharacterEntity::FindComponent(const Util::PooledString& name) const {
    auto it = mCompositeAsset.find(name);
    return it == mCompositeAsset.end() ? nullptr : it->second;
}

bool CharacterEntity::Load() {
    ExtractAssetList();
    RequestPendingLoads();
    return mArenasToLoad.empty();
}

void CharacterEntity::ExtractAssetList() {
    // A living-world schema "<folder>_KOBANIX..." keeps its models in <folder>.
    char folder[CharacterAssetManager::kMaxPath + 1];
    std::snprintf(folder, sizeof folder, "%s", mSchemaName.c_str());
    if (mCategory == Category_LivingWorld)
        if (char* cut = std::strstr(folder, "_KOBANIX")) *cut = '\0';
    const char* category = GetCategoryString(mCategory);
    const bool fe = mCharacterAssetManager.IsInFE();
    const char* content = fe ? "content_fe" : "content";
    if (!IsSafePathName(folder)) {
        OSReport("CharacterEntity: schema %s names no usable folder; nothing is loaded\n", mSchemaName.c_str());
        return;
    }
    for (auto& [name, component] : mCompositeAsset) {
        if (!IsSafePathName(name.c_str())) {
            OSReport("CharacterEntity: %s: component \"%s\" names no usable folder; it is left out\n", mSchemaName.c_str(), name.c_str());
            continue;
        }
        for (auto& [modelId, model] : component->models)
            for (auto& [level, lod] : model.lods) {
                if (lod.p_instance) continue;  // loaded already, with its textures
                char hex[19], path[CharacterAssetManager::kMaxPath + 2];
                HexName(hex, lod.arenaassetid);
                const int n = std::snprintf(path, sizeof path, "data\\%s\\%s\\model\\%s\\%s\\%s.rg2", content, category, folder, name.c_str(), hex);
                if (n < 0 || n > int(CharacterAssetManager::kMaxPath)) {
                    OSReport("CharacterEntity: %s: a model path passes %u characters; left out\n", mSchemaName.c_str(), CharacterAssetManager::kMaxPath);
                    continue;
                }
                lod.loadedassetid = assman::cAssetID(static_cast<const char*>(path));
                mGeoToLoad.emplace_back(Util::PooledString(path), lod.loadedassetid);
                for (tMaterialInstance& instance : lod.materialinstances)
                    for (auto& [variantId, material] : instance.materialVariants)
                        for (uint32_t i = 0; i < material.shaderparams.Size(); ++i) {
                            tShaderParam& param = material.shaderparams.At(i).second;
                            char file[24];
                            HexName(hex, param.assetid);
                            std::snprintf(file, sizeof file, "%s.rg2", hex);
                            param.loadedassetid = assman::cAssetID(static_cast<const char*>(file));
                            std::snprintf(path, sizeof path, "data\\%s\\%s\\texture\\%s", content, category, file);
                            mTexToLoad.emplace_back(Util::PooledString(path), param.loadedassetid);
                        }
            }
    }
}

void CharacterEntity::RequestPendingLoads() {
    for (const tPathId& t : mTexToLoad) {
        mCharacterAssetManager.LoadArena(t.first.c_str(), t.second, mMemCategory);
        mArenasToLoad.push_back(t.second);
    }
    for (const tPathId& g : mGeoToLoad) {
        mCharacterAssetManager.LoadArena(g.first.c_str(), g.second, mMemCategory);
        mArenasToLoad.push_back(g.second);
    }
    mTexToLoad.clear();
    mGeoToLoad.clear();
}

void CharacterEntity::AddArena(assman::cAssetID arena) {
    if (RemoveOne(mArenasToLoad, arena) && mArenasToLoad.empty())
        mCharacterAssetManager.UpdateFrontRequestState(CharacterAssetManager::RequestState_AssetLoaded);
}

void CharacterEntity::MissingArena(assman::cAssetID arena) {
    const bool removed = RemoveOne(mArenasToLoad, arena);
    for (auto& [name, component] : mCompositeAsset)
        for (auto& [modelId, model] : component->models)
            for (auto& [level, lod] : model.lods) {
                if (uint64_t(lod.loadedassetid) == uint64_t(arena)) lod.loadedassetid = assman::kNullAssetID;
                for (tMaterialInstance& instance : lod.materialinstances)
                    for (auto& [variantId, material] : instance.materialVariants)
                        for (uint32_t i = 0; i < material.shaderparams.Size(); ++i)
                            if (uint64_t(material.shaderparams.At(i).second.loadedassetid) == uint64_t(arena))
                                material.shaderparams.At(i).second.loadedassetid = assman::kNullAssetID;
            }
    if (removed && mArenasToLoad.empty())
        mCharacterAssetManager.UpdateFrontRequestState(CharacterAssetManager::RequestState_AssetLoaded);
}

didarez::tInstance* CharacterEntity::TakeInstance(didarez::tInstance* loaded, tLod& lod) {
    switch (mTInstanceCloneType) {
    case CloneType_NoClone:
    case CloneType_NoCloneNeedRebind:
        return loaded;
    case CloneType_MaterialClone:
        return CloneTInstanceMaterial(*loaded);
    case CloneType_EverythingButBlendTargetsClone:
        return CloneTInstanceEverythingButBlendTargets(*loaded, &lod.p_instanceCloneResources, mCharacterAssetManager.GetRegisteringArena());
    default:
        return nullptr;
    }
}

void CharacterEntity::AddtInstance(assman::cAssetID instance, const char*) {
    if (mState != schemaLoaded || !mVykAssetManager) return;
    didarez::tInstance* loaded = mVykAssetManager->GetRegistryObject<didarez::tInstance>(instance);
    if (!loaded) return;
    for (auto& [name, component] : mCompositeAsset)
        for (auto& [modelId, model] : component->models)
            for (auto& [level, lod] : model.lods) {
                if (uint64_t(lod.assetid) != uint64_t(instance) || lod.p_instance || mTInstanceCloneType == CloneType_Undefined) continue;
                lod.p_instance = TakeInstance(loaded, lod);
                if (!lod.p_instance)
                    OSReport("CharacterEntity: %s: instance 0x%016" PRIx64 " of \"%s\" could not be cloned; the level is left out\n",
                             mSchemaName.c_str(), uint64_t(instance), name.c_str());
            }
}

void CharacterEntity::RebindToMaterials() {
    if (mTInstanceCloneType != CloneType_NoCloneNeedRebind && mTInstanceCloneType != CloneType_MaterialClone &&
        mTInstanceCloneType != CloneType_EverythingButBlendTargetsClone)
        return;
    static const Util::PooledString kEccentric("eccentric"), kDetail("detail");
    for (auto& [name, component] : mCompositeAsset) {
        bool ended = false;
        for (auto mit = component->models.begin(); mit != component->models.end() && !ended; ++mit)
            for (auto& [level, lod] : mit->second.lods) {
                if (!lod.p_instance) {
                    ended = true;  // the binding of this component ends here
                    break;
                }
                if (lod.materialinstances.empty() || lod.materialinstances.front().materialVariants.empty()) continue;
                const tMaterial& material = lod.materialinstances.front().materialVariants.begin()->second;
                didarez::tRModelData* model = lod.p_instance->m_pRModel.get();
                const didarez::tRModelData::tMeshData* table = model ? model->m_pMeshTable.get() : nullptr;
                for (uint32_t m = 0; table && m < model->m_iNumMeshes; ++m) {
                    didarez::tRMaterial* rm = table[m].m_pMaterial.get();
                    didarez::tRMaterial::tChannel* channels = rm ? rm->m_pChannels.get() : nullptr;
                    for (uint32_t c = 0; channels && c < rm->m_uiNumChannels; ++c) {
                        if (channels[c].HasConstants()) continue;  // no stream to bind
                        Util::PooledString input(channels[c].m_ShaderInput.Get());
                        const tShaderParam* param = material.shaderparams.Find(input == kEccentric ? kDetail : input);
                        if (!param) continue;
                        tGameTextureAsset* texture = mVykAssetManager ? mVykAssetManager->GetRegistryObject<tGameTextureAsset>(param->assetid) : nullptr;
                        channels[c].m_Image.m_pStream = texture ? static_cast<void*>(texture->mTexture.get()) : nullptr;
                    }
                }
            }
    }
}

bool CharacterEntity::ShouldShowComponent(const Util::PooledString& name) const {
    static const Util::PooledString kBeard("Beard"), kRostral("Rostral");
    return !(name == kBeard && mCompositeAsset.count(kRostral));
}

void CharacterEntity::DestroyTInstanceArray() {
    for (int32_t i = 0; i < mNumCharacterLods; ++i) dizov::Free(mCharacterLods[i].mModelInstances);
    dizov::Free(mCharacterLods);
    mCharacterLods = nullptr;
    mNumCharacterLods = 0;
}

void CharacterEntity::BuildTInstanceArray() {
    DestroyTInstanceArray();
    int32_t levels = 0;
    auto each = [&](auto&& visit) {
        for (auto& [name, component] : mCompositeAsset) {
            if (!ShouldShowComponent(name)) continue;
            for (auto& [modelId, model] : component->models)
                for (auto& [level, lod] : model.lods)
                    if (lod.p_instance) visit(level, lod.p_instance);
        }
    };
    each([&](uint8_t level, didarez::tInstance*) { levels = std::max(levels, int32_t(level) + 1); });
    if (levels == 0) return;
    mCharacterLods = static_cast<CharacterLod*>(::operator new(sizeof(CharacterLod) * levels, dizov::kMemCategory_Recipe, "CharacterLod", 0));
    if (!mCharacterLods) {
        OSReport("CharacterEntity: %s: no memory for its instance arrays\n", mSchemaName.c_str());
        return;
    }
    for (int32_t i = 0; i < levels; ++i) new (&mCharacterLods[i]) CharacterLod();
    mNumCharacterLods = levels;
    std::vector<uint32_t> counts(levels, 0);
    each([&](uint8_t level, didarez::tInstance*) { ++counts[level]; });
    for (int32_t i = 0; i < levels; ++i)
        if (counts[i])
            mCharacterLods[i].mModelInstances = static_cast<didarez::tInstance**>(
                ::operator new(sizeof(didarez::tInstance*) * counts[i], dizov::kMemCategory_Recipe, "CharacterLodInstances", 0));
    each([&](uint8_t level, didarez::tInstance* instance) {
        CharacterLod& lod = mCharacterLods[level];
        if (lod.mModelInstances) lod.mModelInstances[lod.mNumParts++] = instance;
    });
}

didarez::tInstance** CharacterEntity::GetTInstances(int32_t lod) const {
    return lod >= 0 && lod < mNumCharacterLods ? mCharacterLods[lod].mModelInstances : nullptr;
}

uint32_t CharacterEntity::GetNumParts(int32_t lod) const {
    return mCharacterLods && lod >= 0 && lod < mNumCharacterLods ? mCharacterLods[lod].mNumParts : 0;
}

// ---- replacement ----

void CharacterEntity::Replace(CharacterEntity& source, bool* needsTextureStamping) {
    if (needsTextureStamping) *needsTextureStamping = false;
    for (auto& [name, from] : source.mCompositeAsset) {
        if (auto it = mCompositeAsset.find(name); it != mCompositeAsset.end()) {
            for (auto& [modelId, model] : it->second->models)
                for (auto& [level, lod] : model.lods)
                    if (lod.p_instance) mToBeRemovedTInstances.emplace_back(lod.p_instance, level);
            mComponentsToUnLoadAndDelete[name] = it->second;
            mCompositeAsset.erase(it);
        }
        tComponent* component = NewIn<tComponent>(dizov::kMemCategory_Recipe, "tComponent");
        if (!component) {
            OSReport("CharacterEntity: %s: no memory to replace \"%s\"\n", mSchemaName.c_str(), name.c_str());
            continue;
        }
        mCompositeAsset.emplace(name, component);
        for (const auto& [modelId, model] : from->models) {
            tModel& copy = component->models[modelId] = model;
            RefArenasOfModel(copy);
            for (auto& [level, lod] : copy.lods) {
                lod.p_instanceCloneResources = nullptr;
                if (!lod.p_instance) continue;
                lod.p_instance = TakeInstance(lod.p_instance, lod);
                if (lod.p_instance) mAddedTInstances.emplace_back(lod.p_instance, level);
            }
        }
    }
}

bool CharacterEntity::NotifyOfModelsChanging() {
    for (ISchemaModelsChangingListener* listener : mSchemaModelChangingListeners) {
        ++mNumPendingOperationListenersRemaining;
        listener->SchemaModelsChanging(mAssetID, mAddedTInstances, mToBeRemovedTInstances);
    }
    return !mSchemaModelChangingListeners.empty();
}

void CharacterEntity::ListenerModelsChangingCompleted() {
    mSchemaModelChangingListenersMutex.Lock();
    if (mNumPendingOperationListenersRemaining-- == 1)
        mCharacterAssetManager.UpdateFrontRequestState(CharacterAssetManager::RequestState_Replaced);
    mSchemaModelChangingListenersMutex.Unlock();
}

void CharacterEntity::ReplaceCleanUp() {
    BuildTInstanceArray();
    for (auto& [name, component] : mComponentsToUnLoadAndDelete) DeleteComponent(component);
    mComponentsToUnLoadAndDelete.clear();
    mAddedTInstances.clear();
    mToBeRemovedTInstances.clear();
}

void CharacterEntity::NotifyOfUnload(bool* waiting) {
    *waiting = !mSchemaDeletedListeners.empty();
    for (ISchemaDeletedListener* listener : mSchemaDeletedListeners) {
        ++mNumPendingOperationListenersRemaining;
        listener->SchemaDeleted(mAssetID);
    }
}

void CharacterEntity::ListenerDeletedCompleted() {
    mSchemaDeletedListenersMutex.Lock();
    if (mNumPendingOperationListenersRemaining-- == 1)
        mCharacterAssetManager.UpdateFrontRequestState(CharacterAssetManager::RequestState_Unload);
    mSchemaDeletedListenersMutex.Unlock();
}

void CharacterEntity::RemoveDeletedListener(ISchemaDeletedListener* l) { std::erase(mSchemaDeletedListeners, l); }
void CharacterEntity::RemoveModelsChangingListener(ISchemaModelsChangingListener* l) { std::erase(mSchemaModelChangingListeners, l); }

// ---- derived recipes ----

CharacterEntity* CharacterEntity::CreateRecipeByComponentModelAndMaterialVariant(const char* recipeName, const tComponentModelVariantMap& parts,
                                                                                 assman::cAssetRequestCallback* callback, tInstanceCloneType cloneType) {
    char key[2 * CharacterAssetManager::kMaxPath + 3];
    std::snprintf(key, sizeof key, "%s::%s", mSchemaName.c_str(), recipeName ? recipeName : "");
    CharacterEntity* entity = NewIn<CharacterEntity>(dizov::kMemCategory_Recipe, "CharacterEntity", mCharacterAssetManager,
                                                     mCharacterAssetManager.GetMissingTextureID(), cloneType);
    if (!entity) return nullptr;
    entity->mRecipeName = Util::PooledString(recipeName);
    entity->mSchemaName = mSchemaName;
    entity->mVersion = mVersion;
    entity->mCategory = mCategory;
    entity->mMemCategory = mMemCategory;
    entity->mAssetID = assman::cAssetID(static_cast<const char*>(key));
    entity->mState = schemaLoaded;
    entity->mCreatedFromXmlFile = false;
    entity->Lock();
    for (const auto& [name, ids] : parts) {
        const tComponent* master = FindComponent(name);
        if (!master) continue;
        tComponent* component = NewIn<tComponent>(dizov::kMemCategory_Recipe, "tComponent");
        if (!component) continue;
        entity->AddComponent(name, component);
        const auto [modelId, variantId] = ids;
        if (uint64_t(modelId) == uint64_t(assman::kNullAssetID) || uint64_t(variantId) == uint64_t(assman::kNullAssetID)) continue;
        auto it = master->models.find(modelId);
        if (it == master->models.end()) {  // saved part ids may name a model the master lacks
            OSReport("CharacterEntity: %s has no model %#llx in %s; the component stays empty\n", mSchemaName.c_str(),
                     static_cast<unsigned long long>(uint64_t(modelId)), name.c_str());
            continue;
        }
        tModel& model = component->models[modelId] = it->second;
        // The copy holds the master's arenas and instances: it takes references of its own (its
        // destruction releases them) and its own clones, so that it never frees what the master holds.
        entity->RefArenasOfModel(model);
        for (auto& [level, lod] : model.lods) {
            lod.p_instanceCloneResources = nullptr;
            if (lod.p_instance) lod.p_instance = entity->TakeInstance(lod.p_instance, lod);
        }
        for (auto& [level, lod] : model.lods)
            for (tMaterialInstance& instance : lod.materialinstances) {
                if (instance.materialVariants.empty()) continue;
                auto keep = instance.materialVariants.find(variantId);
                if (keep == instance.materialVariants.end()) keep = instance.materialVariants.begin();
                std::map<uint64_t, tMaterial> one;
                one.emplace(keep->first, keep->second);
                instance.materialVariants.swap(one);
            }
    }
    entity->Unlock();
    mCharacterAssetManager.LoadSchemaAssets(entity, callback, mMemCategory);
    if (mVykAssetManager) entity->mRegistryRecord = mVykAssetManager->AddRegistryAsset(entity->mAssetID, CharacterAssetManager::kAssetType_Schema, entity);
    return entity;
}

// ---- arena references of a model ----

std::vector<assman::cAssetID> CharacterEntity::GetLoadedModelGeoArenas(const tModel& model) const {
    std::vector<assman::cAssetID> ids;
    for (const auto& [level, lod] : model.lods)
        if (uint64_t(lod.loadedassetid) != uint64_t(assman::kNullAssetID)) ids.push_back(lod.loadedassetid);
    return ids;
}

std::vector<assman::cAssetID> CharacterEntity::GetLoadedModelTextureArenas(const tModel& model) const {
    std::vector<assman::cAssetID> ids;
    for (const auto& [level, lod] : model.lods)
        for (const tMaterialInstance& instance : lod.materialinstances)
            for (const auto& [variantId, material] : instance.materialVariants)
                for (uint32_t i = 0; i < material.shaderparams.Size(); ++i)
                    if (uint64_t(material.shaderparams.At(i).second.loadedassetid) != uint64_t(assman::kNullAssetID))
                        ids.push_back(material.shaderparams.At(i).second.loadedassetid);
    return ids;
}

void CharacterEntity::RefArenasOfModel(const tModel& model) {
    for (assman::cAssetID id : GetLoadedModelGeoArenas(model)) mCharacterAssetManager.LoadArena(id, mMemCategory);
    for (assman::cAssetID id : GetLoadedModelTextureArenas(model)) mCharacterAssetManager.LoadArena(id, mMemCategory);
}

void CharacterEntity::DeRefArenasOfModel(const tModel& model) {
    for (assman::cAssetID id : GetLoadedModelGeoArenas(model)) mCharacterAssetManager.UnloadArena(id);
    for (assman::cAssetID id : GetLoadedModelTextureArenas(model)) mCharacterAssetManager.UnloadArena(id);
}

void CharacterEntity::DropLevelClone(tLod& lod) {
    if (!lod.p_instance) return;
    if (mTInstanceCloneType == CloneType_MaterialClone) {
        DestroyCloneTInstanceMaterial(lod.p_instance);
    } else if (mTInstanceCloneType == CloneType_EverythingButBlendTargetsClone) {
        DestroyCloneTInstanceEverythingButBlendTargets(lod.p_instance, lod.p_instanceCloneResources);
        lod.p_instanceCloneResources = nullptr;
    } else {
        return;
    }
    lod.p_instance = nullptr;
}

void CharacterEntity::DeleteAnyClonedTInstancesOfModel(tModel& model) {
    for (auto& [level, lod] : model.lods) DropLevelClone(lod);
}

void CharacterEntity::UnloadGeoArenas() {
    for (auto& [name, component] : mCompositeAsset)
        for (auto& [modelId, model] : component->models)
            for (auto& [level, lod] : model.lods)
                if (uint64_t(lod.loadedassetid) != uint64_t(assman::kNullAssetID)) {
                    mCharacterAssetManager.UnloadArena(lod.loadedassetid);
                    lod.loadedassetid = assman::kNullAssetID;
                }
}

// ---- packed form ----

void CharacterEntity::Pack(Vyk::ByteStream& s) const {
    const uint32_t start = s.GetPos();
    s.WriteValue(kPackVersion);
    s.WriteString(mSchemaName.c_str());
    s.WriteValue(uint32_t(mCategory));
    s.WriteValue(uint32_t(mMemCategory.mCatId));
    s.WriteValue(uint32_t(mTInstanceCloneType));
    s.WriteValue(uint32_t(mCompositeAsset.size()));
    for (const auto& [name, component] : mCompositeAsset) {
        s.WriteString(name.c_str());
        s.WriteValue(uint32_t(component->models.size()));
        for (const auto& [modelId, model] : component->models) {
            s.WriteValue(uint64_t(modelId));
            s.WriteValue(uint32_t(model.lods.size()));
            for (const auto& [level, lod] : model.lods) {
                s.WriteValue(level);
                WriteId(s, lod.assetid);
                WriteId(s, lod.arenaassetid);
                s.WriteValue(uint32_t(lod.materialinstances.size()));
                for (const tMaterialInstance& instance : lod.materialinstances) {
                    s.WriteValue(uint32_t(instance.materialVariants.size()));
                    for (const auto& [variantId, material] : instance.materialVariants) {
                        s.WriteValue(uint64_t(variantId));
                        s.WriteValue(material.shaderparams.Size());
                        for (uint32_t i = 0; i < material.shaderparams.Size(); ++i) {
                            s.WriteString(material.shaderparams.At(i).first.c_str());
                            WriteId(s, material.shaderparams.At(i).second.assetid);
                        }
                    }
                }
            }
        }
    }
    s.WriteValue(s.GetPos() - start);
}

bool CharacterEntity::Unpack(Vyk::ByteStream& s, const char* recipeName, assman::cAssetID id) {
    mRecipeName = Util::PooledString(recipeName);
    mAssetID = id;
    uint32_t version = 0, category = 0, memory = 0, clone = 0, components = 0;
    char name[kMaxPackedName + 1];
    s.ReadValue(version);
    s.ReadString(name, kMaxPackedName);
    mSchemaName = Util::PooledString(name);
    s.ReadValue(category);
    s.ReadValue(memory);
    s.ReadValue(clone);
    bool ok = !s.GetError() && category < Category_Count && clone <= CloneType_Undefined;
    if (ok) {
        mCategory = Category(category);
        mMemCategory = dizov::MemCategoryID{memory};
        if (mTInstanceCloneType == CloneType_Undefined) mTInstanceCloneType = tInstanceCloneType(clone);
    }
    // Every entry read below needs at least its fixed fields, so no count may pass the bytes left.
    ok = ok && ReadCount(s, 8, components);
    for (uint32_t c = 0; ok && c < components; ++c) {
        uint32_t models = 0;
        s.ReadString(name, kMaxPackedName);
        ok = !s.GetError() && ReadCount(s, 12, models);
        if (!ok) break;
        const Util::PooledString key(name);
        tComponent* component = NewIn<tComponent>(dizov::kMemCategory_Recipe, "tComponent");
        if (!component) {
            ok = false;
            break;
        }
        if (auto it = mCompositeAsset.find(key); it != mCompositeAsset.end()) {
            DeleteComponent(it->second);  // a repeated name replaces the earlier entry
            it->second = component;
        } else {
            mCompositeAsset.emplace(key, component);
        }
        for (uint32_t m = 0; ok && m < models; ++m) {
            uint64_t modelId = 0;
            uint32_t levels = 0;
            ok = s.ReadValue(modelId) == 8 && ReadCount(s, 21, levels);
            tModel& model = component->models[modelId];
            for (uint32_t l = 0; ok && l < levels; ++l) {
                uint8_t level = 0;
                uint64_t instanceId = 0, arenaId = 0;
                uint32_t instances = 0;
                ok = s.ReadValue(level) == 1 && s.ReadValue(instanceId) == 8 && s.ReadValue(arenaId) == 8 && ReadCount(s, 4, instances);
                if (!ok) break;
                tLod fresh;
                fresh.assetid = instanceId, fresh.arenaassetid = arenaId, fresh.loadedassetid = assman::kNullAssetID;
                tLod& lod = model.lods.emplace(level, fresh).first->second;  // an existing level stays as it was
                lod.materialinstances.resize(instances);
                for (uint32_t i = 0; ok && i < instances; ++i) {
                    uint32_t variants = 0;
                    ok = ReadCount(s, 12, variants);
                    for (uint32_t v = 0; ok && v < variants; ++v) {
                        uint64_t variantId = 0;
                        uint32_t params = 0;
                        ok = s.ReadValue(variantId) == 8 && ReadCount(s, 12, params);
                        tMaterial& material = lod.materialinstances[i].materialVariants[variantId];
                        for (uint32_t p = 0; ok && p < params; ++p) {
                            uint64_t texture = 0;
                            s.ReadString(name, kMaxPackedName);
                            ok = s.ReadValue(texture) == 8 && !s.GetError();
                            if (ok) material.shaderparams.Set(Util::PooledString(name), {texture, assman::kNullAssetID});
                        }
                    }
                }
            }
        }
    }
    uint32_t trailer = 0;
    ok = ok && s.ReadValue(trailer) == 4 && !s.GetError();
    if (!ok) {
        for (auto& [key, component] : mCompositeAsset) DeleteComponent(component);
        mCompositeAsset.clear();
        return false;
    }
    mState = schemaLoaded;
    mCreatedFromXmlFile = false;  // from a packed record
    return true;
}

}  // namespace Character
