#pragma once
// A reusable loader that owns one recipe from load to unload and reports through its hooks.
// State_Unloaded -> (Load) State_Loading -> (OnComplete) State_Loaded -> (Unload)
// State_UnloadingPres -> State_UnloadingRecipe -> (OnComplete of the unload) State_Unloaded.
// A failed load reaches State_Loaded with no recipe and the null id; its Unload ends at once.
//
// Threads: created, started and completed on the thread that pumps the character asset manager.
// The destructor waits for a load or unload in flight with 1 ms sleeps; on the pumping thread,
// where no completion could arrive while it waits, it detaches instead.
#include <cstdint>
#include <vector>

#include "assman/AssetID.h"
#include "assman/AssetRequestCallback.h"
#include "dizov/MemCategoryMap.h"
#include "thread/Mutex.h"
#include "vykrecipes/CharacterCategory.h"
#include "vykrecipes/CharacterEntity.h"

namespace Vyk {
class ByteStream;
}
class CharacterAssetManager;

namespace Character {

class IAssetNotification {
public:
    virtual void NotifyRegisterSchema(assman::cAssetID id, int64_t registration) = 0;
    // Answered by a later OnComplete of `loader`.
    virtual void NotifyUnregisterSchema(assman::cAssetID id, int64_t registration, assman::cAssetRequestCallback* loader) = 0;
    virtual ~IAssetNotification() = default;
};

class CharacterRecipeLoader : public assman::cAssetRequestCallback {
public:
    enum State : int32_t { State_Unloaded = 0, State_Loading = 1, State_Loaded = 2, State_UnloadingPres = 3, State_UnloadingRecipe = 4 };
    using tUnloadNotification = void (*)();

    CharacterRecipeLoader(CharacterAssetManager* manager, IAssetNotification* notification);
    ~CharacterRecipeLoader() override;

    void OnComplete(assman::cAssetID id) override;
    virtual void LoadImpl() = 0;
    virtual void LoadCompleteImpl() = 0;
    virtual void ApplyAttributesImpl(int32_t player) = 0;

    void Load();                                    // LoadImpl under the loaders' lock
    void Unload(tUnloadNotification notification);  // only in State_Loaded
    void Register(int64_t registration);
    void BlockOnLoad();
    void BlockOnUnload();
    void ApplyAttributes(int32_t player) { ApplyAttributesImpl(player); }

    State GetState() const { return mState; }
    CharacterEntity* GetRecipe() const { return mRecipe; }
    assman::cAssetID GetAssetID() const { return mAssetID; }

    CharacterAssetManager* mCharacterAssetManager;
    IAssetNotification* mAssetNotification;
    State mState = State_Unloaded;
    assman::cAssetID mAssetID = assman::kNullAssetID;
    CharacterEntity* mRecipe = nullptr;
    int64_t mRegisteredId = -1;
    bool mIsRegistered = false;
    bool mRegisterOnComplete = false;
    tUnloadNotification mUnloadNotification = nullptr;

protected:
    void LoadSchemaFromFile(const char* name, Category category, dizov::MemCategoryID memory);
    void LoadSchemaFromByteStream(const char* name, Vyk::ByteStream& stream, dizov::MemCategoryID memory);
    void CreateRecipeByComponentModelAndMaterialVariant(CharacterEntity* master, const char* recipeName,
                                                        const tComponentModelVariantMap& parts, tInstanceCloneType cloneType);

private:
    void UnloadRecipe();
    void Unloaded();  // State_Unloaded and the notification
};

// Every loader, guarded by gRecipeLoadersMutex.
extern std::vector<CharacterRecipeLoader*> gRecipeLoaders;
extern Qe::Thread::Mutex gRecipeLoadersMutex;

}  // namespace Character
