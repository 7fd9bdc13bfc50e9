#include "code/assets/LevelLoader.h"

#include <cstdio>
#include <cstring>

#include "assets/AssetList.h"
#include "assets/AssetStreamManager.h"
#include "assets/VykAssetManager.h"
#include "assman/ArenaAssetInfo.h"
#include "assman/AssetStreamer.h"
#include "code/assets/GameAssetManager.h"
#include "code/util/ExceptionManager.h"
#include "dizov/FileLoader.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "platform/os/OSReport.h"
#include "thread/ThreadTypes.h"
#include "vykrender/TextureMan.h"
#include "ztarena_base/Arena.h"
#include "ztcore/ConsoleAddress.h"
#include "ztcore/Endian.h"

namespace {

unsigned long long Hex(uint64_t id) { return static_cast<unsigned long long>(id); }

// A level name becomes part of paths: one plain folder name only.
bool UsableLevelName(const char* level) {
    if (!level || !*level || std::strlen(level) > cLevelLoader::kMaxLevelName) return false;
    if (std::strstr(level, "..")) return false;
    for (const char* p = level; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') return false;
    return true;
}

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint64_t Be64(const uint8_t* p) { return uint64_t(Be32(p)) << 32 | Be32(p + 4); }

// `bytes` from `p` lie inside one of the arena's blocks.
bool InArena(zt::core::arena::Arena* arena, const void* p, uint64_t bytes) {
    if (!arena || !p) return false;
    const zt::ResourceDescriptor d = arena->m_resourceDescriptor.Get();
    const auto* at = static_cast<const uint8_t*>(p);
    for (int k = 0; k < zt::kNumResourceBlocks; ++k) {
        const auto* start = static_cast<const uint8_t*>(arena->m_resource[k].get());
        const uint64_t size = d.m_baseResourceDescriptors[k].m_size;
        if (start && at >= start && uint64_t(at - start) <= size && bytes <= size - uint64_t(at - start)) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Callbacks

void cLoadCollectionRequestCallback::OnComplete(assman::cAssetID id) {
    // A full queue is reported at once rather than lost: the waits count on it.
    if (!mLevelLoader->Push(mLevelLoader->mLoadCompleteVector, id)) mLevelLoader->LoadComplete(id);
}

void cLoadCollectionRequestCallback::OnFail(assman::cAssetID id) {
    mLevelLoader->NoteFailed(id);
    mLevelLoader->mNumCollectionsLoading.fetch_sub(2);
}

void cUnloadCollectionRequestCallback::OnComplete(assman::cAssetID id) {
    if (!mLevelLoader->Push(mLevelLoader->mUnloadCompleteVector, id)) mLevelLoader->UnloadComplete(id);
}

void cCollectionLoadedCallback::OnComplete(assman::cAssetID) {
    mLevelLoader->mNumCollectionsLoading.fetch_sub(1);
    dizov::Delete(this);
}

void cCollectionUnloadedCallback::OnComplete(assman::cAssetID id) {
    mLevelLoader->mAssetStreamer->DownCollectionLoadedCount(id);
    mLevelLoader->mNumCollectionsUnloading.fetch_sub(1);
    dizov::Delete(this);
}

void SwapArenaRecords(cArena& arena, assman::cAssetType from, assman::cAssetType to, tTextureArenaRecords& records) {
    for (uint32_t i = 0; i < arena.size(); ++i) {
        assman::cAsset* original = arena[i];
        if (!original || original->mAssetType != from) continue;
        auto* shown = new (dizov::kMemCategory_AssMan, "assman::cAsset", 0)
            assman::cAsset(original->mAssetID, to, original->mAssetData);
        if (!shown) continue;
        records.mSwaps.push_back({i, original, shown});
        arena[i] = shown;
    }
}

void RestoreArenaRecords(cArena* arena, tTextureArenaRecords& records) {
    for (const tTextureArenaRecords::tSwap& swap : records.mSwaps) {
        if (arena && swap.mIndex < arena->size() && (*arena)[swap.mIndex] == swap.mReplacement)
            (*arena)[swap.mIndex] = swap.mOriginal;
        dizov::Delete(swap.mReplacement);
    }
    records.mSwaps.clear();
}

void cGlobalTexturesAssetsLoaded::OnComplete(assman::cAssetID id) {
    if (cArena* arena = mAssetManager->GetRegistryObject<cArena>(id)) {
        // The list shows each environment instance as a texture.
        if (mRecords) SwapArenaRecords(*arena, kAssetType_EnviroInstance, kAssetType_Texture, *mRecords);
        mAssetManager->SendPresRegArenaMsg(id);
    }
    mComplete.store(1);
}

void cGlobalTexturesAssetsLoaded::OnFail(assman::cAssetID) {
    mFailed.store(1);
    mComplete.store(1);
}

// ---------------------------------------------------------------------------------------------
// The loader

cLevelLoader::cLevelLoader(cVykAssetManager* manager, dizov::FileLoader* loader, Events::Queues::ThreadSafeSinglePortBroadcaster& sim,
                           Events::Queues::ThreadSafeSinglePortBroadcaster& pres)
    : mLoadCollectionCallback(this),
      mUnloadCollectionCallback(this),
      mAssetManager(manager),
      mPresStreamID(assman::kInvalidHashID),
      mSimStreamID(assman::kInvalidHashID),
      mTextureArenaIDCommon(assman::kInvalidAssetID),
      mTextureArenaIDDistrict(assman::kInvalidAssetID),
      mSimThreadBroadcaster(sim),
      mPresThreadBroadcaster(pres) {
    dizov::XAllocator::Instance()->RegisterContainerCategorySwapCallbacks(
        dizov::kMemCategory_Mem1Container_Other, &AllocateAssetStreamerBuffersToMemContainer,
        &ReleaseAssetStreamerBuffersFromMemContainer);
    mAssetStreamer = new (dizov::kMemCategory_AssMan, "cAssetStreamer", 0)
        assman::cAssetStreamer(manager, kStreamBufferSize, kStreamReadSize);
    mAssetStreamManager = new (dizov::kMemCategory_AssMan, "cAssetStreamManager", 0)
        cAssetStreamManager(mAssetStreamer, loader, sim, pres);
}

cLevelLoader::~cLevelLoader() {
    dizov::Delete(mAssetStreamManager);
    dizov::Delete(mAssetStreamer);
}

void cLevelLoader::AllocateAssetStreamerBuffersToMemContainer() {
    if (cGameAssetManager* game = dizov::SingletonHolder<cGameAssetManager>::Get()) game->GetAssetStreamer()->InitializeInternal();
}

void cLevelLoader::ReleaseAssetStreamerBuffersFromMemContainer() {
    if (cGameAssetManager* game = dizov::SingletonHolder<cGameAssetManager>::Get()) game->GetAssetStreamer()->DeInitializeInternal();
}

bool cLevelLoader::Push(tCompletionQueue& queue, assman::cAssetID id) {
    mCompletionMutex.Lock();
    const bool room = queue.mCount < kMaxCompletions;
    if (room) queue.mIds[queue.mCount++] = id;
    mCompletionMutex.Unlock();
    return room;
}

bool cLevelLoader::Pop(tCompletionQueue& queue, assman::cAssetID* id) {
    mCompletionMutex.Lock();
    const bool any = queue.mCount > 0;
    if (any) {
        *id = queue.mIds[0];
        for (uint32_t i = 1; i < queue.mCount; ++i) queue.mIds[i - 1] = queue.mIds[i];
        --queue.mCount;
    }
    mCompletionMutex.Unlock();
    return any;
}

void cLevelLoader::NoteFailed(assman::cAssetID id) {
    OSReport("Level loader: collection 0x%016llx failed to load\n", Hex(id));
    mCompletionMutex.Lock();
    if (mNumFailedCollections < kMaxFailedCollections) mFailedCollections[mNumFailedCollections++] = id;
    mCompletionMutex.Unlock();
}

bool cLevelLoader::IsCollectionFailed(assman::cAssetID id) {
    mCompletionMutex.Lock();
    bool failed = false;
    for (uint32_t i = 0; i < mNumFailedCollections && !failed; ++i) failed = uint64_t(mFailedCollections[i]) == uint64_t(id);
    mCompletionMutex.Unlock();
    return failed;
}

uint32_t cLevelLoader::GetPendingCompletions() {
    mCompletionMutex.Lock();
    const uint32_t n = mLoadCompleteVector.mCount + mUnloadCompleteVector.mCount;
    mCompletionMutex.Unlock();
    return n;
}

void cLevelLoader::UpdateAssetStreamManager() {
    if (mLockStreamManagerUpdate.SetValue(1) == 1) return;  // another update is running
    mAssetStreamManager->Update();
    assman::cAssetID id;
    if (Pop(mUnloadCompleteVector, &id)) UnloadComplete(id);
    else if (Pop(mLoadCompleteVector, &id)) LoadComplete(id);
    mLockStreamManagerUpdate.SetValue(0);
}

void cLevelLoader::LoadComplete(assman::cAssetID id) {
    auto* first = new (dizov::kMemCategory_AssMan, "cCollectionLoadedCallback", 0) cCollectionLoadedCallback(this);
    auto* second = new (dizov::kMemCategory_AssMan, "cCollectionLoadedCallback", 0) cCollectionLoadedCallback(this);
    mAssetStreamManager->NotifyCollectionReg(id, first, second, false);
}

void cLevelLoader::UnloadComplete(assman::cAssetID id) {
    auto* first = new (dizov::kMemCategory_AssMan, "cCollectionUnloadedCallback", 0) cCollectionUnloadedCallback(this);
    auto* second = new (dizov::kMemCategory_AssMan, "cCollectionUnloadedCallback", 0) cCollectionUnloadedCallback(this);
    mAssetStreamManager->NotifyCollectionDReg(id, first, second);
}

void cLevelLoader::StreamPass() {
    Vyk::ExceptionManager::NGCSpecialChecks();
    UpdateAssetStreamManager();
    Qe::Thread::ThreadSleep(1);
}

void cLevelLoader::CollectionPass() {
    Qe::Thread::ThreadSleep(1);
    UpdateAssetStreamManager();
    mPresThreadBroadcaster.Dispatch();
    mSimThreadBroadcaster.Dispatch();
    Vyk::ExceptionManager::NGCSpecialChecks();
}

void cLevelLoader::TexturePass() {
    Vyk::ExceptionManager::NGCSpecialChecks();
    mAssetManager->Update();
    Qe::Thread::ThreadSleep(1);
}

bool cLevelLoader::LoadStreamAndWait(const char* folder, const char* level, const char* suffix, assman::cHashedID* id) {
    char raw[dizov::kMaxLoadPathLength + 1], name[dizov::kMaxLoadPathLength + 1];
    std::snprintf(raw, sizeof raw, "%s%s%s", folder, level, suffix);
    if (!dizov::ConvertSlashes(raw, name)) return false;
    *id = mAssetStreamManager->LoadStream(folder, name);
    if (uint64_t(*id) == assman::kInvalidHashID) return false;
    while (!mAssetStreamManager->IsStreamLoaded(*id) && !mAssetStreamManager->IsStreamFailed(*id)) StreamPass();
    return mAssetStreamManager->IsStreamLoaded(*id);
}

bool cLevelLoader::LoadCollectionsAndWait(assman::cHashedID stream) {
    const cGameStream::tCollectionVector ids = mAssetStreamManager->GetCollectionVector(stream);
    for (const cGameStream::tCollectionInfo& c : ids) {
        mNumCollectionsLoading.fetch_add(2);
        mAssetStreamManager->LoadCollection(c.mID, &mLoadCollectionCallback);
    }
    while (mNumCollectionsLoading.load() != 0) CollectionPass();
    bool all = true;
    for (const cGameStream::tCollectionInfo& c : ids) all = all && !IsCollectionFailed(c.mID);
    return all;
}

bool cLevelLoader::SyncLoadLevel(const char* level) {
    if (!UsableLevelName(level)) {
        OSReport("Level loader: \"%s\" is not a level name\n", level ? level : "");
        return false;
    }
    mAssetManager->ResetWorldBBox();  // the new level's collision makes its box again
    char raw[dizov::kMaxLoadPathLength + 1], folder[dizov::kMaxLoadPathLength + 1];
    std::snprintf(raw, sizeof raw, "data\\level\\%s\\", level);
    if (!dizov::ConvertSlashes(raw, folder)) return false;
    const bool pres = LoadStreamAndWait(folder, level, "_Pres", &mPresStreamID);
    const bool sim = LoadStreamAndWait(folder, level, "_Sim", &mSimStreamID);
    bool ok = pres && sim;
    if (pres) ok = LoadCollectionsAndWait(mPresStreamID) && ok;
    TryFixMissingTextures();
    if (sim) ok = LoadCollectionsAndWait(mSimStreamID) && ok;
    mTextureArenaIDCommon = LoadTextureArena("data\\content\\textures\\common.rg2");
    mTextureArenaCommonLoaded = mAssetManager->GetAsset(mTextureArenaIDCommon) != nullptr;
    std::snprintf(raw, sizeof raw, "data\\content\\textures\\%s.rg2", level);
    mTextureArenaIDDistrict = LoadTextureArena(raw);
    mTextureArenaDistrictLoaded = mAssetManager->GetAsset(mTextureArenaIDDistrict) != nullptr;
    if (!ok) OSReport("Level loader: level \"%s\" did not load whole\n", level);
    return ok;
}

assman::cAssetID cLevelLoader::LoadTextureArena(const char* filename) {
    const assman::cAssetID id = assman::FilenameToAssetID(filename);
    if (mAssetManager->GetAssetInfo(id)) {
        mAssetManager->AddAssetInfoRef(id);
    } else {
        assman::cAssetInfo info;
        if (!assman::SyncCreateArenaAssetInfo(filename, info)) {
            OSReport("Level loader: texture arena \"%s\" skipped\n", filename);
            return id;
        }
        mAssetManager->AddAssetInfo(id, info);
    }
    tTextureArenaRecords* records = nullptr;
    for (tTextureArenaRecords& slot : mTextureArenaRecords)
        if (!slot.mUsed && !records) records = &slot;
    if (records) {
        records->mUsed = true;
        records->mArenaID = id;
        records->mSwaps.clear();
    }
    cGlobalTexturesAssetsLoaded loaded(mAssetManager, records);
    mAssetManager->LoadAsset(filename, id, assman::kAssetType_Arena, &loaded,
                             dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Asset));
    while (!loaded.mComplete.load()) TexturePass();
    if (loaded.mFailed.load()) {
        OSReport("Level loader: texture arena \"%s\" skipped\n", filename);
        mAssetManager->RemoveAssetInfoRef(id);
        if (records) records->mUsed = false;
    }
    return id;
}

void cLevelLoader::UnloadTextureArena(assman::cAssetID id) {
    if (!mAssetManager->GetAsset(id)) return;  // skipped when loading: nothing was taken
    for (tTextureArenaRecords& slot : mTextureArenaRecords) {
        if (!slot.mUsed || uint64_t(slot.mArenaID) != uint64_t(id)) continue;
        RestoreArenaRecords(mAssetManager->GetRegistryObject<cArena>(id), slot);
        slot.mUsed = false;
        break;
    }
    mAssetManager->SendPresDRegArenaMsg(id);
    mAssetManager->UnloadAsset(id);
    mAssetManager->RemoveAssetInfoRef(id);
}

void cLevelLoader::TryFixMissingTextures() {
    if (uint64_t(mPresStreamID) == assman::kInvalidHashID) return;
    const TextureMan* textures = dizov::SingletonHolder<TextureMan>::Get();
    const assman::cAssetID missing = textures ? textures->mMissingTextureAssetID : assman::kInvalidAssetID;
    uint32_t placeholder = 0;  // the placeholder's texture slot, as stored (a console address)
    if (assman::cAsset* m = mAssetManager->GetRegistry()->GetAsset(missing); m && m->mAssetData)
        placeholder = Be32(static_cast<const uint8_t*>(m->mAssetData));
    for (const cGameStream::tCollectionInfo& c : mAssetStreamManager->GetCollectionVector(mPresStreamID)) {
        auto* collection = mAssetManager->GetRegistryObject<cCollection>(c.mID);
        if (!collection) continue;
        for (assman::cAsset* asset : *collection) {
            if (!asset || asset->mAssetType != assman::kAssetType_Arena || !asset->mAssetData) continue;
            auto* arena = static_cast<cArena*>(asset->mAssetData);
            for (auto it = arena->Begin(kAssetType_Material); it.Asset(); it.Next(kAssetType_Material)) {
                auto* material = static_cast<uint8_t*>(it.Asset()->mAssetData);
                if (!InArena(arena->mRwArena, material, 12)) continue;
                const uint32_t numTables = Be32(material);
                auto* tables = static_cast<uint8_t*>(zt::core::FromConsoleAddress(Be32(material + 8)));
                if (numTables == 0 || !InArena(arena->mRwArena, tables, uint64_t(numTables) * 12)) continue;
                for (uint32_t t = 0; t < numTables; ++t) {
                    const uint8_t* table = tables + 12 * t;
                    const uint32_t numParams = Be32(table);
                    auto* params = static_cast<uint8_t*>(zt::core::FromConsoleAddress(Be32(table + 8)));
                    if (numParams <= 2 || !InArena(arena->mRwArena, params, uint64_t(numParams) * 24)) continue;
                    for (uint32_t p = 2; p < numParams; ++p) {
                        uint8_t* param = params + 24 * p;
                        if (Be16(param + 4) & 2) continue;  // to be left alone
                        const uint32_t texture = Be32(param + 20);
                        if (texture != 0 && texture != placeholder) continue;
                        const uint64_t textureId = Be64(param + 8);
                        if (textureId == assman::kInvalidAssetID || textureId == uint64_t(missing)) continue;
                        assman::cAsset* found = mAssetManager->GetRegistry()->GetAsset(textureId);
                        if (found && found->mAssetData) std::memcpy(param + 20, found->mAssetData, 4);
                    }
                }
            }
        }
    }
}

void cLevelLoader::UnloadStreamAndWait(assman::cHashedID* stream) {
    if (uint64_t(*stream) == assman::kInvalidHashID) return;
    const bool loaded = mAssetStreamManager->IsStreamLoaded(*stream);
    if (loaded) {
        const cGameStream::tCollectionVector ids = mAssetStreamManager->GetCollectionVector(*stream);
        for (const cGameStream::tCollectionInfo& c : ids) {
            if (IsCollectionFailed(c.mID)) {
                // Nothing to withdraw, but its parents were loaded ahead of it.
                if (mAssetStreamManager->GetParent(c.mID, nullptr)) mAssetStreamManager->UnloadCollection(c.mID, nullptr);
                continue;
            }
            mNumCollectionsUnloading.fetch_add(2);
            mAssetStreamManager->UnloadCollection(c.mID, &mUnloadCollectionCallback);
        }
        while (mNumCollectionsUnloading.load() != 0) CollectionPass();
    }
    mAssetStreamManager->UnloadStream(*stream);
    while (!mAssetStreamManager->IsStreamUnloaded(*stream)) CollectionPass();
    *stream = assman::cHashedID(assman::kInvalidHashID);
}

void cLevelLoader::SyncUnloadPres() { UnloadStreamAndWait(&mPresStreamID); }
void cLevelLoader::SyncUnloadSim() { UnloadStreamAndWait(&mSimStreamID); }

void cLevelLoader::SyncUnloadLevel() {
    SyncUnloadPres();
    SyncUnloadSim();
    if (mTextureArenaDistrictLoaded) UnloadTextureArena(mTextureArenaIDDistrict);
    if (mTextureArenaCommonLoaded) UnloadTextureArena(mTextureArenaIDCommon);
    mTextureArenaDistrictLoaded = mTextureArenaCommonLoaded = false;
    mTextureArenaIDDistrict = mTextureArenaIDCommon = assman::kInvalidAssetID;
    const int32_t stamp = mAssetManager->GetGarbageCollectIndex() + 3;
    while (mAssetManager->GetGarbageReleaseIndex() <= stamp) {
        Qe::Thread::ThreadSleep(1);
        mAssetManager->Update();
        Vyk::ExceptionManager::NGCSpecialChecks();
        mAssetManager->UpdateArenaRelease();
    }
    mCompletionMutex.Lock();
    mNumFailedCollections = 0;
    mCompletionMutex.Unlock();
}
