#pragma once
// World streams: up to three open at once, each a small state machine (cGameStream) that reads
// its map into the asset streamer's collection infos and its table into the asset manager's
// asset infos, and takes them out again when it is closed. The manager also keeps each child
// collection's parent (loaded before the child, released after it) and tells the simulation
// (queue 1) and the presentation (queue 2) when a collection is to be used or given up.
//
// Update may be entered from the main thread and from a load thread; the second entry returns at
// once. A map or table that cannot be read, or does not hold together, ends its stream in the
// failed state (IsStreamFailed); it is closed like any other.
#include <atomic>
#include <cstdint>
#include <vector>

#include "assets/FixedHashMap.h"
#include "assman/AssetID.h"
#include "assman/AssetRequestCallback.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/QestlAllocator.h"
#include "thread/AtomicInt.h"
#include "thread/Mutex.h"

namespace assman {
class cAssetStreamer;
}
namespace dizov {
class FileLoader;
class ASyncLoadOp;
}
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}

class cAssetStreamManager;

enum eGameStreamState : int32_t {
    kGameStreamState_Idle = 0,
    kGameStreamState_Load = 1,
    kGameStreamState_LoadingMap = 2,
    kGameStreamState_LoadingTOC = 3,
    kGameStreamState_Loaded = 4,
    kGameStreamState_Unload = 5,
    kGameStreamState_Unloading = 6,
    kGameStreamState_Unloaded = 7,
    kGameStreamState_Failed = 8,  // the map or table could not be used; closes as usual
};

class cGameStream {
public:
    struct tCollectionInfo {
        uint64_t mID;
    };
    using tCollectionVector =
        std::vector<tCollectionInfo, dizov::qestl_allocator<dizov::kMemCategory_WorldStream.mCatId, 0, tCollectionInfo>>;
    using tAssetIDVector =
        std::vector<assman::cAssetID, dizov::qestl_allocator<dizov::kMemCategory_WorldStream.mCatId, 0, assman::cAssetID>>;
    static constexpr uint32_t kMaxPath = 256;  // with the terminator

    void Clear(cAssetStreamManager* manager, assman::cAssetStreamer* streamer, dizov::FileLoader* loader);
    assman::cHashedID Load(const char* streamPath, const char* filename);  // takes the next stream id
    void Update();

    cGameStream* mNext = nullptr;  // in the manager's active list
    cAssetStreamManager* mAssetStreamManager = nullptr;
    assman::cAssetStreamer* mAssetStreamer = nullptr;
    assman::cHashedID mStreamID;
    dizov::FileLoader* mFileLoader = nullptr;
    dizov::ASyncLoadOp* mASyncOp = nullptr;
    std::atomic<eGameStreamState> mState{kGameStreamState_Idle};  // written by the update, read anywhere
    char mStreamPath[kMaxPath] = {};
    char mFilename[kMaxPath] = {};
    std::atomic<uint8_t> mUnload{0};
    uint8_t mCollectionsLoaded = 0;
    uint8_t mAssetInfoLoaded = 0;
    uint64_t mMapStamp = 0;
    uint32_t mNumCollections = 0;
    tCollectionVector mCollectionVector;
    uint32_t mNumAssets = 0;
    tAssetIDVector mAssetIDVector;

    static uint32_t mNextStreamID;

private:
    bool StartRead(const char* extension);               // false: no operation free, try again
    // The finished read's data, or null with `failed` set when it failed; null alone: not yet.
    void* TakeRead(uint32_t* size, bool* failed);
    void FreeData(void* data);
    bool ApplyMap(const uint8_t* data, uint32_t size);   // false: the stream fails
    bool ApplyTable(const uint8_t* data, uint32_t size);
    void Fail(const char* why);
};

class cParentCollectionRequestCallback : public assman::cAssetRequestCallback {
public:
    explicit cParentCollectionRequestCallback(cAssetStreamManager* manager) : mAssetStreamManager(manager) {}
    void OnComplete(assman::cAssetID) override {}
    cAssetStreamManager* mAssetStreamManager;
};
class cLoadParentCollectionRequestCallback : public cParentCollectionRequestCallback {
public:
    using cParentCollectionRequestCallback::cParentCollectionRequestCallback;
    void OnComplete(assman::cAssetID id) override;
};
class cUnloadParentCollectionRequestCallback : public cParentCollectionRequestCallback {
public:
    using cParentCollectionRequestCallback::cParentCollectionRequestCallback;
    void OnComplete(assman::cAssetID id) override;
};
// One of each pair goes with each thread's announcement; each deletes itself when called.
class cParentCollectionLoadedCallback : public cParentCollectionRequestCallback {
public:
    using cParentCollectionRequestCallback::cParentCollectionRequestCallback;
    void OnComplete(assman::cAssetID id) override;
};
class cParentCollectionUnloadedCallback : public cParentCollectionRequestCallback {
public:
    using cParentCollectionRequestCallback::cParentCollectionRequestCallback;
    void OnComplete(assman::cAssetID id) override;  // gives back the announcement's reference
};

class cAssetStreamManager {
public:
    static constexpr int32_t kNumGameStreams = 3;

    cAssetStreamManager(assman::cAssetStreamer* streamer, dizov::FileLoader* loader,
                        Events::Queues::ThreadSafeSinglePortBroadcaster& sim,
                        Events::Queues::ThreadSafeSinglePortBroadcaster& pres);
    ~cAssetStreamManager();
    cAssetStreamManager(const cAssetStreamManager&) = delete;
    cAssetStreamManager& operator=(const cAssetStreamManager&) = delete;

    // The new stream's id; kInvalidHashID (reported) when three are open or unwinding already.
    // `streamPath` is the folder of the data files, ending in a separator; `filename` the map's
    // and table's path without extension.
    assman::cHashedID LoadStream(const char* streamPath, const char* filename);
    void UnloadStream(assman::cHashedID id);        // an id that is not open is reported
    bool IsStreamLoaded(assman::cHashedID id);      // false for ids that are not open
    bool IsStreamFailed(assman::cHashedID id);
    bool IsStreamUnloaded(assman::cHashedID id);    // no stream of that id is active
    // A copy of the stream's collection ids in map order; empty for an id that is not open.
    cGameStream::tCollectionVector GetCollectionVector(assman::cHashedID id);

    // Parents first on load, last on release.
    void LoadCollection(assman::cAssetID id, assman::cAssetRequestCallback* callback);
    void UnloadCollection(assman::cAssetID id, assman::cAssetRequestCallback* callback);

    // Two references, one per thread; each thread's callback gives its own back.
    void NotifyCollectionReg(assman::cAssetID id, assman::cAssetRequestCallback* simCallback,
                             assman::cAssetRequestCallback* presCallback, bool deferred);
    void NotifyCollectionDReg(assman::cAssetID id, assman::cAssetRequestCallback* simCallback,
                              assman::cAssetRequestCallback* presCallback);

    void Update();

    // False (reported) when the link would close a loop or the child already has a parent.
    bool AddParent(assman::cAssetID child, assman::cAssetID parent);
    void RemParent(assman::cAssetID child);
    bool GetParent(assman::cAssetID child, assman::cAssetID* parent);
    uint32_t GetParentCount(assman::cAssetID parent);  // child loads holding it; 0 when none

    cGameStream* AllocGameStream();  // null when none is free
    void FreeGameStream(cGameStream* stream);

    void OnLoadParentComplete(assman::cAssetID id);
    void OnUnloadParentComplete(assman::cAssetID id);

    assman::cAssetStreamer* GetAssetStreamer() const { return mAssetStreamer; }

private:
    cGameStream* FindStream(assman::cHashedID id);  // mGameStreamMapMutex held
    bool IsStreamInState(assman::cHashedID id, eGameStreamState state);  // false (reported) when not open

    assman::cAssetStreamer* mAssetStreamer;
    dizov::FileLoader* mFileLoader;
    cGameStream mGameStreamArray[kNumGameStreams];
    cGameStream* mFreeGameStreamVector[kNumGameStreams] = {};  // mFreeGameStreamVectorMutex
    int32_t mNumFreeGameStreams = 0;                            // mFreeGameStreamVectorMutex
    assets::FixedHashMap<uint64_t, cGameStream*, 16, 8, false> mGameStreamMap;  // mGameStreamMapMutex
    cGameStream* mActiveHead = nullptr;  // mActiveGameStreamListMutex; in opening order
    cGameStream* mActiveTail = nullptr;  // mActiveGameStreamListMutex
    assets::FixedHashMap<uint64_t, uint64_t, 1024, 256, true> mParentCollectionMap;  // mParentCollectionMapMutex
    Qe::Thread::Mutex mFreeGameStreamVectorMutex;
    Qe::Thread::Mutex mGameStreamMapMutex;
    Qe::Thread::Mutex mActiveGameStreamListMutex;
    Qe::Thread::Mutex mParentCollectionMapMutex;
    cLoadParentCollectionRequestCallback mLoadParentCollectionCallback;
    cUnloadParentCollectionRequestCallback mUnloadParentCollectionCallback;
    // Touched only from the streamer's update (through the parent callbacks), which the update
    // guard keeps on one thread at a time.
    assets::FixedHashMap<uint64_t, uint32_t, 16, 32, true> mParentCollectionCountMap;
    Qe::Thread::AtomicInt32 mLockStreamManagerUpdate{0};
    Events::Queues::ThreadSafeSinglePortBroadcaster& mSimThreadBroadcaster;
    Events::Queues::ThreadSafeSinglePortBroadcaster& mPresThreadBroadcaster;
};
