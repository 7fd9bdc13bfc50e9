#include "vykrecipes/CharacterRecipeLoader.h"

#include "platform/os/OSReport.h"
#include "thread/ThreadTypes.h"
#include "vykrecipes/CharacterAssetManager.h"

namespace Character {

std::vector<CharacterRecipeLoader*> gRecipeLoaders;
Qe::Thread::Mutex gRecipeLoadersMutex;

CharacterRecipeLoader::CharacterRecipeLoader(CharacterAssetManager* manager, IAssetNotification* notification)
    : mCharacterAssetManager(manager), mAssetNotification(notification) {
    gRecipeLoadersMutex.Lock();
    gRecipeLoaders.push_back(this);
    gRecipeLoadersMutex.Unlock();
}

CharacterRecipeLoader::~CharacterRecipeLoader() {
    gRecipeLoadersMutex.Lock();
    for (size_t i = 0; i < gRecipeLoaders.size(); ++i)
        if (gRecipeLoaders[i] == this) {
            gRecipeLoaders[i] = gRecipeLoaders.back();  // the last entry moves into the freed place
            gRecipeLoaders.pop_back();
            break;
        }
    gRecipeLoadersMutex.Unlock();
    if (mState == State_Loaded) Unload(nullptr);
    if (mState == State_Unloaded) return;
    // Completions come only from the manager's Update: waiting for them on the thread that runs
    // it would never end. Such a loader lets go of its requests instead.
    if (mCharacterAssetManager && mCharacterAssetManager->IsPumpingThread()) {
        OSReport("CharacterRecipeLoader: destroyed while %s on the pumping thread; its requests go on without it\n",
                 mState == State_Loading ? "loading" : "unloading");
        mCharacterAssetManager->DetachCallback(this);
        return;
    }
    if (mState == State_Loading) BlockOnLoad();
    if (mState == State_Loaded) Unload(nullptr);
    BlockOnUnload();
}

void CharacterRecipeLoader::Load() {
    gRecipeLoadersMutex.Lock();
    LoadImpl();
    gRecipeLoadersMutex.Unlock();
}

void CharacterRecipeLoader::Unload(tUnloadNotification notification) {
    gRecipeLoadersMutex.Lock();
    if (mState == State_Loaded) {
        mState = State_UnloadingPres;
        mUnloadNotification = notification;
        if (mIsRegistered && mAssetNotification) mAssetNotification->NotifyUnregisterSchema(mAssetID, mRegisteredId, this);
        else UnloadRecipe();
    }
    gRecipeLoadersMutex.Unlock();
}

void CharacterRecipeLoader::Register(int64_t registration) {
    mRegisteredId = registration;
    mIsRegistered = true;
    if (mAssetNotification) mAssetNotification->NotifyRegisterSchema(mAssetID, registration);
}

void CharacterRecipeLoader::BlockOnLoad() {
    while (mState == State_Loading) Qe::Thread::ThreadSleep(1);
}

void CharacterRecipeLoader::BlockOnUnload() {
    while (mState > State_Loaded) Qe::Thread::ThreadSleep(1);
}

void CharacterRecipeLoader::OnComplete(assman::cAssetID id) {
    switch (mState) {
    case State_Loading:
        mAssetID = id;
        mRecipe = mCharacterAssetManager ? mCharacterAssetManager->GetRecipe(id) : nullptr;
        LoadCompleteImpl();
        mState = State_Loaded;
        if (mRegisterOnComplete) Register(mRegisteredId);
        break;
    case State_UnloadingPres:
        UnloadRecipe();
        break;
    case State_UnloadingRecipe:
        Unloaded();
        break;
    default:
        break;
    }
}

void CharacterRecipeLoader::UnloadRecipe() {
    mState = State_UnloadingRecipe;
    CharacterEntity* recipe = mRecipe;
    mRecipe = nullptr;
    mAssetID = assman::kNullAssetID;
    // A load that failed has no recipe, and an unload of none is never answered.
    if (!recipe || !mCharacterAssetManager) {
        Unloaded();
        return;
    }
    mCharacterAssetManager->RequestUnload(recipe, this);
}

void CharacterRecipeLoader::Unloaded() {
    mState = State_Unloaded;
    if (mUnloadNotification) mUnloadNotification();
}

void CharacterRecipeLoader::LoadSchemaFromFile(const char* name, Category category, dizov::MemCategoryID memory) {
    mState = State_Loading;
    mCharacterAssetManager->LoadSchemaFromFile(name, category, nullptr, this, memory, nullptr, CloneType_NoCloneNeedRebind);
}

void CharacterRecipeLoader::LoadSchemaFromByteStream(const char* name, Vyk::ByteStream& stream, dizov::MemCategoryID memory) {
    mState = State_Loading;
    mCharacterAssetManager->LoadSchemaFromByteStream(name, stream, this, memory);
}

void CharacterRecipeLoader::CreateRecipeByComponentModelAndMaterialVariant(CharacterEntity* master, const char* recipeName,
                                                                           const tComponentModelVariantMap& parts, tInstanceCloneType cloneType) {
    mState = State_Loading;
    if (!master) {
        OnComplete(assman::kNullAssetID);  // nothing to cut a recipe from
        return;
    }
    master->Lock();
    CharacterEntity* made = master->CreateRecipeByComponentModelAndMaterialVariant(recipeName, parts, this, cloneType);
    master->Unlock();
    if (!made) OnComplete(assman::kNullAssetID);
}

}  // namespace Character
