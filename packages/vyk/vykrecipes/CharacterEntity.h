#pragma once
// One assembled character: named components, each with models, each with levels of detail; a
// level names a model instance inside a geometry arena and the material instances whose
// variants name the textures of its shader inputs. The entity works out the arena files it
// needs, takes the loaded instances (cloned as its clone type asks), binds textures into their
// materials and publishes per level of detail a flat array of the instances to draw.
//
// Threads: the description reader builds an entity on the recipe thread while holding its lock;
// everything else runs on the thread that pumps the character asset manager, which takes the
// lock around its state steps. Order: the manager's request lock before an entity's lock.
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "assman/AssetID.h"
#include "dizov/MemCategoryMap.h"
#include "thread/Mutex.h"
#include "vykrecipes/CharacterCategory.h"
#include "ztcore/PooledString.h"

namespace didarez {
struct tInstance;
}
namespace Vyk {
class ByteStream;
}
namespace assman {
class cAsset;
class cAssetRequestCallback;
}
class CharacterAssetManager;
class cVykAssetManager;

namespace Character {

struct tInstanceCloneResources;

struct tShaderParam {
    assman::cAssetID assetid = assman::kInvalidAssetID;        // the texture
    assman::cAssetID loadedassetid = assman::kNullAssetID;     // its texture arena as asked for
};

// Shader inputs by name, in the order they were added; four fit without allocating.
class tShaderParams {
public:
    using Entry = std::pair<Util::PooledString, tShaderParam>;
    tShaderParam* Find(const Util::PooledString& name);              // null when absent
    const tShaderParam* Find(const Util::PooledString& name) const;
    bool Add(const Util::PooledString& name, const tShaderParam& p);  // false when the name is present
    void Set(const Util::PooledString& name, const tShaderParam& p);  // adds or replaces
    uint32_t Size() const { return mCount + uint32_t(mMore.size()); }
    Entry& At(uint32_t i) { return i < kInline ? mInline[i] : mMore[i - kInline]; }
    const Entry& At(uint32_t i) const { return i < kInline ? mInline[i] : mMore[i - kInline]; }

private:
    static constexpr uint32_t kInline = 4;
    std::array<Entry, kInline> mInline{};
    uint32_t mCount = 0;  // used entries of mInline
    std::vector<Entry> mMore;
};

struct tMaterial {
    tShaderParams shaderparams;
};
struct tMaterialInstance {
    std::map<uint64_t, tMaterial> materialVariants;  // by variant id, unsigned ascending
};
struct tLod {
    assman::cAssetID assetid = assman::kInvalidAssetID;       // the instance inside the geometry arena
    assman::cAssetID arenaassetid = assman::kInvalidAssetID;  // names the geometry arena file
    assman::cAssetID loadedassetid = assman::kInvalidAssetID; // the arena as asked for; null: not asked or missing
    didarez::tInstance* p_instance = nullptr;
    tInstanceCloneResources* p_instanceCloneResources = nullptr;  // a deep clone's per-mesh resources
    std::vector<tMaterialInstance> materialinstances;
};
struct tModel {
    std::map<uint8_t, tLod> lods;
};
struct tComponent {
    std::map<uint64_t, tModel> models;  // by model id, unsigned ascending
};
struct CharacterLod {
    didarez::tInstance** mModelInstances = nullptr;  // null for a level without instances
    uint32_t mNumParts = 0;
};

using tInstanceLevel = std::pair<didarez::tInstance*, uint8_t>;
using tInstanceLevelList = std::vector<tInstanceLevel>;

class ISchemaDeletedListener {
public:
    virtual ~ISchemaDeletedListener() = default;
    virtual void SchemaDeleted(assman::cAssetID entity) = 0;  // answer with ListenerDeletedCompleted
};
class ISchemaModelsChangingListener {
public:
    virtual ~ISchemaModelsChangingListener() = default;
    // Answer with ListenerModelsChangingCompleted.
    virtual void SchemaModelsChanging(assman::cAssetID entity, const tInstanceLevelList& added, const tInstanceLevelList& removed) = 0;
};

// The component map of a derived recipe: component name to (model id, material-variant id).
using tComponentModelVariantMap = std::map<Util::PooledString, std::pair<assman::cAssetID, assman::cAssetID>>;

class CharacterEntity {
public:
    enum State : int32_t { undefined = -1, schemaLoaded = 0, assetsLoaded = 1 };
    using tComponentMap = std::map<Util::PooledString, tComponent*>;  // by the name's hash, unsigned ascending
    using tPathId = std::pair<Util::PooledString, assman::cAssetID>;

    CharacterEntity(CharacterAssetManager& manager, assman::cAssetID missingTexture, tInstanceCloneType cloneType);
    ~CharacterEntity();  // drops clones and arenas, then the components
    CharacterEntity(const CharacterEntity&) = delete;
    CharacterEntity& operator=(const CharacterEntity&) = delete;

    void Lock() { mSchemaMutex.Lock(); }
    void Unlock() { mSchemaMutex.Unlock(); }

    bool AddComponent(const Util::PooledString& name, tComponent* component);  // false (not taken) when the name is present
    tComponent* FindComponent(const Util::PooledString& name) const;

    bool Load();  // asks for every arena; true when none is outstanding
    void ExtractAssetList();
    void RequestPendingLoads();

    // Arena news, routed through the manager on its pumping thread.
    void AddtInstance(assman::cAssetID instance, const char* categoryName);
    void AddArena(assman::cAssetID arena);
    void MissingArena(assman::cAssetID arena);

    void RebindToMaterials();
    void BuildTInstanceArray();
    void DestroyTInstanceArray();
    bool ShouldShowComponent(const Util::PooledString& name) const;  // false for "Beard" beside "Rostral"
    didarez::tInstance** GetTInstances(int32_t lod) const;           // null past the table
    uint32_t GetNumParts(int32_t lod) const;                          // 0 past the table

    void Replace(CharacterEntity& source, bool* needsTextureStamping);
    bool NotifyOfModelsChanging();  // true when listeners were told and an answer is due
    void ListenerModelsChangingCompleted();
    void ReplaceCleanUp();
    void NotifyOfUnload(bool* waiting);
    void ListenerDeletedCompleted();
    void AddDeletedListener(ISchemaDeletedListener* l) { mSchemaDeletedListeners.push_back(l); }
    void RemoveDeletedListener(ISchemaDeletedListener* l);
    void AddModelsChangingListener(ISchemaModelsChangingListener* l) { mSchemaModelChangingListeners.push_back(l); }
    void RemoveModelsChangingListener(ISchemaModelsChangingListener* l);

    // A new recipe of one model and one material variant per named component (the caller holds
    // this entity's lock); null when memory is short.
    CharacterEntity* CreateRecipeByComponentModelAndMaterialVariant(const char* recipeName, const tComponentModelVariantMap& parts,
                                                                    assman::cAssetRequestCallback* callback, tInstanceCloneType cloneType);

    void RefArenasOfModel(const tModel& model);
    void DeRefArenasOfModel(const tModel& model);
    std::vector<assman::cAssetID> GetLoadedModelGeoArenas(const tModel& model) const;
    std::vector<assman::cAssetID> GetLoadedModelTextureArenas(const tModel& model) const;
    void DeleteAnyClonedTInstancesOfModel(tModel& model);
    void UnloadGeoArenas();

    // The packed form; the caller holds the lock. Unpack is false for data that does not hold a
    // whole recipe (the stream's error flag, a count beyond the bytes left, a category above 5 or
    // a clone type above 4); the entity then holds no components.
    void Pack(Vyk::ByteStream& stream) const;
    bool Unpack(Vyk::ByteStream& stream, const char* recipeName, assman::cAssetID id);

    cVykAssetManager* mVykAssetManager;
    CharacterAssetManager& mCharacterAssetManager;
    assman::cAssetID mMissingTextureID;
    Util::PooledString mRecipeName;
    Util::PooledString mSchemaName{"none"};
    tComponentMap mCompositeAsset;
    assman::cAssetID mAssetID = assman::kNullAssetID;
    State mState = undefined;
    Category mCategory = Category_Undefined;
    dizov::MemCategoryID mMemCategory = dizov::kMemCategory_CharUnknown;
    bool mCreatedFromXmlFile = true;  // false for derived and unpacked recipes
    tInstanceCloneType mTInstanceCloneType;
    float mVersion = 0.0f;
    std::vector<tPathId> mGeoToLoad, mTexToLoad;
    std::vector<assman::cAssetID> mArenasToLoad;
    std::vector<ISchemaDeletedListener*> mSchemaDeletedListeners;
    Qe::Thread::Mutex mSchemaDeletedListenersMutex;
    std::vector<ISchemaModelsChangingListener*> mSchemaModelChangingListeners;
    Qe::Thread::Mutex mSchemaModelChangingListenersMutex;
    int32_t mNumPendingOperationListenersRemaining = 0;  // the listener mutexes while answers come in
    tComponentMap mComponentsToUnLoadAndDelete;
    tInstanceLevelList mAddedTInstances, mToBeRemovedTInstances;
    Qe::Thread::Mutex mSchemaMutex;
    int32_t mRefCount = 1;  // the manager's request lock
    CharacterLod* mCharacterLods = nullptr;
    int32_t mNumCharacterLods = 0;
    // The registry record made for this entity: the one its unload removes, so that an entity
    // never takes out another's entry of the same id.
    assman::cAsset* mRegistryRecord = nullptr;

private:
    didarez::tInstance* TakeInstance(didarez::tInstance* loaded, tLod& lod);  // by the clone type; null on failure
    void DropLevelClone(tLod& lod);
    void DeleteComponent(tComponent* component);
};

}  // namespace Character
