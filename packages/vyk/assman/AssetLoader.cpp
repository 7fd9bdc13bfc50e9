#include "assman/AssetLoader.h"

#include <cstring>

#include "assman/AssetManager.h"
#include "assman/AssetWait.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "ztcore/ResourceAllocator.h"
#include "ztfilesystem/FileSystem.h"

namespace assman {

using zt::core::filesys::AsyncOp;
using zt::core::filesys::OPSTATUS_COMPLETE;

namespace {

constexpr uint32_t kLoaderReadMode = 0;

cAssetLoader::cAssetRequest* RequestOf(AsyncOp* op) { return static_cast<cAssetLoader::cAssetRequest*>(op->mContext); }

// Back to the state of a free request.
void Reset(cAssetLoader::cAssetRequest* r) {
    r->mNext = nullptr;
    r->mType = cAssetLoader::kRequestType_Null;
    r->mAssetID = kNullAssetID;
    r->mCallback = nullptr;
    r->mAssetData = nullptr;
    r->mFileSize = 0;
    r->mAsset = nullptr;
    r->mResourceAllocator = nullptr;
    r->mResourceIndex = 0;
    r->mAssetResource = zt::Resource();
    r->mOffset = 0;
    r->mAssetType = cAssetType();
    r->mAssetInfo = nullptr;
    r->mHandle = nullptr;
    r->mReadSize = 0;
    r->mFilename[0] = '\0';
}

}  // namespace

cAssetLoader::cAssetLoader(cAssetManager* manager, cAssetRegistry*, zt::IResourceAllocator* allocator)
    : mAssetManager(manager),
      mDefaultResourceAllocator(allocator ? allocator : zt::GetDefaultAllocator()) {
    for (cAssetRequest& r : mRequestBuffer) {
        Reset(&r);
        r.mAssetLoader = this;
        r.mAssetManager = manager;
        mFreeRequestBuffer[mFreeCount++] = &r;
    }
}

int32_t cAssetLoader::GetFreeRequestCount() {
    mFreeListMutex.Lock();
    const int32_t n = mFreeCount;
    mFreeListMutex.Unlock();
    return n;
}

cAssetLoader::cAssetRequest* cAssetLoader::AllocRequest() {
    mFreeListSema.Wait();
    mFreeListMutex.Lock();
    cAssetRequest* r = mFreeRequestBuffer[--mFreeCount];
    mFreeListMutex.Unlock();
    return r;
}

void cAssetLoader::FreeRequest(cAssetRequest* request) {
    mActiveRequestMutex.Lock();
    if (mActiveRequest == request) mActiveRequest = nullptr;
    mActiveRequestMutex.Unlock();
    if (request->mType == kRequestType_Unload) mAssetManager->RemoveAssetInfoRef(request->mAssetID);
    Reset(request);
    mFreeListMutex.Lock();
    mFreeRequestBuffer[mFreeCount++] = request;
    mFreeListMutex.Unlock();
    mFreeListSema.Post();
}

void cAssetLoader::Enqueue(cAssetRequest* request) {
    request->mNext = nullptr;
    mRequestListMutex.Lock();
    if (mRequestTail) mRequestTail->mNext = request;
    else mRequestHead = request;
    mRequestTail = request;
    mRequestListMutex.Unlock();
}

bool cAssetLoader::Wait(cAssetRequestPollCallback* poll) {
    // Looks after a pass only: the request may end on another thread that runs beside this one.
    do PollWaitPass();
    while (!poll->mComplete.load());
    const bool ok = !poll->mFailed;
    dizov::Delete(poll);
    return ok;
}

cAssetLoader::cAssetRequest* cAssetLoader::TakeRequest(eRequestType type, cAssetID id, cAssetRequestCallback* callback,
                                                       cAssetRequestPollCallback** poll) {
    *poll = nullptr;
    if (!callback) {
        *poll = new (dizov::kMemCategory_AssMan, "callback", 0) cAssetRequestPollCallback;
        if (!*poll) return nullptr;
        callback = *poll;
    }
    cAssetRequest* r = AllocRequest();
    r->mType = type;
    r->mAssetID = id;
    r->mCallback = callback;
    return r;
}

bool cAssetLoader::Submit(cAssetRequest* request, cAssetRequestPollCallback* poll) {
    Enqueue(request);
    StartNextRequest();
    return poll ? Wait(poll) : true;
}

bool cAssetLoader::LoadAsset(const char* filename, cAssetID id, cAssetType type, cAssetRequestCallback* callback,
                             zt::IResourceAllocator* allocator) {
    if (!filename || std::strlen(filename) >= kMaxFilename) {
        if (callback) callback->OnFail(id);
        return false;
    }
    cAssetRequestPollCallback* poll;
    cAssetRequest* r = TakeRequest(kRequestType_Load, id, callback, &poll);
    if (!r) return false;
    std::strcpy(r->mFilename, filename);
    r->mResourceAllocator = allocator ? allocator : mDefaultResourceAllocator;
    r->mAssetType = type;
    r->mAssetInfo = mAssetManager->AddAssetInfoRef(id);  // null for an unknown asset: counted when opened
    return Submit(r, poll);
}

bool cAssetLoader::UnloadAsset(cAssetID id, cAssetRequestCallback* callback) {
    cAssetRequestPollCallback* poll;
    cAssetRequest* r = TakeRequest(kRequestType_Unload, id, callback, &poll);
    if (!r) return false;
    r->mAssetInfo = mAssetManager->GetAssetInfo(id);
    return Submit(r, poll);
}

void cAssetLoader::StartNextRequest() {
    for (;;) {
        mActiveRequestMutex.Lock();
        if (mActiveRequest) {
            mActiveRequestMutex.Unlock();
            return;
        }
        mRequestListMutex.Lock();
        cAssetRequest* r = mRequestHead;
        if (r) {
            mRequestHead = r->mNext;
            if (!mRequestHead) mRequestTail = nullptr;
            r->mNext = nullptr;
        }
        mRequestListMutex.Unlock();
        if (!r) {
            mActiveRequestMutex.Unlock();
            return;
        }
        mActiveRequest = r;
        const cAssetID id = r->mAssetID;
        cAssetRequestCallback* callback = r->mCallback;
        if (r->mType == kRequestType_Load && !mAssetManager->UpLoadedCount(id)) {
            r->mAsyncOp.Open(r->mFilename, kLoaderReadMode, AssetOpenedCallback, r);
            mActiveRequestMutex.Unlock();
            return;
        }
        // Served without the file: an asset already loaded (now one more holder), or an unload,
        // whose requester hears of it before the asset may be unprocessed.
        const bool unload = r->mType == kRequestType_Unload;
        // Every load holds one info reference, which its unload gives back. One that found no
        // info when it was asked (the asset was unknown then) takes it now, or the counts drift
        // and an info could go while a later load still reads it.
        if (!unload && !r->mAssetInfo) mAssetManager->AddAssetInfoRef(id);
        FreeRequest(r);
        mActiveRequestMutex.Unlock();
        if (callback) callback->OnComplete(id);
        if (unload) mAssetManager->DownLoadedCount(id);
    }
}

void cAssetLoader::AssetOpenedCallback(AsyncOp* op) {
    cAssetRequest* r = RequestOf(op);
    cAssetLoader* self = r->mAssetLoader;
    if (op->mStatus.load() != OPSTATUS_COMPLETE || !op->mFileHandle) {
        self->Fail(r);
        return;
    }
    r->mHandle = op->mFileHandle;
    const uint64_t size = zt::core::filesys::GetSize(r->mHandle);
    if (size > 0xFFFFFFFFull) {
        self->Fail(r);
        return;
    }
    r->mFileSize = uint32_t(size);
    if (!r->mAssetInfo) {
        const cAssetInfo unknown(r->mAssetType, zt::ResourceDescriptor(r->mFileSize, kUnknownAssetAlignment));
        r->mAssetInfo = r->mAssetManager->AddAssetInfo(r->mAssetID, unknown);
    }
    r->mAssetResource = cAssetManager::Allocate(*r->mAssetInfo, r->mResourceAllocator);
    if (!cAssetManager::Holds(r->mAssetResource, r->mAssetInfo->mAssetResourceDescriptor)) {
        self->Fail(r);
        return;
    }
    r->mOffset = 0;
    r->mResourceIndex = 0;
    ReadNextBlock(r);
}

void cAssetLoader::AssetLoadedCallback(AsyncOp* op) {
    cAssetRequest* r = RequestOf(op);
    // A read that brings fewer bytes than asked means the file is shorter than its info says.
    if (op->mStatus.load() != OPSTATUS_COMPLETE || op->mTotalBytes != r->mReadSize) {
        r->mAssetLoader->Fail(r);
        return;
    }
    ReadNextBlock(r);
}

void cAssetLoader::ReadNextBlock(cAssetRequest* r) {
    AsyncOp* op = &r->mAsyncOp;
    const zt::ResourceDescriptor& d = r->mAssetInfo->mAssetResourceDescriptor;
    // Files hold block 0, then block 1: blocks 2 and 3 and empty blocks are not read.
    while (r->mResourceIndex < 2 && d.m_baseResourceDescriptors[r->mResourceIndex].m_size == 0) ++r->mResourceIndex;
    if (r->mResourceIndex < 2) {
        const int32_t block = r->mResourceIndex++;
        const uint32_t size = d.m_baseResourceDescriptors[block].m_size;
        const uint64_t at = r->mOffset;
        r->mOffset += size;
        r->mReadSize = size;
        op->Read(r->mHandle, r->mAssetResource.m_baseResources[block], at, size, AssetLoadedCallback, r);
        return;
    }
    zt::core::filesys::Handle* handle = r->mHandle;
    r->mHandle = nullptr;
    op->Close(handle, AssetClosedCallback, r);
}

void cAssetLoader::AssetClosedCallback(AsyncOp* op) {
    cAssetRequest* r = RequestOf(op);
    // The manager takes the resource either way: it keeps it, or frees it when the asset got
    // loaded meanwhile or is refused.
    const zt::Resource resource = r->mAssetResource;
    r->mAssetResource = zt::Resource();
    r->mAsset = r->mAssetManager->AddAsset(r->mAssetID, *r->mAssetInfo, resource, r->mResourceAllocator);
    r->mAssetLoader->Finish(r, r->mAsset != nullptr);
}

void cAssetLoader::AssetFailedClosedCallback(AsyncOp* op) {
    cAssetRequest* r = RequestOf(op);
    r->mAssetLoader->Finish(r, false);
}

void cAssetLoader::Fail(cAssetRequest* request) {
    if (zt::core::filesys::Handle* handle = request->mHandle) {
        request->mHandle = nullptr;
        request->mAsyncOp.Close(handle, AssetFailedClosedCallback, request);
        return;
    }
    Finish(request, false);
}

void cAssetLoader::Finish(cAssetRequest* request, bool succeeded) {
    const cAssetID id = request->mAssetID;
    cAssetRequestCallback* callback = request->mCallback;
    if (!succeeded) {
        // A failed load gives back what it took: its memory and its reference to the info.
        if (request->mAssetResource) {
            zt::IResourceAllocator* a = request->mResourceAllocator ? request->mResourceAllocator : zt::GetDefaultAllocator();
            a->DoFree(request->mAssetResource);
        }
        if (request->mAssetInfo) mAssetManager->RemoveAssetInfoRef(id);
    }
    FreeRequest(request);
    if (callback) {
        if (succeeded) callback->OnComplete(id);
        else callback->OnFail(id);
    }
    StartNextRequest();
}

}  // namespace assman
