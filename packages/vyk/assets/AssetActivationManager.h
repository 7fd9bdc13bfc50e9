#pragma once
// Loads and unloads single arenas on request and has them activated (announced to the threads
// that use them) in between. Arenas are shared by reference count: the first load reads the file
// and activates the arena, every later load completes at once; the last unload deactivates it and
// waits until the game asset manager has released its memory. At most 8 requests are worked on
// at a time, never two of the same id; the rest wait in a queue, oldest first.
//
// Threads: LoadArenaAsset, UnloadArenaAsset and IsPendingRequests may be called from any thread.
// Update and every requester callback run on the owner's thread. The file, loader and activation
// callbacks run on other threads and only store a request's new state.
//
// The arena file's first bytes are outside input: a header that is short, or that does not
// describe a file of the opened file's length, ends the load as a missing arena, and any file
// opened for it is closed before the request is told. A failed load calls the requester's OnFail.
#include <atomic>
#include <cstdint>
#include <vector>

#include "assets/FixedHashMap.h"
#include "assman/AssetID.h"
#include "assman/AssetRefCounter.h"
#include "assman/AssetRequestCallback.h"
#include "dizov/MemCategoryID.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/QestlAllocator.h"
#include "thread/Mutex.h"
#include "ztarena_base/Arena.h"
#include "ztcore/Resource.h"
#include "ztfilesystem/AsyncOp.h"

namespace zt {
class IResourceAllocator;
}
namespace zt::core::filesys {
class Handle;
}

class cVykAssetManager;

class cAssetActivationManager {
public:
    static constexpr uint32_t kMaxActiveRequests = 8;
    static constexpr uint32_t kMaxFilename = 256;  // characters with the terminator
    // "Assets": no category has this name, so it is the default category.
    static const dizov::MemCategoryID kAssetMemCategory;

    enum eRequestState : int32_t {
        kLoad = 0,
        kLoadingArenaHeader = 1,
        kLoadingArenaHeaderComplete = 2,
        kLoadingArenaFailed = 3,
        kLoadingArenaAsset = 4,
        kLoadingArenaAssetComplete = 5,
        kActArenaAsset = 6,
        kActArenaAssetComplete = 7,
        kUnload = 8,
        kUnloadingArenaAsset = 9,
        kUnloadingArenaAssetComplete = 10,
        kDActArenaAsset = 11,
        kDActArenaAssetGarbageCollect = 12,
        kDActArenaAssetGarbageCollectWait = 13,
        kDActArenaAssetComplete = 14,
    };

    struct tRequest {
        tRequest() = default;
        tRequest(const tRequest& other) { *this = other; }
        tRequest& operator=(const tRequest& other);

        char mFilename[kMaxFilename] = {};  // empty: the request names only the id
        assman::cAssetID mAssetID = assman::kInvalidAssetID;
        assman::cAssetRequestCallback* mRequestCallback = nullptr;  // may be null
        std::atomic<int32_t> mState{kLoad};                         // an eRequestState
        uint32_t mGarbageStamp = 0;
        zt::IResourceAllocator* mAllocator = nullptr;  // null: the default
    };

    struct tActiveRequest;

    // The four callbacks of an active request; each stores the request's next state.
    template <eRequestState kDone> class tStateCallback : public assman::cAssetRequestCallback {
    public:
        void OnComplete(assman::cAssetID) override { mActiveRequest->mRequest.mState.store(kDone); }
        tActiveRequest* mActiveRequest = nullptr;
    };
    class cArenaLoadedCallback final : public tStateCallback<kLoadingArenaAssetComplete> {
    public:
        void OnFail(assman::cAssetID) override { mActiveRequest->mRequest.mState.store(kLoadingArenaFailed); }
    };
    class cArenaUnloadedCallback final : public tStateCallback<kUnloadingArenaAssetComplete> {};
    class cRegArenaCallback final : public tStateCallback<kActArenaAssetComplete> {};
    class cDRegArenaCallback final : public tStateCallback<kDActArenaAssetGarbageCollect> {};

    struct tActiveRequest {
        tActiveRequest();
        tActiveRequest(const tActiveRequest&) = delete;
        tActiveRequest& operator=(const tActiveRequest&) = delete;

        zt::core::arena::Arena mHeader;  // the file's first 152 bytes
        tRequest mRequest;
        zt::core::filesys::AsyncOp mASyncOp;
        cArenaLoadedCallback mArenaLoadedCallback;
        cArenaUnloadedCallback mArenaUnloadedCallback;
        cRegArenaCallback mRegArenaCallback;
        cDRegArenaCallback mDRegArenaCallback;
        // Set by the file callbacks while the header is read.
        zt::core::filesys::Handle* mFileHandle = nullptr;
        uint64_t mFileSize = 0;
        zt::ResourceDescriptor mHeaderDescriptor;  // what a sound header describes
        bool mHoldsReference = false;              // this request counted a reference (Update only)
    };

    // `requestSlots`: queued requests to make room for.
    cAssetActivationManager(uint32_t requestSlots, cVykAssetManager& assetManager);
    // Requests still active are abandoned: destroy the manager only while none is reading a file.
    virtual ~cAssetActivationManager();
    cAssetActivationManager(const cAssetActivationManager&) = delete;
    cAssetActivationManager& operator=(const cAssetActivationManager&) = delete;

    // Notifications, no-ops here.
    virtual void AssetMissing(assman::cAssetID) {}
    virtual void AssetLoaded(assman::cAssetID) {}
    virtual void AssetAdded(assman::cAssetID) {}
    virtual void AssetRemoved(assman::cAssetID) {}
    virtual void AssetUnloaded(assman::cAssetID) {}
    // Announce or withdraw the arena, then call the callback's OnComplete (on any thread).
    virtual void AssetAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) = 0;
    virtual void AssetDAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) = 0;

    // The id is the hash of the whole name, folders included; it is returned.
    assman::cAssetID LoadArenaAsset(const char* filename, zt::IResourceAllocator* allocator,
                                    assman::cAssetRequestCallback* callback);
    void LoadArenaAsset(const char* filename, assman::cAssetID id, zt::IResourceAllocator* allocator,
                        assman::cAssetRequestCallback* callback);
    // The file is the one an earlier load of the id named; without one the load fails.
    void LoadArenaAsset(assman::cAssetID id, zt::IResourceAllocator* allocator, assman::cAssetRequestCallback* callback);
    void UnloadArenaAsset(assman::cAssetID id, assman::cAssetRequestCallback* callback);

    void Update();  // the owner's thread
    bool IsPendingRequests();

    uint32_t GetReferenceCount(assman::cAssetID id) { return mAssetRefCounter.GetCount(id); }  // Update's thread

protected:
    cVykAssetManager& mAssetManager;

private:
    template <typename T> using tVector = std::vector<T, dizov::qestl_allocator<dizov::kMemCategory_Asset.mCatId, 0, T>>;
    struct tFilename {
        char mName[kMaxFilename];
    };

    void Enqueue(const char* filename, assman::cAssetID id, zt::IResourceAllocator* allocator,
                 assman::cAssetRequestCallback* callback, eRequestState state);
    void TakeQueuedRequests();
    void RememberFilename(const tRequest& request);
    bool UpdateRequests();                // true when a request finished
    bool UpdateRequest(tActiveRequest* active);  // true when it finished
    bool StartLoad(tActiveRequest* active);
    void LoadArena(tActiveRequest* active);
    bool EndFailed(tActiveRequest* active);
    bool IsActive(assman::cAssetID id) const;

    static void OpenedCallback(zt::core::filesys::AsyncOp* op);
    static void ReadCallback(zt::core::filesys::AsyncOp* op);
    static void ClosedCallback(zt::core::filesys::AsyncOp* op);
    static void FailedClosedCallback(zt::core::filesys::AsyncOp* op);

    assman::cAssetRefCounter<1024, 512> mAssetRefCounter;  // Update
    tVector<tRequest> mRequestVector;                      // mRequestMutex
    tVector<tActiveRequest*> mActiveRequestVector;         // Update
    tActiveRequest mRequestBuffer[kMaxActiveRequests];
    tVector<tActiveRequest*> mFreeRequestBuffer;           // Update
    Qe::Thread::Mutex mRequestMutex;
    std::atomic<uint32_t> mActiveCount{0};  // mActiveRequestVector's size, for other threads
    // The file each id was last loaded from, for loads that give only the id. Kept for the
    // manager's life: a game names a bounded set of arenas. Update.
    assets::FixedHashMap<uint64_t, tFilename, 64, 64, true> mFilenames;
};
