#pragma once
// Loads single asset files into the asset manager and unloads them, one request at a time in the
// order asked. A load reads block 0 and then block 1 of the asset's info (for an unknown asset,
// one block of the file's size) into a resource and hands it to the manager; an unload drops one
// load reference. Without a callback a request blocks until it has ended; never make a blocking
// request on a file-system device thread, whose callbacks it waits for.
//
// Callbacks run on the device thread, or on whichever thread starts a request that needs no file
// (an asset already loaded, every unload). They are called after their request has been given
// back and outside the loader's locks, so they may make new requests; the loader does not touch
// a callback after calling it.

#include <array>
#include <cstdint>

#include "assman/Asset.h"
#include "assman/AssetRequestCallback.h"
#include "thread/Mutex.h"
#include "thread/Semaphore.h"
#include "ztcore/Resource.h"
#include "ztfilesystem/AsyncOp.h"

namespace zt {
class IResourceAllocator;
}
namespace zt::core::filesys {
class Handle;
}

namespace assman {

class cAssetManager;
class cAssetRegistry;

class cAssetLoader {
public:
    static constexpr int32_t kNumRequests = 128;
    static constexpr uint32_t kMaxFilename = 256;  // characters with the terminator
    static constexpr uint32_t kUnknownAssetAlignment = 32;

    enum eRequestType : int32_t { kRequestType_Null = 0, kRequestType_Load = 1, kRequestType_Unload = 2 };

    struct cAssetRequest {
        cAssetRequest* mNext = nullptr;  // in mRequestList or nowhere
        eRequestType mType = kRequestType_Null;
        zt::core::filesys::AsyncOp mAsyncOp;
        cAssetID mAssetID = kNullAssetID;
        cAssetRequestCallback* mCallback = nullptr;
        cAssetLoader* mAssetLoader = nullptr;
        cAssetManager* mAssetManager = nullptr;
        void* mAssetData = nullptr;
        uint32_t mFileSize = 0;
        cAsset* mAsset = nullptr;
        zt::IResourceAllocator* mResourceAllocator = nullptr;
        int32_t mResourceIndex = 0;  // the next block to read
        zt::Resource mAssetResource;
        uint64_t mOffset = 0;        // the next file offset to read
        cAssetType mAssetType;
        const cAssetInfo* mAssetInfo = nullptr;  // the manager's, referenced by this request
        zt::core::filesys::Handle* mHandle = nullptr;  // the open file
        uint64_t mReadSize = 0;                        // bytes the read in flight must bring
        char mFilename[kMaxFilename] = {};
    };

    // `allocator` null: assets take the default resource allocator.
    cAssetLoader(cAssetManager* manager, cAssetRegistry* registry, zt::IResourceAllocator* allocator = nullptr);
    virtual ~cAssetLoader() = default;  // every request must have ended
    cAssetLoader(const cAssetLoader&) = delete;
    cAssetLoader& operator=(const cAssetLoader&) = delete;

    // With a callback: queues and returns true (false, after OnFail, for a name of 256 characters
    // or more). Without: returns once the request has ended, true when it succeeded. Waits while
    // all 128 requests are in use.
    bool LoadAsset(const char* filename, cAssetID id, cAssetType type, cAssetRequestCallback* callback = nullptr,
                   zt::IResourceAllocator* allocator = nullptr);
    bool UnloadAsset(cAssetID id, cAssetRequestCallback* callback = nullptr);

    int32_t GetFreeRequestCount();

private:
    cAssetRequest* AllocRequest();
    // A request of this type, id and callback; without a callback a poll callback is made for the
    // caller to wait on (null when it cannot be had).
    cAssetRequest* TakeRequest(eRequestType type, cAssetID id, cAssetRequestCallback* callback,
                               cAssetRequestPollCallback** poll);
    bool Submit(cAssetRequest* request, cAssetRequestPollCallback* poll);  // queues; waits on `poll` if any
    void FreeRequest(cAssetRequest* request);
    void Enqueue(cAssetRequest* request);
    void StartNextRequest();
    bool Wait(cAssetRequestPollCallback* poll);

    static void AssetOpenedCallback(zt::core::filesys::AsyncOp* op);
    static void AssetLoadedCallback(zt::core::filesys::AsyncOp* op);
    static void AssetClosedCallback(zt::core::filesys::AsyncOp* op);
    static void AssetFailedClosedCallback(zt::core::filesys::AsyncOp* op);
    static void ReadNextBlock(cAssetRequest* request);  // or closes the file after the last
    void Fail(cAssetRequest* request);      // closes the file first when it is open
    void Finish(cAssetRequest* request, bool succeeded);

    cAssetManager* mAssetManager;
    std::array<cAssetRequest, kNumRequests> mRequestBuffer;
    std::array<cAssetRequest*, kNumRequests> mFreeRequestBuffer;  // mFreeListMutex
    int32_t mFreeCount = 0;                                       // mFreeListMutex
    cAssetRequest* mRequestHead = nullptr;                        // mRequestListMutex; first in, first out
    cAssetRequest* mRequestTail = nullptr;                        // mRequestListMutex
    cAssetRequest* mActiveRequest = nullptr;                      // mActiveRequestMutex
    zt::IResourceAllocator* mDefaultResourceAllocator;
    Qe::Thread::Semaphore mFreeListSema{kNumRequests};
    Qe::Thread::Mutex mFreeListMutex;
    Qe::Thread::Mutex mRequestListMutex;
    Qe::Thread::Mutex mActiveRequestMutex;  // recursive: StartNextRequest frees requests under it
};

}  // namespace assman
