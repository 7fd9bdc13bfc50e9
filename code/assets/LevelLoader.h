#pragma once
// Loads and unloads a level's world data synchronously: its two world streams ("_Pres" then
// "_Sim"), every collection they list (announced to the simulation and presentation, two
// completions each) and the two texture arenas. The waits drive the stream manager and both
// broadcasters themselves.
//
// Nothing that fails makes a wait hang: a stream that fails, a collection whose load fails and a
// texture arena that cannot be loaded each end their wait; SyncLoadLevel then returns false and
// what did load stays loaded, so that SyncUnloadLevel takes it out again.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "assman/Asset.h"
#include "assman/AssetID.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/QestlAllocator.h"
#include "assman/AssetRequestCallback.h"
#include "thread/AtomicInt.h"
#include "thread/Mutex.h"

namespace assman {
class cAssetStreamer;
}
namespace dizov {
class FileLoader;
}
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
class cAssetStreamManager;
class cVykAssetManager;
class cLevelLoader;

class cCollectionRequestCallback : public assman::cAssetRequestCallback {
public:
    explicit cCollectionRequestCallback(cLevelLoader* loader) : mLevelLoader(loader) {}
    void OnComplete(assman::cAssetID) override {}
    cLevelLoader* mLevelLoader;
};
class cLoadCollectionRequestCallback : public cCollectionRequestCallback {
public:
    using cCollectionRequestCallback::cCollectionRequestCallback;
    void OnComplete(assman::cAssetID id) override;
    void OnFail(assman::cAssetID id) override;  // both completions go, nothing is announced
};
class cUnloadCollectionRequestCallback : public cCollectionRequestCallback {
public:
    using cCollectionRequestCallback::cCollectionRequestCallback;
    void OnComplete(assman::cAssetID id) override;
};
class cCollectionLoadedCallback : public cCollectionRequestCallback {
public:
    using cCollectionRequestCallback::cCollectionRequestCallback;
    void OnComplete(assman::cAssetID id) override;  // one completion; deletes itself
};
class cCollectionUnloadedCallback : public cCollectionRequestCallback {
public:
    using cCollectionRequestCallback::cCollectionRequestCallback;
    void OnComplete(assman::cAssetID id) override;  // gives its reference back; deletes itself
};

// The records of a texture arena's list that were shown as textures: the list holds a stand-in
// record (not registered) in place of the arena's own until the arena is unloaded.
struct tTextureArenaRecords {
    struct tSwap {
        uint32_t mIndex;
        assman::cAsset* mOriginal;
        assman::cAsset* mReplacement;
    };
    assman::cAssetID mArenaID;
    std::vector<tSwap, dizov::qestl_allocator<dizov::kMemCategory_AssMan.mCatId, 0, tSwap>> mSwaps;
    bool mUsed = false;
};

class cArena;

// Shows every record of type `from` in the arena's list through a record of its own of type `to`
// (same id and data), kept in `records`; the arena's record stays registered and goes back into
// the list with RestoreArenaRecords before the arena unloads, so that its unprocessing finds
// exactly what it made.
void SwapArenaRecords(cArena& arena, assman::cAssetType from, assman::cAssetType to, tTextureArenaRecords& records);
void RestoreArenaRecords(cArena* arena, tTextureArenaRecords& records);  // arena may be null

// Ends a texture wait either way; a failed arena is marked skipped.
class cGlobalTexturesAssetsLoaded : public assman::cAssetRequestCallback {
public:
    cGlobalTexturesAssetsLoaded(cVykAssetManager* manager, tTextureArenaRecords* records)
        : mAssetManager(manager), mRecords(records) {}
    void OnComplete(assman::cAssetID id) override;
    void OnFail(assman::cAssetID id) override;
    cVykAssetManager* mAssetManager;
    tTextureArenaRecords* mRecords;  // may be null: nothing is shown as a texture then
    std::atomic<uint8_t> mFailed{0};
    std::atomic<uint8_t> mComplete{0};  // set last
};

class cLevelLoader {
public:
    static constexpr int32_t kStreamBufferSize = 3762400;
    static constexpr int32_t kStreamReadSize = 0x40000;
    static constexpr uint32_t kMaxCompletions = 32;
    static constexpr uint32_t kMaxFailedCollections = 1024;
    static constexpr uint32_t kMaxLevelName = 64;  // characters, without the terminator
    static constexpr uint32_t kMaxTextureArenas = 4;

    cLevelLoader(cVykAssetManager* manager, dizov::FileLoader* loader, Events::Queues::ThreadSafeSinglePortBroadcaster& sim,
                 Events::Queues::ThreadSafeSinglePortBroadcaster& pres);
    virtual ~cLevelLoader();
    cLevelLoader(const cLevelLoader&) = delete;
    cLevelLoader& operator=(const cLevelLoader&) = delete;

    // False when the name is unusable (a separator, "..", too long) or anything failed; what
    // loaded stays loaded either way.
    bool SyncLoadLevel(const char* level);
    void SyncUnloadLevel();  // both streams, both texture arenas, then the collector's passes
    void SyncUnloadPres();
    void SyncUnloadSim();

    assman::cAssetID LoadTextureArena(const char* filename);  // its id, loaded or skipped
    void UnloadTextureArena(assman::cAssetID id);             // a skipped or unknown arena: nothing
    void TryFixMissingTextures();

    void UpdateAssetStreamManager();  // one stream manager update and at most one completion
    void UpdateLevelLoader() {}
    void LoadComplete(assman::cAssetID id);
    void UnloadComplete(assman::cAssetID id);

    // Swap callbacks of "Mem1Container_Other": the streamer's buffer of the game asset manager
    // singleton's level loader.
    static void AllocateAssetStreamerBuffersToMemContainer();
    static void ReleaseAssetStreamerBuffersFromMemContainer();

    assman::cAssetStreamer* GetAssetStreamer() const { return mAssetStreamer; }
    cAssetStreamManager* GetAssetStreamManager() const { return mAssetStreamManager; }
    assman::cHashedID GetPresStreamID() const { return mPresStreamID; }
    assman::cHashedID GetSimStreamID() const { return mSimStreamID; }
    uint32_t GetNumCollectionsLoading() const { return mNumCollectionsLoading.load(); }
    uint32_t GetNumCollectionsUnloading() const { return mNumCollectionsUnloading.load(); }
    bool IsCollectionFailed(assman::cAssetID id);
    uint32_t GetPendingCompletions();  // load and unload completions not yet reported

    cLoadCollectionRequestCallback mLoadCollectionCallback;
    cUnloadCollectionRequestCallback mUnloadCollectionCallback;

private:
    friend class cLoadCollectionRequestCallback;
    friend class cUnloadCollectionRequestCallback;
    friend class cCollectionLoadedCallback;
    friend class cCollectionUnloadedCallback;

    // A fixed queue of ids; appended by request callbacks, drained by the guarded update.
    struct tCompletionQueue {
        std::array<assman::cAssetID, kMaxCompletions> mIds{};
        uint32_t mCount = 0;
    };
    bool Push(tCompletionQueue& queue, assman::cAssetID id);  // false when full
    bool Pop(tCompletionQueue& queue, assman::cAssetID* id);

    bool LoadStreamAndWait(const char* folder, const char* level, const char* suffix, assman::cHashedID* id);
    bool LoadCollectionsAndWait(assman::cHashedID stream);
    void UnloadStreamAndWait(assman::cHashedID* stream);
    void StreamPass();
    void CollectionPass();
    void TexturePass();
    void NoteFailed(assman::cAssetID id);

    cVykAssetManager* mAssetManager;
    assman::cAssetStreamer* mAssetStreamer = nullptr;
    cAssetStreamManager* mAssetStreamManager = nullptr;
    std::atomic<uint32_t> mNumCollectionsLoading{0};    // decremented on whichever thread dispatches
    std::atomic<uint32_t> mNumCollectionsUnloading{0};
    assman::cHashedID mPresStreamID;
    assman::cHashedID mSimStreamID;
    assman::cAssetID mTextureArenaIDCommon;
    assman::cAssetID mTextureArenaIDDistrict;
    tTextureArenaRecords mTextureArenaRecords[kMaxTextureArenas];  // the loading thread's
    bool mTextureArenaCommonLoaded = false;
    bool mTextureArenaDistrictLoaded = false;
    tCompletionQueue mLoadCompleteVector;      // mCompletionMutex
    tCompletionQueue mUnloadCompleteVector;    // mCompletionMutex
    Qe::Thread::Mutex mCompletionMutex;
    std::array<assman::cAssetID, kMaxFailedCollections> mFailedCollections{};  // mCompletionMutex
    uint32_t mNumFailedCollections = 0;                                         // mCompletionMutex
    Qe::Thread::AtomicInt32 mLockStreamManagerUpdate{0};
    Events::Queues::ThreadSafeSinglePortBroadcaster& mSimThreadBroadcaster;
    Events::Queues::ThreadSafeSinglePortBroadcaster& mPresThreadBroadcaster;
};
