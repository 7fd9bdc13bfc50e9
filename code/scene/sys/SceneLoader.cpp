#include "code/scene/sys/SceneLoader.h"

#include <algorithm>
#include <cstring>

#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "TwMalloc/ICoreAllocator.h"

namespace Vyk::Scene {

namespace {

Qe::Allocator::ICoreAllocator* SceneCategoryAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* a = categories ? categories->GetCoreAllocator(dizov::kMemCategory_Scene) : nullptr;
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

bool SceneSameIgnoringCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// ---- the character loader ----

SceneCharacterLoader::SceneCharacterLoader(ISceneCharacterAssets& assets, const char* schemaName, Character::Category)
    : mAssets(assets), mNISCharacterSchemaName(schemaName ? schemaName : "") {}

void SceneCharacterLoader::Load() {
    mSkaterID = mAssets.GetSkaterAssetID();
    mSkaterSchemaName = mAssets.GetSchemaName(mSkaterID);
    if (mSkaterSchemaName == mNISCharacterSchemaName && !mCurrentCharacterInvalid) {
        mUsingCurrentSkater = true;
        return;
    }
    mSkaterRecipeName = mAssets.GetSkaterRecipeName();
    mAssets.StopSkaterRendering();
    mUsingCurrentSkater = false;
    mNISCharacterAssetLoadedCallback.Reset();
    mNISCharacterAssetUnLoadedCallback.Reset();
    mSkaterAssetUnLoadedCallback.Reset();
    mSkaterAssetReloadedCallback.Reset();
    mNISCharacterLoadingStarted = mSkaterCharacterLoadingStarted = false;
    mNISCharacterLoaded = mNISCharacterUnLoaded = false;
    // Nothing to unload: the swap goes on at once rather than waiting for a callback that never comes.
    if (!mAssets.RequestUnload(mSkaterID, &mSkaterAssetUnLoadedCallback)) mSkaterAssetUnLoadedCallback.CompleteHere();
}

bool SceneCharacterLoader::IsLoaded() {
    if (mUsingCurrentSkater) {
        mNISCharacterSkaterID = mAssets.GetSkaterAssetID();
        return true;
    }
    if (!mSkaterAssetUnLoadedCallback.IsComplete()) return false;
    if (!mNISCharacterLoadingStarted) {
        mNISCharacterLoadingStarted = true;
        mAssets.LoadSchemaFromFile(mNISCharacterSchemaName.c_str(), &mNISCharacterAssetLoadedCallback);
    }
    if (mNISCharacterAssetLoadedCallback.IsComplete() && !mNISCharacterLoaded) {
        mNISCharacterLoaded = true;
        mNISCharacterSkaterID = mNISCharacterAssetLoadedCallback.mAssetID;
        if (mNISCharacterAssetLoadedCallback.mFailed) {
            // The scene plays without this character; its unload brings the player's skater back.
            OSReport("Scene: the character \"%s\" could not be loaded; the scene goes on without it\n",
                     mNISCharacterSchemaName.c_str());
        } else {
            mCurrentCharacterInvalid = false;
            mAssets.SetAssetIDAndFlagRecreateSkater(mNISCharacterSkaterID);
        }
    }
    return mNISCharacterAssetLoadedCallback.IsComplete();
}

void SceneCharacterLoader::Unload() {
    if (mUsingCurrentSkater) return;
    mAssets.StopSkaterRendering();
    mNISCharacterAssetUnLoadedCallback.Reset();
    mSkaterAssetReloadedCallback.Reset();
    mSkaterCharacterLoadingStarted = false;
    mNISCharacterUnLoaded = false;
    // A character that never loaded has nothing to unload.
    if (mNISCharacterSkaterID == assman::kInvalidAssetID ||
        !mAssets.RequestUnload(mNISCharacterSkaterID, &mNISCharacterAssetUnLoadedCallback))
        mNISCharacterAssetUnLoadedCallback.CompleteHere();
    mCurrentCharacterInvalid = true;
}

bool SceneCharacterLoader::IsUnLoaded() {
    if (mUsingCurrentSkater) return true;
    if (!mNISCharacterAssetUnLoadedCallback.IsComplete()) return false;
    if (!mSkaterCharacterLoadingStarted) {
        mSkaterCharacterLoadingStarted = true;
        mAssets.ReloadSkater(mSkaterSchemaName.c_str(), mSkaterRecipeName.c_str(), &mSkaterAssetReloadedCallback);
    }
    if (mSkaterAssetReloadedCallback.IsComplete() && !mNISCharacterUnLoaded) {
        mNISCharacterUnLoaded = true;
        if (mSkaterAssetReloadedCallback.mFailed)
            OSReport("Scene: the player's skater \"%s\" could not be loaded again\n", mSkaterSchemaName.c_str());
        else
            mAssets.SetAssetIDAndFlagRecreateSkater(mSkaterAssetReloadedCallback.mAssetID);
    }
    return mSkaterAssetReloadedCallback.IsComplete();
}

// ---- the animation loader ----

SceneCharacterAnimLoader::SceneCharacterAnimLoader(const char* animDBName) : mAnimDBName(animDBName ? animDBName : "") {}

SceneCharacterAnimLoader::~SceneCharacterAnimLoader() {
    if (mAsyncOp) mAsyncOp->Release(nullptr, nullptr);  // cancels a read still running
    mAsyncOp = nullptr;
    Unload();
}

void SceneCharacterAnimLoader::Load() {
    if (mData) Unload();
    if (mAsyncOp) return;  // a read already runs
    mComplete = false;
    dizov::FileLoader* files = dizov::FileLoaderHolder::Get();
    const std::string path = "data\\" + mAnimDBName;
    mAsyncOp = files ? files->ASyncLoad(path.c_str(), 1, 16, nullptr, SceneCategoryAllocator(), kPriority) : nullptr;
    if (!mAsyncOp) mComplete = true;  // no loader or no free operation: a failed read
}

void SceneCharacterAnimLoader::Update() {
    if (!mAsyncOp) return;
    const dizov::eASyncLoadStatus status = mAsyncOp->GetStatus();
    if (status == dizov::kASyncLoadStatus_Busy) return;
    void* data = nullptr;
    uint32_t size = 0;
    if (status == dizov::kASyncLoadStatus_Complete) mAsyncOp->Release(&data, &size);
    else mAsyncOp->Release(nullptr, nullptr);
    mAsyncOp = nullptr;
    mData = data;
    mDataSize = data ? size : 0;
    mComplete = true;
}

void SceneCharacterAnimLoader::Unload() {
    if (mData) SceneCategoryAllocator()->Free(mData, mDataSize);
    mData = nullptr;
    mDataSize = 0;
    mComplete = false;
}

// ---- the trickbook pool ----

AnimPoolLoader::~AnimPoolLoader() {
    Purge();
    dizov::Delete(mCurLoading);
    mCurLoading = nullptr;
}

void AnimPoolLoader::Init() {
    mCurViewing = nullptr;
    mIsRunning = true;
}

void AnimPoolLoader::Purge() {
    mIsRunning = false;
    for (SceneCharacterAnimLoader* loader : mLoadedPoolItems) {
        loader->Unload();
        dizov::Delete(loader);
    }
    mLoadedPoolItems.clear();
    mCurRequestName.clear();
    mCurViewingName.clear();
    mFailedRequestName.clear();
    mCurViewing = nullptr;
}

void AnimPoolLoader::RequestAnim(const char* name) {
    if (!name || !*name || mCurRequestName == name) return;
    mCurRequestName = name;
    mFailedRequestName.clear();
}

bool AnimPoolLoader::GetViewingAnimName(char* dbBuffer, char* animBuffer, uint32_t size) const {
    if (!mCurViewing) return false;
    CopySceneText(animBuffer, size, mCurViewingName.c_str());
    CopySceneText(dbBuffer, size, mCurViewing->GetAnimDBName().c_str());
    return true;
}

const void* AnimPoolLoader::GetData(const char* animDBName, uint32_t* size) const {
    const bool shown = mCurViewing && animDBName && mCurViewing->GetAnimDBName() == animDBName && mCurViewing->GetData();
    if (size) *size = shown ? mCurViewing->GetDataSize() : 0;
    return shown ? mCurViewing->GetData() : nullptr;
}

bool AnimPoolLoader::HoldsDatabase(const std::string& animDBName) const {
    for (const SceneCharacterAnimLoader* loader : mLoadedPoolItems)
        if (loader->GetAnimDBName() == animDBName) return true;
    return false;
}

std::string AnimPoolLoader::MakeAnimDBName(const char* animName) {
    if (!animName || !*animName) return "invalid_anim_name";
    std::string name = std::string("scene/Zadivo/") + animName;
    name[name.size() - 5] = 'S';  // "..._A01_0" becomes "..._S01_0"; the prefix keeps the index valid
    return name + "1.abin";
}

void AnimPoolLoader::Update() {
    if (mCurLoading) {
        if (mCurLoading->IsLoaded()) {
            if (mIsRunning && mCurLoading->GetData()) {
                AddToLoadedPool(mCurLoading);
            } else {
                if (!mCurLoading->GetData()) mFailedRequestName = mCurRequestName;
                dizov::Delete(mCurLoading);
            }
            mCurLoading = nullptr;
        } else {
            mCurLoading->Update();
        }
        return;
    }
    if (mCurRequestName.empty() || mCurRequestName == mCurViewingName || mCurRequestName == mFailedRequestName) return;
    const std::string db = MakeAnimDBName(mCurRequestName.c_str());
    for (SceneCharacterAnimLoader* loader : mLoadedPoolItems)
        if (loader->GetAnimDBName() == db) {
            mCurViewingName = mCurRequestName;
            mCurViewing = loader;
            return;
        }
    mCurLoading = new (dizov::kMemCategory_Scene, "SceneCharacterAnimLoader", 0) SceneCharacterAnimLoader(db.c_str());
    if (!mCurLoading) return;
    ++mReadsStarted;
    mCurLoading->Load();
}

void AnimPoolLoader::AddToLoadedPool(SceneCharacterAnimLoader* loader) {
    if (mLoadedPoolItems.size() < mMaxPoolItems) {
        mLoadedPoolItems.push_back(loader);
        return;
    }
    const std::string viewed = MakeAnimDBName(mCurViewingName.c_str());
    for (auto it = mLoadedPoolItems.begin(); it != mLoadedPoolItems.end(); ++it)
        if ((*it)->GetAnimDBName() != viewed) {
            SceneCharacterAnimLoader* oldest = *it;
            mLoadedPoolItems.erase(it);
            oldest->Unload();
            dizov::Delete(oldest);
            mLoadedPoolItems.push_back(loader);
            return;
        }
    loader->Unload();
    dizov::Delete(loader);
}

// ---- the scene loader ----

SceneLoader::SceneLoader(const SceneBinDirectory& directory, ISceneCharacterAssets& assets)
    : mDirectory(directory), mAssets(assets) {
    Init();
}

SceneLoader::~SceneLoader() { Purge(); }

void SceneLoader::Init() {
    Purge();
    mCurrentSceneLoad = {};
    mCurrentSceneUnLoad = {};
    mCurrentCallback = nullptr;
    for (uint32_t i = 0; i < mDirectory.GetSceneCount(); ++i) mDirectory.AddLoaders(mDirectory.GetSceneHashFromIndex(i), *this);
}

void SceneLoader::Purge() {
    for (auto& entry : mIDToLoadersMap)
        for (ILoader* loader : entry.second) dizov::Delete(loader);
    mIDToLoadersMap.clear();
}

std::vector<ILoader*>& SceneLoader::LoadersFor(uint32_t hash) {
    auto it = std::lower_bound(mIDToLoadersMap.begin(), mIDToLoadersMap.end(), hash,
                               [](const auto& entry, uint32_t h) { return entry.first < h; });
    if (it == mIDToLoadersMap.end() || it->first != hash) it = mIDToLoadersMap.insert(it, {hash, {}});
    return it->second;
}

const std::vector<ILoader*>* SceneLoader::GetLoadersForScene(uint32_t hash) const {
    const auto it = std::lower_bound(mIDToLoadersMap.begin(), mIDToLoadersMap.end(), hash,
                                     [](const auto& entry, uint32_t h) { return entry.first < h; });
    return it != mIDToLoadersMap.end() && it->first == hash ? &it->second : nullptr;
}

uint32_t SceneLoader::GetLoaderCount() const {
    uint32_t n = 0;
    for (const auto& entry : mIDToLoadersMap) n += uint32_t(entry.second.size());
    return n;
}

void SceneLoader::AddSceneCharacterLoader(uint32_t hash, const char* schemaName, Character::Category category) {
    if (ILoader* loader = new (dizov::kMemCategory_Scene, "SceneCharacterLoader", 0) SceneCharacterLoader(mAssets, schemaName, category))
        LoadersFor(hash).push_back(loader);
}

void SceneLoader::AddSceneCharacterAnimLoader(uint32_t hash, const char* animDBName) {
    if (ILoader* loader = new (dizov::kMemCategory_Scene, "SceneCharacterAnimLoader", 0) SceneCharacterAnimLoader(animDBName))
        LoadersFor(hash).push_back(loader);
}

SceneError SceneLoader::Load(uint32_t hash) {
    if (mCurrentSceneLoad.mInProgress) return {SceneError::kBusy};
    mCurrentSceneLoad = {true, hash, 0};
    mSkaterReloadNeeded = true;
    if (const std::vector<ILoader*>* list = GetLoadersForScene(hash); list && !list->empty()) list->front()->Load();
    return {};
}

SceneError SceneLoader::LoadAndCallback(uint32_t hash, Callback callback) {
    const SceneError e = Load(hash);
    if (e.IsSuccess()) mCurrentCallback = callback;
    return e;
}

SceneError SceneLoader::Unload(uint32_t hash) {
    if (!mSkaterReloadNeeded || mCurrentSceneUnLoad.mInProgress) return {SceneError::kBusy};
    mCurrentSceneUnLoad = {true, hash, 0};
    if (const std::vector<ILoader*>* list = GetLoadersForScene(hash); list && !list->empty()) list->front()->Unload();
    return {};
}

bool SceneLoader::IsLoaded(uint32_t hash) const {
    if (mCurrentSceneLoad.mInProgress && mCurrentSceneLoad.mSceneHash == hash) return false;
    if (const std::vector<ILoader*>* list = GetLoadersForScene(hash))
        for (ILoader* loader : *list)
            if (!loader->IsLoaded()) return false;
    return true;
}

bool SceneLoader::IsUnLoaded(uint32_t hash) const {
    if (mCurrentSceneUnLoad.mInProgress && mCurrentSceneUnLoad.mSceneHash == hash) return false;
    if (const std::vector<ILoader*>* list = GetLoadersForScene(hash))
        for (ILoader* loader : *list)
            if (!loader->IsUnLoaded()) return false;
    return true;
}

// One loader of the running load or unload; true when it has finished.
bool SceneLoader::Step(CurrentLoad_t& current, bool unloading) {
    const std::vector<ILoader*>* list = GetLoadersForScene(current.mSceneHash);
    if (!list || current.mCurrentIndex >= list->size()) return true;
    ILoader* loader = (*list)[current.mCurrentIndex];
    if (!(unloading ? loader->IsUnLoaded() : loader->IsLoaded())) {
        loader->Update();
        return false;
    }
    if (++current.mCurrentIndex >= list->size()) return true;
    ILoader* next = (*list)[current.mCurrentIndex];
    if (unloading) next->Unload();
    else next->Load();
    return false;
}

void SceneLoader::Update() {
    if (mCurrentSceneUnLoad.mInProgress) {
        if (Step(mCurrentSceneUnLoad, true)) {
            mCurrentSceneUnLoad.mInProgress = false;
            mSkaterReloadNeeded = false;
        }
    } else if (mCurrentSceneLoad.mInProgress) {
        if (Step(mCurrentSceneLoad, false)) {
            mCurrentSceneLoad.mInProgress = false;
            const Callback callback = mCurrentCallback;
            mCurrentCallback = nullptr;
            if (callback) callback(mCurrentSceneLoad.mSceneHash);
        }
    } else {
        mAnimPoolLoader.Update();
    }
}

const void* SceneLoader::GetAnimLoaderData(const char* animDBName, uint32_t* size) const {
    if (size) *size = 0;
    if (!animDBName) return nullptr;
    for (const auto& entry : mIDToLoadersMap)
        for (ILoader* loader : entry.second)
            if (loader->GetType() == LOADER_TYPE_SCENE_CHARACTER_ANIM) {
                const auto* anim = static_cast<const SceneCharacterAnimLoader*>(loader);
                if (anim->GetData() && anim->GetAnimDBName() == animDBName) {
                    if (size) *size = anim->GetDataSize();
                    return anim->GetData();
                }
            }
    return mAnimPoolLoader.IsRunning() ? mAnimPoolLoader.GetData(animDBName, size) : nullptr;
}

assman::cAssetID SceneLoader::GetSchemaAssetID(uint32_t hash, const char* schemaName) const {
    if (const std::vector<ILoader*>* list = GetLoadersForScene(hash))
        for (ILoader* loader : *list)
            if (loader->GetType() == LOADER_TYPE_SCENE_CHARACTER) {
                const auto* c = static_cast<const SceneCharacterLoader*>(loader);
                if (schemaName && SceneSameIgnoringCase(c->GetSchemaName(), schemaName)) return c->GetCharacterAssetID();
            }
    return assman::kInvalidAssetID;
}

}  // namespace Vyk::Scene
